// Host value chains (slot classification, building, release protection),
// command-line printing, the assertion hook and the system registry.
#include "jdads.h"
#include "jdhost.h"
#include "jdrx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(HostResbuf, SlotClassification) {
    using S = JdRbSlot;
    const struct { int code; S slot; } cases[] = {
        {JdRtNone, S::None}, {JdRtReal, S::Real}, {JdRtPoint2d, S::Point}, {JdRtShort, S::Short},
        {JdRtAngle, S::Real}, {JdRtString, S::String}, {JdRtEntName, S::Name}, {JdRtPickSet, S::Name},
        {JdRtOrient, S::Real}, {JdRtPoint3d, S::Point}, {JdRtLong, S::Long}, {JdRtVoid, S::None},
        {JdRtListBegin, S::None}, {JdRtListEnd, S::None}, {JdRtDotted, S::None}, {JdRtNil, S::None},
        {JdRtDxf0, S::String}, {JdRtT, S::None}, {JdRtLongPtr, S::Int64}, {JdRtInt64, S::Int64},
        {5011, S::None}, {6000, S::None},
        {0, S::String}, {9, S::String}, {-1, S::Name}, {-2, S::Name}, {-3, S::None},
        {-4, S::String}, {-5, S::String}, {-6, S::String}, {-7, S::None},
        {10, S::Point}, {17, S::Point}, {38, S::Real}, {59, S::Real}, {60, S::Short}, {79, S::Short},
        {90, S::Long}, {99, S::Long}, {100, S::String}, {102, S::String}, {103, S::None}, {105, S::String},
        {110, S::Point}, {140, S::Real}, {149, S::Real}, {160, S::Int64}, {169, S::Int64},
        {170, S::Short}, {179, S::Short}, {180, S::None}, {210, S::Point}, {270, S::Short}, {299, S::Short},
        {300, S::String}, {309, S::String}, {310, S::Binary}, {319, S::Binary}, {320, S::Name},
        {369, S::Name}, {370, S::Short}, {389, S::Short}, {390, S::Name}, {399, S::Name},
        {400, S::Short}, {409, S::Short}, {410, S::String}, {419, S::String}, {420, S::Long},
        {430, S::String}, {439, S::String}, {440, S::Long}, {450, S::Long}, {459, S::Long},
        {460, S::Real}, {469, S::Real}, {470, S::String}, {479, S::String}, {480, S::Name},
        {481, S::Name}, {482, S::None}, {999, S::String}, {1000, S::String}, {1003, S::String},
        {1004, S::Binary}, {1005, S::String}, {1009, S::String}, {1010, S::Point}, {1013, S::Point},
        {1040, S::Real}, {1059, S::Real}, {1060, S::Short}, {1070, S::Short}, {1071, S::Long},
        {1072, S::None}, {4999, S::None},
    };
    for (const auto& c : cases) EXPECT_EQ(jdutRbSlot(c.code), c.slot) << "code " << c.code;
}

