/*
 * dravin_import.h -- offset grids made by other software (NTv2 files,
 * GeoTIFF grids of horizontal offsets) as Dravin grid files, in one call.
 *
 * This library (libDravinImport.so, DravinImport.dll) stands beside
 * dravin.h and dravin_grid.h and is built on the same core.  One call reads
 * the source (opened once, or given as bytes), chooses the lattice, writes
 * the grid, loads it through every check LoadFile() makes and measures how
 * closely it reproduces the source; the grid is kept only when it is as
 * faithful as asked.  The `dravin import` command, the Python package and
 * the browser package all call it.
 *
 * Conventions:
 *   Degrees    Longitudes positive east, latitudes positive north.
 *   Failures   Every call returns DRAVIN_IMPORT_OK (0) or one of the codes
 *              below, and writes a NUL-terminated message (cut to fit)
 *              into the caller's buffer: what was done, or why not, with
 *              the source's own reason where there is one (libtiff's
 *              message for a damaged TIFF).  The buffer may be null when
 *              message_size is 0.  Nothing is left behind on failure: no
 *              output file, no allocation.
 *   Limits     Every size the import allocates is checked first against the
 *              source's own size and the limits of the options: a forged
 *              header is refused before memory is taken for it.  Peak
 *              memory of a file import is the output grid's in-memory size
 *              (24 bytes a record) plus the source's nodes (8 bytes each)
 *              plus a few rows.
 *   Threads    No process-wide state: calls may run at once from any
 *              threads.  No signal handler is installed.
 *
 * This header compiles as C99 and later and as C++.
 */
#ifndef DRAVIN_IMPORT_H
#define DRAVIN_IMPORT_H

#include <stddef.h>

#define DRAVIN_IMPORT_VERSION_MAJOR 1
#define DRAVIN_IMPORT_VERSION_MINOR 0
#define DRAVIN_IMPORT_VERSION_PATCH 0

#include "dravin_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What an import returns: the numbers of 1.0, stable.  Each stands for a
 * status of the one list (dravin_common.h), which dravin_import_status()
 * gives: DRAVIN_IMPORT_OK is DRAVIN_OK, DRAVIN_IMPORT_BAD_ARGUMENT
 * DRAVIN_BAD_ARGUMENT, DRAVIN_IMPORT_OUT_OF_MEMORY DRAVIN_OUT_OF_MEMORY,
 * DRAVIN_IMPORT_CANNOT_WRITE DRAVIN_CANNOT_WRITE, and each other code
 * the status of its own name (DRAVIN_IMPORT_DAMAGED DRAVIN_SOURCE_DAMAGED). */
enum {
    DRAVIN_IMPORT_OK = 0,
    DRAVIN_IMPORT_UNKNOWN_FORMAT = 1, /* no reader knows the source */
    DRAVIN_IMPORT_DAMAGED = 2,        /* the source is damaged, forged or
                                         holds what no grid can represent */
    DRAVIN_IMPORT_TOO_LARGE = 3,      /* past a limit: the records, the
                                         nodes, the samples (the message
                                         offers the largest S that fits) */
    DRAVIN_IMPORT_NOT_FAITHFUL = 4,   /* the grid departs from the source by
                                         more than max_error_metres */
    DRAVIN_IMPORT_CANNOT_READ = 5,    /* the source can't be opened or read */
    DRAVIN_IMPORT_CANNOT_WRITE = 6,   /* the output can't be written */
    DRAVIN_IMPORT_OUT_OF_MEMORY = 7,  /* an allocation within the limits
                                         failed */
    DRAVIN_IMPORT_BAD_ARGUMENT = 8,   /* a null pointer, an option out of
                                         range */
    DRAVIN_IMPORT_UNEXPECTED = 9      /* a failure the library did not
                                         expect, a fault of its own: the
                                         message says what it was */
};

/* Options.  dravin_import_default_options() fills in the defaults; a
 * caller changes the fields it wants. */
enum { DRAVIN_IMPORT_FILL_EDGE = 0, DRAVIN_IMPORT_FILL_ZERO = 1, DRAVIN_IMPORT_FILL_TAPER = 2 };
enum { DRAVIN_IMPORT_GPS_SOURCE = 0, DRAVIN_IMPORT_GPS_TARGET = 1 };

typedef struct DravinImportOptions {
    /* S, samples per degree; 0: the least common multiple of the
     * denominators of the source's spacings and edges, which makes every
     * source node a sample.  Another S resamples. */
    int subdivisions;
    /* Cells beyond the source's extent on every side; -1: 1 + the largest
     * shift in cells, twice that with DRAVIN_IMPORT_FILL_TAPER. */
    int margin_cells;
    /* What the frame holds beyond the source's extent, for a host that
     * calls getMas() there (the tool and the grid API pass such points
     * through): DRAVIN_IMPORT_FILL_TAPER (the default), the value at the
     * nearest edge over the first half of the margin, falling linearly to
     * no shift at its end, and none beyond, so that getMas() has no step
     * and leaves a point beyond the margin unchanged;
     * DRAVIN_IMPORT_FILL_EDGE, the value at the nearest edge over the whole
     * frame; DRAVIN_IMPORT_FILL_ZERO, no shift. */
    int fill;
    /* Which system of the source is GPS: DRAVIN_IMPORT_GPS_SOURCE (getMas is
     * the source's forward shift) or DRAVIN_IMPORT_GPS_TARGET (its
     * inverse). */
    int gps;
    /* The most records the grid may have; 0: automatic, the smaller of
     * 200 000 000 and the larger of 1 000 000 and 32 times the source's
     * bytes, so that a small source can't ask for a huge lattice unless
     * the caller says so.  A GeoTIFF's samples may decode to 64 times its
     * bytes and 1 MiB, or to 24 bytes a record of a limit given here. */
    long long max_records;
    /* The largest difference from the source, metres, at its nodes and cell
     * centres, that the grid may have; beyond it nothing is written and
     * DRAVIN_IMPORT_NOT_FAITHFUL is returned.  Default 0.001. */
    double max_error_metres;
    /* The EPSG codes of the GPS and the Mas system, 1 to 999999, which the
     * grid records; 0 (the default): as the source gives them (a GeoTIFF's
     * keys and metadata), else as PROJ's database (proj.db in PROJ_DATA or
     * PROJ_LIB where set, else beside the source or in /usr/share/proj) gives them for
     * the source's file name, where the library was built with SQLite. */
    int gps_epsg;
    int mas_epsg;
} DravinImportOptions;

