// The extension in SQLite: loaded into a connection, every answer held to
// the bits dravin_grid_convert() gives for the same points, NULL, EMPTY and
// errors, grids kept and read again when their file changes, GeoPackage's
// trigger functions and extent, and 20 000 mutated blobs.
#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "blob_builder.h"
#include "dravin_grid.h"
#include "geometry_blob.h"
#include "grid_fixture.h"
#include "set_fixture.h"

using namespace dravin::sqlite;
using blobs::Bytes;
using blobs::Vertex;
using blobs::Wkb;

namespace {

// Runs the built extension inside SQLite and compares its answers with dravin_grid_convert()
// called directly. Grids writes the grid files once, and the Connection fixture gives each of its
// tests a fresh in-memory database with the module loaded. Most tests send one statement through
// one() and compare the Answer with what reference() computes from its own opening of the same
// file. Tests that need several steps of a statement, such as the file change and the mutated
// blobs, prepare it themselves. This second shift field makes grid b answer differently from grid
// a.
void otherField(double x, double y, double *dx, double *dy)
{
    *dx = -0.002 + 0.0001 * std::sin(x * 3);
    *dy = 0.001 + 0.0002 * std::cos(y * 2);
}

// Paths of the files the tests share: a and b cover the same area with different shifts, set is a
// grid set, and bad is too short to hold a header.
struct Grids {
    std::string a, b, bad, set;
    Grids()
    {
        a = fixture::writeTempFile("sqlite_a.grid", fixture::encode(fixture::makeGrid(4, 10, 14, 50, 53, true)));
        set = fixture::writeTempFile("sqlite_nested.set", set_fixture::encodeSet(set_fixture::nestedMembers()));
        b = fixture::writeTempFile("sqlite_b.grid",
                                   fixture::encode(fixture::makeGrid(3, 10, 14, 50, 53, true, otherField)));
        bad = fixture::writeTempFile("sqlite_bad.grid", std::string(40, '\0'));
    }
};

const Grids &grids()
{
    // Written at the first call and shared from then on, so tests must not change these files. The
    // test that replaces a grid works on a path of its own.
    static const Grids g;
    return g;
}

// The grid API's answer for the same points, opened on its own.
void reference(const std::string &path, int direction, std::vector<double> &x, std::vector<double> &y)
{
    int failure = 0;
    DravinGrid *grid = dravin_grid_open(path.c_str(), &failure);
    // A failed ASSERT leaves only this function. The caller goes on with x and y unconverted, so
    // its comparisons fail as well.
    ASSERT_NE(grid, nullptr);
    // Input and output are the same arrays, 8 bytes from one value to the next: the points passed
    // in are replaced by the expected answers.
    ASSERT_EQ(dravin_grid_convert(grid, direction, 0, x.size(), x.data(), 8, y.data(), 8, x.data(), 8, y.data(), 8,
                                  nullptr, 1, 1),
              DRAVIN_OK);
    dravin_grid_close(grid);
}

class Connection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // SQLite refuses sqlite3_load_extension() until the connection has allowed it.
        sqlite3_enable_load_extension(db_, 1);
        char *error = nullptr;
        // The null entry point makes SQLite work out the name from the module's file name, so
        // renaming the module would break the load.
        ASSERT_EQ(sqlite3_load_extension(db_, DRAVIN_SQLITE_MODULE, nullptr, &error), SQLITE_OK) << error;
    }
    // sqlite3_close() returns SQLITE_BUSY while a statement is still open, so this also catches
    // one that a test forgot to finalize.
    void TearDown() override { EXPECT_EQ(sqlite3_close(db_), SQLITE_OK); }

    // Runs sql with blob ?1 (if any) and text ?2, ?3...; one value back.
    struct Answer {
        // Stays SQLITE_NULL when the statement fails, so a test for a NULL result must check that
        // error is empty too.
        int type = SQLITE_NULL;
        std::vector<unsigned char> blob;
        double real = 0;
        sqlite3_int64 integer = 0;
        std::string error;
    };
    // The texts start at ?2 even when no blob is given. Results of the bind calls are not checked,
    // which lets callers pass a grid to SQL that has no ?2; SQLite just refuses that bind.
    Answer one(const std::string &sql, const std::vector<unsigned char> *blob = nullptr,
               const std::vector<std::string> &texts = {})
    {
        Answer a;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            a.error = sqlite3_errmsg(db_);
            return a;
        }
        if (blob != nullptr)
            sqlite3_bind_blob(stmt, 1, blob->data(), static_cast<int>(blob->size()), SQLITE_TRANSIENT);
        for (std::size_t i = 0; i < texts.size(); i++)
            sqlite3_bind_text(stmt, static_cast<int>(i + 2), texts[i].c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            // The type is taken before any value is read, because SQLite leaves it undefined once
            // a column has been converted.
            a.type = sqlite3_column_type(stmt, 0);
            if (a.type == SQLITE_BLOB) {
                const auto *p = static_cast<const unsigned char *>(sqlite3_column_blob(stmt, 0));
                // Copied here because SQLite owns the column's memory and sqlite3_finalize() frees
                // it.
                a.blob.assign(p, p + sqlite3_column_bytes(stmt, 0));
            }
            a.real = sqlite3_column_double(stmt, 0);
            a.integer = sqlite3_column_int64(stmt, 0);
        } else {
            a.error = sqlite3_errmsg(db_);
        }
        // Reached with and without a row, so a failed statement doesn't keep the connection from
        // closing.
        sqlite3_finalize(stmt);
        return a;
    }
    void exec(const std::string &sql)
    {
        char *error = nullptr;
        // As in any helper, a failed ASSERT ends exec() but not the test that called it.
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    }

    sqlite3 *db_ = nullptr;
};

