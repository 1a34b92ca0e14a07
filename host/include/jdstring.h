// Host platform strings: the wide string `JdString` used at every host call,
// and the 8-bit strings `JdUtf8String` (UTF-8 text) and `JdAnsiString` (text
// in the host's ANSI code page, which on this platform is UTF-8).
//
// Conversions between UTF-8 and wide text are lossless: a byte that is not
// part of a valid UTF-8 sequence becomes the wide character U+DC00 + byte and
// turns back into that byte, so arbitrary bytes survive a round trip.
//
// Formatting follows the host's conventions, independent of the C locale:
//  - in wide formats (`JdString::format`) "%s" takes `const wchar_t*` and
//    "%hs" takes a UTF-8 `const char*`; "%c" takes a wide character;
//  - in narrow formats (`JdUtf8String::format`) "%s" takes `const char*` and
//    "%ls" takes `const wchar_t*`;
//  - both accept the flags, width, precision and the length modifiers
//    h, hh, l, ll, z, j and "I64" (64-bit), and the conversions
//    d i u o x X c s p f F e E g G a A and "%%".
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

class JdString {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    JdString() = default;
    JdString(const wchar_t* text);                 // null gives the empty text
    JdString(const wchar_t* text, size_t length);
    JdString(wchar_t ch, size_t count);
    explicit JdString(std::wstring text) : m_s(std::move(text)) {}

    // UTF-8 to wide and back (lossless, see above).
    static JdString fromUtf8(const char* text);
    static JdString fromUtf8(const char* text, size_t length);
    std::string toUtf8() const;

    const wchar_t* kwszPtr() const { return m_s.c_str(); }   // never null
    const wchar_t* c_str() const { return m_s.c_str(); }
    const std::wstring& str() const { return m_s; }
    std::wstring& str() { return m_s; }
    size_t length() const { return m_s.size(); }
    bool isEmpty() const { return m_s.empty(); }
    void clear() { m_s.clear(); }

    wchar_t getAt(size_t index) const;             // 0 past the end
    void setAt(size_t index, wchar_t ch);          // ignored past the end

    // Replace the contents with formatted text.
    JdString& format(const wchar_t* fmt, ...);
    JdString& formatV(const wchar_t* fmt, va_list args);
    JdString& appendFormat(const wchar_t* fmt, ...);

    JdString& append(const JdString& other) { m_s += other.m_s; return *this; }
    JdString& append(const wchar_t* text);
    JdString& append(wchar_t ch) { m_s += ch; return *this; }
    JdString& operator+=(const JdString& other) { return append(other); }
    JdString& operator+=(const wchar_t* text) { return append(text); }
    JdString& operator+=(wchar_t ch) { return append(ch); }
    friend JdString operator+(const JdString& a, const JdString& b) { JdString r(a); r += b; return r; }

    // Three-way comparisons by character code, and ignoring case.
    int compare(const JdString& other) const;
    int compare(const wchar_t* other) const;
    int compareNoCase(const JdString& other) const;
    int compareNoCase(const wchar_t* other) const;
    bool operator==(const JdString& o) const { return m_s == o.m_s; }
    bool operator!=(const JdString& o) const { return m_s != o.m_s; }
    bool operator<(const JdString& o) const { return m_s < o.m_s; }

    // Case mapping covers ASCII, Latin-1, Latin Extended, Greek and Cyrillic.
    JdString& makeUpper();
    JdString& makeLower();

    // `count` characters from `start` (clamped to the text); npos: to the end.
    JdString substr(size_t start, size_t count = npos) const;
    JdString left(size_t count) const { return substr(0, count); }
    JdString right(size_t count) const;

    // Position of the first match at or after `from`, or -1.
    long find(wchar_t ch, size_t from = 0) const;
    long find(const wchar_t* text, size_t from = 0) const;
    long find(const JdString& text, size_t from = 0) const { return find(text.kwszPtr(), from); }
    // Position of the last match, or -1.
    long findRev(wchar_t ch) const;
    long findRev(const wchar_t* text) const;

    // Replace every occurrence; return how many were replaced.
    int replace(wchar_t oldCh, wchar_t newCh);
    int replace(const wchar_t* oldText, const wchar_t* newText);
    // Remove every occurrence of a character; return how many were removed.
    int remove(wchar_t ch);
    JdString& trimLeft(const wchar_t* chars = L" \t\r\n");
    JdString& trimRight(const wchar_t* chars = L" \t\r\n");
    JdString& trim(const wchar_t* chars = L" \t\r\n") { trimRight(chars); return trimLeft(chars); }

private:
    std::wstring m_s;
};

// UTF-8 text with a known length; the data pointer is never null.
class JdUtf8String {
public:
    JdUtf8String() = default;
    JdUtf8String(const char* text);                // null gives the empty text
    JdUtf8String(const char* text, size_t length);
    explicit JdUtf8String(std::string text) : m_s(std::move(text)) {}
    explicit JdUtf8String(const JdString& wide) : m_s(wide.toUtf8()) {}

    const char* kszPtr() const { return m_s.c_str(); }
    const char* c_str() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }
    std::string& str() { return m_s; }
    size_t length() const { return m_s.size(); }
    bool isEmpty() const { return m_s.empty(); }
    JdString toWide() const { return JdString::fromUtf8(m_s.data(), m_s.size()); }

    JdUtf8String& format(const char* fmt, ...);
    JdUtf8String& formatV(const char* fmt, va_list args);

    // Case mapping of the characters of the text (not only ASCII); bytes
    // that are not valid UTF-8 are left alone.
    JdUtf8String& makeUpper();
    JdUtf8String& makeLower();

    int replace(char oldCh, char newCh);
    int remove(char ch);

private:
    std::string m_s;
};

// Text in the host's ANSI code page. On this platform the code page is UTF-8;
// bytes that are not valid UTF-8 convert losslessly as described above.
class JdAnsiString {
public:
    JdAnsiString() = default;
    JdAnsiString(const char* text);
    JdAnsiString(const char* text, size_t length) : m_s(text ? std::string(text, length) : std::string()) {}
    explicit JdAnsiString(const JdString& wide) : m_s(wide.toUtf8()) {}

    const char* kszPtr() const { return m_s.c_str(); }
    size_t length() const { return m_s.size(); }
    JdString toWide() const { return JdString::fromUtf8(m_s.data(), m_s.size()); }
    // The text as UTF-8 bytes.
    const std::string& utf8() const { return m_s; }

private:
    std::string m_s;
};
