// The GeoTIFF writer of a build without libtiff.
#include "geotiff_writer.h"

namespace dravin {

bool geotiffWriterAvailable()
{
    return false;
}

std::string geotiffBytes(const OffsetGrid &, const ExportWindow &, const std::string &, std::vector<unsigned char> *)
{
    return "this build writes no GeoTIFF files (built without libtiff)";
}

}  // namespace dravin
