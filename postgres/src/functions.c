/*
 * functions.c -- the SQL functions: geometry and plain coordinates through
 * a grid, and which points a grid converts.
 */
#include "postgres.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "access/htup_details.h"
#include "catalog/pg_type.h"
#include "fmgr.h"
#include "miscadmin.h"
#include "nodes/makefuncs.h"
#include "parser/parse_func.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/lsyscache.h"
#include "utils/syscache.h"

#include "dravin_pg.h"

/* Converts PostGIS geometries and plain x, y pairs between a grid's GPS and Mas systems, and tells
   whether a grid covers them. The geometry entry points settle a direction and a grid, then meet
   in convert_geometry_with(), which checks and sets the SRID, rejects NaN, moves the vertices in
   place and finally puts the stored box right. Pairs take a shorter path through convert_xy(),
   with no SRID or box. Both paths end in convert_points(), the one caller of the library's
   conversion. The containment tests only read their input and stop at the first vertex outside. */
PG_FUNCTION_INFO_V1(dravin_to_mas_geometry);
PG_FUNCTION_INFO_V1(dravin_to_gps_geometry);
PG_FUNCTION_INFO_V1(dravin_transform_geometry);
PG_FUNCTION_INFO_V1(dravin_transform_named);
PG_FUNCTION_INFO_V1(dravin_contains_geometry);
PG_FUNCTION_INFO_V1(dravin_to_mas_xy);
PG_FUNCTION_INFO_V1(dravin_to_gps_xy);
PG_FUNCTION_INFO_V1(dravin_contains_xy);

/* The values index the directions table in convert_points(), so the two must keep the same order.
   TO_GPS_EXACT comes from a true flag argument or from the two transform functions. */
typedef enum Direction { TO_MAS, TO_GPS, TO_GPS_EXACT } Direction;

/* Points converted between two checks for a cancel: a few milliseconds of
 * the exact inverse. */
#define POINTS_PER_BLOCK 16384

/* The grid named by argument arg; NULL or absent means dravin.grid. */
static const DravinGrid *grid_argument(FunctionCallInfo fcinfo, int arg)
{
    text *name;

    /* The count is tested first because an SQL signature without the grid argument has no slot to
       read at arg. */
    if (PG_NARGS() <= arg || PG_ARGISNULL(arg))
        return dravin_grid_for(NULL, 0, true);
    name = PG_GETARG_TEXT_PP(arg);
    /* A packed text has no terminating NUL and may have a short header, hence the _ANY macros and
       the explicit length. */
    return dravin_grid_for(VARDATA_ANY(name), VARSIZE_ANY_EXHDR(name), false);
}

/*
 * Convert count points in place, stride bytes apart, by
 * dravin_grid_convert(): inside the grid's defined area only, elsewhere a
 * point passes through unchanged.  status has room for
 * Min(count, POINTS_PER_BLOCK) bytes when the exact inverse is asked for;
 * a point it does not converge for is an ERROR, numbered from first.  A
 * cancel (a statement timeout, a signal) is taken between blocks.
 */
static void convert_points(const DravinGrid *grid, Direction direction, double *x, double *y, uint32 count,
                           ptrdiff_t stride, signed char *status, uint64 first)
{
    static const int directions[] = {DRAVIN_TO_MAS, DRAVIN_TO_GPS, DRAVIN_TO_GPS_EXACT};

    /* Only the exact inverse reports per-point statuses. Dropping the buffer here is what lets
       convert_geometry_with() pass its single byte for a run of any length in the other
       directions. */
    if (direction != TO_GPS_EXACT)
        status = NULL;
    /* For example, 40000 points go as blocks of 16384, 16384 and 7232; status is filled from its
       start again for each block. */
    for (uint32 done = 0; done < count; done += POINTS_PER_BLOCK) {
        const uint32 n = Min(count - done, (uint32) POINTS_PER_BLOCK);
        /* The stride is in bytes, so the offset is added to a char pointer: with 3 doubles a
           vertex, block two starts 16384 * 24 = 393216 bytes in. */
        double *bx = (double *) ((char *) x + (ptrdiff_t) done * stride);
        double *by = (double *) ((char *) y + (ptrdiff_t) done * stride);

        CHECK_FOR_INTERRUPTS();
        if (dravin_grid_convert(grid, directions[direction], 0, n, bx, stride, by, stride, bx, stride, by, stride,
                                status, 1, 1) != DRAVIN_OK)
            elog(ERROR, "the grid library refused a conversion's arguments");
        /* Output overwrites input, so the coordinates reported are those the inverse stopped at,
           not the ones given. The vertex number is 1-based over the whole geometry: after a first
           run of 5 vertices, the next run's i = 0 is vertex 6. */
        if (status != NULL)
            for (uint32 i = 0; i < n; i++)
                if (status[i] == DRAVIN_POINT_NOT_CONVERGED)
                    ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                                    errmsg("exact inverse did not converge"),
                                    errdetail("At vertex %llu; the last point reached is (%.17g, %.17g).",
                                              (unsigned long long) (first + done + i + 1),
                                              *(double *) ((char *) bx + (ptrdiff_t) i * stride),
                                              *(double *) ((char *) by + (ptrdiff_t) i * stride))));
    }
}

