/*
 * A program built against an installed Dravin's grid API, as a C host would
 * build it: opens the grid file the other consumer wrote, converts a few
 * points as one array, and demands getMas's bits for each; a missing file
 * must give no grid and the code for it.
 *
 * Usage: grid_consumer <grid file> <path that does not exist>
 */
#include <dravin.h>
#include <dravin_grid.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    double x[4] = {0.25, 0.5, 0.75, 5.0}, y[4] = {0.5, 0.25, 0.75, 5.0}, mx[4], my[4];
    int failure = -1, failures = 0, i;
    DravinGrid *grid;
    DravinGridInfo info;

    if (argc != 3) {
        fprintf(stderr, "usage: %s <grid file> <missing path>\n", argv[0]);
        return 2;
    }
    if (dravin_grid_open(argv[2], &failure) != NULL || failure != DRAVIN_LOAD_CANNOT_OPEN) {
        fprintf(stderr, "FAILED: a missing file gave code %d (%s)\n", failure, dravin_failure_text(failure));
        ++failures;
    }
    grid = dravin_grid_open(argv[1], &failure);
    if (grid == NULL || !LoadFile(argv[1])) {
        fprintf(stderr, "FAILED: %s does not open: %s\n", argv[1], dravin_failure_text(failure));
        return 1;
    }
    dravin_grid_info(grid, &info);
    if (dravin_grid_to_mas(grid, 4, x, sizeof x[0], y, sizeof y[0], mx, sizeof mx[0], my, sizeof my[0], 2) !=
        DRAVIN_OK)
        ++failures;
    for (i = 0; i < 4; ++i) {
        GeoPoint want = getMas(y[i], x[i]);
        if (memcmp(&want.x, &mx[i], sizeof mx[i]) != 0 || memcmp(&want.y, &my[i], sizeof my[i]) != 0) {
            fprintf(stderr, "FAILED: point %d differs from getMas\n", i);
            ++failures;
        }
    }
    dravin_grid_close(grid);
    if (failures == 0)
        printf("dravin grid consumer: all checks passed (S = %d)\n", info.subdivisions);
    return failures != 0;
}