struct Direction {
    const char *call;
    int direction;
};

// Points inside the grid, in its margin and beyond it.
std::vector<Vertex> spread()
{
    // Order matters to the callers, which pick points by index to build rings. The last two are
    // the ones outside: dravin_contains() is 0 left of x = 10, and y = 60 is far above the grid.
    return {{11.3, 51.2, 1, 2}, {10, 50, 3, 4}, {13.75, 52.75, 5, 6}, {12.1, 50.9, 7, 8}, {9.5, 51, 9, 10},
            {11, 60, 11, 12}};
}

// Each of four calls is tried on 32 blobs: four forms in two byte orders and four dimension sets.
// The expected vertices come from the same points converted through the grid API.
TEST_F(Connection, GeometryHasTheGridApisBitsInEveryDirectionAndForm)
{
    const Direction directions[] = {
        {"dravin_to_mas(?1, ?2)", DRAVIN_TO_MAS},
        {"dravin_to_gps(?1, ?2)", DRAVIN_TO_GPS_EXACT},  // exact by default
        {"dravin_to_gps(?1, ?2, 1)", DRAVIN_TO_GPS_EXACT},
        {"dravin_to_gps(?1, ?2, 0)", DRAVIN_TO_GPS},
    };
    const std::vector<Vertex> v = spread();
    std::vector<Bytes> forms;
    for (bool little : {true, false})
        for (const char *dims : {"", "ZM", "Z", "M"}) {
            const Wkb w{little, dims};
            const Bytes line = w.line(v);
            const Bytes multi = w.collection(6, {w.polygon({{v[0], v[1], v[2], v[0]}}), w.polygon({{v[3], v[4], v[5], v[3]}})});
            forms.push_back(blobs::geopackage(w.point(v[0]), 0, little));
            // The header has the opposite byte order to the WKB, and an envelope of eight doubles
            // whatever the dimensions, so box and vertices must each be written in their own
            // order.
            forms.push_back(blobs::geopackage(multi, 4, !little));
            forms.push_back(blobs::spatialite(w, 2, {v}));
            forms.push_back(w.collection(7, {w.point(v[3]), line}));
        }
    for (const Direction &d : directions)
        for (const Bytes &in : forms) {
            SCOPED_TRACE(d.call);
            const Answer a = one(std::string("SELECT ") + d.call, &in.data, {grids().a});
            ASSERT_EQ(a.type, SQLITE_BLOB) << a.error;
            // A conversion only overwrites values in place, so a different length would mean the
            // structure was rebuilt. The byte comparison below relies on equal lengths.
            ASSERT_EQ(a.blob.size(), in.data.size());
            const BlobLayout layout = read_layout(in.data.data(), in.data.size());
            const std::size_t n = layout.vertices;
            std::vector<double> x(n), y(n), gx(n), gy(n);
            read_vertices(in.data.data(), in.data.size(), layout, x.data(), y.data());
            // x and y start as the input's vertices and are replaced by the expected ones.
            reference(grids().a, d.direction, x, y);
            // The answer is read through a layout of its own rather than the input's, so it must
            // be a valid blob by itself.
            read_vertices(a.blob.data(), a.blob.size(), read_layout(a.blob.data(), a.blob.size()), gx.data(),
                          gy.data());
            for (std::size_t i = 0; i < n; i++) {
                EXPECT_EQ(gx[i], x[i]) << "vertex " << i;
                EXPECT_EQ(gy[i], y[i]) << "vertex " << i;
            }
            // Z, M and everything else but x, y and the box as they were.
            for (std::size_t i = 0; i < in.data.size(); i++) {
                // A byte may differ inside the 32-byte box, where there is one, or in the 16 bytes
                // of a vertex's x and y.
                bool moved = layout.has_box && i >= layout.box_offset && i < layout.box_offset + 32;
                for (std::size_t at : in.xy)
                    moved = moved || (i >= at && i < at + 16);
                if (!moved) {
                    ASSERT_EQ(a.blob[i], in.data[i]) << "byte " << i;
                }
            }
        }
}

