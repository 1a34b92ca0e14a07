// The drawing as a picture: one layout of a drawing written as a standalone
// SVG document, so that what a program drew can be looked at without a CAD
// program.
//
// Design. The writer walks the layout's entities once, in drawing order
// (later entities paint over earlier ones), and turns each into SVG
// elements in world coordinates seen from above (x and y; z is dropped),
// with y flipped so that the picture stands as the drawing does. Block
// references are drawn by walking their block's entities under the
// reference's transform (nested references compose; MINSERT grids repeat),
// so a block's geometry appears once per reference. Every curve keeps its
// exact form where SVG has one: circles and arcs, ellipses and elliptical
// arcs, polyline bulges become SVG arcs, also under non-uniform or mirrored
// block scales (an affine image of a circle is an ellipse whose axes come
// from the transform's singular values). Splines are drawn as the curve
// their control points, knots and weights define, sampled per knot span;
// splines without usable control data are drawn through their fit points.
// Texts keep position, height, rotation and alignment (MTEXT paragraphs as
// lines); their characters are escaped for XML and their control codes
// resolved. Hatches are drawn by their boundary loops (solid fills filled).
//
// Colours: an entity's true colour (420), else its colour index (62), where
// 256 (or none) takes its layer's colour and 0 (BYBLOCK) takes the colour of
// the block reference it is drawn through; entities on layer "0" inside a
// block take the reference's layer. Index 7 is drawn black (the page is
// white). Entities on layers that are off or frozen, and invisible ones
// (60 = 1), are not drawn.
//
// The view box is the extents of what was drawn (with a small margin); line
// widths are a fixed fraction of its size, so any drawing reads at the
// same weight. Block nesting deeper than kJdSvgMaxDepth, and a reference to
// a block that is already being drawn (a cyclic definition), are skipped;
// a MINSERT grid draws at most 65,536 copies and a picture at most four
// million entities (nested grids multiply), the picture then saying so in a
// closing comment.
// Costs: O(entities drawn + layers), one pass, output size linear in it.
#pragma once

#include <string>

class JdDbDatabase;

constexpr int kJdSvgMaxDepth = 16;

struct JdSvgOptions {
    // The layout to draw: "Model" or a paper-space layout's name; empty
    // draws the current one (CTAB) of the current drawing, else "Model".
    std::wstring layout;
    // The picture's width in pixels (its height follows the extents).
    double widthPx = 1200;
};

// The picture as UTF-8 text. JdNormal, or JdError with `error` (an unknown
// layout).
int jdsvgWriteString(const JdDbDatabase& db, std::string& out, std::wstring& error, const JdSvgOptions& options = {});
// The picture written to `path` atomically (the file is replaced only by a
// complete picture). JdNormal, or JdError with `error`.
int jdsvgWriteFile(const JdDbDatabase& db, const std::wstring& path, std::wstring& error, const JdSvgOptions& options = {});
