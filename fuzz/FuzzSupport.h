// What the fuzz targets share: a private scratch folder per process, the
// input written there as a file (the readers open files by name), Qt's core
// application with its messages muted, and the stop for an unsound result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz
{
// A folder of this process's own under TMPDIR, made on first use and removed
// at exit.
const std::string& ScratchFolder();

// Writes the bytes to name in the scratch folder and returns the file's path.
std::string WriteInput(const std::string& name, const uint8_t* data, size_t size);

// Makes the QCoreApplication (once), mutes Qt's messages (the readers report
// every damaged input there, which only slows the run) and points the camera
// and lens databases at the source tree's tables.
void StartQt();

// Stops the run with a message: a reader gave a result that contradicts its
// own contract. libFuzzer keeps the input as a crash.
[[noreturn]] void Unsound(const char* what);
}  // namespace fuzz
