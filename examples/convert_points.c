/*
 * convert_points -- a small host of the Dravin library.
 *
 *     convert_points GRID [Y X]...
 *
 * Loads the offset grid GRID, then converts each point from GPS to Mas with
 * getMas() and the result back with getGPS(), printing the input, the Mas
 * position and the round trip.  Points are given as pairs Y X in degrees
 * (latitude first, the order getMas() takes); without any, a few points
 * inside the demo grid (data/demo.grid) and one outside it are used.
 *
 * Exit status: 0 after converting, 1 when the grid did not load, 2 when the
 * command line is malformed.  The library writes its load trace to standard
 * error.
 */
#include <stdio.h>
#include <stdlib.h>

#include "dravin.h"

/* A point as the user gives it: y first, like getMas(). */
struct input_point {
    double y;
    double x;
};

/* Inside the demo grid (x 10..14, y 50..53), then one far outside it. */
static const struct input_point default_points[] = {
    {51.2, 11.3},
    {50.6, 12.05},
    {52.7, 13.6},
    {50.3, 10.4},
    {45.0, 20.0},
};

/* Parses all of text as a number; returns 0 when it is not one. */
static int parse_degrees(const char *text, double *out)
{
    char *end = NULL;
    *out = strtod(text, &end);
    return end != text && *end == '\0';
}

/* Says whether a conversion moved the point at all. */
static const char *moved(GeoPoint p, double x, double y)
{
    return (p.x == x && p.y == y) ? "unchanged" : "shifted";
}

static void convert(struct input_point in)
{
    const GeoPoint mas = getMas(in.y, in.x);
    const GeoPoint back = getGPS(mas.y, mas.x);
    printf("point  x=%.9f y=%.9f\n", in.x, in.y);
    printf("  getMas x=%.9f y=%.9f  %s\n", mas.x, mas.y, moved(mas, in.x, in.y));
    printf("  getGPS x=%.9f y=%.9f  round-trip error x=%.3g y=%.3g degrees\n", back.x,
           back.y, back.x - in.x, back.y - in.y);
}

int main(int argc, char **argv)
{
    struct input_point *points = NULL;
    size_t count = 0;
    size_t i;

    if (argc < 2 || (argc - 2) % 2 != 0) {
        fprintf(stderr, "usage: %s GRID [Y X]...\n", argc > 0 ? argv[0] : "convert_points");
        return 2;
    }

    if (argc > 2) {
        count = (size_t)(argc - 2) / 2;
        points = malloc(count * sizeof *points);
        if (points == NULL) {
            fprintf(stderr, "out of memory\n");
            return 2;
        }
        for (i = 0; i < count; ++i) {
            const char *ty = argv[2 + 2 * i];
            const char *tx = argv[3 + 2 * i];
            if (!parse_degrees(ty, &points[i].y) || !parse_degrees(tx, &points[i].x)) {
                fprintf(stderr, "not a point in degrees: %s %s\n", ty, tx);
                free(points);
                return 2;
            }
        }
    }

    if (!LoadFile(argv[1])) {
        /* The library's trace on standard error says why. */
        fprintf(stderr, "\n");
        printf("grid %s: not loaded\n", argv[1]);
        free(points);
        return 1;
    }
    fprintf(stderr, "\n");  /* the trace ends without a newline */
    printf("grid %s: loaded\n", argv[1]);

    if (points != NULL) {
        for (i = 0; i < count; ++i)
            convert(points[i]);
    } else {
        for (i = 0; i < sizeof default_points / sizeof default_points[0]; ++i)
            convert(default_points[i]);
    }
    free(points);
    return 0;
}
