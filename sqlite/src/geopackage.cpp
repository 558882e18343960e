// geopackage.cpp -- what a GeoPackage needs beside the conversions: the
// functions its R-tree triggers call, and its layer extent made again.
#include <cstring>

#include "functions.h"
#include "geometry_blob.h"

namespace dravin::sqlite {
namespace {

// The blob's box, or false when the answer is NULL (NULL, empty) or after
// an error is set.
bool box_of(sqlite3_context *ctx, sqlite3_value *value, double box[4], bool &empty)
{
    // A false return has three meanings. Callers tell an empty geometry by this flag; for a NULL
    // value or a reported error it stays false and they must leave the result alone.
    empty = false;
    // Nothing is set on ctx here, and SQLite takes a function that sets no result as returning
    // NULL.
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return false;
    if (sqlite3_value_type(value) != SQLITE_BLOB) {
        sqlite3_result_error(ctx, "the geometry is not a blob (GeoPackage, SpatiaLite or WKB)", -1);
        return false;
    }
    const char *error = nullptr;
    const auto *blob = static_cast<const unsigned char *>(sqlite3_value_blob(value));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
    if (blob_box(blob, size, box, &error))
        return true;
    // blob_box() also returns false for a well-formed geometry without vertices, so only a
    // non-null error means a malformed blob.
    if (error != nullptr) {
        char *message = sqlite3_mprintf("malformed geometry: %s", error);
        sqlite3_result_error(ctx, message != nullptr ? message : "malformed geometry", -1);
        // sqlite3_result_error() keeps its own copy of the text, so the message can be freed at
        // once; freeing null does nothing.
        sqlite3_free(message);
    } else {
        empty = true;
    }
    return false;
}

// When neither branch runs, the result is the NULL or the error that box_of() left.
void is_empty(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double box[4];
    bool empty;
    if (box_of(ctx, argv[0], box, empty))
        sqlite3_result_int(ctx, 0);
    else if (empty)
        sqlite3_result_int(ctx, 1);
}

// Index picks from blob_box()'s order: x min, x max, y min, y max. An empty geometry sets no
// result and so gives NULL.
template <int Index>
void box_side(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double box[4];
    bool empty;
    if (box_of(ctx, argv[0], box, empty))
        sqlite3_result_double(ctx, box[Index]);
}

// dravin_gpkg_extent(table): the layer's min_x, min_y, max_x and max_y in
// gpkg_contents made from its geometries (NULL when it has none); returns
// how many geometries were measured.
void gpkg_extent(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ::sqlite3 *db = sqlite3_context_db_handle(ctx);
    const auto *table = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    if (table == nullptr)
        return sqlite3_result_error(ctx, "dravin_gpkg_extent: no table given", -1);

    sqlite3_stmt *stmt = nullptr;
    char *column = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT column_name FROM gpkg_geometry_columns WHERE table_name = ?1", -1,
                                &stmt, nullptr);
    if (rc == SQLITE_OK) {
        // SQLITE_STATIC makes no copy: the text belongs to argv[0], which outlives the statement.
        sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            // The column text belongs to the statement and is gone once that is finalized, so the
            // name is copied first.
            column = sqlite3_mprintf("%s", reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            rc = column != nullptr ? SQLITE_OK : SQLITE_NOMEM;
        } else if (rc == SQLITE_DONE) {
            sqlite3_finalize(stmt);
            char *message = sqlite3_mprintf("dravin_gpkg_extent: \"%s\" is not in gpkg_geometry_columns", table);
            sqlite3_result_error(ctx, message != nullptr ? message : "dravin_gpkg_extent: no such layer", -1);
            sqlite3_free(message);
            return;
        }
    }
    sqlite3_finalize(stmt);
    // Cleared because the finalize after the loop also runs when the second prepare is skipped;
    // finalizing null does nothing.
    stmt = nullptr;

