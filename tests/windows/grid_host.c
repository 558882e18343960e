/*
 * grid_host -- a Windows host of DravinGrid.dll for the cross-platform tests.
 *
 *     grid_host DLL EXPORTS CASES
 *
 * Loads DravinGrid.dll with LoadLibraryA, checks that it exports the names
 * in the file EXPORTS (one a line) and no others that a host would look
 * for, then replays the case table CASES that the Linux build wrote for
 * Dravin.dll (see make_cases.cpp; run from its folder): each grid is opened
 * as a grid object, each run of points after it is converted in one call,
 * on one thread and (eight copies of it) on four, from interleaved pairs in
 * place, and every
 * result must have the Linux build's bits.  A load the Linux build refused
 * must fail to open with a code that has a text.  The points of each
 * direction between two loads make one run.  The last line is
 * "grid: N passed, M failed"; the exit status is 0 only when nothing failed.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#define DRAVIN_GRID_STATIC /* only the types; nothing is linked against the DLL */
#include "dravin_grid.h"

typedef DravinGrid *(DRAVIN_GRID_CALL *OpenFn)(const char *, int *);
typedef void(DRAVIN_GRID_CALL *CloseFn)(DravinGrid *);
typedef const char *(DRAVIN_GRID_CALL *TextFn)(int);
typedef int(DRAVIN_GRID_CALL *ConvertFn)(const DravinGrid *, size_t, const double *, ptrdiff_t,
                                         const double *, ptrdiff_t, double *, ptrdiff_t, double *, ptrdiff_t,
                                         int);

static int passed, failed;

static void check(int ok, const char *what, const char *detail)
{
    printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what, detail[0] ? ": " : "", detail);
    if (ok)
        ++passed;
    else
        ++failed;
}

static double from_bits(uint64_t u)
{
    double v;
    memcpy(&v, &u, sizeof v);
    return v;
}

static uint64_t bits_of(double v)
{
    uint64_t u;
    memcpy(&u, &v, sizeof u);
    return u;
}

struct api {
    OpenFn open;
    CloseFn close;
    TextFn text;
    ConvertFn mas, gps;
};

/* The points of one run of "mas" or "gps" lines, with the Linux answers. */
struct run {
    char op[8];
    size_t count, room;
    double *in;       /* x, y pairs */
    uint64_t *want;   /* x, y bits */
};

static int add_case(struct run *r, double x, double y, uint64_t wx, uint64_t wy)
{
    if (r->count == r->room) {
        size_t room = r->room ? 2 * r->room : 1024;
        double *in = realloc(r->in, room * 2 * sizeof *in);
        uint64_t *want;
        if (in == NULL)
            return 0;
        r->in = in;
        want = realloc(r->want, room * 2 * sizeof *want);
        if (want == NULL)
            return 0;
        r->want = want;
        r->room = room;
    }
    r->in[2 * r->count] = x;
    r->in[2 * r->count + 1] = y;
    r->want[2 * r->count] = wx;
    r->want[2 * r->count + 1] = wy;
    r->count++;
    return 1;
}

/* Converts the run on the grid, in place: once on one thread, then eight
 * copies of it in one call on four threads, so that the call is split. */
static void flush_run(const struct api *api, const DravinGrid *grid, struct run *r, const char *grid_name,
                      int *differ, int *runs)
{
    const size_t copies[2] = {1, 8};
    const int threads[2] = {1, 4};
    ConvertFn fn = r->op[0] == 'm' ? api->mas : api->gps;
    size_t i, n;
    int t;
    if (r->count == 0 || grid == NULL) {
        r->count = 0;
        return;
    }
    for (t = 0; t < 2; ++t) {
        double *work;
        n = r->count * copies[t];
        work = malloc(n * 2 * sizeof *work);
        if (work == NULL) {
            ++*differ;
            break;
        }
        for (i = 0; i < copies[t]; ++i)
            memcpy(work + 2 * i * r->count, r->in, r->count * 2 * sizeof *work);
        if (fn(grid, n, work, 16, work + 1, 16, work, 16, work + 1, 16, threads[t]) != DRAVIN_OK)
            ++*differ;
        else
            for (i = 0; i < 2 * n; ++i)
                if (bits_of(work[i]) != r->want[i % (2 * r->count)]) {
                    if (*differ < 5)
                        printf("     %s on %s, %d threads: point %u differs\n", r->op, grid_name, threads[t],
                               (unsigned)(i / 2));
                    ++*differ;
                    break;
                }
        free(work);
    }
    ++*runs;
    r->count = 0;
}

