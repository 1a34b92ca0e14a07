// The string built-ins and the conversions between text and numbers. The
// VL-STRING family, STRLEN and ASCII work on the UTF-8 bytes of a string
// (positions are byte offsets, codes are byte values); SUBSTR counts
// characters; STRCASE maps the case of every character. Engine strings are
// read in place, never copied, so a loop that searches a long string from
// successive offsets stays linear. Unit formatting, wild cards, unit
// conversion and coordinate systems are the host's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "jdads.h"
#include "jdutil.h"
#include "znlspcoordsys.h"
#include "znlspbuiltin.h"
#include "znlspobject.h"
#include "znlspparser.h"

namespace {

// --- argument access -------------------------------------------------------------

// A start or position argument checked against a byte length: absent or nil
// is 0, negative fails with "非负", beyond the length with "out of range";
// the length itself is accepted (searches from there find nothing).
bool bytePosition(ZnLspArgument& a, size_t i, size_t length, size_t& pos, ZnLspErrorObjectNode& err) {
    pos = 0;
    if (!znGiven(a, i)) return true;
    long long v;
    if (!znArgInt(a, i, v, err)) return false;
    if (v < 0) return znFail(err, ERR_BAD_ARG_VALUE, znMessageUtf8(MSG_NON_NEGATIVE, std::to_string(v))), false;
    if (static_cast<unsigned long long>(v) > length)
        return znFail(err, ERR_BAD_ARG_TYPE, znMessageUtf8(MSG_POSITION_RANGE, std::to_string(v))), false;
    pos = static_cast<size_t>(v);
    return true;
}

ZnLspNode* bytesNode(std::string_view s) { return ZnLspNode::createStringNode(s.data(), s.size()); }

// Host formatters answer in a buffer of 260 wide characters.
constexpr int kHostBuffer = 260;

// --- UTF-8 character positions ------------------------------------------------------

// Bytes taken by the character at `p` as the host's text codec reads it: a
// valid sequence is one character, any other byte is a character by itself.
size_t charBytes(const unsigned char* p, size_t avail) {
    const unsigned char b0 = p[0];
    if (b0 < 0x80) return 1;
    size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    }
    if (need == 0 || avail <= need) return 1;
    if (p[1] < lo || p[1] > hi) return 1;
    for (size_t k = 2; k <= need; ++k)
        if ((p[k] & 0xC0) != 0x80) return 1;
    return need + 1;
}

// Whether the 64 bytes at `p` are all ASCII.
inline bool asciiBlock(const unsigned char* p) {
#if defined(__SSE2__)
    const auto* v = reinterpret_cast<const __m128i*>(p);
    const __m128i acc = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                     _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    return _mm_movemask_epi8(acc) == 0;
#else
    uint64_t acc = 0;
    for (int k = 0; k < 8; ++k) {
        uint64_t w;
        std::memcpy(&w, p + 8 * k, 8);
        acc |= w;
    }
    return (acc & 0x8080808080808080ULL) == 0;
#endif
}

// Byte offset of character `index` (the length when the text is shorter).
// Runs of ASCII are skipped 64 and then 8 bytes at a time, so that the
// usual all-ASCII text costs a fraction of a cycle per byte.
size_t charOffset(std::string_view s, size_t index) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t pos = 0;
    while (index >= 64 && pos + 64 <= n && asciiBlock(p + pos)) {
        pos += 64;
        index -= 64;
    }
    while (index > 0 && pos < n) {
        if (index >= 8 && pos + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + pos, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                pos += 8;
                index -= 8;
                continue;
            }
        }
        pos += charBytes(p + pos, n - pos);
        --index;
    }
    return pos;
}

// --- string built-ins -------------------------------------------------------------------

// STRCAT string...
ZnLspNode* fnStrcat(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const size_t n = args.ArgCount();
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        const ZnLspNode* a = args.getArgEx(i);
        if (a->type() == LSP_TYPE_STRING) total += static_cast<const ZnLspStringNode*>(a)->text().length();
        else if (a->type() != LSP_TYPE_CADSTRING) return err.SetTypeErr(TE_STRINGP, a), nullptr;
    }
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < n; ++i) {
        const ZnLspNode* a = args.getArgEx(i);
        if (a->type() == LSP_TYPE_STRING) out += static_cast<const ZnLspStringNode*>(a)->text().view();
        else out += static_cast<const ZnLspCADStringNode*>(a)->text().toUtf8();
    }
    return znStr(std::move(out));
}

