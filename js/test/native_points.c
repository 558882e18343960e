/*
 * The native library's answers for a file of points, for the package's
 * tests to compare with the WebAssembly build's, bit for bit.
 *
 *   native_points GRID POINTS OUT
 *
 * POINTS holds n x values, then n y values (little-endian doubles).  OUT
 * receives, each as n values, dravin_grid_convert's answers: to Mas x, y;
 * to GPS x, y; to GPS exact x, y (doubles); then their statuses and
 * dravin_grid_contains' answers (bytes).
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
    unsigned char *bytes = malloc(4 * n + 1);
    if (x == NULL || out == NULL || bytes == NULL)
        return fail("out of memory for", argv[2]);
    if (fread(x, sizeof *x, 2 * n, in) != 2 * n)
        return fail("cannot read", argv[2]);
    fclose(in);
    const double *y = x + n;

    int status = DRAVIN_OK;
    const int directions[3] = {DRAVIN_TO_MAS, DRAVIN_TO_GPS, DRAVIN_TO_GPS_EXACT};
    for (int d = 0; d < 3; ++d)
        status |= dravin_grid_convert(grid, directions[d], 0, n, x, 8, y, 8, out + 2 * d * n, 8,
                                      out + (2 * d + 1) * n, 8, (signed char *)bytes + d * n, 1, 1);
    status |= dravin_grid_contains(grid, n, x, 8, y, 8, bytes + 3 * n, 1, 1);
    if (status != DRAVIN_OK)
        return fail("conversion refused for", argv[2]);

    FILE *o = fopen(argv[3], "wb");
    if (o == NULL || fwrite(out, sizeof *out, 6 * n, o) != 6 * n || fwrite(bytes, 1, 4 * n, o) != 4 * n ||
        fclose(o) != 0)
        return fail("cannot write", argv[3]);
    dravin_grid_close(grid);
    free(x);
    free(out);
    free(bytes);
    return 0;
}
