// The value requests (integer, real, text, keyword, point, corner, distance,
// angle, orientation) over one loop: read a line, try the keywords, read the
// value, check it against the control bits, or refuse it and ask again.
#include <cerrno>
#include <cmath>
#include <cwchar>
#include <string>

#include "jdedinput.h"
#include "jdedit.h"
#include "jdedparse.h"
#include "jdedrequest.h"
#include "jdeduserinput.h"
#include "jdhost_internal.h"

namespace {

using jdinput::Control;
using jdinput::trimmed;

// The full turn in radians; normalized folds every angle into the range from 0 up to, but not
// including, this value.
constexpr double kTwoPi = 6.28318530717958647692;

// Reads lines until one is an answer. `read` gets a trimmed non-empty line
// that no keyword names and answers a status, or 0 with `why` set to refuse
// it; an unreadable line (`why` left at `need`) is a keyword under bit 128.
template <class Read>
int ask(const wchar_t* prompt, const Control& c, JdInputMessage need, Read&& read) {
    // A null prompt is shown as an empty one, both when asking and when refuse decides whether to
    // add its own line break.
    const std::wstring shown = prompt ? prompt : L"";
    for (;;) {
        std::wstring line;
        // Esc or the end of input cancels the whole request rather than refusing the line and
        // asking again.
        if (!jdinput::readAnswer(shown, line)) return JdCancel;
        const std::wstring t = trimmed(line);
        // Enter alone answers JdNone, the caller's default, unless bit 1 forbids an empty answer;
        // then the `need` message is shown and the prompt is asked again.
        if (t.empty()) {
            if (!(c.bits & 1)) return JdNone;
            jdinput::refuse(need, shown);
            continue;
        }
        std::wstring keyword;
        // Keywords are tried before the value reader, so a listed keyword that would also read as
        // a value is answered as the keyword.
        if (!c.keywords.empty() && jdinput::matchKeyword(c.keywords, t, keyword)) return jdinput::answerKeyword(keyword);
        // `why` starts at `need` so the reader can mark a line as simply unreadable by leaving it,
        // or give a specific refusal by changing it.
        JdInputMessage why = need;
        // Any nonzero status ends the loop as it is: JdNormal, or JdCancel passed up from a nested
        // second-point prompt.
        if (const int status = read(t, why)) return status;
        // Under bit 128 only text the reader could not read at all becomes arbitrary input; a
        // value refused by a range, sign or limits check keeps its own message and is asked for
        // again.
        if ((c.bits & 128) && why == need) return jdinput::answerKeyword(t);
        jdinput::refuse(why, shown);
    }
}

// The sign checks of bits 2 and 4: true, with `why` set, for a value refused.
bool signRefused(const Control& c, double v, bool negativeCheck, JdInputMessage& why) {
    // Bit 2 refuses zero for every caller, while bit 4 refuses negatives only when `negativeCheck`
    // is set; the comma expressions set `why` and then yield true.
    if ((c.bits & 2) && v == 0.0) return why = JdInputMessage::NotZero, true;
    if (negativeCheck && (c.bits & 4) && v < 0.0) return why = JdInputMessage::NotNegative, true;
    return false;
}

bool readInteger(const std::wstring& t, long& v) {
    wchar_t* end = nullptr;
    // errno is cleared first, so an ERANGE left by wcstol on overflow cannot be confused with an
    // older value.
    errno = 0;
    v = std::wcstol(t.c_str(), &end, 10);
    // Accepted only if the whole text was consumed, at least one character was read and there was
    // no range error; "12x" stops at 'x' and is refused.
    return end && *end == L'\0' && end != t.c_str() && errno == 0;
}

bool readReal(const std::wstring& t, double& v) {
    wchar_t* end = nullptr;
    v = std::wcstod(t.c_str(), &end);
    // Overflowed values and texts such as "inf" or "nan", which wcstod accepts, are refused by the
    // isfinite test.
    return end && *end == L'\0' && end != t.c_str() && std::isfinite(v);
}

// Short-typed variables are widened to double; a failed read or any other type yields `fallback`.
double realVar(const wchar_t* name, double fallback) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal) return fallback;
    if (rb.restype == JdRtReal || rb.restype == JdRtAngle) return rb.resval.rreal;
    if (rb.restype == JdRtShort) return rb.resval.rint;
    return fallback;
}

