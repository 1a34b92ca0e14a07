// The command line and the screen of the stand-in host: prompts, alerts,
// the text and graphics screens, redrawing, transient graphics and menus.
// There is no screen, so what would draw is checked and dropped (see
// jddisplay.h).
#include <cmath>
#include <cwctype>
#include <string>

#include "jddbdatabase.h"
#include "jddisplay.h"
#include "jddisplaymessages.h"
#include "jdedinput.h"

namespace {

// Starts false (graphics screen); jdedTextScr and jdedGraphScr set it and jdhostTextScreenShown
// reports it.
bool g_textScreen = false;

// A null array counts as not finite, so callers need no separate null check.
bool finite3(const double p[3]) { return p && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

bool isPointRecord(const resbuf* rb) { return rb->restype == JdRtPoint3d || rb->restype == JdRtPoint2d; }

// A menu section name: B1-B4, P0-P16, A1-A4, T1-T4, I, S, or GROUP.SECTION.
bool menuSection(const std::wstring& s) {
    const size_t dot = s.find(L'.');
    // Only the part after the first dot is checked, and the group before it must not be empty:
    // "GR.B1" passes through the check of "B1", while ".B1" and "GR." fail.
    if (dot != std::wstring::npos) return dot > 0 && dot + 1 < s.size() && menuSection(s.substr(dot + 1));
    if (s == L"I" || s == L"S") return true;
    if (s.size() < 2) return false;
    const wchar_t kind = s[0];
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        // At most two digits: "P16" gives n = 16 and passes, "P123" fails at its third digit and
        // "B5" fails the range below.
        if (!std::iswdigit(s[i]) || i > 2) return false;
        n = n * 10 + (s[i] - L'0');
    }
    switch (kind) {
    case L'B': case L'A': case L'T': return n >= 1 && n <= 4;
    case L'P': return n <= 16;
    default: return false;
    }
}

}  // namespace

int jdedPrompt(const wchar_t* text) {
    if (!text) return JdError;
    // The text is printed with its own length.
    jdutPrintText(text, std::wcslen(text));
    return JdNormal;
}

int jdedAlert(const wchar_t* text) {
    if (!text) return JdError;
    // The text goes as the argument of the alert format.
    jdutPrintf(jddisplay::kAlert, text);
    return JdNormal;
}

int jdedTextScr() {
    g_textScreen = true;
    return JdNormal;
}

int jdedGraphScr() {
    g_textScreen = false;
    return JdNormal;
}

bool jdhostTextScreenShown() { return g_textScreen; }

int jdedRedraw(const jds_name ent, int mode) {
    // Without an entity, the call succeeds only when there is a working database.
    if (!ent) return jddbWorkingDatabase() ? JdNormal : JdError;
    const JdDbObjectId id = JdDbDatabase::idOfName(ent);
    const JdDbObject* obj = id.isNull() ? nullptr : id.db->object(id);
    if (!obj || obj->isErased() || !obj->isEntity()) return JdError;
    // Nothing is drawn; only modes -4 to 4 are accepted.
    return mode >= -4 && mode <= 4 ? JdNormal : JdError;
}

int jdedGrDraw(const double from[3], const double to[3], int colour, int) {
    // Colours run from -1 to 256; the last argument is ignored.
    if (!finite3(from) || !finite3(to) || colour < -1 || colour > 256) return JdError;
    return JdNormal;
}

int jdedGrVecs(const resbuf* vectors, const double (*matrix)[4]) {
    if (matrix)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (!std::isfinite(matrix[r][c])) return JdError;
    // Points pair up as from/to; short records between them are skipped. For example, a short
    // record and three points give 3 points and fail, and an empty list gives 0 and succeeds.
    size_t points = 0;
    for (const resbuf* rb = vectors; rb; rb = rb->rbnext) {
        if (rb->restype == JdRtShort) continue;
        if (!isPointRecord(rb) || !finite3(rb->resval.rpoint)) return JdError;
        ++points;
    }
    return points % 2 == 0 ? JdNormal : JdError;
}

int jdedGrText(int box, const wchar_t*, int) { return box >= -2 ? JdNormal : JdError; }

int jdedMenuCmd(const wchar_t* request) {
    // Pending input is cleared before any check, so a rejected request clears it too.
    jdhostSetPendingInput(nullptr);
    if (!request) return JdError;
    std::wstring text(request);
    const size_t eq = text.find(L'=');
    if (eq == std::wstring::npos || eq == 0) return JdError;
    std::wstring section;
    // The section is upper-cased, so "gr.p1=..." is checked as "GR.P1"; the text after '=' is not
    // checked.
    for (size_t i = 0; i < eq; ++i) section += static_cast<wchar_t>(std::towupper(text[i]));
    // A DIESEL expression would need an evaluator this host does not have.
    if (section == L"M") return JdError;
    return menuSection(section) ? JdNormal : JdError;
}

int jdedIsMenuGroupLoaded(const wchar_t* group, wchar_t* result, int length) {
    // Any group is reported as not loaded, with an empty result when there is room for one.
    if (result && length > 0) result[0] = L'\0';
    (void)group;
    return JdError;
}
