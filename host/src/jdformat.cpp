// The printf-style formatter behind JdString::format and
// JdUtf8String::format. Strings and characters are handled here (with the
// host's %s / %hs / %ls conventions); numbers are rendered by the C library
// under the "C" locale, so output never depends on the process locale.
#include "jdhost_internal.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale.h>

namespace jdhost {

namespace {

// Field widths and precisions are capped so that a stray argument cannot
// ask for gigabytes of padding.
constexpr int kMaxField = 1 << 20;

// BigL comes from 'L' or 'q' and Wide from 'w'. The 'I', "I32" and "I64" forms map onto Z, None
// and LL.
enum class Len { None, HH, H, L, LL, Z, J, T, BigL, Wide };

// width and prec stay -1 when not given. numericSpec and the string handlers read -1 as no width
// and no limit.
struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = -1;
    int prec = -1;
    Len len = Len::None;
};

// The locale is created once and reused. If newlocale fails it is null, and cFormat then formats
// under the thread's current locale.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// snprintf of one numeric conversion under the "C" locale.
template <class T>
std::string cFormat(const std::string& conversion, T value) {
    locale_t loc = cLocale();
    // uselocale affects only the calling thread, and the previous locale is restored after
    // formatting, so other threads never see the switch.
    locale_t old = loc ? uselocale(loc) : static_cast<locale_t>(0);
    std::string out;
    // The first call only measures. The buffer gets one extra byte for snprintf's terminator,
    // which is trimmed afterwards. When n is zero or negative the result is empty.
    int n = std::snprintf(nullptr, 0, conversion.c_str(), value);
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::snprintf(out.data(), out.size(), conversion.c_str(), value);
        out.resize(static_cast<size_t>(n));
    }
    if (loc) uselocale(old);
    return out;
}

// Rebuilds a C conversion from the parsed spec, with the caller's length modifier in place of the
// parsed one. For example, "%-08.3lx" with "ll" becomes "%-08.3llx", matching the unsigned long
// long that readUnsigned returns.
std::string numericSpec(const Spec& s, const char* lengthModifier, char conv) {
    std::string conversion = "%";
    if (s.left) conversion += '-';
    if (s.plus) conversion += '+';
    if (s.space) conversion += ' ';
    if (s.alt) conversion += '#';
    if (s.zero) conversion += '0';
    if (s.width >= 0) conversion += std::to_string(s.width);
    if (s.prec >= 0) { conversion += '.'; conversion += std::to_string(s.prec); }
    conversion += lengthModifier;
    conversion += conv;
    return conversion;
}

// Each byte becomes one wide character. The numeric text produced under the "C" locale is ASCII.
void appendAscii(std::wstring& out, const std::string& text) {
    for (unsigned char c : text) out += static_cast<wchar_t>(c);
}
void appendAscii(std::string& out, const std::string& text) { out += text; }

template <class Str>
void pad(Str& out, int count) {
    if (count > 0) out.append(static_cast<size_t>(count), ' ');
}

// Appends `body` (already cut to the precision) inside the field width;
// `units` is its length in the units the width counts.
template <class Str>
void appendField(Str& out, const Spec& s, const Str& body, size_t units) {
    // Padding is spaces only. With width 6 and a body of 2 units, 4 spaces go before the body, or
    // after it when '-' was given. The '0' flag has no effect on strings, characters or pointers.
    const int fill = s.width > 0 && units < static_cast<size_t>(s.width) ? s.width - static_cast<int>(units) : 0;
    if (!s.left) pad(out, fill);
    out += body;
    if (s.left) pad(out, fill);
}

const char kNull[] = "(null)";

// --- string arguments, by the kind of the argument and of the output ----------

void appendWideArgToWide(std::wstring& out, const Spec& s, const wchar_t* arg) {
    std::wstring body;
    if (!arg) {
        appendAscii(body, kNull);
        // A null argument prints "(null)", cut to the precision like any string, so "%.3s" gives
        // "(nu".
        if (s.prec >= 0 && body.size() > static_cast<size_t>(s.prec)) body.resize(static_cast<size_t>(s.prec));
    } else {
        size_t n = 0;
        while ((s.prec < 0 || n < static_cast<size_t>(s.prec)) && arg[n]) ++n;
        body.assign(arg, n);
    }
    appendField(out, s, body, body.size());
}