TEST_F(Connection, NumbersHaveTheGridApisBits)
{
    // ?2 and ?3 are the coordinates and ?4 the grid, since one() binds texts from ?2 on. Leaving
    // out the last argument must mean the exact inverse, and 0 the single lookup.
    const struct {
        const char *x, *y;
        int direction;
    } calls[] = {
        {"dravin_to_mas_x(?2, ?3, ?4)", "dravin_to_mas_y(?2, ?3, ?4)", DRAVIN_TO_MAS},
        {"dravin_to_gps_x(?2, ?3, ?4)", "dravin_to_gps_y(?2, ?3, ?4)", DRAVIN_TO_GPS_EXACT},
        {"dravin_to_gps_x(?2, ?3, ?4, 0)", "dravin_to_gps_y(?2, ?3, ?4, 0)", DRAVIN_TO_GPS},
    };
    for (const auto &c : calls)
        for (const Vertex &p : spread()) {
            std::vector<double> x{p.x}, y{p.y};
            reference(grids().a, c.direction, x, y);
            char sx[40], sy[40];
            // 17 significant digits are enough to bring a double back exactly. The coordinates are
            // bound as text, so this also needs the functions to take numeric text.
            std::snprintf(sx, sizeof sx, "%.17g", p.x);
            std::snprintf(sy, sizeof sy, "%.17g", p.y);
            EXPECT_EQ(one(std::string("SELECT ") + c.x, nullptr, {sx, sy, grids().a}).real, x[0]) << c.x;
            EXPECT_EQ(one(std::string("SELECT ") + c.y, nullptr, {sx, sy, grids().a}).real, y[0]) << c.y;
        }
    EXPECT_EQ(one("SELECT dravin_contains(11.3, 51.2, ?2)", nullptr, {grids().a}).integer, 1);
    EXPECT_EQ(one("SELECT dravin_contains(9.5, 51.2, ?2)", nullptr, {grids().a}).integer, 0);
    const Wkb w;
    const std::vector<unsigned char> inside = w.line({{11, 51, 0, 0}, {12, 52, 0, 0}}).data;
    // The second vertex, at x = 15, is beyond the grid. One vertex outside is enough for the
    // answer 0.
    const std::vector<unsigned char> half = w.line({{11, 51, 0, 0}, {15, 52, 0, 0}}).data;
    EXPECT_EQ(one("SELECT dravin_contains(?1, ?2)", &inside, {grids().a}).integer, 1);
    EXPECT_EQ(one("SELECT dravin_contains(?1, ?2)", &half, {grids().a}).integer, 0);
}

