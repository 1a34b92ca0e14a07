// Ravn's own small additions: TAN, LOG10, the padding functions LPAD and
// RPAD, TRIM (blanks at the ends and in the middle), VMON and JDET-VPROTATE
// (the twist of the drawing's active viewport). Padding and
// trimming count bytes and treat only the blank (code 32) as white space.
#include <cmath>
#include <cstdio>
#include <string>

#include "jdedvport.h"
#include "znlspbuiltin.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// TAN angle: 0.0 at the odd multiples of pi/2, where the tangent has a pole.
ZnLspNode* fnTan(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double x;
    if (!znArgReal(args, 0, x, err)) return nullptr;
    if (std::fabs(std::fabs(std::fmod(x, kPi)) - kPi / 2) < 1e-10) return znReal(0.0);
    return znReal(std::tan(x));
}

// LOG10 number
ZnLspNode* fnLog10(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double x;
    if (!znArgReal(args, 0, x, err)) return nullptr;
    if (!(x > 0.0)) return znFail(err, ERR_BAD_ARG_VALUE, znPrinted(args.getArgEx(0)));
    return znReal(std::log10(x));
}

// LPAD / RPAD string width: the string in a field of `width` bytes, padded
// with blanks on the left (LPAD) or right (RPAD); a string at least that
// long is cut to its first `width` bytes. A negative width leaves the string
// as it is.
ZnLspNode* fnPad(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err, int right) {
    std::string s;
    long long width;
    if (!znArgString(args, 0, s, err) || !znArgInt(args, 1, width, err)) return nullptr;
    if (width > 32767) return znFail(err, ERR_BAD_ARG_VALUE, znPrinted(args.getArgEx(1)));
    if (width < 0) return znStr(std::move(s));
    const size_t w = static_cast<size_t>(width);
    if (s.size() >= w) {
        s.resize(w);
        return znStr(std::move(s));
    }
    const std::string pad(w - s.size(), ' ');
    return znStr(right ? s + pad : pad + s);
}

// TRIM string [options]: B drops the leading blanks, E the trailing ones,
// M every blank between the first and last non-blank (letters in either
// case; "BE" by default).
ZnLspNode* fnTrim(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string s, options = "BE";
    if (!znArgString(args, 0, s, err)) return nullptr;
    if (args.ArgCount() > 1 && !znArgString(args, 1, options, err)) return nullptr;
    bool b = false, e = false, m = false;
    for (char c : options) {
        if (c == 'B' || c == 'b') b = true;
        else if (c == 'E' || c == 'e') e = true;
        else if (c == 'M' || c == 'm') m = true;
    }
    if (!b && !e && !m) return args.getArgEx(0)->AddRef();
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return znStr(b || e ? std::string() : s);
    const size_t last = s.find_last_not_of(' ');
    std::string out = b ? std::string() : s.substr(0, first);
    for (size_t i = first; i <= last; ++i)
        if (!(m && s[i] == ' ')) out += s[i];
    if (!e) out.append(s, last + 1, std::string::npos);
    return znStr(std::move(out));
}

// VMON: kept for old programs; does nothing.
ZnLspNode* fnVmon(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) { return znNil(); }

// JDET-VPROTATE radians: twists the active viewport; nil when the host
// cannot change it.
ZnLspNode* fnVpRotate(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double angle;
    if (!znArgReal(args, 0, angle, err)) return nullptr;
    return znBool(env, jdedSetActiveViewportTwist(angle) == JdNormal);
}

}  // namespace

extern const ZnLspBuiltinDef g_znRavnFunctions[] = {
    ZN_BUILTIN("TAN", fnTan, 1, 1),
    ZN_BUILTIN("LOG10", fnLog10, 1, 1),
    ZN_BUILTIN_MAGIC("LPAD", fnPad, 2, -1, 0),
    ZN_BUILTIN_MAGIC("RPAD", fnPad, 2, -1, 1),
    ZN_BUILTIN("TRIM", fnTrim, 1, -1),
    ZN_BUILTIN("VMON", fnVmon, 0, 0),
    ZN_BUILTIN("JDET-VPROTATE", fnVpRotate, 1, 1),
    ZN_BUILTIN_END,
};
