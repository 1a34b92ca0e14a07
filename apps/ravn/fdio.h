// Writing whole buffers to file descriptors (pipes and report files of the
// batch runner and its workers).
#pragma once

#include <string>

// Writes all of `s` to `fd`, resuming after signals and short writes; false
// when the descriptor refuses it.
bool writeAll(int fd, const std::string& s);