// A grid set: each member's answer where it is the finest holding the
// point, outside them all the point itself.
TEST_F(Connection, GridSetHasTheGridApisBitsAcrossItsMembers)
{
    // A parent, a child and its grandchild on their edges, the overlap of
    // two siblings, both sides of the antimeridian, and outside.
    const std::vector<Vertex> v = {{0.5, 0.5, 0, 0},   {1, 1, 0, 0},       {2, 1.5, 0, 0},   {1.25, 1.5, 0, 0},
                                   {1.7, 1.3, 0, 0},   {1.5, 1.9, 0, 0},   {179.5, 0.2, 0, 0}, {-179.5, -0.2, 0, 0},
                                   {4.001, 2, 0, 0}, {5, 5, 0, 0}};
    const Wkb w;
    // All the points go in as one line, so a single call has to switch between members from vertex
    // to vertex.
    const Bytes line = blobs::geopackage(w.line(v), 0, true);
    const Direction directions[] = {{"dravin_to_mas(?1, ?2)", DRAVIN_TO_MAS},
                                    {"dravin_to_gps(?1, ?2)", DRAVIN_TO_GPS_EXACT},
                                    {"dravin_to_gps(?1, ?2, 0)", DRAVIN_TO_GPS}};
    for (const Direction &d : directions) {
        SCOPED_TRACE(d.call);
        const Answer a = one(std::string("SELECT ") + d.call, &line.data, {grids().set});
        ASSERT_EQ(a.type, SQLITE_BLOB) << a.error;
        std::vector<double> x, y, gx(v.size()), gy(v.size());
        for (const Vertex &p : v) {
            x.push_back(p.x);
            y.push_back(p.y);
        }
        // reference() overwrites x and y, so the inputs are kept to see which points moved.
        const std::vector<double> inX = x, inY = y;
        reference(grids().set, d.direction, x, y);
        read_vertices(a.blob.data(), a.blob.size(), read_layout(a.blob.data(), a.blob.size()), gx.data(), gy.data());
        // Counts the points whose expected answer differs from the input. Without it, a set that
        // converted nothing would still agree with itself.
        std::size_t moved = 0;
        for (std::size_t i = 0; i < v.size(); i++) {
            EXPECT_EQ(gx[i], x[i]) << "vertex " << i;
            EXPECT_EQ(gy[i], y[i]) << "vertex " << i;
            moved += x[i] != inX[i] || y[i] != inY[i];
        }
        // Ten points less the two outside: 8 must move, including those on member edges and on
        // both sides of the antimeridian.
        EXPECT_EQ(moved, v.size() - 2);  // the last two lie outside every member
    }
    std::vector<double> x{1.3}, y{1.3};
    reference(grids().set, DRAVIN_TO_MAS, x, y);
    EXPECT_EQ(one("SELECT dravin_to_mas_x(1.3, 1.3, ?2)", nullptr, {grids().set}).real, x[0]);
    EXPECT_EQ(one("SELECT dravin_to_mas_y(1.3, 1.3, ?2)", nullptr, {grids().set}).real, y[0]);
    // A point just past the antimeridian counts as inside.
    EXPECT_EQ(one("SELECT dravin_contains(-179.5, 0, ?2)", nullptr, {grids().set}).integer, 1);
    EXPECT_EQ(one("SELECT dravin_contains(5, 5, ?2)", nullptr, {grids().set}).integer, 0);
}

TEST_F(Connection, NullGivesNullAndEmptyGivesEmpty)
{
    const double nan = std::nan("");
    const Wkb w;
    // NULL as geometry, coordinate or exactness flag gives NULL without an error. A NULL grid is
    // treated differently: it is an error, as the next test but one shows.
    for (const char *sql : {"SELECT dravin_to_mas(NULL, ?2)", "SELECT dravin_to_gps(NULL, ?2)",
                            "SELECT dravin_to_gps(x'0101000000000000000000F03F0000000000000040', ?2, NULL)",
                            "SELECT dravin_contains(NULL, ?2)", "SELECT dravin_to_mas_x(NULL, 1, ?2)",
                            "SELECT dravin_to_gps_y(1, NULL, ?2)", "SELECT dravin_to_gps_x(1, 2, ?2, NULL)",
                            "SELECT dravin_contains(1, NULL, ?2)", "SELECT ST_MinX(NULL)", "SELECT ST_IsEmpty(NULL)"}) {
        const Answer a = one(sql, nullptr, {grids().a});
        EXPECT_EQ(a.type, SQLITE_NULL) << sql << ": " << a.error;
        // Needed beside the type check, since an Answer that failed also has the type SQLITE_NULL.
        EXPECT_EQ(a.error, "") << sql;
    }
    // Four ways to be empty: flagged in the GeoPackage header, no parts, no vertices, and NaN
    // coordinates. Both conversions must return the very bytes they were given.
    for (const Bytes &empty : {blobs::geopackage(w.point({nan, nan, 0, 0}), 0, true, true), w.collection(7, {}),
                               w.line({}), w.point({nan, nan, 0, 0})}) {
        EXPECT_EQ(one("SELECT dravin_to_mas(?1, ?2)", &empty.data, {grids().a}).blob, empty.data);
        EXPECT_EQ(one("SELECT dravin_to_gps(?1, ?2)", &empty.data, {grids().a}).blob, empty.data);
        EXPECT_EQ(one("SELECT dravin_contains(?1, ?2)", &empty.data, {grids().a}).integer, 0);
        EXPECT_EQ(one("SELECT ST_IsEmpty(?1)", &empty.data).integer, 1);
        EXPECT_EQ(one("SELECT ST_MinX(?1)", &empty.data).type, SQLITE_NULL);
    }
}

