// Typed points, distances and angles: every form a user types at a prompt,
// the units and variables that change their meaning, and text that is not
// a value.
#include "jdads.h"
#include "jdedparse.h"
#include "jdhost.h"
#include "jdutil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void setVar(const wchar_t* name, resbuf* rb) {
    ASSERT_EQ(jdhostSetVarForce(name, rb), JdNormal);
    jdutRelRb(rb);
}

class TypedInput : public ::testing::Test {
protected:
    void SetUp() override { jdhostResetSysVars(); }
    void TearDown() override { jdhostResetSysVars(); }
};

struct PointCase {
    const wchar_t* text;
    bool ok;
    double x, y, z;
};

TEST_F(TypedInput, PointForms) {
    const double last[3] = {10.0, 20.0, 5.0};
    const PointCase cases[] = {
        {L"1,2", true, 1, 2, 0},
        {L" 1 , 2 , 3 ", true, 1, 2, 3},
        {L"-1.5,2e1", true, -1.5, 20, 0},
        {L"@1,2", true, 11, 22, 5},
        {L"@1,2,3", true, 11, 22, 8},
        {L"@", true, 10, 20, 5},
        {L"@ 0,0", true, 10, 20, 5},
        {L"2<90", true, 0, 2, 0},
        {L"@2<180", true, 8, 20, 5},
        {L"*3,4", true, 3, 4, 0},
        {L"1'6,0", true, 18, 0, 0},
        {L"", false, 0, 0, 0},
        {L"1", false, 0, 0, 0},
        {L"1,2,3,4", false, 0, 0, 0},
        {L"1,,2", false, 0, 0, 0},
        {L"a,b", false, 0, 0, 0},
        {L"1,2x", false, 0, 0, 0},
        {L"<45", false, 0, 0, 0},
        {L"2<", false, 0, 0, 0},
        {L"@@1,2", false, 0, 0, 0},
        {L"*", false, 0, 0, 0},
        {L"1e400,0", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        double out[3] = {-7, -7, -7};
        const int rc = jdedParsePoint(c.text, last, out);
        SCOPED_TRACE(::testing::Message() << "text #" << (&c - cases));
        if (!c.ok) {
            EXPECT_EQ(rc, JdError);
            EXPECT_EQ(out[0], -7);
            continue;
        }
        ASSERT_EQ(rc, JdNormal);
        EXPECT_NEAR(out[0], c.x, 1e-9);
        EXPECT_NEAR(out[1], c.y, 1e-9);
        EXPECT_NEAR(out[2], c.z, 1e-9);
    }
}

// A 2D absolute point lies at the current elevation; a relative one keeps
// the last point's height; without a last point "@" means nothing.
TEST_F(TypedInput, ElevationAndMissingLastPoint) {
    setVar(L"ELEVATION", jdutBuildList(JdRtReal, 2.5, 0));
    double out[3];
    ASSERT_EQ(jdedParsePoint(L"1,1", nullptr, out), JdNormal);
    EXPECT_DOUBLE_EQ(out[2], 2.5);
    EXPECT_EQ(jdedParsePoint(L"@1,1", nullptr, out), JdError);
}

// Angles follow the angular units and the base direction; distances any
// linear unit.
TEST_F(TypedInput, UnitsApply) {
    double a = 0;
    ASSERT_EQ(jdedParseAngle(L"90", &a), JdNormal);
    EXPECT_NEAR(a, M_PI / 2, 1e-12);
    setVar(L"AUNITS", jdutBuildList(JdRtShort, 3, 0));
    ASSERT_EQ(jdedParseAngle(L"1", &a), JdNormal);
    EXPECT_NEAR(a, 1.0, 1e-12);
    setVar(L"AUNITS", jdutBuildList(JdRtShort, 0, 0));
    setVar(L"ANGBASE", jdutBuildList(JdRtReal, M_PI / 2, 0));
    double p[3];
    ASSERT_EQ(jdedParsePoint(L"1<0", nullptr, p), JdNormal);
    EXPECT_NEAR(p[0], 0.0, 1e-12);
    EXPECT_NEAR(p[1], 1.0, 1e-12);

    double d = 0;
    ASSERT_EQ(jdedParseDistance(L"2'", &d), JdNormal);
    EXPECT_DOUBLE_EQ(d, 24.0);
    EXPECT_EQ(jdedParseDistance(L"two", &d), JdError);
    EXPECT_EQ(jdedParseAngle(L"", &a), JdError);
}

}  // namespace
