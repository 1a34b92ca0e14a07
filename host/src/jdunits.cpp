// Distances and angles as text in the drawing's units: jddbRToS / jddbDisToF
// and jddbAngToS / jddbAngToF. Formatting and parsing are independent of the
// C locale (std::to_chars / std::from_chars). The readers accept every form
// the writers produce, whatever the unit asked for, so a value formatted in
// one unit reads back in any other.
#include "jdedit.h"
#include "jdutil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <numeric>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurn = 2.0 * kPi;

int shortVar(const wchar_t* name, int fallback) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal) return fallback;
    if (rb.restype == JdRtShort) return rb.resval.rint;
    if (rb.restype == JdRtLong) return rb.resval.rlong;
    return fallback;
}

double realVar(const wchar_t* name, double fallback) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal || rb.restype != JdRtReal) return fallback;
    return rb.resval.rreal;
}

// Fixed-point text of a non-negative value with `prec` decimals.
std::string fixedText(double v, int prec) {
    char buf[512];   // the largest double with 100 decimals fits
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, prec);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

// Scientific text "d.dddE+xx" with `prec` decimals.
std::string sciText(double v, int prec) {
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, prec);
    if (r.ec != std::errc()) return std::string();
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

// DIMZIN 4: no leading zero before the point; DIMZIN 8: no trailing zeros
// after it (and no point when nothing follows it).
std::string suppressZeros(std::string s, int dimzin) {
    const size_t dot = s.find('.');
    if ((dimzin & 8) && dot != std::string::npos) {
        size_t end = s.size();
        while (end > dot + 1 && s[end - 1] == '0') --end;
        if (end == dot + 1) end = dot;
        s.erase(end);
    }
    if ((dimzin & 4) && s.size() > 1 && s[0] == '0' && s[1] == '.') s.erase(0, 1);
    if (s.empty()) s = "0";
    return s;
}

