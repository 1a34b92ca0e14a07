// The batch runner's content hashes: a drawing's bytes and the program's, so
// that a re-run recognises work already done.
#pragma once

#include <string>

#include "znlspcrypto.h"

// A digest as 64 lower-case hex digits.
std::string sha256Hex(const zncrypto::Digest& digest);

// The hash of a file's content in hex; false when the file cannot be read.
bool sha256File(const std::string& path, std::string& hex);