// STRLEN string...
ZnLspNode* fnStrlen(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long total = 0;
    for (size_t i = 0; i < args.ArgCount(); ++i) {
        std::string keep;
        std::string_view s;
        if (!znArgBytes(args, i, keep, s, err)) return nullptr;
        total += static_cast<long long>(s.size());
    }
    return znInt(total);
}

// SUBSTR string start [length]: characters from start (1-based); a start
// below 1 or past the end gives the empty string, a negative length the rest.
ZnLspNode* fnSubstr(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string keep;
    std::string_view s;
    if (!znArgBytes(args, 0, keep, s, err)) return nullptr;
    long long start;
    if (!znArgInt(args, 1, start, err)) return nullptr;
    long long len = -1;
    if (!znOptInt(args, 2, len, err)) return nullptr;
    const size_t count = len < 0 ? JdString::npos : static_cast<size_t>(len);
    const size_t first = static_cast<size_t>(start) - 1;
    const size_t from = charOffset(s, first);
    if (from >= s.size()) return znStr(std::string());
    const std::string_view rest = s.substr(from);
    return bytesNode(rest.substr(0, charOffset(rest, count)));
}

// STRCASE string [lower]
ZnLspNode* fnStrcase(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string keep;
    std::string_view s;
    if (!znArgBytes(args, 0, keep, s, err)) return nullptr;
    JdUtf8String text{std::string(s)};
    if (znGiven(args, 1)) text.makeLower();
    else text.makeUpper();
    return znStr(std::move(text.str()));
}

// WCMATCH string pattern
ZnLspNode* fnWcmatch(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString text, pattern;
    if (!znArgWString(args, 0, text, err) || !znArgWString(args, 1, pattern, err)) return nullptr;
    return znBool(env, jdutWcMatch(text.c_str(), pattern.c_str()) == JdNormal);
}

// READ [string]: the first expression of the text; nil for none.
ZnLspNode* fnRead(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (args.ArgCount() == 0) return znNil();
    std::string keep;
    std::string_view s;
    if (!znArgBytes(args, 0, keep, s, err)) return nullptr;
    // Comments are blanked first, exactly as when a file is loaded, so that
    // the same text reads the same way from a string and from a file. The
    // balance code is left to the reader, which reports its own error.
    ZnLspParser parser;
    parser.init(env);
    std::string text;
    int code = 0;
    parser.preprocess(s.data(), s.size(), text, code);
    parser.setText(text.data(), text.size());
    code = 0;
    ZnLspNode* node = parser.readOne(code, false);
    if (node) return node;
    if (code == RD_END_OF_TEXT) return znNil();
    err.SetError(code);
    return nullptr;
}

// VL-STRING-SEARCH pattern string [start]
ZnLspNode* fnVlStringSearch(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string k1, k2;
    std::string_view pattern, s;
    size_t start;
    if (!znArgBytes(args, 0, k1, pattern, err) || !znArgBytes(args, 1, k2, s, err) ||
        !bytePosition(args, 2, s.size(), start, err))
        return nullptr;
    if (start == s.size()) return znNil();
    const size_t at = s.find(pattern, start);
    return at == std::string_view::npos ? znNil() : znInt(static_cast<long long>(at));
}

// VL-STRING-POSITION code string [start [from-end]]
ZnLspNode* fnVlStringPosition(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long code;
    if (!znArgInt(args, 0, code, err)) return nullptr;
    std::string keep;
    std::string_view s;
    size_t start;
    if (!znArgBytes(args, 1, keep, s, err) || !bytePosition(args, 2, s.size(), start, err)) return nullptr;
    if (code < 0 || code > 255) return znNil();
    const char c = static_cast<char>(code);
    if (znGiven(args, 3)) {
        for (size_t i = s.size(); i > start; --i)
            if (s[i - 1] == c) return znInt(static_cast<long long>(i - 1));
        return znNil();
    }
    const size_t at = s.find(c, start);
    return at == std::string_view::npos ? znNil() : znInt(static_cast<long long>(at));
}

