// `ravn protect IN OUT`: writes the protected (enciphered) form of a LISP
// source file.
#pragma once

// Answers the exit status: 0, or 1 after a message on standard error.
int protectFile(const char* in, const char* out);