static int check_exports(HMODULE module, const char *list_path, struct api *api)
{
    FILE *list = fopen(list_path, "r");
    char name[128], detail[256];
    int found = 0, listed = 0;
    if (list == NULL) {
        check(0, "cannot open the export list", list_path);
        return 0;
    }
    while (fscanf(list, "%127s", name) == 1) {
        if (name[0] == '#') {
            fgets(name, sizeof name, list);  /* the rest of a comment */
            continue;
        }
        ++listed;
        if (GetProcAddress(module, name) != NULL)
            ++found;
        else
            check(0, "not exported", name);
    }
    fclose(list);
    snprintf(detail, sizeof detail, "%d of %d", found, listed);
    check(listed > 0 && found == listed, "every name of the export list is exported", detail);
    check(GetProcAddress(module, "DllMain") == NULL && GetProcAddress(module, "LoadFile") == NULL &&
              GetProcAddress(module, "getMas") == NULL && GetProcAddress(module, "_dravin_grid_open") == NULL,
          "no DllMain, no export of Dravin.dll, no decorated names", "");
    api->open = (OpenFn)(void (*)(void))GetProcAddress(module, "dravin_grid_open");
    api->close = (CloseFn)(void (*)(void))GetProcAddress(module, "dravin_grid_close");
    api->text = (TextFn)(void (*)(void))GetProcAddress(module, "dravin_failure_text");
    api->mas = (ConvertFn)(void (*)(void))GetProcAddress(module, "dravin_grid_to_mas");
    api->gps = (ConvertFn)(void (*)(void))GetProcAddress(module, "dravin_grid_to_gps");
    return api->open && api->close && api->text && api->mas && api->gps;
}

int main(int argc, char **argv)
{
    struct api api;
    struct run r, other;
    HMODULE module;
    FILE *table;
    char line[1024], grid_name[512] = "", detail[600];
    DravinGrid *grid = NULL;
    int differ = 0, runs = 0, opened = 0, refused = 0, bad_refusals = 0;

    if (argc != 4) {
        fprintf(stderr, "usage: grid_host DLL EXPORTS CASES\n");
        return 2;
    }
    memset(&r, 0, sizeof r);
    memset(&other, 0, sizeof other);
    strcpy(r.op, "mas");
    strcpy(other.op, "gps");
    module = LoadLibraryA(argv[1]);
    if (module == NULL) {
        check(0, "LoadLibraryA", argv[1]);
        printf("grid: %d passed, %d failed\n", passed, failed);
        return 1;
    }
    if (!check_exports(module, argv[2], &api)) {
        printf("grid: %d passed, %d failed\n", passed, failed);
        return 1;
    }
    table = fopen(argv[3], "r");
    if (table == NULL) {
        check(0, "cannot open", argv[3]);
        printf("grid: %d passed, %d failed\n", passed, failed);
        return 1;
    }
    while (fgets(line, sizeof line, table) != NULL) {
        char op[8], name[512];
        unsigned long long y, x, rx, ry;
        int expected;
        if (sscanf(line, "load %511s %d", name, &expected) == 2) {
            const char *path = strcmp(name, "<null>") == 0 ? NULL : strcmp(name, "<empty>") == 0 ? "" : name;
            int failure = -1;
            DravinGrid *next;
            flush_run(&api, grid, &r, grid_name, &differ, &runs);
            flush_run(&api, grid, &other, grid_name, &differ, &runs);
            next = api.open(path, &failure);
            if (next != NULL) {
                /* As LoadFile, a refused file keeps the grid before. */
                api.close(grid);
                grid = next;
                snprintf(grid_name, sizeof grid_name, "%s", name);
                ++opened;
            } else {
                ++refused;
                bad_refusals += failure <= 0 || api.text(failure)[0] == '\0';
            }
            if ((next != NULL) != (expected == 1)) {
                snprintf(detail, sizeof detail, "%s: LoadFile gave %d, the open %s", name, expected,
                         next ? "succeeded" : "failed");
                check(0, "open agrees with LoadFile", detail);
            }
        } else if (sscanf(line, "%7s %llx %llx %llx %llx", op, &y, &x, &rx, &ry) == 5 &&
                   (strcmp(op, "mas") == 0 || strcmp(op, "gps") == 0)) {
            /* The points of each direction go in one run per grid. */
            if (!add_case(strcmp(op, r.op) == 0 ? &r : &other, from_bits(x), from_bits(y), rx, ry))
                ++differ;
        }
    }
    flush_run(&api, grid, &r, grid_name, &differ, &runs);
    flush_run(&api, grid, &other, grid_name, &differ, &runs);
    fclose(table);
    api.close(grid);
    snprintf(detail, sizeof detail, "%d grids opened, %d refused", opened, refused);
    check(opened > 0 && bad_refusals == 0, "every refused open gives a code with a text", detail);
    snprintf(detail, sizeof detail, "%d runs, %d differ", runs, differ);
    check(runs > 0 && differ == 0, "array conversions on 1 and 4 threads have the Linux build's bits", detail);
    free(r.in);
    free(r.want);
    free(other.in);
    free(other.want);
    FreeLibrary(module);
    printf("grid: %d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
