// Camera and lens table seeds: the tables the program ships, and lines of
// every kind the reader tells apart.
#include "SeedMaker.h"

#include <string>

namespace seeds
{
void WriteDatabaseSeeds(const Seeds& s)
{
    const std::string folder = ORT_FUZZ_RESOURCES;
    s.Write("databases", "cameras.txt", ReadAll(folder + "/cameras.txt"));
    s.Write("databases", "lensid.txt", ReadAll(folder + "/lensid.txt"));
    const std::string lines =
        "# comment only\n"
        "Canon;EOS 350D;1.6\n"
        "Canon; EOS 350D;1.6 # blank after the separator\n"
        "Canon;EOS 350D;abc\n"
        ";;1.0\n"
        "two;fields\n"
        "four;fields;1.5;x\n"
        "   \n"
        "8;NIKON;AF DX Fisheye-Nikkor 10.5mm f/2.8G ED;1.9\n"
        "154;Canon;EF 15mm f/2.8 Fisheye;x\r\n"
        "\xe9\xe8;\xff;0,5\n";
    s.Write("databases", "lines.txt", Bytes(lines.begin(), lines.end()));
}
}  // namespace seeds