bool hasNonZeroDigit(const std::string& s) {
    for (char c : s) {
        if (c == 'E') break;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

// Rounds half away from zero to `prec` decimals (values too large to have
// decimals in a double are left alone).
double roundTo(double v, int prec) {
    const double scale = std::pow(10.0, prec);
    const double scaled = v * scale;
    return std::fabs(scaled) < 1e15 ? std::round(scaled) / scale : v;
}

std::string wholeText(double v) { return fixedText(v, 0); }

// "n/d" reduced, from a numerator below the denominator.
std::string fractionText(long long num, long long den) {
    const long long g = std::gcd(num, den);
    return std::to_string(num / g) + "/" + std::to_string(den / g);
}

int writeOut(const std::string& text, wchar_t* buf, int len) {
    if (text.size() + 1 > static_cast<size_t>(len)) return JdError;
    for (size_t i = 0; i < text.size(); ++i) buf[i] = static_cast<unsigned char>(text[i]);
    buf[text.size()] = L'\0';
    return JdNormal;
}

// Feet and inches: DIMZIN's low two bits say whether zero feet and exactly
// zero inches are shown (0 neither, 1 both, 2 zero feet only, 3 zero inches
// only). At least one of the two parts is always written.
std::string feetInches(double feet, const std::string& inches, bool zeroInches, int dimzin, bool compact) {
    const int z = dimzin & 3;
    bool showFeet = feet != 0.0 || z == 1 || z == 2;
    bool showInches = !zeroInches || z == 1 || z == 3;
    if (!showFeet && !showInches) showInches = true;
    std::string out;
    if (showFeet) out += wholeText(feet) + "'";
    if (showFeet && showInches && !compact) out += "-";
    if (showInches) out += inches + "\"";
    return out;
}

std::string formatDistance(double a, int unit, int prec, int dimzin, bool unitMode) {
    switch (unit) {
    case 1: {
        std::string s = sciText(a, prec);
        const size_t e = s.find('E');
        if (e == std::string::npos) return std::string();
        return suppressZeros(s.substr(0, e), dimzin & 8) + s.substr(e);
    }
    case 2: {
        const std::string text = fixedText(roundTo(a, prec), prec);
        return text.empty() ? text : suppressZeros(text, dimzin);
    }
    case 3: {
        // Feet and inches are split exactly (fmod is exact at every
        // magnitude), then the inches are rounded; a round-up to 12 carries.
        double inches = roundTo(std::fmod(a, 12.0), prec);
        double feet = (a - std::fmod(a, 12.0)) / 12.0;
        if (inches >= 12.0) {
            inches = 0.0;
            feet += 1.0;
        }
        const std::string text = fixedText(inches, prec);
        if (text.empty()) return text;
        return feetInches(feet, suppressZeros(text, dimzin), inches == 0.0, dimzin, false);
    }
    case 4:
    case 5: {
        const long long den = 1LL << std::min(prec, 8);
        const double units = std::round(a * static_cast<double>(den));
        if (units > 9e15) return std::string();   // beyond exact whole numbers
        double whole, feet = 0.0;
        long long num;
        if (unit == 4) {
            feet = std::floor(units / (12.0 * den));
            const long long rest = static_cast<long long>(units - feet * 12.0 * den);
            whole = static_cast<double>(rest / den);
            num = rest % den;
        } else {
            whole = std::floor(units / den);
            num = static_cast<long long>(units - whole * den);
        }
        // "3 1/2" ("3-1/2" in input form); a lone fraction drops the 0.
        std::string text;
        if (num == 0) text = wholeText(whole);
        else if (whole == 0.0 && !(unit == 4 && (feet != 0.0 || (dimzin & 3) == 1 || (dimzin & 3) == 2)))
            text = fractionText(num, den);
        else text = wholeText(whole) + (unitMode ? "-" : " ") + fractionText(num, den);
        if (unit == 5) return text;
        return feetInches(feet, text, whole == 0.0 && num == 0, dimzin, unitMode);
    }
    }
    return std::string();
}

// --- reading ---------------------------------------------------------------------

// A cursor over wide text.
struct Reader {
    const wchar_t* p;
    size_t i = 0, n = 0;

    explicit Reader(const wchar_t* text) : p(text) {
        n = std::wcslen(text);
        while (n > 0 && blank(p[n - 1])) --n;
        skipBlanks();
    }
    bool atEnd() const { return i >= n; }
    wchar_t peek(size_t k = 0) const { return i + k < n ? p[i + k] : L'\0'; }
    bool accept(wchar_t c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
    bool acceptAny(const wchar_t* set) {
        if (atEnd() || !std::wcschr(set, peek())) return false;
        ++i;
        return true;
    }
    static bool blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
    void skipBlanks() {
        while (i < n && blank(p[i])) ++i;
    }
    static bool digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

    // An unsigned number: digits with an optional point and fraction (at
    // least one digit), and, when `exponent`, an optional E exponent.
    // `integral` tells whether it was digits only.
    bool number(double& v, bool exponent, bool* integral = nullptr) {
        const size_t start = i;
        std::string ascii;
        while (digit(peek())) ascii += static_cast<char>(p[i++]);
        bool whole = true;
        if (peek() == L'.') {
            whole = false;
            ascii += '.';
            ++i;
            while (digit(peek())) ascii += static_cast<char>(p[i++]);
        }
        if (ascii.empty() || ascii == ".") { i = start; return false; }
        if (exponent && (peek() == L'e' || peek() == L'E')) {
            size_t k = 1;
            if (peek(1) == L'+' || peek(1) == L'-') ++k;
            if (digit(peek(k))) {
                whole = false;
                ascii += 'e';
                for (size_t j = 1; j < k; ++j) ascii += static_cast<char>(p[i + j]);
                i += k;
                while (digit(peek())) ascii += static_cast<char>(p[i++]);
            }
        }
        if (ascii.back() == '.') ascii.pop_back();
        if (ascii.front() == '.') ascii.insert(ascii.begin(), '0');
        const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
        if (r.ec != std::errc() || !std::isfinite(v)) { i = start; return false; }
        if (integral) *integral = whole;
        return true;
    }
};

// A count of inches or units: a number, a fraction "n/d", or a whole number
// and a fraction separated by blanks or one '-' ("3 1/2", "3-1/2").
bool readMixed(Reader& r, double& v, bool exponent) {
    bool integral = false;
    if (!r.number(v, exponent, &integral)) return false;
    if (integral && r.peek() == L'/') {
        const size_t save = r.i;
        ++r.i;
        double den;
        bool denIntegral = false;
        if (r.number(den, false, &denIntegral) && denIntegral && den != 0.0) {
            v /= den;
            return true;
        }
        r.i = save;
        return true;
    }
    if (!integral) return true;
    // A following fraction completes a mixed number.
    const size_t save = r.i;
    if (r.peek() == L'-') ++r.i;
    else r.skipBlanks();
    if (r.i == save) return true;
    double num, den;
    bool a = false, b = false;
    if (r.number(num, false, &a) && a && r.accept(L'/') && r.number(den, false, &b) && b && den != 0.0 &&
        num < den) {
        v += num / den;
        return true;
    }
    r.i = save;
    return true;
}

bool readDistance(const wchar_t* text, double& out) {
    Reader r(text);
    double sign = 1.0;
    if (r.accept(L'-')) sign = -1.0;
    else r.accept(L'+');
    double v;
    if (!readMixed(r, v, true)) return false;
    if (r.accept(L'\'')) {
        // Feet, then optionally inches after a '-' or blanks.
        const double feet = v;
        if (!r.accept(L'-')) r.skipBlanks();
        double inches = 0.0;
        if (!r.atEnd()) {
            if (!readMixed(r, inches, false)) return false;
            r.accept(L'"');
        }
        v = feet * 12.0 + inches;
    } else {
        r.accept(L'"');
    }
    if (!r.atEnd()) return false;
    out = sign * v;
    return true;
}

// --- angles -------------------------------------------------------------------------

double normalizeAngle(double a) {
    a = std::fmod(a, kTurn);
    if (a < 0.0) a += kTurn;
    if (a >= kTurn) a = 0.0;
    return a + 0.0;   // no negative zero
}

// Degrees/minutes/seconds of a count of the finest unit shown.
std::string dmsText(long long t, int prec) {
    if (prec <= 0) return std::to_string(t) + "d";
    if (prec <= 2) return std::to_string(t / 60) + "d" + std::to_string(t % 60) + "'";
    const int decimals = prec > 4 ? prec - 4 : 0;
    long long frac = 1;
    for (int k = 0; k < decimals; ++k) frac *= 10;
    const long long perMinute = 60 * frac, perDegree = 3600 * frac;
    std::string s = std::to_string(t / perDegree) + "d" + std::to_string((t % perDegree) / perMinute) + "'";
    const long long secUnits = t % perMinute;
    s += std::to_string(secUnits / frac);
    if (decimals) {
        std::string f = std::to_string(secUnits % frac);
        s += "." + std::string(decimals - f.size(), '0') + f;
    }
    return s + "\"";
}

// Units of the finest field per degree for a d/m/s precision (0..8).
long long dmsPerDegree(int prec) {
    if (prec <= 0) return 1;
    if (prec <= 2) return 60;
    long long u = 3600;
    for (int k = 4; k < prec; ++k) u *= 10;
    return u;
}

// A decimal angle rounded to `prec` places, a full turn shown as 0.
std::string decimalAngle(double v, double turn, int prec) {
    const double scale = std::pow(10.0, prec);
    double r = std::round(v * scale) / scale;
    if (r >= std::round(turn * scale) / scale) r = 0.0;
    return fixedText(r, prec);
}

std::string formatAngle(double value, int unit, int prec, bool unitMode) {
    if (unit == 4) {
        const int p = std::min(prec, 8);
        const long long per = dmsPerDegree(p);
        long long t = static_cast<long long>(std::round(normalizeAngle(value) * 180.0 / kPi * per));
        const long long full = 360 * per, quarter = 90 * per;
        t %= full;
        if (t == 0) return "E";
        if (t == quarter) return "N";
        if (t == 2 * quarter) return "W";
        if (t == 3 * quarter) return "S";
        char ns, ew;
        long long b;
        if (t < quarter) { ns = 'N'; ew = 'E'; b = quarter - t; }
        else if (t < 2 * quarter) { ns = 'N'; ew = 'W'; b = t - quarter; }
        else if (t < 3 * quarter) { ns = 'S'; ew = 'W'; b = 3 * quarter - t; }
        else { ns = 'S'; ew = 'E'; b = t - 3 * quarter; }
        const char* gap = unitMode ? "" : " ";
        return std::string(1, ns) + gap + dmsText(b, p) + gap + std::string(1, ew);
    }
    double a = value - realVar(L"ANGBASE", 0.0);
    if (shortVar(L"ANGDIR", 0) == 1) a = -a;
    a = normalizeAngle(a);
    switch (unit) {
    case 0: return decimalAngle(a * 180.0 / kPi, 360.0, prec);
    case 1: {
        const int p = std::min(prec, 8);
        const long long per = dmsPerDegree(p);
        long long t = static_cast<long long>(std::round(a * 180.0 / kPi * per));
        if (t >= 360 * per) t -= 360 * per;
        return dmsText(t, p);
    }
    case 2: return decimalAngle(a * 200.0 / kPi, 400.0, prec) + "g";
    case 3: return decimalAngle(a, kTurn, prec) + "r";
    }
    return std::string();
}

// An angle written as d/m/s ("45d30'15.5\"", trailing fields may be absent,
// "30'" alone is minutes), giving degrees, or a plain number (given back as
// it is; the caller knows its unit). `dms` tells whether a field mark was
// seen.
bool readDms(Reader& r, double& degrees, bool& dms) {
    double v;
    dms = false;
    if (!r.number(v, true)) return false;
    degrees = 0.0;
    int field = 0;   // 0 degrees, 1 minutes, 2 seconds expected next
    for (;;) {
        if (field == 0 && (r.accept(L'd') || r.accept(L'D') || r.accept(0x00B0))) {
            degrees += v;
            field = 1;
        } else if (field <= 1 && r.accept(L'\'')) {
            degrees += v / 60.0;
            field = 2;
        } else if (field <= 2 && r.accept(L'"')) {
            degrees += v / 3600.0;
            field = 3;
        } else {
            return !dms ? (degrees = v, true) : false;
        }
        dms = true;
        if (field == 3 || (!Reader::digit(r.peek()) && r.peek() != L'.')) return true;
        if (!r.number(v, false)) return false;
    }
}

wchar_t asciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - 32 : c; }

bool readAngle(const wchar_t* text, int unit, double& out) {
    Reader r(text);
    const wchar_t c0 = asciiUpper(r.peek());
    if (c0 == L'N' || c0 == L'S' || c0 == L'E' || c0 == L'W') {
        ++r.i;
        if (r.atEnd()) {
            out = c0 == L'E' ? 0.0 : c0 == L'N' ? kPi / 2 : c0 == L'W' ? kPi : 1.5 * kPi;
            return true;
        }
        if (c0 == L'E' || c0 == L'W') return false;
        r.skipBlanks();
        double b;
        bool dms;
        if (!readDms(r, b, dms)) return false;
        r.skipBlanks();
        const wchar_t c1 = asciiUpper(r.peek());
        if (c1 != L'E' && c1 != L'W') return false;
        ++r.i;
        if (!r.atEnd()) return false;
        double deg;
        if (c0 == L'N') deg = c1 == L'E' ? 90.0 - b : 90.0 + b;
        else deg = c1 == L'E' ? 270.0 + b : 270.0 - b;
        out = normalizeAngle(deg * kPi / 180.0);
        return true;
    }
    double sign = 1.0;
    if (r.accept(L'-')) sign = -1.0;
    else r.accept(L'+');
    double v, radians;
    const size_t start = r.i;
    if (r.number(v, true) && (r.peek() == L'g' || r.peek() == L'G' || r.peek() == L'r' || r.peek() == L'R')) {
        const bool grads = r.peek() == L'g' || r.peek() == L'G';
        ++r.i;
        radians = grads ? v * kPi / 200.0 : v;
    } else {
        r.i = start;
        bool dms;
        double deg;
        if (!readDms(r, deg, dms)) return false;
        if (dms || unit == 0 || unit == 1 || unit == 4) radians = deg * kPi / 180.0;
        else if (unit == 2) radians = deg * kPi / 200.0;
        else radians = deg;
    }
    if (!r.atEnd()) return false;
    double a = sign * radians;
    if (shortVar(L"ANGDIR", 0) == 1) a = -a;
    out = normalizeAngle(a + realVar(L"ANGBASE", 0.0));
    return true;
}

}  // namespace

int jddbRToS(double value, int unit, int prec, wchar_t* buf, int len) {
    if (!buf || len <= 0) return JdError;
    buf[0] = L'\0';
    if (unit == -1) unit = shortVar(L"LUNITS", 2);
    if (prec == -1) prec = shortVar(L"LUPREC", 4);
    if (unit < 1 || unit > 5 || prec < 0 || !std::isfinite(value)) return JdError;
    prec = std::min(prec, 100);
    const int dimzin = shortVar(L"DIMZIN", 0);
    const std::string text = formatDistance(std::fabs(value), unit, prec, dimzin, shortVar(L"UNITMODE", 0) == 1);
    if (text.empty()) return JdError;
    return writeOut(value < 0.0 && hasNonZeroDigit(text) ? "-" + text : text, buf, len);
}

int jddbDisToF(const wchar_t* text, int unit, double* result) {
    if (!text || !result) return JdError;
    if (unit != -1 && (unit < 1 || unit > 5)) return JdError;
    double v;
    if (!readDistance(text, v) || !std::isfinite(v)) return JdError;
    *result = v;
    return JdNormal;
}

int jddbAngToS(double value, int unit, int prec, wchar_t* buf, int len) {
    if (!buf || len <= 0) return JdError;
    buf[0] = L'\0';
    if (unit == -1) unit = shortVar(L"AUNITS", 0);
    if (prec == -1) prec = shortVar(L"AUPREC", 0);
    if (unit < 0 || unit > 4 || prec < 0 || !std::isfinite(value)) return JdError;
    prec = std::min(prec, 100);
    const std::string text = formatAngle(value, unit, prec, shortVar(L"UNITMODE", 0) == 1);
    if (text.empty()) return JdError;
    return writeOut(text, buf, len);
}

int jddbAngToF(const wchar_t* text, int unit, double* result) {
    if (!text || !result) return JdError;
    if (unit == -1) unit = shortVar(L"AUNITS", 0);
    if (unit < 0 || unit > 4) return JdError;
    double v;
    if (!readAngle(text, unit, v) || !std::isfinite(v)) return JdError;
    *result = v;
    return JdNormal;
}