    double extent[4] = {0, 0, 0, 0};
    sqlite3_int64 measured = 0;
    if (rc == SQLITE_OK) {
        // %w doubles any double quote inside a name, so a table called a"b becomes "a""b" and
        // stays one identifier.
        char *sql = sqlite3_mprintf("SELECT \"%w\" FROM \"%w\" WHERE \"%w\" IS NOT NULL", column, table, column);
        rc = sql != nullptr ? sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) : SQLITE_NOMEM;
        sqlite3_free(sql);
    }
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        double box[4];
        bool empty;
        if (!box_of(ctx, sqlite3_column_value(stmt, 0), box, empty)) {
            if (empty) {
                // The loop goes on only from SQLITE_OK, and rc holds SQLITE_ROW here. Empty
                // geometries are neither measured nor counted.
                rc = SQLITE_OK;
                continue;
            }
            sqlite3_finalize(stmt);
            sqlite3_free(column);
            return;  // the error is set
        }
        // The first box replaces the zeros; otherwise a layer spanning x 5 to 9 would get a
        // minimum of 0.
        if (measured++ == 0)
            std::memcpy(extent, box, sizeof extent);
        extent[0] = box[0] < extent[0] ? box[0] : extent[0];
        extent[1] = box[1] > extent[1] ? box[1] : extent[1];
        extent[2] = box[2] < extent[2] ? box[2] : extent[2];
        extent[3] = box[3] > extent[3] ? box[3] : extent[3];
        rc = SQLITE_OK;
    }
    // SQLITE_DONE is the normal end of the rows; any other code skips the update and is reported
    // at the end.
    if (rc == SQLITE_DONE)
        rc = SQLITE_OK;
    sqlite3_finalize(stmt);
    stmt = nullptr;
    sqlite3_free(column);

    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db,
                                "UPDATE gpkg_contents SET min_x = ?2, min_y = ?3, max_x = ?4, max_y = ?5 "
                                "WHERE table_name = ?1",
                                -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
        // The extent is in box order but the parameters are not: i = 1 binds ?3, min_y, from
        // extent[2].
        const int order[4] = {0, 2, 1, 3};  // min_x, min_y, max_x, max_y
        for (int i = 0; i < 4; i++)
            if (measured > 0)
                sqlite3_bind_double(stmt, 2 + i, extent[order[i]]);
            else
                sqlite3_bind_null(stmt, 2 + i);
        rc = sqlite3_step(stmt);
        // An UPDATE that matches no row also ends in SQLITE_DONE, so the count is still returned.
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        char *message = sqlite3_mprintf("dravin_gpkg_extent: %s", sqlite3_errmsg(db));
        sqlite3_result_error(ctx, message != nullptr ? message : "dravin_gpkg_extent failed", -1);
        sqlite3_free(message);
        return;
    }
    sqlite3_result_int64(ctx, measured);
}

struct Function {
    const char *name;
    void (*call)(sqlite3_context *, int, sqlite3_value **);
};

// Each template index must match the box order, so ST_MaxX takes 1 and ST_MinY takes 2.
const Function kTriggerFunctions[] = {
    {"ST_IsEmpty", is_empty}, {"ST_MinX", box_side<0>}, {"ST_MaxX", box_side<1>},
    {"ST_MinY", box_side<2>}, {"ST_MaxY", box_side<3>},
};

// True when the connection already has a one-argument function of that
// name (GDAL's or SpatiaLite's): it is then left as it is.
bool has_function(::sqlite3 *db, const char *name)
{
    // Preparing is enough to resolve the name and argument count, so the function is never run.
    // The name goes in unquoted, which suits the fixed names in kTriggerFunctions.
    char *sql = sqlite3_mprintf("SELECT %s(NULL)", name);
    if (sql == nullptr)
        return false;
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    sqlite3_finalize(stmt);
    sqlite3_free(sql);
    return rc == SQLITE_OK;
}

}  // namespace

int register_geopackage(::sqlite3 *db)
{
    // SQLITE_INNOCUOUS lets triggers call these functions even when the connection does not trust
    // its schema.
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (const Function &f : kTriggerFunctions) {
        if (has_function(db, f.name))
            continue;
        const int rc = sqlite3_create_function_v2(db, f.name, 1, pure, nullptr, f.call, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    // Registered without the pure flags, since it reads tables and updates gpkg_contents: its
    // result depends on more than its argument.
    return sqlite3_create_function_v2(db, "dravin_gpkg_extent", 1, SQLITE_UTF8, nullptr, gpkg_extent, nullptr,
                                      nullptr, nullptr);
}

}  // namespace dravin::sqlite
