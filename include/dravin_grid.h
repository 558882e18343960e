/*
 * dravin_grid.h -- offset grids as objects: open any number of grids, ask
 * what each holds, and convert whole arrays of points at once.
 *
 * This library (libDravinGrid.so, DravinGrid.dll) stands beside the three
 * exports of dravin.h and is built from the same code: every answer here is,
 * bit for bit, the answer getMas() or getGPS() gives for the same point on
 * the same grid.  It has no process-wide state; LoadFile() and the grids
 * opened here know nothing of each other.
 *
 * Conventions, throughout this header:
 *   Units      Coordinates are degrees, in and out.
 *   Axes       x first everywhere: the longitude, the grid's column axis,
 *              then y, the latitude, the row axis.  (getMas() and getGPS()
 *              take y first; this API never does.)
 *   Arrays     n points come as two arrays, x and y, each with its own
 *              stride: the distance in BYTES from one element to the next
 *              (8 for a plain array of doubles, 16 for the x or the y of
 *              interleaved pairs, the row size for a table's column).  A
 *              stride may be negative, and an input stride may be 0 (the same
 *              value for every point).  An output stride may be 0 only when
 *              n <= 1.  Elements need no particular alignment.  With n == 0
 *              the pointers are not read and may be null.
 *   In place   An output array may be the very array of an input (same
 *              address, same stride): each point's inputs are read before
 *              its outputs are written.  Any other overlap between outputs
 *              and inputs, or between two outputs, is undefined.
 *   Threads    Each conversion takes a thread count: 1 works in the calling
 *              thread only; k > 1 works the points in chunks on at most k
 *              threads at once, the calling one among them, and at most one
 *              thread for each 16384 points (smaller arrays are not worth a
 *              thread); 0 uses as many threads as the process may run on
 *              processors.  Each thread claims the next chunk when it is
 *              done with one.  The answers are the same bits for every
 *              count.  Where no other thread can be had the calling thread
 *              works every chunk, so a call never fails for lack of threads.
 *              On POSIX systems calls of fewer than 10^6 points run on
 *              threads kept between calls, which end after two idle
 *              seconds or when the library is unloaded (dlclose()
 *              waits for them); larger calls, and every call on Windows, start
 *              threads of their own.  The threads are POSIX threads, on
 *              Windows the Win32 API's: no threading runtime is needed.
 *   Thread safety
 *              A grid is never changed after it is opened: any number of
 *              threads may convert with the same grid at once.  Closing a
 *              grid must not overlap any other call on that grid.  Different
 *              grids are independent.  A call on one thread takes no lock
 *              and keeps no state between calls; calls on more share the
 *              kept threads under one lock of this library's.  The
 *              conversions take no interpreter or host lock, so a binding
 *              may release its own around them.
 *   Failures   Every code is one of the one list, DravinStatus in
 *              dravin_common.h; dravin_status_text() gives its text.  The
 *              open calls return null and set *failure to one of the
 *              DRAVIN_LOAD_* codes (the same closed list LoadFile's trace
 *              reports as text).  The conversions return DRAVIN_OK (0) or
 *              DRAVIN_BAD_ARGUMENT; nothing else can make them fail.
 *
 * This header compiles as C99 and later and as C++.
 */
#ifndef DRAVIN_GRID_H
#define DRAVIN_GRID_H

#include <stddef.h>

#define DRAVIN_GRID_VERSION_MAJOR 1
#define DRAVIN_GRID_VERSION_MINOR 0
#define DRAVIN_GRID_VERSION_PATCH 0

#include "dravin_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open grid.  Opaque: made by dravin_grid_open*, ended by
 * dravin_grid_close. */
typedef struct DravinGrid DravinGrid;

/*
 * dravin_failure_text -- 1.0's text call: dravin_status_text() for a
 * DRAVIN_LOAD_* code, "" for DRAVIN_LOAD_OK and for any other number.
 */
DRAVIN_GRID_API const char *DRAVIN_GRID_CALL dravin_failure_text(int failure);

/*
 * dravin_grid_open -- open the grid file at path.
 *
 * @param path     NUL-terminated file name, passed to the C library's file
 *                 opening unchanged (on Windows: the ANSI code page).
 * @param failure  where the reason goes on failure (DRAVIN_LOAD_OK on
 *                 success); may be null.
 * @return         the grid, or null on failure.  The file is read whole
 *                 with the checks LoadFile() makes and is closed before the
 *                 call returns; nothing is traced.
 */
