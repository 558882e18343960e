// The GeoTIFF reader in a build without libtiff.
#include "source_readers.h"

namespace dravin::import {

Outcome readGeoTiff(const unsigned char *, std::size_t, SourceGrid *, const ReadLimits &)
{
    return Outcome(Status::unknownFormat, "GeoTIFF: this build has no libtiff to read it");
}

}  // namespace dravin::import