TEST_F(Connection, ErrorsSayWhy)
{
    const Wkb w;
    const std::vector<unsigned char> point = w.point({11.3, 51.2, 0, 0}).data;
    // Only x is NaN, in the second vertex. That is an error, unlike a point whose x and y are both
    // NaN, and the message counts vertices from 1.
    const std::vector<unsigned char> nan_x = w.line({{11, 51, 0, 0}, {std::nan(""), 51, 0, 0}}).data;
    // One byte short: 20 of a point's 21 bytes, so the last coordinate is cut.
    const std::vector<unsigned char> cut(point.begin(), point.end() - 1);
    // The load errors are built with dravin_failure_text(), so the extension has to pass on the
    // library's own wording, after the path where the row includes it.
    const struct {
        const char *sql;
        const std::vector<unsigned char> *blob;
        std::string grid;
        std::string error;
    } rows[] = {
        {"SELECT dravin_to_mas('POINT(1 2)', ?2)", nullptr, grids().a, "not a blob"},
        {"SELECT dravin_to_mas(?1, ?2)", &cut, grids().a, "malformed geometry: blob ends inside a point"},
        {"SELECT dravin_to_mas(?1, ?2)", &nan_x, grids().a, "not a number (vertex 2)"},
        {"SELECT dravin_to_mas(?1, NULL)", &point, "", "no grid given"},
        {"SELECT dravin_to_mas(?1, ?2)", &point, "", "no grid given"},
        {"SELECT dravin_to_mas(?1, ?2)", &point, "/nonexistent/x.grid",
         std::string("could not load grid \"/nonexistent/x.grid\": ") + dravin_failure_text(DRAVIN_LOAD_CANNOT_OPEN)},
        {"SELECT dravin_to_gps(?1, ?2)", &point, grids().bad,
         "could not load grid \"" + grids().bad + "\": " + dravin_failure_text(DRAVIN_LOAD_HEADER_TRUNCATED)},
        {"SELECT dravin_to_mas_x('a', 2, ?2)", nullptr, grids().a, "not a number"},
        {"SELECT dravin_contains(1, 2, ?2)", nullptr, "/tmp", dravin_failure_text(DRAVIN_LOAD_NOT_REGULAR_FILE)},
        {"SELECT ST_MinX(?1)", &cut, "", "malformed geometry"},
    };
    for (const auto &row : rows) {
        const Answer a = one(row.sql, row.blob, {row.grid});
        // A substring is enough, which leaves the extension free to put a function name or other
        // text around the reason.
        EXPECT_NE(a.error.find(row.error), std::string::npos) << row.sql << ": " << a.error;
    }
}

