// Curves of the drawing as parametric curves in space: the measures the
// object model's curve functions give (points and derivatives at a
// parameter, lengths along the curve, the parameter at a length or nearest a
// point, the enclosed area) for lines, circles, arcs, ellipses, polylines
// (lightweight, 2D and 3D, with bulges) and splines.
//
// Design. A curve is a chain of pieces, each a straight segment, a conic
// arc (a centre and two axis vectors: point = C + U cos t + V sin t, which
// covers circles, arcs, bulged segments and ellipses) or a NURBS curve
// (degree, knots, weighted control points, evaluated with its derivatives
// by the basis-function recurrences). Pieces carry the entity's own
// parameter ranges: a line runs from 0 to its length, a circle and an arc
// over their angles (radians), an ellipse over its parameter, a polyline
// from 0 to its number of segments (segment i over [i, i+1]), a spline over
// its knots. Entities in an object coordinate system (arcs, circles, 2D
// polylines) are brought to world coordinates once, when the curve is made.
// Measures are exact (closed forms) for segments and circular arcs; along
// ellipses and splines lengths are integrated by Gauss-Legendre quadrature
// per piece (relative error far below drawing precision, 1e-10), and the
// inverse problems (parameter at a length, nearest point) are solved by
// safeguarded Newton steps from a sampled start. Costs: making a curve is
// O(vertices or control points); a point or derivative is O(1) per segment
// or arc and O(degree^2) for a spline; a length is O(pieces); a nearest
// point O(pieces x samples). Nothing here keeps state between calls.
#pragma once

#include <vector>

#include "jddbdatabase.h"

class JdGeParamCurve {
public:
    // The curve of an entity's groups (`subs`: a POLYLINE's vertices, each
    // its groups). False for types that are no curve, or degenerate data.
    static bool fromTags(const JdDbTags& tags, const std::vector<JdDbTags>& subs, JdGeParamCurve& out);
    static bool fromEntity(const JdDbDatabase& db, JdDbObjectId id, JdGeParamCurve& out);

    double startParam() const { return m_t0; }
    double endParam() const { return m_t1; }
    bool isClosed() const;
    bool isPeriodic() const { return m_periodic; }
    bool isPlanar() const;

    // A parameter outside [start, end] fails (false).
    bool pointAt(double t, JdGePoint3d& p) const;
    bool firstDeriv(double t, JdGePoint3d& d) const;
    bool secondDeriv(double t, JdGePoint3d& d) const;
    // Length from the start to the parameter.
    bool distAtParam(double t, double& dist) const;
    // The parameter at a length from the start (0..length).
    bool paramAtDist(double dist, double& t) const;
    double length() const;
    // The curve's parameter nearest `p`; with `dir` (not null, non-zero),
    // nearest when seen along that direction (distances measured in the
    // plane normal to it).
    double closestParam(const JdGePoint3d& p, const JdGePoint3d* dir = nullptr) const;
    // The parameter of a point on the curve (false when it lies farther
    // than `tol` from the curve).
    bool paramAtPoint(const JdGePoint3d& p, double& t, double tol = 1e-6) const;
    // The area enclosed (an open curve closed by the chord from its end to
    // its start), measured in the curve's plane; 0 for a line.
    double area() const;

    struct Piece {
        enum Kind { Segment, Conic, Nurbs } kind = Segment;
        double u0 = 0, u1 = 1;            // the piece's range of the curve's parameter
        JdGePoint3d p0, p1;               // Segment
        JdGePoint3d c, u, v;              // Conic: c + u cos a + v sin a
        double a0 = 0, a1 = 0;            // Conic: angles at u0 and u1
        int degree = 0;                   // Nurbs
        std::vector<double> knots;
        std::vector<JdGePoint3d> ctrl;
        std::vector<double> weights;
    };
    const std::vector<Piece>& pieces() const { return m_pieces; }
    // Builders (used by fromTags and the tests).
    void addSegment(const JdGePoint3d& a, const JdGePoint3d& b, double u0, double u1);
    void addConic(const JdGePoint3d& c, const JdGePoint3d& u, const JdGePoint3d& v, double a0, double a1, double u0,
                  double u1);
    void addNurbs(int degree, std::vector<double> knots, std::vector<JdGePoint3d> ctrl, std::vector<double> weights);
    void setPeriodic(bool b) { m_periodic = b; }

private:
    // The piece holding parameter t, and derivatives of order 0..2 there.
    const Piece* pieceAt(double t) const;
    static void evalPiece(const Piece& pc, double t, JdGePoint3d out[3]);
    static double pieceLength(const Piece& pc, double from, double to);

    std::vector<Piece> m_pieces;
    std::vector<JdGePoint3d> m_defining;   // vertices or control points, for the plane test
    double m_t0 = 0, m_t1 = 0;
    bool m_periodic = false;
};
