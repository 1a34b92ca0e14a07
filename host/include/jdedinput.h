// The editor's pending input text: what a host call that answered JdKeyword
// hands back (a keyword typed at a prompt, the name of a block definition
// that entity making completed).
#pragma once

// Copies the pending text (at most `length` characters including the
// terminator): JdNormal, or JdError when it does not fit or nothing is
// pending.
int jdedGetInput(wchar_t* result, int length);

// Host side: sets the pending text (null clears it).
void jdhostSetPendingInput(const wchar_t* text);