// Whether a point passes the limits check (LIMCHECK, unless bit 8).
bool withinLimits(const Control& c, const double p[3]) {
    // The check is skipped under bit 8, and also when LIMCHECK is 0 or cannot be read, since the
    // fallback is 0.
    if ((c.bits & 8) || realVar(L"LIMCHECK", 0) == 0) return true;
    resbuf lo{}, hi{};
    // If either limit cannot be read, the point is accepted.
    if (jdedGetVar(L"LIMMIN", &lo) != JdNormal || jdedGetVar(L"LIMMAX", &hi) != JdNormal) return true;
    // Only X and Y are compared, both ends inclusive; Z never limits a point.
    return p[0] >= lo.resval.rpoint[0] && p[0] <= hi.resval.rpoint[0] && p[1] >= lo.resval.rpoint[1] &&
           p[1] <= hi.resval.rpoint[1];
}

// A typed point, `from` being where "@" counts from.
bool readPoint(const std::wstring& t, const double from[3], double out[3]) {
    return jdedParsePoint(t.c_str(), from, out) == JdNormal;
}

double distance(const double a[3], const double b[3], bool plan) {
    // With `plan` the Z difference is dropped: (0,0,0) to (3,4,12) gives 5 instead of 13.
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = plan ? 0.0 : b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double normalized(double a) {
    // fmod keeps the sign of `a`, so -π/2 stays -π/2 and the next step lifts it to 3π/2.
    a = std::fmod(a, kTwoPi);
    if (a < 0) a += kTwoPi;
    // Adding kTwoPi to a tiny negative value can round up to exactly kTwoPi; that case is mapped
    // to 0 to keep the result below a full turn.
    if (a >= kTwoPi) a = 0.0;
    return a;
}

// The second point after a first one typed at GETDIST, GETANGLE or
// GETORIENT without a base; Enter asks again.
int secondPoint(const double first[3], double out[3]) {
    // Keywords and control bits do not apply to this prompt, so a blank or keyword line is refused
    // as an unreadable point.
    for (;;) {
        std::wstring line;
        const std::wstring prompt = jdinput::messageText(JdInputMessage::SecondPoint);
        if (!jdinput::readAnswer(prompt, line)) return JdCancel;
        if (readPoint(trimmed(line), first, out)) return JdNormal;
        jdinput::refuse(JdInputMessage::NeedPoint, prompt);
    }
}

// GETANGLE and GETORIENT: the direction typed or shown by two points,
// measured from east; `fromBase` subtracts ANGBASE.
int getDirection(const double* base, const wchar_t* prompt, double* result, bool fromBase) {
    // The control is taken before the null check, so the pending control is used up even when the
    // call fails.
    const Control c = jdinput::takeControl();
    if (!result) return JdError;
    double value = 0.0;
    const int status = ask(prompt, c, JdInputMessage::NeedAngle, [&](const std::wstring& t, JdInputMessage& why) {
        double a = 0.0, first[3], second[3];
        // A typed angle wins; only text that does not parse as an angle is read as a point.
        if (jdedParseAngle(t.c_str(), &a) != JdNormal) {
            // With a base, the base is the first point and the line gives the second one; without
            // a base, the line is the first point, counted from LASTPOINT.
            if (base) {
                for (int i = 0; i < 3; ++i) first[i] = base[i];
            } else {
                double last[3];
                jdinput::lastPoint(last);
                if (!readPoint(t, last, first)) return 0;
            }
            if (base) {
                if (!readPoint(t, first, second)) return 0;
            } else {
                // The first point becomes LASTPOINT before the second is asked for, even if that
                // second prompt is then cancelled.
                jdinput::setLastPoint(first);
                const int s = secondPoint(first, second);
                if (s != JdNormal) return s;
            }
            // The direction runs from the first point to the second: (0,0) to (0,1) gives π/2,
            // which is north.
            a = std::atan2(second[1] - first[1], second[0] - first[0]);
        }
        // For GETANGLE, ANGBASE is subtracted before folding: a direction of 0 with ANGBASE π/2
        // gives 3π/2.
        a = normalized(fromBase ? a - realVar(L"ANGBASE", 0.0) : a);
        if (signRefused(c, a, false, why)) return 0;
        value = a;
        return static_cast<int>(JdNormal);
    });
    // `result` is written only on JdNormal; after a keyword, JdNone or a cancel it keeps its
    // earlier content.
    if (status == JdNormal) *result = value;
    return status;
}

// GETPOINT and GETCORNER.
int getPoint(const double* base, const wchar_t* prompt, double result[3], bool directDistance) {
    const Control c = jdinput::takeControl();
    if (!result) return JdError;
    double from[3], value[3];
    // Relative "@" input counts from the base when one is given, otherwise from LASTPOINT.
    if (base) {
        for (int i = 0; i < 3; ++i) from[i] = base[i];
    } else {
        jdinput::lastPoint(from);
    }
    // Direct distance entry yields to arbitrary input unless bit 256.
    const bool dde = directDistance && base && (!(c.bits & 128) || (c.bits & 256));
    const int status = ask(prompt, c, JdInputMessage::NeedPoint, [&](const std::wstring& t, JdInputMessage& why) {
        double d = 0.0;
        if (!readPoint(t, from, value)) {
            // Direct distance entry: a bare distance such as "5" is rewritten as "@5<0", a point
            // five units from the base at angle 0.
            if (!dde || jdedParseDistance(t.c_str(), &d) != JdNormal) return 0;
            if (!readPoint(L"@" + t + L"<0", from, value)) return 0;
        }
        // A point outside the limits is refused with OutsideLimits, so bit 128 never takes it as
        // text.
        if (!withinLimits(c, value)) return why = JdInputMessage::OutsideLimits, 0;
        return static_cast<int>(JdNormal);
    });
    if (status == JdNormal) {
        for (int i = 0; i < 3; ++i) result[i] = value[i];
        // Each accepted point becomes LASTPOINT for the next relative entry.
        jdinput::setLastPoint(value);
    }
    return status;
}

}  // namespace