/*
 * The SRIDs of a conversion in direction: from, the grid's side a geometry
 * goes in on, and to, the side it comes out on, each the EPSG code the
 * grid records for that system (0 where it records none).  An input SRID
 * other than 0 and from is an ERROR (or, where the grid does not know
 * from, one that is to); the result carries to where the grid knows it,
 * else the input's SRID.
 */
static void convert_srid(const DravinGrid *grid, Direction direction, struct varlena *g)
{
    DravinGridArea area;
    int32 srid = geometry_srid(g);
    int32 from, to;
    const char *from_side, *from_name, *to_name;

    if (dravin_grid_area(grid, &area, sizeof area) < 0)
        elog(ERROR, "the grid library refused the grid's area");
    /* The grid's two sides swap roles with the direction; both GPS directions, exact or not, go
       from Mas to GPS. */
    from = direction == TO_MAS ? area.gps_epsg : area.mas_epsg;
    to = direction == TO_MAS ? area.mas_epsg : area.gps_epsg;
    from_side = direction == TO_MAS ? "GPS" : "Mas";
    from_name = direction == TO_MAS ? area.gps_system : area.mas_system;
    to_name = direction == TO_MAS ? area.mas_system : area.gps_system;
    /* With GPS code 4326 and Mas code 2154, TO_MAS accepts SRID 4326 or 0 and refuses 2154 or any
       other. */
    if (srid != 0 && from != 0 && srid != from)
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("SRID %d is not the grid's %s side, SRID %d (%s)", srid, from_side, from, from_name),
                        errdetail("This way the grid converts SRID %d (%s) to SRID %d (%s); SRID 0 is taken as "
                                  "either.", from, from_name, to, to_name)));
    /* With the input side's code unknown, a foreign SRID cannot be told from the right one, except
       that a geometry already labelled with the output system is surely going the wrong way. */
    if (srid != 0 && from == 0 && srid == to)
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("SRID %d is the system this conversion ends in (%s), not the grid's %s side", srid,
                               to_name, from_side)));
    /* Writes into g's header, so g must be the caller's own copy. An unknown output code leaves
       the input's SRID standing. */
    if (to != 0)
        geometry_set_srid(g, to);
}

/* The NaN test for coordinates held outside a GeometryView; infinities pass it. */
static void check_numbers(double x, double y)
{
    if (isnan(x) || isnan(y))
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("a coordinate is not a number")));
}

