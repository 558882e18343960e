/*
 * dravin.h -- shift geographic coordinates between GPS degrees and the Mas
 * system by bilinear interpolation of a grid of tabulated offsets.
 *
 * A host loads one offset grid file with LoadFile() and then converts as many
 * coordinate pairs as it likes with getMas() (GPS to Mas) and getGPS() (Mas to
 * GPS).  The library keeps exactly one grid per process.
 *
 * Threads: the contract the host keeps.
 *   - getMas() and getGPS() only read the grid: any number of threads may
 *     call them at once, and each answer is the same, bit for bit, as one
 *     thread alone would get.
 *   - LoadFile() replaces the grid.  It must not overlap any other call into
 *     the library, another LoadFile() included, and the calls after it must
 *     be ordered after it (a thread started or joined, a lock, a barrier):
 *     a host that reloads while other threads convert holds them off for
 *     the load, e.g. with a readers-writer lock taken exclusively around
 *     LoadFile() and shared around the conversions.
 * The library takes no locks and starts no threads; keeping to this is the
 * host's duty.
 *
 * This header compiles as C89 and later and as C++.
 */
#ifndef DRAVIN_H
#define DRAVIN_H

#define DRAVIN_VERSION_MAJOR 1
#define DRAVIN_VERSION_MINOR 0
#define DRAVIN_VERSION_PATCH 0

/* DRAVIN_API marks the three exports (dravin_common.h). */
#include "dravin_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * LoadFile -- read an offset grid file and make it the process's grid.
 *
 * @param path  NUL-terminated name of the grid file, passed to the C library's
 *              file opening unchanged.
 * @return      1 when the whole file was read and accepted; the new grid then
 *              replaces the one loaded before.
 *              0 when the load failed: the path is null, empty, can't be
 *              opened or is not a regular file; the header or the records are
 *              malformed, truncated or describe a grid too large to index;
 *              or memory ran out.  The grid loaded before (or, before any
 *              successful load, the empty state) stays in place, unchanged.
 *
 * Each call writes a trace to the debug channel (standard error on Linux,
 * OutputDebugStringA on Windows): the path, then one line per step, and on a
 * failure one line saying what failed and that the previous grid was kept.
 */
DRAVIN_API int DRAVIN_CALL LoadFile(const char *path);

/*
 * getMas -- convert a GPS position to the Mas system.
 *
 * @param y  latitude (the grid's row axis), GPS degrees.
 * @param x  longitude (the grid's column axis), GPS degrees.
 * @return   {x + dx, y + dy}, x first: the offset {dx, dy} interpolated at
 *           (x, y) added to the point.  Note the order: y first in the
 *           arguments, x first in the result.
 *
 * Outside the grid, before any grid is loaded, and when either coordinate is
 * NaN, the offset is zero and the point comes back unchanged in value.
 */
DRAVIN_API GeoPoint DRAVIN_CALL getMas(double y, double x);

/*
 * getGPS -- convert a Mas position back to GPS.
 *
 * @param y  latitude in the Mas system, degrees.
 * @param x  longitude in the Mas system, degrees.
 * @return   {x - dx, y - dy}, x first, with {dx, dy} interpolated at the given
 *           Mas point itself: one lookup, no iteration.  getGPS(getMas(p))
 *           therefore returns p only up to the change of the offset between p
 *           and its image.
 *
 * Outside the grid, before any grid is loaded, and when either coordinate is
 * NaN, the offset is zero and the point comes back unchanged in value.
 */
DRAVIN_API GeoPoint DRAVIN_CALL getGPS(double y, double x);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* DRAVIN_H */
