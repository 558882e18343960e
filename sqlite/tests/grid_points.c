/*
 * grid_points -- the grid API's answers, for the extension's tests to be
 * held to:
 *
 *     grid_points GRID DIRECTION < points
 *
 * Reads one "x y" a line (anything strtod reads, hexadecimal included) and
 * writes each point through dravin_grid_convert() in DIRECTION (0 to Mas,
 * 1 to GPS by one lookup, 2 to GPS exactly) as "%a %a", which reads back
 * to the same bits.
 */
#include <stdio.h>
#include <stdlib.h>

#include "dravin_grid.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: grid_points GRID DIRECTION < points\n");
        return 2;
    }
    int failure;
    DravinGrid *grid = dravin_grid_open(argv[1], &failure);
    if (grid == NULL) {
        fprintf(stderr, "%s: %s\n", argv[1], dravin_failure_text(failure));
        return 1;
    }
    const int direction = atoi(argv[2]);
    double x, y;
    while (scanf("%lf %lf", &x, &y) == 2) {
        if (dravin_grid_convert(grid, direction, 0, 1, &x, 8, &y, 8, &x, 8, &y, 8, NULL, 1, 1) != DRAVIN_OK) {
            fprintf(stderr, "conversion refused\n");
            return 1;
        }
        printf("%a %a\n", x, y);
    }
    dravin_grid_close(grid);
    return 0;
}
