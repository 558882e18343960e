/* Grids as R external pointers: open, close, what a grid holds. */
#include <string.h>

#include "dravin_r.h"

/* Wraps a grid in an R external pointer whose address is the only record of whether the grid is
   open. dravin_r_open() makes the pointer and registers this finalizer, which dravin_r_close()
   also calls directly; both routes close the grid and clear the address, so a second call finds
   NULL and does nothing. Code that needs the grid goes through dravin_r_grid(), which raises an R
   error once the address is gone. */
static void grid_finalizer(SEXP ptr)
{
    DravinGrid *grid = (DravinGrid *)R_ExternalPtrAddr(ptr);
    if (grid != NULL) {
        dravin_grid_close(grid);
        R_ClearExternalPtr(ptr);
    }
}

const DravinGrid *dravin_r_grid(SEXP ptr)
{
    /* install() returns the one symbol R keeps for a name, so comparing pointers is enough.
       error() jumps back to R and does not return. */
    if (TYPEOF(ptr) != EXTPTRSXP || R_ExternalPtrTag(ptr) != install("dravin_grid"))
        error("not a dravin grid");
    const DravinGrid *grid = (const DravinGrid *)R_ExternalPtrAddr(ptr);
    if (grid == NULL)
        error("the grid is closed");
    return grid;
}

/* The grid, or on failure the DRAVIN_LOAD_* code as an integer. */
SEXP dravin_r_open(SEXP path)
{
    /* path must be a character vector with at least one element, as its first is read without a
       check. */
    int failure = DRAVIN_LOAD_OK;
    DravinGrid *grid = dravin_grid_open(translateChar(STRING_ELT(path, 0)), &failure);
    if (grid == NULL)
        return ScalarInteger(failure);
    /* Protected because registering the finalizer can allocate, and so start a collection. TRUE
       asks R to run the finalizer at the end of the session too. */
    SEXP ptr = PROTECT(R_MakeExternalPtr(grid, install("dravin_grid"), R_NilValue));
    R_RegisterCFinalizerEx(ptr, grid_finalizer, TRUE);
    UNPROTECT(1);
    return ptr;
}

/* Closes now rather than at the next collection. Closing twice is harmless, and a value that is
   not an external pointer is ignored. */
SEXP dravin_r_close(SEXP ptr)
{
    if (TYPEOF(ptr) == EXTPTRSXP)
        grid_finalizer(ptr);
    return R_NilValue;
}

/* Answers FALSE for a value of another type, where dravin_r_grid() would raise an error. */
SEXP dravin_r_is_open(SEXP ptr)
{
    return ScalarLogical(TYPEOF(ptr) == EXTPTRSXP && R_ExternalPtrAddr(ptr) != NULL);
}

SEXP dravin_r_status_text(SEXP code)
{
    return mkString(dravin_status_text(asInteger(code)));
}

SEXP dravin_r_not_converged_text(void)
{
    return mkString(dravin_point_status_text(DRAVIN_POINT_NOT_CONVERGED));
}

/* The list comes back unprotected, with each element still NULL, so the caller must protect it
   before allocating anything to put in it. */
static SEXP named_list(int n, const char **names)
{
    SEXP list = PROTECT(allocVector(VECSXP, n));
    SEXP list_names = PROTECT(allocVector(STRSXP, n));
    for (int i = 0; i < n; ++i)
        SET_STRING_ELT(list_names, i, mkChar(names[i]));
    setAttrib(list, R_NamesSymbol, list_names);
    UNPROTECT(2);
    return list;
}

/* west, south, east, north, named as sf's bounding boxes are. */
static SEXP box(double west, double south, double east, double north)
{
    static const char *names[] = {"xmin", "ymin", "xmax", "ymax"};
    SEXP v = PROTECT(allocVector(REALSXP, 4));
    SEXP v_names = PROTECT(allocVector(STRSXP, 4));
    REAL(v)[0] = west;
    REAL(v)[1] = south;
    REAL(v)[2] = east;
    REAL(v)[3] = north;
    for (int i = 0; i < 4; ++i)
        SET_STRING_ELT(v_names, i, mkChar(names[i]));
    setAttrib(v, R_NamesSymbol, v_names);
    UNPROTECT(2);
    return v;
}

SEXP dravin_r_info(SEXP ptr)
{
    const DravinGrid *grid = dravin_r_grid(ptr);
    DravinGridInfo info;
    DravinGridArea area;
    dravin_grid_info(grid, &info);
    memset(&area, 0, sizeof area);
    if (dravin_grid_area(grid, &area, sizeof area) < 0)
        error("the grid library refused to report the defined area");

    static const char *names[] = {"subdivisions", "record_count", "bounds", "accepted_range", "defined_area",
                                  "from_source", "edge_tolerance", "wraps_longitude", "gps_system",
                                  "mas_system", "gps_epsg", "mas_epsg", "gps_is_source_target"};
    SEXP out = PROTECT(named_list(13, names));
    SET_VECTOR_ELT(out, 0, ScalarInteger(info.subdivisions));
    /* A double, because R's integers have 32 bits; whole numbers up to 2^53 stay exact. */
    SET_VECTOR_ELT(out, 1, ScalarReal((double)info.record_count));
    SET_VECTOR_ELT(out, 2, box(info.x_min, info.y_min, info.x_max, info.y_max));
    SET_VECTOR_ELT(out, 3, box(info.x_first, info.y_first, info.x_last, info.y_last));
    SET_VECTOR_ELT(out, 4, box(area.west, area.south, area.east, area.north));
    SET_VECTOR_ELT(out, 5, ScalarLogical(area.from_source != 0));
    SET_VECTOR_ELT(out, 6, ScalarReal(area.tolerance));
    SET_VECTOR_ELT(out, 7, ScalarLogical(area.wraps_longitude != 0));
    SET_VECTOR_ELT(out, 8, mkString(area.gps_system));
    SET_VECTOR_ELT(out, 9, mkString(area.mas_system));
    /* A code of 0 or below becomes NA. */
    SET_VECTOR_ELT(out, 10, ScalarInteger(area.gps_epsg > 0 ? area.gps_epsg : NA_INTEGER));
    SET_VECTOR_ELT(out, 11, ScalarInteger(area.mas_epsg > 0 ? area.mas_epsg : NA_INTEGER));
    SET_VECTOR_ELT(out, 12, ScalarLogical(area.gps_is_source_target != 0));
    UNPROTECT(1);
    return out;
}
