/*
 * A program built against an installed Dravin, as a C host would build it.
 * It writes a small grid file, loads it and converts points, and exits
 * non-zero on the first result that is not what the grid makes it.
 *
 * Usage: consumer <grid file to write> <path that does not exist>
 */
#include <dravin.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;
static int checks = 0;

static void check(int ok, const char *what)
{
    ++checks;
    if (!ok) {
        ++failures;
        fprintf(stderr, "FAILED: %s\n", what);
    }
}

static void checkPoint(GeoPoint got, double x, double y, double tolerance, const char *what)
{
    int ok = fabs(got.x - x) <= tolerance && fabs(got.y - y) <= tolerance;
    if (!ok)
        fprintf(stderr, "%s: got {%.17g, %.17g}, want {%.17g, %.17g}\n", what, got.x, got.y, x, y);
    check(ok, what);
}

static void putBE(unsigned char *p, uint64_t v, int bytes)
{
    int i;
    for (i = bytes - 1; i >= 0; --i) {
        p[i] = (unsigned char)(v & 0xFF);
        v >>= 8;
    }
}

static void putFloat32(unsigned char *p, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    putBE(p, bits, 4);
}

static void putFloat64(unsigned char *p, double d)
{
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    putBE(p, bits, 8);
}

/* The offset the grid file tabulates: dx rises with x, dy with y, so a
 * point's result tells which corners and weights went into it. */
static double offsetX(double x) { return 0.001 + 0.0004 * x; }
static double offsetY(double y) { return 0.002 + 0.0003 * y; }

/* One subdivision per degree over x 0..2, y 0..2: four samples at the whole
 * degrees (0,0) (1,0) (0,1) (1,1), in rows of y, x fastest. */
static int writeGrid(const char *path)
{
    unsigned char bytes[128 + 4 * 24];
    int row, col;
    FILE *f;
    size_t written;

    memset(bytes, 0, sizeof bytes);
    putBE(bytes + 0, 1, 4);   /* subdivisions per degree */
    putBE(bytes + 4, 4, 8);   /* record count */
    putBE(bytes + 12, 0, 4);  /* xMin */
    putBE(bytes + 16, 2, 4);  /* xMax */
    putBE(bytes + 20, 0, 4);  /* yMin */
    putBE(bytes + 24, 2, 4);  /* yMax */
    for (row = 0; row < 2; ++row) {
        for (col = 0; col < 2; ++col) {
            unsigned char *r = bytes + 128 + (row * 2 + col) * 24;
            putFloat32(r, (float)col);
            putFloat32(r + 4, (float)row);
            putFloat64(r + 8, col + offsetX(col));
            putFloat64(r + 16, row + offsetY(row));
        }
    }
    f = fopen(path, "wb");
    if (f == NULL)
        return 0;
    written = fwrite(bytes, 1, sizeof bytes, f);
    return fclose(f) == 0 && written == sizeof bytes;
}

int main(int argc, char **argv)
{
    const double x = 0.5, y = 0.25;
    const double tolerance = 1e-12;
    GeoPoint p;

    if (argc != 3) {
        fprintf(stderr, "usage: %s <grid file to write> <missing path>\n", argv[0]);
        return 2;
    }
    printf("Dravin header version %d.%d.%d\n", DRAVIN_VERSION_MAJOR, DRAVIN_VERSION_MINOR,
           DRAVIN_VERSION_PATCH);

    /* No grid yet: both conversions return the point, x first. */
    p = getMas(y, x);
    check(p.x == x && p.y == y, "getMas before any load returns {x, y}");
    p = getGPS(y, x);
    check(p.x == x && p.y == y, "getGPS before any load returns {x, y}");

    check(LoadFile(argv[2]) == 0, "LoadFile of a missing file returns 0");
    p = getMas(y, x);
    check(p.x == x && p.y == y, "a failed load leaves the point unchanged");

    if (!writeGrid(argv[1])) {
        fprintf(stderr, "cannot write %s\n", argv[1]);
        return 2;
    }
    check(LoadFile(argv[1]) == 1, "LoadFile of a valid grid returns 1");

    /* Inside the grid the offset is the tabulated linear one. */
    p = getMas(y, x);
    checkPoint(p, x + offsetX(x), y + offsetY(y), tolerance, "getMas(0.25, 0.5)");
    p = getGPS(y, x);
    checkPoint(p, x - offsetX(x), y - offsetY(y), tolerance, "getGPS(0.25, 0.5)");
    p = getMas(0.75, 0.125);
    checkPoint(p, 0.125 + offsetX(0.125), 0.75 + offsetY(0.75), tolerance, "getMas(0.75, 0.125)");

    /* Outside it the point comes back as it was. */
    p = getMas(10.0, 10.0);
    check(p.x == 10.0 && p.y == 10.0, "getMas outside the grid returns {x, y}");

    if (failures != 0) {
        printf("dravin consumer: %d of %d checks failed\n", failures, checks);
        return 1;
    }
    printf("dravin consumer: all %d checks passed\n", checks);
    return 0;
}
