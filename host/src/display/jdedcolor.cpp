// Colour choice on the command line: the host has no colour dialogs, so the
// index and true-colour choosers ask for a colour as a typed answer (see
// jdhelpcolor.h) and ask again until the answer is a colour or input ends.
#include <cmath>
#include <cwctype>
#include <string>

#include "jddisplaymessages.h"
#include "jdedit.h"
#include "jdhelpcolor.h"

namespace {

constexpr int kByBlock = 0;
constexpr int kByLayer = 256;

struct Rgb {
    int r, g, b;
};

// The colour of an index in the standard 255-colour palette: seven named
// colours, two greys, 24 hues of five shades each in full and half
// saturation, then six greys.
Rgb paletteColour(int index) {
    static const Rgb kFirst[10] = {{0, 0, 0},       {255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                                   {0, 255, 255},   {0, 0, 255},   {255, 0, 255}, {255, 255, 255},
                                   {128, 128, 128}, {192, 192, 192}};
    static const int kGreys[6] = {51, 80, 105, 130, 190, 255};
    static const int kShades[5] = {255, 204, 153, 127, 76};
    if (index < 10) return kFirst[index < 0 ? 0 : index];
    if (index >= 250) return {kGreys[index - 250], kGreys[index - 250], kGreys[index - 250]};
    const double hue = (index - 10) / 10 * 15.0;
    const int shade = (index % 10) / 2;
    const double v = kShades[shade], sat = index % 2 ? 0.5 : 1.0;
    // HSV to RGB.
    const double c = v * sat, hp = hue / 60.0, x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1) r = c, g = x;
    else if (hp < 2) r = x, g = c;
    else if (hp < 3) g = c, b = x;
    else if (hp < 4) g = x, b = c;
    else if (hp < 5) r = x, b = c;
    else r = c, b = x;
    const double m = v - c;
    return {static_cast<int>(std::lround(r + m)), static_cast<int>(std::lround(g + m)),
            static_cast<int>(std::lround(b + m))};
}

// CIE L*a*b* of an sRGB colour (D65 white): distances in it follow what the
// eye sees, so a dark grey is nearer to black than a dark red is.
struct Lab {
    double l, a, b;
};
Lab labOf(int r, int g, int b) {
    auto lin = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double R = lin(r), G = lin(g), B = lin(b);
    const double x = (0.4124 * R + 0.3576 * G + 0.1805 * B) / 0.95047;
    const double y = 0.2126 * R + 0.7152 * G + 0.0722 * B;
    const double z = (0.0193 * R + 0.1192 * G + 0.9505 * B) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

std::wstring trimmed(const wchar_t* s) {
    std::wstring t(s);
    const size_t b = t.find_first_not_of(L" \t");
    if (b == std::wstring::npos) return L"";
    const size_t e = t.find_last_not_of(L" \t");
    return t.substr(b, e - b + 1);
}

std::wstring lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// A whole decimal number 0..limit.
bool smallNumber(const std::wstring& s, int limit, int& out) {
    if (s.empty() || s.size() > 4) return false;
    int v = 0;
    for (wchar_t c : s) {
        if (!std::iswdigit(c)) return false;
        v = v * 10 + (c - L'0');
    }
    if (v > limit) return false;
    out = v;
    return true;
}

// Reads a typed colour; false when the text is not one allowed here.
bool readColour(const std::wstring& typed, bool allowBy, bool trueColour, JdColorChoice& out) {
    std::wstring t = lower(typed);
    while (!t.empty() && t[0] == L'_') t.erase(0, 1);
    static const wchar_t* const kNames[] = {L"red", L"yellow", L"green", L"cyan", L"blue", L"magenta", L"white"};
    for (int i = 0; i < 7; ++i)
        if (t == kNames[i]) {
            out = {i + 1, -1};
            return true;
        }
    if (t == jddisplay::kColorByLayer || t == jddisplay::kColorByBlock) {
        if (!allowBy) return false;
        out = {t == jddisplay::kColorByLayer ? kByLayer : kByBlock, -1};
        return true;
    }
    int index = 0;
    if (smallNumber(t, 256, index)) {
        if ((index == kByBlock || index == kByLayer) && !allowBy) return false;
        out = {index, -1};
        return true;
    }
    if (!trueColour) return false;
    int rgb[3];
    size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        const size_t comma = t.find(L',', start);
        if ((k < 2) != (comma != std::wstring::npos)) return false;
        const std::wstring part = trimmed(t.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start).c_str());
        if (!smallNumber(part, 255, rgb[k])) return false;
        start = comma + 1;
    }
    const int32_t value = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    out = {jdutNearestColorIndex(value), value};
    return true;
}