TEST_F(Connection, GridIsKeptForAStatementAndReadAgainWhenItsFileChanges)
{
    const std::string path = fixture::writeTempFile("sqlite_changing.grid", "");
    // Copies a grid beside the path and renames it over. The rename swaps the file in one step, so
    // nobody sees it half written, and a file already open keeps its old contents.
    auto install = [&](const std::string &from) {
        // A new file renamed into place, as a careful writer does.
        const std::string next = path + ".new";
        std::FILE *in = std::fopen(from.c_str(), "rb");
        std::FILE *out = std::fopen(next.c_str(), "wb");
        // The ASSERTs in here return from the lambda, not from the test.
        ASSERT_TRUE(in && out);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            std::fwrite(buffer, 1, n, out);
        // Closed before the rename, because buffered bytes reach the file only then.
        std::fclose(in);
        std::fclose(out);
        ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
    };
    auto expected = [](const std::string &grid) {
        std::vector<double> x{11.3}, y{51.2};
        reference(grid, DRAVIN_TO_MAS, x, y);
        return x[0];
    };
    const double a = expected(grids().a), b = expected(grids().b);
    // If both grids gave the same value, the checks below would hold whether or not the file was
    // read again.
    ASSERT_NE(a, b);

    install(grids().a);
    sqlite3_stmt *stmt = nullptr;
    // Two rows make the function run twice in one statement, and the file is replaced between the
    // two steps. The path is bound once and keeps its value over sqlite3_reset().
    ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT dravin_to_mas_x(11.3, 51.2, ?1) FROM (VALUES (1), (2))", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_double(stmt, 0), a);
    install(grids().b);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The second row must still use the grid the statement began with, or one query could mix two
    // grids in its result.
    EXPECT_EQ(sqlite3_column_double(stmt, 0), a) << "the grid changed within one statement";
    // A reset ends the run, so the next step starts a new one, and the file is checked again.
    sqlite3_reset(stmt);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_double(stmt, 0), b) << "the changed file was not read again";
    sqlite3_finalize(stmt);

    // A broken file in the same place must give an error rather than the grid kept from before.
    // Once a good file is back the path must work again, so a failure may not be remembered.
    install(grids().bad);
    const Answer bad = one("SELECT dravin_to_mas_x(11.3, 51.2, ?2)", nullptr, {path});
    EXPECT_NE(bad.error.find(dravin_failure_text(DRAVIN_LOAD_HEADER_TRUNCATED)), std::string::npos) << bad.error;
    install(grids().a);
    EXPECT_EQ(one("SELECT dravin_to_mas_x(11.3, 51.2, ?2)", nullptr, {path}).real, a);
}

// Ignores its arguments, so a result of 42 can only come from this function.
void fixed_42(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int(ctx, 42);
}

