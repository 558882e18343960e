/*
 * The native library's answers for a file of points, for the package's
 * tests to compare with the WebAssembly build's, bit for bit.
 *
 *   native_points GRID POINTS OUT
 *
 * POINTS holds n x values, then n y values (little-endian doubles).  OUT
 * receives, each as n values: to_mas x, y; to_gps x, y; to_gps_exact x, y
 * (doubles), its status (bytes), contains (bytes).
 */
#include <stdio.h>
#include <stdlib.h>

#include "dravin_grid.h"

static int fail(const char *what, const char *name)
{
    fprintf(stderr, "native_points: %s %s\n", what, name);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 4)
        return fail("usage:", "native_points GRID POINTS OUT");
    int failure;
    DravinGrid *grid = dravin_grid_open(argv[1], &failure);
    if (grid == NULL)
        return fail(dravin_failure_text(failure), argv[1]);

    FILE *in = fopen(argv[2], "rb");
    if (in == NULL || fseek(in, 0, SEEK_END) != 0)
        return fail("cannot read", argv[2]);
    const long size = ftell(in);
    const size_t n = (size_t)size / 16;
    rewind(in);
    double *x = malloc(2 * n * sizeof *x + 1);
    double *out = malloc(6 * n * sizeof *out + 1);
    unsigned char *bytes = malloc(2 * n + 1);
    if (x == NULL || out == NULL || bytes == NULL)
        return fail("out of memory for", argv[2]);
    if (fread(x, sizeof *x, 2 * n, in) != 2 * n)
        return fail("cannot read", argv[2]);
    fclose(in);
    const double *y = x + n;

    int status = dravin_grid_to_mas(grid, n, x, 8, y, 8, out, 8, out + n, 8, 1);
    status |= dravin_grid_to_gps(grid, n, x, 8, y, 8, out + 2 * n, 8, out + 3 * n, 8, 1);
    status |= dravin_grid_to_gps_exact(grid, n, x, 8, y, 8, out + 4 * n, 8, out + 5 * n, 8,
                                       (signed char *)bytes, 1, 1);
    status |= dravin_grid_contains(grid, n, x, 8, y, 8, bytes + n, 1, 1);
    if (status != DRAVIN_OK)
        return fail("conversion refused for", argv[2]);

    FILE *o = fopen(argv[3], "wb");
    if (o == NULL || fwrite(out, sizeof *out, 6 * n, o) != 6 * n || fwrite(bytes, 1, 2 * n, o) != 2 * n ||
        fclose(o) != 0)
        return fail("cannot write", argv[3]);
    dravin_grid_close(grid);
    free(x);
    free(out);
    free(bytes);
    return 0;
}
