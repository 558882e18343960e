/*
 * dravin_host -- a Windows host of Dravin.dll for the cross-platform tests.
 *
 *     dravin_host cases  DLL CASES    replay a case table (cd to its folder)
 *     dravin_host traces DLL TRACES   run the trace loads in a child process
 *                                     under this one as its debugger, and
 *                                     compare the debug strings it receives
 *     dravin_host trace-child DLL TRACES   (the debuggee of "traces")
 *
 * The tables come from make_cases, run on the Linux build; see there for the
 * formats.  Every check prints "ok ..." or "FAIL ...", and the last line is
 * "<mode>: N passed, M failed".  The exit status is 0 only when nothing
 * failed.
 *
 * The library is loaded with LoadLibraryA and its functions resolved with
 * GetProcAddress, by name and by ordinal, as a host that links no import
 * library does.
 */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#define DRAVIN_STATIC /* only the types; nothing is linked against the DLL */
#include "dravin.h"

typedef int(DRAVIN_CALL *LoadFn)(const char *);
typedef GeoPoint(DRAVIN_CALL *ConvertFn)(double, double);

static int passed, failed;

static void check(int ok, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs(ok ? "ok   " : "FAIL ", stdout);
    vprintf(format, args);
    fputc('\n', stdout);
    va_end(args);
    if (ok)
        ++passed;
    else
        ++failed;
}

static int summary(const char *mode)
{
    printf("%s: %d passed, %d failed\n", mode, passed, failed);
    fflush(stdout);
    return failed == 0 && passed > 0 ? 0 : 1;
}

static uint64_t bits_of(double v)
{
    uint64_t u;
    memcpy(&u, &v, sizeof u);
    return u;
}

static double from_bits(uint64_t u)
{
    double v;
    memcpy(&v, &u, sizeof v);
    return v;
}

/*
 * Calls a conversion the way code from the Microsoft C compiler calls a
 * function that returns a 16-byte struct under __cdecl: the address of the
 * result pushed after the arguments, so that it lies first on the stack, and
 * everything popped by the caller after the call.  Stores in *returned what
 * the callee left in EAX (it must be the result's address) and returns the
 * number of bytes that were still on the stack after the call: 20 when the
 * callee popped nothing, 16 when it popped the hidden pointer itself as GCC's
 * default for other targets does.
 *
 *   int msvc_style_call(void *fn, GeoPoint *out, double y, double x,
 *                       void **returned);
 */
int msvc_style_call(void *fn, GeoPoint *out, double y, double x, void **returned);
__asm__(".text\n"
        ".globl _msvc_style_call\n"
        "_msvc_style_call:\n"
        "    pushl %ebp\n"
        "    movl  %esp, %ebp\n"
        "    pushl %esi\n"
        "    movl  %esp, %esi\n"
        "    pushl 28(%ebp)\n" /* x, high word */
        "    pushl 24(%ebp)\n" /* x, low word */
        "    pushl 20(%ebp)\n" /* y, high word */
        "    pushl 16(%ebp)\n" /* y, low word */
        "    pushl 12(%ebp)\n" /* the result's address */
        "    call  *8(%ebp)\n"
        "    movl  32(%ebp), %ecx\n"
        "    movl  %eax, (%ecx)\n"
        "    movl  %esi, %eax\n"
        "    subl  %esp, %eax\n"
        "    movl  %esi, %esp\n"
        "    popl  %esi\n"
        "    popl  %ebp\n"
        "    ret\n");

struct library {
    HMODULE module;
    LoadFn load;
    ConvertFn mas, gps;
};

/* Loads the DLL and resolves the three functions by name; checks that the
 * ordinals 1, 2, 3 lead to the same functions and that nothing else is
 * exported by ordinal or under another name. */
static int open_library(const char *path, struct library *lib, int check_exports)
{
    FARPROC by_name[3], by_ordinal[4];
    static const char *const names[3] = {"LoadFile", "getGPS", "getMas"};
    int k;

    lib->module = LoadLibraryA(path);
    if (lib->module == NULL) {
        check(0, "LoadLibraryA(%s): error %lu", path, (unsigned long)GetLastError());
        return 0;
    }
    for (k = 0; k < 3; ++k)
        by_name[k] = GetProcAddress(lib->module, names[k]);
    if (check_exports) {
        check(by_name[0] && by_name[1] && by_name[2], "GetProcAddress finds LoadFile, getGPS, getMas");
        for (k = 0; k < 4; ++k)
            by_ordinal[k] = GetProcAddress(lib->module, MAKEINTRESOURCEA(k + 1));
        check(by_ordinal[0] == by_name[0] && by_ordinal[1] == by_name[1] &&
                  by_ordinal[2] == by_name[2] && by_name[0] != NULL,
              "ordinals 1, 2, 3 are LoadFile, getGPS, getMas");
        check(by_ordinal[3] == NULL && GetProcAddress(lib->module, "_getMas") == NULL &&
                  GetProcAddress(lib->module, "DllMain") == NULL,
              "no ordinal 4, no decorated names, no DllMain export");
    }
    lib->load = (LoadFn)(void (*)(void))by_name[0];
    lib->gps = (ConvertFn)(void (*)(void))by_name[1];
    lib->mas = (ConvertFn)(void (*)(void))by_name[2];
    return lib->load && lib->mas && lib->gps;
}

