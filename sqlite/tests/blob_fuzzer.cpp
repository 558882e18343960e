// Fuzz target: any bytes as a geometry blob.  The reader either refuses
// them or takes them apart; then the vertices are converted, written back
// into a copy, and the copy must read again as the same kind of blob with
// the vertices that were written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dravin_grid.h"
#include "geometry_blob.h"
#include "grid_fixture.h"

using namespace dravin::sqlite;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const DravinGrid *grid()
{
    static DravinGrid *g = [] {
        const std::string bytes = fixture::encode(fixture::makeGrid(4, 10, 14, 50, 53, true));
        int failure = 0;
        return dravin_grid_open_memory(bytes.data(), bytes.size(), &failure);
    }();
    return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const BlobLayout layout = read_layout(data, size);
    if (layout.error != nullptr || layout.empty)
        return 0;
    const std::uint64_t n = layout.vertices;
    // A vertex takes at least a float step's 8 bytes: no blob makes the
    // arrays much larger than itself.
    check(n <= size / 8);
    std::vector<double> x(n), y(n);
    read_vertices(data, size, layout, x.data(), y.data());
    check(dravin_grid_convert(grid(), DRAVIN_TO_MAS, 0, n, x.data(), 8, y.data(), 8, x.data(), 8, y.data(), 8,
                              nullptr, 1, 1) == DRAVIN_OK);
    std::vector<unsigned char> copy(data, data + size);
    if (write_vertices(copy.data(), size, layout, x.data(), y.data()) != nullptr)
        return 0;
    const BlobLayout again = read_layout(copy.data(), size);
    check(again.error == nullptr && again.kind == layout.kind && again.vertices == n);
    std::vector<double> rx(n), ry(n);
    read_vertices(copy.data(), size, again, rx.data(), ry.data());
    for (std::uint64_t i = 0; i < n; i++)
        check(std::memcmp(&rx[i], &x[i], 8) == 0 && std::memcmp(&ry[i], &y[i], 8) == 0);
    double box[4];
    const char *error = nullptr;
    blob_box(copy.data(), size, box, &error);
    check(error == nullptr);
    return 0;
}