// VL-STRING-ELT string position: the byte value (0 at the end).
ZnLspNode* fnVlStringElt(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string keep;
    std::string_view s;
    size_t pos;
    if (!znArgBytes(args, 0, keep, s, err) || !bytePosition(args, 1, s.size(), pos, err)) return nullptr;
    return znInt(pos < s.size() ? static_cast<unsigned char>(s[pos]) : 0);
}

// VL-STRING->LIST string-or-symbol
ZnLspNode* fnVlStringToList(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string keep;
    std::string_view s;
    if (!znArgBytesOrSym(args, 0, keep, s, err)) return nullptr;
    ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
    items->resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) items->SetItem(i, znInt(static_cast<unsigned char>(s[i])));
    return ZnLspNode::createListNilNode(items);
}

// VL-STRING-SUBST new pattern string [start]: the first occurrence only.
ZnLspNode* fnVlStringSubst(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string k1, k2, k3;
    std::string_view repl, pattern, s;
    size_t start;
    if (!znArgBytes(args, 0, k1, repl, err) || !znArgBytes(args, 1, k2, pattern, err) ||
        !znArgBytes(args, 2, k3, s, err) || !bytePosition(args, 3, s.size(), start, err))
        return nullptr;
    const size_t at = start == s.size() ? std::string_view::npos : s.find(pattern, start);
    if (at == std::string_view::npos) return args.getArgEx(2)->AddRef();
    std::string out;
    out.reserve(s.size() - pattern.size() + repl.size());
    out.append(s.substr(0, at)).append(repl).append(s.substr(at + pattern.size()));
    return znStr(std::move(out));
}

// VL-STRING-TRANSLATE source destination string: byte i of the source set
// becomes byte i of the destination set (a later repeat wins).
ZnLspNode* fnVlStringTranslate(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string k1, k2, k3;
    std::string_view from, to, s;
    if (!znArgBytesOrSym(args, 0, k1, from, err) || !znArgBytesOrSym(args, 1, k2, to, err) ||
        !znArgBytesOrSym(args, 2, k3, s, err))
        return nullptr;
    int map[256];
    for (int& m : map) m = -1;
    const size_t n = std::min(from.size(), to.size());
    for (size_t i = 0; i < n; ++i) map[static_cast<unsigned char>(from[i])] = static_cast<unsigned char>(to[i]);
    std::string out(s);
    for (char& c : out) {
        const int m = map[static_cast<unsigned char>(c)];
        if (m >= 0) c = static_cast<char>(m);
    }
    return znStr(std::move(out));
}

enum TrimSide { TRIM_BOTH = 0, TRIM_LEFT = 1, TRIM_RIGHT = 2 };

// VL-STRING-TRIM / -LEFT-TRIM / -RIGHT-TRIM set string: bytes of the set
// dropped from the chosen ends; the result is a host string.
ZnLspNode* fnVlStringTrim(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err, int side) {
    std::string k1, k2;
    std::string_view set, s;
    if (!znArgBytesOrSym(args, 0, k1, set, err) || !znArgBytesOrSym(args, 1, k2, s, err)) return nullptr;
    bool in[256] = {};
    for (char c : set) in[static_cast<unsigned char>(c)] = true;
    size_t b = 0, e = s.size();
    if (side != TRIM_RIGHT)
        while (b < e && in[static_cast<unsigned char>(s[b])]) ++b;
    if (side != TRIM_LEFT)
        while (e > b && in[static_cast<unsigned char>(s[e - 1])]) --e;
    const std::string_view r = s.substr(b, e - b);
    return ZnLspNode::createCADStringNode(JdString::fromUtf8(r.data(), r.size()));
}

