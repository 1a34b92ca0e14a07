// Interactive selection: "Select objects:" asked on the host's line input
// (the person at the console, or the next line of a script), answered as
// CAD users answer it, until an empty answer (Enter) ends the selection.
//
// Answers, case-insensitive, with an optional "_" before a word:
//   a point (jdedparse.h forms)  picks the entity there; a pick that finds
//                                nothing starts a window at the point whose
//                                other corner is asked next (to its right a
//                                window, to its left a crossing)
//   W / C                        a window / crossing by two corners
//   WP / CP / F                  a polygon / crossing polygon / fence by
//                                points, one per line, Enter ends them and
//                                "U" takes back the last one
//   ALL                          every entity of the current space not on a
//                                frozen layer
//   L / P                        the last entity / the previous selection
//   G                            the members of a group, by its name
//   R / A                        later selections remove / add again
// Anything else is refused with the list of the answers and asked again.
// End of input, or a line holding only "^C" (Esc), cancels the selection.
// Every step uses the same filter and modifiers as the SSGET call.
#include <cwctype>
#include <string>

#include "jdedinput.h"
#include "jdedit.h"
#include "jdedparse.h"
#include "jdhost_internal.h"
#include "jdssselect.h"

namespace {

enum class Read { Line, Empty, Cancel };

// One answer, trimmed; Cancel at end of input or for "^C".
Read ask(const wchar_t* prompt, std::wstring& line) {
    if (!jdhost::readLine(prompt, line)) return Read::Cancel;
    size_t b = 0, e = line.size();
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (b < e && blank(line[b])) ++b;
    while (e > b && blank(line[e - 1])) --e;
    line = line.substr(b, e - b);
    if (line == L"^C") return Read::Cancel;
    return line.empty() ? Read::Empty : Read::Line;
}

std::wstring keyword(const std::wstring& line) {
    std::wstring k;
    for (wchar_t c : line) k += static_cast<wchar_t>(std::towupper(c));
    while (!k.empty() && (k[0] == L'_' || k[0] == L'.')) k.erase(0, 1);
    return k;
}

void lastPoint(double out[3]) {
    resbuf rb{};
    out[0] = out[1] = out[2] = 0;
    if (jdedGetVar(L"LASTPOINT", &rb) == JdNormal && rb.restype == JdRtPoint3d)
        for (int k = 0; k < 3; ++k) out[k] = rb.resval.rpoint[k];
}

void rememberPoint(const double p[3]) {
    resbuf rb{};
    rb.restype = JdRtPoint3d;
    for (int k = 0; k < 3; ++k) rb.resval.rpoint[k] = p[k];
    jdedSetVar(L"LASTPOINT", &rb);
}

bool parsePoint(const std::wstring& text, double out[3]) {
    double last[3];
    lastPoint(last);
    if (jdedParsePoint(text.c_str(), last, out) != JdNormal) return false;
    rememberPoint(out);
    return true;
}

// Asks for a point until one is typed: Line with the point, Empty when
// the user gave up on it (Enter), Cancel.
Read askPoint(const wchar_t* prompt, double out[3]) {
    for (;;) {
        std::wstring line;
        const Read r = ask(prompt, line);
        if (r != Read::Line) return r;
        if (parsePoint(line, out)) return Read::Line;
        jdutPrintf(L"\nPoint or option keyword required.");
    }
}

// Points of a polygon or fence until Enter; "U" takes back the last.
Read askPoints(const wchar_t* first, const wchar_t* next, JdSsQuery& q) {
    std::vector<std::array<double, 3>> pts;
    for (;;) {
        std::wstring line;
        const Read r = ask(pts.empty() ? first : next, line);
        if (r == Read::Cancel) return r;
        if (r == Read::Empty) break;
        if (keyword(line) == L"U") {
            if (!pts.empty()) pts.pop_back();
            continue;
        }
        std::array<double, 3> p{};
        if (!parsePoint(line, p.data())) {
            jdutPrintf(L"\nPoint or option keyword required.");
            continue;
        }
        pts.push_back(p);
    }
    q.poly.clear();
    q.boundary.clear();
    for (const auto& p : pts) {
        const JdSsPoint w = jdssUserToWorld(p.data());
        q.poly.push_back({w.x, w.y});
        q.boundary.push_back(w);
    }
    return Read::Line;
}

}  // namespace