/* What was read and written; filled as far as the import got. */
typedef struct DravinImportReport {
    char format[16];            /* "NTv2", "GeoTIFF", ... */
    char source_system[64];     /* the source's two systems, when given */
    char target_system[64];
    long long source_bytes;     /* the source's size */
    long long source_nodes;     /* nodes of all its subgrids */
    int subgrids;
    double west, south, east, north;  /* the source's extent, degrees */
    int subdivisions;           /* S of the grid */
    int natural_subdivisions;   /* the S that keeps every node; 0: none
                                   below 2^31 */
    int exact_lattice;          /* 1 when every source node is a sample */
    int x_min, x_max, y_min, y_max;   /* the grid's whole-degree frame */
    int margin_cells;           /* of them, hold_cells hold the edge's
                                   value before the taper */
    long long record_count;     /* with the extra row */
    long long grid_bytes;       /* the grid file's size */
    double max_error_degrees;   /* largest difference on either axis */
    double max_error_metres;    /* largest distance, sphere of 6371 km */
    double worst_x, worst_y;    /* where it is largest */
    long long points_compared;  /* source nodes and cell centres */
    long long points_outside;   /* of them, outside the grid */
    int hold_cells;
    /* 0: one grid was written, as the fields above describe.  Otherwise a
     * grid set of that many members, one a subgrid, each on its own
     * subgrid's lattice (docs/grid-format.md): subdivisions, the frame and
     * the margin are then 0, record_count and grid_bytes the set's, and
     * exact_lattice 1. */
    int set_members;
    int source_epsg;            /* the EPSG codes of source_system and */
    int target_epsg;            /* target_system the grid records; 0: none */
} DravinImportReport;

/* dravin_import_default_options -- the defaults into *options. */
DRAVIN_IMPORT_API void DRAVIN_IMPORT_CALL dravin_import_default_options(DravinImportOptions *options);

/*
 * dravin_import_file -- import the source file at source_path into the
 * grid file at grid_path.
 *
 * The grid is written beside its place and renamed into it once whole and
 * measured; an existing file there is replaced only then.  A device or a
 * pipe is written as it is.
 *
 * @param options  null for the defaults.
 * @param report   filled as far as the import got; may be null.
 * @param message, message_size  the caller's buffer for the message.
 * @return         DRAVIN_IMPORT_OK or a code above.
 */
DRAVIN_IMPORT_API int DRAVIN_IMPORT_CALL dravin_import_file(const char *source_path, const char *grid_path,
                                                            const DravinImportOptions *options,
                                                            DravinImportReport *report, char *message,
                                                            size_t message_size);

/*
 * dravin_import_memory -- import a source held in memory; the grid file's
 * bytes come back in memory.  Touches no file system.
 *
 * @param source, source_size  the source file's bytes (not kept); a NADCON
 *                 pair is the .las file's bytes followed by the .los's.
 * @param grid, grid_size  on success *grid points at *grid_size bytes of
 *                 grid file, to be released with dravin_import_free(); on
 *                 failure *grid is null and *grid_size 0.
 * Other arguments as for dravin_import_file().  The records are made
 * twice: once as the loaded grid is checked and measured, and again into
 * the bytes handed back once the loaded grid is gone, so that peak memory
 * is that of a file import plus the source's bytes, never the loaded grid
 * and its bytes at once.
 */
DRAVIN_IMPORT_API int DRAVIN_IMPORT_CALL dravin_import_memory(const void *source, size_t source_size,
                                                              const DravinImportOptions *options, void **grid,
                                                              size_t *grid_size, DravinImportReport *report,
                                                              char *message, size_t message_size);

/* dravin_import_free -- release the bytes of dravin_import_memory(); null
 * is ignored. */
DRAVIN_IMPORT_API void DRAVIN_IMPORT_CALL dravin_import_free(void *grid);

/* dravin_import_status -- the status of the one list (DravinStatus) that
 * an import code stands for; DRAVIN_BAD_ARGUMENT for a number not in the
 * list above. */
DRAVIN_IMPORT_API int DRAVIN_IMPORT_CALL dravin_import_status(int code);

/* dravin_import_status_text -- the fixed text of an import code, the text
 * of its status in the one list (dravin_status_text()), e.g. "the source
 * is damaged or holds what no grid can represent"; "" for a number not in
 * the list.  A static string. */
DRAVIN_IMPORT_API const char *DRAVIN_IMPORT_CALL dravin_import_status_text(int status);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* DRAVIN_IMPORT_H */
