// The encoders, apart from the decoders' unit so that a library that only
// reads grid files leaves them out.
#include "grid_format.h"

namespace dravin {

void encodeGridHeader(const GridHeader &h, unsigned char *out)
{
    std::memset(out, 0, kHeaderSize);
    writeUint32BE(out, static_cast<std::uint32_t>(h.subdivisions));
    writeUint64BE(out + 4, static_cast<std::uint64_t>(h.recordCount));
    writeUint32BE(out + 12, static_cast<std::uint32_t>(h.xMin));
    writeUint32BE(out + 16, static_cast<std::uint32_t>(h.xMax));
    writeUint32BE(out + 20, static_cast<std::uint32_t>(h.yMin));
    writeUint32BE(out + 24, static_cast<std::uint32_t>(h.yMax));
}

void encodeGridRecord(float x, float y, double shiftedX, double shiftedY, unsigned char *out)
{
    writeFloat32BE(out, x);
    writeFloat32BE(out + 4, y);
    writeFloat64BE(out + 8, shiftedX);
    writeFloat64BE(out + 16, shiftedY);
}

}  // namespace dravin
