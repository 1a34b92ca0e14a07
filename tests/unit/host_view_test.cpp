// Setting the view from a view description: the view variables follow, and
// a description without a usable height or direction changes nothing.
#include "jdads.h"
#include "jdedit.h"
#include "jdedview.h"
#include "jdhost.h"

#include <gtest/gtest.h>

namespace {

resbuf* viewList(double height, double dirZ) {
    const double center[3] = {5, 6, 0}, dir[3] = {0, 0, dirZ};
    return jdutBuildList(10, center, 40, height, 11, dir, 0);
}

TEST(HostView, SetViewSetsTheViewVariables) {
    jdhostResetSysVars();
    struct Case { double height, dirZ; int vport; int status; };
    const Case cases[] = {{50, 1, 0, JdNormal}, {-1, 1, 0, JdError}, {50, 0, 0, JdError}, {50, 1, 7, JdError}};
    for (const auto& c : cases) {
        resbuf* v = viewList(c.height, c.dirZ);
        EXPECT_EQ(jdedSetView(v, c.vport), c.status);
        jdutRelRb(v);
    }
    resbuf size{}, ctr{};
    ASSERT_EQ(jdedGetVar(L"VIEWSIZE", &size), JdNormal);
    ASSERT_EQ(jdedGetVar(L"VIEWCTR", &ctr), JdNormal);
    EXPECT_EQ(size.resval.rreal, 50);
    EXPECT_EQ(ctr.resval.rpoint[0], 5);
    jdhostResetSysVars();
}

}  // namespace
