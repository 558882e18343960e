/*
 * grid_file.c -- a file's identity is its device, inode, size and
 * modification and change times: a file rewritten in place changes its
 * times, one replaced by a rename its inode.
 */
#include "grid_file.h"

#include <string.h>

int dravin_file_identify(const char *path, DravinFileIdentity *id)
{
    struct stat st;

    if (stat(path, &st) != 0)
        return 0;
    memset(id, 0, sizeof *id);
    id->device = st.st_dev;
    id->inode = st.st_ino;
    id->size = st.st_size;
    id->modified = st.st_mtim;
    id->changed = st.st_ctim;
    return 1;
}

int dravin_file_same(const DravinFileIdentity *a, const DravinFileIdentity *b)
{
    return a->device == b->device && a->inode == b->inode && a->size == b->size &&
           a->modified.tv_sec == b->modified.tv_sec && a->modified.tv_nsec == b->modified.tv_nsec &&
           a->changed.tv_sec == b->changed.tv_sec && a->changed.tv_nsec == b->changed.tv_nsec;
}

DravinGrid *dravin_grid_file_open(const char *path, DravinFileIdentity *id, int *failure)
{
    for (int attempt = 0; attempt < 3; attempt++) {
        DravinFileIdentity before;
        int known = dravin_file_identify(path, &before);
        DravinGrid *grid = dravin_grid_open(path, failure);

        if (grid == NULL)
            return NULL;
        if (known && dravin_file_identify(path, id) && dravin_file_same(&before, id))
            return grid;
        dravin_grid_close(grid);
    }
    *failure = DRAVIN_GRID_FILE_KEPT_CHANGING;
    return NULL;
}
