// Host string classes: the formatters, the lossless UTF-8 codec, case
// mapping and the clamping rules of substrings and searches.
#include "jdstring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Hands its variable arguments to JdString::formatV, closing the list with va_end before the text
// is returned as a std::wstring.
std::wstring fmtW(const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    JdString s;
    s.formatV(fmt, ap);
    va_end(ap);
    return s.str();
}

// The narrow twin of fmtW, formatting through JdUtf8String.
std::string fmtN(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    JdUtf8String s;
    s.formatV(fmt, ap);
    va_end(ap);
    return s.str();
}

struct WideCase { const char* what; std::wstring actual; std::wstring expected; };
struct NarrowCase { const char* what; std::string actual; std::string expected; };

TEST(HostFormat, WideConversions) {
    // big needs more than 32 bits, so %I64x and %I64X must print all ten hex digits.
    const int64_t big = INT64_C(0x1234ABCDEF);
    // Worked rows: %hd of 70000 keeps the low 16 bits, 70000 - 65536 = 4464; %hu of -1 gives
    // 65535; %hhd of 300 gives 300 - 256 = 44. A negative star width (-3) left-justifies in 3
    // places, giving "1  ". %.3s of a null string cuts "(null)" to "(nu". Pointers print as 16
    // upper-case hex digits with leading zeros. An invalid byte b in %hs becomes the character
    // 0xDC00 + b.
    const WideCase cases[] = {
        {"ints", fmtW(L"%d %i %u", 42, -7, 4000000000u), L"42 -7 4000000000"},
        {"width/prec", fmtW(L"%5.2f|%-8s|", 3.14159, L"ab"), L" 3.14|ab      |"},
        {"I64", fmtW(L"%I64d %I64x %I64X", std::numeric_limits<int64_t>::min(), big, big),
         L"-9223372036854775808 1234abcdef 1234ABCDEF"},
        {"lengths", fmtW(L"%lld %llu %zu %jd %ld", -5LL, 18446744073709551615ULL, size_t{7}, intmax_t{-9}, 123456789012L),
         L"-5 18446744073709551615 7 -9 123456789012"},
        {"short", fmtW(L"%hd %hu %hhd", 70000, -1, 300), L"4464 65535 44"},
        {"flags", fmtW(L"%+d|% d|%05d|%#x|%#o|%-4d|", 5, 5, 42, 255, 8, 3), L"+5| 5|00042|0xff|010|3   |"},
        {"star", fmtW(L"%*d|%-*d|%.*f|%*d", 5, 42, 4, 7, 2, 3.14159, -3, 1), L"   42|7   |3.14|1  "},
        {"pointer", fmtW(L"%p|%p", reinterpret_cast<void*>(0x1234abcd), nullptr), L"000000001234ABCD|0000000000000000"},
        {"strings", fmtW(L"%hs|%ls|%s|%S", "\xC3\xA9\xE4\xB8\xAD", L"\u00FC", L"\u6587\u5B57", "ok"),
         L"\u00E9\u4E2D|\u00FC|\u6587\u5B57|ok"},
        {"wide width counts characters", fmtW(L"[%5s][%-5s][%.2s][%5.1s]", L"中文字", L"中文字", L"中文字", L"中文字"),
         L"[  中文字][中文字  ][中文][    中]"},
        {"narrow arg precision counts characters", fmtW(L"[%.2hs][%4hs]", "中文字", "中"), L"[中文][   中]"},
        {"invalid byte in %hs", fmtW(L"%hs", "a\xFF"), std::wstring(L"a") + wchar_t(0xDCFF)},
        {"null strings", fmtW(L"%s|%hs|%.3s", static_cast<const wchar_t*>(nullptr), static_cast<const char*>(nullptr),
                              static_cast<const wchar_t*>(nullptr)),
         L"(null)|(null)|(nu"},
        {"%g", fmtW(L"%g %g %g %g %g", 1e20, 1.5e-7, 100000.0, 1e6, 0.0001), L"1e+20 1.5e-07 100000 1e+06 0.0001"},
        {"e/E/G/a", fmtW(L"%e %E %G %a %.3e", 12345.678, 12345.678, 0.000012345, 1.0, -0.0),
         L"1.234568e+04 1.234568E+04 1.2345E-05 0x1p+0 -0.000e+00"},
        {"non-finite", fmtW(L"%f %F %g", -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()),
         L"-inf INF nan"},
        {"chars", fmtW(L"%c%c|%hc|%3c|%-3c|", L'中', L'a', 'B', L'x', L'y'), L"中a|B|  x|y  |"},
        {"percent and unknown", fmtW(L"100%% %y %"), L"100% %y %"},
        {"long double", fmtW(L"%.2Lf", 2.5L), L"2.50"},
    };
    // Each row was formatted when the array was built; the loop only compares, naming the row on
    // failure.
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(HostFormat, NarrowConversions) {
    // With three UTF-8 bytes per CJK character, %.2ls keeps nothing, %.4ls keeps one character,
    // %-6ls pads one character with three spaces, and %.2s of a narrow string cuts inside the
    // character, keeping two bytes; the escape character 0xDC80 turns back into the single byte
    // 0x80.
    const NarrowCase cases[] = {
        {"strings", fmtN("%s|%ls|%hs|%S", "abc", L"中文", "x", L"é"), "abc|中文|x|é"},
        // Width and precision count bytes; a wide character that does not
        // fit whole is left out.
        {"byte widths", fmtN("[%5s][%.2ls][%.4ls][%-6ls][%.2s]", "ab", L"中文", L"中文", L"中", "中"),
         "[   ab][][中][中   ][\xE4\xB8]"},
        {"I64 and pointer", fmtN("%I64d %I64x %p", INT64_C(-42), UINT64_C(0xDEADBEEF00), reinterpret_cast<void*>(0xff)),
         "-42 deadbeef00 00000000000000FF"},
        {"chars", fmtN("%c%lc%C", 'A', L'é', L'中'), "Aé中"},
        {"escape char to byte", fmtN("%ls", std::wstring(1, wchar_t(0xDC80)).c_str()), "\x80"},
        {"reals", fmtN("%.3f %g %5.1e", 2.0 / 3.0, 1e20, 12345.0), "0.667 1e+20 1.2e+04"},
        {"null", fmtN("%s %ls", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)), "(null) (null)"},
        {"hd", fmtN("%hd", -32768), "-32768"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(HostFormat, AppendFormatAndNullFormat) {
    // appendFormat returns the string itself, so calls chain; a null format then empties the
    // string instead of keeping x=5,y.
    JdString s(L"x=");
    s.appendFormat(L"%d", 5).appendFormat(L",%s", L"y");
    EXPECT_EQ(s.str(), L"x=5,y");
    s.format(nullptr);
    EXPECT_TRUE(s.isEmpty());
    JdUtf8String n;
    n.format("%s", "abc");
    EXPECT_EQ(n.str(), "abc");
}

TEST(HostFormat, HugeFieldsAreCapped) {
    // A width of INT_MAX would ask for about two billion characters; the result must still exceed
    // 1000 characters yet stay within 2^21 = 2097152.
    const std::wstring s = fmtW(L"%*d", std::numeric_limits<int>::max(), 1);
    EXPECT_GT(s.size(), 1000u);
    EXPECT_LE(s.size(), 1u << 21);
}

// Every byte sequence survives UTF-8 -> wide -> UTF-8 unchanged; invalid
// bytes travel as U+DC80..U+DCFF.
TEST(HostCodec, Utf8RoundTrips) {
    // The last sample must not decode to the one character U+DC80, since that character encodes
    // back to the single byte 0x80; like the encoded surrogate, it has to travel as three escaped
    // bytes.
    const std::string samples[] = {
        "",
        "plain ascii",
        "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",   // é 中 😀
        std::string("a\0b\0", 4),
        "\xFF\xFE\x80\xBF",                        // stray bytes
        "\xC3",                                    // cut sequences
        "\xE4\xB8",
        "\xF0\x9F\x98",
        "\xED\xA0\x80",                            // an encoded surrogate
        "\xC0\x80\xC1\xBF",                        // overlong forms
        "\xE0\x80\xAF\xF0\x80\x80\xAF",
        "\xF4\x90\x80\x80\xF5\x80",                // beyond U+10FFFF
        "ab\xE4\xB8\xAD" "c\xFF\xE4\xB8",
        "\xED\xB2\x80",                            // the UTF-8 form of U+DC80 itself
    };
    // Three paths must agree: fromUtf8 and back, JdUtf8String through toWide and back, and
    // JdAnsiString's toWide, which must decode exactly as fromUtf8 does.
    for (const auto& bytes : samples) {
        const JdString wide = JdString::fromUtf8(bytes.data(), bytes.size());
        EXPECT_EQ(wide.toUtf8(), bytes) << testing::PrintToString(bytes);
        EXPECT_EQ(JdUtf8String(bytes).toWide().toUtf8(), bytes);
        EXPECT_EQ(JdAnsiString(bytes.data(), bytes.size()).toWide().str(), wide.str());
    }
}

TEST(HostCodec, DecodedCharacters) {
    struct Case { std::string bytes; std::wstring wide; };
    // An invalid byte b becomes the character 0xDC00 + b, one per byte: a cut sequence does not
    // swallow the 'a' after it, an encoded surrogate becomes three escapes, and a zero byte stays
    // a zero character inside the string.
    const Case cases[] = {
        {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", {0xE9, 0x4E2D, 0x1F600}},
        {"\xFF", {0xDCFF}},
        {"\xE4\xB8" "a", {0xDCE4, 0xDCB8, L'a'}},
        {"\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}},
        {std::string("\0x", 2), {0, L'x'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JdString::fromUtf8(c.bytes.data(), c.bytes.size()).str(), c.wide) << testing::PrintToString(c.bytes);
    // Wide characters with no UTF-8 form become U+FFFD.
    const wchar_t lone[] = {0xD800, static_cast<wchar_t>(0x110000), 0};
    // The lone high surrogate and 0x110000, above the last code point, each give the same
    // three-byte replacement.
    EXPECT_EQ(JdString(lone).toUtf8(), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // An explicit length keeps the embedded zero on the way out.
    EXPECT_EQ(JdString(L"a\0b", 3).toUtf8(), std::string("a\0b", 3));
}

TEST(HostStrings, NullAndEmptyInputs) {
    // A null pointer gives an empty string whether or not a length comes with it; null narrow
    // strings give an empty C string, and appending null changes nothing.
    EXPECT_TRUE(JdString(static_cast<const wchar_t*>(nullptr)).isEmpty());
    EXPECT_TRUE(JdString(nullptr, 5).isEmpty());
    EXPECT_TRUE(JdString::fromUtf8(nullptr).isEmpty());
    EXPECT_STREQ(JdUtf8String(static_cast<const char*>(nullptr)).kszPtr(), "");
    EXPECT_STREQ(JdAnsiString(static_cast<const char*>(nullptr)).kszPtr(), "");
    EXPECT_EQ(JdString(L'x', 3).str(), L"xxx");
    EXPECT_EQ(JdString(L"a").append(static_cast<const wchar_t*>(nullptr)).str(), L"a");
}

TEST(HostStrings, CaseMapping) {
    struct Case { std::wstring text, upper, lower; };
    const Case cases[] = {
        {L"abcXYZ_1[]", L"ABCXYZ_1[]", L"abcxyz_1[]"},
        {L"é à ÿ ß ×÷ Ø", L"É À Ÿ ß ×÷ Ø", L"é à ÿ ß ×÷ ø"},
        {L"Āā Łł Žž Őő Ŋŋ", L"ĀĀ ŁŁ ŽŽ ŐŐ ŊŊ", L"āā łł žž őő ŋŋ"},
        {L"αβγ Ωω Ίί ς", L"ΑΒΓ ΩΩ ΊΊ Σ", L"αβγ ωω ίί ς"},
        {L"Привет Ёж їЇ ґҐ", L"ПРИВЕТ ЁЖ ЇЇ ҐҐ", L"привет ёж її ґґ"},
        {L"中文 ａＢ", L"中文 ＡＢ", L"中文 ａｂ"},
        {L"ǅ ı", L"Ǆ I", L"ǆ ı"},
    };
    for (const auto& c : cases) {
        JdString up(c.text), low(c.text);
        EXPECT_EQ(up.makeUpper().str(), c.upper) << JdString(c.text).toUtf8();
        EXPECT_EQ(low.makeLower().str(), c.lower) << JdString(c.text).toUtf8();
    }
}

TEST(HostStrings, Utf8CaseMappingLeavesInvalidBytes) {
    // Only valid UTF-8 is mapped; the stray 0xFF and the cut sequence at the end pass through byte
    // for byte in both directions, and ß stays as it is.
    JdUtf8String s(std::string("grüße \xFF привет \xE4\xB8"));
    EXPECT_EQ(s.makeUpper().str(), std::string("GRÜßE \xFF ПРИВЕТ \xE4\xB8"));
    EXPECT_EQ(s.makeLower().str(), std::string("grüße \xFF привет \xE4\xB8"));
}

TEST(HostStrings, Comparisons) {
    struct Case { const wchar_t *a, *b; int exact, noCase; };
    // These rows expect exactly -1, 0 or 1. For "_" against "a" both are -1: '_' (0x5F) sorts
    // before 'a' (0x61) and the lower-case forms keep that order, whereas upper-case forms would
    // put 'A' (0x41) first. ΣΟΦΟΣ equals σοφος ignoring case though σοφος ends in ς, so the
    // case-free comparison treats ς and σ alike.
    const Case cases[] = {
        {L"abc", L"abc", 0, 0},
        {L"abc", L"ABC", 1, 0},
        {L"abc", L"abd", -1, -1},
        {L"ab", L"abc", -1, -1},
        {L"École", L"éCOLE", -1, 0},
        {L"Привет", L"пРИВЕТ", -1, 0},
        {L"_", L"a", -1, -1},            // ignoring case compares lower-case forms
        {L"ΣΟΦΟΣ", L"σοφος", -1, 0},
    };
    for (const auto& c : cases) {
        const JdString a(c.a);
        EXPECT_EQ(a.compare(c.b), c.exact) << JdString(c.a).toUtf8() << " vs " << JdString(c.b).toUtf8();
        EXPECT_EQ(a.compare(JdString(c.b)), c.exact);
        EXPECT_EQ(a.compareNoCase(c.b), c.noCase) << JdString(c.a).toUtf8() << " vs " << JdString(c.b).toUtf8();
        EXPECT_EQ(a.compareNoCase(JdString(c.b)), c.noCase);
    }
    // An empty string compares equal to a null pointer.
    EXPECT_EQ(JdString(L"").compare(static_cast<const wchar_t*>(nullptr)), 0);
}

TEST(HostStrings, SubstringsClamp) {
    // Out-of-range positions clamp rather than fail: substr past the end is empty, left and right
    // longer than the string give all of it, getAt at the length returns L'\0', and setAt beyond
    // it is ignored, so t becomes jello with no x.
    const JdString s(L"hello");
    EXPECT_EQ(s.substr(2, 100).str(), L"llo");
    EXPECT_EQ(s.substr(1, 3).str(), L"ell");
    EXPECT_EQ(s.substr(5).str(), L"");
    EXPECT_EQ(s.substr(9, 2).str(), L"");
    EXPECT_EQ(s.left(10).str(), L"hello");
    EXPECT_EQ(s.right(3).str(), L"llo");
    EXPECT_EQ(s.right(10).str(), L"hello");
    EXPECT_EQ(s.getAt(4), L'o');
    EXPECT_EQ(s.getAt(5), L'\0');
    JdString t(s);
    t.setAt(0, L'j');
    t.setAt(99, L'x');
    EXPECT_EQ(t.str(), L"jello");
}

TEST(HostStrings, SearchesClamp) {
    // find returns the index or -1. In hello the l's sit at 2 and 3, so a search from 4 finds
    // none; an empty needle matches at 0 and a null needle gives -1.
    const JdString s(L"hello");
    EXPECT_EQ(s.find(L'l'), 2);
    EXPECT_EQ(s.find(L'l', 3), 3);
    EXPECT_EQ(s.find(L'l', 4), -1);
    EXPECT_EQ(s.find(L'l', 99), -1);
    EXPECT_EQ(s.find(L"lo"), 3);
    EXPECT_EQ(s.find(L"l", 99), -1);
    EXPECT_EQ(s.find(L""), 0);
    EXPECT_EQ(s.find(static_cast<const wchar_t*>(nullptr)), -1);
    EXPECT_EQ(s.find(JdString(L"ell")), 1);
    EXPECT_EQ(s.findRev(L'l'), 3);
    EXPECT_EQ(s.findRev(L'z'), -1);
    EXPECT_EQ(s.findRev(L"l"), 3);
    EXPECT_EQ(s.findRev(L"he"), 0);
    EXPECT_EQ(s.findRev(static_cast<const wchar_t*>(nullptr)), -1);
}

TEST(HostStrings, EditingOperations) {
    JdString s(L"hello world");
    // replace returns how many it changed: hello world has three l's (at 2, 3 and 9), each
    // doubled; an empty pattern changes nothing and returns 0; a null replacement deletes,
    // removing the three LL pairs of heLLLLo worLLd.
    EXPECT_EQ(s.replace(L"l", L"LL"), 3);
    EXPECT_EQ(s.str(), L"heLLLLo worLLd");
    EXPECT_EQ(s.replace(L"", L"x"), 0);
    EXPECT_EQ(s.replace(L"LL", nullptr), 3);
    EXPECT_EQ(s.str(), L"heo word");
    EXPECT_EQ(s.replace(L'o', L'0'), 2);
    EXPECT_EQ(s.remove(L'0'), 2);
    EXPECT_EQ(s.str(), L"he wrd");

    // trim with no argument strips spaces, tabs, CR and LF from both ends; trim(L"x") strips only
    // the given characters.
    JdString t(L" \t x y \r\n");
    EXPECT_EQ(JdString(t).trimLeft().str(), L"x y \r\n");
    EXPECT_EQ(JdString(t).trimRight().str(), L" \t x y");
    EXPECT_EQ(t.trim().str(), L"x y");
    EXPECT_EQ(JdString(L"xxaxx").trim(L"x").str(), L"a");
    EXPECT_EQ(JdString(L"   ").trim().str(), L"");

    // The narrow class has the same character replace and remove: three commas become semicolons
    // and all three are then removed.
    JdUtf8String n("a,b,,c");
    EXPECT_EQ(n.replace(',', ';'), 3);
    EXPECT_EQ(n.remove(';'), 3);
    EXPECT_EQ(n.str(), "abc");
}

}  // namespace
