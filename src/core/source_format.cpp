#include "source_format.h"

#include <cstring>

namespace dravin {
namespace {

// A format's mark: length bytes of text at offset at (and NTv1's second
// text), in a file of at least `least` bytes.  A format may have more
// than one.
struct Mark {
    SourceFormat format;
    unsigned char least;
    unsigned char at, length;
    const char *text;
    unsigned char secondAt, secondLength;
    const char *second;
};

// In the order they are tried.
constexpr Mark kMarks[] = {
    {SourceFormat::ntv2, 8, 0, 8, "NUM_OREC", 0, 0, ""},
    // Classic and big TIFF, either byte order.
    {SourceFormat::geotiff, 4, 0, 4, "II*\0", 0, 0, ""},
    {SourceFormat::geotiff, 4, 0, 4, "II+\0", 0, 0, ""},
    {SourceFormat::geotiff, 4, 0, 4, "MM\0*", 0, 0, ""},
    {SourceFormat::geotiff, 4, 0, 4, "MM\0+", 0, 0, ""},
    // Either file of the pair: "NADGRD" after 56 bytes of text, in a
    // header record of 96 bytes at least.
    {SourceFormat::nadcon, 96, 56, 6, "NADGRD", 0, 0, ""},
    // The first and the seventh of its 16-byte header records.
    {SourceFormat::ntv1, 6 * 16 + 6, 0, 6, "HEADER", 6 * 16, 6, "W GRID"},
    {SourceFormat::ctable2, 9, 0, 9, "CTABLE V2", 0, 0, ""},
};

// Every mark lies in the first kSourceFormatBytes.
constexpr bool marksWithinFirstBytes()
{
    for (const Mark &m : kMarks)
        if (m.least > kSourceFormatBytes || m.at + m.length > m.least || m.secondAt + m.secondLength > m.least)
            return false;
    return true;
}
static_assert(marksWithinFirstBytes());

constexpr const char *kNames[kSourceFormatCount] = {"NTv2", "GeoTIFF", "NADCON", "NTv1", "CTable2"};

bool matches(const Mark &m, const unsigned char *bytes, std::size_t size)
{
    return size >= m.least && std::memcmp(bytes + m.at, m.text, m.length) == 0 &&
           std::memcmp(bytes + m.secondAt, m.second, m.secondLength) == 0;
}

}  // namespace

bool hasFormatMark(SourceFormat format, const unsigned char *bytes, std::size_t size)
{
    for (const Mark &m : kMarks)
        if (m.format == format && bytes != nullptr && matches(m, bytes, size))
            return true;
    return false;
}

SourceFormat sourceFormatOf(const unsigned char *bytes, std::size_t size)
{
    for (const Mark &m : kMarks)
        if (bytes != nullptr && matches(m, bytes, size))
            return m.format;
    return SourceFormat::none;
}

const char *sourceFormatName(SourceFormat format)
{
    const int k = static_cast<int>(format);
    return k >= 0 && k < kSourceFormatCount ? kNames[k] : nullptr;
}

}  // namespace dravin