// Builds one chain from (type, value) pairs ended by a 0 and walks it record by record, so the
// arguments and the checks below must stay in the same order.
TEST(HostResbuf, BuildListFillsEverySlot) {
    // The same three doubles feed both the 3D and the 2D point; the 2D record must still read back
    // z as 0.0 although pt[2] is 3.0.
    const double pt[3] = {1.0, 2.0, 3.0};
    const long name[2] = {0x1234, 0x5678};
    // Code 1004 takes a length and then a buffer, so "a\0c" keeps all three bytes, embedded zero
    // included; JdRtListBegin, JdRtListEnd and JdRtT take no value, which is why the next type
    // follows them directly.
    resbuf* rb = jdutBuildList(JdRtShort, 7, JdRtLong, 70000, JdRtReal, 1.5, JdRtPoint3d, pt,
                               JdRtPoint2d, pt, JdRtString, L"文字", JdRtListBegin,
                               JdRtInt64, int64_t{1} << 40, JdRtEntName, name, JdRtListEnd,
                               1004, 3, "a\0c", JdRtDxf0, L"LINE", 40, 2.5, 62, -3, JdRtT,
                               JdRtString, static_cast<const wchar_t*>(nullptr), 0);
    ASSERT_NE(rb, nullptr);
    resbuf* r = rb;
    // Static and zero-filled, so the pointer next() returns stays valid when the chain runs short
    // and the remaining checks fail instead of dereferencing null.
    static resbuf missing{};   // stands in for records past the end
    // Checks the current record's type, advances r and returns the record; each call consumes
    // exactly one record.
    auto next = [&r](int type) {
        EXPECT_NE(r, nullptr) << "chain ends before type " << type;
        if (!r) return &missing;
        resbuf* cur = r;
        EXPECT_EQ(cur->restype, type);
        r = cur->rbnext;
        return cur;
    };
    EXPECT_EQ(next(JdRtShort)->resval.rint, 7);
    EXPECT_EQ(next(JdRtLong)->resval.rlong, 70000);
    EXPECT_DOUBLE_EQ(next(JdRtReal)->resval.rreal, 1.5);
    const resbuf* p3 = next(JdRtPoint3d);
    EXPECT_DOUBLE_EQ(p3->resval.rpoint[2], 3.0);
    const resbuf* p2 = next(JdRtPoint2d);
    EXPECT_DOUBLE_EQ(p2->resval.rpoint[1], 2.0);
    EXPECT_DOUBLE_EQ(p2->resval.rpoint[2], 0.0);
    EXPECT_STREQ(next(JdRtString)->resval.rstring, L"文字");
    next(JdRtListBegin);
    EXPECT_EQ(next(JdRtInt64)->resval.mnInt64, int64_t{1} << 40);
    const resbuf* en = next(JdRtEntName);
    EXPECT_EQ(en->resval.rlname[0], 0x1234);
    EXPECT_EQ(en->resval.rlname[1], 0x5678);
    next(JdRtListEnd);
    const resbuf* bin = next(1004);
    ASSERT_EQ(bin->resval.rbinary.clen, 3);
    EXPECT_EQ(std::memcmp(bin->resval.rbinary.buf, "a\0c", 3), 0);
    EXPECT_STREQ(next(JdRtDxf0)->resval.rstring, L"LINE");
    EXPECT_DOUBLE_EQ(next(40)->resval.rreal, 2.5);
    EXPECT_EQ(next(62)->resval.rint, -3);
    next(JdRtT);
    EXPECT_STREQ(next(JdRtString)->resval.rstring, L"");   // a null text is stored empty
    // The chain holds exactly one record per pair passed, so nothing follows the last string.
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(jdutRelRb(rb), JdNormal);
}

// A code with no slot fails the whole call: 4000 comes after a valid string record and still
// yields null, and a bare terminator, which would give an empty chain, also yields null.
TEST(HostResbuf, BuildListRejectsCodeWithoutSlot) {
    // The chain built so far is freed (the sanitizer run checks for leaks).
    EXPECT_EQ(jdutBuildList(JdRtString, L"x", 4000, 2.0, 0), nullptr);
    EXPECT_EQ(jdutBuildList(5011, 0), nullptr);
    EXPECT_EQ(jdutBuildList(0), nullptr);
}

// Only restype is set on a new record; the string assigned afterwards is released together with
// the record by jdutRelRb, which the leak-checking run depends on.
TEST(HostResbuf, NewRbIsZeroed) {
    resbuf* rb = jdutNewRb(JdRtString);
    EXPECT_EQ(rb->restype, JdRtString);
    EXPECT_EQ(rb->rbnext, nullptr);
    EXPECT_EQ(rb->resval.rstring, nullptr);
    rb->resval.rstring = jdutNewString(L"owned by the record");
    EXPECT_EQ(jdutRelRb(rb), JdNormal);
    // Releasing a null chain is accepted and reports success.
    EXPECT_EQ(jdutRelRb(nullptr), JdNormal);
}

