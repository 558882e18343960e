/*
 * dravin_common.h -- what the three public headers share: the point type,
 * the export macros of the three libraries and the one list of statuses
 * every call reports, with its text and its properties.
 *
 * dravin.h, dravin_grid.h and dravin_import.h include it; a program need
 * not include it itself.
 *
 * This header compiles as C89 and later and as C++.
 */
#ifndef DRAVIN_COMMON_H
#define DRAVIN_COMMON_H

/*
 * Export macros, one pair a library: DRAVIN_API (libDravin, the three
 * exports), DRAVIN_GRID_API (libDravinGrid), DRAVIN_IMPORT_API
 * (libDravinImport).  A library's DRAVIN_*_BUILDING is defined only while
 * that library itself is compiled; its DRAVIN_*_STATIC links its objects
 * directly.  The calling convention is the same for all three.
 */
#if defined(_WIN32)
#  define DRAVIN_DLL_EXPORT __declspec(dllexport)
#  define DRAVIN_DLL_IMPORT __declspec(dllimport)
#  define DRAVIN_CALL __cdecl
#else
#  if defined(__GNUC__)
#    define DRAVIN_DLL_EXPORT __attribute__((visibility("default")))
#  else
#    define DRAVIN_DLL_EXPORT
#  endif
#  define DRAVIN_DLL_IMPORT DRAVIN_DLL_EXPORT
#  define DRAVIN_CALL
#endif

#if defined(DRAVIN_STATIC)
#  define DRAVIN_API
#elif defined(DRAVIN_BUILDING)
#  define DRAVIN_API DRAVIN_DLL_EXPORT
#else
#  define DRAVIN_API DRAVIN_DLL_IMPORT
#endif

#if defined(DRAVIN_GRID_STATIC)
#  define DRAVIN_GRID_API
#elif defined(DRAVIN_GRID_BUILDING)
#  define DRAVIN_GRID_API DRAVIN_DLL_EXPORT
#else
#  define DRAVIN_GRID_API DRAVIN_DLL_IMPORT
#endif

#if defined(DRAVIN_IMPORT_STATIC)
#  define DRAVIN_IMPORT_API
#elif defined(DRAVIN_IMPORT_BUILDING)
#  define DRAVIN_IMPORT_API DRAVIN_DLL_EXPORT
#else
#  define DRAVIN_IMPORT_API DRAVIN_DLL_IMPORT
#endif

/* The names of 1.0. */
#define DRAVIN_GRID_CALL DRAVIN_CALL
#define DRAVIN_IMPORT_CALL DRAVIN_CALL

#ifdef __cplusplus
extern "C" {
#endif

/* A position or an offset: x first, then y, in degrees. */
typedef struct GeoPoint {
    double x;
    double y;
} GeoPoint;

/*
 * The one list of statuses.  Every number means one thing in every
 * library: the conversions and the export return DRAVIN_OK or a negative
 * code, a grid that does not open reports a DRAVIN_LOAD_* code (1 and up),
 * and the import calls return the numbers of their own 1.0 list, which
 * dravin_import_status() (dravin_import.h) turns into this one.  The
 * numbers are stable; new load codes go after the last, new other codes
 * below the lowest.  docs/grid-format.md tables the load codes with their
 * names and texts.
 */
typedef enum DravinStatus {
    DRAVIN_OK = 0,
    DRAVIN_BAD_ARGUMENT = -1,    /* a null pointer, a count, stride or
                                    option out of range; nothing done */
    DRAVIN_UNAVAILABLE = -2,     /* a format this build lacks (GeoTIFF
                                    without libtiff) */
    DRAVIN_CANNOT_WRITE = -3,    /* an output file can't be written */
    DRAVIN_OUT_OF_MEMORY = -4,
    DRAVIN_UNKNOWN_FORMAT = -5,  /* no reader knows the source */
    DRAVIN_SOURCE_DAMAGED = -6,  /* the source is damaged, forged or holds
                                    what no grid can represent */
    DRAVIN_TOO_LARGE = -7,       /* past a limit of the import */
    DRAVIN_NOT_FAITHFUL = -8,    /* the grid departs from its source by more
                                    than allowed */
    DRAVIN_CANNOT_READ = -9,     /* a source can't be opened or read */
    DRAVIN_UNEXPECTED = -10,     /* a failure the library did not expect, a
                                    fault of its own: its message says what
                                    it was */

    /* Why a grid file does not load: LoadFile's trace, dravin_grid_open*. */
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
    DRAVIN_LOAD_OUT_OF_MEMORY = 12,         /* out of memory, as a load
                                               reports it (1.0's number) */
    DRAVIN_LOAD_READ_ERROR = 13,            /* the file shrank, the device
                                               failed */
    DRAVIN_LOAD_RECORD_NOT_FINITE = 14,     /* NaN or infinite, or overflows
                                               once scaled */
    DRAVIN_LOAD_START_OUT_OF_RANGE = 15,    /* a first-row x too large for a
                                               subdivision start */
    DRAVIN_LOAD_STARTS_NOT_INCREASING = 16, /* first-row starts do not rise */
    DRAVIN_LOAD_OFFSET_TOO_LARGE = 17,      /* an offset so large that the
                                               interpolation would overflow */
    DRAVIN_LOAD_GRID_SET = 18,              /* a grid set: LoadFile() takes
                                               single grids only; the grid
                                               API opens it */
    DRAVIN_LOAD_SET_DAMAGED = 19            /* a grid set whose directory
                                               does not describe its members */
} DravinStatus;

/* The names of 1.0, each the same number as before. */
typedef DravinStatus DravinLoadFailure;
#define DRAVIN_LOAD_OK DRAVIN_OK
#define DRAVIN_EXPORT_UNAVAILABLE DRAVIN_UNAVAILABLE
#define DRAVIN_EXPORT_CANNOT_WRITE DRAVIN_CANNOT_WRITE
#define DRAVIN_EXPORT_OUT_OF_MEMORY DRAVIN_OUT_OF_MEMORY

/* Properties of a status, or-ed: what dravin_status_flags() returns. */
enum {
    DRAVIN_STATUS_ARGUMENT = 1,       /* the caller's arguments are wrong */
    DRAVIN_STATUS_REFUSED = 2,        /* the input was read and refused for
                                         what it holds */
    DRAVIN_STATUS_IO = 4,             /* a file could not be opened, read or
                                         written */
    DRAVIN_STATUS_OUT_OF_MEMORY = 8,  /* an allocation failed */
    DRAVIN_STATUS_NAMES_RECORD = 16   /* the failure is at one record of the
                                         grid file, which the load's trace
                                         and `dravin info` name */
};

/*
 * dravin_status_text -- the fixed text of a status, e.g. "file ends inside
 * the header"; "success" for DRAVIN_OK, "" for a number not in the list.
 * A static string: never freed, safe from any thread.  (libDravinGrid.)
 */
DRAVIN_GRID_API const char *DRAVIN_GRID_CALL dravin_status_text(int status);

/*
 * dravin_status_flags -- the DRAVIN_STATUS_* properties of a status; 0 for
 * DRAVIN_OK and for a number not in the list.  (libDravinGrid.)
 */
DRAVIN_GRID_API unsigned DRAVIN_GRID_CALL dravin_status_flags(int status);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(GeoPoint) == 16, "GeoPoint is two packed doubles");
#endif

#endif /* DRAVIN_COMMON_H */
