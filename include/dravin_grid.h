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
 *              thread only; k > 1 splits the points into at most k parts
 *              converted at once, and at most one part for each 16384
 *              points (smaller arrays are not worth a thread); 0 uses as
 *              many threads as the process may run on processors.  The
 *              answers are the same bits for every count.  Where a thread
 *              cannot be started the calling thread does its share, so a
 *              call never fails for lack of threads.  The threads are POSIX
 *              threads, on Windows the Win32 API's: no threading runtime is
 *              needed.
 *   Thread safety
 *              A grid is never changed after it is opened: any number of
 *              threads may convert with the same grid at once.  Closing a
 *              grid must not overlap any other call on that grid.  Different
 *              grids are independent.  No call takes a lock or keeps state
 *              between calls, and the conversions take no interpreter or
 *              host lock, so a binding may release its own around them.
 *   Failures   The open calls return null and set *failure to one of the
 *              DRAVIN_LOAD_* codes below (the same closed list LoadFile's
 *              trace reports as text); dravin_failure_text() gives the text.
 *              The conversions return DRAVIN_OK (0) or DRAVIN_BAD_ARGUMENT;
 *              nothing else can make them fail.
 *
 * This header compiles as C99 and later and as C++.
 */
#ifndef DRAVIN_GRID_H
#define DRAVIN_GRID_H

#include <stddef.h>

#define DRAVIN_GRID_VERSION_MAJOR 1
#define DRAVIN_GRID_VERSION_MINOR 0
#define DRAVIN_GRID_VERSION_PATCH 0

/* DRAVIN_GRID_API marks this library's exports.  DRAVIN_GRID_BUILDING is
 * defined only while the library itself is compiled; DRAVIN_GRID_STATIC links
 * its objects directly. */
#if defined(_WIN32)
#  if defined(DRAVIN_GRID_STATIC)
#    define DRAVIN_GRID_API
#  elif defined(DRAVIN_GRID_BUILDING)
#    define DRAVIN_GRID_API __declspec(dllexport)
#  else
#    define DRAVIN_GRID_API __declspec(dllimport)
#  endif
#  define DRAVIN_GRID_CALL __cdecl
#else
#  if defined(__GNUC__)
#    define DRAVIN_GRID_API __attribute__((visibility("default")))
#  else
#    define DRAVIN_GRID_API
#  endif
#  define DRAVIN_GRID_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An open grid.  Opaque: made by dravin_grid_open*, ended by
 * dravin_grid_close. */
typedef struct DravinGrid DravinGrid;

/*
 * Why a grid could not be opened: a closed list, with stable numbers.
 * DRAVIN_LOAD_OK is never reported by a failed open; every other code is.
 */
enum {
    DRAVIN_LOAD_OK = 0,
    DRAVIN_LOAD_NO_FILE_NAME = 1,           /* path null or empty */
    DRAVIN_LOAD_CANNOT_OPEN = 2,            /* missing, unreadable, ... */
    DRAVIN_LOAD_NOT_REGULAR_FILE = 3,       /* a directory, a device, ... */
    DRAVIN_LOAD_HEADER_TRUNCATED = 4,       /* fewer than 128 bytes */
    DRAVIN_LOAD_SUBDIVISIONS_NOT_POSITIVE = 5,
    DRAVIN_LOAD_RECORD_COUNT_TOO_SMALL = 6, /* negative, or below S */
    DRAVIN_LOAD_X_BOUNDS_EMPTY = 7,         /* xMax <= xMin */
    DRAVIN_LOAD_Y_BOUNDS_EMPTY = 8,         /* yMax <= yMin */
    DRAVIN_LOAD_GRID_TOO_LARGE = 9,         /* indices would not fit 32 bits */
    DRAVIN_LOAD_RECORDS_BELOW_BOUNDS = 10,  /* fewer records than the bounds
                                               declare */
    DRAVIN_LOAD_FILE_SHORTER_THAN_RECORDS = 11,
    DRAVIN_LOAD_OUT_OF_MEMORY = 12,
    DRAVIN_LOAD_READ_ERROR = 13,            /* the file shrank, the device
                                               failed */
    DRAVIN_LOAD_RECORD_NOT_FINITE = 14,     /* NaN or infinite, or overflows
                                               once scaled */
    DRAVIN_LOAD_START_OUT_OF_RANGE = 15,    /* a first-row x too large for a
                                               subdivision start */
    DRAVIN_LOAD_STARTS_NOT_INCREASING = 16, /* first-row starts do not rise */
    DRAVIN_LOAD_OFFSET_TOO_LARGE = 17       /* an offset so large that the
                                               interpolation would overflow */
};

/* What a conversion returns. */
enum {
    DRAVIN_OK = 0,
    /* grid null; an array null with n > 0; threads negative; an output
     * stride 0 with n > 1.  Nothing was written. */
    DRAVIN_BAD_ARGUMENT = -1
};

