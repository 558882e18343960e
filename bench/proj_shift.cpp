/*
 * Builds PROJ pipelines that apply a grid file's horizontal shift to coordinates in degrees, and
 * keeps them in a map by file name so a repeated request skips proj_create.
 */
#include "proj_shift.h"

#include <map>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

struct ProjState {
    PJ_CONTEXT *ctx = nullptr;
    std::map<std::string, PJ *> pipelines;
    ProjState() : ctx(proj_context_create()) { proj_context_set_enable_network(ctx, 0); }
    ~ProjState()
    {
        // Pipelines go before the context they were created in, which they still refer to.
        for (auto &[name, p] : pipelines)
            proj_destroy(p);
        proj_context_destroy(ctx);
    }
};

}  // namespace

PJ *projShiftOn(const std::string &gridFile)
{
    static ProjState state;
    auto it = state.pipelines.find(gridFile);
    if (it == state.pipelines.end()) {
        const std::string text = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
                                 " +step +proj=hgridshift +grids=" + gridFile +
                                 " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
        PJ *p = proj_create(state.ctx, text.c_str());
        if (p == nullptr)
            throw std::runtime_error("PROJ refused " + text);
        // Reached only on success, so a refused file leaves no entry and is tried again on the
        // next call.
        it = state.pipelines.emplace(gridFile, p).first;
    }
    // The map keeps ownership; callers must not destroy the pointer.
    return it->second;
}

PJ *projShift(const GridLayout &g)
{
    return projShiftOn(ntv2File(g));
}

}  // namespace bench
