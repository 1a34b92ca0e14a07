// Fuzz target for typed input: any text read as a point, a distance and an
// angle either gives a value (finite; an angle within one turn) or is
// refused with the output untouched; a keyword list and a typed word (the
// text before and after its first line break) either match to one of the
// list's words or do not. Never a crash, a hang or undefined behaviour.
#include "jdads.h"
#include "jdedparse.h"
#include "jdeduserinput.h"
#include "jdstring.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool isWordOf(const std::wstring& list, const std::wstring& word) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == L' ' || list[i] == L'\t')) ++i;
        size_t j = i;
        while (j < list.size() && list[j] != L' ' && list[j] != L'\t') ++j;
        if (j > i && list.compare(i, j - i, word) == 0) return true;
        i = j;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = JdString::fromUtf8(reinterpret_cast<const char*>(data), size).str();
    if (text.find(L'\0') != std::wstring::npos) return 0;  // the readers take C strings

    const double last[3] = {1.0, 2.0, 3.0};
    double p[3] = {7.0, 7.0, 7.0};
    if (jdedParsePoint(text.c_str(), last, p) != JdNormal) {
        if (p[0] != 7.0 || p[1] != 7.0 || p[2] != 7.0) __builtin_trap();
    }
    double d = 7.0;
    if (jdedParseDistance(text.c_str(), &d) == JdNormal) {
        if (!std::isfinite(d)) __builtin_trap();
    } else if (d != 7.0) {
        __builtin_trap();
    }
    double a = 7.0;
    if (jdedParseAngle(text.c_str(), &a) == JdNormal) {
        if (!std::isfinite(a) || a < 0.0 || a > 6.2831853071795866) __builtin_trap();
    } else if (a != 7.0) {
        __builtin_trap();
    }

    const size_t cut = text.find(L'\n');
    const std::wstring keywords = text.substr(0, cut);
    const std::wstring typed = cut == std::wstring::npos ? std::wstring() : text.substr(cut + 1);
    wchar_t out[260];
    if (jdedMatchKeyword(keywords.c_str(), typed.c_str(), out, 260) == JdNormal) {
        if (!isWordOf(keywords, out) || std::wstring(out) == L"_") __builtin_trap();
    }
    return 0;
}
