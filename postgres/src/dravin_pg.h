/*
 * dravin_pg.h -- what the extension's files share: the settings, the grid
 * cache and the walk over PostGIS's serialized geometry.
 */
#ifndef DRAVIN_PG_H
#define DRAVIN_PG_H

#include "postgres.h"

#include "dravin_grid.h"

/* The settings dravin.grid (anyone) and dravin.grid_directory (superusers
 * only, to set and to see: it is a path of the server's). */
extern char *dravin_grid_setting;
extern char *dravin_grid_directory;

/* Bumped whenever dravin.grid_directory changes: every cached grid is then
 * stale. */
extern uint64 dravin_directory_generation;

/* True when name may be looked up: not empty, no '/', no "..". */
bool dravin_grid_name_valid(const char *name, size_t length);

/*
 * dravin_grid_for -- the open grid of that name (length bytes, not
 * NUL-terminated), from the backend's cache or opened now; a NULL name means
 * the setting dravin.grid.  Never returns NULL: a name refused, a file that
 * is missing or not a grid is an ERROR carrying the load-failure text.
 */
const DravinGrid *dravin_grid_for(const char *name, size_t length, bool is_null);

/* One run of vertices: count points of dims doubles each, x then y first.
 * PostGIS boxes a polygon by its outer ring only: its holes are not boxed. */
typedef struct VertexRun {
    double *coords;
    uint32 count;
    bool boxed;
} VertexRun;

/* A serialized geometry taken apart: where its vertices are. */
typedef struct GeometryView {
    int dims;           /* doubles a vertex: 2, 3 or 4 */
    float *box;         /* the stored box (xmin, xmax, ymin, ymax, ...), or NULL */
    Size box_bytes;
    Size head_bytes;    /* size, SRID, flags, extended flags: before the box */
    bool has_arcs;      /* a circular string somewhere: the box is not the
                           vertices' */
    int run_count;
    int run_capacity;
    VertexRun *runs;
    VertexRun local_runs[4];
    uint64 vertex_count;
    uint32 max_run;     /* the most vertices in one run */
} GeometryView;

/*
 * geometry_view -- take apart the serialized geometry g (detoasted, 4-byte
 * header).  Every count is checked against the size: a malformed value is
 * an ERROR, never a read past its end.
 */
void geometry_view(GeometryView *view, struct varlena *g);

/*
 * geometry_single_point -- the vertex of g when g is one point without a
 * box (most rows of a table of points); NULL for anything else, which
 * geometry_view() then takes apart.
 */
double *geometry_single_point(struct varlena *g);

/* geometry_check_numbers -- an ERROR when a vertex's x or y is NaN. */
void geometry_check_numbers(const GeometryView *view);

/*
 * geometry_refresh_box -- after the vertices moved, make the stored box
 * theirs again: x and y from the vertices, rounded outwards to float as
 * PostGIS rounds; z and m are unchanged.  Returns false when the box cannot
 * be made from the vertices (arcs): the caller then has PostGIS compute it.
 */
bool geometry_refresh_box(const GeometryView *view);

/* geometry_srid, geometry_set_srid -- the SRID in g's header (0: none). */
int32 geometry_srid(const struct varlena *g);
void geometry_set_srid(struct varlena *g, int32 srid);

/* geometry_without_box -- a copy of g without its stored box. */
struct varlena *geometry_without_box(const GeometryView *view, const struct varlena *g);

#endif /* DRAVIN_PG_H */