void appendNarrowArgToWide(std::wstring& out, const Spec& s, const char* arg) {
    std::wstring body;
    if (!arg) {
        appendAscii(body, kNull);
        if (s.prec >= 0 && body.size() > static_cast<size_t>(s.prec)) body.resize(static_cast<size_t>(s.prec));
    } else {
        const auto* p = reinterpret_cast<const unsigned char*>(arg);
        while (*p && (s.prec < 0 || body.size() < static_cast<size_t>(s.prec))) {
            wchar_t ch;
            bool valid;
            // Decodes one UTF-8 character per step, so the precision counts characters, not bytes.
            // The valid flag is not checked, so whatever the decoder leaves in ch for a bad
            // sequence is appended.
            p += utf8DecodeOne(p, SIZE_MAX, ch, valid);
            body += ch;
        }
    }
    appendField(out, s, body, body.size());
}

void appendNarrowArgToNarrow(std::string& out, const Spec& s, const char* arg) {
    if (!arg) arg = kNull;
    size_t n = 0;
    while ((s.prec < 0 || n < static_cast<size_t>(s.prec)) && arg[n]) ++n;
    std::string body(arg, n);
    appendField(out, s, body, body.size());
}

// The precision limits the bytes written; a character that does not fit
// whole is left out.
void appendWideArgToNarrow(std::string& out, const Spec& s, const wchar_t* arg) {
    std::string body;
    if (!arg) {
        body = kNull;
        if (s.prec >= 0 && body.size() > static_cast<size_t>(s.prec)) body.resize(static_cast<size_t>(s.prec));
    } else {
        for (; *arg; ++arg) {
            // With "%.4ls", a two-byte character followed by a three-byte one keeps only the
            // first, because 2 + 3 is more than 4.
            if (s.prec >= 0 && body.size() + utf8Length(*arg) > static_cast<size_t>(s.prec)) break;
            utf8Append(body, *arg);
        }
    }
    appendField(out, s, body, body.size());
}

// --- characters -----------------------------------------------------------------

// A single byte given where a character is expected: ASCII as is, other
// bytes as their escape characters.
wchar_t byteToWide(int byte) {
    const unsigned char b = static_cast<unsigned char>(byte);
    // Bytes 0x80 to 0xFF map to U+DC80 to U+DCFF, so byte 0xE9 becomes U+DCE9.
    return b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(0xDC00 + b);
}

void appendWideChar(std::wstring& out, const Spec& s, wchar_t ch) {
    appendField(out, s, std::wstring(1, ch), 1);
}

void appendWideChar(std::string& out, const Spec& s, wchar_t ch) {
    std::string body;
    utf8Append(body, ch);
    appendField(out, s, body, body.size());
}

void appendByteChar(std::wstring& out, const Spec& s, int byte) { appendWideChar(out, s, byteToWide(byte)); }
void appendByteChar(std::string& out, const Spec& s, int byte) {
    // A narrow byte character counts as one unit of width.
    appendField(out, s, std::string(1, static_cast<char>(byte)), 1);
}

// --- integers -------------------------------------------------------------------

long long readSigned(Len len, va_list* ap) {
    // Each case reads the promoted argument type and then narrows it, so "%hhd" given 300 prints
    // 44.
    switch (len) {
    case Len::HH: return static_cast<signed char>(va_arg(*ap, int));
    case Len::H: return static_cast<short>(va_arg(*ap, int));
    case Len::L: return va_arg(*ap, long);
    case Len::LL: case Len::BigL: return va_arg(*ap, long long);
    case Len::Z: return static_cast<long long>(va_arg(*ap, ptrdiff_t));
    case Len::J: return static_cast<long long>(va_arg(*ap, intmax_t));
    case Len::T: return static_cast<long long>(va_arg(*ap, ptrdiff_t));
    default: return va_arg(*ap, int);
    }
}

unsigned long long readUnsigned(Len len, va_list* ap) {
    switch (len) {
    case Len::HH: return static_cast<unsigned char>(va_arg(*ap, unsigned));
    case Len::H: return static_cast<unsigned short>(va_arg(*ap, unsigned));
    case Len::L: return va_arg(*ap, unsigned long);
    case Len::LL: case Len::BigL: return va_arg(*ap, unsigned long long);
    case Len::Z: return va_arg(*ap, size_t);
    case Len::J: return static_cast<unsigned long long>(va_arg(*ap, uintmax_t));
    case Len::T: return static_cast<unsigned long long>(va_arg(*ap, ptrdiff_t));
    default: return va_arg(*ap, unsigned);
    }
}

