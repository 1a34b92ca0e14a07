// Every text the host's screen, help and colour services show on the command
// line, in one table (formats as jdutPrintf reads them).
#pragma once

namespace jddisplay {

inline constexpr const wchar_t* kAlert = L"\n** Alert ** %s\n";
inline constexpr const wchar_t* kHelpFile = L"\nHelp: %s";
inline constexpr const wchar_t* kHelpFileMissing = L"\nHelp: %s (not found on the support path)";
inline constexpr const wchar_t* kHelpTopic = L", topic \"%s\"";
inline constexpr const wchar_t* kHelpCommand = L" [%s]";
inline constexpr const wchar_t* kHelpEnd = L"\n";
// The host's own help file, when a request names none.
inline constexpr const wchar_t* kDefaultHelpFile = L"ravn.chm";

inline constexpr const wchar_t* kColorPrompt = L"\nEnter a colour";
inline constexpr const wchar_t* kColorChoicesIndex = L" [1-255, red ... white%s]";
inline constexpr const wchar_t* kColorChoicesTrue = L" [1-255, red ... white, r,g,b%s]";
inline constexpr const wchar_t* kColorChoicesBy = L", bylayer, byblock";
inline constexpr const wchar_t* kColorByLayerIs = L" (bylayer is %s)";
inline constexpr const wchar_t* kColorCurrent = L" <%s>: ";
inline constexpr const wchar_t* kColorBad = L"\nNot a colour: %s\n";
inline constexpr const wchar_t* kColorByLayer = L"bylayer";
inline constexpr const wchar_t* kColorByBlock = L"byblock";

}  // namespace jddisplay