TEST(HostResbuf, ForbiddenChainsAreNotReleased) {
    resbuf* args = jdutBuildList(JdRtString, L"protected", JdRtShort, 1, 0);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(jdutSetForbidRel(args, true), JdNormal);
    // JdError together with the still readable string shows that nothing in the protected chain
    // was freed.
    EXPECT_EQ(jdutRelRb(args), JdError);
    EXPECT_STREQ(args->resval.rstring, L"protected");

    // A protected chain linked behind another keeps the whole chain alive.
    resbuf* outer = jdutBuildList(JdRtReal, 1.0, 0);
    outer->rbnext = args;
    EXPECT_EQ(jdutRelRb(outer), JdError);
    // Unlinking first lets the outer record be released on its own, while the protected chain
    // stays intact.
    outer->rbnext = nullptr;
    EXPECT_EQ(jdutRelRb(outer), JdNormal);

    EXPECT_EQ(jdutSetForbidRel(args, false), JdNormal);
    EXPECT_EQ(jdutRelRb(args), JdNormal);
    // Protection cannot be set on a null chain.
    EXPECT_EQ(jdutSetForbidRel(nullptr, true), JdError);
}

TEST(HostResbuf, StringBuffers) {
    wchar_t* copy = jdutNewString(L"ab中");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, L"ab中");
    jdutDelBuffer(copy);
    EXPECT_EQ(jdutNewString(nullptr), nullptr);
    jdutDelBuffer(nullptr);
}

TEST(HostOutput, PrintfGoesToTheSinkAsUtf8) {
    std::string seen;
    jdhostSetOutputSink([&seen](const char* text, size_t n) { seen.append(text, n); });
    // The return value counts wide characters, not UTF-8 bytes: "x=5; 错误: é\n" is 11 characters;
    // %hs takes a narrow string.
    EXPECT_EQ(jdutPrintf(L"%s=%d; 错误: %hs\n", L"x", 5, "é"), 11);
    EXPECT_EQ(jdutPrintf(L"%c", 0x4E2D), 1);
    EXPECT_EQ(jdutPrintf(L""), 0);
    // The sink is reset before the check so later output does not reach a lambda whose captured
    // string is about to go out of scope.
    jdhostResetOutputSink();
    EXPECT_EQ(seen, "x=5; 错误: é\n中");
}

TEST(HostOutput, AssertReportsAndReturns) {
    // The count is compared against its earlier value because the counter is not reset between
    // tests; only the false assertion adds to it.
    const size_t before = jdhostAssertCount();
    testing::internal::CaptureStderr();
    JD_ASSERT(1 + 1 == 3);
    JD_ASSERT(true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(jdhostAssertCount(), before + 1);
    EXPECT_NE(err.find("Assertion failed: 1 + 1 == 3 ("), std::string::npos) << err;
    EXPECT_NE(err.find("host_resbuf_test.cpp:"), std::string::npos) << err;
}

TEST(HostOutput, TickCountMovesForward) {
    const long a = jdutGetTickCount();
    const long b = jdutGetTickCount();
    EXPECT_GE(a, 0);
    EXPECT_GE(b, a);
}

// The registry is a single shared dictionary: keys are case-sensitive, atPut returns the value it
// replaced, remove returns what it removed, and a null key is answered with null.
TEST(HostRegistry, StoresReplacesAndRemoves) {
    JdRxDictionary* reg = jdrxSysRegistry();
    ASSERT_EQ(reg, jdrxSysRegistry());
    JdRxObject a, b;
    EXPECT_EQ(reg->atPut(L"TEST_SERVICE", &a), nullptr);
    EXPECT_EQ(reg->at(L"TEST_SERVICE"), &a);
    EXPECT_EQ(reg->at(L"test_service"), nullptr);
    EXPECT_EQ(reg->atPut(L"TEST_SERVICE", &b), &a);
    EXPECT_EQ(reg->remove(L"TEST_SERVICE"), &b);
    EXPECT_EQ(reg->at(L"TEST_SERVICE"), nullptr);
    EXPECT_EQ(reg->remove(L"TEST_SERVICE"), nullptr);
    EXPECT_EQ(reg->at(nullptr), nullptr);
    EXPECT_EQ(reg->atPut(nullptr, &a), nullptr);
}

}  // namespace
