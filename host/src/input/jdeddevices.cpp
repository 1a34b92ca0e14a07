// Input devices without a screen: GRREAD's events read from typed lines
// (forms in jdeduserinput.h) and the tablet's calibration, kept for the
// session.
#include <cmath>
#include <string>

#include "jdedinput.h"
#include "jdedparse.h"
#include "jdedrequest.h"
#include "jdeduserinput.h"

namespace {

// Bit of the flags that lets drag lines through; without it a drag line is skipped and another
// line is read.
constexpr int kTrack = 1;
constexpr int kEventKey = 2;
constexpr int kEventClick = 3;
constexpr int kEventDrag = 5;
constexpr int kEnterKey = 13;

// Keys of a typed line not yet handed out, one per GRREAD.
std::wstring g_keys;
// Index of the next key in g_keys; reset to 0 whenever g_keys is cleared.
size_t g_nextKey = 0;

// The tablet calibration: three rows and the direction; unset at first.
bool g_calibrated = false;
// Rows 0 to 2 are the three points as given, row 3 the direction.
double g_rows[4][3];

}  // namespace

// An empty line gives the Enter key 13, a point gives a click (or a drag), and any other line is
// queued and handed out one character per call: "ab" gives 'a', then 'b'.
int jdedGrRead(int flags, int* type, resbuf* result) {
    jdinput::takeControl();
    if (!type || !result) return JdError;
    for (;;) {
        if (g_nextKey < g_keys.size()) {
            *type = kEventKey;
            result->restype = JdRtShort;
            result->resval.rint = static_cast<short>(g_keys[g_nextKey++]);
            return JdNormal;
        }
        // Emptied before the read, so a cancelled read leaves no old keys.
        g_keys.clear();
        g_nextKey = 0;
        std::wstring line;
        if (!jdinput::readAnswer(L"", line)) return JdCancel;
        const std::wstring t = jdinput::trimmed(line);
        if (t.empty()) {
            *type = kEventKey;
            result->restype = JdRtShort;
            result->resval.rint = kEnterKey;
            return JdNormal;
        }
        double last[3], p[3];
        jdinput::lastPoint(last);
        const bool drag = t.size() > 5 && t.compare(0, 5, L"drag ") == 0;
        if (drag && !(flags & kTrack)) continue;
        if (jdedParsePoint(drag ? t.c_str() + 5 : t.c_str(), last, p) == JdNormal) {
            *type = drag ? kEventDrag : kEventClick;
            result->restype = JdRtPoint3d;
            for (int i = 0; i < 3; ++i) result->resval.rpoint[i] = p[i];
            // Only clicks move the last point, so "@" drags stay relative to the last click.
            if (!drag) jdinput::setLastPoint(p);
            return JdNormal;
        }
        g_keys = line;
    }
}

// Code 0 answers the stored calibration as a short 1 followed by four 3D points; code 1 followed
// by three or four points stores a new one.
int jdedTablet(const resbuf* request, resbuf** result) {
    if (result) *result = nullptr;
    if (!request || request->restype != JdRtShort) return JdError;
    if (request->resval.rint == 0) {
        if (!g_calibrated || !result) return JdError;
        resbuf* head = jdutNewRb(JdRtShort);
        if (!head) return JdError;
        head->resval.rint = 1;
        resbuf* tail = head;
        for (const auto& row : g_rows) {
            resbuf* rb = jdutNewRb(JdRtPoint3d);
            if (!rb) {
                jdutRelRb(head);
                return JdError;
            }
            for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = row[i];
            tail->rbnext = rb;
            tail = rb;
        }
        *result = head;
        return JdNormal;
    }
    if (request->resval.rint != 1) return JdError;
    double rows[4][3];
    int n = 0;
    for (const resbuf* rb = request->rbnext; rb; rb = rb->rbnext, ++n) {
        // A fifth point or a non-point item rejects the request and leaves the stored calibration
        // untouched.
        if (n >= 4 || (rb->restype != JdRtPoint3d && rb->restype != JdRtPoint2d)) return JdError;
        for (int i = 0; i < 3; ++i) rows[n][i] = (i < 2 || rb->restype == JdRtPoint3d) ? rb->resval.rpoint[i] : 0.0;
    }
    if (n < 3) return JdError;
    if (n == 3) {
        // The direction: the normal of the plane the X and Y columns span.
        const double x[3] = {rows[0][0], rows[1][0], rows[2][0]};
        const double y[3] = {rows[0][1], rows[1][1], rows[2][1]};
        // Cross product of the X and Y columns: rows (1,0), (0,1), (0,0) give x=(1,0,0) and
        // y=(0,1,0), so d=(0,0,1).
        double d[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (len > 0)
            for (double& v : d) v /= len;
        else
            d[0] = d[1] = 0, d[2] = 1;
        for (int i = 0; i < 3; ++i) rows[3][i] = d[i];
    }
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) g_rows[k][i] = rows[k][i];
    g_calibrated = true;
    if (result) {
        resbuf copy{};
        copy.restype = JdRtShort;
        copy.resval.rint = 0;
        // The caller gets the same list that a code 0 request returns.
        return jdedTablet(&copy, result);
    }
    return JdNormal;
}
