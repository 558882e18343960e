/* The conversions: R's double vectors, and the coordinate arrays of a
 * tree of lists (sf's geometries), through dravin_grid_convert(). */
#include <limits.h>
#include <string.h>

#include "dravin_r.h"

/* A point with NA in either coordinate is NA in both; otherwise one with
 * NaN in either is NaN in both.  A point the exact inverse did not
 * converge for is NA too. */
static double missing_value(double x, double y)
{
    return R_IsNA(x) || R_IsNA(y) ? NA_REAL : R_NaN;
}

/* The package's name of a direction ("to_mas", "to_gps", "to_gps_exact")
 * as the grid library's number. */
static int direction_of(SEXP direction)
{
    static const struct {
        const char *name;
        int direction;
    } directions[] = {{"to_mas", DRAVIN_TO_MAS}, {"to_gps", DRAVIN_TO_GPS}, {"to_gps_exact", DRAVIN_TO_GPS_EXACT}};
    if (!isString(direction) || XLENGTH(direction) != 1 || STRING_ELT(direction, 0) == NA_STRING)
        error("a direction is one name");
    const char *name = CHAR(STRING_ELT(direction, 0));
    for (size_t i = 0; i < sizeof directions / sizeof directions[0]; ++i)
        if (strcmp(name, directions[i].name) == 0)
            return directions[i].direction;
    error("unknown direction %s", name);
    return -1;
}

static int threads_of(SEXP threads)
{
    int t = asInteger(threads);
    if (t == NA_INTEGER || t < 0)
        error("threads must be 0 (every processor) or more");
    return t;
}

/* n points from x and y (each of n values, or 1 given to every point) to
 * out_x and out_y, plain arrays, which must not overlap the inputs.
 * Returns the number of points the exact inverse did not converge for. */
static R_xlen_t convert_points(const DravinGrid *grid, int direction, size_t n, const double *x,
                               ptrdiff_t x_stride, const double *y, ptrdiff_t y_stride, double *out_x,
                               double *out_y, int threads)
{
    if (n == 0)
        return 0;
    signed char *status = NULL;
    if (direction == DRAVIN_TO_GPS_EXACT)
        status = (signed char *)R_alloc(n, 1);
    int result = dravin_grid_convert(grid, direction, 0, n, x, x_stride * (ptrdiff_t)sizeof(double), y,
                                     y_stride * (ptrdiff_t)sizeof(double), out_x, sizeof(double), out_y,
                                     sizeof(double), status, 1, threads);
    if (result != DRAVIN_OK)
        error("the grid library refused the arrays (status %d)", result);
    R_xlen_t not_converged = 0;
    for (size_t i = 0; i < n; ++i) {
        double xi = x[(ptrdiff_t)i * x_stride], yi = y[(ptrdiff_t)i * y_stride];
        if (ISNAN(xi) || ISNAN(yi)) {
            out_x[i] = out_y[i] = missing_value(xi, yi);
        } else if (status != NULL && status[i] == DRAVIN_POINT_NOT_CONVERGED) {
            out_x[i] = out_y[i] = NA_REAL;
            ++not_converged;
        }
    }
    return not_converged;
}

/* The points of x and y: double vectors of n values or of one (R has
 * recycled any other length), n 0 when either is empty; or, with y NULL,
 * the two columns of the double matrix x. */
typedef struct Points {
    size_t n;
    const double *x, *y;
    ptrdiff_t x_stride, y_stride; /* in doubles */
} Points;

static Points points_of(SEXP x, SEXP y)
{
    Points p;
    if (y == R_NilValue) {
        if (TYPEOF(x) != REALSXP || !isMatrix(x) || ncols(x) != 2)
            error("coordinates must be a double matrix of two columns");
        p.n = (size_t)nrows(x);
        p.x = REAL(x);
        p.y = REAL(x) + p.n;
        p.x_stride = p.y_stride = 1;
        return p;
    }
    if (TYPEOF(x) != REALSXP || TYPEOF(y) != REALSXP)
        error("coordinates must be double vectors");
    R_xlen_t nx = XLENGTH(x), ny = XLENGTH(y);
    R_xlen_t n = nx == 0 || ny == 0 ? 0 : (nx > ny ? nx : ny);
    if ((nx != n && nx != 1) || (ny != n && ny != 1))
        error("coordinates of lengths %lld and %lld", (long long)nx, (long long)ny);
    p.n = (size_t)n;
    p.x = REAL(x);
    p.y = REAL(y);
    p.x_stride = nx == 1 ? 0 : 1;
    p.y_stride = ny == 1 ? 0 : 1;
    return p;
}

