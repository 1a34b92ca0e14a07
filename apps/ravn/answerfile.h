// Typed answers read from a file (the console's and the batch worker's
// --input): each input request takes the next line.
#pragma once

#include <fstream>
#include <memory>

#include "jdhost.h"

// Answers from an --input file, one line per input request; the prompt and
// the answer are shown as if typed. A line holding only "^C" is Esc, and so
// is the end of the file (false: the request is cancelled).
JdHostInputSource answerFile(const std::shared_ptr<std::ifstream>& in);
