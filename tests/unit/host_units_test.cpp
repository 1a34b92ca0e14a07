// The host's unit services: distance and angle formatting in every unit and
// precision, zero suppression, the readers (and round trips through them),
// unit conversion and coordinate transformation.
#include "jdedit.h"
#include "jdhost.h"
#include "jdstring.h"
#include "jdutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds a one-item short result list, forces it into the named variable and releases the list.
// The ASSERT_EQ returns only from this helper, so a refused set is reported but the calling test
// carries on.
void setShort(const wchar_t* name, int v) {
    resbuf* rb = jdutBuildList(JdRtShort, v, 0);
    ASSERT_EQ(jdhostSetVarForce(name, rb), JdNormal);
    jdutRelRb(rb);
}

void setReal(const wchar_t* name, double v) {
    resbuf* rb = jdutBuildList(JdRtReal, v, 0);
    ASSERT_EQ(jdhostSetVarForce(name, rb), JdNormal);
    jdutRelRb(rb);
}

void setPoint(const wchar_t* name, double x, double y, double z) {
    const double p[3] = {x, y, z};
    resbuf* rb = jdutBuildList(JdRtPoint3d, p, 0);
    ASSERT_EQ(jdhostSetVarForce(name, rb), JdNormal);
    jdutRelRb(rb);
}

// Any failure returns "<error>", which no expected text equals, so a refused call fails the
// comparison instead of reading a half-written buffer. The zero-filled 260-character buffer is the
// size passed on.
std::string rtos(double v, int unit, int prec) {
    wchar_t buf[260] = {};
    if (jddbRToS(v, unit, prec, buf, 260) != JdNormal) return "<error>";
    return JdString(buf).toUtf8();
}

std::string angtos(double v, int unit, int prec) {
    wchar_t buf[260] = {};
    if (jddbAngToS(v, unit, prec, buf, 260) != JdNormal) return "<error>";
    return JdString(buf).toUtf8();
}

// Converts the UTF-8 text to wide characters and reports only whether the reader returned
// JdNormal.
bool distof(const char* text, int unit, double& v) {
    return jddbDisToF(JdString::fromUtf8(text).c_str(), unit, &v) == JdNormal;
}

bool angtof(const char* text, int unit, double& v) {
    return jddbAngToF(JdString::fromUtf8(text).c_str(), unit, &v) == JdNormal;
}

// Resets every system variable before and after each test, so DIMZIN, LUNITS, ANGBASE, UCS and
// view settings set by one test never reach the next.
class HostUnits : public testing::Test {
protected:
    void SetUp() override { jdhostResetSysVars(); }
    void TearDown() override { jdhostResetSysVars(); }
};

// DIMZIN is written before each format. For units 4 and 5, prec is the power of two of the
// fraction's denominator: prec 2 gives quarters, so 0.375 rounds to "1/2" while prec 3 gives
// "3/8".
struct DistCase {
    int dimzin;
    double value;
    int unit, prec;
    const char* text;
};