int jdssInteractive(JdDbDatabase& db, const JdSsFilter& filter, const JdSsQuery& modifiers, bool single, JdSsSet& chosen) {
    bool removing = false;
    for (;;) {
        std::wstring line;
        const Read r = ask(removing ? L"\nRemove objects: " : L"\nSelect objects: ", line);
        if (r == Read::Cancel) return JdCancel;
        if (r == Read::Empty) return JdNormal;
        const std::wstring word = keyword(line);
        JdSsQuery q = modifiers;
        q.poly.clear();
        q.boundary.clear();
        double a[3], b[3];
        if (word == L"R" || word == L"REMOVE") {
            removing = true;
            continue;
        }
        if (word == L"A" || word == L"ADD") {
            removing = false;
            continue;
        }
        if (word == L"W" || word == L"WINDOW" || word == L"C" || word == L"CROSSING") {
            q.mode = word[0] == L'W' ? JdSsMode::Window : JdSsMode::Crossing;
            Read pr = askPoint(L"\nSpecify first corner: ", a);
            if (pr == Read::Line) pr = askPoint(L"\nSpecify opposite corner: ", b);
            if (pr == Read::Cancel) return JdCancel;
            if (pr == Read::Empty) continue;
            jdssWindow(a, b, q);
        } else if (word == L"WP" || word == L"CP" || word == L"F" || word == L"FENCE") {
            q.mode = word == L"WP" ? JdSsMode::WPolygon : word == L"CP" ? JdSsMode::CPolygon : JdSsMode::Fence;
            const bool fence = q.mode == JdSsMode::Fence;
            if (askPoints(fence ? L"\nSpecify first fence point: " : L"\nFirst polygon point: ",
                          fence ? L"\nSpecify next fence point or [Undo]: " : L"\nSpecify endpoint of line or [Undo]: ",
                          q) == Read::Cancel)
                return JdCancel;
            if (q.poly.size() < (fence ? 2u : 3u)) {
                jdutPrintf(L"\n%s", fence ? L"A fence needs two points." : L"A polygon needs three points.");
                continue;
            }
        } else if (word == L"ALL") {
            q.mode = JdSsMode::A;
        } else if (word == L"L" || word == L"LAST") {
            q.mode = JdSsMode::Last;
        } else if (word == L"P" || word == L"PREVIOUS") {
            q.mode = JdSsMode::Previous;
        } else if (word == L"G" || word == L"GROUP") {
            std::wstring name;
            const Read gr = ask(L"\nEnter group name: ", name);
            if (gr == Read::Cancel) return JdCancel;
            if (gr == Read::Empty) continue;
            q.mode = JdSsMode::Group;
            q.group = name;
        } else if (parsePoint(line, a)) {
            q.mode = JdSsMode::Pick;
            q.pick = jdssUserToWorld(a);
            JdSsSet probe;
            jdssRun(db, filter, q, probe);
            if (probe.size() == 0) {
                // Empty space: the point is a window's first corner.
                const Read pr = askPoint(L"\nSpecify opposite corner: ", b);
                if (pr == Read::Cancel) return JdCancel;
                if (pr == Read::Empty) continue;
                q.mode = b[0] >= a[0] ? JdSsMode::Window : JdSsMode::Crossing;
                jdssWindow(a, b, q);
            }
        } else {
            jdutPrintf(L"\n*Invalid selection*\nExpects a point or Window/Crossing/WPolygon/CPolygon/Fence/ALL/Last/Previous/Group/Add/Remove");
            continue;
        }

        JdSsSet found;
        jdssRun(db, filter, q, found);
        size_t changed = 0;
        found.forEach([&](const JdSsMember& m) {
            if (removing ? chosen.remove(m.name) : chosen.add(m)) ++changed;
        });
        if (!removing && !q.boundary.empty() && changed) chosen.boundary = q.boundary;
        if (removing)
            jdutPrintf(L"\n%zu found, %zu removed, %zu total", found.size(), changed, chosen.size());
        else if (changed < found.size())
            jdutPrintf(L"\n%zu found (%zu duplicate), %zu total", found.size(), found.size() - changed, chosen.size());
        else
            jdutPrintf(L"\n%zu found", found.size());
        if (single && chosen.size() > 0) return JdNormal;
    }
}
