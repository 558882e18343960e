// A source file's format, told from its first bytes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "nadcon_reader.h"
#include "source_readers.h"

namespace dravin::import {

// Returns the chosen reader's text, or its own when no reader fits. Each size test stands before
// the bytes it guards, so a short or empty buffer is not read past its end.
std::string readSourceBytes(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    if (size >= 8 && std::memcmp(bytes, "NUM_OREC", 8) == 0)
        return readNtv2(bytes, size, out, limits);
    // TIFF's byte order mark comes first, II for little-endian and MM for big-endian, then 42 for
    // classic TIFF or 43 for BigTIFF in that order.
    if (size >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I' && (bytes[2] == 42 || bytes[2] == 43) && bytes[3] == 0) ||
                      (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43))))
        return readGeoTiff(bytes, size, out, limits);
    // Only callers with a bare buffer get here with NADCON bytes: readSourceFile sends them to
    // readNadconFiles before it calls this.
    if (isNadcon(bytes, size))
        return "a NADCON file is one of a pair (.las and .los): import it by its path";
    return "neither an NTv2 file nor a TIFF file nor a NADCON file";
}

namespace {

// The whole file at path; "" or why not.
std::string readWhole(const std::string &path, std::vector<unsigned char> *bytes)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return path + ": " + std::strerror(errno);
    unsigned char block[1 << 16];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes->insert(bytes->end(), block, block + n);
    // fread gives 0 both at the end and on an error, so the stream is asked which it was, before
    // fclose ends it.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? path + ": read error" : "";
}

// Either file of a NADCON pair, whose bytes are read: the other is read
// by its name.
std::string readNadconFiles(const std::string &path, std::vector<unsigned char> bytes, SourceGrid *out,
                            const ReadLimits &limits)
{
    std::string las, los;
    if (!nadconPair(path, &las, &los))
        return path + ": a NADCON file, but named neither .las nor .los: its pair can't be found";
    std::vector<unsigned char> other;
    // nadconPair has filled in both names; the one equal to path is already in memory, and only
    // the other is read.
    const bool isLas = path == las;
    if (std::string why = readWhole(isLas ? los : las, &other); !why.empty())
        return path + ": its pair " + why;
    // readNadconPair takes the .las bytes first, whichever file the caller named.
    const std::vector<unsigned char> &lasBytes = isLas ? bytes : other, &losBytes = isLas ? other : bytes;
    // Cuts the four characters of the extension, then the folder: "d/x.las" gives "x".
    std::string name = las.substr(0, las.size() - 4);
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::string why =
        readNadconPair(lasBytes.data(), lasBytes.size(), losBytes.data(), losBytes.size(), name, out, limits);
    return why.empty() ? why : path + ": NADCON: " + why;
}

}  // namespace

std::string readSourceFile(const std::string &path, SourceGrid *out, const ReadLimits &limits)
{
    std::vector<unsigned char> whole;
    if (std::string why = readWhole(path, &whole); !why.empty())
        return why;
    // The pair needs the path to find its second file, so this test must come before
    // readSourceBytes, which would turn the bytes away.
    if (isNadcon(whole.data(), whole.size()))
        return readNadconFiles(path, std::move(whole), out, limits);
    const std::string why = readSourceBytes(whole.data(), whole.size(), out, limits);
    return why.empty() ? why : path + ": " + why;
}

}  // namespace dravin::import
