// Readers of typed points, distances and angles (see jdedparse.h). They take
// the drawing's units from the distance and angle readers of jdutil.h and
// the elevation and user coordinate system from the system variables.
#include "jdedparse.h"

#include "jdads.h"
#include "jdedit.h"
#include "jdutil.h"

#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// Trims whatever iswspace counts as space, a wider set than jdinput::trimmed.
std::wstring trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::iswspace(static_cast<wint_t>(s[b]))) ++b;
    while (e > b && std::iswspace(static_cast<wint_t>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Empty, unreadable or non-finite text is refused, and out is left untouched.
bool readDistance(const std::wstring& text, double* out) {
    const std::wstring t = trim(text);
    if (t.empty()) return false;
    double v = 0.0;
    if (jddbDisToF(t.c_str(), -1, &v) != JdNormal || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool readAngle(const std::wstring& text, double* out) {
    const std::wstring t = trim(text);
    if (t.empty()) return false;
    double v = 0.0;
    if (jddbAngToF(t.c_str(), -1, &v) != JdNormal || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// The ELEVATION variable when it is a real, 0 otherwise.
double elevation() {
    resbuf rb{};
    if (jdedGetVar(L"ELEVATION", &rb) == JdNormal && rb.restype == JdRtReal) return rb.resval.rreal;
    return 0.0;
}

// World coordinates (a point, or a displacement) into the user system.
bool worldToUser(const double in[3], bool displacement, double out[3]) {
    resbuf from{}, to{};
    from.restype = JdRtShort;
    from.resval.rint = 0;
    to.restype = JdRtShort;
    to.resval.rint = 1;
    // The flag makes jdedTrans treat a relative offset as a displacement.
    return jdedTrans(in, &from, &to, displacement ? 1 : 0, out) == JdNormal;
}

}  // namespace

int jdedParseDistance(const wchar_t* text, double* out) {
    if (!text || !out) return JdError;
    return readDistance(text, out) ? JdNormal : JdError;
}

int jdedParseAngle(const wchar_t* text, double* out) {
    if (!text || !out) return JdError;
    return readAngle(text, out) ? JdNormal : JdError;
}

// Reads "x,y", "x,y,z" and "dist<angle", with "@" for relative to the last point and "*" for world
// coordinates: "@3,4" after (1,1,0) gives (4,5,0).
int jdedParsePoint(const wchar_t* text, const double last[3], double out[3]) {
    if (!text || !out) return JdError;
    std::wstring t = trim(text);
    bool relative = false, world = false;
    // "@" is only seen before "*", so "@*" is the relative world form.
    if (!t.empty() && t[0] == L'@') {
        relative = true;
        t = trim(t.substr(1));
    }
    if (!t.empty() && t[0] == L'*') {
        world = true;
        t = trim(t.substr(1));
    }
    if (relative && !last) return JdError;
    double p[3] = {0.0, 0.0, 0.0};
    bool hasZ = false;
    if (t.empty()) {
        // "@" alone: the last point itself.
        if (!relative || world) return JdError;
    } else if (const size_t lt = t.find(L'<'); lt != std::wstring::npos) {
        double dist = 0.0, angle = 0.0;
        // Text before the first "<" is the distance and text after it the angle, each in the
        // drawing's units.
        if (!readDistance(t.substr(0, lt), &dist) || !readAngle(t.substr(lt + 1), &angle)) return JdError;
        p[0] = dist * std::cos(angle);
        p[1] = dist * std::sin(angle);
    } else {
        std::vector<std::wstring> parts;
        size_t start = 0;
        for (;;) {
            const size_t comma = t.find(L',', start);
            parts.push_back(t.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
            if (comma == std::wstring::npos) break;
            start = comma + 1;
            // A third comma means a fourth coordinate, which is refused.
            if (parts.size() == 3) return JdError;
        }
        // A single number is not a point.
        if (parts.size() < 2) return JdError;
        for (size_t i = 0; i < parts.size(); ++i)
            if (!readDistance(parts[i], &p[i])) return JdError;
        hasZ = parts.size() == 3;
    }
    // The conversion comes before the last point is added, so a relative world offset is turned as
    // a displacement.
    if (world && !worldToUser(p, relative, p)) return JdError;
    if (relative) {
        for (int i = 0; i < 3; ++i) p[i] += last[i];
    } else if (!hasZ && !world) {
        // Absolute points without a Z, polar ones included, take the current elevation: "3,4" with
        // ELEVATION 10 gives (3,4,10).
        p[2] = elevation();
    }
    for (int i = 0; i < 3; ++i) {
        // A sum or product that overflows to infinity is refused.
        if (!std::isfinite(p[i])) return JdError;
        out[i] = p[i];
    }
    return JdNormal;
}
