// Host commands that draw: LINE, PLINE, CIRCLE, ARC, POINT, TEXT, RECTANG.
// Every new entity goes to the current space with the current properties
// (jdcmdsupport.h); points arrive in world coordinates from the processor.
#include "jdcommandgroups.h"

#include "jdcmdprocessor.h"
#include "jdcmdsupport.h"
#include "jdhostmessages.h"

#include "jdedit.h"
#include "jdutil.h"

#include <cmath>

namespace {

using jdhost::Msg;
// Radians are turned into degrees by multiplying by kDeg; makeArc and the TEXT rotation tag both
// rely on it.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180.0 / kPi;

// Builds a point tag under the given group code from a 3D point, keeping its z.
JdDbTag pt(int code, const JdGePoint3d& p) { return JdDbTag::pt(code, p.x, p.y, p.z); }
// A full 3D distance (three-argument hypot), so CIRCLE 2P counts a difference in z toward the
// diameter.
double dist(const JdGePoint3d& a, const JdGePoint3d& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Every entity these commands make goes through jdhost::makeEntity; a null id means it was not
// made.
JdDbObjectId makeLine(const JdGePoint3d& a, const JdGePoint3d& b) {
    return jdhost::makeEntity({JdDbTag::str(0, L"LINE"), pt(10, a), pt(11, b)});
}

JdDbObjectId makeCircle(const JdGePoint3d& c, double r) {
    return jdhost::makeEntity({JdDbTag::str(0, L"CIRCLE"), pt(10, c), JdDbTag::dbl(40, r)});
}

// The circle through three points; false when they are in a line.
bool circleThrough(const JdGePoint3d& a, const JdGePoint3d& b, const JdGePoint3d& c, JdGePoint3d& centre, double& r) {
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    // d is twice the signed area of the triangle in XY. Near zero means the points are in a line
    // (or repeated), and no circle passes through them.
    if (std::fabs(d) < 1e-12) return false;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    centre = {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
              (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d, a.z};
    r = std::hypot(a.x - centre.x, a.y - centre.y);
    return true;
}

// The z of (a−o)×(b−o). It is positive when b lies to the left of the ray from o through a, so a
// walk o→a→b turns counter-clockwise.
double cross(const JdGePoint3d& o, const JdGePoint3d& a, const JdGePoint3d& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// ARC groups 50/51 hold degrees in [0,360). The arc runs counter-clockwise from start to end, so
// callers order the angles to match.
JdDbObjectId makeArc(const JdGePoint3d& c, double r, double startRad, double endRad) {
    auto deg = [](double a) {
        // fmod keeps the sign, so a negative angle is lifted by 360: −π/2 gives −90 and then 270.
        double d = std::fmod(a * kDeg, 360.0);
        return d < 0 ? d + 360.0 : d;
    };
    return jdhost::makeEntity({JdDbTag::str(0, L"ARC"), pt(10, c), JdDbTag::dbl(40, r),
                               JdDbTag::dbl(50, deg(startRad)), JdDbTag::dbl(51, deg(endRad))});
}

// --- LINE ---------------------------------------------------------------------------

JdCmdTask cmdLine(JdCmdContext& c) {
    // Enter here starts at LASTPOINT. It is stored in user coordinates and converted to world, as
    // points from the processor are.
    JdCmdAnswer a = co_await c.ask(L"\nSpecify first point: ", kWantPoint | kWantEnter);
    JdGePoint3d first;
    if (a.kind == JdCmdAnswer::Enter) {
        double last[3];
        jdhost::lastPointUser(last);
        first = jdhost::toWorld(last);
    } else {
        first = a.point;
    }
    // The start of each segment is kept so that Undo can erase the segment and carry on drawing
    // from that start.
    std::vector<std::pair<JdDbObjectId, JdGePoint3d>> segments;   // each segment and its start
    JdGePoint3d from = first;
    for (;;) {
        std::vector<std::wstring> words{L"Undo"};
        // Close is offered only once two segments exist, since closing a single segment would just
        // retrace it.
        if (segments.size() >= 2) words.insert(words.begin(), L"Close");
        a = co_await c.ask(segments.size() >= 2 ? L"\nSpecify next point or [Close/Undo]: "
                                                : L"\nSpecify next point or [Undo]: ",
                           kWantPoint | kWantEnter, words);
        if (a.kind == JdCmdAnswer::Enter) break;
        if (a.kind == JdCmdAnswer::Keyword && a.text == L"Undo") {
            if (segments.empty()) continue;
            // Undo erases the last segment already made in the database, then moves the current
            // point and LASTPOINT back to where it began.
            jddbWorkingDatabase()->eraseObject(segments.back().first, true);
            from = segments.back().second;
            segments.pop_back();
            jdhost::setLastPoint(from);
            continue;
        }
        if (a.kind == JdCmdAnswer::Keyword && a.text == L"Close") {
            // Close draws the last segment back to the first point and ends the command with
            // LASTPOINT there.
            makeLine(from, first);
            jdhost::setLastPoint(first);
            break;
        }
        const JdDbObjectId id = makeLine(from, a.point);
        // A failed segment ends the command with an error. Segments made before it stay in the
        // drawing.
        if (id.isNull()) co_return JdError;
        segments.push_back({id, from});
        from = a.point;
    }
    co_return JdNormal;
}

// --- CIRCLE -------------------------------------------------------------------------

JdCmdTask cmdCircle(JdCmdContext& c) {
    JdCmdAnswer a = co_await c.ask(L"\nSpecify center point for circle or [3P/2P]: ", kWantPoint, kw(L"3P", L"2P"));
    if (a.kind == JdCmdAnswer::Keyword && a.text == L"2P") {
        const JdGePoint3d p1 = (co_await c.ask(L"\nSpecify first end point of circle's diameter: ", kWantPoint)).point;
        const JdGePoint3d p2 = (co_await c.ask(L"\nSpecify second end point of circle's diameter: ", kWantPoint)).point;
        const double r = dist(p1, p2) / 2;
        // Written as !(r > 0) so that a NaN radius is refused as well as zero.
        if (!(r > 0)) co_return JdError;
        makeCircle({(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2}, r);
        co_return JdNormal;
    }
    if (a.kind == JdCmdAnswer::Keyword && a.text == L"3P") {
        const JdGePoint3d p1 = (co_await c.ask(L"\nSpecify first point on circle: ", kWantPoint)).point;
        const JdGePoint3d p2 = (co_await c.ask(L"\nSpecify second point on circle: ", kWantPoint)).point;
        const JdGePoint3d p3 = (co_await c.ask(L"\nSpecify third point on circle: ", kWantPoint)).point;
        JdGePoint3d centre;
        double r;
        if (!circleThrough(p1, p2, p3, centre, r)) {
            jdutPrintf(jdhost::message(Msg::InvalidPoint));
            co_return JdError;
        }
        makeCircle(centre, r);
        co_return JdNormal;
    }
    const JdGePoint3d centre = a.point;
    // CIRCLERAD supplies the default radius. Enter is accepted only when that default is positive.
    const double current = jdhost::varReal(L"CIRCLERAD", 0.0);
    double r = 0;
    for (;;) {
        a = co_await c.askFrom(current > 0 ? L"\nSpecify radius of circle or [Diameter] <default>: "
                                           : L"\nSpecify radius of circle or [Diameter]: ",
                               kWantDistance | (current > 0 ? unsigned(kWantEnter) : 0u), centre, kw(L"Diameter"));
        if (a.kind == JdCmdAnswer::Enter) r = current;
        else if (a.kind == JdCmdAnswer::Keyword) {
            a = co_await c.askFrom(L"\nSpecify diameter of circle: ", kWantDistance, centre);
            r = a.number / 2;
        } else {
            r = a.number;
        }
        // A radius that is not positive repeats the prompt when typed. A script gets an error
        // instead of being asked again.
        if (r > 0) break;
        jdutPrintf(jdhost::message(Msg::ValueMustBePositive));
        if (c.scripted()) co_return JdError;
    }
    makeCircle(centre, r);
    // The radius used becomes the next default. setVarReal logs the old value, so U restores it.
    jdhost::setVarReal(L"CIRCLERAD", r);
    co_return JdNormal;
}

// --- ARC ----------------------------------------------------------------------------

JdCmdTask cmdArc(JdCmdContext& c) {
    JdCmdAnswer a = co_await c.ask(L"\nSpecify start point of arc or [Center]: ", kWantPoint, kw(L"Center"));
    JdGePoint3d start, centre;
    if (a.kind == JdCmdAnswer::Keyword) {
        centre = (co_await c.ask(L"\nSpecify center point of arc: ", kWantPoint)).point;
        start = (co_await c.ask(L"\nSpecify start point of arc: ", kWantPoint)).point;
    } else {
        start = a.point;
        a = co_await c.ask(L"\nSpecify second point of arc or [Center]: ", kWantPoint, kw(L"Center"));
        // Start, second point, end: the arc passes through all three and is stored
        // counter-clockwise. cross() tells which way the middle point lies.
        if (a.kind == JdCmdAnswer::Point) {
            const JdGePoint3d mid = a.point;
            const JdGePoint3d end = (co_await c.ask(L"\nSpecify end point of arc: ", kWantPoint)).point;
            double r;
            if (!circleThrough(start, mid, end, centre, r)) {
                jdutPrintf(jdhost::message(Msg::InvalidPoint));
                co_return JdError;
            }
            const double as = std::atan2(start.y - centre.y, start.x - centre.x);
            const double ae = std::atan2(end.y - centre.y, end.x - centre.x);
            // Counter-clockwise from start when the middle point lies that way.
            if (cross(start, mid, end) > 0) makeArc(centre, r, as, ae);
            else makeArc(centre, r, ae, as);
            co_return JdNormal;
        }
        centre = (co_await c.ask(L"\nSpecify center point of arc: ", kWantPoint)).point;
    }
    const double r = std::hypot(start.x - centre.x, start.y - centre.y);
    // A start point on the centre gives radius zero, and no arc is made.
    if (!(r > 0)) co_return JdError;
    a = co_await c.askFrom(L"\nSpecify end point of arc or [Angle]: ", kWantPoint, centre, kw(L"Angle"));
    const double as = std::atan2(start.y - centre.y, start.x - centre.x);
    double ae;
    if (a.kind == JdCmdAnswer::Keyword) {
        a = co_await c.askFrom(L"\nSpecify included angle: ", kWantAngle, centre);
        // A positive included angle runs counter-clockwise from the start. A negative one is
        // stored swapped: for as = 0 and −90°, the arc runs from 270° to 0°.
        ae = as + a.number;
        if (a.number < 0) {
            makeArc(centre, r, ae, as);
            co_return JdNormal;
        }
    } else {
        // An end point fixes only the end angle, not the radius, so any point on that ray gives
        // the same arc.
        ae = std::atan2(a.point.y - centre.y, a.point.x - centre.x);
    }
    makeArc(centre, r, as, ae);
    co_return JdNormal;
}

// --- POINT --------------------------------------------------------------------------

JdCmdTask cmdPoint(JdCmdContext& c) {
    const JdCmdAnswer a = co_await c.ask(L"\nSpecify a point: ", kWantPoint);
    co_return jdhost::makeEntity({JdDbTag::str(0, L"POINT"), pt(10, a.point)}).isNull() ? JdError : JdNormal;
}

// --- PLINE --------------------------------------------------------------------------

struct Vertex {
    // The vertex point, the start and end width of the segment leaving it, and that segment's
    // bulge, where 0 means straight.
    JdGePoint3d p;
    double w0 = 0, w1 = 0, bulge = 0;
};

JdDbObjectId makePolyline(const std::vector<Vertex>& v, bool closed) {
    // Fewer than two vertices make nothing and give a null id. PLINE's cancel handler depends on
    // this.
    if (v.size() < 2) return {};
    JdDbTags t{JdDbTag::str(0, L"LWPOLYLINE"), JdDbTag::integ(90, long(v.size()), JdRbSlot::Long),
               JdDbTag::integ(70, closed ? 1 : 0, JdRbSlot::Short)};
    bool constant = true;
    for (const Vertex& x : v)
        if (x.w0 != v[0].w0 || x.w1 != v[0].w0) constant = false;
    if (constant && v[0].w0 != 0) t.push_back(JdDbTag::dbl(43, v[0].w0));
    // The elevation (38) comes from the first vertex. Vertices are written as 2D points, so the z
    // of later vertices is dropped.
    if (v[0].p.z != 0) t.push_back(JdDbTag::dbl(38, v[0].p.z));
    for (const Vertex& x : v) {
        t.push_back(JdDbTag::pt(10, x.p.x, x.p.y, 0, 2));
        if (!constant) {
            t.push_back(JdDbTag::dbl(40, x.w0));
            t.push_back(JdDbTag::dbl(41, x.w1));
        }
        // Group 42 is written for every vertex, bulge 0 included, so each vertex's tags come in
        // the same order.
        t.push_back(JdDbTag::dbl(42, x.bulge));
    }
    return jdhost::makeEntity(std::move(t));
}

// The bulge of an arc leaving `from` along direction `dir` (radians) and
// ending at `to`, and the direction it arrives in.
double tangentBulge(const JdGePoint3d& from, double dir, const JdGePoint3d& to, double& endDir) {
    // The angle between the chord and the current direction is half the included angle. From (0,0)
    // heading 0 to (1,1): phi = π/4, bulge = tan(π/8) ≈ 0.414, arriving heading π/2.
    const double chord = std::atan2(to.y - from.y, to.x - from.x);
    // phi is wrapped into (−π, π], so a negative phi gives a clockwise arc with a negative bulge.
    double phi = chord - dir;
    while (phi > kPi) phi -= 2 * kPi;
    while (phi < -kPi) phi += 2 * kPi;
    endDir = chord + phi;
    return std::tan(phi / 2);
}

JdCmdTask cmdPline(JdCmdContext& c) {
    JdCmdAnswer a = co_await c.ask(L"\nSpecify start point: ", kWantPoint);
    std::vector<Vertex> v{{a.point}};
    // Runs parallel to v. The first vertex heads along 0 rad, so an arc drawn first starts tangent
    // to the x axis.
    std::vector<double> dirs{0.0};   // direction of travel at each vertex
    double width = jdhost::varReal(L"PLINEWID", 0.0), endWidth = width;
    bool arcMode = false, done = false, closed = false;
    // Cancelling mid-command still makes what was drawn so far, as an open polyline. v is captured
    // by reference, so it sees every vertex added later.
    c.atCancel([&] { makePolyline(v, false); });
    while (!done) {
        // The widths in effect are written onto the vertex whose segment is being asked for. A
        // Width answer therefore changes the segment about to be drawn.
        v.back().w0 = width;
        v.back().w1 = endWidth;
        if (!arcMode) {
            std::vector<std::wstring> words{L"Arc", L"Halfwidth", L"Undo", L"Width"};
            if (v.size() >= 3) words.insert(words.begin() + 1, L"Close");
            a = co_await c.ask(v.size() >= 3 ? L"\nSpecify next point or [Arc/Close/Halfwidth/Undo/Width]: "
                                             : L"\nSpecify next point or [Arc/Halfwidth/Undo/Width]: ",
                               kWantPoint | kWantEnter, words);
        } else {
            a = co_await c.ask(L"\nSpecify endpoint of arc or [CEnter/CLose/Halfwidth/Line/Second pt/Undo/Width]: ",
                               kWantPoint | kWantEnter,
                               kw(L"CEnter", L"CLose", L"Halfwidth", L"Line", L"Second pt", L"Undo", L"Width"));
        }
        if (a.kind == JdCmdAnswer::Enter) break;
        if (a.kind == JdCmdAnswer::Point) {
            Vertex& last = v.back();
            double endDir = std::atan2(a.point.y - last.p.y, a.point.x - last.p.x);
            // In arc mode the segment continues tangent to the previous direction. In line mode
            // the direction of travel becomes the chord's.
            last.bulge = arcMode ? tangentBulge(last.p, dirs.back(), a.point, endDir) : 0.0;
            // The next segment starts with the width this one ends with, so the polyline tapers
            // without a jump.
            width = endWidth;
            v.push_back({a.point});
            dirs.push_back(endDir);
            continue;
        }
        const std::wstring k = a.text;
        if (k == L"Arc") arcMode = true;
        else if (k == L"Line") arcMode = false;
        else if (k == L"Close" || k == L"CLose") {
            if (arcMode) {
                double endDir;
                // In arc mode the closing segment is curved, tangent to the last direction. In
                // line mode it stays straight. Either way the closing segment itself comes from
                // group 70.
                v.back().bulge = tangentBulge(v.back().p, dirs.back(), v.front().p, endDir);
            }
            closed = true;
            done = true;
        } else if (k == L"Undo") {
            if (v.size() > 1) {
                v.pop_back();
                dirs.pop_back();
                // The new last vertex loses its outgoing segment, so its bulge is reset.
                v.back().bulge = 0;
            }
        } else if (k == L"Width" || k == L"Halfwidth") {
            // Halfwidth answers are doubled, because vertex widths are full widths.
            const double f = k == L"Width" ? 1.0 : 2.0;
            a = co_await c.askFrom(k == L"Width" ? L"\nSpecify starting width: " : L"\nSpecify starting half-width: ",
                                   kWantDistance, v.back().p);
            width = a.number * f;
            a = co_await c.askFrom(k == L"Width" ? L"\nSpecify ending width <same>: " : L"\nSpecify ending half-width <same>: ",
                                   kWantDistance | kWantEnter, v.back().p);
            // Enter keeps the ending width equal to the starting width.
            endWidth = a.kind == JdCmdAnswer::Enter ? width : a.number * f;
        } else if (k == L"Second pt") {
            const JdGePoint3d mid = (co_await c.ask(L"\nSpecify second point on arc: ", kWantPoint)).point;
            const JdGePoint3d end = (co_await c.ask(L"\nSpecify end point of arc: ", kWantPoint)).point;
            Vertex& last = v.back();
            const double ax = last.p.x - mid.x, ay = last.p.y - mid.y, bx = end.x - mid.x, by = end.y - mid.y;
            // alpha is the angle at the second point between the lines to the start and the end,
            // in [0, π], found from the size of their cross product and their dot product.
            const double alpha = std::atan2(std::fabs(ax * by - ay * bx), ax * bx + ay * by);
            // The inscribed angle gives the included angle. For start (0,0), mid (1,−1), end
            // (2,0): alpha = π/2, theta = π, bulge = tan(π/4) = 1, a half circle.
            const double theta = 2 * (kPi - alpha);
            // The second point lying to the right of start→end makes the arc counter-clockwise, so
            // the bulge is positive.
            const double sign = cross(last.p, end, mid) < 0 ? 1.0 : -1.0;
            last.bulge = sign * std::tan(theta / 4);
            const double chord = std::atan2(end.y - last.p.y, end.x - last.p.x);
            width = endWidth;
            v.push_back({end});
            // The arriving direction turns by half the included angle past the chord, in the arc's
            // own sense.
            dirs.push_back(chord + sign * theta / 2);
        } else if (k == L"CEnter") {
            const JdGePoint3d centre = (co_await c.ask(L"\nSpecify center point of arc: ", kWantPoint)).point;
            const JdGePoint3d end = (co_await c.askFrom(L"\nSpecify endpoint of arc: ", kWantPoint, centre)).point;
            Vertex& last = v.back();
            const double r = std::hypot(last.p.x - centre.x, last.p.y - centre.y);
            const double a0 = std::atan2(last.p.y - centre.y, last.p.x - centre.x);
            double a1 = std::atan2(end.y - centre.y, end.x - centre.x);
            while (a1 <= a0) a1 += 2 * kPi;
            last.bulge = std::tan((a1 - a0) / 4);
            // The end vertex is put on the circle through the start, so the end point only sets
            // its angle. With centre (0,0), start (1,0) and end (0,5), the vertex goes at (0,1).
            const JdGePoint3d onArc{centre.x + r * std::cos(a1), centre.y + r * std::sin(a1), last.p.z};
            width = endWidth;
            v.push_back({onArc});
            // The tangent of a counter-clockwise arc points a quarter turn past the end angle.
            dirs.push_back(a1 + kPi / 2);
        }
    }
    // The cancel handler is removed before the finished polyline is made here.
    c.atCancel(nullptr);
    if (v.size() < 2) co_return JdNormal;
    co_return makePolyline(v, closed).isNull() ? JdError : JdNormal;
}

// --- RECTANG ------------------------------------------------------------------------

JdCmdTask cmdRectang(JdCmdContext& c) {
    double width = 0;
    JdCmdAnswer a;
    for (;;) {
        a = co_await c.ask(L"\nSpecify first corner point or [Width]: ", kWantPoint, kw(L"Width"));
        if (a.kind == JdCmdAnswer::Point) break;
        // Width may be set again any number of times before the first corner is given. Enter
        // resets it to zero.
        a = co_await c.ask(L"\nSpecify line width for rectangles <0>: ", kWantDistance | kWantEnter);
        width = a.kind == JdCmdAnswer::Enter ? 0 : a.number;
    }
    const JdGePoint3d p1 = a.point;
    a = co_await c.askFrom(L"\nSpecify other corner point or [Dimensions]: ", kWantPoint, p1, kw(L"Dimensions"));
    JdGePoint3d p2;
    if (a.kind == JdCmdAnswer::Keyword) {
        const double len = (co_await c.ask(L"\nSpecify length for rectangles: ", kWantDistance)).number;
        const double wid = (co_await c.ask(L"\nSpecify width for rectangles: ", kWantDistance)).number;
        const JdGePoint3d side = (co_await c.askFrom(L"\nSpecify other corner point: ", kWantPoint, p1)).point;
        // The third point only chooses the quadrant. p1 (0,0), length 4, width 2, side point
        // (−1,5) gives p2 (−4,2).
        p2 = {p1.x + (side.x >= p1.x ? len : -len), p1.y + (side.y >= p1.y ? wid : -wid), p1.z};
    } else {
        p2 = a.point;
    }
    // A rectangle with no width or no height is refused before anything is made.
    if (p1.x == p2.x || p1.y == p2.y) {
        jdutPrintf(jdhost::message(Msg::InvalidPoint));
        co_return JdError;
    }
    // Corners go p1, (p2.x,p1.y), p2, (p1.x,p2.y), all at p1's z and one width, so makePolyline
    // writes a constant width.
    std::vector<Vertex> v{{p1, width, width}, {{p2.x, p1.y, p1.z}, width, width}, {p2, width, width},
                          {{p1.x, p2.y, p1.z}, width, width}};
    co_return makePolyline(v, true).isNull() ? JdError : JdNormal;
}

// --- TEXT ---------------------------------------------------------------------------

struct Justify {
    // The option word, the horizontal code written to group 72 (0–5) and the vertical code written
    // to group 73 (0–3).
    const wchar_t* word;
    int h, v;
};
constexpr Justify kJustify[] = {
    {L"Left", 0, 0}, {L"Center", 1, 0}, {L"Right", 2, 0}, {L"Align", 3, 0}, {L"Middle", 4, 0}, {L"Fit", 5, 0},
    {L"TL", 0, 3}, {L"TC", 1, 3}, {L"TR", 2, 3}, {L"ML", 0, 2}, {L"MC", 1, 2}, {L"MR", 2, 2},
    {L"BL", 0, 1}, {L"BC", 1, 1}, {L"BR", 2, 1},
};

JdCmdTask cmdText(JdCmdContext& c) {
    std::wstring style = jdhost::varText(L"TEXTSTYLE");
    int h = 0, vj = 0;
    JdCmdAnswer a;
    for (;;) {
        a = co_await c.ask(L"\nSpecify start point of text or [Justify/Style]: ", kWantPoint, kw(L"Justify", L"Style"));
        if (a.kind == JdCmdAnswer::Point) break;
        if (a.text == L"Style") {
            a = co_await c.ask(L"\nEnter style name <current>: ", kWantText | kWantEnter);
            if (a.kind == JdCmdAnswer::Enter) continue;
            // A style is accepted only if its STYLE record exists. Otherwise the current one is
            // kept, and a script gets an error.
            if (jddbWorkingDatabase()->tableRecord(L"STYLE", a.text).isNull()) {
                jdutPrintf(jdhost::message(Msg::StyleNotFound), a.text.c_str());
                if (c.scripted()) co_return JdError;
                continue;
            }
            style = a.text;
            continue;
        }
        std::vector<std::wstring> words;
        for (const Justify& j : kJustify) words.push_back(j.word);
        a = co_await c.ask(L"\nEnter an option [Left/Center/Right/Align/Middle/Fit/TL/TC/TR/ML/MC/MR/BL/BC/BR]: ", 0,
                           words);
        for (const Justify& j : kJustify)
            if (a.text == j.word) { h = j.h; vj = j.v; }
        // Align (3) and Fit (5) are set by two baseline points, and their rotation follows the
        // baseline.
        if (h == 3 || h == 5) {
            a = co_await c.ask(L"\nSpecify first endpoint of text baseline: ", kWantPoint);
            break;
        }
        a = co_await c.ask(L"\nSpecify point: ", kWantPoint);
        break;
    }
    const JdGePoint3d p = a.point;
    JdGePoint3d p2 = p;
    double rotation = 0;
    if (h == 3 || h == 5) {
        p2 = (co_await c.askFrom(L"\nSpecify second endpoint of text baseline: ", kWantPoint, p)).point;
        rotation = std::atan2(p2.y - p.y, p2.x - p.x);
    }
    // A style of fixed height gives it; otherwise it is asked for.
    double height = 0;
    // A STYLE record carrying a positive group 40 fixes the height, and no height is asked.
    if (const JdDbObject* st = jddbWorkingDatabase()->object(jddbWorkingDatabase()->tableRecord(L"STYLE", style)))
        for (const JdDbTag& t : st->getTags())
            if (t.code == 40) height = t.real;
    // Align is never asked for a height. Without a fixed style height, it is written with 2.5.
    if (!(height > 0) && h != 3) {
        const double size = jdhost::varReal(L"TEXTSIZE", 2.5);
        a = co_await c.askFrom(L"\nSpecify height <default>: ", kWantDistance | kWantEnter, p);
        // Enter takes TEXTSIZE, which falls back to 2.5. The height used is stored back to
        // TEXTSIZE.
        height = a.kind == JdCmdAnswer::Enter ? size : a.number;
        if (!(height > 0)) {
            jdutPrintf(jdhost::message(Msg::ValueMustBePositive));
            co_return JdError;
        }
        jdhost::setVarReal(L"TEXTSIZE", height);
    }
    if (h != 3 && h != 5) {
        a = co_await c.askFrom(L"\nSpecify rotation angle of text <0>: ", kWantAngle | kWantEnter, p);
        rotation = a.kind == JdCmdAnswer::Enter ? 0 : a.number;
    }
    JdGePoint3d at = p;
    const double lineStep = height * 1.5;
    for (;;) {
        a = co_await c.ask(L"\nEnter text: ", kWantText | kWantBlanks | kWantEnter);
        if (a.kind == JdCmdAnswer::Enter || a.text.empty()) break;
        JdDbTags t{JdDbTag::str(0, L"TEXT"), pt(10, at), JdDbTag::dbl(40, height > 0 ? height : 2.5),
                   JdDbTag::str(1, a.text), JdDbTag::dbl(50, rotation * kDeg), JdDbTag::str(7, style)};
        // Groups 72, 73 and 11 are written only for a justification other than Left. Align and Fit
        // put their second baseline point in 11; the others repeat the insertion point there.
        if (h || vj) {
            t.push_back(JdDbTag::integ(72, h, JdRbSlot::Short));
            t.push_back(JdDbTag::integ(73, vj, JdRbSlot::Short));
            t.push_back(pt(11, h == 3 || h == 5 ? p2 : at));
        }
        if (jdhost::makeEntity(std::move(t)).isNull()) co_return JdError;
        // A program's TEXT writes one line; typed, the next line follows below.
        if (c.scripted()) break;
        // Each new line moves 1.5 heights at right angles to the rotation. At rotation 0 and
        // height 2.5 it moves down 3.75.
        at = {at.x + lineStep * std::sin(rotation), at.y - lineStep * std::cos(rotation), at.z};
    }
    co_return JdNormal;
}

// RECTANGLE, DTEXT and -TEXT are other names for the same tasks. Each row leaves its second field
// null and names its coroutine task in the third. The null-name row ends the table.
const JdHostCommand kDrawCommands[] = {
    {L"LINE", nullptr, cmdLine},
    {L"CIRCLE", nullptr, cmdCircle},
    {L"ARC", nullptr, cmdArc},
    {L"POINT", nullptr, cmdPoint},
    {L"PLINE", nullptr, cmdPline},
    {L"RECTANG", nullptr, cmdRectang},
    {L"RECTANGLE", nullptr, cmdRectang},
    {L"TEXT", nullptr, cmdText},
    {L"DTEXT", nullptr, cmdText},
    {L"-TEXT", nullptr, cmdText},
    {nullptr, nullptr},
};

}  // namespace

// The command table collects every row of this array, up to the null-name row.
const JdHostCommand* jdhost::drawCommands() { return kDrawCommands; }
