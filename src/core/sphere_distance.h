// Distances in metres for reports (the tool's info, the importer's
// fidelity), on a sphere of radius 6371 km.  No conversion uses them.
#ifndef DRAVIN_SPHERE_DISTANCE_H
#define DRAVIN_SPHERE_DISTANCE_H

#include <cmath>

namespace dravin {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 6371000.0 * kPi / 180.0;

// Metres per degree of longitude at latitude y, degrees.
inline double metresPerDegreeOfLongitude(double y)
{
    return kMetresPerDegree * std::cos(y * kPi / 180.0);
}

// The distance of a difference of dx degrees of longitude and dy of
// latitude at latitude y, metres.
inline double metresOf(double dx, double dy, double y)
{
    return std::hypot(dx * std::cos(y * kPi / 180.0), dy) * kMetresPerDegree;
}

}  // namespace dravin

#endif
