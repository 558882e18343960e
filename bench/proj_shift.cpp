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
        for (auto &[name, p] : pipelines)
            proj_destroy(p);
        proj_context_destroy(ctx);
    }
};

}  // namespace

PJ *projShift(const GridLayout &g)
{
    static ProjState state;
    auto it = state.pipelines.find(g.name);
    if (it == state.pipelines.end()) {
        const std::string text = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
                                 " +step +proj=hgridshift +grids=" + ntv2File(g) +
                                 " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
        PJ *p = proj_create(state.ctx, text.c_str());
        if (p == nullptr)
            throw std::runtime_error("PROJ refused " + text);
        it = state.pipelines.emplace(g.name, p).first;
    }
    return it->second;
}

}  // namespace bench
