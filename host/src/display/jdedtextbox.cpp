// Text boxes without font files (jdedTextBox). The box is reckoned from
// character counts in the proportions of the host's plain stroke font:
//  - every character is one cell as wide as the text height times the width
//    factor; the last character of a line stops a third of a cell short (its
//    spacing), unless it is a wide (East Asian) character, whose glyph fills
//    its cell;
//  - the box runs from the baseline to the height, and a third of the
//    height below the baseline when a descending letter (g j p q y , ;) or
//    an underscore is in the text;
//  - the oblique angle shears the box, backward text (flag 2) mirrors it in
//    x, upside-down text (flag 4) in y;
//  - control codes count as what they show: %%d %%c %%p and %%nnn one
//    character, %%u %%o (under- and overlining) none; in MTEXT "\P" breaks
//    the line, formatting codes (\f...; \H...; {} and the like) are not
//    shown and stacked fractions (\S...;) take the width of their longer
//    part.
// TEXT, ATTRIB and ATTDEF boxes are relative to the first alignment point
// (group 10: for any justification the drawing stores the start of the
// baseline there) and take their width from the two alignment points when
// the text is aligned or fitted between them. MTEXT boxes are relative to
// the insertion point and placed by the attachment point (group 71); lines
// are 5/3 of the height apart, times the line-spacing factor.
// The height is the entity's (group 40), else the style's fixed height,
// else TEXTSIZE; the width factor and oblique angle the entity's, else the
// style's.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

#include "jddbdatabase.h"
#include "jddisplay.h"
#include "jdedit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A group of the chain (entity chains carry group 0 as record 5020).
const resbuf* find(const resbuf* rb, int code) {
    for (; rb; rb = rb->rbnext)
        if (rb->restype == code || (code == 0 && rb->restype == JdRtDxf0)) return rb;
    return nullptr;
}
double realOf(const resbuf* rb, int code, double fallback) {
    const resbuf* r = find(rb, code);
    if (!r) return fallback;
    switch (jdutRbSlot(code)) {
    case JdRbSlot::Real: return r->resval.rreal;
    case JdRbSlot::Short: return r->resval.rint;
    case JdRbSlot::Long: return r->resval.rlong;
    default: return fallback;
    }
}
int intOf(const resbuf* rb, int code) { return static_cast<int>(realOf(rb, code, 0)); }
std::wstring textOf(const resbuf* rb, int code) {
    const resbuf* r = find(rb, code);
    return r && jdutRbSlot(code) == JdRbSlot::String && r->resval.rstring ? r->resval.rstring : L"";
}

bool isWide(wchar_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}
bool descends(wchar_t c) { return std::wcschr(L"gjpqy,;_", c) != nullptr; }

// One line as shown: its cells and whether its last one is wide.
struct Line {
    double cells = 0;
    bool lastWide = false;
    bool descender = false;
    void add(wchar_t c) {
        cells += 1;
        lastWide = isWide(c);
        descender = descender || descends(c);
    }
    double width() const { return cells == 0 ? 0 : cells - (lastWide ? 0 : 1.0 / 3); }
};

// Single-line text with its %% codes.
Line plainLine(const std::wstring& s) {
    Line line;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'%' && i + 2 < s.size() && s[i + 1] == L'%') {
            const wchar_t k = static_cast<wchar_t>(std::towlower(s[i + 2]));
            if (k == L'u' || k == L'o') { i += 2; continue; }
            if (k == L'd' || k == L'c' || k == L'p' || k == L'%') { line.add(L'o'); i += 2; continue; }
            if (std::iswdigit(k)) {
                size_t j = i + 2;
                while (j < s.size() && j < i + 5 && std::iswdigit(s[j])) ++j;
                line.add(L'o');
                i = j - 1;
                continue;
            }
        }
        line.add(s[i]);
    }
    return line;
}

// MTEXT contents split into lines, formatting left out.
std::vector<Line> mtextLines(const std::wstring& s) {
    std::vector<Line> lines(1);
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        if (c == L'{' || c == L'}') continue;
        if (c == L'\n') { lines.emplace_back(); continue; }
        if (c != L'\\' || i + 1 >= s.size()) { lines.back().add(c); continue; }
        const wchar_t k = s[++i];
        switch (k) {
        case L'P': lines.emplace_back(); break;
        case L'~': lines.back().add(L' '); break;
        case L'\\': case L'{': case L'}': lines.back().add(k); break;
        case L'L': case L'l': case L'O': case L'o': case L'K': case L'k': break;
        case L'S': {
            // A stacked fraction: the longer of its two parts.
            const size_t end = s.find(L';', i);
            const std::wstring body = s.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1);
            const size_t cut = body.find_first_of(L"^/#");
            const size_t a = cut == std::wstring::npos ? body.size() : cut;
            const size_t b = cut == std::wstring::npos ? 0 : body.size() - cut - 1;
            for (size_t n = 0; n < std::max(a, b); ++n) lines.back().add(L'0');
            i = end == std::wstring::npos ? s.size() : end;
            break;
        }
        default: {
            // A code with a value up to ';' (\f \F \H \W \Q \T \A \C \c \p).
            const size_t end = s.find(L';', i);
            i = end == std::wstring::npos ? s.size() : end;
        }
        }
    }
    return lines;
}

