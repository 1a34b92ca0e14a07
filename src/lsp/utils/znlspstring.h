// The engine's own text: UTF-8 bytes with a known length, a thin class over
// the host's UTF-8 string with conversions to and from the host's wide text.
// Lengths, positions and counts are in bytes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "jdstring.h"


class ZnLspString {
public:
    ZnLspString() = default;
    ZnLspString(const char* text) : m_str(text) {}
    ZnLspString(const char* text, size_t length) : m_str(text, length) {}
    ZnLspString(const char* begin, const char* end) : m_str(begin, begin && end > begin ? size_t(end - begin) : 0) {}
    ZnLspString(const wchar_t* text, size_t length) : m_str(JdString(text, length)) {}
    explicit ZnLspString(const JdString& wide) : m_str(wide) {}
    explicit ZnLspString(std::string bytes) : m_str(std::move(bytes)) {}
    ZnLspString(const ZnLspString&) = default;
    ZnLspString(ZnLspString&&) noexcept = default;
    ZnLspString& operator=(const ZnLspString&) = default;
    ZnLspString& operator=(ZnLspString&&) noexcept = default;
    virtual ~ZnLspString() = default;

    const char* c_str() const { return m_str.c_str(); }
    const char* const_Buffer() const { return m_str.c_str(); }
    size_t length() const { return m_str.length(); }
    bool isEmpty() const { return m_str.isEmpty(); }
    std::string_view view() const { return {m_str.c_str(), m_str.length()}; }
    const std::string& bytes() const { return m_str.str(); }
    std::string& bytes() { return m_str.str(); }

    JdString ToAcCString() const { return m_str.toWide(); }

    void toUpper() { m_str.makeUpper(); }
    void toLower() { m_str.makeLower(); }

    // `count` bytes from `start`; a count that is negative as a signed 32-bit
    // value or runs past the end gives everything from `start` on.
    ZnLspString subStr(unsigned start, size_t count) const;

    ZnLspString& format(const char* fmt, ...);
    ZnLspString& formatV(const char* fmt, va_list args);

    long find(const ZnLspString& text, long from) const;
    long find(const ZnLspString& text) const { return find(text, 0); }
    long find(char ch, long from) const;
    long find(char ch) const { return find(ch, 0); }
    long rfind(const ZnLspString& text, long from) const;
    long rfind(char ch, long from) const;

    int replace(char oldCh, char newCh) { return m_str.replace(oldCh, newCh); }
    int remove(char ch) { return m_str.remove(ch); }
    // Sets the byte at `pos` and returns `pos`; -1 (and no change) past the
    // end or for a byte of 128 or more.
    long replaceAt(long pos, char ch);
    void remove(const ZnLspString& text);
    void remove(size_t pos, size_t count);
    // The byte at `pos`; 0 past the end.
    char getChAt(long pos) const;


    ZnLspString& operator+=(const ZnLspString& o) { m_str.str() += o.m_str.str(); return *this; }
    ZnLspString& operator+=(const char* text) { m_str.str() += text; return *this; }
    ZnLspString& operator+=(char ch) { m_str.str() += ch; return *this; }
    bool operator==(const ZnLspString& o) const { return m_str.str() == o.m_str.str(); }
    bool operator!=(const ZnLspString& o) const { return !(*this == o); }
    bool operator<(const ZnLspString& o) const { return m_str.str() < o.m_str.str(); }

private:
    JdUtf8String m_str;
};

ZnLspString operator+(const ZnLspString& a, const ZnLspString& b);
ZnLspString operator+(const ZnLspString& a, const char* b);

// Escaped forms of text for the quoted printed form: TAB \t, LF \n, CR \r,
// ESC \e, double quote, backslash, other codes 0..31 as a backslash and three
// octal digits (NUL too, so that the form reads back whole); everything else
// unchanged. The first form stops at a NUL; the counted form does not.
void znToEscCADString(const wchar_t* text, JdString& out);
void znToEscCADString(const wchar_t* text, size_t length, JdString& out);
// Whether any byte of the text has an escape in the printed form (control
// characters, the double quote, the backslash).
bool znNeedsEscape(const char* text, size_t length);
void znToEscString(const char* text, size_t length, std::string& out);
