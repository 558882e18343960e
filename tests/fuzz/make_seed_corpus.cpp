// make_seed_corpus OUTDIR
//
// Writes the fuzzers' seed inputs, made by the test fixture writer, into
// OUTDIR/load, OUTDIR/lookup and OUTDIR/grid_set (which must exist):
//   load    valid grids for S = 1, 3 and 4, one with points after its last
//           record, and each refused file of the refused-file tests;
//   lookup  a few points of each input mode on both fixed grids;
//   grid_set  the nested set of the set tests, with points after its last
//           member, the same naming its systems, and a parent with one
//           child.
// The committed corpus under tests/fuzz/corpus was made by this program.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "grid_fixture.h"
#include "raw_double.h"
#include "refused_grids.h"
#include "set_fixture.h"

namespace {

std::string outDir;

void put(const std::string &name, const std::string &bytes)
{
    const std::string path = outDir + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

std::string slug(const char *name)
{
    std::string out;
    for (const char *c = name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    return out;
}

// Points (y, x) appended after the last record, as the load fuzzer reads
// them.
std::string tailPoints(std::initializer_list<std::pair<double, double>> points)
{
    std::string out;
    for (const auto &[y, x] : points) {
        fuzz::appendRawDouble(out, y);
        fuzz::appendRawDouble(out, x);
    }
    return out;
}

std::string lookupPoint(std::uint8_t mode, std::initializer_list<std::uint8_t> payload)
{
    std::string out(17, '\0');
    out[0] = static_cast<char>(mode);
    std::size_t i = 1;
    for (std::uint8_t b : payload)
        out[i++] = static_cast<char>(b);
    return out;
}

std::string rawPoint(double y, double x)
{
    std::string out(1, '\0');
    fuzz::appendRawDouble(out, y);
    fuzz::appendRawDouble(out, x);
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seed_corpus OUTDIR\n");
        return 2;
    }
    outDir = std::string(argv[1]) + "/load";
    put("valid-s1.grid", fixture::encode(fixture::makeGrid(1, 0, 2, 0, 2, true)));
    put("valid-s3.grid", fixture::encode(fixture::makeGrid(3, 18, 20, 19, 21, true)));
    put("valid-s4-no-extra-row.grid", fixture::encode(fixture::makeGrid(4, -1, 1, -1, 1, false)));
    put("valid-s4-with-points.grid",
        fixture::encode(fixture::makeGrid(4, 10, 12, 50, 51, true)) +
            tailPoints({{50.5, 10.5}, {50.875, 11.125}, {50.0, 12.0}, {49.99, 10.0}}));
    for (const fixture::Refusal &r : fixture::refusals())
        put("refused-" + slug(r.name) + ".grid", r.bytes);

    outDir = std::string(argv[1]) + "/lookup";
    for (std::uint8_t grid : {0, 1}) {
        const std::string g = grid ? "s3" : "s4-across-zero";
        put(g + "-raw", std::string(1, char(grid)) + rawPoint(0.5, 0.25) + rawPoint(50.5, 11.5) +
                            rawPoint(-0.0, -1.999) + rawPoint(0.75, 1.75));
        put(g + "-spread", std::string(1, char(grid)) + lookupPoint(1, {0x40, 0, 0, 0, 0x80, 0, 0, 0}) +
                               lookupPoint(1, {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 1}));
        put(g + "-samples", std::string(1, char(grid)) + lookupPoint(2, {0, 5}) + lookupPoint(2, {0, 17}) +
                                lookupPoint(2, {0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xff}));
        put(g + "-edges", std::string(1, char(grid)) + lookupPoint(3, {0, 2}) + lookupPoint(3, {2, 2}) + lookupPoint(3, {2, 0}) +
                              lookupPoint(3, {4, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}) +
                              lookupPoint(3, {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}));
    }

    outDir = std::string(argv[1]) + "/grid_set";
    put("nested.set", set_fixture::encodeSet(set_fixture::nestedMembers()) +
                          tailPoints({{1.3, 1.3}, {-179.5, 0.5}, {2.0, 1.5}, {9.0, 9.0}}));
    put("named.set", set_fixture::nameSystems(set_fixture::encodeSet(set_fixture::nestedMembers()),
                                              set_fixture::nestedMembers()[0].entry, set_fixture::germanSystems()) +
                         tailPoints({{1.3, 1.3}, {179.5, -0.5}}));
    put("parent-child.set",
        set_fixture::encodeSet({set_fixture::member("P", -1, 0, 0, 5, 5, 0.25, 0.0, 0.0),
                                set_fixture::member("C", 0, 2, 2, 3, 3, 0.25, 0.5, 0.0)}));
    return 0;
}
