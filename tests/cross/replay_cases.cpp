// replay_cases cases|traces PLATFORM TABLE
//
// Replays a case table written by make_cases on x86-64 against the shared
// library this program is linked to, and demands the same bits: every
// LoadFile result, every getMas and getGPS result, and (mode traces, in a
// fresh process) the exact bytes each load writes to standard error.  Run
// it in the table's folder: the table names its grid files relative to it.
//
// Every check prints "ok ..." or "FAIL ...", and the last line is
// "PLATFORM MODE: N passed, M failed"; the exit status is 0 only when
// nothing failed.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "captured_load.h"
#include "double_bits.h"
#include "dravin.h"

namespace {

int passed = 0, failed = 0;

void check(bool ok, const std::string &what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    ++(ok ? passed : failed);
}

int summary(const char *platform, const char *mode)
{
    std::printf("%s %s: %d passed, %d failed\n", platform, mode, passed, failed);
    std::fflush(stdout);
    return failed == 0 && passed > 0 ? 0 : 1;
}

const char *pathOf(const char *name)
{
    if (std::strcmp(name, "<null>") == 0)
        return nullptr;
    return std::strcmp(name, "<empty>") == 0 ? "" : name;
}

// One heading of the table and how its cases went.
struct Group {
    std::string name = "(before the first group)";
    int cases = 0, differ = 0;

    void close()
    {
        if (cases > 0)
            check(differ == 0, name + " (" + std::to_string(differ) + " of " + std::to_string(cases) +
                                   " cases differ from x86-64)");
        cases = differ = 0;
    }
    // The first few mismatches of a group are shown in full.
    void mismatch(const char *line, const std::string &got)
    {
        if (++differ <= 5)
            std::printf("     expected: %s     got:      %s\n", line, got.c_str());
    }
};

int replayCases(const char *platform, const char *tablePath)
{
    std::FILE *table = std::fopen(tablePath, "r");
    if (table == nullptr) {
        check(false, std::string("cannot open ") + tablePath);
        return summary(platform, "cases");
    }
    Group g;
    char line[1024];
    int lines = 0, unread = 0;
    while (std::fgets(line, sizeof line, table) != nullptr) {
        char op[8], name[512];
        std::uint64_t y, x, rx, ry;
        int expected;
        ++lines;
        if (line[0] == '#' || line[0] == '\n')
            continue;
        if (std::strncmp(line, "group ", 6) == 0) {
            g.close();
            g.name.assign(line + 6, std::strcspn(line + 6, "\n"));
        } else if (std::sscanf(line, "load %511s %d", name, &expected) == 2) {
            const int got = LoadFile(pathOf(name));
            ++g.cases;
            if (got != expected)
                g.mismatch(line, "LoadFile returned " + std::to_string(got) + "\n");
        } else if (std::sscanf(line, "%7s %" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64, op, &y, &x, &rx,
                               &ry) == 5 &&
                   (std::strcmp(op, "mas") == 0 || std::strcmp(op, "gps") == 0)) {
            const GeoPoint r = (op[0] == 'm' ? getMas : getGPS)(fromBits(y), fromBits(x));
            ++g.cases;
            if (bitsOf(r.x) != rx || bitsOf(r.y) != ry) {
                char got[80];
                std::snprintf(got, sizeof got, "%016" PRIx64 " %016" PRIx64 "\n", bitsOf(r.x), bitsOf(r.y));
                g.mismatch(line, got);
            }
        } else if (++unread <= 5) {
            check(false, std::string(tablePath) + ":" + std::to_string(lines) + ": line not understood");
        }
    }
    g.close();
    std::fclose(table);
    check(lines > 0 && unread == 0, std::string("the table ") + tablePath + " has " + std::to_string(lines) +
                                        " lines, " + std::to_string(unread) + " not understood");
    return summary(platform, "cases");
}

std::string fromHex(const char *hex)
{
    std::string out;
    for (; hex[0] != '\0' && hex[1] != '\0'; hex += 2) {
        unsigned v = 0;
        std::sscanf(hex, "%2x", &v);
        out.push_back(static_cast<char>(v));
    }
    return out;
}

std::string shown(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// The traces' loads, in order, in this fresh process.
int replayTraces(const char *platform, const char *tracesPath)
{
    std::FILE *f = std::fopen(tracesPath, "r");
    if (f == nullptr) {
        check(false, std::string("cannot open ") + tracesPath);
        return summary(platform, "traces");
    }
    std::vector<char> line(1 << 16), hex(1 << 16);
    char name[256];
    int expected, loads = 0;
    while (std::fgets(line.data(), static_cast<int>(line.size()), f) != nullptr) {
        hex[0] = '\0';
        if (std::sscanf(line.data(), "trace %255s %d %65535s", name, &expected, hex.data()) < 2)
            continue;
        ++loads;
        int result = 0;
        const std::string got = capturedLoad(name, &result);
        const std::string want = fromHex(hex.data());
        check(result == expected && got == want,
              std::string("load ") + name + " returns " + std::to_string(expected) +
                  " and writes the same trace as on x86-64");
        if (result != expected || got != want)
            std::printf("     returned %d\n     got:      %s\n     expected: %s\n", result, shown(got).c_str(),
                        shown(want).c_str());
    }
    std::fclose(f);
    check(loads > 0, std::string("the table ") + tracesPath + " has " + std::to_string(loads) + " loads");
    return summary(platform, "traces");
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "cases") == 0)
        return replayCases(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "traces") == 0)
        return replayTraces(argv[2], argv[3]);
    std::fprintf(stderr, "usage: replay_cases cases|traces PLATFORM TABLE\n");
    return 2;
}