// A VL-STRING-MISMATCH position: 0..length, reported with its printed form.
bool mismatchPosition(ZnLspArgument& a, size_t i, size_t length, size_t& pos, ZnLspErrorObjectNode& err) {
    pos = 0;
    if (!znGiven(a, i)) return true;
    long long v;
    if (!znArgInt(a, i, v, err)) return false;
    if (v < 0) return znFail(err, ERR_BAD_ARG_VALUE, znMessageUtf8(MSG_NON_NEGATIVE, znPrinted(a.getArgEx(i)))), false;
    if (static_cast<unsigned long long>(v) > length)
        return znFail(err, ERR_BAD_ARG_VALUE, znMessageUtf8(MSG_POSITION_RANGE, znPrinted(a.getArgEx(i)))), false;
    pos = static_cast<size_t>(v);
    return true;
}

// VL-STRING-MISMATCH s1 s2 [p1 [p2 [ignore-case]]]: length of the common
// prefix from the two positions.
ZnLspNode* fnVlStringMismatch(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string k1, k2;
    std::string_view a, b;
    if (!znArgBytes(args, 0, k1, a, err) || !znArgBytes(args, 1, k2, b, err)) return nullptr;
    JdUtf8String la, lb;
    if (znGiven(args, 4)) {
        la = JdUtf8String(std::string(a));
        lb = JdUtf8String(std::string(b));
        la.makeLower();
        lb.makeLower();
        a = la.str();
        b = lb.str();
    }
    size_t pa, pb;
    if (!mismatchPosition(args, 2, a.size(), pa, err) || !mismatchPosition(args, 3, b.size(), pb, err))
        return nullptr;
    size_t n = 0;
    while (pa + n < a.size() && pb + n < b.size() && a[pa + n] == b[pb + n]) ++n;
    return znInt(static_cast<long long>(n));
}

// VL-PRIN1-TO-STRING / VL-PRINC-TO-STRING value
ZnLspNode* fnVlPrin1ToString(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode&) {
    return znStr(znPrinted(args.getArgEx(0), true));
}
ZnLspNode* fnVlPrincToString(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode&) {
    return znStr(znPrinted(args.getArgEx(0), false));
}

// --- conversions ------------------------------------------------------------------------

// The C locale for strtol/strtod, whatever locale the host process runs in.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// ATOI string: strtol in base 10, truncated to 32 bits.
ZnLspNode* fnAtoi(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string text;
    if (!znArgString(args, 0, text, err)) return nullptr;
    const long v = strtol_l(text.c_str(), nullptr, 10, cLocale());
    return znInt(static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(v))));
}

// ATOF string
ZnLspNode* fnAtof(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string text;
    if (!znArgString(args, 0, text, err)) return nullptr;
    return znReal(strtod_l(text.c_str(), nullptr, cLocale()));
}

// ITOA integer
ZnLspNode* fnItoa(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long v;
    if (!znArgInt(args, 0, v, err)) return nullptr;
    return znStr(std::to_string(v));
}

