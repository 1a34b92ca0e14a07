// The pending input control and keyword matching (see jdeduserinput.h for
// the rules users rely on).
#include <string>
#include <vector>

#include "jdads.h"
#include "jdeduserinput.h"
#include "jdedrequest.h"
#include "jdhost_internal.h"

namespace {

// Bits and keywords set by jdedInitGet; takeControl hands them out once and then resets them.
jdinput::Control g_control;

// Splits on spaces and tabs only; runs of blanks give no empty words.
std::vector<std::wstring> words(const std::wstring& text) {
    std::vector<std::wstring> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
        size_t j = i;
        while (j < text.size() && text[j] != L' ' && text[j] != L'\t') ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// A character counts as a capital if lowering changes it; digits and signs are neither.
bool isUpper(wchar_t c) { return jdhost::charLower(c) != c; }
bool isLower(wchar_t c) { return jdhost::charUpper(c) != c; }

// Case-folded compare of count characters of a, starting at aFrom, with b's first count.
bool sameFolded(const std::wstring& a, size_t aFrom, const std::wstring& b, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (jdhost::charFold(a[aFrom + i]) != jdhost::charFold(b[i])) return false;
    return true;
}

// Whether `typed` names `keyword` (see the rules in jdeduserinput.h).
bool names(const std::wstring& keyword, const std::wstring& typed) {
    if (typed.empty()) return false;
    // The whole keyword in any case always matches.
    if (typed.size() == keyword.size() && sameFolded(keyword, 0, typed, typed.size())) return true;
    std::wstring capitals;
    bool anyLower = false;
    size_t leading = 0;  // length of the run of capitals the keyword starts with
    bool inRun = true;
    for (wchar_t c : keyword) {
        if (isUpper(c)) {
            capitals += c;
            if (inRun) ++leading;
        } else {
            if (isLower(c)) anyLower = true;
            inRun = false;
        }
    }
    // Keywords like "ALL" or "all" have no abbreviation and must be typed whole.
    if (capitals.empty() || !anyLower) return false;  // typed whole only
    // Capitals leading the keyword allow any prefix at least that long: "LTscale" takes "lt",
    // "lts" and "LTSCALE", but not "l".
    if (leading == capitals.size())
        return typed.size() >= leading && typed.size() <= keyword.size() && sameFolded(keyword, 0, typed, typed.size());
    // Scattered capitals must be typed exactly: "MoveCopy" takes only "mc" besides the whole word.
    return typed.size() == capitals.size() && sameFolded(capitals, 0, typed, typed.size());
}

}  // namespace

namespace jdinput {

Control takeControl() {
    Control c = std::move(g_control);
    g_control = Control{};
    return c;
}

// Words before "_" are local and words after it global; a local match answers the global word at
// the same index when there is one, so "Ja Nein _ Yes No" with "j" gives "Yes".
bool matchKeyword(const std::wstring& keywords, const std::wstring& typedText, std::wstring& out) {
    const std::wstring typed = trimmed(typedText);
    if (typed.empty()) return false;
    std::vector<std::wstring> local, global;
    bool inGlobal = false;
    for (std::wstring& w : words(keywords)) {
        if (w == L"_") inGlobal = true;
        else (inGlobal ? global : local).push_back(std::move(w));
    }
    auto answer = [&](size_t i) {
        out = i < global.size() ? global[i] : local[i];
        return true;
    };
    // A leading underscore matches the global words only, and each answers as itself.
    if (typed[0] == L'_') {
        const std::wstring rest = typed.substr(1);
        for (size_t i = 0; i < global.size(); ++i)
            if (names(global[i], rest)) return out = global[i], true;
        // A list without global forms: its words are their own.
        if (global.empty())
            for (size_t i = 0; i < local.size(); ++i)
                if (names(local[i], rest)) return answer(i);
        return false;
    }
    // The first local word in list order that matches wins.
    for (size_t i = 0; i < local.size(); ++i)
        if (names(local[i], typed)) return answer(i);
    return false;
}

std::wstring trimmed(const std::wstring& s) {
    size_t b = 0, e = s.size();
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

}  // namespace jdinput

int jdedInitGet(int bits, const wchar_t* keywords) {
    // Stored until the next request takes it; null keywords mean none.
    g_control.bits = bits;
    g_control.keywords = keywords ? keywords : L"";
    return JdNormal;
}

int jdedMatchKeyword(const wchar_t* keywords, const wchar_t* typed, wchar_t* out, int length) {
    if (!keywords || !typed || !out || length <= 0) return JdError;
    std::wstring found;
    if (!jdinput::matchKeyword(keywords, typed, found)) return JdError;
    // Room is needed for the terminator too; a short buffer gives JdError with out unchanged.
    if (found.size() + 1 > static_cast<size_t>(length)) return JdError;
    found.copy(out, found.size());
    out[found.size()] = L'\0';
    return JdNormal;
}
