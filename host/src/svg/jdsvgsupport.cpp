// Colours, text codes and XML escaping for the SVG writer (jdsvgsupport.h).
#include "jdsvgsupport.h"

#include "jdhost_internal.h"

#include <cmath>
#include <cstdio>
#include <cwctype>

namespace jdsvg {

// The colour wheel of indices 10..249: 24 hues 15 degrees apart, each in
// five values (255, 165, 127, 76, 38) at full and at half saturation;
// 1..9 and 250..255 are fixed.
long aciToRgb(int index) {
    // Indices 1..9 read this table directly by index.
    static const long fixed[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                   0x0000FF, 0xFF00FF, 0x000000, 0x414141, 0x808080};
    // Indices 250..255 map to these six entries in order.
    static const long greys[6] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
    if (index >= 1 && index <= 9) return fixed[index];
    if (index >= 250 && index <= 255) return greys[index - 250];
    // Zero, negative indices and anything above 255 end here as black; only 10..249 reach the
    // wheel below.
    if (index < 10 || index > 249) return 0;
    static const int values[5] = {255, 165, 127, 76, 38};
    // Each hue owns ten consecutive indices: shade / 2 picks one of the five values, and an odd
    // shade is the half-saturated form. For example, index 21 gives hueStep 1 and shade 1, so v is
    // 255.
    const int hueStep = (index - 10) / 10, shade = (index - 10) % 10;
    const double v = values[shade / 2];
    // lo is the smallest channel: 0 at full saturation, half the value rounded down at half
    // saturation (127 for index 21).
    const double lo = (shade % 2) ? std::floor(v / 2) : 0.0;
    // hueStep runs 0..23, so h stays below 6 (23 * 15 / 60 = 5.75) and the sextant is 0..5.
    const double h = hueStep * 15.0 / 60.0;  // sextant position 0..6
    const int sextant = static_cast<int>(h);
    const double f = h - sextant;
    // rise climbs from lo to v across the sextant and fall descends from v to lo; for index 21 (h
    // 0.25, f 0.25) rise is floor(127 + 128 * 0.25) = 159 and fall is floor(127 + 128 * 0.75) =
    // 223.
    const double rise = std::floor(lo + (v - lo) * f), fall = std::floor(lo + (v - lo) * (1 - f));
    double r = 0, g = 0, b = 0;
    // Each sextant holds one channel at v and one at lo, and moves the third. Index 21 lands in
    // sextant 0 as r 255, g 159, b 127, which is 0xFF9F7F; index 10 gives pure 255, 0, 0.
    switch (sextant) {
    case 0: r = v; g = rise; b = lo; break;
    case 1: r = fall; g = v; b = lo; break;
    case 2: r = lo; g = v; b = rise; break;
    case 3: r = lo; g = fall; b = v; break;
    case 4: r = rise; g = lo; b = v; break;
    default: r = v; g = lo; b = fall; break;
    }
    return (static_cast<long>(r) << 16) | (static_cast<long>(g) << 8) | static_cast<long>(b);
}

std::string rgbText(long rgb) {
    char buf[8];
    // Only the low 24 bits are printed, so eight bytes hold '#', six hex digits and the
    // terminator; 0xFF9F7F becomes "#ff9f7f".
    std::snprintf(buf, sizeof buf, "#%06lx", rgb & 0xFFFFFF);
    return buf;
}

std::wstring plainText(const std::wstring& value) {
    std::wstring out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A code needs a character after "%%", so a trailing "%%" or a lone '%' is copied
        // unchanged.
        if (value[i] == L'%' && i + 2 < value.size() && value[i + 1] == L'%') {
            // The letter is compared in lower case, so "%%D" and "%%d" both give a degree sign.
            const wchar_t c = static_cast<wchar_t>(std::towlower(value[i + 2]));
            if (c == L'd') { out += L'\u00B0'; i += 2; continue; }
            if (c == L'p') { out += L'\u00B1'; i += 2; continue; }
            if (c == L'c') { out += L'\u2300'; i += 2; continue; }
            if (c == L'%') { out += L'%'; i += 2; continue; }
            // The underline, overline and strike toggles are consumed with no output.
            if (c == L'u' || c == L'o' || c == L'k') { i += 2; continue; }
            // Up to three digits after "%%" form a decimal character code: "%%169x" reads 169,
            // appends that character and resumes at 'x'.
            if (std::iswdigit(c)) {
                size_t j = i + 2;
                int code = 0;
                while (j < value.size() && j < i + 5 && std::iswdigit(value[j])) code = code * 10 + (value[j++] - L'0');
                out += static_cast<wchar_t>(code);
                // j is one past the last digit, and the loop's increment lands on it.
                i = j - 1;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

std::vector<std::wstring> mtextLines(const std::wstring& v) {
    // The result starts with one empty line, so an empty value yields one empty line rather than
    // none.
    std::vector<std::wstring> lines(1);
    // Skips a code's argument, which runs to the next ';'.
    auto skipArg = [&](size_t& i) {
        while (i < v.size() && v[i] != L';') ++i;
    };
    for (size_t i = 0; i < v.size(); ++i) {
        const wchar_t c = v[i];
        // Unescaped braces only group formatting, so they are dropped.
        if (c == L'{' || c == L'}') continue;
        // A backslash that is the value's last character is kept as text.
        if (c != L'\\' || i + 1 >= v.size()) {
            lines.back() += c;
            continue;
        }
        // This consumes the code letter; each case leaves i on the last character it used, so the
        // loop's ++i moves past it.
        const wchar_t code = v[++i];
        switch (code) {
        case L'P': case L'n':
            lines.emplace_back();
            break;
        case L'~':
            lines.back() += L'\u00A0';
            break;
        case L'\\': case L'{': case L'}':
            lines.back() += code;
            break;
        case L'U': {
            // \U+XXXX
            if (i + 1 < v.size() && v[i + 1] == L'+') {
                unsigned cp = 0;
                size_t j = i + 2, n = 0;
                // At most four hex digits are read, in either case.
                for (; j < v.size() && n < 4 && std::iswxdigit(v[j]); ++j, ++n)
                    cp = cp * 16 + static_cast<unsigned>(std::iswdigit(v[j]) ? v[j] - L'0' : (std::towlower(v[j]) - L'a' + 10));
                // Fewer than four hex digits leave the sequence as text: 'U' is appended and the
                // '+' and digits follow as ordinary characters.
                if (n == 4) {
                    lines.back() += static_cast<wchar_t>(cp);
                    i = j - 1;
                    break;
                }
            }
            lines.back() += L'U';
            break;
        }
        case L'S': {
            // Stacked text a^b, a/b or a#b up to ';': shown as a/b.
            size_t j = i + 1;
            for (; j < v.size() && v[j] != L';'; ++j) {
                const wchar_t s = v[j];
                lines.back() += (s == L'^' || s == L'#') ? L'/' : s;
            }
            // i lands on the ';' (or the end), which the loop's increment then skips; "\S1#4;"
            // appends "1/4".
            i = j;
            break;
        }
        case L'L': case L'l': case L'O': case L'o': case L'K': case L'k':
            break;  // underline, overline, strike-through on and off
        case L'A': case L'C': case L'c': case L'f': case L'F': case L'H': case L'h':
        case L'Q': case L'q': case L'T': case L't': case L'W': case L'w': case L'p':
            // For codes with an argument, i steps onto the argument and runs to its ';', which the
            // loop then skips. For example, "\H2.5x;AB" keeps only "AB".
            ++i;
            skipArg(i);
            break;
        // Any other code letter is kept as text without its backslash.
        default:
            lines.back() += code;
            break;
        }
    }
    return lines;
}

void appendXmlText(std::string& out, const std::wstring& text) {
    for (wchar_t c : text) {
        switch (c) {
        // The five XML special characters become entities, so the text is valid both as character
        // data and inside quoted attributes.
        case L'&': out += "&amp;"; continue;
        case L'<': out += "&lt;"; continue;
        case L'>': out += "&gt;"; continue;
        case L'"': out += "&quot;"; continue;
        case L'\'': out += "&apos;"; continue;
        default: break;
        }
        const unsigned u = static_cast<unsigned>(c);
        // Control characters other than tab, newline and carriage return cannot appear in XML 1.0
        // and are dropped.
        if (u < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') continue;
        // Surrogate code units, U+FFFE and U+FFFF, and values past the Unicode range are dropped
        // as well.
        if ((u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF || u > 0x10FFFF) continue;
        jdhost::utf8Append(out, c);
    }
}

}  // namespace jdsvg