// ASCII string: the first byte (0 for the empty string).
ZnLspNode* fnAscii(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string keep;
    std::string_view s;
    if (!znArgBytes(args, 0, keep, s, err)) return nullptr;
    return znInt(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
}

// CHR integer: the low byte as one character of the host's ANSI code page
// appended to an empty text (so a zero byte adds nothing).
ZnLspNode* fnChr(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long v;
    if (!znArgInt(args, 0, v, err)) return nullptr;
    const char byte = static_cast<char>(static_cast<unsigned long long>(v) & 0xFF);
    const JdAnsiString ansi(&byte, 1);
    std::string text;
    text += ansi.kszPtr();
    return znStr(std::move(text));
}

// An optional mode or precision of the unit formatters: -1 when absent; a
// given one must be an integer within [lo, hi] (hi < 0: no upper limit),
// else "参数值错误" with the detail `label` filled with the printed argument.
bool unitArg(ZnLspArgument& args, size_t i, long lo, long hi, ZnLspMessageId label, int& out,
             ZnLspErrorObjectNode& err) {
    out = -1;
    if (i >= args.ArgCount()) return true;
    long long v;
    if (!args.getArgEx(i)->isFixNump(v, nullptr) || v < lo || (hi >= 0 && v > hi)) {
        znFail(err, ERR_BAD_ARG_VALUE, znMessageUtf8(label, znPrinted(args.getArgEx(i))));
        return false;
    }
    out = static_cast<int>(std::min<long long>(v, 32767));
    return true;
}

// The unit conversions (RTOS, ANGTOS, DISTOF, ANGTOF, CVUNIT) share one
// rule at the edges: a value that is not finite (infinity, NaN) is refused
// with nil, whether it comes in or would come out, and so is a value the
// host cannot write in the mode asked for (for example a distance whose
// digits do not fit the host's buffer). No conversion answers NaN or a
// made-up text.

// RTOS / ANGTOS number [mode [precision]], selected by `angle`.
ZnLspNode* formatUnits(ZnLspArgument& args, ZnLspErrorObjectNode& err, bool angle) {
    double value;
    if (!znArgReal(args, 0, value, err)) return nullptr;
    int mode, prec;
    if (!unitArg(args, 1, angle ? 0 : 1, angle ? 4 : 5, angle ? MSG_ANGTOS_MODE : MSG_RTOS_MODE, mode, err) ||
        !unitArg(args, 2, 0, -1, angle ? MSG_ANGTOS_PRECISION : MSG_RTOS_PRECISION, prec, err))
        return nullptr;
    if (!std::isfinite(value)) return znNil();
    wchar_t buf[kHostBuffer] = {};
    const int status = angle ? jddbAngToS(value, mode, prec, buf, kHostBuffer)
                             : jddbRToS(value, mode, prec, buf, kHostBuffer);
    if (status != JdNormal) return znNil();
    buf[kHostBuffer - 1] = L'\0';
    return znStr(JdString(buf));
}

ZnLspNode* fnRtos(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) { return formatUnits(args, err, false); }
ZnLspNode* fnAngtos(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) { return formatUnits(args, err, true); }

// DISTOF / ANGTOF string [mode]: a real, or nil when the host cannot read it.
ZnLspNode* parseUnits(ZnLspArgument& args, ZnLspErrorObjectNode& err, bool angle) {
    JdString text;
    if (!znArgWString(args, 0, text, err)) return nullptr;
    int mode;
    if (!unitArg(args, 1, angle ? 0 : 1, angle ? 4 : 5, angle ? MSG_ANGTOF_MODE : MSG_DISTOF_MODE, mode, err))
        return nullptr;
    double v = 0.0;
    const int status = angle ? jddbAngToF(text.c_str(), mode, &v) : jddbDisToF(text.c_str(), mode, &v);
    return status == JdNormal && std::isfinite(v) ? znReal(v) : znNil();
}

ZnLspNode* fnDistof(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) { return parseUnits(args, err, false); }
ZnLspNode* fnAngtof(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) { return parseUnits(args, err, true); }

// CVUNIT value from to: a number or each coordinate of a 2D/3D point.
ZnLspNode* fnCvunit(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspNode* v = args.getArgEx(0);
    double coords[3] = {0.0, 0.0, 0.0};
    int dim = 0;
    if (!v->isPointp(coords, dim, nullptr)) {
        if (!v->isNumberp(coords[0], &err)) return nullptr;
        dim = 0;
    }
    JdString from, to;
    if (!znArgWString(args, 1, from, err) || !znArgWString(args, 2, to, err)) return nullptr;
    double out[3];
    for (int k = 0; k < (dim ? dim : 1); ++k)
        if (!std::isfinite(coords[k]) || jdutCvUnit(coords[k], from.c_str(), to.c_str(), &out[k]) != JdNormal ||
            !std::isfinite(out[k]))
            return znNil();
    if (dim == 0) return znReal(out[0]);
    return dim == 2 ? ZnLspNode::createListNodePnt2D(out) : ZnLspNode::create3DPointNode(out);
}

// TRANS point from to [displacement]
ZnLspNode* fnTrans(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double pt[3];
    int dim = 0;
    if (!znArgPoint(args, 0, pt, dim, err)) return nullptr;
    resbuf from{}, to{};
    if (!znCoordSystemRecord(args.getArgEx(1), from, err) || !znCoordSystemRecord(args.getArgEx(2), to, err)) return nullptr;
    double out[3];
    if (jdedTrans(pt, &from, &to, znGiven(args, 3) ? 1 : 0, out) != JdNormal) return znNil();
    return ZnLspNode::create3DPointNode(out);
}

}  // namespace

