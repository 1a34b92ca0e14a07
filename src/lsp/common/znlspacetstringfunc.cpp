// The express-tools string built-ins (ACET-STR-...). They work on host text
// (one wide character per code point), so that upper-casing for a
// case-blind search never moves a position, and positions they return count
// characters from 1, as SUBSTR does.
//
// Regular expressions are POSIX extended (std::wregex). They run on the
// library's breadth-first matcher (libstdc++'s polynomial mode, which POSIX
// extended syntax allows as it has no back-references): the default
// depth-first matcher recurses once per character and overflows the stack
// on long strings. The pattern compiler recurses once per element and per
// nesting level, and bounded repetition copies the repeated part, so a
// pattern longer than kMaxRegexLength characters, nested deeper than
// kMaxRegexDepth, or whose repetitions could multiply it past
// kMaxRegexStates is refused as a malformed one is.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <regex>
#include <string>

#include "jdsettings.h"
#include "jdutil.h"
#include "znlspacet.h"

namespace {

constexpr size_t kMaxRegexLength = 4096;
constexpr size_t kMaxRegexDepth = 256;
constexpr double kMaxRegexStates = 1e6;

std::regex_constants::syntax_option_type regexFlags(bool ignoreCase) {
    auto flags = std::regex::extended;
#if defined(__GLIBCXX__)
    flags |= std::regex_constants::__polynomial;
#endif
    if (ignoreCase) flags |= std::regex::icase;
    return flags;
}

// Compiles a POSIX extended expression; nothing for a malformed or too
// deeply nested one.
std::optional<std::wregex> compileRegex(const std::wstring& pattern, bool ignoreCase) {
    if (pattern.size() > kMaxRegexLength) return std::nullopt;
    // Nesting, and an upper bound of the size the repetitions {m,n} give.
    size_t depth = 0, deepest = 0;
    double states = double(pattern.size()) + 1;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (c == L'\\') {
            ++i;
        } else if (c == L'(') {
            deepest = std::max(deepest, ++depth);
        } else if (c == L')' && depth) {
            --depth;
        } else if (c == L'{') {
            double bound = 0, part = 0;
            for (size_t k = i + 1; k < pattern.size() && pattern[k] != L'}'; ++k) {
                if (std::iswdigit(pattern[k])) part = std::min(part * 10 + (pattern[k] - L'0'), 1e9);
                else if (pattern[k] == L',') part = 0;
                else break;
                bound = std::max(bound, part);
            }
            states *= bound + 1;
        }
        if (states > kMaxRegexStates) return std::nullopt;
    }
    if (deepest > kMaxRegexDepth) return std::nullopt;
    try {
        return std::wregex(pattern, regexFlags(ignoreCase));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

JdString upper(JdString s) { return std::move(s.makeUpper()); }

// ACET-STR-REPLACE's work once its arguments are read; nothing when the
// expression is malformed or the matcher gives up.
std::optional<std::wstring> replaceText(const std::wstring& find, const std::wstring& repl, const std::wstring& s,
                                        bool ignoreCase, bool useRegex, size_t count) {
    if (find.empty() || s.empty()) return s;
    if (useRegex) {
        std::optional<std::wregex> re = compileRegex(find, ignoreCase);
        if (!re) return std::nullopt;
        try {
            if (count == 0) return std::regex_replace(s, *re, repl);
            // Count-limited: the first `count` matches, found left to right
            // as the unlimited form finds them, each replaced by the
            // replacement with its $n groups; the rest is kept as it is.
            std::wstring out;
            auto last = s.cbegin();
            size_t done = 0;
            for (std::wsregex_iterator it(s.begin(), s.end(), *re), end; it != end && done < count; ++it, ++done) {
                out.append(last, (*it)[0].first);
                out += it->format(repl);
                last = (*it)[0].second;
            }
            out.append(last, s.cend());
            return out;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (!ignoreCase) {
        std::wstring out;
        size_t from = 0, done = 0;
        for (;;) {
            if (count && done == count) break;
            const size_t at = s.find(find, from);
            if (at == std::wstring::npos) break;
            out.append(s, from, at - from);
            out += repl;
            from = at + find.size();
            ++done;
        }
        out.append(s, from, std::wstring::npos);
        return out;
    }
    // Case-blind: searched in upper-cased copies, text copied from the
    // string itself; a count of 0 is the string's length.
    const std::wstring us = upper(JdString(s)).str(), uf = upper(JdString(find)).str();
    const size_t limit = count ? count : s.size();
    std::wstring out;
    size_t from = 0, done = 0;
    while (done < limit) {
        const size_t at = us.find(uf, from);
        if (at == std::wstring::npos) break;
        out.append(s, from, at - from);
        out += repl;
        from = at + uf.size();
        ++done;
    }
    out.append(s, from, std::wstring::npos);
    return out;
}

// (acet-str-replace find replace string [ignore-case [use-regexp [count]]]):
// the string with occurrences of find replaced (a new string).
ZnLspNode* fnStrReplace(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const size_t n = args.ArgCount();
    if (n < 3 || n > 6) return znAcetUsageFail(err, MSG_ACET_STR_REPLACE_USAGE);
    JdString find, repl, s;
    for (size_t i = 0; i < 3; ++i)
        if (!args.getArgEx(i)->IsString()) return znAcetUsageFail(err, MSG_ACET_STR_REPLACE_USAGE);
    args.getArgEx(0)->isStringp(find, nullptr);
    args.getArgEx(1)->isStringp(repl, nullptr);
    args.getArgEx(2)->isStringp(s, nullptr);
    const bool ignoreCase = znGiven(args, 3), useRegex = znGiven(args, 4);
    long long count = 0;
    if (znGiven(args, 5)) {
        const ZnLspNode* c = args.getArgEx(5);
        if (!c->IsInteger() || !c->isFixNump(count, nullptr) || count < 0)
            return znAcetUsageFail(err, MSG_ACET_STR_REPLACE_USAGE);
    }
    std::optional<std::wstring> out = replaceText(find.str(), repl.str(), s.str(), ignoreCase, useRegex, size_t(count));
    if (!out) return znAcetUsageFail(err, MSG_ACET_STR_REPLACE_USAGE);
    return znStr(JdString(std::move(*out)));
}

// The matches of `find` in `s` (plain or POSIX extended, case-blind or
// not), left to right without overlap, as (position, length) pairs; at most
// `limit`. Nothing when the expression is malformed.
std::optional<std::vector<std::pair<size_t, size_t>>> findAll(const std::wstring& find, const std::wstring& s,
                                                              bool ignoreCase, bool useRegex, size_t limit) {
    std::vector<std::pair<size_t, size_t>> out;
    if (find.empty()) return out;
    if (useRegex) {
        std::optional<std::wregex> re = compileRegex(find, ignoreCase);
        if (!re) return std::nullopt;
        try {
            for (std::wsregex_iterator it(s.begin(), s.end(), *re), end; it != end && out.size() < limit; ++it)
                out.emplace_back(size_t(it->position(0)), size_t(it->length(0)));
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return out;
    }
    const std::wstring hs = ignoreCase ? upper(JdString(s)).str() : s;
    const std::wstring nd = ignoreCase ? upper(JdString(find)).str() : find;
    for (size_t at = hs.find(nd); at != std::wstring::npos && out.size() < limit; at = hs.find(nd, at + nd.size()))
        out.emplace_back(at, nd.size());
    return out;
}

// Reads (find string [ignore-case [use-regexp]]) and searches.
bool searchArgs(ZnLspArgument& args, size_t limit, std::vector<std::pair<size_t, size_t>>& hits,
                ZnLspErrorObjectNode& err) {
    JdString find, s;
    if (!znArgWString(args, 0, find, err) || !znArgWString(args, 1, s, err)) return false;
    auto found = findAll(find.str(), s.str(), znGiven(args, 2), znGiven(args, 3), limit);
    if (!found) return znFail(err, ERR_BAD_ARG_VALUE, znPrinted(args.getArgEx(0))), false;
    hits = std::move(*found);
    return true;
}

// (acet-str-find find string [ignore-case [use-regexp]]): the position (from
// 1) of the first match, or nil.
ZnLspNode* fnStrFind(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::vector<std::pair<size_t, size_t>> hits;
    if (!searchArgs(args, 1, hits, err)) return nullptr;
    return hits.empty() ? znNil() : znInt((long long)hits[0].first + 1);
}

// (acet-str-m-find find string [ignore-case [use-regexp]]): the positions
// (from 1) of every match, or nil.
ZnLspNode* fnStrMFind(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::vector<std::pair<size_t, size_t>> hits;
    if (!searchArgs(args, SIZE_MAX, hits, err)) return nullptr;
    ZnAcetList out;
    for (const auto& h : hits) out.add(znInt((long long)h.first + 1));
    return out.take();
}

// (acet-str-collate string1 string2): -1, 0 or 1 as string1 sorts before,
// with or after string2 in the collation order of the current locale.
ZnLspNode* fnStrCollate(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString a, b;
    if (!znArgWString(args, 0, a, err) || !znArgWString(args, 1, b, err)) return nullptr;
    const int c = std::wcscoll(a.c_str(), b.c_str());
    return znInt(c < 0 ? -1 : (c > 0 ? 1 : 0));
}

// (acet-str-env-expand string): the string with every %NAME% replaced by
// the environment value NAME (settings first, then the process
// environment); an unknown name is kept as written, %% is one %.
ZnLspNode* fnStrEnvExpand(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString in;
    if (!znArgWString(args, 0, in, err)) return nullptr;
    const std::wstring& s = in.str();
    std::wstring out;
    size_t i = 0;
    while (i < s.size()) {
        const size_t open = s.find(L'%', i);
        if (open == std::wstring::npos) break;
        out.append(s, i, open - i);
        const size_t close = s.find(L'%', open + 1);
        if (close == std::wstring::npos) {
            i = open;
            break;
        }
        if (close == open + 1) {
            out += L'%';
        } else {
            const std::wstring name = s.substr(open + 1, close - open - 1);
            std::wstring value(2048, L'\0');
            if (jdedGetEnv(name.c_str(), value.data(), int(value.size())) == JdNormal) {
                value.resize(std::wcslen(value.c_str()));
                out += value;
            } else {
                out.append(s, open, close - open + 1);
            }
        }
        i = close + 1;
    }
    out.append(s, std::min(i, s.size()), std::wstring::npos);
    return znStr(JdString(std::move(out)));
}

// (acet-str-equal string1 string2): T when the strings are equal without
// regard to case.
ZnLspNode* fnStrEqual(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString a, b;
    if (!znArgWString(args, 0, a, err) || !znArgWString(args, 1, b, err)) return nullptr;
    return znBool(env, upper(a) == upper(b));
}

// (acet-str-esc-wildcards string): the string with every wild-card
// character escaped by a back-quote, so that WCMATCH matches it literally.
ZnLspNode* fnStrEscWildcards(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString in;
    if (!znArgWString(args, 0, in, err)) return nullptr;
    std::wstring out;
    out.reserve(in.length() * 2);
    for (wchar_t c : in.str()) {
        if (std::wcschr(L"#@.*?~[]-,`", c) && c) out += L'`';
        out += c;
    }
    return znStr(JdString(std::move(out)));
}

// (acet-str-is-printable string): T when the string holds no control
// character.
ZnLspNode* fnStrIsPrintable(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString in;
    if (!znArgWString(args, 0, in, err)) return nullptr;
    const auto& s = in.str();
    return znBool(env, std::none_of(s.begin(), s.end(), [](wchar_t c) { return c < 32 || c == 127; }));
}

// (acet-str-list-select pattern strings): the strings of the list that match
// the wild-card pattern (case-blind), in their order.
ZnLspNode* fnStrListSelect(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString pattern;
    const ZnLspListNode* list = nullptr;
    if (!znArgWString(args, 0, pattern, err) || !znArgList(args, 1, list, err)) return nullptr;
    if (!list) return znNil();
    const JdString up = upper(pattern);
    ZnAcetList out;
    bool ok = true;
    list->scan([&](ZnLspNode* item) {
        JdString s;
        if (!item->isStringp(s, &err)) return ok = false;
        if (jdutWcMatch(upper(s).c_str(), up.c_str()) == JdNormal) out.add(item->AddRef());
        return true;
    });
    return ok ? out.take() : nullptr;
}

// Trims the characters of `set` from both ends of `s`.
std::wstring trimBoth(const std::wstring& s, const std::wstring& set) {
    const size_t b = s.find_first_not_of(set);
    if (b == std::wstring::npos) return std::wstring();
    return s.substr(b, s.find_last_not_of(set) - b + 1);
}

// (acet-str-lr-trim characters string): the string without the given
// characters at either end.
ZnLspNode* fnStrLrTrim(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString set, s;
    if (!znArgWString(args, 0, set, err) || !znArgWString(args, 1, s, err)) return nullptr;
    return znStr(JdString(trimBoth(s.str(), set.str())));
}

// (acet-str-space-trim string): the string without blanks, tabs and line
// breaks at either end.
ZnLspNode* fnStrSpaceTrim(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString s;
    if (!znArgWString(args, 0, s, err)) return nullptr;
    return znStr(JdString(trimBoth(s.str(), L" \t\r\n")));
}

// (acet-str-to-list delimiter string): the pieces of the string between
// the delimiters, empty ones included; an empty delimiter gives the string
// as the one piece.
ZnLspNode* fnStrToList(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString delim, s;
    if (!znArgWString(args, 0, delim, err) || !znArgWString(args, 1, s, err)) return nullptr;
    ZnAcetList out;
    const std::wstring& t = s.str();
    const std::wstring& d = delim.str();
    if (d.empty()) {
        out.add(args.getArgEx(1)->AddRef());
        return out.take();
    }
    size_t from = 0;
    for (size_t at = t.find(d); at != std::wstring::npos; at = t.find(d, from)) {
        out.add(znStr(JdString(t.substr(from, at - from))));
        from = at + d.size();
    }
    out.add(znStr(JdString(t.substr(from))));
    return out.take();
}

// (acet-str-wcmatch string pattern): T when the string matches the
// wild-card pattern without regard to case.
ZnLspNode* fnStrWcmatch(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString s, pattern;
    if (!znArgWString(args, 0, s, err) || !znArgWString(args, 1, pattern, err)) return nullptr;
    return znBool(env, jdutWcMatch(upper(s).c_str(), upper(pattern).c_str()) == JdNormal);
}

}  // namespace

// (acet-re-make pattern [ignore-case]): checks the pattern as a POSIX
// extended regular expression, as ACET-STR-REPLACE will use it; returns
// the pattern string when it compiles (within the size and nesting limits),
// nil when it does not.
ZnLspNode* znAcetFnReMake(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString pattern;
    if (!znArgWString(args, 0, pattern, err)) return nullptr;
    if (!compileRegex(pattern.str(), znGiven(args, 1))) return znNil();
    return args.getArgEx(0)->AddRef();
}

extern const ZnLspBuiltinDef g_znAcetStringFunctions[] = {
    ZN_BUILTIN("ACET-STR-COLLATE", fnStrCollate, 2, 2),
    ZN_BUILTIN("ACET-STR-ENV-EXPAND", fnStrEnvExpand, 1, 1),
    ZN_BUILTIN("ACET-STR-EQUAL", fnStrEqual, 2, 2),
    ZN_BUILTIN("ACET-STR-ESC-WILDCARDS", fnStrEscWildcards, 1, 1),
    ZN_BUILTIN("ACET-STR-FIND", fnStrFind, 2, 4),
    ZN_BUILTIN("ACET-STR-IS-PRINTABLE", fnStrIsPrintable, 1, 1),
    ZN_BUILTIN("ACET-STR-LIST-SELECT", fnStrListSelect, 2, 2),
    ZN_BUILTIN("ACET-STR-LR-TRIM", fnStrLrTrim, 2, 2),
    ZN_BUILTIN("ACET-STR-M-FIND", fnStrMFind, 2, 4),
    // The count is checked by the handler: an argument error prints the
    // usage line.
    ZN_BUILTIN("ACET-STR-REPLACE", fnStrReplace, 0, -1),
    ZN_BUILTIN("ACET-STR-SPACE-TRIM", fnStrSpaceTrim, 1, 1),
    ZN_BUILTIN("ACET-STR-TO-LIST", fnStrToList, 2, 2),
    ZN_BUILTIN("ACET-STR-WCMATCH", fnStrWcmatch, 2, 2),
    ZN_BUILTIN_END,
};