/* ---- cases ------------------------------------------------------------ */

struct group {
    char name[256];
    int cases, differ, bad_calls;
};

static void close_group(struct group *g)
{
    if (g->cases == 0)
        return;
    if (g->differ == 0 && g->bad_calls == 0)
        check(1, "%s (%d cases)", g->name, g->cases);
    else
        check(0, "%s: %d of %d cases differ from the Linux build, %d calls broke the calling convention",
              g->name, g->differ, g->cases, g->bad_calls);
    g->cases = g->differ = g->bad_calls = 0;
}

/* A mismatch is printed in full for the first few of a group. */
static void report_case(struct group *g, const char *line, const char *what)
{
    if (g->differ + g->bad_calls <= 5)
        printf("     %s: %s", what, line);
}

static int run_cases(const char *dll, const char *table_path)
{
    struct library lib;
    struct group g;
    char line[1024];
    char last_loaded[512] = "";
    FILE *table;
    int lines = 0;

    memset(&g, 0, sizeof g);
    strcpy(g.name, "(before the first group)");
    if (!open_library(dll, &lib, 1))
        return summary("cases");
    table = fopen(table_path, "r");
    if (table == NULL) {
        check(0, "cannot open %s", table_path);
        return summary("cases");
    }

    while (fgets(line, sizeof line, table) != NULL) {
        char op[8], name[512];
        unsigned long long y, x, rx, ry;
        int expected;
        ++lines;
        if (line[0] == '#' || line[0] == '\n')
            continue;
        if (strncmp(line, "group ", 6) == 0) {
            close_group(&g);
            snprintf(g.name, sizeof g.name, "%s", line + 6);
            g.name[strcspn(g.name, "\n")] = '\0';
        } else if (sscanf(line, "load %511s %d", name, &expected) == 2) {
            const char *path = strcmp(name, "<null>") == 0 ? NULL
                               : strcmp(name, "<empty>") == 0 ? ""
                                                              : name;
            const int got = lib.load(path);
            if (got == 1 && path != NULL)
                snprintf(last_loaded, sizeof last_loaded, "%s", path);
            ++g.cases;
            if (got != expected) {
                ++g.differ;
                report_case(&g, line, "LoadFile returned another value");
            }
        } else if (sscanf(line, "%7s %llx %llx %llx %llx", op, &y, &x, &rx, &ry) == 5 &&
                   (strcmp(op, "mas") == 0 || strcmp(op, "gps") == 0)) {
            ConvertFn fn = op[0] == 'm' ? lib.mas : lib.gps;
            const GeoPoint got = fn(from_bits(y), from_bits(x));
            GeoPoint via_msvc = {0.0, 0.0};
            void *returned = NULL;
            const int left = msvc_style_call((void *)fn, &via_msvc, from_bits(y), from_bits(x), &returned);
            ++g.cases;
            if (bits_of(got.x) != rx || bits_of(got.y) != ry) {
                ++g.differ;
                report_case(&g, line, "result bits differ");
                if (g.differ <= 5)
                    printf("       Windows: %016llx %016llx\n", (unsigned long long)bits_of(got.x),
                           (unsigned long long)bits_of(got.y));
            }
            if (left != 20 || returned != (void *)&via_msvc || bits_of(via_msvc.x) != bits_of(got.x) ||
                bits_of(via_msvc.y) != bits_of(got.y)) {
                ++g.bad_calls;
                report_case(&g, line, "called as the Microsoft compiler calls it");
                if (g.bad_calls <= 5)
                    printf("       %d bytes left on the stack, EAX %s the result's address\n", left,
                           returned == (void *)&via_msvc ? "holds" : "does not hold");
            }
        } else {
            check(0, "%s:%d: line not understood: %s", table_path, lines, line);
        }
    }
    close_group(&g);
    fclose(table);
    check(lines > 0, "the table %s has %d lines", table_path, lines);

    /* The grid file is opened without denying others anything: a file that
     * another handle holds open for reading and writing still loads. */
    if (last_loaded[0] != '\0') {
        HANDLE held = CreateFileA(last_loaded, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        const int got = held == INVALID_HANDLE_VALUE ? -1 : lib.load(last_loaded);
        check(got == 1, "%s loads while another handle holds it open for writing (LoadFile: %d)",
              last_loaded, got);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
    } else {
        check(0, "the table loads no grid");
    }
    FreeLibrary(lib.module);
    return summary("cases");
}

/* ---- traces ----------------------------------------------------------- */

/* The debuggee's markers, sent through the same channel as the library's
 * trace so that the debugger sees where each load begins and ends. */
#define MARK "\001dravin-host: "

struct trace_load {
    char name[256];
    int expected;
    char *text; /* what the Linux build wrote to stderr */
    size_t size;
};

static int read_traces(const char *path, struct trace_load *loads, int capacity)
{
    char line[8192];
    int n = 0;
    FILE *f = fopen(path, "r");
    if (f == NULL)
        return -1;
    while (n < capacity && fgets(line, sizeof line, f) != NULL) {
        char hex[8000];
        size_t k, len;
        if (sscanf(line, "trace %255s %d %7999s", loads[n].name, &loads[n].expected, hex) != 3)
            continue;
        len = strlen(hex) / 2;
        loads[n].text = malloc(len + 1);
        for (k = 0; k < len; ++k) {
            unsigned v;
            sscanf(hex + 2 * k, "%2x", &v);
            loads[n].text[k] = (char)v;
        }
        loads[n].text[len] = '\0';
        loads[n].size = len;
        ++n;
    }
    fclose(f);
    return n;
}

static int run_trace_child(const char *dll, const char *traces)
{
    struct trace_load loads[16];
    struct library lib;
    char text[300];
    int n = read_traces(traces, loads, 16), k;
    if (n <= 0)
        return 2;
    OutputDebugStringA(MARK "before LoadLibraryA");
    if (!open_library(dll, &lib, 0))
        return 3;
    OutputDebugStringA(MARK "after LoadLibraryA");
    for (k = 0; k < n; ++k) {
        int result;
        snprintf(text, sizeof text, MARK "load %d", k);
        OutputDebugStringA(text);
        result = lib.load(loads[k].name);
        snprintf(text, sizeof text, MARK "returned %d", result);
        OutputDebugStringA(text);
    }
    OutputDebugStringA(MARK "before FreeLibrary");
    FreeLibrary(lib.module);
    OutputDebugStringA(MARK "after FreeLibrary");
    return 0;
}

struct debug_string {
    char *text;
    size_t size;
};

/* Starts this program as "trace-child" under itself as debugger and collects
 * every debug string the child sends, one entry per OutputDebugStringA. */
static int collect_debug_strings(const char *dll, const char *traces, struct debug_string *out,
                                 int capacity, int *count, DWORD *exit_code)
{
    char exe[MAX_PATH], command[3 * MAX_PATH + 64];
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    DEBUG_EVENT ev;
    int running = 1;

    GetModuleFileNameA(NULL, exe, sizeof exe);
    snprintf(command, sizeof command, "\"%s\" trace-child \"%s\" \"%s\"", exe, dll, traces);
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    if (!CreateProcessA(exe, command, NULL, NULL, FALSE, DEBUG_ONLY_THIS_PROCESS, NULL, NULL, &si, &pi))
        return 0;

    *count = 0;
    while (running && WaitForDebugEvent(&ev, 60000)) {
        DWORD status = DBG_CONTINUE;
        switch (ev.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT: {
            const OUTPUT_DEBUG_STRING_INFO *info = &ev.u.DebugString;
            SIZE_T size = info->nDebugStringLength, got = 0;
            char *text = malloc(size + 1);
            if (!info->fUnicode && ReadProcessMemory(pi.hProcess, info->lpDebugStringData, text, size, &got)) {
                text[got] = '\0';
                if (*count < capacity) {
                    out[*count].text = text;
                    out[*count].size = strlen(text);  /* the length counts the NUL */
                    ++*count;
                }
            } else {
                free(text);
            }
            break;
        }
        case CREATE_PROCESS_DEBUG_EVENT:
            if (ev.u.CreateProcessInfo.hFile)
                CloseHandle(ev.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (ev.u.LoadDll.hFile)
                CloseHandle(ev.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (ev.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            *exit_code = ev.u.ExitProcess.dwExitCode;
            running = 0;
            break;
        default:
            break;
        }
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return !running;
}

static int is_mark(const struct debug_string *s, const char *what)
{
    return strncmp(s->text, MARK, strlen(MARK)) == 0 && strcmp(s->text + strlen(MARK), what) == 0;
}

static int find_mark(const struct debug_string *s, int n, int from, const char *what)
{
    int k;
    for (k = from; k < n; ++k)
        if (is_mark(&s[k], what))
            return k;
    return -1;
}

/* Escapes text for a message: newlines as \n. */
static const char *shown(const char *text, size_t size)
{
    static char buffer[2][600];
    static int which;
    char *out = buffer[which ^= 1];
    size_t k, o = 0;
    for (k = 0; k < size && o + 3 < sizeof buffer[0]; ++k) {
        if (text[k] == '\n') {
            out[o++] = '\\';
            out[o++] = 'n';
        } else {
            out[o++] = text[k];
        }
    }
    out[o] = '\0';
    return out;
}

static int run_traces(const char *dll, const char *traces)
{
    static const char kPrefix[] = "\nKorvel: ";
    static const char kFree[] = "\nKorvel: 1 - free";
    static const char kFailed[] = "\nKorvel: load failed: ";
    static const char kKept[] = "; previous grid kept";
    struct trace_load loads[16];
    struct debug_string strings[512];
    DWORD exit_code = 1;
    int n_loads = read_traces(traces, loads, 16), n = 0, k, at, loaded_before = 0;

    if (n_loads <= 0) {
        check(0, "cannot read %s", traces);
        return summary("traces");
    }
    if (!collect_debug_strings(dll, traces, strings, 512, &n, &exit_code)) {
        check(0, "running the child under the debugger failed: error %lu", (unsigned long)GetLastError());
        return summary("traces");
    }
    check(exit_code == 0, "the child loaded the library and ran %d loads (exit code %lu)", n_loads,
          (unsigned long)exit_code);

    at = find_mark(strings, n, 0, "before LoadLibraryA");
    k = find_mark(strings, n, at < 0 ? 0 : at, "after LoadLibraryA");
    check(at >= 0 && k == at + 1, "loading the library writes no debug string");
    at = find_mark(strings, n, 0, "before FreeLibrary");
    k = find_mark(strings, n, at < 0 ? 0 : at, "after FreeLibrary");
    check(at >= 0 && k == at + 1, "unloading the library writes no debug string");

    at = 0;
    for (k = 0; k < n_loads; ++k) {
        const struct trace_load *load = &loads[k];
        char mark[32], joined[4096];
        size_t used = 0;
        int begin, end, i, returned = -1, whole = 1, has_free = 0, same;

        snprintf(mark, sizeof mark, "load %d", k);
        begin = find_mark(strings, n, at, mark);
        end = begin < 0 ? -1 : begin + 1;
        while (end >= 0 && end < n && strncmp(strings[end].text, MARK, strlen(MARK)) != 0)
            ++end;
        if (begin < 0 || end >= n || sscanf(strings[end].text, MARK "returned %d", &returned) != 1) {
            check(0, "load %d (%s): its debug strings were not found", k, load->name);
            continue;
        }
        at = end;

        /* Each text arrives in one call: the path, then whole messages. */
        for (i = begin + 1; i < end; ++i) {
            const struct debug_string *s = &strings[i];
            if (used + s->size < sizeof joined) {
                memcpy(joined + used, s->text, s->size);
                used += s->size;
            }
            if (i == begin + 1)
                whole = whole && strcmp(s->text, load->name) == 0;
            else
                whole = whole && strncmp(s->text, kPrefix, strlen(kPrefix)) == 0 &&
                        strstr(s->text + 1, kPrefix) == NULL;
            has_free = has_free || strcmp(s->text, kFree) == 0;
        }
        check(returned == load->expected, "load %d (%s) returns %d as on Linux (got %d)", k, load->name,
              load->expected, returned);
        same = used == load->size && memcmp(joined, load->text, used) == 0;
        check(same, "load %d (%s): the debug strings joined are what Linux wrote to stderr", k,
              load->name);
        if (!same)
            printf("       Windows: %s\n       Linux:   %s\n", shown(joined, used),
                   shown(load->text, load->size));
        check(whole && end - begin - 1 >= 2,
              "load %d: the path and each message come in a call of their own (%d calls)", k,
              end - begin - 1);
        check(has_free == loaded_before, "load %d: \"1 - free\" %s", k,
              loaded_before ? "follows the path, a grid being loaded" : "absent, no grid loaded yet");
        if (load->expected == 0) {
            const struct debug_string *last = &strings[end - 1];
            check(strncmp(last->text, kFailed, strlen(kFailed)) == 0 && last->size > strlen(kKept) &&
                      strcmp(last->text + last->size - strlen(kKept), kKept) == 0,
                  "load %d: a failed load ends with its reason and keeps the grid: %s", k,
                  shown(last->text, last->size));
        }
        loaded_before = loaded_before || returned == 1;
    }
    return summary("traces");
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "cases") == 0)
        return run_cases(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "traces") == 0)
        return run_traces(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "trace-child") == 0)
        return run_trace_child(argv[2], argv[3]);
    fprintf(stderr, "usage: dravin_host cases|traces DLL TABLE\n");
    return 2;
}
