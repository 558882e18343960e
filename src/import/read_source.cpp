// A source file's format, told from its first bytes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "source_readers.h"

namespace dravin::import {

std::string readSourceBytes(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    if (size >= 8 && std::memcmp(bytes, "NUM_OREC", 8) == 0)
        return readNtv2(bytes, size, out, limits);
    if (size >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I' && (bytes[2] == 42 || bytes[2] == 43) && bytes[3] == 0) ||
                      (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43))))
        return readGeoTiff(bytes, size, out, limits);
    return "neither an NTv2 file nor a TIFF file";
}

std::string readSourceFile(const std::string &path, SourceGrid *out, const ReadLimits &limits)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return path + ": " + std::strerror(errno);
    std::vector<unsigned char> bytes;
    unsigned char block[1 << 16];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return path + ": read error";
    const std::string why = readSourceBytes(bytes.data(), bytes.size(), out, limits);
    return why.empty() ? why : path + ": " + why;
}

}  // namespace dravin::import