// DIMZIN 4 drops a leading zero (".5000"), 8 drops trailing zeros ("1E+01"), and 12 drops both. In
// engineering units 0 omits zero feet and zero inches, 1 keeps both, 2 keeps only feet and 3 keeps
// only inches. A halfway value rounds away from zero (2.5 → "3", -2.5 → "-3"), and -0.00001 at
// prec 2 shows no minus sign.
TEST_F(HostUnits, DistanceFormats) {
    const DistCase cases[] = {
        // 1 scientific
        {0, 15.0, 1, 4, "1.5000E+01"},
        {0, 0.0, 1, 2, "0.00E+00"},
        {0, -123.456, 1, 3, "-1.235E+02"},
        {0, 0.00012, 1, 1, "1.2E-04"},
        {8, 15.0, 1, 4, "1.5E+01"},
        {8, 10.0, 1, 4, "1E+01"},
        // 2 decimal
        {0, 15.0, 2, 4, "15.0000"},
        {0, 15.0, 2, 0, "15"},
        {0, 2.5, 2, 0, "3"},
        {0, -2.5, 2, 0, "-3"},
        {0, 0.5, 2, 4, "0.5000"},
        {0, -0.00001, 2, 2, "0.00"},
        {0, 1.0 / 3.0, 2, 8, "0.33333333"},
        {4, 0.5, 2, 4, ".5000"},
        {4, -0.5, 2, 2, "-.50"},
        {8, 15.0, 2, 4, "15"},
        {8, 15.25, 2, 4, "15.25"},
        {12, 0.5, 2, 4, ".5"},
        {12, 0.0, 2, 4, "0"},
        // 3 engineering: feet and decimal inches
        {0, 15.0, 3, 4, "1'-3.0000\""},
        {0, 3.0, 3, 2, "3.00\""},
        {0, 12.0, 3, 2, "1'"},
        {0, 11.999, 3, 2, "1'"},
        {0, -15.5, 3, 1, "-1'-3.5\""},
        {0, 0.0, 3, 2, "0.00\""},
        {1, 3.0, 3, 2, "0'-3.00\""},
        {1, 12.0, 3, 2, "1'-0.00\""},
        {2, 3.0, 3, 2, "0'-3.00\""},
        {2, 12.0, 3, 2, "1'"},
        {3, 3.0, 3, 2, "3.00\""},
        {3, 12.0, 3, 2, "1'-0.00\""},
        {8, 15.0, 3, 4, "1'-3\""},
        {8, 150.25, 3, 4, "12'-6.25\""},
        // 4 architectural: feet and fractional inches
        {0, 15.5, 4, 2, "1'-3 1/2\""},
        {0, 15.5, 4, 0, "1'-4\""},
        {0, 0.5, 4, 4, "1/2\""},
        {0, 12.75, 4, 3, "1'-0 3/4\""},
        {0, 12.0, 4, 4, "1'"},
        {0, 0.0, 4, 4, "0\""},
        {0, -3.25, 4, 2, "-3 1/4\""},
        {0, 1.0 / 256.0, 4, 8, "1/256\""},
        {0, 1.0 / 256.0, 4, 12, "1/256\""},
        {0, 1.0 / 1024.0, 4, 7, "0\""},
        {1, 12.0, 4, 2, "1'-0\""},
        {1, 0.5, 4, 2, "0'-0 1/2\""},
        // 5 fractional
        {0, 15.5, 5, 2, "15 1/2"},
        {0, 0.375, 5, 3, "3/8"},
        {0, 0.375, 5, 2, "1/2"},
        {0, 2.0, 5, 4, "2"},
        {0, -1.25, 5, 2, "-1 1/4"},
        {0, 1.999, 5, 2, "2"},
    };
    // DIMZIN is set anew for every case because the table mixes settings; the fixture restores it
    // afterwards.
    for (const DistCase& c : cases) {
        setShort(L"DIMZIN", c.dimzin);
        EXPECT_EQ(rtos(c.value, c.unit, c.prec), c.text)
            << "value " << c.value << " unit " << c.unit << " prec " << c.prec << " dimzin " << c.dimzin;
    }
}

// Unit -1 and prec -1 take LUNITS and LUPREC. With LUPREC 1 the architectural fraction is halves,
// and the same 1 means one decimal digit for unit 2.
TEST_F(HostUnits, DistanceDefaultsAndInputForm) {
    EXPECT_EQ(rtos(15.0, -1, -1), "15.0000");           // LUNITS 2, LUPREC 4
    setShort(L"LUNITS", 4);
    setShort(L"LUPREC", 1);
    EXPECT_EQ(rtos(15.5, -1, -1), "1'-3 1/2\"");
    EXPECT_EQ(rtos(15.5, 2, -1), "15.5");
    // UNITMODE 1 writes the input form: no dash after the feet, and a hyphen between whole inches
    // and the fraction.
    setShort(L"UNITMODE", 1);
    EXPECT_EQ(rtos(15.5, 4, 2), "1'3-1/2\"");
    EXPECT_EQ(rtos(15.5, 5, 2), "15-1/2");
}