namespace jdinput {

bool readAnswer(const std::wstring& prompt, std::wstring& line) {
    if (!jdhost::readLine(prompt, line)) return false;
    while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n')) line.pop_back();
    // "^C" alone on the line, once trimmed, counts as Esc and returns false, as the end of input
    // does.
    return trimmed(line) != L"^C";
}

void refuse(JdInputMessage m, const std::wstring& prompt) {
    // When the prompt begins with a line break, no second break is added after the message.
    jdutPrintf(L"\n%s%s", messageText(m), !prompt.empty() && prompt[0] == L'\n' ? L"" : L"\n");
}

int answerKeyword(const std::wstring& text) {
    // The text is left as pending input for the caller to fetch, and the request answers
    // JdKeyword.
    jdhostSetPendingInput(text.c_str());
    return JdKeyword;
}

void lastPoint(double out[3]) {
    resbuf rb{};
    // The point defaults to the origin, and a 2D LASTPOINT leaves Z at 0.
    out[0] = out[1] = out[2] = 0.0;
    if (jdedGetVar(L"LASTPOINT", &rb) == JdNormal && (rb.restype == JdRtPoint3d || rb.restype == JdRtPoint2d))
        for (int i = 0; i < (rb.restype == JdRtPoint3d ? 3 : 2); ++i) out[i] = rb.resval.rpoint[i];
}

void setLastPoint(const double p[3]) {
    resbuf rb{};
    rb.restype = JdRtPoint3d;
    for (int i = 0; i < 3; ++i) rb.resval.rpoint[i] = p[i];
    jdedSetVar(L"LASTPOINT", &rb);
}

}  // namespace jdinput

