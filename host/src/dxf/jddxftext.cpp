// Text of drawing files: UTF-8 and code-page decoding, \U+XXXX escapes and
// UTF-8 encoding for the writer.
#include "jddxftext.h"

#include <cerrno>
#include <cstring>

namespace {

// Stands in for any byte sequence that cannot be decoded and for any character the UTF-8 writer
// cannot encode.
constexpr wchar_t kReplacement = 0xFFFD;

// Gives the value 0-15 of one hex digit in either case, or -1 for anything else, which makes both
// escape parsers reject the whole escape.
int hexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Decodes one UTF-8 sequence at `p`; returns its length (at least 1), the
// character in `cp` (U+FFFD for an invalid sequence, which then counts as one
// byte).
size_t utf8Next(const unsigned char* p, const unsigned char* end, char32_t& cp) {
    const unsigned char b = p[0];
    if (b < 0x80) { cp = b; return 1; }
    size_t n = 0;
    char32_t min = 0;
    // The lead byte fixes the length and keeps its payload bits; min is the smallest value that
    // needs this length, so an overlong form is caught below.
    if ((b & 0xE0) == 0xC0) { n = 2; cp = b & 0x1F; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { n = 3; cp = b & 0x0F; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { n = 4; cp = b & 0x07; min = 0x10000; }
    else { cp = kReplacement; return 1; }
    // A sequence cut off by the end of input yields U+FFFD for the lead byte only; the bytes after
    // it are then read on their own.
    if (size_t(end - p) < n) { cp = kReplacement; return 1; }
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) { cp = kReplacement; return 1; }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. For example, C0 80 builds 0,
    // which is below min 0x80, so it gives U+FFFD for one byte, and the lone 80 that follows gives
    // a second U+FFFD.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { cp = kReplacement; return 1; }
    return n;
}

// The iconv name of a $DWGCODEPAGE value, or null when unknown.
const char* iconvName(std::string_view page) {
    struct Entry { const char* suffix; const char* name; };
    static const Entry kPages[] = {
        {"874", "CP874"},   {"932", "CP932"},   {"936", "CP936"},   {"949", "CP949"},
        {"950", "CP950"},   {"1250", "CP1250"}, {"1251", "CP1251"}, {"1252", "CP1252"},
        {"1253", "CP1253"}, {"1254", "CP1254"}, {"1255", "CP1255"}, {"1256", "CP1256"},
        {"1257", "CP1257"}, {"1258", "CP1258"}, {"1361", "JOHAB"},
    };
    while (!page.empty() && (page.back() == ' ' || page.back() == '\t')) page.remove_suffix(1);
    // "ANSI_1252", "ansi_1252" and "1252" alike.
    const size_t underscore = page.rfind('_');
    // "ANSI_1252 " is trimmed to "ANSI_1252" and cut after its last underscore to "1252", which
    // maps to CP1252; the match is exact, so "1252a" is unknown.
    if (underscore != std::string_view::npos) page = page.substr(underscore + 1);
    for (const Entry& e : kPages)
        if (page == e.suffix) return e.name;
    return nullptr;
}

}  // namespace

JdDxfTextDecoder::~JdDxfTextDecoder() {
    // The value -1 marks a converter that was never opened or failed to open; only real ones are
    // closed.
    if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    for (iconv_t cd : m_asian)
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

wchar_t JdDxfTextDecoder::asianChar(int page, unsigned bytes) const {
    static const char* const kPages[5] = {"CP932", "CP950", "CP949", "JOHAB", "CP936"};
    // The page comes from decodeEscapes, which accepts only the digits 1-5, so the index stays
    // within the five cached converters.
    iconv_t& cd = m_asian[page - 1];
    // Opened on first use and kept for later escapes; the array is mutable so the const decode
    // path can fill it. A page that fails to open is tried again on each call.
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("WCHAR_T", kPages[page - 1]);
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[2] = {static_cast<char>(bytes >> 8), static_cast<char>(bytes & 0xFF)};
    wchar_t outc = 0;
    char* ip = in;
    size_t il = 2;
    char* op = reinterpret_cast<char*>(&outc);
    size_t ol = sizeof outc;
    // Resets the shift state so that an earlier conversion cannot change how these two bytes are
    // read.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Both bytes must be consumed; a failure or a leftover byte yields 0, which leaves the escape
    // as written.
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0) return 0;
    return outc;
}

void JdDxfTextDecoder::setUtf8() {
    m_mode = Mode::Utf8;
    // UTF-8 files carry no escapes, so \U+ text in them stays literal.
    m_escapes = false;
}

void JdDxfTextDecoder::setCodePage(std::string_view dwgCodePage) {
    m_escapes = true;
    // Closing the old converter lets the same decoder be switched to another page.
    if (m_cd != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(m_cd);
        m_cd = reinterpret_cast<iconv_t>(-1);
    }
    const char* name = iconvName(dwgCodePage);
    if (name) m_cd = iconv_open("WCHAR_T", name);
    // An unknown name and a name iconv cannot open both fall back to CP1252.
    if (m_cd == reinterpret_cast<iconv_t>(-1)) {
        name = "CP1252";
        m_cd = iconv_open("WCHAR_T", name);
    }
    if (m_cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter at all: Latin-1 is the closest that needs none.
        m_mode = Mode::SingleByte;
        for (int b = 0; b < 256; ++b) m_table[b] = static_cast<wchar_t>(b);
        return;
    }
    // Compared by the name actually opened, so after a fallback to CP1252 the single-byte path is
    // taken.
    const bool multiByte = std::strcmp(name, "CP932") == 0 || std::strcmp(name, "CP936") == 0 ||
                           std::strcmp(name, "CP949") == 0 || std::strcmp(name, "CP950") == 0 ||
                           std::strcmp(name, "JOHAB") == 0;
    if (multiByte) {
        // Double-byte pages keep the converter and decode whole strings through it, since one byte
        // cannot be mapped on its own.
        m_mode = Mode::MultiByte;
        return;
    }
    m_mode = Mode::SingleByte;
    // Each byte value is converted once, by itself and from a reset state; bytes the page leaves
    // undefined become U+FFFD, so decodeBytes needs only a lookup.
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        wchar_t outc = 0;
        char* ip = &in;
        size_t il = 1;
        char* op = reinterpret_cast<char*>(&outc);
        size_t ol = sizeof outc;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        m_table[b] = iconv(m_cd, &ip, &il, &op, &ol) == size_t(-1) ? kReplacement : outc;
    }
}