/* PostGIS's postgis_addbbox, found in the schema of the geometry type. */
static FmgrInfo *postgis_add_box(FunctionCallInfo fcinfo)
{
    /* The lookup result is kept in fn_extra, so later calls through the same FmgrInfo skip the
       catalog search. */
    FmgrInfo *info = fcinfo->flinfo->fn_extra;

    if (info == NULL) {
        /* This relies on the calling SQL function being declared to return geometry: its result
           type is what leads to the PostGIS schema, wherever that was installed. */
        Oid geometry = get_fn_expr_rettype(fcinfo->flinfo);
        HeapTuple type;
        Oid schema;
        Oid function;

        if (!OidIsValid(geometry))
            elog(ERROR, "could not tell the geometry type's schema");
        type = SearchSysCache1(TYPEOID, ObjectIdGetDatum(geometry));
        if (!HeapTupleIsValid(type))
            elog(ERROR, "cache lookup failed for type %u", geometry);
        /* The schema is copied out before the release, after which the cached tuple must not be
           read. */
        schema = ((Form_pg_type) GETSTRUCT(type))->typnamespace;
        ReleaseSysCache(type);
        function = LookupFuncName(list_make2(makeString(get_namespace_name(schema)),
                                             makeString("postgis_addbbox")),
                                  1, &geometry, false);
        /* Allocated in fn_mcxt, which lives as long as the FmgrInfo; in the per-call context
           fn_extra would be left dangling. It is stored last, so an ERROR on the way leaves the
           cache empty. */
        info = MemoryContextAlloc(fcinfo->flinfo->fn_mcxt, sizeof *info);
        fmgr_info_cxt(function, info, fcinfo->flinfo->fn_mcxt);
        fcinfo->flinfo->fn_extra = info;
    }
    return info;
}

static Datum convert_geometry_with(FunctionCallInfo fcinfo, const DravinGrid *grid, Direction direction);

/* Arguments are the geometry, the grid's name and, towards GPS only, the exact flag. A NULL
   geometry or flag gives NULL, while a NULL grid name means the default grid. */
static Datum convert_geometry(FunctionCallInfo fcinfo, Direction direction)
{
    if (PG_ARGISNULL(0))
        PG_RETURN_NULL();
    if (direction == TO_GPS && PG_NARGS() > 2) {
        if (PG_ARGISNULL(2))
            PG_RETURN_NULL();
        if (PG_GETARG_BOOL(2))
            direction = TO_GPS_EXACT;
    }
    return convert_geometry_with(fcinfo, grid_argument(fcinfo, 1), direction);
}

/* Argument 0 converted in direction through grid, its SRID checked and
 * set (convert_srid). */
static Datum convert_geometry_with(FunctionCallInfo fcinfo, const DravinGrid *grid, Direction direction)
{
    /* A private copy, because the SRID, the vertices and the box are all rewritten in place and
       the caller's datum must stay as it was. */
    struct varlena *g = PG_DETOAST_DATUM_COPY(PG_GETARG_DATUM(0));
    GeometryView view;
    signed char one_status;
    signed char *status = &one_status;
    ptrdiff_t stride;
    uint64 done = 0;
    double *point;

    convert_srid(grid, direction, g);
    /* The short way for a lone point: no box to refresh, one status byte is enough, and a stride
       of 0 does for a count of 1. */
    if ((point = geometry_single_point(g)) != NULL) {
        check_numbers(point[0], point[1]);
        convert_points(grid, direction, point, point + 1, 1, 0, &one_status, 0);
        PG_RETURN_POINTER(g);
    }
    geometry_view(&view, g);
    /* An empty geometry still returns with the SRID set above. */
    if (view.vertex_count == 0)
        PG_RETURN_POINTER(g);
    geometry_check_numbers(&view);

    /* Stepping by whole vertices leaves z and m untouched: 3 dimensions give a stride of 24 bytes. */
    stride = (ptrdiff_t) (view.dims * sizeof(double));
    /* One buffer serves all runs, sized for the longest but never beyond a block: a longest run of
       40 needs 40 bytes, one of 50000 needs 16384. */
    if (direction == TO_GPS_EXACT && view.vertex_count > 1)
        status = palloc(Min(view.max_run, POINTS_PER_BLOCK));
    for (int r = 0; r < view.run_count; r++) {
        double *v = view.runs[r].coords;

        convert_points(grid, direction, v, v + 1, view.runs[r].count, stride, status, done);
        /* Carries the vertex numbering of error messages on from one run to the next. */
        done += view.runs[r].count;
    }
    /* With arcs the vertices do not bound the shape, so the outdated box is taken out and PostGIS
       computes a new one. */
    if (!geometry_refresh_box(&view))
        PG_RETURN_DATUM(FunctionCall1(postgis_add_box(fcinfo),
                                      PointerGetDatum(geometry_without_box(&view, g))));
    PG_RETURN_POINTER(g);
}