static void set_xy_names(SEXP matrix)
{
    SEXP dimnames = PROTECT(allocVector(VECSXP, 2));
    SEXP columns = PROTECT(allocVector(STRSXP, 2));
    SET_STRING_ELT(columns, 0, mkChar("x"));
    SET_STRING_ELT(columns, 1, mkChar("y"));
    SET_VECTOR_ELT(dimnames, 1, columns);
    setAttrib(matrix, R_DimNamesSymbol, dimnames);
    UNPROTECT(2);
}

/* An n x 2 matrix with columns x and y; attribute "not_converged" holds
 * the count of exact inverses that did not converge. */
SEXP dravin_r_convert(SEXP ptr, SEXP direction, SEXP x, SEXP y, SEXP threads)
{
    const DravinGrid *grid = dravin_r_grid(ptr);
    int d = direction_of(direction), t = threads_of(threads);
    Points p = points_of(x, y);
    size_t n = p.n;
    if (n > INT_MAX)
        error("more points than a matrix holds");
    SEXP out = PROTECT(allocMatrix(REALSXP, (int)n, 2));
    set_xy_names(out);
    R_xlen_t not_converged =
        convert_points(grid, d, n, p.x, p.x_stride, p.y, p.y_stride, REAL(out), REAL(out) + n, t);
    if (not_converged > 0)
        setAttrib(out, install("not_converged"), ScalarReal((double)not_converged));
    UNPROTECT(1);
    return out;
}

SEXP dravin_r_contains(SEXP ptr, SEXP x, SEXP y, SEXP threads)
{
    const DravinGrid *grid = dravin_r_grid(ptr);
    int t = threads_of(threads);
    Points p = points_of(x, y);
    size_t n = p.n;
    SEXP out = PROTECT(allocVector(LGLSXP, (R_xlen_t)n));
    if (n > 0) {
        unsigned char *inside = (unsigned char *)R_alloc(n, 1);
        if (dravin_grid_contains(grid, n, p.x, p.x_stride * (ptrdiff_t)sizeof(double), p.y,
                                 p.y_stride * (ptrdiff_t)sizeof(double), inside, 1, t) != DRAVIN_OK)
            error("the grid library refused the arrays");
        int *o = LOGICAL(out);
        for (size_t i = 0; i < n; ++i) {
            double xi = p.x[(ptrdiff_t)i * p.x_stride], yi = p.y[(ptrdiff_t)i * p.y_stride];
            o[i] = ISNAN(xi) || ISNAN(yi) ? NA_LOGICAL : inside[i] != 0;
        }
    }
    UNPROTECT(1);
    return out;
}

/* Converts, in place, every double array below tree: a matrix of two or
 * more columns (x the first, y the second; any others, Z and M, kept) or
 * a vector of two or more values (one point).  Returns the count of
 * points that did not converge. */
static R_xlen_t convert_tree(const DravinGrid *grid, int direction, SEXP tree, int threads)
{
    if (TYPEOF(tree) == VECSXP) {
        R_xlen_t not_converged = 0;
        for (R_xlen_t i = 0; i < XLENGTH(tree); ++i)
            not_converged += convert_tree(grid, direction, VECTOR_ELT(tree, i), threads);
        return not_converged;
    }
    if (TYPEOF(tree) != REALSXP)
        return 0;
    SEXP dim = getAttrib(tree, R_DimSymbol);
    size_t n;
    if (dim != R_NilValue) {
        if (XLENGTH(dim) != 2 || INTEGER(dim)[1] < 2)
            return 0;
        n = (size_t)INTEGER(dim)[0];
    } else {
        if (XLENGTH(tree) < 2)
            return 0;
        n = 1;
    }
    if (n == 0)
        return 0;
    /* The inputs are copied out: the NA rule reads them after the call. */
    double *values = REAL(tree);
    double *in = (double *)R_alloc(2 * n, sizeof(double));
    for (size_t i = 0; i < 2 * n; ++i)
        in[i] = values[i];
    return convert_points(grid, direction, n, in, 1, in + n, 1, values, values + n, threads);
}

/* A deep copy of tree with its coordinates converted; attribute
 * "not_converged" as for dravin_r_convert(). */
SEXP dravin_r_convert_tree(SEXP ptr, SEXP direction, SEXP tree, SEXP threads)
{
    const DravinGrid *grid = dravin_r_grid(ptr);
    int d = direction_of(direction), t = threads_of(threads);
    SEXP out = PROTECT(duplicate(tree));
    R_xlen_t not_converged = convert_tree(grid, d, out, t);
    setAttrib(out, install("not_converged"), ScalarReal((double)not_converged));
    UNPROTECT(1);
    return out;
}
