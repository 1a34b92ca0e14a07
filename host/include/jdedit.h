// Host editor services used by the engine: system variables, the user-break
// poll, file search and command-line input.
#pragma once

#include <csignal>

#include "jdads.h"

// System variables. jdedGetVar fills `result` (any previous string is not
// freed; strings it stores are freed with the record). Names ignore case.
int jdedGetVar(const wchar_t* name, resbuf* result);
// JdNormal, JdRejected for a read-only variable, a value of the wrong kind
// or out of range, JdError for an unknown name.
int jdedSetVar(const wchar_t* name, const resbuf* value);

// 1 once when the user asked to interrupt the running evaluation (the
// request is consumed), else 0.
int jdedUsrBrk();
// The pending-break flag itself, for a caller that polls in a tight loop:
// non-zero while a break is pending. It stays valid for the process's life.
// The poll reads it and calls jdedUsrBrk() only when it is set (which
// consumes the request as usual); it never writes the flag.
const volatile std::sig_atomic_t* jdedUsrBrkFlag();

// Searches the current folder, then the support path (the console's setting,
// then the folders of the environment variable RAVN_SUPPORT, separated by
// ':'), for `name`; an absolute name is tested as is. Backslashes in the
// name count as '/', and a leading "~/" names the home folder. On success
// writes the full path (at most `length` characters including the
// terminator) and answers JdNormal, else JdError.
int jdedFindFile(const wchar_t* name, wchar_t* result, int length);

// Adds a folder at the end of the support path (the one jdedFindFile
// searches), unless it is there already. A relative folder is taken from
// the current folder. JdNormal when the folder is on the path afterwards,
// JdError when it is not an existing folder (or its name holds ':', the
// path's separator).
int jdedAddSupportPath(const wchar_t* folder);

// Reads one line of user input after showing `prompt` (may be null).
// `cronly` non-zero: blanks are part of the text (only Enter ends it).
// JdNormal with the text, JdCancel when input was cancelled or ended.
int jdedGetString(int cronly, const wchar_t* prompt, wchar_t* result, int length);

// The dialog flag for the next user-input function (INITDIA): non-zero asks
// it to show its dialog. The stand-in host has no dialogs and only keeps the
// flag (jdhostInitDialogFlag). Answers JdNormal.
int jdedInitDialog(int dialog);

// Starts the program `application` (found on PATH) with the words of
// `arguments` (split at blanks and tabs; no shell parses them) and does not
// wait for it. Answers the process id, or 0 when it could not be started.
int jdedStartApp(const wchar_t* application, const wchar_t* arguments);
