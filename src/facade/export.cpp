// A grid in another format: the window its export covers, the writer's
// bytes, and the file, for dravin_grid_export and dravin export alike.
#include <new>

#include "export_window.h"
#include "geotiff_writer.h"
#include "grid_facade.h"
#include "grid_object.h"
#include "ntv2_writer.h"
#include "output_file.h"

namespace dravin::facade {

Outcome exportBytes(const DravinGrid &grid, int format, const std::string &name, std::vector<unsigned char> *bytes)
{
    // A set goes out member by member, with its systems' names where it
    // has them: NTv2 subgrids with their parents, GeoTIFF images with
    // grid_name and parent_grid_name.
    if (grid.isSet) {
        const GridTag *systems = grid.hasArea ? &grid.area : nullptr;
        return format == DRAVIN_EXPORT_NTV2 ? ntv2SetBytes(grid.set, systems, bytes)
                                            : geotiffSetBytes(grid.set, systems, bytes);
    }
    // An imported grid goes out with its systems' names and over the
    // source's extent only, not its margins.
    const ExportWindow window = exportWindow(grid.grid, grid.hasArea ? &grid.area : nullptr);
    if (format == DRAVIN_EXPORT_NTV2)
        return ntv2Bytes(grid.grid, window, bytes);
    return geotiffBytes(grid.grid, window, name.empty() ? "dravin" : name, bytes);
}

Outcome exportFile(const DravinGrid &grid, int format, const char *path, const std::string &name,
                   bool programSignals)
{
    std::vector<unsigned char> bytes;
    if (Outcome made = exportBytes(grid, format, name, &bytes); !made.ok())
        return made;
    dravin::OutputFile file(programSignals ? dravin::OutputFile::Signals::handled
                                           : dravin::OutputFile::Signals::untouched);
    if (file.open(path) && file.write(bytes.data(), bytes.size()) && file.commit())
        return Outcome();
    return Outcome(Status::cannotWrite, file.error());
}

}  // namespace dravin::facade
