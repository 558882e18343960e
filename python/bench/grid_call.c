/* The grid API's own time for the call dravin.Grid.to_mas makes: n points
 * from a file of n x then n y doubles, into arrays allocated once, or with
 * FRESH 1 into arrays allocated for each call (and freed after it), as a
 * Python call without out= does.
 * usage: grid_call LIBRARY GRID POINTS N REPEATS FRESH -> median ns a point */
#define _POSIX_C_SOURCE 200809L
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "dravin_grid.h"

typedef DravinGrid *(*open_fn)(const char *, int *);
typedef int (*convert_fn)(const DravinGrid *, int, unsigned, size_t, const double *, ptrdiff_t, const double *,
                          ptrdiff_t, double *, ptrdiff_t, double *, ptrdiff_t, signed char *, ptrdiff_t, int);

static int by_value(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
    if (argc != 7)
        return 2;
    void *lib = dlopen(argv[1], RTLD_NOW);
    if (lib == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    open_fn open_grid = (open_fn)dlsym(lib, "dravin_grid_open");
    /* What Grid.to_mas calls: the conversion that keeps to the defined area. */
    convert_fn convert = (convert_fn)dlsym(lib, "dravin_grid_convert");
    size_t n = strtoul(argv[4], NULL, 10);
    int repeats = atoi(argv[5]);
    int fresh = atoi(argv[6]);
    int failure = 0;
    DravinGrid *grid = open_grid(argv[2], &failure);
    double *in = malloc(2 * n * sizeof *in), *out = malloc(2 * n * sizeof *out);
    double *times = malloc((size_t)repeats * sizeof *times);
    FILE *f = fopen(argv[3], "rb");
    if (grid == NULL || in == NULL || out == NULL || times == NULL || f == NULL ||
        fread(in, sizeof *in, 2 * n, f) != 2 * n) {
        fprintf(stderr, "grid_call: cannot set up (failure %d)\n", failure);
        return 2;
    }
    fclose(f);
    for (int r = 0; r < repeats; ++r) {
        struct timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        double *ox = out, *oy = out + n;
        if (fresh) {
            ox = malloc(n * sizeof *ox);
            oy = malloc(n * sizeof *oy);
            if (ox == NULL || oy == NULL)
                return 2;
        }
        if (convert(grid, DRAVIN_TO_MAS, 0, n, in, 8, in + n, 8, ox, 8, oy, 8, NULL, 0, 1) != DRAVIN_OK)
            return 2;
        if (fresh) {
            free(ox);
            free(oy);
        }
        clock_gettime(CLOCK_MONOTONIC, &t1);
        times[r] = ((double)(t1.tv_sec - t0.tv_sec) * 1e9 + (double)(t1.tv_nsec - t0.tv_nsec)) / (double)n;
    }
    qsort(times, (size_t)repeats, sizeof *times, by_value);
    printf("%.3f\n", times[repeats / 2]);
    return 0;
}
