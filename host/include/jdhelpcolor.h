// Host help and colour choice. Without a help viewer, help requests print
// where the help would be found; without dialogs, colour choices are asked
// on the command line through the host's line input (jdedGetString).
#pragma once

#include <cstdint>

#include "jdads.h"

// Shows help: prints the help file (found on the support path when it can
// be, else as named; null or empty: the host's own help file) and the topic.
// `command` is the viewer's request ("HELP_CONTENTS", "HELP_PARTIALKEY",
// ...; null: show the topic). Answers JdNormal.
int jdedHelp(const wchar_t* file, const wchar_t* topic, const wchar_t* command);
// Remembers the help of a command function ("C:NAME") for its F1 key (a
// later call for the same name replaces it; null or empty file: the host's
// own help file). JdNormal, or JdError for an empty name.
int jdedSetFunHelp(const wchar_t* function, const wchar_t* file, const wchar_t* topic, const wchar_t* command);
// The remembered help of a function (the name ignores case): JdNormal and
// the three texts, else JdError.
int jdhostFunHelp(const wchar_t* function, const wchar_t** file, const wchar_t** topic, const wchar_t** command);

// A colour as the choosers give it: an index (0 by block, 256 by layer,
// 1-255) and, for a true colour, its 24-bit value 0xRRGGBB (else -1).
struct JdColorChoice {
    int index = 7;
    int32_t rgb = -1;
};

// Asks for a colour index: the user types a number, a colour name (red,
// yellow, green, cyan, blue, magenta, white) or, when `allowBy` is
// non-zero, bylayer or byblock; Enter keeps the current one. `colour` holds
// the current index (0-256) and receives the answer. Bad answers are asked
// again; JdCancel at the end of input; JdError for a bad current index.
int jdedSetColorDialog(int* colour, int allowBy, int currentLayerColour);
// Asks for a colour that may be a true colour: as above, and also
// "r,g,b" (each 0-255), which gives the true colour with its nearest index.
// `prompt` (null: the host's own) leads the prompt, before the choices.
int jdedSetColorPrompt(const wchar_t* prompt, JdColorChoice* colour, int allowBy);
// The same as the true-colour dialog would: `layerColour` (may be null)
// is what "bylayer" stands for, shown with the prompt.
int jdedSetColorDialogTrueColor(JdColorChoice* colour, int allowBy, const JdColorChoice* layerColour);
// The colour index nearest to a 24-bit colour (1-255) as the eye sees it
// (distance in CIE L*a*b*).
int jdutNearestColorIndex(int32_t rgb);
