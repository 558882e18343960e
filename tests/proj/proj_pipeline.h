// PROJ's hgridshift on a grid file with degrees in and out, and a test
// fixture holding a PROJ context without network access, for the tests
// that compare with PROJ.
#ifndef DRAVIN_TESTS_PROJ_PIPELINE_H
#define DRAVIN_TESTS_PROJ_PIPELINE_H

#include <string>

#include <proj.h>

#include "library_state.h"

namespace proj_test {

// hgridshift itself works in radians.
inline PJ *degreesGridShift(PJ_CONTEXT *ctx, const std::string &gridPath)
{
    const std::string pipeline = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
                                 " +step +proj=hgridshift +grids=" + gridPath +
                                 " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
    return proj_create(ctx, pipeline.c_str());
}

class ProjContextTest : public testing_state::EmptyGridTest {
protected:
    void SetUp() override
    {
        EmptyGridTest::SetUp();
        ctx_ = proj_context_create();
        proj_context_set_enable_network(ctx_, 0);
    }
    void TearDown() override
    {
        proj_context_destroy(ctx_);
        EmptyGridTest::TearDown();
    }
    PJ_CONTEXT *ctx_ = nullptr;
};

}  // namespace proj_test

#endif
