// Helpers shared by the stand-in host's own sources: the lossless UTF-8
// codec, character case mapping, and access to the console's output, input
// and break state. Not part of the host's public interface.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace jdhost {

// Decodes one character from `p` (at most `avail` bytes; a NUL-terminated
// text may pass SIZE_MAX, since decoding never reads past a NUL). Returns the
// bytes consumed (at least 1) and stores the character, or U+DC00 + byte for
// a byte that does not start a valid sequence (then `valid` is false).
size_t utf8DecodeOne(const unsigned char* p, size_t avail, wchar_t& ch, bool& valid);
// Appends the UTF-8 form of `ch`; U+DC80..U+DCFF become the single byte they
// stand for, characters with no UTF-8 form become U+FFFD.
void utf8Append(std::string& out, wchar_t ch);
// Length in bytes of the UTF-8 form of `ch` as written by utf8Append.
size_t utf8Length(wchar_t ch);

std::wstring utf8ToWide(const char* text, size_t length);
std::string wideToUtf8(const wchar_t* text, size_t length);

// Simple (one-to-one) case mappings, independent of the C locale.
wchar_t charUpper(wchar_t ch);
wchar_t charLower(wchar_t ch);
// The key used by comparisons that ignore case.
inline wchar_t charFold(wchar_t ch) { return charLower(charUpper(ch)); }

// The printf-style formatters of the host strings (rules in jdstring.h).
std::wstring formatWide(const wchar_t* fmt, va_list args);
std::string formatNarrow(const char* fmt, va_list args);

// Upper-cases ASCII letters only (system-variable names and the like).
std::wstring asciiUpper(const wchar_t* text);

// Hands UTF-8 text to the current output sink.
void writeOutput(const std::string& utf8);
// Reads one line through the current input source; false at end of input.
bool readLine(const std::wstring& prompt, std::wstring& line);
// 1 once after a break request, else 0.
int consumeUserBreak();
void noteAssert();
// Whether jdedFindFile looks in the current folder before the support path
// (off while a drawing's start-up runs under JdHostStartup::SupportPathOnly).
bool findInCurrentFolder();
void setFindInCurrentFolder(bool on);

}  // namespace jdhost
