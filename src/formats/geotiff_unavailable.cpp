// The GeoTIFF writer of a build without libtiff.
#include "geotiff_writer.h"

namespace dravin {

Outcome geotiffBytes(const OffsetGrid &, const ExportWindow &, const std::string &, std::vector<unsigned char> *)
{
    return Outcome(Status::unavailable, "this build writes no GeoTIFF files (built without libtiff)");
}

Outcome geotiffSetBytes(const GridSet &, const GridTag *, std::vector<unsigned char> *)
{
    return Outcome(Status::unavailable, "this build writes no GeoTIFF files (built without libtiff)");
}

}  // namespace dravin