DRAVIN_GRID_API DravinGrid *DRAVIN_GRID_CALL dravin_grid_open(const char *path, int *failure);

/*
 * dravin_grid_open_memory -- open a grid from the bytes of a grid file.
 *
 * @param bytes  size bytes of a grid file (null reads as no bytes).  They are
 *               decoded, not kept: the caller may free them on return.
 * @param size   their number.
 * @param failure, @return  as for dravin_grid_open().
 */
DRAVIN_GRID_API DravinGrid *DRAVIN_GRID_CALL dravin_grid_open_memory(const void *bytes, size_t size,
                                                                     int *failure);

/*
 * dravin_source_format -- the source format whose first bytes these are:
 * one of the formats `dravin import` and dravin_import_memory() read,
 * told by its mark as the importer tells it.
 *
 * @param bytes  the first size bytes of a file (null reads as no bytes);
 *               at most DRAVIN_SOURCE_FORMAT_BYTES of them are read.
 * @param size   their number.
 * @return       the format's name, a static string: "NTv2", "GeoTIFF",
 *               "NADCON", "NTv1" or "CTable2"; null for bytes of none of
 *               them (a grid file's among them).
 */
#define DRAVIN_SOURCE_FORMAT_BYTES 128
DRAVIN_GRID_API const char *DRAVIN_GRID_CALL dravin_source_format(const void *bytes, size_t size);

/* dravin_grid_close -- release a grid; null is ignored. */
DRAVIN_GRID_API void DRAVIN_GRID_CALL dravin_grid_close(DravinGrid *grid);

/* What a grid holds. */
typedef struct DravinGridInfo {
    int subdivisions;         /* S: samples per degree on each axis */
    long long record_count;   /* records in the file */
    int x_min, x_max;         /* whole-degree bounds of the header, x */
    int y_min, y_max;         /* and y */
    /* The accepted range, degrees, both ends included: a point is converted
     * (its offset looked up) exactly when x_first <= x <= x_last and
     * y_first <= y <= y_last; elsewhere it passes through unchanged.
     * x_first is x_min; x_last is the largest double the grid accepts. */
    double x_first, x_last;
    double y_first, y_last;
} DravinGridInfo;

/* dravin_grid_info -- fill *info for grid (neither may be null). */
DRAVIN_GRID_API void DRAVIN_GRID_CALL dravin_grid_info(const DravinGrid *grid, DravinGridInfo *info);

/*
 * The defined area, and the conversion that keeps to it.
 *
 * getMas() and getGPS() answer over the whole frame of the grid.  A grid
 * made by `dravin import` holds data only over its source's extent, its
 * defined area; the frame around it holds filled margins, there so that a
 * host calling getMas() near an edge gets no step (see
 * docs/grid-format.md).  dravin_grid_convert() answers only inside the
 * defined area unless asked for the frame: elsewhere a point is outside
 * and passes through unchanged, as a point beyond any grid does.  It is
 * what the command-line tool and the bindings use.
 *
 * The rule, in full.  A GPS point (x, y) is in the defined area when the
 * grid's lookup accepts it (the accepted range of DravinGridInfo) and, for
 * an imported grid, it lies in the source's extent: west <= x <= east and
 * south <= y <= north, each edge widened by the area's tolerance: as far
 * as the source's own reader takes a point beyond an edge as on it (PROJ's
 * hundred-thousandth of the two spacings, which the grid carries: 2.67e-6
 * degrees on BETA2007), and at least 1e-7 degrees (a coordinate written
 * with seven decimals, as an edge at 15 40' is, counts as on the edge).
 * A grid without the extent in its header is
 * defined over its whole accepted range.  Longitudes wrap: where the
 * grid's frame reaches past the antimeridian, x + 360 or x - 360 stands for
 * x (the answer is moved back by the same 360 degrees).
 */

