// conversions.cpp -- dravin_to_mas, dravin_to_gps and dravin_contains on
// geometry blobs and on plain numbers.  Every point goes through
// dravin_grid_convert() or dravin_grid_contains(): inside the grid's
// defined area only; elsewhere a point passes through unchanged.
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "functions.h"
#include "geometry_blob.h"

namespace dravin::sqlite {
namespace {

GridCache *cache_of(sqlite3_context *ctx)
{
    return static_cast<GridCache *>(sqlite3_user_data(ctx));
}

void error(sqlite3_context *ctx, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char *message = sqlite3_vmprintf(format, args);
    va_end(args);
    if (message == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    sqlite3_result_error(ctx, message, -1);
    sqlite3_free(message);
}

// to_gps's exact argument, if given: 0 asks for one lookup instead of the
// exact inverse.  False when the answer is NULL (a NULL exact).
bool exact_argument(int argc, sqlite3_value **argv, int arg, int &direction)
{
    if (direction != DRAVIN_TO_GPS_EXACT || argc <= arg)
        return true;
    if (sqlite3_value_type(argv[arg]) == SQLITE_NULL)
        return false;
    if (sqlite3_value_int(argv[arg]) == 0)
        direction = DRAVIN_TO_GPS;
    return true;
}

// Converts n points of x and y in place; false after an error is set (the
// exact inverse not converging, numbered from 1).
bool convert(sqlite3_context *ctx, const DravinGrid *grid, int direction, double *x, double *y, std::uint64_t n)
{
    signed char one;
    signed char *status = nullptr;
    if (direction == DRAVIN_TO_GPS_EXACT) {
        status = n == 1 ? &one : static_cast<signed char *>(sqlite3_malloc64(n));
        if (status == nullptr) {
            sqlite3_result_error_nomem(ctx);
            return false;
        }
    }
    const int rc = dravin_grid_convert(grid, direction, 0, n, x, 8, y, 8, x, 8, y, 8, status, 1, 1);
    bool ok = rc == DRAVIN_OK;
    if (!ok)
        sqlite3_result_error(ctx, "the grid library refused a conversion's arguments", -1);
    for (std::uint64_t i = 0; ok && status != nullptr && i < n; i++)
        if (status[i] == DRAVIN_POINT_NOT_CONVERGED) {
            error(ctx, "exact inverse did not converge at vertex %llu; the last point reached is (%.17g, %.17g)",
                  static_cast<unsigned long long>(i + 1), x[i], y[i]);
            ok = false;
        }
    if (status != &one)
        sqlite3_free(status);
    return ok;
}

// The vertices of a geometry argument, read into x and y (a small buffer,
// or an allocation freed with the object).
class Vertices {
public:
    ~Vertices()
    {
        if (x_ != local_)
            sqlite3_free(x_);
    }

    // False after an error is set; empty() is then meaningless.
    bool read(sqlite3_context *ctx, sqlite3_value *value)
    {
        if (sqlite3_value_type(value) != SQLITE_BLOB) {
            sqlite3_result_error(ctx, "the geometry is not a blob (GeoPackage, SpatiaLite or WKB)", -1);
            return false;
        }
        blob_ = static_cast<const unsigned char *>(sqlite3_value_blob(value));
        size_ = static_cast<std::size_t>(sqlite3_value_bytes(value));
        if (blob_ == nullptr && size_ > 0) {
            sqlite3_result_error_nomem(ctx);
            return false;
        }
        layout_ = read_layout(blob_, size_);
        if (layout_.error != nullptr) {
            error(ctx, "malformed geometry: %s", layout_.error);
            return false;
        }
        if (layout_.empty)
            return true;
        const std::uint64_t n = layout_.vertices;
        if (n > sizeof local_ / sizeof local_[0] / 2) {
            x_ = static_cast<double *>(sqlite3_malloc64(n * 2 * sizeof(double)));
            if (x_ == nullptr) {
                sqlite3_result_error_nomem(ctx);
                return false;
            }
        }
        y_ = x_ + n;
        read_vertices(blob_, size_, layout_, x_, y_);
        for (std::uint64_t i = 0; i < n; i++)
            if (std::isnan(x_[i]) || std::isnan(y_[i])) {
                error(ctx, "a coordinate is not a number (vertex %llu)", static_cast<unsigned long long>(i + 1));
                return false;
            }
        return true;
    }

    bool empty() const { return layout_.empty; }
    std::uint64_t count() const { return layout_.vertices; }
    double *x() { return x_; }
    double *y() { return y_; }

    // The blob again with x and y in place of its vertices, as the result.
    void result(sqlite3_context *ctx)
    {
        // A small blob is made on the stack and copied by SQLite, which
        // takes the connection's own fast allocator for it.
        unsigned char local[256];
        auto *copy = size_ <= sizeof local ? local : static_cast<unsigned char *>(sqlite3_malloc64(size_));
        if (copy == nullptr) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        std::memcpy(copy, blob_, size_);
        if (const char *why = write_vertices(copy, size_, layout_, x_, y_)) {
            if (copy != local)
                sqlite3_free(copy);
            error(ctx, "cannot write the converted geometry: %s", why);
            return;
        }
        if (copy == local)
            sqlite3_result_blob64(ctx, copy, size_, SQLITE_TRANSIENT);
        else
            sqlite3_result_blob64(ctx, copy, size_, sqlite3_free);
    }

private:
    const unsigned char *blob_ = nullptr;
    std::size_t size_ = 0;
    BlobLayout layout_;
    double local_[64];
    double *x_ = local_;
    double *y_ = local_;
};

template <int Direction>
void convert_geometry(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    int direction = Direction;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || !exact_argument(argc, argv, 2, direction))
        return sqlite3_result_null(ctx);
    const DravinGrid *grid = grid_argument(ctx, cache_of(ctx), argv[1], 1);
    if (grid == nullptr)
        return;
    Vertices v;
    if (!v.read(ctx, argv[0]))
        return;
    if (v.empty())
        return sqlite3_result_value(ctx, argv[0]);
    if (convert(ctx, grid, direction, v.x(), v.y(), v.count()))
        v.result(ctx);
}

// 1 when the grid converts every vertex; an empty geometry has none: 0.
void contains_geometry(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const DravinGrid *grid = grid_argument(ctx, cache_of(ctx), argv[1], 1);
    if (grid == nullptr)
        return;
    Vertices v;
    if (!v.read(ctx, argv[0]))
        return;
    unsigned char inside[256];
    for (std::uint64_t first = 0; first < v.count(); first += sizeof inside) {
        const std::uint64_t n = v.count() - first < sizeof inside ? v.count() - first : sizeof inside;
        if (dravin_grid_contains(grid, n, v.x() + first, 8, v.y() + first, 8, inside, 1, 1) != DRAVIN_OK)
            return sqlite3_result_error(ctx, "the grid library refused a conversion's arguments", -1);
        for (std::uint64_t i = 0; i < n; i++)
            if (!inside[i])
                return sqlite3_result_int(ctx, 0);
    }
    sqlite3_result_int(ctx, v.empty() ? 0 : 1);
}

// x and y from the first two arguments; false when the answer is NULL or
// after an error is set.
bool numbers(sqlite3_context *ctx, sqlite3_value **argv, double &x, double &y)
{
    for (int i = 0; i < 2; i++) {
        const int type = sqlite3_value_numeric_type(argv[i]);
        if (type == SQLITE_NULL)
            return sqlite3_result_null(ctx), false;
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
            return sqlite3_result_error(ctx, "a coordinate is not a number", -1), false;
    }
    x = sqlite3_value_double(argv[0]);
    y = sqlite3_value_double(argv[1]);
    if (std::isnan(x) || std::isnan(y))
        return sqlite3_result_error(ctx, "a coordinate is not a number", -1), false;
    return true;
}

// dravin_to_mas_x(x, y, grid) and the like: one axis of the converted point.
template <int Direction, int Axis>
void convert_number(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    int direction = Direction;
    double x, y;
    if (!numbers(ctx, argv, x, y))
        return;
    if (!exact_argument(argc, argv, 3, direction))
        return sqlite3_result_null(ctx);
    const DravinGrid *grid = grid_argument(ctx, cache_of(ctx), argv[2], 2);
    if (grid != nullptr && convert(ctx, grid, direction, &x, &y, 1))
        sqlite3_result_double(ctx, Axis == 0 ? x : y);
}

void contains_number(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double x, y;
    if (!numbers(ctx, argv, x, y))
        return;
    const DravinGrid *grid = grid_argument(ctx, cache_of(ctx), argv[2], 2);
    if (grid == nullptr)
        return;
    unsigned char inside = 0;
    if (dravin_grid_contains(grid, 1, &x, 0, &y, 0, &inside, 1, 1) != DRAVIN_OK)
        return sqlite3_result_error(ctx, "the grid library refused a conversion's arguments", -1);
    sqlite3_result_int(ctx, inside != 0);
}

struct Function {
    const char *name;
    int args;
    void (*call)(sqlite3_context *, int, sqlite3_value **);
};

const Function kFunctions[] = {
    {"dravin_to_mas", 2, convert_geometry<DRAVIN_TO_MAS>},
    {"dravin_to_gps", 2, convert_geometry<DRAVIN_TO_GPS_EXACT>},
    {"dravin_to_gps", 3, convert_geometry<DRAVIN_TO_GPS_EXACT>},
    {"dravin_contains", 2, contains_geometry},
    {"dravin_to_mas_x", 3, convert_number<DRAVIN_TO_MAS, 0>},
    {"dravin_to_mas_y", 3, convert_number<DRAVIN_TO_MAS, 1>},
    {"dravin_to_gps_x", 3, convert_number<DRAVIN_TO_GPS_EXACT, 0>},
    {"dravin_to_gps_x", 4, convert_number<DRAVIN_TO_GPS_EXACT, 0>},
    {"dravin_to_gps_y", 3, convert_number<DRAVIN_TO_GPS_EXACT, 1>},
    {"dravin_to_gps_y", 4, convert_number<DRAVIN_TO_GPS_EXACT, 1>},
    {"dravin_contains", 3, contains_number},
};

}  // namespace

int register_conversions(::sqlite3 *db, GridCache *cache)
{
    for (const Function &f : kFunctions) {
        grid_cache_ref(cache);
        // Not deterministic: the answer follows a file.
        const int rc = sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8, cache, f.call, nullptr,
                                                  nullptr, grid_cache_unref);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

}  // namespace dravin::sqlite