int jdedGetInt(const wchar_t* prompt, int* result) {
    const Control c = jdinput::takeControl();
    if (!result) return JdError;
    long value = 0;
    const int status = ask(prompt, c, JdInputMessage::NeedInteger, [&](const std::wstring& t, JdInputMessage& why) {
        if (!readInteger(t, value)) {
            double r;
            // A number that is no integer, or one out of range, is refused
            // as such, never taken as arbitrary text.
            if (readReal(t, r) && r == std::floor(r) && std::fabs(r) < 1e300) why = JdInputMessage::IntegerRange;
            return 0;
        }
        // The accepted range is that of a 16-bit short, -32768 to 32767, so 40000 is refused with
        // IntegerRange.
        if (value < -32768 || value > 32767) return why = JdInputMessage::IntegerRange, 0;
        if (signRefused(c, static_cast<double>(value), true, why)) return 0;
        return static_cast<int>(JdNormal);
    });
    if (status == JdNormal) *result = static_cast<int>(value);
    return status;
}

int jdedGetReal(const wchar_t* prompt, double* result) {
    const Control c = jdinput::takeControl();
    if (!result) return JdError;
    double value = 0.0;
    const int status = ask(prompt, c, JdInputMessage::NeedReal, [&](const std::wstring& t, JdInputMessage& why) {
        if (!readReal(t, value)) return 0;
        if (signRefused(c, value, true, why)) return 0;
        return static_cast<int>(JdNormal);
    });
    if (status == JdNormal) *result = value;
    return status;
}

int jdedGetFullStringEx(int cronly, const wchar_t* prompt, wchar_t** result) {
    // The control is taken and dropped; its bits and keywords do not apply to text.
    jdinput::takeControl();
    if (!result) return JdError;
    *result = nullptr;
    std::wstring line;
    if (!jdinput::readAnswer(prompt ? prompt : L"", line)) return JdCancel;
    // Without `cronly` a blank ends the text as Enter does.
    if (!cronly) {
        const size_t blank = line.find(L' ');
        // "abc def" gives "abc", and a line that begins with a blank gives empty text.
        if (blank != std::wstring::npos) line.erase(blank);
    }
    *result = jdutNewString(line.c_str());
    return *result ? JdNormal : JdError;
}

int jdedGetKword(const wchar_t* prompt) {
    const Control c = jdinput::takeControl();
    // This reader refuses every line, so only a listed keyword, Enter (when bit 1 is clear) or,
    // under bit 128, arbitrary text can answer.
    return ask(prompt, c, JdInputMessage::NeedKeyword, [](const std::wstring&, JdInputMessage&) { return 0; });
}

int jdedGetPoint(const double* base, const wchar_t* prompt, double result[3]) {
    return getPoint(base, prompt, result, true);
}

int jdedGetCorner(const double* base, const wchar_t* prompt, double result[3]) {
    // GETCORNER needs a base; without one the pending control is still used up and JdError is
    // returned.
    if (!base) {
        jdinput::takeControl();
        return JdError;
    }
    return getPoint(base, prompt, result, false);
}

int jdedGetDist(const double* base, const wchar_t* prompt, double* result) {
    const Control c = jdinput::takeControl();
    if (!result) return JdError;
    // Bit 64 measures in plan, ignoring Z.
    const bool plan = (c.bits & 64) != 0;
    double value = 0.0;
    const int status = ask(prompt, c, JdInputMessage::NeedDistance, [&](const std::wstring& t, JdInputMessage& why) {
        double d = 0.0;
        if (jdedParseDistance(t.c_str(), &d) != JdNormal) {
            double first[3], second[3];
            if (base) {
                for (int i = 0; i < 3; ++i) first[i] = base[i];
                // With a base, the line is the second point, counted from the base.
                if (!readPoint(t, first, second)) return 0;
            } else {
                double last[3];
                jdinput::lastPoint(last);
                if (!readPoint(t, last, first)) return 0;
                jdinput::setLastPoint(first);
                const int s = secondPoint(first, second);
                if (s != JdNormal) return s;
            }
            d = distance(first, second, plan);
        }
        // Bit 4 matters only for a typed distance; one measured between points is never negative,
        // though bit 2 still refuses zero.
        if (signRefused(c, d, true, why)) return 0;
        value = d;
        return static_cast<int>(JdNormal);
    });
    if (status == JdNormal) *result = value;
    return status;
}

int jdedGetAngle(const double* base, const wchar_t* prompt, double* result) {
    return getDirection(base, prompt, result, true);
}

int jdedGetOrient(const double* base, const wchar_t* prompt, double* result) {
    return getDirection(base, prompt, result, false);
}
