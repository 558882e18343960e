/*
 * grid_reference -- the grid API's answers for n points, for the
 * extension's tests to be held to.
 *
 *     grid_reference GRID N SEED
 *
 * Writes N lines of CSV: x, y, then the point through dravin_grid_convert()
 * to Mas, to GPS by one lookup and to GPS exactly (each x and y), the exact
 * inverse's status, and dravin_grid_contains().  The points are random over
 * the grid's defined area and a margin of a fifth of it on every side (so
 * that some fall outside), every 97th on a whole hundredth of a degree, and
 * the area's corners.  Numbers as %.17g, which reads back to the same bits.
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>

#include "dravin_grid.h"

static uint64_t state;

static double next_unit(void)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    z ^= z >> 31;
    return (double) (z >> 11) / 9007199254740992.0;
}

static int convert(const DravinGrid *grid, int direction, size_t n, const double *x, const double *y,
                   double *out_x, double *out_y, signed char *status)
{
    return dravin_grid_convert(grid, direction, 0, n, x, 8, y, 8, out_x, 8, out_y, 8, status, 1, 0);
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: grid_reference GRID N SEED\n");
        return 2;
    }
    int failure;
    DravinGrid *grid = dravin_grid_open(argv[1], &failure);
    if (grid == NULL) {
        fprintf(stderr, "%s: %s\n", argv[1], dravin_failure_text(failure));
        return 1;
    }
    size_t n = strtoull(argv[2], NULL, 10);
    state = strtoull(argv[3], NULL, 10);
    DravinGridArea area;
    dravin_grid_area(grid, &area, sizeof area);

    double *v = malloc(n * 8 * sizeof *v);
    signed char *status = malloc(n ? n : 1);
    unsigned char *inside = malloc(n ? n : 1);
    if (v == NULL || status == NULL || inside == NULL) {
        fprintf(stderr, "out of memory\n");
        return 1;
    }
    double *x = v, *y = v + n, *mx = v + 2 * n, *my = v + 3 * n, *gx = v + 4 * n, *gy = v + 5 * n,
           *ex = v + 6 * n, *ey = v + 7 * n;
    double w = area.east - area.west, h = area.north - area.south;
    for (size_t i = 0; i < n; i++) {
        x[i] = area.west - w / 5 + next_unit() * w * 1.4;
        y[i] = area.south - h / 5 + next_unit() * h * 1.4;
        if (i % 97 == 0) {
            x[i] = (double) (int64_t) (x[i] * 100) / 100;
            y[i] = (double) (int64_t) (y[i] * 100) / 100;
        }
    }
    const double corners[4][2] = {{area.west, area.south}, {area.east, area.south},
                                  {area.west, area.north}, {area.east, area.north}};
    for (size_t i = 0; i < 4 && i < n; i++) {
        x[i] = corners[i][0];
        y[i] = corners[i][1];
    }

    if (convert(grid, DRAVIN_TO_MAS, n, x, y, mx, my, NULL) != DRAVIN_OK ||
        convert(grid, DRAVIN_TO_GPS, n, x, y, gx, gy, NULL) != DRAVIN_OK ||
        convert(grid, DRAVIN_TO_GPS_EXACT, n, x, y, ex, ey, status) != DRAVIN_OK ||
        dravin_grid_contains(grid, n, x, 8, y, 8, inside, 1, 0) != DRAVIN_OK) {
        fprintf(stderr, "the grid library refused the arguments\n");
        return 1;
    }
    for (size_t i = 0; i < n; i++)
        printf("%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%d,%s\n", x[i], y[i], mx[i], my[i], gx[i],
               gy[i], ex[i], ey[i], status[i], inside[i] ? "t" : "f");
    free(v);
    free(status);
    free(inside);
    dravin_grid_close(grid);
    return ferror(stdout) ? 1 : 0;
}
