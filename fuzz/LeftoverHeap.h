// Pictures made from leftover memory: a picture is loaded twice in one
// process, the C library's heap filled with another byte each time (glibc's
// M_PERTURB), and both loads must give the same answer: the same code and,
// when a record comes, the same size, type and pixel bytes. A reader that
// hands out bytes of a buffer nobody wrote gives the heap's fill instead.
// Shared by the heap test of the Release tree and the heap fuzz target, which
// run on the C library's allocator (AddressSanitizer's ignores M_PERTURB).
#pragma once

#include "imagekit/ImageKit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace leftoverheap
{
// The calls a picture goes through, each loaded twice.
enum Entry
{
    kLoad,                // LoadBitmap at 8 bits, as the decoded-picture cache loads
    kLoadDeep,            // LoadBitmap keeping 16 bits and float, with metadata, as the export loads
    kThumbnail,           // LoadThumbnail into 256 x 256 from the picture itself
    kProbeThumbnail,      // LoadThumbnail into 96 x 96 as the probe asks (RGBA, metadata, the file's own thumbnail)
    kEntries
};
const char* EntryName(int entry);

// glibc hands out blocks of its per-thread cache without the fill: restarts
// the process (same arguments) with the cache turned off by its tunable when
// it is on. Call first thing in main, before any other thread starts.
void RestartWithoutThreadCache(char** argv);

// Loads the file through the entry twice, fresh blocks filled with 0x00 the
// first time and 0x3F the second (0x3F: a float of 0.75, a half of 1.8, a
// 16-bit sample of 16191, so no depth's conversion folds it onto 0), every
// block under 32 MB taken from the heap. formatIndex -1 recognises the
// format as the program does. Returns what differs (codes, shape, the rows
// whose pixel bytes differ), empty when both loads agree.
std::string LoadTwice(const std::string& path, int entry, int formatIndex = -1);

// The picture formats' fuzz families (fuzz/families.txt, lines with a format
// row), in the file's order.
struct Family
{
    std::string name, extension, format;
};
const std::vector<Family>& PictureFamilies();

// The heap fuzz target's inputs are a selector byte and a picture file: the
// byte chooses the family (its extension and format row) and the entry.
uint8_t Selector(size_t family, int entry);
void Select(uint8_t selector, size_t* family, int* entry);
}  // namespace leftoverheap