/*
 * dravin_failure_text -- the fixed text of a DRAVIN_LOAD_* code, e.g.
 * "file ends inside the header"; "" for DRAVIN_LOAD_OK and for a number not
 * in the list.  A static string: never freed, safe from any thread.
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
 * dravin_grid_to_mas -- GPS to Mas, n points.
 *
 * For each i: (out_x[i], out_y[i]) = getMas(y[i], x[i]), x first, the same
 * bits: the offset interpolated at the point added to it.  Outside the
 * accepted range and for a NaN coordinate the offset is zero and the point
 * comes back unchanged in value (a negative zero turns positive, as x + 0
 * does).
 *
 * @param grid     an open grid.
 * @param n        number of points.
 * @param x, y     GPS longitude and latitude, degrees, with their byte
 *                 strides.
 * @param out_x, out_y  where the Mas coordinates go, with their byte strides;
 *                 may be x and y themselves.
 * @param threads  1, k, or 0 for every processor (see Threads above).
 * @return         DRAVIN_OK, or DRAVIN_BAD_ARGUMENT (nothing written).
 */
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_mas(const DravinGrid *grid, size_t n, const double *x,
                                                        ptrdiff_t x_stride, const double *y,
                                                        ptrdiff_t y_stride, double *out_x,
                                                        ptrdiff_t out_x_stride, double *out_y,
                                                        ptrdiff_t out_y_stride, int threads);

/*
 * dravin_grid_to_gps -- Mas to GPS, n points, one lookup each.
 *
 * For each i: (out_x[i], out_y[i]) = getGPS(y[i], x[i]), x first, the same
 * bits: the offset interpolated at the given Mas point itself subtracted
 * from it, no iteration.  Outside, the point comes back unchanged (a
 * negative zero stays negative, as x - 0 does).  Arguments as for
 * dravin_grid_to_mas().
 */
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_gps(const DravinGrid *grid, size_t n, const double *x,
                                                        ptrdiff_t x_stride, const double *y,
                                                        ptrdiff_t y_stride, double *out_x,
                                                        ptrdiff_t out_x_stride, double *out_y,
                                                        ptrdiff_t out_y_stride, int threads);

/* The status of one point of dravin_grid_to_gps_exact(). */
enum {
    DRAVIN_EXACT_CONVERGED = 0,      /* to_mas of the answer is within
                                        1e-12 degrees of the input on each
                                        axis, and the answer is inside */
    DRAVIN_EXACT_OUTSIDE = 1,        /* the answer lies outside the accepted
                                        range, or a coordinate is NaN: no
                                        offset applies; an input outside or
                                        NaN, or one that no point inside the
                                        grid maps to, comes back unchanged */
    DRAVIN_EXACT_NOT_CONVERGED = 2   /* no point within the tolerance in the
                                        steps allowed: the answer is the last
                                        point reached */
};

/*
 * dravin_grid_to_gps_exact -- Mas to GPS, n points, by iteration: for each
 * Mas point the GPS point whose dravin_grid_to_mas() image it is, within
 * 1e-12 degrees on each axis: the same iteration, and the same answer, as
 * the command-line tool's "convert -I --exact".
 *
 * @param status, status_stride  one DRAVIN_EXACT_* value per point, with its
 *                 byte stride (1 for a plain array); status may be null when
 *                 the caller does not want it.
 * Other arguments as for dravin_grid_to_mas().
 */
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_to_gps_exact(
    const DravinGrid *grid, size_t n, const double *x, ptrdiff_t x_stride, const double *y,
    ptrdiff_t y_stride, double *out_x, ptrdiff_t out_x_stride, double *out_y, ptrdiff_t out_y_stride,
    signed char *status, ptrdiff_t status_stride, int threads);

/*
 * dravin_grid_contains -- which points the grid converts.
 *
 * For each i: inside[i] = 1 when (x[i], y[i]) lies in the accepted range
 * (the offset there is looked up), 0 when the point passes through
 * unchanged: outside, or a NaN coordinate.  A grid made by `dravin import`
 * carries its source's extent (its defined area; the frame around it holds
 * filled margins): there a point must also lie in that extent, edges
 * included.
 *
 * @param inside, inside_stride  the answers, one byte each, with their byte
 *                 stride (1 for a plain array).
 * Other arguments as for dravin_grid_to_mas().
 */
DRAVIN_GRID_API int DRAVIN_GRID_CALL dravin_grid_contains(const DravinGrid *grid, size_t n, const double *x,
                                                          ptrdiff_t x_stride, const double *y,
                                                          ptrdiff_t y_stride, unsigned char *inside,
                                                          ptrdiff_t inside_stride, int threads);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* DRAVIN_GRID_H */
