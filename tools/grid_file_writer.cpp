/*
 * Lays out header and record fields at fixed offsets, high byte first, by shifting values, so the
 * bytes come out the same whatever the host's byte order. The callers supply the buffers.
 */
#include "grid_file_writer.h"

#include <cstdint>
#include <cstring>

namespace dravin {
namespace {

void putUint32BE(unsigned char *p, std::uint32_t v)
{
    // 0x01020304 is stored as 01 02 03 04.
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

void putUint64BE(unsigned char *p, std::uint64_t v)
{
    putUint32BE(p, static_cast<std::uint32_t>(v >> 32));
    putUint32BE(p + 4, static_cast<std::uint32_t>(v));
}

void putFloat32BE(unsigned char *p, float v)
{
    std::uint32_t bits;
    // Copying the bits avoids reading a float through an integer pointer, which the language
    // doesn't allow: 1.0f becomes 0x3F800000, stored as 3F 80 00 00.
    std::memcpy(&bits, &v, sizeof bits);
    putUint32BE(p, bits);
}

void putFloat64BE(unsigned char *p, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putUint64BE(p, bits);
}

}  // namespace

void encodeGridHeader(const GridHeader &h, unsigned char *out)
{
    // Must come first, since it would wipe the fields written below.
    std::memset(out, 0, kHeaderSize);
    putUint32BE(out, static_cast<std::uint32_t>(h.subdivisions));
    putUint64BE(out + 4, static_cast<std::uint64_t>(h.recordCount));
    // A negative bound wraps to two's complement: -5 is stored as FF FF FF FB.
    putUint32BE(out + 12, static_cast<std::uint32_t>(h.xMin));
    putUint32BE(out + 16, static_cast<std::uint32_t>(h.xMax));
    putUint32BE(out + 20, static_cast<std::uint32_t>(h.yMin));
    putUint32BE(out + 24, static_cast<std::uint32_t>(h.yMax));
}

void encodeGridRecord(float x, float y, double shiftedX, double shiftedY, unsigned char *out)
{
    putFloat32BE(out, x);
    putFloat32BE(out + 4, y);
    putFloat64BE(out + 8, shiftedX);
    putFloat64BE(out + 16, shiftedY);
}

}  // namespace dravin
