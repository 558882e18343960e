/*
 * grid_file.h -- a grid file opened together with the identity of the
 * version that was read, and the test whether the file is still that
 * version: what lets a host keep grids open and read one again when its
 * file changes.
 */
#ifndef DRAVIN_GRID_FILE_H
#define DRAVIN_GRID_FILE_H

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include "dravin_grid.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What tells one version of a file from another. */
typedef struct DravinFileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    struct timespec changed;
} DravinFileIdentity;

/* Fills *id for the file at path; 0 when it cannot be stat'ed. */
int dravin_file_identify(const char *path, DravinFileIdentity *id);

/* 1 when a and b are the same version of the same file. */
int dravin_file_same(const DravinFileIdentity *a, const DravinFileIdentity *b);

/* What dravin_grid_file_open() sets *failure to besides the
 * DRAVIN_LOAD_* codes: the file was replaced each time it was read. */
#define DRAVIN_GRID_FILE_KEPT_CHANGING (-100)

/*
 * dravin_grid_file_open -- dravin_grid_open(path), and *id the identity of
 * the version read: a file that changed while it was read is read again,
 * up to three times.  Null on failure, with *failure a DRAVIN_LOAD_* code
 * or DRAVIN_GRID_FILE_KEPT_CHANGING.
 */
DravinGrid *dravin_grid_file_open(const char *path, DravinFileIdentity *id, int *failure);

#ifdef __cplusplus
}
#endif

#endif
