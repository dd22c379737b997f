// Helpers of the tests that write and read files: scratch folders under the
// test's private temporary folder, whole files as bytes, and the quality a
// JPEG file was saved with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace testfiles
{
// A new, empty folder under the test's temporary folder.
inline std::filesystem::path TempFolder()
{
    static int counter = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("scratch-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The first step of the luminance quantisation table: 16 in the standard
// table, scaled by the JPEG quality as libjpeg scales it (84 gives 5, 70
// gives 10, 100 gives 1); -1 when the file has no such table.
inline int FirstLuminanceStep(const std::vector<uint8_t>& jpeg)
{
    for (size_t i = 2; i + 5 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB && (jpeg[i + 4] & 0x0F) == 0)
            return jpeg[i + 5];
    return -1;
}
}  // namespace testfiles
