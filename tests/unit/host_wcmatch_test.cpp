// The host's wild-card matcher: one table of (text, pattern, match) cases
// over every pattern element, alternatives, negation and escapes.
#include "jdstring.h"
#include "jdutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const wchar_t* text;
    const wchar_t* pattern;
    bool match;
};

const Case kCases[] = {
    // Literals, case-sensitive, whole text.
    {L"abc", L"abc", true},
    {L"abc", L"ABC", false},
    {L"abc", L"ab", false},
    {L"", L"", true},
    {L"a", L"", false},
    // # digit, @ letter, . neither
    {L"A1", L"@#", true},
    {L"AB", L"@#", false},
    {L"é9", L"@#", true},
    {L"中1", L"@#", true},
    {L"-", L".", true},
    {L"a", L".", false},
    {L"7", L".", false},
    {L" ", L".", true},
    // ? one character, * any sequence (also empty)
    {L"abc", L"a?c", true},
    {L"ac", L"a?c", false},
    {L"ac", L"a*c", true},
    {L"abbbc", L"a*c", true},
    {L"abbbd", L"a*c", false},
    {L"", L"*", true},
    {L"aXbXc", L"*X*X*", true},
    {L"aXbc", L"*X*X*", false},
    {L"mississippi", L"m*ss*pi", true},
    {L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", L"*a*a*a*a*a*a*a*c", false},
    // Bracket sets, negated sets, ranges
    {L"b", L"[abc]", true},
    {L"d", L"[abc]", false},
    {L"d", L"[~abc]", true},
    {L"a", L"[~abc]", false},
    {L"m", L"[a-z]", true},
    {L"M", L"[a-z]", false},
    {L"5", L"[0-9A-F]", true},
    {L"E", L"[0-9A-F]", true},
    {L"-", L"[a-]", true},
    {L"]", L"[]a]", true},
    {L"x7", L"[xy]#", true},
    {L"[a", L"[a", true},          // an unclosed bracket is itself
    {L",", L"[,]", true},          // a comma inside a set is a member
    // ~ first negates; elsewhere it is itself
    {L"abc", L"~a*", false},
    {L"xbc", L"~a*", true},
    {L"a~b", L"a~b", true},
    {L"", L"~", false},
    {L"x", L"~", true},
    // , separates alternatives
    {L"LINE", L"ARC,LINE,CIRCLE", true},
    {L"POINT", L"ARC,LINE,CIRCLE", false},
    {L"", L"a,", true},
    {L"xbc", L"~x*,a*", false},
    {L"abc", L"~x*,a*", true},
    // ` escapes
    {L"a*b", L"a`*b", true},
    {L"axb", L"a`*b", false},
    {L"a,b", L"a`,b", true},
    {L"#", L"`#", true},
    {L"1", L"`#", false},
    {L"a]", L"[`]a]]", true},
    {L"`", L"`", true},
};

TEST(HostWcMatch, Table) {
    for (const Case& c : kCases) {
        const int expected = c.match ? JdNormal : JdError;
        EXPECT_EQ(jdutWcMatch(c.text, c.pattern), expected)
            << "text \"" << JdString(c.text).toUtf8() << "\" pattern \"" << JdString(c.pattern).toUtf8() << "\"";
    }
}

TEST(HostWcMatch, NullArguments) {
    EXPECT_EQ(jdutWcMatch(nullptr, L"*"), JdError);
    EXPECT_EQ(jdutWcMatch(L"a", nullptr), JdError);
}

// Long texts against many stars stay fast (no exponential backtracking).
TEST(HostWcMatch, ManyStarsOnLongText) {
    const std::wstring text(20000, L'a');
    EXPECT_EQ(jdutWcMatch(text.c_str(), L"*a*a*a*a*a*a*a*a*b"), JdError);
    EXPECT_EQ(jdutWcMatch((text + L"b").c_str(), L"*a*a*a*a*a*a*a*a*b"), JdNormal);
}

}  // namespace
