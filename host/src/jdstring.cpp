// The host string classes: JdString (wide), JdUtf8String and JdAnsiString.
#include "jdstring.h"

#include "jdhost_internal.h"

#include <cstring>
#include <cwchar>

using jdhost::charFold;
using jdhost::charLower;
using jdhost::charUpper;

// --- JdString ---------------------------------------------------------------------

JdString::JdString(const wchar_t* text) : m_s(text ? text : L"") {}

// A null text with any length leaves the string empty.
JdString::JdString(const wchar_t* text, size_t length) {
    if (text) m_s.assign(text, length);
}

JdString::JdString(wchar_t ch, size_t count) : m_s(count, ch) {}

JdString JdString::fromUtf8(const char* text) {
    // A null pointer gives an empty string; otherwise strlen sets the length.
    return text ? JdString(jdhost::utf8ToWide(text, std::strlen(text))) : JdString();
}

JdString JdString::fromUtf8(const char* text, size_t length) {
    return JdString(jdhost::utf8ToWide(text, length));
}

std::string JdString::toUtf8() const { return jdhost::wideToUtf8(m_s.data(), m_s.size()); }

// An index past the end reads as L'\0' instead of failing.
wchar_t JdString::getAt(size_t index) const { return index < m_s.size() ? m_s[index] : L'\0'; }

// Writes past the end are ignored, so the length never changes.
void JdString::setAt(size_t index, wchar_t ch) {
    if (index < m_s.size()) m_s[index] = ch;
}

JdString& JdString::format(const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    m_s = jdhost::formatWide(fmt, ap);
    va_end(ap);
    return *this;
}

// The caller owns args, so no va_end here.
JdString& JdString::formatV(const wchar_t* fmt, va_list args) {
    m_s = jdhost::formatWide(fmt, args);
    return *this;
}

JdString& JdString::appendFormat(const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    m_s += jdhost::formatWide(fmt, ap);
    va_end(ap);
    return *this;
}

JdString& JdString::append(const wchar_t* text) {
    if (text) m_s += text;
    return *this;
}

