// The wild-card matcher: a pattern is split into comma-separated
// alternatives, each compiled to a row of one-character tokens and stars,
// then matched with the usual two-pointer walk that backtracks to the last
// star only (linear in the text for each star position, never exponential).
#include "jdutil.h"

#include "jdhost_internal.h"

#include <string>
#include <utility>
#include <vector>

namespace {

enum class TokKind { Literal, Digit, Letter, Other, Any, Star, Set };

struct CharSet {
    bool negated = false;
    std::vector<std::pair<wchar_t, wchar_t>> ranges;   // inclusive
};

struct Token {
    TokKind kind;
    wchar_t ch = 0;
    size_t set = 0;        // index into Alternative::sets
};

struct Alternative {
    bool negated = false;
    std::vector<Token> tokens;
    std::vector<CharSet> sets;
};

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// ASCII letters, letters that have a case, and the common scripts without
// case (CJK ideographs, kana, Hangul).
bool isLetter(wchar_t c) {
    if (c < 0x80) return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
    if (c == 0xAA || c == 0xBA || c == 0xDF) return true;
    if (c >= 0xC0 && (jdhost::charUpper(c) != c || jdhost::charLower(c) != c)) return true;
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (static_cast<unsigned long>(c) >= 0x20000 && static_cast<unsigned long>(c) <= 0x2FFFF);
}

// Reads a bracket set starting after '[' at `i`; on success appends the set,
// moves `i` past the closing ']' and returns true. An unclosed bracket is
// not a set (the caller takes '[' literally).
bool parseSet(const wchar_t* p, size_t end, size_t& i, Alternative& alt) {
    size_t k = i;
    CharSet set;
    if (k < end && p[k] == L'~') { set.negated = true; ++k; }
    bool first = true;
    while (k < end) {
        wchar_t c = p[k];
        if (c == L']' && !first) {
            i = k + 1;
            alt.sets.push_back(std::move(set));
            alt.tokens.push_back(Token{TokKind::Set, 0, alt.sets.size() - 1});
            return true;
        }
        first = false;
        if (c == L'`' && k + 1 < end) c = p[++k];
        ++k;
        wchar_t hi = c;
        // A '-' between two members makes a range; first or last it is itself.
        if (k + 1 < end && p[k] == L'-' && p[k + 1] != L']') {
            k += 1;
            hi = p[k];
            if (hi == L'`' && k + 1 < end) hi = p[++k];
            ++k;
            if (hi < c) std::swap(c, hi);
        }
        set.ranges.emplace_back(c, hi);
    }
    return false;
}

// Compiles the alternatives of a pattern. Commas inside a bracket set belong
// to the set; an escaped comma is a literal.
std::vector<Alternative> compile(const wchar_t* p) {
    std::vector<Alternative> alts(1);
    size_t n = 0;
    while (p[n]) ++n;
    bool atStart = true;
    size_t i = 0;
    while (i < n) {
        Alternative& alt = alts.back();
        const wchar_t c = p[i];
        if (c == L',') {
            alts.emplace_back();
            atStart = true;
            ++i;
            continue;
        }
        if (c == L'~' && atStart) {
            alt.negated = true;
            atStart = false;
            ++i;
            continue;
        }
        atStart = false;
        ++i;
        switch (c) {
        case L'`':
            if (i < n) alt.tokens.push_back(Token{TokKind::Literal, p[i++]});
            else alt.tokens.push_back(Token{TokKind::Literal, c});
            break;
        case L'#': alt.tokens.push_back(Token{TokKind::Digit}); break;
        case L'@': alt.tokens.push_back(Token{TokKind::Letter}); break;
        case L'.': alt.tokens.push_back(Token{TokKind::Other}); break;
        case L'?': alt.tokens.push_back(Token{TokKind::Any}); break;
        case L'*':
            if (alt.tokens.empty() || alt.tokens.back().kind != TokKind::Star)
                alt.tokens.push_back(Token{TokKind::Star});
            break;
        case L'[':
            if (!parseSet(p, n, i, alt)) alt.tokens.push_back(Token{TokKind::Literal, c});
            break;
        default: alt.tokens.push_back(Token{TokKind::Literal, c}); break;
        }
    }
    return alts;
}

bool matchOne(const Alternative& alt, const Token& t, wchar_t c) {
    switch (t.kind) {
    case TokKind::Literal: return c == t.ch;
    case TokKind::Digit: return isDigit(c);
    case TokKind::Letter: return isLetter(c);
    case TokKind::Other: return !isDigit(c) && !isLetter(c);
    case TokKind::Any: return true;
    case TokKind::Set: {
        const CharSet& s = alt.sets[t.set];
        bool in = false;
        for (const auto& [lo, hi] : s.ranges)
            if (c >= lo && c <= hi) { in = true; break; }
        return in != s.negated;
    }
    case TokKind::Star: return false;
    }
    return false;
}

bool matchAlternative(const Alternative& alt, const wchar_t* s, size_t n) {
    const auto& tk = alt.tokens;
    const size_t m = tk.size();
    size_t si = 0, pi = 0;
    size_t starP = m, starS = 0;
    while (si < n) {
        if (pi < m && tk[pi].kind == TokKind::Star) {
            starP = pi++;
            starS = si;
        } else if (pi < m && matchOne(alt, tk[pi], s[si])) {
            ++pi;
            ++si;
        } else if (starP < m) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < m && tk[pi].kind == TokKind::Star) ++pi;
    return pi == m;
}

}  // namespace

int jdutWcMatch(const wchar_t* string, const wchar_t* pattern) {
    if (!string || !pattern) return JdError;
    size_t n = 0;
    while (string[n]) ++n;
    for (const Alternative& alt : compile(pattern))
        if (matchAlternative(alt, string, n) != alt.negated) return JdNormal;
    return JdError;
}