// Units 0 and 6 fall outside 1 to 5, and prec -2 is refused. The length passed counts the
// terminator, so "123.00" (six characters) fails with 6 and fits with 7.
TEST_F(HostUnits, DistanceFormatFailures) {
    wchar_t buf[260];
    EXPECT_EQ(jddbRToS(1.0, 0, 2, buf, 260), JdError);
    EXPECT_EQ(jddbRToS(1.0, 6, 2, buf, 260), JdError);
    EXPECT_EQ(jddbRToS(1.0, 2, -2, buf, 260), JdError);
    EXPECT_EQ(jddbRToS(NAN, 2, 2, buf, 260), JdError);
    EXPECT_EQ(jddbRToS(INFINITY, 1, 2, buf, 260), JdError);
    EXPECT_EQ(jddbRToS(1e300, 2, 4, buf, 260), JdError);   // does not fit
    EXPECT_EQ(jddbRToS(1e300, 4, 4, buf, 260), JdError);
    EXPECT_EQ(jddbRToS(123.0, 2, 2, buf, 6), JdError);     // "123.00" needs 7
    EXPECT_EQ(jddbRToS(123.0, 2, 2, buf, 7), JdNormal);
    EXPECT_EQ(jddbRToS(1.0, 2, 2, nullptr, 260), JdError);
}