void JdDxfTextDecoder::decode(std::string_view in, std::wstring& out) const {
    out.clear();
    bool ascii = true;
    // Pure ASCII reads the same in every supported page and in UTF-8, so it is widened byte by
    // byte without the converter.
    for (unsigned char c : in)
        if (c >= 0x80) { ascii = false; break; }
    if (ascii) {
        out.assign(in.begin(), in.end());
    } else {
        decodeBytes(in, out);
    }
    // The escape pass runs only in code-page mode and only when an escape prefix is present,
    // sparing a second copy of the text otherwise.
    if (m_escapes && (out.find(L"\\U+") != std::wstring::npos || out.find(L"\\M+") != std::wstring::npos))
        decodeEscapes(out);
}

void JdDxfTextDecoder::decodeBytes(std::string_view in, std::wstring& out) const {
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    switch (m_mode) {
    case Mode::Utf8:
        while (p < end) {
            char32_t cp;
            p += utf8Next(p, end, cp);
            out.push_back(static_cast<wchar_t>(cp));
        }
        return;
    case Mode::SingleByte:
        for (; p < end; ++p) out.push_back(m_table[*p]);
        return;
    case Mode::MultiByte: {
        // Each call starts from the initial shift state, since m_cd is shared by all decode calls.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(in.data());
        size_t il = in.size();
        // Output goes through a fixed chunk of 256 characters; E2BIG only means the chunk filled,
        // so what iconv wrote is appended and the loop resumes where it stopped.
        wchar_t buf[256];
        while (il > 0) {
            char* op = reinterpret_cast<char*>(buf);
            size_t ol = sizeof buf;
            const size_t r = iconv(m_cd, &ip, &il, &op, &ol);
            out.append(buf, reinterpret_cast<wchar_t*>(op) - buf);
            // For any other error, one byte is skipped with one U+FFFD and the state is reset, so
            // a bad byte never ends the string and the loop moves on.
            if (r == size_t(-1) && errno != E2BIG) {
                // An invalid or cut sequence: one replacement per byte skipped.
                out.push_back(kReplacement);
                ++ip;
                --il;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return;
    }
    }
}

// Escapes of code-page files for characters the page cannot hold: \U+XXXX
// (Unicode; surrogate pairs joined) and \M+NXXXX (two bytes of Asian page
// N: 1 CP932, 2 CP950, 3 CP949, 4 JOHAB, 5 CP936). A lone surrogate or a
// malformed or undecodable escape stays as it was written.
void JdDxfTextDecoder::decodeEscapes(std::wstring& text) const {
    std::wstring out;
    out.reserve(text.size());
    // Returns the four-digit value 0-0xFFFF of a \U+ escape at i, or -1 when the seven characters
    // there do not form one.
    auto escapeAt = [&](size_t i) -> long {
        if (i + 7 > text.size() || text[i] != L'\\' || text[i + 1] != L'U' ||
            text[i + 2] != L'+')
            return -1;
        long v = 0;
        for (size_t k = 3; k < 7; ++k) {
            const int h = hexValue(text[i + k]);
            if (h < 0) return -1;
            v = v * 16 + h;
        }
        return v;
    };
    // Returns the character of a \M+N escape at i, or 0 when the eight characters do not form one
    // or the page has no character for the bytes.
    auto asianAt = [&](size_t i) -> wchar_t {
        if (i + 8 > text.size() || text[i] != L'\\' || text[i + 1] != L'M' ||
            text[i + 2] != L'+' || text[i + 3] < L'1' || text[i + 3] > L'5')
            return 0;
        unsigned bytes = 0;
        for (size_t k = 4; k < 8; ++k) {
            const int h = hexValue(text[i + k]);
            if (h < 0) return 0;
            bytes = bytes * 16 + unsigned(h);
        }
        return asianChar(int(text[i + 3] - L'0'), bytes);
    };
    for (size_t i = 0; i < text.size();) {
        // \M+ is tried first; it cannot be taken for \U+ since the second character differs.
        if (const wchar_t c = asianAt(i)) {
            out.push_back(c);
            i += 8;
            continue;
        }
        const long v = escapeAt(i);
        if (v < 0) {
            // Not an escape: the character is copied and the scan moves by one, so a broken escape
            // passes through character by character.
            out.push_back(text[i++]);
            continue;
        }
        // A high surrogate joins a \U+ low surrogate directly after it: \U+D83D\U+DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600 and consumes 14 characters.
        if (v >= 0xD800 && v <= 0xDBFF) {
            const long low = escapeAt(i + 7);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00)));
                i += 14;
                continue;
            }
        }
        // An unpaired surrogate keeps only its backslash here; the rest of the escape is then
        // copied as ordinary text on later turns.
        if (v >= 0xD800 && v <= 0xDFFF) {
            out.push_back(text[i++]);
            continue;
        }
        out.push_back(static_cast<wchar_t>(v));
        i += 7;
    }
    text.swap(out);
}

bool jdDxfIsUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // ASCII bytes skip the decoder; any other byte must begin a complete valid sequence. Empty
        // input counts as UTF-8.
        if (*p < 0x80) { ++p; continue; }
        char32_t cp;
        p += utf8Next(p, end, cp);
        if (cp == kReplacement) return false;   // U+FFFD itself in the file is rare enough
    }
    return true;
}

void jdDxfAppendUtf8(std::string& out, const std::wstring& text) {
    for (wchar_t wc : text) {
        auto c = static_cast<char32_t>(wc);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Values past U+10FFFF and surrogates, which UTF-8 cannot hold, are written as U+FFFD in
        // three bytes.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
        if (c < 0x800) {
            // Two bytes for U+0080-U+07FF: U+00E9 gives 0xC0|3 = C3, then the final step gives
            // 0x80|0x29 = A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            // Three bytes: U+20AC gives E2 and 82 here, then AC from the shared last step.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        }
        // Every multibyte form ends with the low six bits in a continuation byte.
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}
