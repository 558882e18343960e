#include "point_split.h"

namespace dravin::grid_api {

int partCount(std::size_t n, int threads)
{
    const std::size_t wanted = static_cast<std::size_t>(threads > 0 ? threads : processorCount());
    const std::size_t most = (n + kPointsPerPartAtLeast - 1) / kPointsPerPartAtLeast;
    const std::size_t parts = wanted < most ? wanted : most;
    return parts > 0 ? static_cast<int>(parts) : 1;
}

}  // namespace dravin::grid_api
