// The source surface extended over the whole frame, as the importer
// samples it.
#ifndef DRAVIN_IMPORT_SURFACE_H
#define DRAVIN_IMPORT_SURFACE_H

#include "grid_import.h"

namespace dravin::import {

// PROJ takes a point as held by a subgrid a little outside its edge nodes:
// by a hundred-thousandth of the two spacings together, where its
// interpolation then allows no more than 1e-4 cells on each axis.  Each
// axis takes the smaller, so that a subgrid of very unequal spacings holds
// no point its interpolation would refuse.
void holdingTolerance(const Subgrid &s, double *lonTolerance, double *latTolerance);
bool holds(const Subgrid &s, double lon, double lat);

// The source's shift at (lon, lat), from the bilinear cell of the finest
// subgrid that holds the anchor (a point near (lon, lat)): the cell's own
// plane carried on to (lon, lat) if that lies just outside it; with the
// anchor outside, from the cell that holds (lon, lat).  Outside every
// subgrid, with Fill::edge the shift at the nearest point of the
// nearest top-level subgrid, with Fill::zero none; with Fill::taper the
// edge's shift up to hold degrees from it (the larger of the two axes'
// distances), falling linearly to none at hold + taper degrees.
struct FillReach {
    Fill fill;
    double hold, taper;  // degrees
};
void filledShift(const SourceGrid &grid, const FillReach &reach, double anchorLon, double anchorLat, double lon,
                 double lat, double *dLon, double *dLat);

// The bilinear shift of one subgrid at (lon, lat), whichever subgrid would
// answer there; a point beyond its edges takes the edge cell's plane.
void subgridShift(const Subgrid &s, double lon, double lat, double *dLon, double *dLat);

// The largest shift of any node on either axis, degrees.
double largestShift(const SourceGrid &grid);

// The GPS-side point and the offset the grid must give there for the
// source point (lon, lat): with GpsSide::source the point itself and the
// shift; with GpsSide::target its image and the shift negated.
void gpsSideOffset(const SourceGrid &grid, GpsSide gps, double lon, double lat, double *gpsLon,
                   double *gpsLat, double *dLon, double *dLat);

}  // namespace dravin::import

#endif