/* What dravin_grid_area() reports. */
typedef struct DravinGridArea {
    /* The defined area, degrees, edges included: the source's extent of an
     * imported grid, else the accepted range of DravinGridInfo. */
    double west, south, east, north;
    double tolerance;          /* how far beyond an edge still counts as on
                                  it, degrees; 0 without an extent */
    int from_source;           /* 1: the extent an imported grid carries;
                                  0: the accepted range */
    int wraps_longitude;       /* 1: the frame reaches past +-180 degrees,
                                  and longitudes 360 degrees away are taken */
    /* Which system is which, for an imported grid ("" otherwise): the
     * coordinates that go into getMas() and DRAVIN_TO_MAS are in
     * gps_system, those that come out in mas_system.  The source grid's own
     * shift goes from its source system to its target system;
     * gps_is_source_target is 1 when GPS is that target (getMas() is then
     * the source's inverse shift), 0 when GPS is its source. */
    int gps_is_source_target;
    char gps_system[32];       /* NUL-terminated, at most 30 bytes */
    char mas_system[32];
    /* The EPSG codes of gps_system and mas_system where the grid knows
     * them (an import records them from the source, PROJ's database or
     * its options), 0 where it does not. */
    int gps_epsg;
    int mas_epsg;
} DravinGridArea;

/*
 * dravin_grid_area -- the defined area of grid.
 *
 * @param area       where it goes.
 * @param area_size  sizeof(DravinGridArea) as the caller was compiled:
 *                   only that many bytes are written, so a later version
 *                   of this library, whose struct has grown at its end,
 *                   serves a program built against this header.
 * @return           1 when the grid carries its source's extent, 0 when it
 *                   does not (area then holds the accepted range), or
 *                   DRAVIN_BAD_ARGUMENT when grid or area is null or
 *                   area_size is 0 (nothing written).
 */
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_area(const DravinGrid *grid, DravinGridArea *area,
                                                      size_t area_size);

/* What dravin_grid_system_side() answers. */
enum {
    DRAVIN_SIDE_NEITHER = 0,  /* the text names neither system */
    DRAVIN_SIDE_GPS = 1,      /* gps_system: DRAVIN_TO_MAS goes from it */
    DRAVIN_SIDE_MAS = 2       /* mas_system: DRAVIN_TO_MAS goes to it */
};

/*
 * dravin_epsg_code -- the EPSG code a text gives: "EPSG:n" (the prefix in
 * any case) or n, where n is 1 to 999999 in decimal digits without a
 * leading zero.
 *
 * @return  the code, or 0 when the text is none of these (or null).
 */
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_epsg_code(const char *text);

/*
 * dravin_grid_system_side -- which of grid's two systems (those of
 * DravinGridArea) a text names: by its name, letters' case aside, or by
 * its EPSG code, as dravin_epsg_code() reads it.  A grid that records
 * neither a system's name nor its code has nothing for a text to name.
 *
 * @return  DRAVIN_SIDE_GPS, DRAVIN_SIDE_MAS or DRAVIN_SIDE_NEITHER, or
 *          DRAVIN_BAD_ARGUMENT when grid or text is null.
 */
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_system_side(const DravinGrid *grid, const char *text);

/* Directions of dravin_grid_convert(). */
enum {
    DRAVIN_TO_MAS = 0,        /* GPS to Mas: getMas() */
    DRAVIN_TO_GPS = 1,        /* Mas to GPS by one lookup: getGPS() */
    DRAVIN_TO_GPS_EXACT = 2   /* Mas to GPS by iteration: the GPS point
                                 whose DRAVIN_TO_MAS image the Mas point
                                 is */
};

/* Flags of dravin_grid_convert(), or-ed. */
enum {
    DRAVIN_OUTSIDE_NAN = 1,   /* a point outside comes back as NaN, NaN
                                 instead of unchanged */
    DRAVIN_FRAME = 2          /* the frame's answer, margins included, as
                                 getMas() and getGPS() give it, instead of
                                 the defined area's */
};

/* The status of one point of dravin_grid_convert(). */
enum {
    DRAVIN_POINT_CONVERTED = 0,     /* the offset applied */
    DRAVIN_POINT_OUTSIDE = 1,       /* passed through: outside the defined
                                       area (with DRAVIN_FRAME: the accepted
                                       range), or a coordinate NaN */
    DRAVIN_POINT_NOT_CONVERGED = 2  /* DRAVIN_TO_GPS_EXACT only: the
                                       iteration's residual stayed above
                                       1e-9 degrees, off any step of the
                                       grid; the answer is the best point
                                       reached */
};

