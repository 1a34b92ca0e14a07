// What the input requests share (see jdeduserinput.h): the pending control,
// keyword matching, reading an answer line and refusing one.
#pragma once

#include <string>

#include "jdedmessages.h"

namespace jdinput {

// The pending control of jdedInitGet.
struct Control {
    int bits = 0;
    std::wstring keywords;
};
// Takes the pending control, leaving none.
Control takeControl();

// The keyword of `keywords` that `typed` names (its global form when the
// list has them); false when none does.
bool matchKeyword(const std::wstring& keywords, const std::wstring& typed, std::wstring& out);

// Reads one answer after `prompt`: false for Esc ("^C" alone on the line)
// or the end of input. The line end is removed.
bool readAnswer(const std::wstring& prompt, std::wstring& line);
// Shows a refusal on a line of its own before `prompt` is asked again.
void refuse(JdInputMessage m, const std::wstring& prompt);
// Hands `text` out as the typed keyword: JdKeyword.
int answerKeyword(const std::wstring& text);

// Blanks removed at both ends.
std::wstring trimmed(const std::wstring& s);

// LASTPOINT, and setting it.
void lastPoint(double out[3]);
void setLastPoint(const double p[3]);

}  // namespace jdinput