struct Style {
    double height = 0, width = 1, oblique = 0;
};

Style styleOf(const std::wstring& given) {
    Style st;
    std::wstring name = given;
    if (name.empty()) {
        resbuf rb{};
        if (jdedGetVar(L"TEXTSTYLE", &rb) == JdNormal && rb.restype == JdRtString && rb.resval.rstring) {
            name = rb.resval.rstring;
            jdutDelBuffer(rb.resval.rstring);
        } else {
            name = L"Standard";
        }
    }
    const JdDbDatabase* db = jddbWorkingDatabase();
    if (!db) return st;
    const JdDbObjectId rec = db->tableRecord(L"STYLE", name);
    if (const JdDbObject* o = rec.isNull() ? nullptr : db->object(rec))
        for (const JdDbTag& t : o->getTags()) {
            if (t.code == 40) st.height = t.real;
            else if (t.code == 41 && t.real > 0) st.width = t.real;
            else if (t.code == 50) st.oblique = t.real;
        }
    return st;
}

double textSize() {
    resbuf rb{};
    if (jdedGetVar(L"TEXTSIZE", &rb) == JdNormal && rb.restype == JdRtReal) return rb.resval.rreal;
    return 2.5;
}

}  // namespace

int jdedTextBox(const resbuf* ent, double ll[3], double ur[3]) {
    if (!ent || !ll || !ur) return JdError;
    std::wstring type = textOf(ent, 0);
    for (wchar_t& c : type) c = static_cast<wchar_t>(std::towupper(c));
    if (type.empty()) type = L"TEXT";
    const bool mtext = type == L"MTEXT";
    if (!mtext && type != L"TEXT" && type != L"ATTRIB" && type != L"ATTDEF") return JdError;

    const Style st = styleOf(textOf(ent, 7));
    double h = realOf(ent, 40, 0);
    if (!(h > 0)) h = st.height > 0 ? st.height : textSize();
    double wf = mtext ? st.width : realOf(ent, 41, st.width);
    if (!(wf > 0)) wf = 1;
    const double oblique = (mtext ? st.oblique : realOf(ent, 51, st.oblique)) ;
    if (!std::isfinite(h) || !std::isfinite(wf) || !std::isfinite(oblique)) return JdError;
    const double cell = h * wf;

    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (mtext) {
        const std::vector<Line> lines = mtextLines(textOf(ent, 1) + textOf(ent, 3));
        double w = 0;
        for (const Line& l : lines) w = std::max(w, l.width() * cell);
        const double spacing = realOf(ent, 44, 1.0) > 0 ? realOf(ent, 44, 1.0) : 1.0;
        const double tall = h + (static_cast<double>(lines.size()) - 1) * h * 5.0 / 3.0 * spacing;
        int attach = intOf(ent, 71);
        if (attach < 1 || attach > 9) attach = 1;
        const int col = (attach - 1) % 3, row = (attach - 1) / 3;
        x0 = 0.0 - w * col / 2.0;
        x1 = x0 + w;
        y1 = tall * row / 2.0;
        y0 = y1 - tall;
    } else {
        const Line line = plainLine(textOf(ent, 1));
        double w = line.width() * cell;
        const int just = intOf(ent, 72);
        const resbuf* a = find(ent, 10);
        const resbuf* b = find(ent, 11);
        if ((just == 3 || just == 5) && a && b) {
            const double span = std::hypot(b->resval.rpoint[0] - a->resval.rpoint[0],
                                           b->resval.rpoint[1] - a->resval.rpoint[1]);
            if (just == 3 && w > 0) h *= span / w;  // aligned: the height follows the width
            w = span;
        }
        const double below = line.descender ? h / 3 : 0.0;
        const double t = std::tan(oblique * kPi / 180);
        x0 = std::min({0.0, -below * t, h * t});
        x1 = std::max({w, w - below * t, w + h * t});
        y0 = line.descender ? -below : 0.0;
        y1 = h;
        const int flags = intOf(ent, 71);
        if (flags & 2) std::swap(x0, x1), x0 = 0.0 - x0, x1 = 0.0 - x1;
        if (flags & 4) std::swap(y0, y1), y0 = 0.0 - y0, y1 = 0.0 - y1;
    }
    ll[0] = x0, ll[1] = y0, ll[2] = 0;
    ur[0] = x1, ur[1] = y1, ur[2] = 0;
    return JdNormal;
}
