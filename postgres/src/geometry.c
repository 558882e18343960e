/*
 * geometry.c -- PostGIS's serialized geometry, read in place: the header
 * (size, SRID, flags, in version 2 optional extended flags, an optional box
 * of floats), then the geometry, each part a type and a count:
 *   point, line, circular string, triangle: count vertices;
 *   polygon: count rings, each ring's vertex count, padding to 8 bytes,
 *            then the rings' vertices;
 *   every other type: count parts, each serialized the same way.
 * Vertices are dims doubles each (x, y, then z and m where the flags say).
 * The conversions move x and y only, so they rewrite the doubles in place
 * and leave the rest as it was.
 */
#include "postgres.h"

#include <float.h>
#include <math.h>

#include "miscadmin.h"

#include "dravin_pg.h"

/* The flags byte; the first four mean the same in both versions. */
#define FLAG_Z 0x01
#define FLAG_M 0x02
#define FLAG_BOX 0x04
#define FLAG_GEODETIC 0x08
#define FLAG_EXTENDED 0x10  /* version 2 only */
#define FLAG_VERSION_2 0x40
#define FLAG_UNKNOWN_VERSION 0x80

enum {
    POINT = 1, LINE = 2, POLYGON = 3, MULTI_POINT = 4, MULTI_LINE = 5, MULTI_POLYGON = 6,
    COLLECTION = 7, CIRCULAR_STRING = 8, COMPOUND_CURVE = 9, CURVE_POLYGON = 10, MULTI_CURVE = 11,
    MULTI_SURFACE = 12, POLYHEDRAL_SURFACE = 13, TRIANGLE = 14, TIN = 15
};

/* Deeper nesting than this is refused before the stack is at risk. */
#define MAX_DEPTH 1000

static void malformed(const char *what)
{
    ereport(ERROR, (errcode(ERRCODE_INVALID_BINARY_REPRESENTATION),
                    errmsg("malformed geometry: %s", what)));
}

static uint32 read_u32(const uint8 *p)
{
    uint32 v;

    memcpy(&v, p, sizeof v);
    return v;
}

static void add_run(GeometryView *view, uint8 *coords, uint32 count, bool boxed)
{
    if (count == 0)
        return;
    if (view->run_count == view->run_capacity) {
        int capacity = view->run_capacity * 2;

        if (view->runs == view->local_runs) {
            view->runs = palloc(sizeof(VertexRun) * capacity);
            memcpy(view->runs, view->local_runs, sizeof view->local_runs);
        } else {
            view->runs = repalloc_huge(view->runs, sizeof(VertexRun) * (Size) capacity);
        }
        view->run_capacity = capacity;
    }
    view->runs[view->run_count].coords = (double *) coords;
    view->runs[view->run_count].count = count;
    view->runs[view->run_count].boxed = boxed;
    view->run_count++;
    view->vertex_count += count;
    view->max_run = Max(view->max_run, count);
}

/* The vertices of count points at p, ending at or before end. */
static uint8 *take_vertices(GeometryView *view, uint8 *p, const uint8 *end, uint32 count, bool boxed)
{
    uint64 bytes = (uint64) count * (uint64) view->dims * sizeof(double);

    if (bytes > (uint64) (end - p))
        malformed("vertices run past its end");
    add_run(view, p, count, boxed);
    return p + bytes;
}

static uint8 *walk(GeometryView *view, uint8 *p, const uint8 *end, int depth)
{
    uint32 type, count;

    check_stack_depth();
    if (depth > MAX_DEPTH)
        malformed("nested too deeply");
    if (end - p < 8)
        malformed("a part runs past its end");
    type = read_u32(p);
    count = read_u32(p + 4);
    p += 8;
    switch (type) {
    case POINT:
        if (count > 1)
            malformed("a point with more than one vertex");
        return take_vertices(view, p, end, count, true);
    case CIRCULAR_STRING:
        view->has_arcs = true;
        /* fall through */
    case LINE:
    case TRIANGLE:
        return take_vertices(view, p, end, count, true);
    case POLYGON: {
        uint64 counts_bytes = ((uint64) count * 4 + 7) / 8 * 8;
        uint8 *counts = p;

        if (counts_bytes > (uint64) (end - p))
            malformed("ring counts run past its end");
        p += counts_bytes;
        for (uint32 i = 0; i < count; i++)
            p = take_vertices(view, p, end, read_u32(counts + 4 * (Size) i), i == 0);
        return p;
    }
    case MULTI_POINT:
    case MULTI_LINE:
    case MULTI_POLYGON:
    case COLLECTION:
    case COMPOUND_CURVE:
    case CURVE_POLYGON:
    case MULTI_CURVE:
    case MULTI_SURFACE:
    case POLYHEDRAL_SURFACE:
    case TIN:
        /* Each part takes at least 8 bytes. */
        if ((uint64) count * 8 > (uint64) (end - p))
            malformed("parts run past its end");
        for (uint32 i = 0; i < count; i++)
            p = walk(view, p, end, depth + 1);
        return p;
    default:
        ereport(ERROR, (errcode(ERRCODE_INVALID_BINARY_REPRESENTATION),
                        errmsg("malformed geometry: unknown type %u", type)));
        return NULL;
    }
}

