// Encoders for the grid file's big-endian header and records: the inverse of
// the library's decoders, for the tools that write grid files.
#ifndef DRAVIN_TOOLS_GRID_FILE_WRITER_H
#define DRAVIN_TOOLS_GRID_FILE_WRITER_H

#include "grid_header.h"

namespace dravin {

// The 128-byte header; bytes 28 to 127 are zero.
void encodeGridHeader(const GridHeader &header, unsigned char *out);

// One 24-byte record: the sample's position (float32 degrees) and the same
// point in the shifted system (float64 degrees).
void encodeGridRecord(float x, float y, double shiftedX, double shiftedY, unsigned char *out);

}  // namespace dravin

#endif