Datum dravin_to_mas_geometry(PG_FUNCTION_ARGS)
{
    return convert_geometry(fcinfo, TO_MAS);
}

Datum dravin_to_gps_geometry(PG_FUNCTION_ARGS)
{
    return convert_geometry(fcinfo, TO_GPS);
}

/* To the grid's side whose EPSG code is target_srid: to Mas, or by the
 * exact inverse to GPS. */
Datum dravin_transform_geometry(PG_FUNCTION_ARGS)
{
    const DravinGrid *grid;
    DravinGridArea area;
    int32 target;
    char code[16];
    int side;

    if (PG_ARGISNULL(0) || PG_ARGISNULL(2))
        PG_RETURN_NULL();
    grid = grid_argument(fcinfo, 1);
    target = PG_GETARG_INT32(2);
    if (dravin_grid_area(grid, &area, sizeof area) < 0)
        elog(ERROR, "the grid library refused the grid's area");
    /* The library matches systems by text, so the code is printed first; the longest int32,
       -2147483648, takes 12 bytes with its NUL. */
    snprintf(code, sizeof code, "%d", (int)target);
    side = dravin_grid_system_side(grid, code);
    /* Matching the target only picks the direction; convert_srid() still checks the geometry's own
       SRID against the opposite side. */
    if (side == DRAVIN_SIDE_MAS)
        return convert_geometry_with(fcinfo, grid, TO_MAS);
    if (side == DRAVIN_SIDE_GPS)
        return convert_geometry_with(fcinfo, grid, TO_GPS_EXACT);
    if (area.gps_epsg == 0 && area.mas_epsg == 0)
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("target SRID %d: the grid records no EPSG codes for its systems", target),
                        errhint("dravin_to_mas and dravin_to_gps convert through it.")));
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("target SRID %d is neither of the grid's systems, SRID %d (%s, GPS) and SRID %d (%s, Mas)",
                           target, area.gps_epsg, area.gps_system, area.mas_epsg, area.mas_system),
                    errdetail("SRID 0 is a system whose code the grid does not record.")));
    /* Not reached, since ereport(ERROR) does not return. */
    PG_RETURN_NULL();
}

/* To the grid's system named target, as dravin_grid_system_side reads it:
 * its name (any case), "NAME (EPSG:n)", "EPSG:n" or n. */
Datum dravin_transform_named(PG_FUNCTION_ARGS)
{
    const DravinGrid *grid;
    DravinGridArea area;
    char *target;
    int side;

    if (PG_ARGISNULL(0) || PG_ARGISNULL(2))
        PG_RETURN_NULL();
    grid = grid_argument(fcinfo, 1);
    /* Makes the NUL-terminated string that the library call and the messages below need. */
    target = text_to_cstring(PG_GETARG_TEXT_PP(2));
    if (dravin_grid_area(grid, &area, sizeof area) < 0)
        elog(ERROR, "the grid library refused the grid's area");
    side = dravin_grid_system_side(grid, target);
    if (side == DRAVIN_SIDE_MAS)
        return convert_geometry_with(fcinfo, grid, TO_MAS);
    if (side == DRAVIN_SIDE_GPS)
        return convert_geometry_with(fcinfo, grid, TO_GPS_EXACT);
    /* Only a grid with neither names nor codes gets this message; if any one of the four is
       recorded, the error below lists them. */
    if (!area.gps_system[0] && !area.mas_system[0] && area.gps_epsg == 0 && area.mas_epsg == 0)
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("target system \"%s\": the grid names no systems", target),
                        errhint("dravin_to_mas and dravin_to_gps convert through it.")));
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("target system \"%s\" is neither of the grid's systems, %s (EPSG:%d, GPS) and %s "
                           "(EPSG:%d, Mas)", target, area.gps_system, area.gps_epsg, area.mas_system, area.mas_epsg)));
    PG_RETURN_NULL();
}