bool znCoordSystemRecord(const ZnLspNode* n, resbuf& rb, ZnLspErrorObjectNode& err) {
    long long code;
    double pt[3];
    int dim = 0;
    if (n->isFixNump(code, nullptr)) {
        rb.restype = JdRtShort;
        rb.resval.rint = (code >= -32768 && code <= 32767) ? static_cast<short>(code) : -1;
    } else if (const ZnLspEnityNode* e = asEntityNode(n)) {
        rb.restype = JdRtEntName;
        e->getEntityName(rb.resval.rlname);
    } else if (n->isPointp(pt, dim, nullptr) && dim == 3) {
        rb.restype = JdRtPoint3d;
        for (int k = 0; k < 3; ++k) rb.resval.rpoint[k] = pt[k];
    } else {
        znFailType(err, MSG_DETAIL_COORD_SYSTEM, n);
        return false;
    }
    return true;
}

extern const ZnLspBuiltinDef g_znStringFunctions[] = {
    ZN_BUILTIN("STRCAT", fnStrcat, 0, -1),
    ZN_BUILTIN("STRLEN", fnStrlen, 0, -1),
    ZN_BUILTIN("SUBSTR", fnSubstr, 2, 3),
    ZN_BUILTIN("STRCASE", fnStrcase, 1, 2),
    ZN_BUILTIN("WCMATCH", fnWcmatch, 2, 2),
    ZN_BUILTIN("READ", fnRead, 0, 1),
    ZN_BUILTIN("VL-STRING-SEARCH", fnVlStringSearch, 2, 3),
    ZN_BUILTIN("VL-STRING-POSITION", fnVlStringPosition, 2, 4),
    ZN_BUILTIN("VL-STRING-ELT", fnVlStringElt, 2, 2),
    ZN_BUILTIN("VL-STRING->LIST", fnVlStringToList, 1, 1),
    ZN_BUILTIN("VL-STRING-SUBST", fnVlStringSubst, 3, 4),
    ZN_BUILTIN("VL-STRING-TRANSLATE", fnVlStringTranslate, 3, 3),
    ZN_BUILTIN_MAGIC("VL-STRING-TRIM", fnVlStringTrim, 2, 2, TRIM_BOTH),
    ZN_BUILTIN_MAGIC("VL-STRING-LEFT-TRIM", fnVlStringTrim, 2, 2, TRIM_LEFT),
    ZN_BUILTIN_MAGIC("VL-STRING-RIGHT-TRIM", fnVlStringTrim, 2, 2, TRIM_RIGHT),
    ZN_BUILTIN("VL-STRING-MISMATCH", fnVlStringMismatch, 2, 5),
    ZN_BUILTIN("VL-PRIN1-TO-STRING", fnVlPrin1ToString, 1, 1),
    ZN_BUILTIN("VL-PRINC-TO-STRING", fnVlPrincToString, 1, 1),
    ZN_BUILTIN("ATOI", fnAtoi, 1, 1),
    ZN_BUILTIN("ATOF", fnAtof, 1, 1),
    ZN_BUILTIN("ITOA", fnItoa, 1, 1),
    ZN_BUILTIN("ASCII", fnAscii, 1, 1),
    ZN_BUILTIN("CHR", fnChr, 1, 1),
    ZN_BUILTIN("RTOS", fnRtos, 1, 3),
    ZN_BUILTIN("DISTOF", fnDistof, 1, 2),
    ZN_BUILTIN("ANGTOS", fnAngtos, 1, 3),
    ZN_BUILTIN("ANGTOF", fnAngtof, 1, 2),
    ZN_BUILTIN("CVUNIT", fnCvunit, 3, 3),
    ZN_BUILTIN("TRANS", fnTrans, 3, 4),
    ZN_BUILTIN_END,
};