void geometry_view(GeometryView *view, struct varlena *g)
{
    uint8 *start = (uint8 *) g;
    uint8 *end = start + VARSIZE(g);
    uint8 flags;
    uint8 *p;

    if (VARSIZE(g) < 8)
        malformed("shorter than its header");
    flags = start[7];
    if (flags & (FLAG_UNKNOWN_VERSION | FLAG_GEODETIC))
        malformed((flags & FLAG_GEODETIC) ? "geodetic" : "an unknown version");
    /* Field by field: clearing the whole view, its local runs too, showed
     * in a point's profile. */
    view->dims = 2 + ((flags & FLAG_Z) != 0) + ((flags & FLAG_M) != 0);
    view->box = NULL;
    view->box_bytes = 0;
    view->has_arcs = false;
    view->run_count = 0;
    view->vertex_count = 0;
    view->max_run = 0;
    view->head_bytes = 8;
    if ((flags & FLAG_VERSION_2) && (flags & FLAG_EXTENDED))
        view->head_bytes += 8;
    if (flags & FLAG_BOX)
        view->box_bytes = 2 * (Size) view->dims * sizeof(float);
    if ((Size) (end - start) < view->head_bytes + view->box_bytes)
        malformed("shorter than its header");
    if (view->box_bytes > 0)
        view->box = (float *) (start + view->head_bytes);
    view->runs = view->local_runs;
    view->run_capacity = lengthof(view->local_runs);
    p = walk(view, start + view->head_bytes + view->box_bytes, end, 0);
    if (p != end)
        malformed("bytes after its end");
}

double *geometry_single_point(struct varlena *g)
{
    uint8 *start = (uint8 *) g;
    uint8 flags;
    Size head;
    int dims;

    if (VARSIZE(g) < 16)
        return NULL;
    flags = start[7];
    if (flags & (FLAG_UNKNOWN_VERSION | FLAG_GEODETIC | FLAG_BOX))
        return NULL;
    dims = 2 + ((flags & FLAG_Z) != 0) + ((flags & FLAG_M) != 0);
    head = (flags & FLAG_VERSION_2) && (flags & FLAG_EXTENDED) ? 16 : 8;
    if (VARSIZE(g) != head + 8 + (Size) dims * sizeof(double) || read_u32(start + head) != POINT ||
        read_u32(start + head + 4) != 1)
        return NULL;
    return (double *) (start + head + 8);
}

void geometry_check_numbers(const GeometryView *view)
{
    for (int r = 0; r < view->run_count; r++) {
        const double *v = view->runs[r].coords;

        for (uint32 i = 0; i < view->runs[r].count; i++, v += view->dims)
            if (isnan(v[0]) || isnan(v[1]))
                ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                                errmsg("a coordinate is not a number")));
    }
}

/* The float at or below d, and at or above: PostGIS's box rounding. */
static float float_down(double d)
{
    float f;

    if (d > (double) FLT_MAX)
        return FLT_MAX;
    if (d <= (double) -FLT_MAX)
        return -FLT_MAX;
    f = (float) d;
    return (double) f <= d ? f : nextafterf(f, -FLT_MAX);
}

static float float_up(double d)
{
    float f;

    if (d >= (double) FLT_MAX)
        return FLT_MAX;
    if (d < (double) -FLT_MAX)
        return -FLT_MAX;
    f = (float) d;
    return (double) f >= d ? f : nextafterf(f, FLT_MAX);
}

bool geometry_refresh_box(const GeometryView *view)
{
    double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
    float box[4];

    bool any = false;

    if (view->box == NULL)
        return true;
    if (view->has_arcs)
        return false;
    for (int r = 0; r < view->run_count; r++) {
        const double *v = view->runs[r].coords;

        if (!view->runs[r].boxed)
            continue;
        any = true;

        for (uint32 i = 0; i < view->runs[r].count; i++, v += view->dims) {
            xmin = Min(xmin, v[0]);
            xmax = Max(xmax, v[0]);
            ymin = Min(ymin, v[1]);
            ymax = Max(ymax, v[1]);
        }
    }
    if (!any)
        return true;
    box[0] = float_down(xmin);
    box[1] = float_up(xmax);
    box[2] = float_down(ymin);
    box[3] = float_up(ymax);
    memcpy(view->box, box, sizeof box);
    return true;
}

struct varlena *geometry_without_box(const GeometryView *view, const struct varlena *g)
{
    Size size = VARSIZE(g) - view->box_bytes;
    uint8 *copy = palloc(size);
    const uint8 *from = (const uint8 *) g;

    memcpy(copy, from, view->head_bytes);
    memcpy(copy + view->head_bytes, from + view->head_bytes + view->box_bytes,
           size - view->head_bytes);
    SET_VARSIZE(copy, size);
    copy[7] &= (uint8) ~FLAG_BOX;
    return (struct varlena *) copy;
}

/* Bytes 4 to 6 of the header in both versions: 21 bits, signed. */
int32 geometry_srid(const struct varlena *g)
{
    const uint8 *p = (const uint8 *) g + 4;
    const uint32 bits = ((uint32) (p[0] & 0x1F) << 16) | ((uint32) p[1] << 8) | p[2];

    if (VARSIZE(g) < 8)
        malformed("shorter than its header");
    return (bits & 0x100000) ? (int32) bits - 0x200000 : (int32) bits;
}

void geometry_set_srid(struct varlena *g, int32 srid)
{
    uint8 *p = (uint8 *) g + 4;

    p[0] = (uint8) (((uint32) srid >> 16) & 0x1F);
    p[1] = (uint8) (((uint32) srid >> 8) & 0xFF);
    p[2] = (uint8) ((uint32) srid & 0xFF);
}
