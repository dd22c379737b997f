// Every picture format through every load entry, loaded twice with the C
// library's heap filled with another byte each time (LeftoverHeap.h): the
// first byte of the input chooses the family (the file's extension and format
// row) and the entry, the rest is the file. Answers or pixels that change with
// the heap stop the run: the reader handed out memory it never wrote. Built
// without AddressSanitizer, whose allocator takes no fill.
#include "FuzzSupport.h"
#include "LeftoverHeap.h"

#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    leftoverheap::RestartWithoutThreadCache(*argv);
    fuzz::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const std::vector<int> formats = [] {
        std::vector<int> indexes;
        for (const leftoverheap::Family& f : leftoverheap::PictureFamilies())
            indexes.push_back(FormatIndexByName(f.format.c_str()));
        return indexes;
    }();
    size_t family = 0;
    int entry = 0;
    leftoverheap::Select(data[0], &family, &entry);
    const leftoverheap::Family& f = leftoverheap::PictureFamilies()[family];
    const std::string path = fuzz::WriteInput("input." + f.extension, data + 1, size - 1);
    const std::string difference = leftoverheap::LoadTwice(path, entry, formats[family]);
    if (!difference.empty())
    {
        std::fprintf(stderr, "==fuzz== %s, %s: %s\n", f.name.c_str(), leftoverheap::EntryName(entry),
                     difference.c_str());
        fuzz::Unsound("the answer changes with what the heap held");
    }
    return 0;
}