namespace {

// Used on a long long difference, so characters of any value compare without overflow.
int sign(long long d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Three-way comparison of two texts, character by character after `key`.
template <class Key>
int compareBy(const wchar_t* a, size_t na, const wchar_t* b, size_t nb, Key key) {
    // Compares only the common length; when that part is equal the shorter text sorts first, so
    // "ab" against "abc" gives -1.
    const size_t n = na < nb ? na : nb;
    for (size_t i = 0; i < n; ++i) {
        const long long ka = key(a[i]), kb = key(b[i]);
        if (ka != kb) return sign(ka - kb);
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

long long identity(wchar_t c) { return c; }
// Lets compareNoCase compare folded characters with the same loop that compare uses.
long long folded(wchar_t c) { return charFold(c); }

}  // namespace

int JdString::compare(const JdString& other) const {
    return compareBy(m_s.data(), m_s.size(), other.m_s.data(), other.m_s.size(), identity);
}

int JdString::compare(const wchar_t* other) const {
    if (!other) other = L"";
    return compareBy(m_s.data(), m_s.size(), other, std::wcslen(other), identity);
}

int JdString::compareNoCase(const JdString& other) const {
    return compareBy(m_s.data(), m_s.size(), other.m_s.data(), other.m_s.size(), folded);
}

int JdString::compareNoCase(const wchar_t* other) const {
    if (!other) other = L"";
    return compareBy(m_s.data(), m_s.size(), other, std::wcslen(other), folded);
}

JdString& JdString::makeUpper() {
    for (auto& c : m_s) c = charUpper(c);
    return *this;
}

JdString& JdString::makeLower() {
    for (auto& c : m_s) c = charLower(c);
    return *this;
}

JdString JdString::substr(size_t start, size_t count) const {
    // std::wstring::substr would throw for a start past the end; this returns an empty string.
    if (start >= m_s.size()) return JdString();
    return JdString(m_s.substr(start, count));
}

JdString JdString::right(size_t count) const {
    // Asking for as many characters as the string has, or more, returns the whole string.
    if (count >= m_s.size()) return *this;
    return JdString(m_s.substr(m_s.size() - count));
}

long JdString::find(wchar_t ch, size_t from) const {
    // std::wstring::find returns npos for a start past the end, which maps to -1.
    const size_t pos = m_s.find(ch, from);
    return pos == std::wstring::npos ? -1 : static_cast<long>(pos);
}

long JdString::find(const wchar_t* text, size_t from) const {
    if (!text || from > m_s.size()) return -1;
    const size_t pos = m_s.find(text, from);
    return pos == std::wstring::npos ? -1 : static_cast<long>(pos);
}

long JdString::findRev(wchar_t ch) const {
    const size_t pos = m_s.rfind(ch);
    return pos == std::wstring::npos ? -1 : static_cast<long>(pos);
}

long JdString::findRev(const wchar_t* text) const {
    if (!text) return -1;
    const size_t pos = m_s.rfind(text);
    return pos == std::wstring::npos ? -1 : static_cast<long>(pos);
}

int JdString::replace(wchar_t oldCh, wchar_t newCh) {
    int n = 0;
    for (auto& c : m_s)
        if (c == oldCh) { c = newCh; ++n; }
    return n;
}

int JdString::replace(const wchar_t* oldText, const wchar_t* newText) {
    // An empty pattern would match at every position without moving forward, so it replaces
    // nothing.
    if (!oldText || !*oldText) return 0;
    if (!newText) newText = L"";
    const size_t oldLen = std::wcslen(oldText), newLen = std::wcslen(newText);
    int n = 0;
    std::wstring out;
    size_t from = 0;
    // Matches are non-overlapping and found left to right: replacing "aa" by "b" in "aaa" gives
    // "ba" with a count of 1.
    for (size_t pos; (pos = m_s.find(oldText, from)) != std::wstring::npos; from = pos + oldLen) {
        out.append(m_s, from, pos - from);
        out.append(newText, newLen);
        ++n;
    }
    // The string is rebuilt only when something matched.
    if (n) {
        out.append(m_s, from, std::wstring::npos);
        m_s.swap(out);
    }
    return n;
}

int JdString::remove(wchar_t ch) {
    const size_t before = m_s.size();
    // std::erase returns the count removed; the count is worked out from the sizes.
    std::erase(m_s, ch);
    return static_cast<int>(before - m_s.size());
}

JdString& JdString::trimLeft(const wchar_t* chars) {
    if (!chars) chars = L" \t\r\n";
    // A string made only of trim characters gives npos and is emptied.
    const size_t pos = m_s.find_first_not_of(chars);
    m_s.erase(0, pos == std::wstring::npos ? m_s.size() : pos);
    return *this;
}

JdString& JdString::trimRight(const wchar_t* chars) {
    if (!chars) chars = L" \t\r\n";
    const size_t pos = m_s.find_last_not_of(chars);
    // npos here also means every character is a trim character, so erase(0) empties the string.
    m_s.erase(pos == std::wstring::npos ? 0 : pos + 1);
    return *this;
}

// --- JdUtf8String -----------------------------------------------------------------

JdUtf8String::JdUtf8String(const char* text) : m_s(text ? text : "") {}

// A null text leaves the string empty, as in the wide version.
JdUtf8String::JdUtf8String(const char* text, size_t length) {
    if (text) m_s.assign(text, length);
}

JdUtf8String& JdUtf8String::format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    m_s = jdhost::formatNarrow(fmt, ap);
    va_end(ap);
    return *this;
}

JdUtf8String& JdUtf8String::formatV(const char* fmt, va_list args) {
    m_s = jdhost::formatNarrow(fmt, args);
    return *this;
}

namespace {

// Maps every decodable character of UTF-8 text; other bytes are copied.
std::string mapUtf8(const std::string& text, wchar_t (*map)(wchar_t)) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        // ASCII bytes are mapped directly without decoding.
        if (p[i] < 0x80) {
            out += static_cast<char>(map(p[i]));
            ++i;
            continue;
        }
        wchar_t ch;
        bool valid;
        // utf8DecodeOne reports how many bytes it consumed; the index moves on by that count.
        const size_t n = jdhost::utf8DecodeOne(p + i, text.size() - i, ch, valid);
        if (valid) jdhost::utf8Append(out, map(ch));
        else out += static_cast<char>(p[i]);
        i += n;
    }
    return out;
}

}  // namespace

JdUtf8String& JdUtf8String::makeUpper() {
    m_s = mapUtf8(m_s, charUpper);
    return *this;
}

JdUtf8String& JdUtf8String::makeLower() {
    m_s = mapUtf8(m_s, charLower);
    return *this;
}

// Works on single bytes, not on decoded characters.
int JdUtf8String::replace(char oldCh, char newCh) {
    int n = 0;
    for (auto& c : m_s)
        if (c == oldCh) { c = newCh; ++n; }
    return n;
}

int JdUtf8String::remove(char ch) {
    const size_t before = m_s.size();
    std::erase(m_s, ch);
    return static_cast<int>(before - m_s.size());
}

// --- JdAnsiString -----------------------------------------------------------------

JdAnsiString::JdAnsiString(const char* text) : m_s(text ? text : "") {}
