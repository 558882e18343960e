// Where a grid may lie: latitudes within the poles, longitudes within 360
// degrees either way (a source reaching past 180 is imported as it lies).
// For the importer's sources and for make's tables.
#ifndef DRAVIN_EARTH_BOUNDS_H
#define DRAVIN_EARTH_BOUNDS_H

#include <cstdio>
#include <string>

namespace dravin {

constexpr double kPoleLatitude = 90.0;
constexpr double kFarthestLongitude = 360.0;

// Why the box west..east, south..north, degrees, is not on the Earth, with
// tolerance beyond each bound on each axis; "" when it is.
inline std::string offTheEarth(double west, double south, double east, double north, double lonTolerance = 0.0,
                               double latTolerance = 0.0)
{
    char text[128];
    if (south < -kPoleLatitude - latTolerance || north > kPoleLatitude + latTolerance) {
        std::snprintf(text, sizeof text, "latitudes %.9g to %.9g degrees reach past a pole (90)", south, north);
        return text;
    }
    if (west < -kFarthestLongitude - lonTolerance || east > kFarthestLongitude + lonTolerance) {
        std::snprintf(text, sizeof text, "longitudes %.9g to %.9g degrees reach past 360 either way", west, east);
        return text;
    }
    return "";
}

}  // namespace dravin

#endif