/* True when the grid converts every vertex; an empty geometry has none. */
Datum dravin_contains_geometry(PG_FUNCTION_ARGS)
{
    const DravinGrid *grid;
    struct varlena *g;
    GeometryView view;
    ptrdiff_t stride;
    unsigned char inside[256];

    if (PG_ARGISNULL(0))
        PG_RETURN_NULL();
    grid = grid_argument(fcinfo, 1);
    /* Detoasted without forcing a copy, so g may be the caller's own datum and must not be written
       to. */
    g = PG_DETOAST_DATUM(PG_GETARG_DATUM(0));
    geometry_view(&view, g);
    if (view.vertex_count == 0)
        PG_RETURN_BOOL(false);
    geometry_check_numbers(&view);
    stride = (ptrdiff_t) (view.dims * sizeof(double));
    for (int r = 0; r < view.run_count; r++) {
        double *v = view.runs[r].coords;

        /* Tests in chunks of the stack buffer: 600 vertices go as 256, 256 and 88. */
        for (uint32 first = 0; first < view.runs[r].count; first += lengthof(inside)) {
            uint32 n = Min(view.runs[r].count - first, (uint32) lengthof(inside));
            /* Counted in doubles here, not bytes: vertex 256 of a 3-dimensional run is 768 doubles
               in. */
            double *at = v + (Size) first * view.dims;

            CHECK_FOR_INTERRUPTS();
            if (dravin_grid_contains(grid, n, at, stride, at + 1, stride, inside, 1, 1) != DRAVIN_OK)
                elog(ERROR, "the grid library refused a conversion's arguments");
            for (uint32 i = 0; i < n; i++)
                if (!inside[i])
                    PG_RETURN_BOOL(false);
        }
    }
    PG_RETURN_BOOL(true);
}

/* Arguments are x, y, the grid's name and, towards GPS only, the exact flag; a NULL x, y or flag
   gives NULL. The result is a new two-element float8 array, x first, which holds the input
   unchanged for a point outside the grid's area. */
static Datum convert_xy(FunctionCallInfo fcinfo, Direction direction)
{
    const DravinGrid *grid;
    double xy[2];
    signed char status;
    Datum out[2];

    if (PG_ARGISNULL(0) || PG_ARGISNULL(1))
        PG_RETURN_NULL();
    if (direction == TO_GPS && PG_NARGS() > 3) {
        if (PG_ARGISNULL(3))
            PG_RETURN_NULL();
        if (PG_GETARG_BOOL(3))
            direction = TO_GPS_EXACT;
    }
    xy[0] = PG_GETARG_FLOAT8(0);
    xy[1] = PG_GETARG_FLOAT8(1);
    check_numbers(xy[0], xy[1]);
    grid = grid_argument(fcinfo, 2);
    convert_points(grid, direction, &xy[0], &xy[1], 1, 0, &status, 0);
    out[0] = Float8GetDatum(xy[0]);
    out[1] = Float8GetDatum(xy[1]);
    PG_RETURN_ARRAYTYPE_P(construct_array(out, 2, FLOAT8OID, sizeof(float8), FLOAT8PASSBYVAL, TYPALIGN_DOUBLE));
}

Datum dravin_to_mas_xy(PG_FUNCTION_ARGS)
{
    return convert_xy(fcinfo, TO_MAS);
}

Datum dravin_to_gps_xy(PG_FUNCTION_ARGS)
{
    return convert_xy(fcinfo, TO_GPS);
}

/* Answers for one pair what dravin_contains_geometry() answers for a geometry; a NaN is an ERROR
   rather than false. */
Datum dravin_contains_xy(PG_FUNCTION_ARGS)
{
    const DravinGrid *grid;
    double x, y;
    unsigned char inside;

    if (PG_ARGISNULL(0) || PG_ARGISNULL(1))
        PG_RETURN_NULL();
    x = PG_GETARG_FLOAT8(0);
    y = PG_GETARG_FLOAT8(1);
    check_numbers(x, y);
    grid = grid_argument(fcinfo, 2);
    if (dravin_grid_contains(grid, 1, &x, 0, &y, 0, &inside, 1, 1) != DRAVIN_OK)
        elog(ERROR, "the grid library refused a conversion's arguments");
    PG_RETURN_BOOL(inside != 0);
}