std::wstring colourText(const JdColorChoice& c) {
    if (c.rgb >= 0)
        return std::to_wstring((c.rgb >> 16) & 255) + L"," + std::to_wstring((c.rgb >> 8) & 255) + L"," +
               std::to_wstring(c.rgb & 255);
    if (c.index == kByLayer) return jddisplay::kColorByLayer;
    if (c.index == kByBlock) return jddisplay::kColorByBlock;
    return std::to_wstring(c.index);
}

// The one loop behind every chooser.
int ask(const wchar_t* prompt, JdColorChoice& colour, bool allowBy, bool trueColour, const JdColorChoice* layer) {
    if (colour.index < 0 || colour.index > 256 || colour.rgb > 0xFFFFFF) return JdError;
    // The caller's prompt, if any, stands in for the lead text.
    std::wstring text = prompt ? prompt : jddisplay::kColorPrompt;
    std::wstring choices(trueColour ? jddisplay::kColorChoicesTrue : jddisplay::kColorChoicesIndex);
    choices.replace(choices.find(L"%s"), 2, allowBy ? jddisplay::kColorChoicesBy : L"");
    text += choices;
    if (layer && allowBy) {
        std::wstring by(jddisplay::kColorByLayerIs);
        by.replace(by.find(L"%s"), 2, colourText(*layer));
        text += by;
    }
    std::wstring current(jddisplay::kColorCurrent);
    current.replace(current.find(L"%s"), 2, colourText(colour));
    text += current;
    for (;;) {
        wchar_t line[256];
        const int status = jdedGetString(1, text.c_str(), line, 256);
        if (status != JdNormal) return JdCancel;
        const std::wstring typed = trimmed(line);
        if (typed.empty()) return JdNormal;  // Enter keeps the current colour
        JdColorChoice chosen;
        if (readColour(typed, allowBy, trueColour, chosen)) {
            colour = chosen;
            return JdNormal;
        }
        jdutPrintf(jddisplay::kColorBad, typed.c_str());
    }
}

}  // namespace

int jdutNearestColorIndex(int32_t rgb) {
    const Lab want = labOf((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    int best = 7;
    double bestD = -1;
    for (int i = 1; i <= 255; ++i) {
        const Rgb c = paletteColour(i);
        const Lab have = labOf(c.r, c.g, c.b);
        const double d = (have.l - want.l) * (have.l - want.l) + (have.a - want.a) * (have.a - want.a) +
                         (have.b - want.b) * (have.b - want.b);
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

int jdedSetColorDialog(int* colour, int allowBy, int) {
    if (!colour) return JdError;
    JdColorChoice c{*colour, -1};
    const int status = ask(nullptr, c, allowBy != 0, false, nullptr);
    if (status == JdNormal) *colour = c.index;
    return status;
}

int jdedSetColorPrompt(const wchar_t* prompt, JdColorChoice* colour, int allowBy) {
    if (!colour) return JdError;
    return ask(prompt, *colour, allowBy != 0, true, nullptr);
}

int jdedSetColorDialogTrueColor(JdColorChoice* colour, int allowBy, const JdColorChoice* layerColour) {
    if (!colour) return JdError;
    return ask(nullptr, *colour, allowBy != 0, true, layerColour);
}
