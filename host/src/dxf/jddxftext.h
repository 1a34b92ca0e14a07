// Text of drawing files: bytes of a file's encoding to host text and host
// text to UTF-8 for writing.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

// Turns the text values of one file into host text. UTF-8 files are decoded
// directly; code-page files through iconv, a single-byte page by a table
// filled once. Escapes \U+XXXX (a Unicode character) and \M+NXXXX (a
// double-byte character of Asian page N) are decoded in code-page files.
class JdDxfTextDecoder {
public:
    JdDxfTextDecoder() = default;
    ~JdDxfTextDecoder();
    JdDxfTextDecoder(const JdDxfTextDecoder&) = delete;
    JdDxfTextDecoder& operator=(const JdDxfTextDecoder&) = delete;

    // UTF-8 text, no escapes.
    void setUtf8();
    // The code page named by $DWGCODEPAGE ("ANSI_1252"); an unknown or
    // unavailable page falls back to ANSI_1252. Escapes decoded.
    void setCodePage(std::string_view dwgCodePage);

    void decode(std::string_view in, std::wstring& out) const;

private:
    void decodeBytes(std::string_view in, std::wstring& out) const;
    void decodeEscapes(std::wstring& text) const;
    // The character of a \M+ escape: page 1-5, two bytes; 0 when none.
    wchar_t asianChar(int page, unsigned bytes) const;

    enum class Mode { Utf8, SingleByte, MultiByte };
    Mode m_mode = Mode::Utf8;
    bool m_escapes = false;
    wchar_t m_table[256] = {};
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
    mutable iconv_t m_asian[5] = {reinterpret_cast<iconv_t>(-1), reinterpret_cast<iconv_t>(-1),
                                  reinterpret_cast<iconv_t>(-1), reinterpret_cast<iconv_t>(-1),
                                  reinterpret_cast<iconv_t>(-1)};
};

// Whether the bytes are valid UTF-8.
bool jdDxfIsUtf8(std::string_view bytes);
// Appends the UTF-8 form of host text (invalid characters as U+FFFD).
void jdDxfAppendUtf8(std::string& out, const std::wstring& text);