/* The names of 1.0 for the same statuses, those of
 * dravin_grid_to_gps_exact(). */
#define DRAVIN_EXACT_CONVERGED DRAVIN_POINT_CONVERTED
#define DRAVIN_EXACT_OUTSIDE DRAVIN_POINT_OUTSIDE
#define DRAVIN_EXACT_NOT_CONVERGED DRAVIN_POINT_NOT_CONVERGED

/*
 * dravin_point_status_text -- the fixed text of a DRAVIN_POINT_* value,
 * e.g. for DRAVIN_POINT_NOT_CONVERGED why the iteration did not converge;
 * "" for a number not in the list.  A static string.
 */
DRAVIN_GRID_API const char *DRAVIN_GRID_CALL dravin_point_status_text(int status);

/*
 * dravin_grid_convert -- n points, in one direction: the call every other
 * conversion here is made of.
 *
 * DRAVIN_TO_MAS: a GPS point in the defined area gets getMas()'s bits;
 * any other passes through unchanged, bit for bit (a negative zero keeps
 * its sign).
 * DRAVIN_TO_GPS: a Mas point gets getGPS()'s bits where the lookup accepts
 * it and the GPS point found lies in the defined area; any other passes
 * through.
 * DRAVIN_TO_GPS_EXACT: the GPS point in the defined area whose
 * DRAVIN_TO_MAS image the Mas point is.  The iteration takes at most 20
 * steps of p <- mas - offset(p), from p = mas (the offset taken at the
 * nearest point of the accepted range where p lies beyond it), and stops
 * once the image is within 1e-12 degrees on each axis.  It converges when
 * the best point's image is within 1e-9 degrees of the Mas point on each
 * axis, or when its last two points lie within 1e-8 degrees of each other
 * with their images on either side of the Mas point on each axis (a step
 * of the grid's surface, which no point maps closer to).  A Mas point that
 * no point of the area maps to passes through.
 *
 * With DRAVIN_FRAME the defined area is the accepted range, and a point
 * outside it comes back as getMas() and getGPS() give it: unchanged in
 * value (for DRAVIN_TO_MAS a negative zero turns positive, as x + 0 does;
 * for DRAVIN_TO_GPS it stays negative, as x - 0 does).  With
 * DRAVIN_OUTSIDE_NAN a point outside comes back as NaN, NaN.
 *
 * @param grid       an open grid.
 * @param direction  DRAVIN_TO_MAS, DRAVIN_TO_GPS or DRAVIN_TO_GPS_EXACT.
 * @param flags      0, or DRAVIN_OUTSIDE_NAN and DRAVIN_FRAME or-ed.
 * @param n          number of points.
 * @param x, y       the input's longitude and latitude, degrees, with their
 *                   byte strides.
 * @param out_x, out_y  where the answers go, with their byte strides; may
 *                   be x and y themselves.
 * @param status, status_stride  one DRAVIN_POINT_* value per point, with
 *                   its byte stride (1 for a plain array); status may be
 *                   null.  Counting the DRAVIN_POINT_OUTSIDE values gives
 *                   the points outside.
 * @param threads    1, k, or 0 for every processor (see Threads above).
 * @return           DRAVIN_OK, or DRAVIN_BAD_ARGUMENT: grid null; an array
 *                   null with n > 0; threads negative; an output or status
 *                   stride 0 with n > 1; a direction or flag not listed.
 *                   Nothing is written then.
 */
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_convert(
    const DravinGrid *grid, int direction, unsigned flags, size_t n, const double *x, ptrdiff_t x_stride,
    const double *y, ptrdiff_t y_stride, double *out_x, ptrdiff_t out_x_stride, double *out_y,
    ptrdiff_t out_y_stride, signed char *status, ptrdiff_t status_stride, int threads);