// Pointers print as 16 upper-case hexadecimal digits ("0x" first with '#').
std::string formatPointer(const Spec& s, const void* p) {
    // Always zero-padded to 16 digits. A null pointer prints "0000000000000000", or
    // "0x0000000000000000" with '#'. Width padding is added later by appendField.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return s.alt ? std::string("0x") + digits : std::string(digits);
}

template <class Ch> int readInt(const Ch*& p) {
    long long v = 0;
    while (*p >= Ch('0') && *p <= Ch('9')) {
        // Digits past the cap are still consumed but no longer added. So "%99999999d" gets width
        // kMaxField (1048576) and the value never overflows.
        if (v < kMaxField) v = v * 10 + (*p - Ch('0'));
        ++p;
    }
    return static_cast<int>(v > kMaxField ? kMaxField : v);
}

template <class Ch>
void appendRaw(std::basic_string<Ch>& out, const Ch* from, const Ch* to) { out.append(from, to); }

template <class Ch>
std::basic_string<Ch> formatImpl(const Ch* fmt, va_list* ap) {
    // char output is narrow and wchar_t output is wide. The %c and %s cases use this to choose the
    // default kind of argument.
    constexpr bool wideOut = sizeof(Ch) == sizeof(wchar_t);
    std::basic_string<Ch> out;
    if (!fmt) return out;
    const Ch* p = fmt;
    while (*p) {
        if (*p != Ch('%')) {
            const Ch* run = p;
            while (*p && *p != Ch('%')) ++p;
            out.append(run, p);
            continue;
        }
        const Ch* start = p++;
        Spec s;
        // Flags may repeat and come in any order. The apostrophe flag is accepted and dropped.
        for (;; ++p) {
            if (*p == Ch('-')) s.left = true;
            else if (*p == Ch('+')) s.plus = true;
            else if (*p == Ch(' ')) s.space = true;
            else if (*p == Ch('#')) s.alt = true;
            else if (*p == Ch('0')) s.zero = true;
            else if (*p == Ch('\'')) {}        // digit grouping: not used
            else break;
        }
        if (*p == Ch('*')) {
            int w = va_arg(*ap, int);
            // A negative '*' width means left alignment at its magnitude. INT32_MIN goes straight
            // to the cap, because negating it would overflow.
            if (w < 0) { s.left = true; w = w == INT32_MIN ? kMaxField : -w; }
            s.width = w > kMaxField ? kMaxField : w;
            ++p;
        } else if (*p >= Ch('0') && *p <= Ch('9')) {
            s.width = readInt(p);
        }
        if (*p == Ch('.')) {
            ++p;
            if (*p == Ch('*')) {
                const int pr = va_arg(*ap, int);
                // A negative '*' precision counts as no precision at all.
                s.prec = pr < 0 ? -1 : (pr > kMaxField ? kMaxField : pr);
                ++p;
            } else {
                s.prec = readInt(p);
            }
        }
        if (*p == Ch('h')) { ++p; s.len = Len::H; if (*p == Ch('h')) { ++p; s.len = Len::HH; } }
        else if (*p == Ch('l')) { ++p; s.len = Len::L; if (*p == Ch('l')) { ++p; s.len = Len::LL; } }
        else if (*p == Ch('L') || *p == Ch('q')) { ++p; s.len = Len::BigL; }
        else if (*p == Ch('z')) { ++p; s.len = Len::Z; }
        else if (*p == Ch('j')) { ++p; s.len = Len::J; }
        else if (*p == Ch('t')) { ++p; s.len = Len::T; }
        else if (*p == Ch('w')) { ++p; s.len = Len::Wide; }
        else if (*p == Ch('I')) {
            // "I64" reads a long long, "I32" a plain int, and a bare 'I' a size_t-sized value.
            ++p;
            if (p[0] == Ch('6') && p[1] == Ch('4')) { p += 2; s.len = Len::LL; }
            else if (p[0] == Ch('3') && p[1] == Ch('2')) { p += 2; s.len = Len::None; }
            else s.len = Len::Z;
        }
        const Ch conv = *p;
        // When the format ends inside a conversion, the partial text is copied as is, so "50%-"
        // ends with "%-".
        if (!conv) { appendRaw(out, start, p); break; }
        ++p;
        switch (conv) {
        case Ch('%'):
            out += Ch('%');
            break;
        case Ch('d'): case Ch('i'): {
            // Every signed integer is widened to long long and printed with "ll", so one
            // conversion serves all length modifiers.
            const long long v = readSigned(s.len, ap);
            appendAscii(out, cFormat(numericSpec(s, "ll", 'd'), v));
            break;
        }
        case Ch('u'): case Ch('o'): case Ch('x'): case Ch('X'): {
            const unsigned long long v = readUnsigned(s.len, ap);
            appendAscii(out, cFormat(numericSpec(s, "ll", static_cast<char>(conv)), v));
            break;
        }
        case Ch('f'): case Ch('F'): case Ch('e'): case Ch('E'):
        case Ch('g'): case Ch('G'): case Ch('a'): case Ch('A'):
            // Only 'L' or 'q' reads a long double. 'l' is ignored for floating conversions, since
            // variadic floats arrive as double.
            if (s.len == Len::BigL) {
                const long double v = va_arg(*ap, long double);
                appendAscii(out, cFormat(numericSpec(s, "L", static_cast<char>(conv)), v));
            } else {
                const double v = va_arg(*ap, double);
                appendAscii(out, cFormat(numericSpec(s, "", static_cast<char>(conv)), v));
            }
            break;
        case Ch('p'): {
            const void* v = va_arg(*ap, void*);
            const std::string text = formatPointer(s, v);
            std::basic_string<Ch> body;
            appendAscii(body, text);
            appendField(out, s, body, body.size());
            break;
        }
        case Ch('c'): case Ch('C'): {
            // Wide output: %c is a wide character, %hc a byte; narrow output:
            // %c is a byte, %lc a wide character. %C swaps the default.
            bool wideArg = wideOut;
            if (s.len == Len::H) wideArg = false;
            else if (s.len == Len::L || s.len == Len::Wide) wideArg = true;
            else if (conv == Ch('C')) wideArg = !wideOut;
            // char and wchar_t arguments are promoted to int when passed, so int is read in both
            // cases.
            const int v = va_arg(*ap, int);
            if (wideArg) appendWideChar(out, s, static_cast<wchar_t>(v));
            else appendByteChar(out, s, v);
            break;
        }
        case Ch('s'): case Ch('S'): {
            bool wideArg = wideOut;
            if (s.len == Len::H) wideArg = false;
            else if (s.len == Len::L || s.len == Len::Wide) wideArg = true;
            else if (conv == Ch('S')) wideArg = !wideOut;
            // if constexpr gives each instantiation only the two handlers for its own output type.
            if constexpr (wideOut) {
                if (wideArg) appendWideArgToWide(out, s, va_arg(*ap, const wchar_t*));
                else appendNarrowArgToWide(out, s, va_arg(*ap, const char*));
            } else {
                if (wideArg) appendWideArgToNarrow(out, s, va_arg(*ap, const wchar_t*));
                else appendNarrowArgToNarrow(out, s, va_arg(*ap, const char*));
            }
            break;
        }
        case Ch('n'):
            (void)va_arg(*ap, void*);           // never written to
            break;
        default:
            // An unknown conversion such as "%k" is copied verbatim and takes no argument.
            appendRaw(out, start, p);           // not a conversion: kept as text
            break;
        }
    }
    return out;
}

}  // namespace

std::wstring formatWide(const wchar_t* fmt, va_list args) {
    va_list ap;
    // Formats from a copy, so the caller's va_list is still usable afterwards. va_end releases the
    // copy.
    va_copy(ap, args);
    std::wstring out = formatImpl<wchar_t>(fmt, &ap);
    va_end(ap);
    return out;
}

std::string formatNarrow(const char* fmt, va_list args) {
    va_list ap;
    // Works like formatWide, for narrow output.
    va_copy(ap, args);
    std::string out = formatImpl<char>(fmt, &ap);
    va_end(ap);
    return out;
}

}  // namespace jdhost
