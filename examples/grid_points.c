/*
 * grid_points -- converts a file of points through the grid API.
 *
 *     grid_points GRID POINTS [--to-gps] [--threads N]
 *
 * Opens the offset grid GRID as a grid object, reads POINTS (lines "x y",
 * longitude first, in degrees; anything after the two numbers, blank lines
 * and lines starting with '#' are skipped), converts all of them in one
 * call, GPS to Mas (or Mas to GPS with --to-gps), and prints one line a
 * point: the input, the result, and whether the point was inside the grid.
 *
 * Exit status: 0 after converting, 1 when the grid or the points cannot be
 * read, 2 when the command line is malformed.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dravin_grid.h"

/* The points, interleaved x, y: one array of pairs, converted in place. */
struct points {
    double *xy;
    size_t count, room;
};

static int add_point(struct points *p, double x, double y)
{
    if (p->count == p->room) {
        size_t room = p->room ? 2 * p->room : 256;
        double *grown = realloc(p->xy, room * 2 * sizeof *grown);
        if (grown == NULL)
            return 0;
        p->xy = grown;
        p->room = room;
    }
    p->xy[2 * p->count] = x;
    p->xy[2 * p->count + 1] = y;
    p->count++;
    return 1;
}

static int read_points(const char *path, struct points *p)
{
    FILE *file = fopen(path, "r");
    char line[512];
    int ok = 1;
    if (file == NULL) {
        fprintf(stderr, "grid_points: cannot open %s\n", path);
        return 0;
    }
    while (ok && fgets(line, sizeof line, file) != NULL) {
        double x, y;
        if (line[0] == '#' || sscanf(line, "%lf %lf", &x, &y) != 2)
            continue;
        ok = add_point(p, x, y);
    }
    if (!ok)
        fprintf(stderr, "grid_points: out of memory\n");
    else if (ferror(file)) {
        fprintf(stderr, "grid_points: cannot read %s\n", path);
        ok = 0;
    }
    fclose(file);
    return ok;
}

int main(int argc, char **argv)
{
    const char *grid_path = NULL, *points_path = NULL;
    int to_gps = 0, threads = 1, failure = 0, status = 0, i;
    struct points p = {NULL, 0, 0};
    unsigned char *inside;
    double *original;
    DravinGrid *grid;
    size_t k;

    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--to-gps") == 0)
            to_gps = 1;
        else if (strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = atoi(argv[++i]);
        else if (grid_path == NULL)
            grid_path = argv[i];
        else if (points_path == NULL)
            points_path = argv[i];
        else
            grid_path = NULL, i = argc;
    }
    if (grid_path == NULL || points_path == NULL || threads < 0) {
        fprintf(stderr, "usage: grid_points GRID POINTS [--to-gps] [--threads N]\n");
        return 2;
    }

    grid = dravin_grid_open(grid_path, &failure);
    if (grid == NULL) {
        fprintf(stderr, "grid_points: %s: %s (code %d)\n", grid_path, dravin_failure_text(failure), failure);
        return 1;
    }
    if (!read_points(points_path, &p)) {
        dravin_grid_close(grid);
        free(p.xy);
        return 1;
    }

    /* Which points the grid shifts, and a copy of the inputs to print. */
    inside = malloc(p.count ? p.count : 1);
    original = malloc((p.count ? p.count : 1) * 2 * sizeof *original);
    if (inside == NULL || original == NULL) {
        fprintf(stderr, "grid_points: out of memory\n");
        status = 1;
    } else {
        if (p.count)
            memcpy(original, p.xy, p.count * 2 * sizeof *original);
        dravin_grid_contains(grid, p.count, p.xy, 16, p.xy + 1, 16, inside, 1, threads);
        /* In place: x at even places, y at odd ones, 16 bytes apart. */
        if (to_gps)
            dravin_grid_to_gps(grid, p.count, p.xy, 16, p.xy + 1, 16, p.xy, 16, p.xy + 1, 16, threads);
        else
            dravin_grid_to_mas(grid, p.count, p.xy, 16, p.xy + 1, 16, p.xy, 16, p.xy + 1, 16, threads);
        for (k = 0; k < p.count; ++k)
            printf("%.9f %.9f -> %.9f %.9f %s\n", original[2 * k], original[2 * k + 1], p.xy[2 * k],
                   p.xy[2 * k + 1], inside[k] ? "inside" : "outside");
    }
    free(inside);
    free(original);
    free(p.xy);
    dravin_grid_close(grid);
    return status;
}