/*
 * The calls of 1.0, each dravin_grid_convert() over the frame:
 *
 * dravin_grid_to_mas -- (out_x[i], out_y[i]) = getMas(y[i], x[i]), x
 * first, the same bits: dravin_grid_convert(DRAVIN_TO_MAS, DRAVIN_FRAME)
 * without statuses.
 *
 * dravin_grid_to_gps -- (out_x[i], out_y[i]) = getGPS(y[i], x[i]), one
 * lookup at the Mas point itself, no iteration:
 * dravin_grid_convert(DRAVIN_TO_GPS, DRAVIN_FRAME) without statuses.
 *
 * dravin_grid_to_gps_exact -- Mas to GPS by iteration over the grid's
 * whole frame: dravin_grid_convert(DRAVIN_TO_GPS_EXACT, DRAVIN_FRAME),
 * status one DRAVIN_EXACT_* value per point (may be null).  A Mas point
 * that no point inside the grid maps to comes back unchanged, outside.
 * The command-line tool's "convert -I --exact" keeps to the defined area
 * instead (dravin_grid_convert(DRAVIN_TO_GPS_EXACT, 0)).
 *
 * Arguments and returns as for dravin_grid_convert().
 */
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_mas(const DravinGrid *grid, size_t n, const double *x,
                                                        ptrdiff_t x_stride, const double *y,
                                                        ptrdiff_t y_stride, double *out_x,
                                                        ptrdiff_t out_x_stride, double *out_y,
                                                        ptrdiff_t out_y_stride, int threads);
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_gps(const DravinGrid *grid, size_t n, const double *x,
                                                        ptrdiff_t x_stride, const double *y,
                                                        ptrdiff_t y_stride, double *out_x,
                                                        ptrdiff_t out_x_stride, double *out_y,
                                                        ptrdiff_t out_y_stride, int threads);
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_gps_exact(
    const DravinGrid *grid, size_t n, const double *x, ptrdiff_t x_stride, const double *y,
    ptrdiff_t y_stride, double *out_x, ptrdiff_t out_x_stride, double *out_y, ptrdiff_t out_y_stride,
    signed char *status, ptrdiff_t status_stride, int threads);

/*
 * dravin_grid_contains -- which GPS points lie in the defined area.
 *
 * For each i: inside[i] = 1 when (x[i], y[i]) lies in the grid's defined
 * area, by the rule stated with dravin_grid_area() below (the accepted range,
 * and an imported grid's source extent, longitudes wrapped): exactly the
 * points dravin_grid_convert(DRAVIN_TO_MAS) converts.  0 for any other
 * point and for a NaN coordinate.
 *
 * @param inside, inside_stride  the answers, one byte each, with their byte
 *                 stride (1 for a plain array).
 * Other arguments as for dravin_grid_convert().
 */
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_contains(const DravinGrid *grid, size_t n, const double *x,
                                                          ptrdiff_t x_stride, const double *y,
                                                          ptrdiff_t y_stride, unsigned char *inside,
                                                          ptrdiff_t inside_stride, int threads);

/*
 * Exports: the grid in other software's formats, for PROJ
 * (+proj=hgridshift), GDAL and proj4js, as `dravin export` writes them
 * (see docs/export.md).  Both hold the grid's offsets, as float32
 * arc-seconds, at the nodes of its nominal lattice over its defined area
 * (an imported grid's source extent; any other grid's accepted range).
 */
enum {
    DRAVIN_EXPORT_NTV2 = 1,     /* NTv2 (.gsb): one subgrid, little-endian */
    DRAVIN_EXPORT_GEOTIFF = 2   /* GeoTIFF in PROJ's layout (.tif) */
};

/*
 * dravin_grid_export -- write the grid to path in another format.
 *
 * The file is written beside its place and renamed into it once whole: a
 * failed call leaves a file already there as it was.  No signal handler is
 * installed.
 *
 * @param grid     an open grid.
 * @param format   DRAVIN_EXPORT_NTV2 or DRAVIN_EXPORT_GEOTIFF.
 * @param path     NUL-terminated file name.
 * @param name     the grid's name in the GeoTIFF metadata (grid_name); null
 *                 or "": "dravin".  Unused by NTv2.
 * @param message, message_size  where a failure's reason goes, NUL-
 *                 terminated and cut to fit ("" on success); message may be
 *                 null when message_size is 0.
 * @return         DRAVIN_OK; DRAVIN_BAD_ARGUMENT (grid or path null, path
 *                 empty, a format not listed); or a DRAVIN_EXPORT_* code.
 */
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_export(const DravinGrid *grid, int format, const char *path,
                                                        const char *name, char *message, size_t message_size);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* DRAVIN_GRID_H */
