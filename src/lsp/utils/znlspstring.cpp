// The engine's string class and the escape routine of the quoted printed form.
#include "znlspstring.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

ZnLspString ZnLspString::subStr(unsigned start, size_t count) const {
    const std::string& s = m_str.str();
    // A start at or past the end gives an empty string whatever `count` is; otherwise, for
    // example, "hello" from 3 with count 10 gives "lo", since rest is 2.
    if (start >= s.size()) return ZnLspString();
    size_t rest = s.size() - start;
    if (static_cast<int32_t>(count) < 0 || count > rest) count = rest;
    return ZnLspString(s.data() + start, count);
}

ZnLspString& ZnLspString::format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    formatV(fmt, ap);
    va_end(ap);
    return *this;
}

ZnLspString& ZnLspString::formatV(const char* fmt, va_list args) {
    m_str.formatV(fmt, args);
    return *this;
}

long ZnLspString::find(const ZnLspString& text, long from) const {
    // A negative start is clamped to 0, and a start past the end finds nothing for a non-empty
    // text; no match returns -1 in place of npos.
    if (from < 0) from = 0;
    size_t p = m_str.str().find(text.bytes(), size_t(from));
    return p == std::string::npos ? -1 : long(p);
}

long ZnLspString::find(char ch, long from) const {
    if (from < 0) from = 0;
    size_t p = m_str.str().find(ch, size_t(from));
    return p == std::string::npos ? -1 : long(p);
}

long ZnLspString::rfind(const ZnLspString& text, long from) const {
    // Unlike find, a start that is negative or at or past the end returns -1 at once instead of
    // being clamped; otherwise the match found begins at or before `from`.
    if (from < 0 || size_t(from) >= length()) return -1;
    size_t p = m_str.str().rfind(text.bytes(), size_t(from));
    return p == std::string::npos ? -1 : long(p);
}

long ZnLspString::rfind(char ch, long from) const {
    if (from < 0 || size_t(from) >= length()) return -1;
    size_t p = m_str.str().rfind(ch, size_t(from));
    return p == std::string::npos ? -1 : long(p);
}

long ZnLspString::replaceAt(long pos, char ch) {
    if (pos < 0 || size_t(pos) >= length() || static_cast<unsigned char>(ch) >= 128) return -1;
    m_str.str()[size_t(pos)] = ch;
    return pos;
}

void ZnLspString::remove(const ZnLspString& text) {
    if (text.isEmpty()) return;
    std::string& s = m_str.str();
    // After each erase the search resumes at the same position, so a match formed by the join and
    // beginning before it is not removed: removing "ab" from "aabb" leaves "ab".
    size_t p = 0;
    while ((p = s.find(text.bytes(), p)) != std::string::npos) s.erase(p, text.length());
}

void ZnLspString::remove(size_t pos, size_t count) {
    std::string& s = m_str.str();
    if (pos >= s.size()) return;
    s.erase(pos, count);
}

char ZnLspString::getChAt(long pos) const {
    if (pos < 0 || size_t(pos) >= length()) return 0;
    return m_str.str()[size_t(pos)];
}

ZnLspString operator+(const ZnLspString& a, const ZnLspString& b) {
    ZnLspString r(a);
    r += b;
    return r;
}

ZnLspString operator+(const ZnLspString& a, const char* b) {
    ZnLspString r(a);
    r += b;
    return r;
}

namespace {
// The escape of one character code, or null when it stands as it is.
const char* escapeOf(unsigned code, char (&buf)[8]) {
    switch (code) {
    case 9: return "\\t";
    case 10: return "\\n";
    case 13: return "\\r";
    case 27: return "\\e";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default:
        // Codes 0..31 without a named escape, NUL among them, get three octal digits in the
        // caller's buffer, so the returned pointer holds only until `buf` is written again; codes
        // above 31 other than the quote and backslash return null.
        if (code <= 31) {
            std::snprintf(buf, sizeof buf, "\\%03o", code);
            return buf;
        }
        return nullptr;
    }
}
}  // namespace

// The same cases as escapeOf, byte by byte, so this is true exactly when znToEscString would
// change the text.
bool znNeedsEscape(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 31 || c == '"' || c == '\\') return true;
    }
    return false;
}

// Runs of characters that stand as they are are copied at once.
void znToEscString(const char* text, size_t length, std::string& out) {
    char buf[8];
    // Escapes make the result longer than this, so the reservation avoids regrowth only for text
    // with few of them.
    out.reserve(out.size() + length + 2);
    // `run` is where the pending unescaped stretch begins; for "a\tb", "a" is appended, then the
    // two characters of \t, run becomes 2, and the final append adds "b".
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (const char* e = escapeOf(c, buf)) {
            out.append(text + run, i - run);
            out += e;
            run = i + 1;
        }
    }
    // Flushes the stretch after the last escape; with no escapes at all this appends the whole
    // text at once.
    out.append(text + run, length - run);
}

void znToEscCADString(const wchar_t* text, JdString& out) {
    // A null pointer appends nothing; otherwise the text ends at its first NUL, so this form never
    // escapes a NUL.
    if (text) znToEscCADString(text, std::wcslen(text), out);
}

void znToEscCADString(const wchar_t* text, size_t length, JdString& out) {
    char buf[8];
    for (const wchar_t* p = text, *end = text + length; p != end; ++p) {
        // Wide codes above 31 other than the quote and backslash, 128 and up among them, are
        // copied unchanged; the ASCII escapes are widened one char at a time.
        unsigned code = static_cast<unsigned>(*p);
        if (const char* e = escapeOf(code, buf)) {
            for (const char* q = e; *q; ++q) out += static_cast<wchar_t>(*q);
        } else {
            out += *p;
        }
    }
}