TEST_F(Connection, GeoPackageTriggerFunctionsAndExtent)
{
    const Wkb w;
    // The builder fills the envelope with zeros, while the expected bounds are 11 to 12.5 and 50.5
    // to 51. The answers must therefore come from the vertices, not from the stored box.
    const Bytes line = blobs::geopackage(w.line({{11, 51, 0, 0}, {12.5, 50.5, 0, 0}}), 1, true);
    const Bytes point = blobs::geopackage(Wkb{false, "Z"}.point({10.5, 52, 3, 0}), 0, false);
    EXPECT_EQ(one("SELECT ST_IsEmpty(?1)", &line.data).integer, 0);
    EXPECT_EQ(one("SELECT ST_MinX(?1)", &line.data).real, 11);
    EXPECT_EQ(one("SELECT ST_MaxX(?1)", &line.data).real, 12.5);
    EXPECT_EQ(one("SELECT ST_MinY(?1)", &line.data).real, 50.5);
    EXPECT_EQ(one("SELECT ST_MaxY(?1)", &point.data).real, 52);

    // The table name has a space and the column name has quotes, so the function has to quote
    // identifiers in the SQL it builds. The bounds start at 0 and 1 to show that they are
    // replaced.
    exec("CREATE TABLE gpkg_contents (table_name TEXT PRIMARY KEY, min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, "
         "max_y DOUBLE);"
         "CREATE TABLE gpkg_geometry_columns (table_name TEXT, column_name TEXT);"
         "INSERT INTO gpkg_contents VALUES ('my layer', 0, 0, 0, 0), ('none', 1, 1, 1, 1);"
         "INSERT INTO gpkg_geometry_columns VALUES ('my layer', 'the \"geom\"'), ('none', 'g');"
         "CREATE TABLE \"my layer\" (fid INTEGER PRIMARY KEY, \"the \"\"geom\"\"\" BLOB);"
         "CREATE TABLE none (fid INTEGER PRIMARY KEY, g BLOB);"
         "INSERT INTO \"my layer\" VALUES (1, NULL), (2, x'47500011010000000101000000000000000000F87F000000000000F87F');");
    sqlite3_stmt *insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, "INSERT INTO \"my layer\" VALUES (NULL, ?1)", -1, &insert, nullptr), SQLITE_OK);
    for (const Bytes *b : {&line, &point}) {
        // SQLITE_STATIC makes SQLite use the caller's bytes without copying them, which works
        // because line and point outlive the statement.
        sqlite3_bind_blob(insert, 1, b->data.data(), static_cast<int>(b->data.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // A statement that has been stepped must be reset before it can be bound again.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const Answer extent = one("SELECT dravin_gpkg_extent('my layer')");
    // Four rows are in the table but only the line and the point count; the NULL and the second
    // row's blob add nothing.
    EXPECT_EQ(extent.integer, 2) << extent.error;
    // Joining with || gives NULL if any side is NULL, so a TEXT result shows that all four bounds
    // are set.
    EXPECT_EQ(one("SELECT min_x || ' ' || min_y || ' ' || max_x || ' ' || max_y FROM gpkg_contents "
                  "WHERE table_name = 'my layer'").type, SQLITE_TEXT);
    // The line spans 11 to 12.5 by 50.5 to 51 and the point is at 10.5, 52, so the union is 10.5
    // to 12.5 by 50.5 to 52. Bounds widened from the old 0 would have kept min x at 0.
    EXPECT_EQ(one("SELECT min_x FROM gpkg_contents WHERE table_name = 'my layer'").real, 10.5);
    EXPECT_EQ(one("SELECT min_y FROM gpkg_contents WHERE table_name = 'my layer'").real, 50.5);
    EXPECT_EQ(one("SELECT max_x FROM gpkg_contents WHERE table_name = 'my layer'").real, 12.5);
    EXPECT_EQ(one("SELECT max_y FROM gpkg_contents WHERE table_name = 'my layer'").real, 52);
    EXPECT_EQ(one("SELECT dravin_gpkg_extent('none')").integer, 0);
    // A layer with no geometry gets NULL bounds in place of the old 1, not a box of zeros.
    EXPECT_EQ(one("SELECT min_x FROM gpkg_contents WHERE table_name = 'none'").type, SQLITE_NULL);
    EXPECT_NE(one("SELECT dravin_gpkg_extent('absent')").error.find("not in gpkg_geometry_columns"),
              std::string::npos);

    // A connection with its own ST_MinX (GDAL's, SpatiaLite's) keeps it.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &other), SQLITE_OK);
    // Registered before the module is loaded, since the point is that loading leaves an existing
    // function in place.
    sqlite3_create_function(other, "ST_MinX", 1, SQLITE_UTF8, nullptr, fixed_42, nullptr, nullptr);
    sqlite3_enable_load_extension(other, 1);
    ASSERT_EQ(sqlite3_load_extension(other, DRAVIN_SQLITE_MODULE, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    // ST_MinX keeps answering 42 while ST_MaxX, which this connection lacked, comes from the
    // module: the choice is made function by function.
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT ST_MinX(1), ST_MaxX(?1)", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_blob(stmt, 1, line.data.data(), static_cast<int>(line.data.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 42);
    EXPECT_EQ(sqlite3_column_double(stmt, 1), 12.5);
    sqlite3_finalize(stmt);
    sqlite3_close(other);
}

// Forged blobs through the SQL function: each comes back as an error or as
// a blob of its own size, never a crash (the sanitizer builds run this).
TEST_F(Connection, TwentyThousandMutatedBlobsGiveErrorsNeverACrash)
{
    // Twelve seeds come from the builders, three for each pair of byte order and dimensions, and a
    // thirteenth is given as bytes.
    std::vector<std::vector<unsigned char>> seeds;
    for (bool little : {true, false})
        for (const char *dims : {"", "ZM"}) {
            const Wkb w{little, dims};
            const std::vector<Vertex> v = spread();
            const Bytes multi = w.collection(6, {w.polygon({{v[0], v[1], v[2], v[0]}})});
            seeds.push_back(blobs::geopackage(multi, 4, little).data);
            seeds.push_back(blobs::spatialite(w, 5, {v, v}).data);
            seeds.push_back(w.collection(7, {w.point(v[3]), w.line(v), w.collection(4, {w.point(v[1])})}).data);
        }
    seeds.push_back(blobs::hex("0001E6100000000000000000F03F00000000000000400000000000001C4000000000000020407CFA4D0F000400"
                               "0000000000000000F03F000000000000004000000000000022400000000000002A4000000040000000400000"
                               "803F0000000000002C4000000040000000400000803F0000000000002E400000000000001C400000000000"
                               "00204000000000000028400000000000003040FE"));
    // The seed is fixed and the draws use % rather than a library distribution, so each run makes
    // the same blobs and a failure can be repeated.
    std::mt19937_64 random(20240101);
    // Counts at the edges of 32 bits, where a size computed too narrowly would wrap, beside small
    // ones that may still fit. 0x69 is also the byte that marks a SpatiaLite part.
    const std::uint32_t counts[] = {0, 1, 2, 3, 0x7FFFFFFF, 0xFFFFFFFF, 0x01000000, 1000, 0x69};
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT dravin_to_mas(?1, ?2)", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_text(stmt, 2, grids().a.c_str(), -1, SQLITE_TRANSIENT);
    int errors = 0, converted = 0;
    for (int i = 0; i < 20000; i++) {
        std::vector<unsigned char> blob = seeds[random() % seeds.size()];
        // One to three edits. The loop stops at an empty blob, because random() % blob.size()
        // would then divide by zero.
        for (int edits = 1 + static_cast<int>(random() % 3); edits > 0 && !blob.empty(); edits--) {
            const std::size_t at = random() % blob.size();
            switch (random() % 4) {
            case 0:
                blob[at] ^= static_cast<unsigned char>(1u << (random() % 8));
                break;
            case 1: {
                const std::uint32_t c = counts[random() % (sizeof counts / sizeof counts[0])];
                // The byte order is drawn anew for each byte, so mixtures of both occur as well.
                // Near the end, only the bytes that still fit are written.
                for (std::size_t k = 0; k < 4 && at + k < blob.size(); k++)
                    blob[at + k] = static_cast<unsigned char>(c >> (8 * ((random() & 1) ? k : 3 - k)));
                break;
            }
            case 2:
                // at can be 0, which leaves an empty blob.
                blob.resize(at);
                break;
            default:
                blob.insert(blob.begin() + static_cast<std::ptrdiff_t>(at), blob.begin(),
                            blob.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(at, 24)));
            }
        }
        // An empty vector may have a null data(), which SQLite would bind as NULL. The pointer to
        // "" makes it a blob of length zero, so the reader is still called.
        sqlite3_bind_blob(stmt, 1, blob.empty() ? "" : reinterpret_cast<const char *>(blob.data()),
                          static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            // A conversion that succeeds must return as many bytes as it got, however the blob was
            // changed.
            ASSERT_EQ(sqlite3_column_bytes(stmt, 0), static_cast<int>(blob.size()));
            converted++;
        } else {
            // Any other code, such as out of memory from a forged count, fails the test; only an
            // ordinary function error is accepted.
            ASSERT_EQ(rc, SQLITE_ERROR);
            errors++;
        }
        // Needed after errors too: without it the next bind would be refused. The grid bound to ?2
        // stays.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    EXPECT_EQ(errors + converted, 20000);
    // The two lower limits keep the test from passing emptily, with mutations that all fail at
    // once or that hardly break anything.
    EXPECT_GT(errors, 10000);  // most mutations break a blob
    EXPECT_GT(converted, 100);  // and some leave one well formed
}

TEST(Module, ShowsOnlyItsEntryPoint)
{
    // RTLD_NOW resolves the module's functions at once, so one it lacks fails here and not at its
    // first call. RTLD_LOCAL keeps its symbols from serving other modules.
    void *module = dlopen(DRAVIN_SQLITE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_NE(dlsym(module, "sqlite3_dravinsqlite_init"), nullptr);
    for (const char *hidden : {"dravin_grid_open", "dravin_grid_convert", "dravin_failure_text", "sqlite3_api",
                               "dravin_grid_file_open"})
        EXPECT_EQ(dlsym(module, hidden), nullptr) << hidden;
    dlclose(module);
}

}  // namespace
