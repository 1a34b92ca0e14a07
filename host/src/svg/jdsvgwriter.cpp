// The SVG writer of jdsvg.h: one walk over a layout's entities (and, through
// block references, their blocks' entities) that turns each kind into SVG
// elements in picture coordinates.
#include "jdsvg.h"

#include "jdatomicfile.h"
#include "jddbdatabase.h"
#include "jdedit.h"
#include "jdstring.h"
#include "jdsvgsupport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cwctype>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Picture units per unit of text height: a text's height is the height of
// its capitals, about 0.7 of a font's em.
constexpr double kEmPerHeight = 1.0 / 0.7;
// Samples per knot span of a spline, per arc when measuring extents.
constexpr int kSplineSamples = 16;
// This sample count serves both for the interior points each arc piece adds to the extents and for
// the points a full ellipse adds.
constexpr int kArcSamples = 32;
// How far an unbounded line (XLINE, RAY) is drawn; it is left out of the
// extents and the view box clips it.
constexpr double kFar = 1e7;
// This text is written as each POINT circle's r value; finish replaces every occurrence with twice
// the stroke width, which is known only once all extents are in.
const char* const kPointRadius = "<R>";
// The most copies one MINSERT grid is drawn with, and the most entities
// one picture draws (nested grids of references multiply): beyond it the
// picture ends with a comment saying so.
constexpr size_t kMaxCells = 65536;
// entity() counts every call, including calls it then skips, and stops drawing once the count
// reaches this limit, setting the truncated flag.
constexpr size_t kMaxDrawn = 4000000;  // filled in once the extents are known

// A 2D point or vector, in object or picture coordinates.
struct P {
    double x = 0.0, y = 0.0;
};

// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    // The defaults form the identity transform.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    P apply(P p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // Like apply but without the translation, for directions and radius vectors.
    P vec(P p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
    // The transform's area scale; its square root serves as a length scale for text heights.
    double det() const { return a * d - b * c; }
    // This transform applied after `in`.
    Affine operator*(const Affine& in) const {
        // Composition is ordered so that (A * B).apply(p) equals A.apply(B.apply(p)); chains such
        // as ctx.m * lift * pl.m therefore act right to left on a point.
        return {a * in.a + c * in.b, b * in.a + d * in.b, a * in.c + c * in.d,
                b * in.c + d * in.d, a * in.e + c * in.f + e, b * in.e + d * in.f + f};
    }
    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    // Rotates counter-clockwise by t radians in a y-up frame.
    static Affine rotate(double t) { return {std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
};

// Bounds start inverted (infinity down to minus infinity), so valid() is false until a finite
// point is added.
struct Box {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;
    bool valid() const { return x0 <= x1 && y0 <= y1; }
    void add(P p) {
        // Non-finite points are ignored, so a NaN or infinite coordinate cannot spread into the
        // view box.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
};

// --- reading groups ---
using jddbtags::find;
using jddbtags::real;
using jddbtags::integer;
P point(const JdDbTag& t) { return {t.point[0], t.point[1]}; }
// A missing group reads as the origin.
P point(const JdDbTags& tags, int code) {
    const JdDbTag* t = find(tags, code);
    return t ? point(*t) : P{};
}
// A missing group gives the fallback text.
std::wstring text(const JdDbTags& tags, int code, const wchar_t* fallback = L"") {
    const JdDbTag* t = find(tags, code);
    return t ? t->text : std::wstring(fallback);
}
// Upper-cases a name so that layer lookups ignore case.
std::wstring fold(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

// The plane of an entity with an extrusion direction (210) seen from above:
// its object coordinate system's x and y axes projected on the world's x-y
// plane (the arbitrary-axis rule), and how far its elevation moves it.
struct Plane {
    // m maps object x, y to world x, y; it stays the identity when the extrusion is missing, has
    // zero length or points straight along +Z.
    Affine m;
    double nx = 0, ny = 0;  // the extrusion's x and y, for points with a z
    P at(const double* p) const {
        const P q = m.apply({p[0], p[1]});
        return {q.x + p[2] * nx, q.y + p[2] * ny};
    }
};
Plane planeOf(const JdDbTags& tags) {
    Plane pl;
    const JdDbTag* n = find(tags, 210);
    if (!n) return pl;
    double N[3] = {n->point[0], n->point[1], n->point[2]};
    const double len = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    // A zero-length extrusion keeps the identity plane rather than dividing by zero.
    if (len < 1e-12) return pl;
    for (double& v : N) v /= len;
    // The ordinary +Z extrusion needs no transform.
    if (std::fabs(N[0]) < 1e-12 && std::fabs(N[1]) < 1e-12 && N[2] > 0) return pl;
    double ax[3];
    // The 1/64 threshold chooses between crossing with world Y or world Z. For example, N =
    // (0,0,-1) takes the first branch, giving ax = (-1,0,0) and ay = (0,1,0), so the plane mirrors
    // x.
    if (std::fabs(N[0]) < 1.0 / 64 && std::fabs(N[1]) < 1.0 / 64)  // W_y x N
        ax[0] = N[2], ax[1] = 0, ax[2] = -N[0];
    else  // W_z x N
        ax[0] = -N[1], ax[1] = N[0], ax[2] = 0;
    const double al = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    for (double& v : ax) v /= al;
    // ay = N x ax completes the right-handed frame.
    const double ay[3] = {N[1] * ax[2] - N[2] * ax[1], N[2] * ax[0] - N[0] * ax[2], N[0] * ax[1] - N[1] * ax[0]};
    // The columns are the axes' world x and y: object (1,0) goes to (ax.x, ax.y) and (0,1) to
    // (ay.x, ay.y); their z parts drop out in the view from above.
    pl.m = {ax[0], ax[1], ay[0], ay[1], 0, 0};
    // A point's object z moves it along the extrusion, whose x and y are kept here for Plane::at.
    pl.nx = N[0];
    pl.ny = N[1];
    return pl;
}

// --- numbers and paths ---
void num(std::string& out, double v) {
    // Non-finite numbers print as 0 so the output always parses, and magnitudes below 1e-12 are
    // zeroed so rounding noise does not print as tiny exponents.
    if (!std::isfinite(v)) v = 0;
    if (std::fabs(v) < 1e-12) v = 0;
    char buf[32];
    // This uses general format with 10 significant digits; 32 characters are enough for any such
    // double.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    out.append(buf, r.ptr);
}

// The axes of the ellipse that the columns u, v map the unit circle to:
// semi-axes rx >= ry and the rotation of rx (radians), from the singular
// values of [u v].
void ellipseAxes(P u, P v, double& rx, double& ry, double& phi) {
    // [u v] is split into a rotation-like part (E, H) and a reflection-like part (F, G), whose
    // sizes give singular values Q + R and |Q - R|. For example, u = (2,0) and v = (0,1) give E
    // 1.5, F 0.5, G = H = 0, so rx is 2, ry is 1 and phi is 0.
    const double p = u.x, q = v.x, r = u.y, s = v.y;
    const double E = (p + s) / 2, F = (p - s) / 2, G = (r + q) / 2, H = (r - q) / 2;
    const double Q = std::hypot(E, H), R = std::hypot(F, G);
    rx = Q + R;
    ry = std::fabs(Q - R);
    phi = (std::atan2(H, E) + std::atan2(G, F)) / 2;
}

// Path builds one SVG path's d string and feeds every point it writes into a borrowed Box, so the
// writer's extents follow what was drawn.
class Path {
public:
    // The path holds a reference to the box, which must outlive it.
    explicit Path(Box& box) : m_box(box) {}
    void moveTo(P p) {
        // No space is written before the first command.
        m_d += m_d.empty() ? "M" : " M";
        pt(p);
        m_cur = p;
        m_start = p;
        m_open = true;
    }
    void lineTo(P p) {
        // A lineTo on a path not yet started starts it instead.
        if (!m_open) return moveTo(p);
        m_d += " L";
        pt(p);
        m_cur = p;
    }
    // Joins the point unless the path is already there.
    void reach(P p) {
        // The tolerance grows with the coordinates' size, so points equal up to rounding are not
        // joined by a zero-length segment.
        if (!m_open) moveTo(p);
        else if (std::hypot(p.x - m_cur.x, p.y - m_cur.y) > 1e-9 * (1 + std::fabs(p.x) + std::fabs(p.y))) lineTo(p);
    }
    // The arc c + cos t u + sin t v for t from t0 over `span` (signed, at
    // most a turn), joined to the current point.
    void arc(P c, P u, P v, double t0, double span) {
        auto at = [&](double t) { return P{c.x + std::cos(t) * u.x + std::sin(t) * v.x, c.y + std::cos(t) * u.y + std::sin(t) * v.y}; };
        // Starting with reach means an arc that begins where the path already is adds no move or
        // segment.
        reach(at(t0));
        // An SVG arc whose end equals its start draws nothing, so a whole turn is written as two
        // half-turn pieces.
        if (std::fabs(span) >= kTwoPi - 1e-9) {
            const double half = span / 2;
            arcPiece(c, u, v, t0, half, at(t0 + half));
            arcPiece(c, u, v, t0 + half, half, at(t0 + span));
            return;
        }
        arcPiece(c, u, v, t0, span, at(t0 + span));
    }
    // Z returns the pen to the last moveTo point, so a following reach measures from there.
    void close() {
        if (!m_open) return;
        m_d += " Z";
        m_cur = m_start;
    }
    bool empty() const { return m_d.empty(); }
    const std::string& d() const { return m_d; }

private:
    // Every point written also enters the extents.
    void pt(P p) {
        m_d += ' ';
        num(m_d, p.x);
        m_d += ' ';
        num(m_d, p.y);
        m_box.add(p);
    }
    void arcPiece(P c, P u, P v, double t0, double span, P end) {
        double rx, ry, phi;
        ellipseAxes(u, v, rx, ry, phi);
        // A degenerate ellipse with no radius becomes a straight line to the end.
        if (rx < 1e-300) return lineTo(end);
        // Only the interior samples are added to the extents here; the end point enters through pt
        // and the start was added earlier.
        for (int i = 1; i < kArcSamples; ++i) {
            const double t = t0 + span * i / kArcSamples;
            m_box.add({c.x + std::cos(t) * u.x + std::sin(t) * v.x, c.y + std::cos(t) * u.y + std::sin(t) * v.y});
        }
        // The large-arc flag is set for spans over half a turn.
        const bool large = std::fabs(span) > kPi;
        // The sweep flag follows the span's sign, flipped when u x v is negative; for a plain
        // circle under the top-level y flip, u x v is negative, so a counter-clockwise span writes
        // sweep 0.
        const bool sweep = (span > 0) == (u.x * v.y - u.y * v.x > 0);
        m_d += " A ";
        num(m_d, rx);
        m_d += ' ';
        num(m_d, ry);
        m_d += ' ';
        // The SVG arc takes its x-axis rotation in degrees.
        num(m_d, phi * 180 / kPi);
        m_d += large ? " 1" : " 0";
        m_d += sweep ? " 1" : " 0";
        pt(end);
        m_cur = end;
    }

    Box& m_box;
    std::string m_d;
    P m_cur, m_start;
    bool m_open = false;
};

// A rational B-spline sampled per knot span (de Boor); empty when the
// degree, knots and control points do not fit together.
std::vector<P> splinePoints(int degree, const std::vector<double>& knots, const std::vector<P>& ctrl, std::vector<double> w) {
    const size_t n = ctrl.size();
    const size_t p = degree > 0 ? static_cast<size_t>(degree) : 0;
    // The degree must be 1..16, with at least degree + 1 control points and exactly n + degree + 1
    // knots; otherwise the result is empty so the caller can fall back.
    if (p < 1 || p > 16 || n < p + 1 || knots.size() != n + p + 1) return {};
    // Knots must not decrease; the negated test also rejects NaN.
    for (size_t i = 1; i < knots.size(); ++i)
        if (!(knots[i] >= knots[i - 1])) return {};
    // Weights that do not match the control points in number are replaced by ones, giving a
    // non-rational curve.
    if (w.size() != n) w.assign(n, 1.0);
    std::vector<P> out;
    std::vector<double> hx(p + 1), hy(p + 1), hw(p + 1);
    // eval runs de Boor on span k in homogeneous coordinates (x*w, y*w, w), then divides by the
    // weight.
    auto eval = [&](size_t k, double t) {
        for (size_t j = 0; j <= p; ++j) {
            const size_t i = j + k - p;
            hx[j] = ctrl[i].x * w[i];
            hy[j] = ctrl[i].y * w[i];
            hw[j] = w[i];
        }
        // j runs downward so each step still reads the previous level's hx[j - 1] before it is
        // overwritten.
        for (size_t r = 1; r <= p; ++r)
            for (size_t j = p; j >= r; --j) {
                const double den = knots[j + 1 + k - r] - knots[j + k - p];
                // Repeated knots give a zero denominator, and alpha 0 then keeps the left point.
                const double al = den > 0 ? (t - knots[j + k - p]) / den : 0.0;
                hx[j] = (1 - al) * hx[j - 1] + al * hx[j];
                hy[j] = (1 - al) * hy[j - 1] + al * hy[j];
                hw[j] = (1 - al) * hw[j - 1] + al * hw[j];
            }
        // A zero weight leaves the point undivided.
        const double ww = hw[p] != 0 ? hw[p] : 1.0;
        out.push_back({hx[p] / ww, hy[p] / ww});
    };
    size_t lastSpan = p;
    // Each non-empty span gets kSplineSamples points, starting at its left knot.
    for (size_t k = p; k < n; ++k) {
        // Zero-length spans from repeated knots are skipped.
        if (!(knots[k + 1] > knots[k])) continue;
        for (int s = 0; s < kSplineSamples; ++s) eval(k, knots[k] + (knots[k + 1] - knots[k]) * s / kSplineSamples);
        lastSpan = k;
    }
    if (out.empty()) return {};
    // This adds the curve's end, at the right knot of the last non-empty span. For example, degree
    // 3 with 4 control points and knots 0,0,0,0,1,1,1,1 has only span 3 non-empty, giving 16
    // samples plus the end, 17 points.
    eval(lastSpan, knots[lastSpan + 1]);
    return out;
}

struct Layer {
    long rgb = 0;
    bool off = false, frozen = false;
    // Entities on an off or frozen layer are not drawn.
    bool hidden() const { return off || frozen; }
};

// What entities drawn through block references inherit.
struct Context {
    Affine m;              // the entity's coordinates -> picture
    long byBlock = 0;      // the colour BYBLOCK entities take
    std::wstring layer0;   // the layer entities on "0" take (empty: their own)
    // depth counts nested references: reference() stops descending at kJdSvgMaxDepth, and ATTDEFs
    // are drawn only at depth 0.
    int depth = 0;
};

// Writer collects the SVG body and the extents while entity() walks the drawing; finish() then
// wraps the body in a document sized to those extents, so every drawBlock call must come before
// finish.
class Writer {
public:
    explicit Writer(const JdDbDatabase& db) : m_db(db) {}

    // Entities are drawn in the order the database lists them, so later ones paint over earlier
    // ones.
    void drawBlock(JdDbObjectId block, const Context& ctx) {
        for (JdDbObjectId id : m_db.blockEntities(block)) entity(id, ctx);
    }

    std::string finish(double widthPx) const {
        // An empty drawing gets a 1 by 1 view at the origin.
        double x0 = 0, y0 = 0, w = 1, h = 1;
        if (m_box.valid()) {
            x0 = m_box.x0;
            y0 = m_box.y0;
            w = m_box.x1 - m_box.x0;
            h = m_box.y1 - m_box.y0;
            // size is the larger side, at least 1e-9 so the fractions below never come from zero.
            const double size = std::max({w, h, 1e-9});
            if (w < size * 1e-3) { x0 -= size * 5e-4; w = size * 1e-3; }
            if (h < size * 1e-3) { y0 -= size * 5e-4; h = size * 1e-3; }
            // A 2% margin goes on each side; in the example that adds 2 all round, for a 104 by
            // 4.1 view.
            const double margin = size * 0.02;
            x0 -= margin; y0 -= margin; w += 2 * margin; h += 2 * margin;
        }
        const double size = std::max(w, h);
        // Lines are a thousandth of the larger side thick, in view-box units, whatever the
        // drawing's scale.
        const double stroke = size / 1000;
        // A non-positive, NaN or infinite width falls back to 1200 pixels.
        if (!(widthPx > 0) || !std::isfinite(widthPx)) widthPx = 1200;
        std::string out;
        out.reserve(m_body.size() + 512);
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
        num(out, widthPx);
        out += "\" height=\"";
        // The pixel height keeps the view box's aspect ratio, with at least one pixel; a
        // 1200-pixel width for the 104 by 4.1 view gives 47.
        num(out, std::max(1.0, std::round(widthPx * h / w)));
        out += "\" viewBox=\"";
        num(out, x0); out += ' '; num(out, y0); out += ' '; num(out, w); out += ' '; num(out, h);
        out += "\">\n<rect class=\"page\" x=\"";
        num(out, x0); out += "\" y=\""; num(out, y0); out += "\" width=\""; num(out, w); out += "\" height=\""; num(out, h);
        // The white page rectangle comes first, so everything is drawn over it.
        out += "\" fill=\"#ffffff\"/>\n<g fill=\"none\" stroke-width=\"";
        num(out, stroke);
        out += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" font-family=\"sans-serif\">\n";
        std::string radius;
        // Point markers get a radius of twice the stroke width.
        num(radius, stroke * 2);
        // The body's point markers get their size now; every other "<" of
        // the body starts a tag, so the marker cannot occur by accident.
        const std::string marker = kPointRadius;
        size_t from = 0;
        for (size_t at; (at = m_body.find(marker, from)) != std::string::npos; from = at + marker.size()) {
            out.append(m_body, from, at - from);
            out += radius;
        }
        out.append(m_body, from, std::string::npos);
        // The note goes at the end of the body, inside the group.
        if (m_truncated) out += "<!-- more entities than one picture draws: the rest left out -->\n";
        out += "</g>\n</svg>\n";
        return out;
    }

private:
    // Each folded name is looked up once and cached, including names with no LAYER record.
    const Layer& layer(const std::wstring& name) {
        const std::wstring key = fold(name);
        auto it = m_layers.find(key);
        if (it != m_layers.end()) return it->second;
        Layer l;
        // A name with no table record gets a visible black layer.
        if (const JdDbObject* rec = m_db.object(m_db.tableRecord(L"LAYER", name))) {
            const JdDbTags tags = rec->getTags();
            // A negative colour index marks the layer off; its absolute value still gives the
            // colour.
            const long ci = integer(tags, 62, 7);
            l.off = ci < 0;
            // Bit 1 of the layer's flags marks it frozen.
            l.frozen = (integer(tags, 70, 0) & 1) != 0;
            // A true colour (420) takes precedence over the colour index.
            l.rgb = find(tags, 420) ? integer(tags, 420, 0) & 0xFFFFFF : jdsvg::aciToRgb(static_cast<int>(std::labs(ci)));
        }
        // The returned reference stays valid as later layers are added, since unordered_map keeps
        // its elements in place when it rehashes.
        return m_layers.emplace(key, l).first->second;
    }

    // The layer an entity is drawn on: its own, or the reference's for
    // entities on "0" inside a block.
    const Layer& layerOf(const JdDbTags& tags, const Context& ctx, std::wstring* name = nullptr) {
        // A missing layer group means layer "0".
        std::wstring own = text(tags, 8, L"0");
        // Inside a block, an entity on "0" (in any case) takes the reference's layer name.
        if (!ctx.layer0.empty() && fold(own) == L"0") own = ctx.layer0;
        if (name) *name = own;
        return layer(own);
    }

    static long colourOf(const JdDbTags& tags, const Context& ctx, const Layer& lay) {
        // A true colour comes first; otherwise index 0 takes the reference's colour, 256 (also the
        // default when absent) or a negative index takes the layer's, and 1..255 map through the
        // colour wheel.
        if (const JdDbTag* t = find(tags, 420)) return t->integer & 0xFFFFFF;
        const long ci = integer(tags, 62, 256);
        if (ci == 0) return ctx.byBlock;
        if (ci >= 256 || ci < 0) return lay.rgb;
        return jdsvg::aciToRgb(static_cast<int>(ci));
    }

    // Opens an element with its class and colour: stroked, or filled.
    void open(const char* element, const std::wstring& type, long rgb, bool filled = false) {
        m_body += '<';
        m_body += element;
        m_body += " class=\"";
        // The entity type becomes the class in lower case, with non-ASCII characters written as
        // '_'.
        for (wchar_t c : type) m_body += static_cast<char>(c < 128 ? std::tolower(static_cast<int>(c)) : '_');
        m_body += filled ? "\" fill=\"" : "\" stroke=\"";
        m_body += jdsvg::rgbText(rgb);
        // Filled shapes get no outline.
        if (filled) m_body += "\" stroke=\"none";
        m_body += '"';
    }
    void attr(const char* name, double v) {
        m_body += ' ';
        m_body += name;
        m_body += "=\"";
        num(m_body, v);
        m_body += '"';
    }
    void path(const Path& p, const std::wstring& type, long rgb, bool filled = false) {
        // An empty path writes no element.
        if (p.empty()) return;
        open("path", type, rgb, filled);
        // Filled paths use even-odd filling, so an inner loop inside an outer one shows as a hole.
        if (filled) m_body += " fill-rule=\"evenodd\"";
        m_body += " d=\"";
        m_body += p.d();
        m_body += "\"/>\n";
    }

    void entity(JdDbObjectId id, const Context& ctx) {
        // The budget counts every entity visited, including attributes and entities skipped below.
        if (m_drawn >= kMaxDrawn) {
            m_truncated = true;
            return;
        }
        ++m_drawn;
        const JdDbObject* obj = m_db.object(id);
        if (!obj || obj->isErased() || !obj->isEntity()) return;
        const JdDbTags tags = obj->getTags();
        // Invisible entities (group 60 set to 1) are skipped.
        if (integer(tags, 60, 0) == 1) return;
        std::wstring layerName;
        const Layer& lay = layerOf(tags, ctx, &layerName);
        const std::wstring& type = obj->dxfName();
        // The colour is resolved before any layer check, so a reference on an off layer still
        // hands its colour down as BYBLOCK.
        const long rgb = colourOf(tags, ctx, lay);
        if (type == L"INSERT" || type == L"DIMENSION") {
            if (lay.frozen) return;
            // A reference on a layer that is off still shows the entities
            // of its block that are on other layers; those on "0" take its
            // layer and are hidden with it.
            return reference(*obj, tags, ctx, rgb, layerName);
        }
        if (lay.hidden()) return;
        // Entities given in object coordinates pass through their plane and then the context: m =
        // ctx.m * pl.m.
        const Plane pl = planeOf(tags);
        const Affine m = ctx.m * pl.m;
        Path p(m_box);
        if (type == L"LINE") {
            // LINE endpoints are world coordinates, so only the context applies.
            p.moveTo(ctx.m.apply(point(tags, 10)));
            p.lineTo(ctx.m.apply(point(tags, 11)));
            path(p, type, rgb);
        } else if (type == L"POINT") {
            // A point adds only its centre to the extents; its radius is written later by finish.
            const P at = ctx.m.apply(point(tags, 10));
            m_box.add(at);
            open("circle", type, rgb, true);
            attr("cx", at.x);
            attr("cy", at.y);
            m_body += " r=\"";
            m_body += kPointRadius;
            m_body += "\"/>\n";
        } else if (type == L"CIRCLE" || type == L"ARC") {
            const JdDbTag* c = find(tags, 10);
            const double r = real(tags, 40, 0);
            // A missing centre or a radius that is not positive draws nothing.
            if (!c || !(r > 0)) return;
            const P centre = ctx.m.apply(pl.at(c->point));
            // u and v are the radius vectors along the object's x and y axes in the picture; a
            // non-uniform or mirrored transform turns the circle into an ellipse.
            const P u = m.vec({r, 0}), v = m.vec({0, r});
            if (type == L"CIRCLE") return fullEllipse(type, rgb, centre, u, v);
            const double a0 = real(tags, 50, 0) * kPi / 180, a1 = real(tags, 51, 0) * kPi / 180;
            // The span is end minus start, reduced to less than a turn and made positive. For
            // example, start 350 and end 10 degrees give -340, which becomes 20; equal angles give
            // a full turn.
            double span = std::fmod(a1 - a0, kTwoPi);
            if (span <= 1e-12) span += kTwoPi;
            p.arc(centre, u, v, a0, span);
            path(p, type, rgb);
        } else if (type == L"ELLIPSE") {
            ellipse(tags, ctx, type, rgb);
        } else if (type == L"LWPOLYLINE") {
            // Each vertex (10) takes the bulge (42) that follows it, which belongs to the segment
            // starting there.
            std::vector<std::pair<P, double>> v;
            for (const JdDbTag& t : tags) {
                if (t.code == 10) v.push_back({point(t), 0.0});
                else if (t.code == 42 && !v.empty()) v.back().second = t.real;
            }
            const double z = real(tags, 38, 0);
            // The elevation (38) lifts the outline along the extrusion; the plane applies first,
            // then the lift, then the context.
            const Affine lift = Affine::translate(z * pl.nx, z * pl.ny);
            polyline(p, ctx.m * lift * pl.m, v, (integer(tags, 70, 0) & 1) != 0);
            path(p, type, rgb);
        } else if (type == L"POLYLINE") {
            oldPolyline(*obj, tags, ctx, pl, type, rgb);
        } else if (type == L"SPLINE") {
            spline(tags, ctx, type, rgb);
        } else if (type == L"TEXT" || type == L"ATTRIB" || (type == L"ATTDEF" && ctx.depth == 0)) {
            if (type == L"ATTRIB" && (integer(tags, 70, 0) & 1)) return;
            plainText(tags, ctx, pl, type, rgb);
        } else if (type == L"MTEXT") {
            mtext(tags, ctx, type, rgb);
        } else if (type == L"HATCH") {
            hatch(tags, ctx, pl, type, rgb);
        } else if (type == L"SOLID" || type == L"TRACE" || type == L"3DFACE") {
            // SOLID and TRACE list their corners in the order 10, 11, 13, 12 to go round the
            // outline, lie in object coordinates and are filled; a 3DFACE is in world coordinates
            // and drawn as the outline 10, 11, 12, 13.
            const bool zig = type != L"3DFACE";
            const Affine& f = zig ? m : ctx.m;
            const int order[4] = {10, 11, zig ? 13 : 12, zig ? 12 : 13};
            // reach skips a repeated corner, so a triangle whose fourth corner equals its third
            // draws three sides.
            for (int code : order) p.reach(f.apply(point(tags, code)));
            p.close();
            path(p, type, rgb, zig);
        } else if (type == L"XLINE" || type == L"RAY") {
            const P a = point(tags, 10), d = point(tags, 11);
            const double len = std::hypot(d.x, d.y);
            if (len == 0) return;
            const P far{a.x + d.x / len * kFar, a.y + d.y / len * kFar};
            const P back = type == L"RAY" ? a : P{a.x - d.x / len * kFar, a.y - d.y / len * kFar};
            // The far ends go into a throwaway box so they stay out of the extents; the view box
            // then clips the line.
            Box unused;
            Path q(unused);
            q.moveTo(ctx.m.apply(back));
            q.lineTo(ctx.m.apply(far));
            path(q, type, rgb);
        } else if (type == L"LEADER") {
            // Each vertex joins the path, and the first lineTo starts it.
            for (const JdDbTag& t : tags)
                if (t.code == 10) p.lineTo(ctx.m.apply(point(t)));
            path(p, type, rgb);
        } else if (type == L"VIEWPORT") {
            if (integer(tags, 69, 0) == 1) return;  // the sheet's own view
            const P c = point(tags, 10);
            // Groups 40 and 41 give the full width and height, halved here to extend from the
            // centre.
            const double w = real(tags, 40, 0) / 2, h = real(tags, 41, 0) / 2;
            for (P q : {P{c.x - w, c.y - h}, P{c.x + w, c.y - h}, P{c.x + w, c.y + h}, P{c.x - w, c.y + h}}) p.reach(ctx.m.apply(q));
            p.close();
            path(p, type, rgb);
        }
    }

    void fullEllipse(const std::wstring& type, long rgb, P c, P u, P v) {
        double rx, ry, phi;
        ellipseAxes(u, v, rx, ry, phi);
        // The extents take 32 points around the whole curve.
        for (int i = 0; i < kArcSamples; ++i) {
            const double t = kTwoPi * i / kArcSamples;
            m_box.add({c.x + std::cos(t) * u.x + std::sin(t) * v.x, c.y + std::cos(t) * u.y + std::sin(t) * v.y});
        }
        // Semi-axes equal within a relative 1e-9 write a circle; otherwise an ellipse is written,
        // rotated about its centre by phi.
        if (std::fabs(rx - ry) <= 1e-9 * rx) {
            open("circle", type, rgb);
            attr("cx", c.x);
            attr("cy", c.y);
            attr("r", rx);
        } else {
            open("ellipse", type, rgb);
            attr("cx", c.x);
            attr("cy", c.y);
            attr("rx", rx);
            attr("ry", ry);
            m_body += " transform=\"rotate(";
            num(m_body, phi * 180 / kPi);
            m_body += ' ';
            num(m_body, c.x);
            m_body += ' ';
            num(m_body, c.y);
            m_body += ")\"";
        }
        m_body += "/>\n";
    }

    void ellipse(const JdDbTags& tags, const Context& ctx, const std::wstring& type, long rgb) {
        // Centre and major axis are in world coordinates; the minor axis
        // lies along extrusion x major.
        const JdDbTag* maj = find(tags, 11);
        if (!maj) return;
        const JdDbTag* n = find(tags, 210);
        // Without an extrusion, the normal is +Z.
        const double N[3] = {n ? n->point[0] : 0, n ? n->point[1] : 0, n ? n->point[2] : 1};
        const double* M = maj->point;
        const double ratio = real(tags, 40, 1);
        const P major{M[0], M[1]};
        // minor = ratio * (N x M), keeping only x and y. For example, N = (0,0,1), M = (4,0,0) and
        // ratio 0.5 give minor (0, 2).
        const P minor{ratio * (N[1] * M[2] - N[2] * M[1]), ratio * (N[2] * M[0] - N[0] * M[2])};
        const P c = ctx.m.apply(point(tags, 10));
        const P u = ctx.m.vec(major), v = ctx.m.vec(minor);
        // Parameters 41 and 42 are in radians and default to the whole curve.
        const double t0 = real(tags, 41, 0), t1 = real(tags, 42, kTwoPi);
        double span = std::fmod(t1 - t0, kTwoPi);
        if (span <= 1e-12) span += kTwoPi;
        // A full turn is written as a circle or ellipse element rather than a path.
        if (span >= kTwoPi - 1e-9) return fullEllipse(type, rgb, c, u, v);
        Path p(m_box);
        p.arc(c, u, v, t0, span);
        path(p, type, rgb);
    }

    // Vertices with the bulge of the segment that starts at each.
    static void polyline(Path& p, const Affine& m, const std::vector<std::pair<P, double>>& v, bool closed) {
        if (v.empty()) return;
        p.moveTo(m.apply(v[0].first));
        // A closed polyline adds the closing segment only with three or more vertices; otherwise n
        // points give n - 1 segments.
        const size_t segments = closed && v.size() > 2 ? v.size() : v.size() - 1;
        for (size_t i = 0; i < segments; ++i) {
            const P a = v[i].first, b = v[(i + 1) % v.size()].first;
            const double bulge = v[i].second;
            if (std::fabs(bulge) < 1e-12) {
                p.lineTo(m.apply(b));
                continue;
            }
            // The arc's included angle is 4 atan(bulge), positive counter-clockwise.
            const double theta = 4 * std::atan(bulge);
            const double chord = std::hypot(b.x - a.x, b.y - a.y);
            // A bulge between coincident vertices draws nothing.
            if (chord == 0) continue;
            // The radius comes from the chord and the half angle: bulge 1 gives theta = pi, so r =
            // chord / 2, a half circle.
            const double r = chord / (2 * std::sin(std::fabs(theta) / 2));
            const P mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
            const double h = r * std::cos(theta / 2) * (theta > 0 ? 1 : -1);  // mid to centre, left of a->b
            // This is the unit normal to the left of a->b.
            const P left{-(b.y - a.y) / chord, (b.x - a.x) / chord};
            const P c{mid.x + left.x * h, mid.y + left.y * h};
            // The arc starts at a's angle about the centre and sweeps theta. For example, a (0,0),
            // b (2,0) and bulge 1 give centre (1,0) and t0 = pi, passing through (1,-1)
            // counter-clockwise to b.
            const double t0 = std::atan2(a.y - c.y, a.x - c.x);
            p.arc(m.apply(c), m.vec({r, 0}), m.vec({0, r}), t0, theta);
        }
        if (closed && v.size() > 2) p.close();
    }

    void oldPolyline(const JdDbObject& obj, const JdDbTags& tags, const Context& ctx, const Plane& pl,
                     const std::wstring& type, long rgb) {
        const long flags = integer(tags, 70, 0);
        std::vector<JdDbTags> verts;
        // Vertices come from the polyline's sub-entities, with erased ones skipped.
        for (JdDbObjectId sub : m_db.subEntities(obj.id())) {
            const JdDbObject* vo = m_db.object(sub);
            if (vo && !vo->isErased() && vo->dxfName() == L"VERTEX") verts.push_back(vo->getTags());
        }
        Path p(m_box);
        // Flag 64 marks a polyface mesh.
        if (flags & 64) {
            // A polyface mesh: position vertices, then faces by 1-based
            // indices (negative: an invisible edge).
            std::vector<P> at;
            for (const JdDbTags& vt : verts)
                if ((integer(vt, 70, 0) & 192) == 192) at.push_back(ctx.m.apply(point(vt, 10)));
            for (const JdDbTags& vt : verts) {
                if ((integer(vt, 70, 0) & 192) != 128) continue;
                // Zero indices are left out, so a triangular face has three.
                std::vector<long> idx;
                for (int code : {71, 72, 73, 74})
                    if (long i = integer(vt, code, 0)) idx.push_back(i);
                for (size_t k = 0; k < idx.size(); ++k) {
                    const long i = std::labs(idx[k]), j = std::labs(idx[(k + 1) % idx.size()]);
                    // An edge is skipped when its starting index is negative or either index is
                    // past the positions read. For example, face 1, 2, -3 draws 1-2 and 2-3 but
                    // not 3-1.
                    if (idx[k] < 0 || i > long(at.size()) || j > long(at.size()) || j == 0) continue;
                    p.moveTo(at[size_t(i - 1)]);
                    p.lineTo(at[size_t(j - 1)]);
                }
            }
        } else if (flags & 16) {
            // A polygon mesh of M x N vertices: its rows and columns.
            const long rows = integer(tags, 71, 0), cols = integer(tags, 72, 0);
            // A mesh with too few vertices for its grid draws nothing.
            if (rows <= 0 || cols <= 0 || size_t(rows) * size_t(cols) > verts.size()) return;
            auto at = [&](long i, long j) { return ctx.m.apply(point(verts[size_t(i * cols + j)], 10)); };
            for (long i = 0; i < rows; ++i) {
                p.moveTo(at(i, 0));
                for (long j = 1; j < cols; ++j) p.lineTo(at(i, j));
                // Flag 32 closes each row, and flag 1 closes each column.
                if (flags & 32) p.lineTo(at(i, 0));
            }
            for (long j = 0; j < cols; ++j) {
                p.moveTo(at(0, j));
                for (long i = 1; i < rows; ++i) p.lineTo(at(i, j));
                if (flags & 1) p.lineTo(at(0, j));
            }
        } else {
            std::vector<std::pair<P, double>> v;
            for (const JdDbTags& vt : verts) {
                if (integer(vt, 70, 0) & 16) continue;  // a spline's frame point, not on the curve
                v.push_back({point(vt, 10), real(vt, 42, 0)});
            }
            // A 3D polyline is in world coordinates, a 2D one in its plane.
            const bool is3d = (flags & 8) != 0;
            // A 2D polyline's elevation is the z of its own group 10.
            const double z = find(tags, 10) ? find(tags, 10)->point[2] : 0;
            const Affine m = is3d ? ctx.m : ctx.m * Affine::translate(z * pl.nx, z * pl.ny) * pl.m;
            polyline(p, m, v, (flags & 1) != 0);
        }
        path(p, type, rgb);
    }

    void spline(const JdDbTags& tags, const Context& ctx, const std::wstring& type, long rgb) {
        std::vector<double> knots, weights;
        std::vector<P> ctrl, fit;
        for (const JdDbTag& t : tags) {
            // Knots (40), weights (41), control points (10) and fit points (11) are collected in
            // file order.
            if (t.code == 40) knots.push_back(t.real);
            else if (t.code == 41) weights.push_back(t.real);
            else if (t.code == 10) ctrl.push_back(point(t));
            else if (t.code == 11) fit.push_back(point(t));
        }
        // The degree defaults to 3 when group 71 is missing.
        std::vector<P> pts = splinePoints(static_cast<int>(integer(tags, 71, 3)), knots, ctrl, weights);
        // A spline that cannot be evaluated falls back to its fit points, or else to its control
        // polygon.
        if (pts.empty()) pts = fit.empty() ? ctrl : fit;
        Path p(m_box);
        for (const P& q : pts) p.lineTo(ctx.m.apply(q));
        // Only a closed flag with more than two points closes the path.
        if ((integer(tags, 70, 0) & 1) && pts.size() > 2) p.close();
        path(p, type, rgb);
    }

    // Writes one text element; `lines` are its lines from the first
    // baseline down, `anchor` and `baseline` its alignment.
    void textElement(const std::wstring& type, long rgb, P at, double height, double angleDeg, double widthFactor,
                     const char* anchor, const char* baseline, const std::vector<std::wstring>& lines, double spacing) {
        if (!(height > 0) || lines.empty()) return;
        // The font size is the em: a capital height of 7 gives 10.
        const double em = height * kEmPerHeight;
        // Extents: the lines' boxes, with a width guessed from the count of
        // characters (the picture has no font metrics).
        size_t longest = 0;
        for (const auto& l : lines) longest = std::max(longest, l.size());
        const double rad = angleDeg * kPi / 180;
        const P dx{std::cos(rad), std::sin(rad)}, dy{-std::sin(rad), std::cos(rad)};
        // The width is guessed at 0.8 heights per character of the longest line, times the width
        // factor.
        const double w = longest * height * 0.8 * widthFactor, down = spacing * double(lines.size() - 1);
        // The box's left edge shifts with the alignment: by the whole width for "end", by half for
        // "middle".
        const double shift = std::string(anchor) == "end" ? -w : std::string(anchor) == "middle" ? -w / 2 : 0;
        // The four corners run from a capital height above the first baseline to 0.3 heights below
        // the last, along the rotated axes.
        for (double sx : {shift, shift + w})
            for (double sy : {-height, down + height * 0.3})
                m_box.add({at.x + dx.x * sx + dy.x * sy, at.y + dx.y * sx + dy.y * sy});
        open("text", type, rgb, true);
        attr("x", at.x);
        attr("y", at.y);
        attr("font-size", em);
        if (std::string(anchor) != "start") {
            m_body += " text-anchor=\"";
            m_body += anchor;
            m_body += '"';
        }
        if (*baseline) {
            m_body += " dominant-baseline=\"";
            m_body += baseline;
            m_body += '"';
        }
        // The rotation is about the anchor point; a width factor adds a horizontal scale about the
        // same point, applied to the glyphs before the rotation.
        if (std::fabs(angleDeg) > 1e-9 || std::fabs(widthFactor - 1) > 1e-9) {
            m_body += " transform=\"rotate(";
            num(m_body, angleDeg);
            m_body += ' ';
            num(m_body, at.x);
            m_body += ' ';
            num(m_body, at.y);
            m_body += ')';
            if (std::fabs(widthFactor - 1) > 1e-9 && widthFactor > 0) {
                m_body += " translate(";
                num(m_body, at.x);
                m_body += ' ';
                num(m_body, at.y);
                m_body += ") scale(";
                num(m_body, widthFactor);
                m_body += " 1) translate(";
                num(m_body, -at.x);
                m_body += ' ';
                num(m_body, -at.y);
                m_body += ')';
            }
            m_body += '"';
        }
        m_body += '>';
        // A single line is written as plain content; more lines become tspans, each on its own
        // baseline spaced apart.
        if (lines.size() == 1) {
            jdsvg::appendXmlText(m_body, lines[0]);
        } else {
            for (size_t i = 0; i < lines.size(); ++i) {
                m_body += "<tspan";
                attr("x", at.x);
                attr("y", at.y + spacing * double(i));
                m_body += '>';
                jdsvg::appendXmlText(m_body, lines[i]);
                m_body += "</tspan>";
            }
        }
        m_body += "</text>\n";
    }

    // The direction a text's baseline runs in the picture, in degrees.
    static double pictureAngle(const Affine& m, double radians) {
        // This maps a unit direction through the transform; under the top-level y flip, 30 degrees
        // becomes -30.
        const P d = m.vec({std::cos(radians), std::sin(radians)});
        return std::atan2(d.y, d.x) * 180 / kPi;
    }

    void plainText(const JdDbTags& tags, const Context& ctx, const Plane& pl, const std::wstring& type, long rgb) {
        const Affine m = ctx.m * pl.m;
        const long h = integer(tags, 72, 0);
        // The vertical alignment is group 73 for TEXT and 74 for ATTRIB and ATTDEF.
        const long v = integer(tags, type == L"TEXT" ? 73 : 74, 0);
        // The second point (11) is used only when some alignment is set and the horizontal value
        // is neither 3 nor 5; otherwise the first point (10) places the text.
        const bool aligned = (h != 0 || v != 0) && h != 3 && h != 5 && find(tags, 11);
        const JdDbTag* pos = find(tags, aligned ? 11 : 10);
        if (!pos) return;
        const P at = ctx.m.apply(pl.at(pos->point));
        // This is the length scale of the whole transform, so a block scaled by 2 doubles the
        // height.
        const double scale = std::sqrt(std::fabs(m.det()));
        // Horizontal 1 and 4 centre the text on the point and 2 ends it there; anything else
        // starts there.
        const char* anchor = aligned && (h == 1 || h == 4) ? "middle" : aligned && h == 2 ? "end" : "start";
        // Vertical 2 or horizontal 4 centres the text vertically on the point, 3 hangs it from the
        // point, and 1 puts its bottom edge on it.
        const char* baseline = !aligned ? "" : (h == 4 || v == 2) ? "central" : v == 3 ? "hanging" : v == 1 ? "text-after-edge" : "";
        // An ATTDEF shows group 2; TEXT and ATTRIB show group 1.
        const std::wstring value = type == L"ATTDEF" ? text(tags, 2) : text(tags, 1);
        textElement(type, rgb, at, real(tags, 40, 1) * scale, pictureAngle(m, real(tags, 50, 0) * kPi / 180),
                    real(tags, 41, 1), anchor, baseline, {jdsvg::plainText(value)}, 0);
    }

    void mtext(const JdDbTags& tags, const Context& ctx, const std::wstring& type, long rgb) {
        std::wstring value;
        // Continuation chunks (3) come first in file order, followed by the final piece (1).
        for (const JdDbTag& t : tags)
            if (t.code == 3) value += t.text;
        value += text(tags, 1);
        const std::vector<std::wstring> lines = jdsvg::mtextLines(value);
        const P at = ctx.m.apply(point(tags, 10));
        // MTEXT takes no plane here, so only the context's scale applies to its height.
        const double scale = std::sqrt(std::fabs(ctx.m.det()));
        const double height = real(tags, 40, 1) * scale;
        double angle;
        // A direction vector (11) gives the angle; otherwise group 50 is read as radians.
        if (const JdDbTag* dir = find(tags, 11))
            angle = pictureAngle(ctx.m, std::atan2(dir->point[1], dir->point[0]));
        else
            angle = pictureAngle(ctx.m, real(tags, 50, 0));
        // The attachment is clamped to 1..9: (a - 1) / 3 picks the row and (a - 1) % 3 the anchor.
        const long attach = std::clamp(integer(tags, 71, 1), 1L, 9L);
        const char* anchors[3] = {"start", "middle", "end"};
        // The line spacing is 5/3 of the height times the factor (44), so height 3 gives 5 per
        // line.
        const double spacing = height * 5.0 / 3.0 * real(tags, 44, 1);
        const double total = spacing * double(lines.size() - 1) + height;
        // The first baseline below the insertion point, in text units
        // (y grows downwards in the picture).
        const long row = (attach - 1) / 3;
        // Top rows drop one height to the first baseline, middle rows centre the block, and bottom
        // rows put its bottom at the point. For example, height 3 with three lines gives total 13,
        // so a middle row starts at 3 - 6.5 = -3.5.
        const double first = row == 0 ? height : row == 1 ? height - total / 2 : height - total;
        const double rad = angle * kPi / 180;
        // The start moves along the text's down direction by that offset.
        const P start{at.x - std::sin(rad) * first, at.y + std::cos(rad) * first};
        textElement(type, rgb, start, height, angle, 1, anchors[(attach - 1) % 3], "", lines, spacing);
    }

    // A hatch's boundary loops, read in their file order: polyline loops
    // (vertices with bulges) and edge loops (lines, arcs, elliptical arcs,
    // splines). Reading stops at the first group out of place.
    void hatch(const JdDbTags& tags, const Context& ctx, const Plane& pl, const std::wstring& type, long rgb) {
        // Boundary data starts at the first group 91, the loop count; a hatch without one draws
        // nothing.
        size_t i = 0;
        while (i < tags.size() && tags[i].code != 91) ++i;
        if (i >= tags.size()) return;
        // take() consumes the next group only when it has the expected code, so optional groups
        // can be tried in sequence.
        auto take = [&](int code) -> const JdDbTag* {
            if (i < tags.size() && tags[i].code == code) return &tags[i++];
            return nullptr;
        };
        // Counts may be stored as reals or integers; both read as doubles, and a missing group
        // reads as 0.
        auto num_ = [&](const JdDbTag* t) { return t ? (t->slot == JdRbSlot::Real ? t->real : double(t->integer)) : 0.0; };
        const double z = find(tags, 10) ? find(tags, 10)->point[2] : 0;
        const Affine m = ctx.m * Affine::translate(z * pl.nx, z * pl.ny) * pl.m;
        Path p(m_box);
        const long loops = static_cast<long>(num_(take(91)));
        for (long l = 0; l < loops && i < tags.size(); ++l) {
            const JdDbTag* kind = take(92);
            if (!kind) break;
            // Bit 2 of the loop type marks a polyline loop.
            if (kind->integer & 2) {
                take(72);
                const bool closed = num_(take(73)) != 0;
                const long n = static_cast<long>(num_(take(93)));
                std::vector<std::pair<P, double>> v;
                for (long k = 0; k < n; ++k) {
                    const JdDbTag* t = take(10);
                    if (!t) break;
                    const JdDbTag* b = take(42);
                    v.push_back({point(*t), b ? b->real : 0.0});
                }
                // Polyline loops with more than two vertices always close, whether or not they are
                // flagged.
                polyline(p, m, v, closed || v.size() > 2);
            } else {
                const long edges = static_cast<long>(num_(take(93)));
                bool any = false;
                for (long k = 0; k < edges; ++k) {
                    const JdDbTag* et = take(72);
                    if (!et) break;
                    const long e = static_cast<long>(et->integer);
                    if (e == 1) {
                        const JdDbTag* a = take(10);
                        const JdDbTag* b = take(11);
                        if (!a || !b) break;
                        // reach avoids a new move when an edge starts where the previous one
                        // ended.
                        p.reach(m.apply(point(*a)));
                        p.lineTo(m.apply(point(*b)));
                    } else if (e == 2 || e == 3) {
                        const JdDbTag* c = take(10);
                        const JdDbTag* maj = e == 3 ? take(11) : nullptr;
                        const double r = num_(take(40));
                        const double s = num_(take(50)) * kPi / 180, t = num_(take(51)) * kPi / 180;
                        const bool ccw = num_(take(73)) != 0;
                        if (!c || (e == 3 && !maj)) break;
                        // Circular arcs use radius vectors along x and y; for an elliptical edge,
                        // 40 is the minor-to-major ratio, and v is the major axis turned a quarter
                        // turn and scaled by it.
                        P u{r, 0}, v{0, r};
                        if (e == 3) {
                            u = point(*maj);
                            v = {-u.y * r, u.x * r};
                        }
                        // The span is measured in the edge's own direction; for a clockwise edge
                        // from 0 to 90 degrees, the arc is drawn from 0 to -90.
                        double span = std::fmod(t - s, kTwoPi);
                        if (span <= 1e-12) span += kTwoPi;
                        // Clockwise edges keep their angles measured clockwise.
                        p.arc(m.apply(point(*c)), m.vec(u), m.vec(v), ccw ? s : -s, ccw ? span : -span);
                    } else if (e == 4) {
                        const int degree = static_cast<int>(num_(take(94)));
                        const bool rational = num_(take(73)) != 0;
                        // Group 74 is consumed unused.
                        take(74);
                        const long nk = static_cast<long>(num_(take(95))), nc = static_cast<long>(num_(take(96)));
                        std::vector<double> knots, w;
                        std::vector<P> ctrl, fit;
                        for (long q = 0; q < nk && i < tags.size(); ++q)
                            if (const JdDbTag* t = take(40)) knots.push_back(t->real);
                        for (long q = 0; q < nc && i < tags.size(); ++q) {
                            const JdDbTag* t = take(10);
                            if (!t) break;
                            ctrl.push_back(point(*t));
                            if (const JdDbTag* wt = take(42)) w.push_back(wt->real);
                        }
                        // The weights of a non-rational edge are discarded, so splinePoints uses
                        // ones.
                        if (!rational) w.clear();
                        // Fit data, when present, is followed by groups 12 and 13, which are
                        // consumed unused.
                        if (const JdDbTag* nf = take(97)) {
                            for (long q = 0; q < nf->integer && i < tags.size(); ++q)
                                if (const JdDbTag* t = take(11)) fit.push_back(point(*t));
                            take(12);
                            take(13);
                        }
                        std::vector<P> pts = splinePoints(degree, knots, ctrl, w);
                        if (pts.empty()) pts = fit.empty() ? ctrl : fit;
                        for (const P& q : pts) p.reach(m.apply(q));
                    } else {
                        // An unknown edge type ends this loop's edges.
                        break;
                    }
                    any = true;
                }
                // An edge loop is closed once at least one edge was read.
                if (any) p.close();
            }
            // The boundary's source objects.
            if (const JdDbTag* src = take(97))
                for (long q = 0; q < src->integer && take(330); ++q) {}
        }
        // Group 70 equal to 1 fills the boundaries; otherwise only their outlines are drawn.
        path(p, type, rgb, integer(tags, 70, 0) == 1);
    }

    // A block reference (or a dimension's picture block): the block's
    // entities under the reference's transform, its attributes as placed.
    void reference(const JdDbObject& obj, const JdDbTags& tags, const Context& ctx, long rgb,
                   const std::wstring& layerName) {
        const bool insert = obj.dxfName() == L"INSERT";
        const JdDbObjectId rec = m_db.tableRecord(L"BLOCK_RECORD", text(tags, 2));
        // The walk descends only into an existing block, below the depth limit, and not into a
        // block already being drawn, so a block that references itself is drawn once.
        if (!rec.isNull() && ctx.depth < kJdSvgMaxDepth &&
            std::find(m_active.begin(), m_active.end(), rec.slot) == m_active.end()) {
            Context inner;
            // Entities inside inherit the reference's resolved colour as BYBLOCK and its layer for
            // "0".
            inner.byBlock = rgb;
            inner.layer0 = layerName;
            inner.depth = ctx.depth + 1;
            std::vector<Affine> cells;
            if (insert) {
                P base;
                // The block's base point (group 10 of its begin record) is what lands on the
                // insertion point.
                if (const JdDbObject* b = m_db.object(m_db.blockBegin(rec))) base = point(b->getTags(), 10);
                const Plane pl = planeOf(tags);
                const JdDbTag* ins = find(tags, 10);
                const double origin[3] = {ins ? ins->point[0] : 0, ins ? ins->point[1] : 0, ins ? ins->point[2] : 0};
                const P at = pl.at(origin);
                // place puts the block into the drawing: rotation first, then the plane, then the
                // insertion point, then the enclosing context.
                const Affine place = ctx.m * Affine::translate(at.x, at.y) * pl.m * Affine::rotate(real(tags, 50, 0) * kPi / 180);
                // scale applies the x and y factors after the base point is moved to the origin.
                const Affine scale = Affine::scale(real(tags, 41, 1), real(tags, 42, 1)) * Affine::translate(-base.x, -base.y);
                // Column and row counts below 1 become 1; the spacings (44, 45) are applied after
                // scaling but before rotation.
                const long cols = std::max(1L, integer(tags, 70, 1)), rows = std::max(1L, integer(tags, 71, 1));
                const double cs = real(tags, 44, 0), rs = real(tags, 45, 0);
                // A grid of copies (MINSERT); grids beyond kMaxCells copies
                // (no drawing a person reads has them) draw their first
                // kMaxCells, row by row.
                for (long r = 0; r < rows && cells.size() < kMaxCells; ++r)
                    for (long c = 0; c < cols && cells.size() < kMaxCells; ++c)
                        cells.push_back(place * Affine::translate(c * cs, r * rs) * scale);
            } else {
                cells.push_back(ctx.m);  // a dimension's block is drawn where it stands
            }
            // The block stays on the active stack while all its copies draw, and is removed
            // afterwards.
            m_active.push_back(rec.slot);
            m_body += insert ? "<g class=\"insert\" data-block=\"" : "<g class=\"dimension\" data-block=\"";
            jdsvg::appendXmlText(m_body, text(tags, 2));
            m_body += "\">\n";
            // Each copy draws the whole block again, so a 3 by 2 grid draws it six times, all
            // counting toward kMaxDrawn.
            for (const Affine& cell : cells) {
                inner.m = cell;
                drawBlock(rec, inner);
            }
            m_body += "</g>\n";
            m_active.pop_back();
        }
        // Attributes use the reference's own context because they are already placed in the
        // drawing; they are drawn even when the block itself was not.
        if (insert) {
            for (JdDbObjectId sub : m_db.subEntities(obj.id())) {
                const JdDbObject* a = m_db.object(sub);
                if (a && a->dxfName() == L"ATTRIB") entity(sub, ctx);
            }
        }
    }

    const JdDbDatabase& m_db;
    std::string m_body;
    Box m_box;
    std::vector<uint32_t> m_active;  // blocks being drawn, outermost first
    size_t m_drawn = 0;
    bool m_truncated = false;
    std::unordered_map<std::wstring, Layer> m_layers;
};

}  // namespace

int jdsvgWriteString(const JdDbDatabase& db, std::string& out, std::wstring& error, const JdSvgOptions& options) {
    out.clear();
    std::wstring layout = options.layout;
    // With no layout requested, the current layout (CTAB) is used when this is the working
    // database, otherwise Model.
    if (layout.empty()) {
        layout = L"Model";
        resbuf rb{};
        if (&db == jddbWorkingDatabase() && jdedGetVar(L"CTAB", &rb) == JdNormal && rb.restype == JdRtString) {
            if (rb.resval.rstring) layout = rb.resval.rstring;
            // The string jdedGetVar returned is released once it is copied.
            jdutDelBuffer(rb.resval.rstring);
        }
    }
    const JdDbObjectId block = db.layoutBlock(layout);
    if (block.isNull()) {
        error = L"no layout named " + layout;
        return JdError;
    }
    // Running out of memory anywhere in the walk leaves out empty and reports an error; other
    // exceptions pass through.
    try {
        Writer w(db);
        Context top;
        // The top context flips y, and every picture coordinate passes through it.
        top.m = Affine::scale(1, -1);  // the picture's y grows downwards
        top.byBlock = 0;               // BYBLOCK outside any block: black
        w.drawBlock(block, top);
        out = w.finish(options.widthPx);
    } catch (const std::bad_alloc&) {
        out.clear();
        error = L"not enough memory to draw the picture";
        return JdError;
    }
    return JdNormal;
}

int jdsvgWriteFile(const JdDbDatabase& db, const std::wstring& path, std::wstring& error, const JdSvgOptions& options) {
    std::string text;
    if (jdsvgWriteString(db, text, error, options) != JdNormal) return JdError;
    // The text goes through AtomicFile as open, write, then commit; the first step that fails
    // returns its error.
    jdhost::AtomicFile file;
    if (!file.open(JdString(path.c_str()).toUtf8(), error) || !file.write(text, error) || !file.commit(error))
        return JdError;
    return JdNormal;
}