// Unit -1 here and unit 2 below read feet, inches, fractions, scientific and input-form text
// alike, but units 0 and 6 are still refused.
TEST_F(HostUnits, DistanceReader) {
    const struct { const char* text; double value; } good[] = {
        {"15", 15.0}, {"1.5E+01", 15.0}, {"1.5e1", 15.0}, {"15.0000", 15.0}, {".5", 0.5}, {"5.", 5.0},
        {"  2.5  ", 2.5}, {"-7", -7.0}, {"+7", 7.0},
        {"1'-3.0000\"", 15.0}, {"-1'-3.5\"", -15.5}, {"1'", 12.0}, {"1.5'", 18.0}, {"3.00\"", 3.0},
        {"1'-3 1/2\"", 15.5}, {"1'3-1/2\"", 15.5}, {"1' 3\"", 15.0}, {"0'-0 1/2\"", 0.5}, {"1/2\"", 0.5},
        {"3/8", 0.375}, {"15 1/2", 15.5}, {"15-1/2", 15.5}, {"-1 1/4", -1.25},
    };
    for (const auto& c : good) {
        double v = -999.0;
        EXPECT_TRUE(distof(c.text, -1, v)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    const char* bad[] = {"", "   ", "abc", "1/0", "1'-x", "1.2.3", "--1", "1''", "3/8/2", "1 2", "e5", "1'-3\"x"};
    for (const char* text : bad) {
        double v;
        EXPECT_FALSE(distof(text, -1, v)) << text;
    }
    double v;
    EXPECT_FALSE(distof("1", 0, v));
    EXPECT_FALSE(distof("1", 6, v));
    EXPECT_TRUE(distof("1'", 2, v));          // every form reads in every unit
    EXPECT_DOUBLE_EQ(v, 12.0);
}

// What each unit writes reads back to the same value (within the precision)
// and formats again to the same text.
TEST_F(HostUnits, DistanceRoundTrips) {
    // Every unit, precision and DIMZIN setting is crossed with values of very different size,
    // including zero and a negative.
    const double values[] = {0.0, 0.5, 1.0, 15.5, 123.456, -7.25, 1234.5678, 0.001, 98765.4321};
    const int precs[] = {0, 2, 4, 8};
    const int dimzins[] = {0, 1, 3, 8, 12};
    for (int dimzin : dimzins) {
        setShort(L"DIMZIN", dimzin);
        for (int unit = 1; unit <= 5; ++unit) {
            for (int prec : precs) {
                for (double v : values) {
                    const std::string text = rtos(v, unit, prec);
                    double back;
                    ASSERT_TRUE(distof(text.c_str(), unit, back)) << text;
                    // A fractional unit allows half its smallest step: at prec 2 that is 0.5/4 =
                    // 0.125. A decimal unit allows half the last digit: at prec 2 that is 0.005.
                    double tol = unit >= 4 ? 0.5 / (1 << prec) : 0.5 * std::pow(10.0, -prec);
                    // Scientific digits count from the leading digit, so the tolerance scales by
                    // the value's power of ten. For 123.456 at prec 2 it becomes 0.005 × 100 =
                    // 0.5. The 1e-300 floor keeps log10 finite for zero.
                    if (unit == 1) tol *= std::pow(10.0, std::floor(std::log10(std::max(std::fabs(v), 1e-300))));
                    // The tiny relative and absolute slack absorbs floating-point error at the
                    // edge of the tolerance.
                    EXPECT_LE(std::fabs(back - v), tol * (1 + 1e-9) + 1e-12) << text;
                    // Formatting the value read back must give the very same text, zero
                    // suppression included.
                    EXPECT_EQ(rtos(back, unit, prec), text) << "unit " << unit << " prec " << prec;
                }
            }
        }
    }
}

// The value is in radians; unit is 0 to 4.
struct AngCase {
    double value;
    int unit, prec;
    const char* text;
};

// Angles wrap into one turn: -π/2 shows as 270, and a value just under 2π rounds to 0 rather than
// 360. In degrees/minutes/seconds, prec 0 stops at degrees, 2 at minutes, 4 at seconds, and each
// step beyond 4 adds a decimal of seconds. For example 0.5 rad = 28.6479°, 0.6479 × 60 = 38.87',
// 0.87 × 60 = 52.4". Bearings count from north or south toward east or west: 0.5 rad is 28.65°
// above east, so 90 − 28.65 gives N 61d21' E. An angle on an axis is a single letter.
TEST_F(HostUnits, AngleFormats) {
    const AngCase cases[] = {
        // 0 degrees
        {kPi / 4, 0, 4, "45.0000"},
        {kPi / 4, 0, 0, "45"},
        {-kPi / 2, 0, 2, "270.00"},
        {2 * kPi - 1e-9, 0, 2, "0.00"},
        {5 * kPi, 0, 1, "180.0"},
        // 1 degrees/minutes/seconds
        {kPi / 4, 1, 4, "45d0'0\""},
        {0.5, 1, 0, "29d"},
        {0.5, 1, 2, "28d39'"},
        {0.5, 1, 4, "28d38'52\""},
        {0.5, 1, 5, "28d38'52.4\""},
        {0.5, 1, 6, "28d38'52.40\""},
        {0.5, 1, 8, "28d38'52.4031\""},
        {2 * kPi - 1e-9, 1, 4, "0d0'0\""},
        // 2 grads, 3 radians
        {kPi / 4, 2, 4, "50.0000g"},
        {kPi, 2, 0, "200g"},
        {kPi / 4, 3, 4, "0.7854r"},
        {2 * kPi - 1e-6, 3, 4, "0.0000r"},
        // 4 surveyor's bearings
        {kPi / 4, 4, 4, "N 45d0'0\" E"},
        {3 * kPi / 4, 4, 4, "N 45d0'0\" W"},
        {5 * kPi / 4, 4, 4, "S 45d0'0\" W"},
        {7 * kPi / 4, 4, 4, "S 45d0'0\" E"},
        {0.0, 4, 4, "E"},
        {kPi / 2, 4, 4, "N"},
        {kPi, 4, 2, "W"},
        {-kPi / 2, 4, 0, "S"},
        {0.5, 4, 2, "N 61d21' E"},
        {0.5, 4, 0, "N 61d E"},
        {kPi / 2 + 1e-7, 4, 4, "N"},            // rounds onto the axis
    };
    for (const AngCase& c : cases)
        EXPECT_EQ(angtos(c.value, c.unit, c.prec), c.text) << "value " << c.value << " unit " << c.unit
                                                          << " prec " << c.prec;
}

// ANGBASE π/2 makes π show as 90, and reading "90" adds the base back, giving π. ANGDIR 1 measures
// clockwise, so π/4 shows as 360 − 45 = 315.
TEST_F(HostUnits, AngleBaseDirectionAndDefaults) {
    EXPECT_EQ(angtos(kPi / 4, -1, -1), "45");          // AUNITS 0, AUPREC 0
    setShort(L"AUNITS", 2);
    setShort(L"AUPREC", 2);
    EXPECT_EQ(angtos(kPi / 4, -1, -1), "50.00g");
    setReal(L"ANGBASE", kPi / 2);
    EXPECT_EQ(angtos(kPi, 0, 2), "90.00");
    EXPECT_EQ(angtos(kPi / 4, 4, 0), "N 45d E");        // bearings stay compass directions
    double v;
    ASSERT_TRUE(angtof("90", 0, v));
    EXPECT_NEAR(v, kPi, 1e-12);
    setReal(L"ANGBASE", 0.0);
    setShort(L"ANGDIR", 1);
    EXPECT_EQ(angtos(kPi / 4, 0, 2), "315.00");
    ASSERT_TRUE(angtof("315", 0, v));
    EXPECT_NEAR(v, kPi / 4, 1e-12);
    // With UNITMODE 1 bearings lose their spaces.
    setShort(L"UNITMODE", 1);
    EXPECT_EQ(angtos(kPi / 4, 4, 4), "N45d0'0\"E");
}

// Units 5 and -2 and prec -3 are refused. One radian at prec 2 is "57.30", which needs six
// characters and cannot fit in 3.
TEST_F(HostUnits, AngleFormatFailures) {
    wchar_t buf[260];
    EXPECT_EQ(jddbAngToS(1.0, 5, 2, buf, 260), JdError);
    EXPECT_EQ(jddbAngToS(1.0, -2, 2, buf, 260), JdError);
    EXPECT_EQ(jddbAngToS(1.0, 0, -3, buf, 260), JdError);
    EXPECT_EQ(jddbAngToS(NAN, 0, 2, buf, 260), JdError);
    EXPECT_EQ(jddbAngToS(1.0, 0, 2, buf, 3), JdError);
}

// The value read is in radians and is compared in degrees. A bare number reads in the given unit,
// with units 1 and 4 taking it as degrees. A d, g or r suffix overrides the unit, so "50g" with
// unit 0 is 45°. Results wrap into one turn ("-90" → 270, "360" → 0), and bearing letters may be
// lower case.
TEST_F(HostUnits, AngleReader) {
    const struct { const char* text; int unit; double degrees; } good[] = {
        {"45", 0, 45.0}, {"45.5", 1, 45.5}, {"45", 4, 45.0}, {"50", 2, 45.0}, {"1", 3, 180.0 / kPi},
        {"45d30'", 0, 45.5}, {"45d30'36\"", 0, 45.51}, {"30'", 0, 0.5}, {"45d", 3, 45.0},
        {"45°", 2, 45.0}, {"28d38'52.4031\"", 0, 28.6478897}, {"50g", 0, 45.0}, {"50.0000G", 3, 45.0},
        {"0.7854r", 0, 45.0001052}, {"-90", 0, 270.0}, {"-45d30'", 1, 314.5}, {"1.5e1", 0, 15.0},
        {"N 45d E", 4, 45.0}, {"N 45d0'0\" W", 0, 135.0}, {"S 45d W", 1, 225.0}, {"s 45d e", 4, 315.0},
        {"N45d0'0\"E", 4, 45.0}, {"N 61.352 E", 4, 28.648}, {"N", 4, 90.0}, {"e", 4, 0.0},
        {"W", 0, 180.0}, {"S", 2, 270.0}, {"360", 0, 0.0},
    };
    for (const auto& c : good) {
        double v = -1;
        ASSERT_TRUE(angtof(c.text, c.unit, v)) << c.text;
        EXPECT_NEAR(v * 180.0 / kPi, c.degrees, 1e-6) << c.text;
    }
    // A bearing needs both letters in north/south then east/west order. Minutes may not come
    // before degrees, nothing may trail the text, and units outside 0 to 4 are refused.
    const struct { const char* text; int unit; } bad[] = {
        {"", 0}, {"abc", 0}, {"N 45d", 4}, {"45d30'x", 0}, {"45x", 0}, {"45d30'15\"2", 0},
        {"E 45d N", 4}, {"N E", 4}, {"30'20d", 0}, {"45", 5}, {"45", -2},
    };
    for (const auto& c : bad) {
        double v;
        EXPECT_FALSE(angtof(c.text, c.unit, v)) << c.text;
    }
}

// Only the text is compared after reading it back, since at prec 0 the value itself moves by up to
// half a degree. Every unit is crossed with both base directions and both senses.
TEST_F(HostUnits, AngleRoundTrips) {
    const double values[] = {0.0, 0.5, 1.0, kPi / 4, 2.0, 3.0, 4.5, 6.0, -1.0};
    const int precs[] = {0, 2, 4, 8};
    for (double base : {0.0, 0.3}) {
        for (int dir : {0, 1}) {
            setReal(L"ANGBASE", base);
            setShort(L"ANGDIR", dir);
            for (int unit = 0; unit <= 4; ++unit) {
                for (int prec : precs) {
                    for (double v : values) {
                        const std::string text = angtos(v, unit, prec);
                        double back;
                        ASSERT_TRUE(angtof(text.c_str(), unit, back)) << text;
                        EXPECT_EQ(angtos(back, unit, prec), text) << "unit " << unit << " prec " << prec;
                    }
                }
            }
        }
    }
}

// Unit names ignore case and accept plurals, abbreviations and the powers "m^2" and "cm2".
// Temperatures carry offsets, so 100 Celsius → 212 Fahrenheit and -40 is the same on both scales.
TEST_F(HostUnits, UnitConversion) {
    const struct { double value; const char* from; const char* to; double result; } cases[] = {
        {1, "inch", "mm", 25.4},
        {1, "foot", "inches", 12},
        {2, "feet", "inch", 24},
        {1, "Meter", "CENTIMETERS", 100},
        {1, "mile", "km", 1.609344},
        {1, "nautical miles", "meters", 1852},
        {1, "sq ft", "square inches", 144},
        {1, "acre", "square feet", 43560},
        {1, "m^2", "cm2", 10000},
        {1, "hectare", "are", 100},
        {1, "cubic yard", "cu ft", 27},
        {1, "liter", "cm3", 1000},
        {1, "gallon", "liters", 3.785411784},
        {180, "degrees", "radian", kPi},
        {1, "circle", "degree", 360},
        {100, "grads", "degrees", 90},
        {1, "pound", "kg", 0.45359237},
        {16, "ounces", "lb", 1},
        {1, "hour", "seconds", 3600},
        {1, "day", "minutes", 1440},
        {2, "centuries", "years", 200},
        {100, "celsius", "fahrenheit", 212},
        {32, "fahrenheit", "celsius", 0},
        {0, "celsius", "kelvin", 273.15},
        {-40, "degF", "degC", -40},
        {100, "degrees celsius", "degrees fahrenheit", 212},
        {0, "kelvin", "rankine", 0},
    };
    for (const auto& c : cases) {
        double r = -1;
        ASSERT_EQ(jdutCvUnit(c.value, JdString::fromUtf8(c.from).c_str(), JdString::fromUtf8(c.to).c_str(), &r),
                  JdNormal)
            << c.from << " -> " << c.to;
        // The tolerance is 1e-9 relative, but never below 1e-9 absolute, so zero results are still
        // checked.
        EXPECT_NEAR(r, c.result, 1e-9 * std::max(1.0, std::fabs(c.result))) << c.from << " -> " << c.to;
    }
    // Refused cases: mismatched dimensions, an unknown name, a square of a mass, empty text, a
    // name outside the known set, and a null name.
    double r;
    EXPECT_EQ(jdutCvUnit(1, L"inch", L"kg", &r), JdError);
    EXPECT_EQ(jdutCvUnit(1, L"furlongz", L"m", &r), JdError);
    EXPECT_EQ(jdutCvUnit(1, L"square kg", L"m2", &r), JdError);
    EXPECT_EQ(jdutCvUnit(1, L"", L"m", &r), JdError);
    EXPECT_EQ(jdutCvUnit(1, L"米", L"m", &r), JdError);
    EXPECT_EQ(jdutCvUnit(1, nullptr, L"m", &r), JdError);
}

// A transformation between two systems given as result records.
struct Sys {
    // The record is zeroed before one of the constructors sets its type and value.
    resbuf rb{};
    // An integer names a whole system. In these tests 0 is the world, 1 the user system, 2 the
    // display system and 3 the paper-space display system. Sys(0) calls this constructor, while
    // Sys(0, 0, 0) converts its arguments to doubles and calls the point constructor below.
    explicit Sys(int code) { rb.restype = JdRtShort; rb.resval.rint = static_cast<short>(code); }
    // Three coordinates give an extrusion direction; that direction defines an object system.
    Sys(double x, double y, double z) {
        rb.restype = JdRtPoint3d;
        rb.resval.rpoint[0] = x; rb.resval.rpoint[1] = y; rb.resval.rpoint[2] = z;
    }
};

// Fails the helper if the transformation is refused, then compares each coordinate within 1e-12.
void expectTrans(double x, double y, double z, const Sys& from, const Sys& to, int disp, double ex, double ey,
                 double ez) {
    const double p[3] = {x, y, z};
    double r[3];
    ASSERT_EQ(jdedTrans(p, &from.rb, &to.rb, disp, r), JdNormal);
    EXPECT_NEAR(r[0], ex, 1e-12);
    EXPECT_NEAR(r[1], ey, 1e-12);
    EXPECT_NEAR(r[2], ez, 1e-12);
}

TEST_F(HostUnits, Transformation) {
    expectTrans(1, 2, 3, Sys(0), Sys(1), 0, 1, 2, 3);              // default user system is the world
    // The user system has its origin at (10, 20, 0), its X along world Y and its Y along world -X.
    // So world (10, 21, 0), minus the origin, is (0, 1, 0). Its dot product with X is 1 and with Y
    // is 0, giving (1, 0, 0).
    setPoint(L"UCSORG", 10, 20, 0);
    setPoint(L"UCSXDIR", 0, 1, 0);
    setPoint(L"UCSYDIR", -1, 0, 0);
    expectTrans(10, 21, 0, Sys(0), Sys(1), 0, 1, 0, 0);
    expectTrans(0, 1, 0, Sys(0), Sys(1), 1, 1, 0, 0);              // displacement: no origin
    expectTrans(1, 0, 0, Sys(1), Sys(0), 0, 10, 21, 0);
    // The display system follows the view, not the user system; without a
    // floating viewport the paper-space display system is the display one.
    expectTrans(1, 0, 5, Sys(1), Sys(2), 0, 10, 21, 5);
    expectTrans(1, 0, 5, Sys(2), Sys(3), 0, 1, 0, 5);
    // The display system's origin follows TARGET: (1, 0, 5) − (1, 1, 0) = (0, −1, 5).
    setPoint(L"TARGET", 1, 1, 0);
    expectTrans(1, 0, 5, Sys(0), Sys(2), 0, 0, -1, 5);
    setPoint(L"TARGET", 0, 0, 0);
    // Display Z is (1, −1, 1)/√3, X is (1, 1, 0)/√2, and Y = Z × X = (−1, 1, 2)/√6. World up (0,
    // 0, 1) thus maps to (0, 2/√6, 1/√3), and 2/√6 = √(2/3).
    setPoint(L"VIEWDIR", 1, -1, 1);                                  // screen X runs along (1 1 0)
    expectTrans(1, 1, 0, Sys(0), Sys(2), 0, std::sqrt(2.0), 0, 0);
    expectTrans(0, 0, 1, Sys(0), Sys(2), 0, 0, std::sqrt(2.0 / 3.0), 1 / std::sqrt(3.0));
    setPoint(L"VIEWDIR", 0, 0, 1);
    resbuf twist{};
    twist.restype = JdRtReal;
    twist.resval.rreal = M_PI / 2;
    // A quarter twist shows world X along screen Y.
    ASSERT_EQ(jdhostSetVarForce(L"VIEWTWIST", &twist), JdNormal);  // the drawing shows turned a quarter left
    expectTrans(1, 0, 0, Sys(0), Sys(2), 0, 0, 1, 0);
    twist.resval.rreal = 0;
    jdhostSetVarForce(L"VIEWTWIST", &twist);
    // Object systems by the arbitrary-axis rule.
    expectTrans(1, 2, 3, Sys(0, 0, 1), Sys(0), 0, 1, 2, 3);
    // The direction (2, 0, 0) is normalized to N = (1, 0, 0), which is far from world Z. So the
    // object X axis is Z × N = (0, 1, 0) and the object Y axis is N × X = (0, 0, 1). Object (1, 2,
    // 3) is then 1·(0,1,0) + 2·(0,0,1) + 3·(1,0,0) = (3, 1, 2) in the world.
    expectTrans(1, 2, 3, Sys(2, 0, 0), Sys(0), 0, 3, 1, 2);
    // N = (0, 0, −1) lies within 1/64 of the Z axis in x and y, so the object X axis is world Y ×
    // N = (−1, 0, 0) and the object Y axis is N × X = (0, 1, 0). World (1, 2, 3) becomes (−1, 2,
    // −3).
    expectTrans(1, 2, 3, Sys(0), Sys(0, 0, -1), 0, -1, 2, -3);
    // Out and back through an oblique object system.
    const double p[3] = {3.5, -2, 7};
    double o[3], w[3];
    // The direction has length √0.89, not 1, so the round trip also exercises normalization.
    Sys ocs(0.3, -0.4, 0.8), world(0);
    ASSERT_EQ(jdedTrans(p, &world.rb, &ocs.rb, 0, o), JdNormal);
    ASSERT_EQ(jdedTrans(o, &ocs.rb, &world.rb, 0, w), JdNormal);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], p[k], 1e-12);
    // Refused systems.
    double r[3];
    // Refused inputs: an unknown system code (7), a zero direction, an entity-name record naming
    // no entity, and a null record.
    Sys bad(7), zero(0, 0, 0);
    resbuf ename{};
    ename.restype = JdRtEntName;
    EXPECT_EQ(jdedTrans(p, &bad.rb, &world.rb, 0, r), JdError);
    EXPECT_EQ(jdedTrans(p, &world.rb, &zero.rb, 0, r), JdError);
    EXPECT_EQ(jdedTrans(p, &ename, &world.rb, 0, r), JdError);
    EXPECT_EQ(jdedTrans(p, nullptr, &world.rb, 0, r), JdError);
}

}  // namespace
