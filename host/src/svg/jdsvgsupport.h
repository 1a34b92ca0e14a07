// Pieces of the SVG writer that stand apart from the walk over the
// drawing: colour indices as RGB, the display text of TEXT and MTEXT
// values, and XML escaping.
#pragma once

#include <string>
#include <vector>

namespace jdsvg {

// The RGB value (0xRRGGBB) of a colour index 1..255 (others: black).
// Index 7 is black: the picture's page is white.
long aciToRgb(int index);
// "#rrggbb".
std::string rgbText(long rgb);

// The characters a TEXT or ATTRIB value shows: the %%-codes resolved
// (degree, plus-minus, diameter, a percent sign, %%nnn character codes),
// the underline and overline toggles dropped.
std::wstring plainText(const std::wstring& value);
// The lines an MTEXT value shows: paragraph breaks split lines, formatting
// codes and grouping braces are dropped, escaped characters, non-breaking
// spaces, \U+XXXX characters and stacked fractions resolved.
std::vector<std::wstring> mtextLines(const std::wstring& value);

// Appends `text` as UTF-8 escaped for XML character data and attribute
// values; characters XML cannot hold (controls, lone surrogates) are left
// out.
void appendXmlText(std::string& out, const std::wstring& text);

}  // namespace jdsvg
