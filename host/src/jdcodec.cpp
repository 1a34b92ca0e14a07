// The host's text codec and case mapping: lossless UTF-8 <-> wide conversion
// (undecodable bytes travel as U+DC80..U+DCFF) and simple case mappings for
// Latin, Greek, Cyrillic, Armenian and full-width letters, independent of
// the C locale.
#include "jdhost_internal.h"

#include <cstdint>
#include <iterator>

namespace jdhost {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;
constexpr wchar_t kEscapeBase = 0xDC00;

bool isCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// A block of upper-case letters whose lower-case forms lie `delta` further on.
struct OffsetRange { wchar_t first, last; int delta; wchar_t hole; };
constexpr OffsetRange kOffsetRanges[] = {
    {0x00C0, 0x00DE, 0x20, 0x00D7},   // Latin-1 (not the multiplication sign)
    {0x0388, 0x038A, 0x25, 0},        // Greek with tonos
    {0x038E, 0x038F, 0x3F, 0},
    {0x0391, 0x03AB, 0x20, 0x03A2},   // Greek
    {0x0400, 0x040F, 0x50, 0},        // Cyrillic Ѐ..Џ
    {0x0410, 0x042F, 0x20, 0},        // Cyrillic А..Я
    {0x0531, 0x0556, 0x30, 0},        // Armenian
    {0x2160, 0x216F, 0x10, 0},        // Roman numerals
    {0x24B6, 0x24CF, 0x1A, 0},        // circled letters
    {0xFF21, 0xFF3A, 0x20, 0},        // full-width Latin
};

// Blocks where upper- and lower-case letters alternate, upper case first.
struct PairRange { wchar_t first, last; };
constexpr PairRange kPairRanges[] = {
    {0x0100, 0x012F}, {0x0132, 0x0137}, {0x0139, 0x0148}, {0x014A, 0x0177},
    {0x0179, 0x017E}, {0x0182, 0x0185}, {0x0187, 0x0188}, {0x018B, 0x018C},
    {0x0191, 0x0192}, {0x0198, 0x0199}, {0x01A0, 0x01A5}, {0x01A7, 0x01A8},
    {0x01AC, 0x01AD}, {0x01AF, 0x01B0}, {0x01B3, 0x01B6}, {0x01B8, 0x01B9},
    {0x01BC, 0x01BD}, {0x01CD, 0x01DC}, {0x01DE, 0x01EF}, {0x01F4, 0x01F5},
    {0x01F8, 0x021F}, {0x0222, 0x0233}, {0x0246, 0x024F},
    {0x03D8, 0x03EF},                                   // Greek archaic/Coptic
    {0x0460, 0x0481}, {0x048A, 0x04BF}, {0x04C1, 0x04CE}, {0x04D0, 0x052F},
    {0x1E00, 0x1E95}, {0x1EA0, 0x1EFF},                 // Latin Extended Additional
};

// Single pairs that fit no block; `toUpperOnly` / `toLowerOnly` pairs map one
// way only (the other direction keeps the character).
struct SpecialPair { wchar_t upper, lower; };
constexpr SpecialPair kSpecialPairs[] = {
    {0x0178, 0x00FF}, {0x0386, 0x03AC}, {0x038C, 0x03CC}, {0x04C0, 0x04CF},
    {0x01C4, 0x01C6}, {0x01C7, 0x01C9}, {0x01CA, 0x01CC}, {0x01F1, 0x01F3},
};
constexpr SpecialPair kUpperOnly[] = {       // lower -> upper, one way
    {0x0049, 0x0131}, {0x0053, 0x017F}, {0x03A3, 0x03C2},
    {0x01C4, 0x01C5}, {0x01C7, 0x01C8}, {0x01CA, 0x01CB}, {0x01F1, 0x01F2},
};
constexpr SpecialPair kLowerOnly[] = {       // upper -> lower, one way
    {0x0130, 0x0069}, {0x1E9E, 0x00DF},
    {0x01C5, 0x01C6}, {0x01C8, 0x01C9}, {0x01CB, 0x01CC}, {0x01F2, 0x01F3},
};

}  // namespace

