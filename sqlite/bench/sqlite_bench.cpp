// 10^6 GeoPackage points through dravin_to_mas against SpatiaLite's
// ST_Transform with a PROJ hgridshift pipeline on the same grid, exported
// to NTv2, in one run; each beyond the cost of the scan, which is measured
// too.  Ends with the ratio.
//
//     dravin_sqlite_bench [--points=N] [--grid=GRID] [benchmark options]
//
// Exits 77 where mod_spatialite cannot be loaded.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "dravin_grid.h"

namespace {

// Times SQL queries over one in-memory table of random points and compares their medians. setup()
// exports the grid, opens the connection, loads both modules and fills the table; main() then
// builds the queries, one of which needs the exported path, and registers them. Each benchmark
// runs query(), and Collect puts the medians into this map, from which main() prints the ratio.
// The connection and both paths are shared, so grid_path must be set before setup() runs.
std::map<std::string, double> seconds;  // the median run of each query

// Null until setup() opens it, which fail() allows for, since the grid is opened and exported
// first.
sqlite3 *db = nullptr;
std::string grid_path, ntv2_path;

// Does not return, so callers need no error path after it.
void fail(const char *what)
{
    std::fprintf(stderr, "dravin_sqlite_bench: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

void setup(long points)
{
    // An empty TMPDIR counts as unset.
    const char *tmp = std::getenv("TMPDIR");
    ntv2_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravin_sqlite_bench.gsb";
    int failure = 0;
    DravinGrid *grid = dravin_grid_open(grid_path.c_str(), &failure);
    if (grid == nullptr)
        fail(dravin_failure_text(failure));
    char message[256];
    if (dravin_grid_export(grid, DRAVIN_EXPORT_NTV2, ntv2_path.c_str(), nullptr, message, sizeof message) != DRAVIN_OK)
        fail(message);
    DravinGridArea area;
    dravin_grid_area(grid, &area, sizeof area);
    dravin_grid_close(grid);

    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        fail("open");
    sqlite3_enable_load_extension(db, 1);
    char *error = nullptr;
    if (sqlite3_load_extension(db, DRAVIN_SQLITE_MODULE, nullptr, &error) != SQLITE_OK)
        fail(error);
    if (sqlite3_load_extension(db, "mod_spatialite", nullptr, &error) != SQLITE_OK) {
        // No baseline to measure against: the run is skipped, not failed.
        std::fprintf(stderr, "dravin_sqlite_bench: no SpatiaLite (%s): skipped\n", error);
        std::exit(77);
    }
    // One transaction holds all the inserts, so SQLite does not commit once per row.
    sqlite3_exec(db, "CREATE TABLE pts (fid INTEGER PRIMARY KEY, geom BLOB); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO pts (geom) VALUES (?1)", -1, &insert, nullptr) != SQLITE_OK)
        fail("prepare");
    // GeoPackage points as GDAL writes them: no envelope, little-endian.
    std::mt19937_64 random(7);
    // The fixed seed and the grid's own area give the same points on each run with the same grid
    // and library.
    std::uniform_real_distribution<double> ux(area.west, area.east), uy(area.south, area.north);
    // 8 bytes of header and 21 of WKB: flags 1 for little-endian without an envelope, SRID 0x10E6
    // = 4326, then byte order 1 and type 1. x goes in at byte 13 and y at byte 21.
    unsigned char blob[29] = {'G', 'P', 0, 1, 0xE6, 0x10, 0, 0, 1, 1, 0, 0, 0};
    for (long i = 0; i < points; i++) {
        const double x = ux(random), y = uy(random);
        std::memcpy(blob + 13, &x, 8);
        std::memcpy(blob + 21, &y, 8);
        // SQLITE_STATIC makes SQLite use this array without copying it, so it may change only
        // after the step is done and the statement reset.
        sqlite3_bind_blob(insert, 1, blob, sizeof blob, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            fail("insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void query(benchmark::State &state, const std::string &name, const std::string &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        fail(sql.c_str());
    sqlite3_int64 rows = 0;
    // Preparing stays outside the timed loop. The query yields a single count, so one step does
    // all the work, and the reset makes the next iteration run it again.
    for (auto _ : state) {
        if (sqlite3_step(stmt) != SQLITE_ROW)
            fail(sql.c_str());
        rows = sqlite3_column_int64(stmt, 0);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(state.iterations() * rows);
    (void) name;
}

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Called first so that the usual console table still appears.
        ConsoleReporter::ReportRuns(runs);
        // The median of the repetitions, in seconds.
        for (const Run &run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / 1000;
    }
};

}  // namespace

int main(int argc, char **argv)
{
    // Defaults, which the options below replace: --points=500 leaves "500" after its nine
    // characters.
    long points = 1000000;
    grid_path = DRAVIN_DEMO_GRID;
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], "--points=", 9) == 0)
            points = std::atol(argv[i] + 9);
        else if (std::strncmp(argv[i], "--grid=", 7) == 0)
            grid_path = argv[i] + 7;
    }
    setup(points);
    const std::string pipeline = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                                 "+step +proj=hgridshift +grids=" + ntv2_path +
                                 " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
    const std::string queries[][2] = {
        {"scan", "SELECT count(length(geom)) FROM pts"},
        {"dravin_to_mas", "SELECT count(length(dravin_to_mas(geom, '" + grid_path + "'))) FROM pts"},
        // SpatiaLite reads and writes its own blobs: GeoPackage's in and out.
        {"spatialite_st_transform",
         "SELECT count(length(AsGPB(ST_Transform(GeomFromGPB(geom), 4326, NULL, '" + pipeline + "')))) FROM pts"},
    };
    for (const auto &q : queries) {
        const std::string name = q[0], sql = q[1];
        // The lambda holds copies of name and sql, because it runs only in
        // RunSpecifiedBenchmarks(), after this loop's variables are gone.
        benchmark::RegisterBenchmark(name.c_str(), [name, sql](benchmark::State &s) { query(s, name, sql); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match those in queries. With a scan of 0.1 s, 0.6 s for dravin_to_mas and 5.1
    // s for SpatiaLite, the ratio is 5.0 / 0.5 = 10.
    const double scan = seconds["scan"], dravin = seconds["dravin_to_mas"],
                 spatialite = seconds["spatialite_st_transform"];
    std::printf("\n%ld GeoPackage points, beyond the scan (%.3f s): dravin_to_mas %.3f s, SpatiaLite ST_Transform "
                "%.3f s; ratio %.2f\n",
                points, scan, dravin - scan, spatialite - scan, (spatialite - scan) / (dravin - scan));
    sqlite3_close(db);
    // The exported grid is removed only once the connection that used it is closed.
    std::remove(ntv2_path.c_str());
    return 0;
}