size_t utf8DecodeOne(const unsigned char* p, size_t avail, wchar_t& ch, bool& valid) {
    const unsigned char b0 = p[0];
    valid = true;
    if (b0 < 0x80) { ch = b0; return 1; }
    size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    uint32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) { need = 1; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2; cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;          // overlong
        if (b0 == 0xED) hi = 0x9F;          // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3; cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;          // overlong
        if (b0 == 0xF4) hi = 0x8F;          // beyond U+10FFFF
    }
    if (need == 0 || avail <= need) {
        valid = false; ch = kEscapeBase + b0; return 1;
    }
    // Each continuation byte is checked before the next is read, so a NUL
    // terminator stops the sequence.
    for (size_t i = 1; i <= need; ++i) {
        const unsigned char b = p[i];
        const bool ok = (i == 1) ? (b >= lo && b <= hi) : isCont(b);
        if (!ok) { valid = false; ch = kEscapeBase + b0; return 1; }
        cp = (cp << 6) | (b & 0x3F);
    }
    ch = static_cast<wchar_t>(cp);
    return need + 1;
}

size_t utf8Length(wchar_t ch) {
    const uint32_t c = static_cast<uint32_t>(ch);
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c >= 0xDC80 && c <= 0xDCFF) return 1;
    if (c >= 0xD800 && c <= 0xDFFF) return 3;   // replacement character
    if (c < 0x10000) return 3;
    if (c <= 0x10FFFF) return 4;
    return 3;
}

void utf8Append(std::string& out, wchar_t ch) {
    uint32_t c = static_cast<uint32_t>(ch);
    if (c >= 0xDC80 && c <= 0xDCFF) { out += static_cast<char>(c - kEscapeBase); return; }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::wstring utf8ToWide(const char* text, size_t length) {
    std::wstring out;
    if (!text) return out;
    out.reserve(length);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        wchar_t ch;
        bool valid;
        i += utf8DecodeOne(p + i, length - i, ch, valid);
        out += ch;
    }
    return out;
}

std::string wideToUtf8(const wchar_t* text, size_t length) {
    std::string out;
    if (!text) return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) utf8Append(out, text[i]);
    return out;
}

wchar_t charLower(wchar_t ch) {
    if (ch < 0x80) return (ch >= L'A' && ch <= L'Z') ? ch + 32 : ch;
    if (ch < 0xC0) return ch;
    for (const auto& r : kOffsetRanges)
        if (ch >= r.first && ch <= r.last && ch != r.hole) return ch + r.delta;
    for (const auto& r : kPairRanges)
        if (ch >= r.first && ch <= r.last) return ((ch - r.first) % 2 == 0) ? ch + 1 : ch;
    for (const auto& s : kSpecialPairs)
        if (ch == s.upper) return s.lower;
    for (const auto& s : kLowerOnly)
        if (ch == s.upper) return s.lower;
    return ch;
}

wchar_t charUpper(wchar_t ch) {
    if (ch < 0x80) return (ch >= L'a' && ch <= L'z') ? ch - 32 : ch;
    if (ch < 0xB5) return ch;
    for (const auto& r : kOffsetRanges) {
        const wchar_t first = r.first + r.delta, last = r.last + r.delta;
        if (ch >= first && ch <= last && (r.hole == 0 || ch != r.hole + r.delta)) return ch - r.delta;
    }
    for (const auto& r : kPairRanges)
        if (ch >= r.first && ch <= r.last) return ((ch - r.first) % 2 == 1) ? ch - 1 : ch;
    for (const auto& s : kSpecialPairs)
        if (ch == s.lower) return s.upper;
    for (const auto& s : kUpperOnly)
        if (ch == s.lower) return s.upper;
    return ch;
}

std::wstring asciiUpper(const wchar_t* text) {
    std::wstring out;
    if (!text) return out;
    for (; *text; ++text) out += (*text >= L'a' && *text <= L'z') ? *text - 32 : *text;
    return out;
}

}  // namespace jdhost
