// Control of the stand-in host by its own programs (the console and the test
// drivers): where command-line output goes, scripted input, user breaks, the
// support path and the host's own access to system variables. The engine
// never calls these.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct resbuf;

// Command-line output, as UTF-8. The default sink writes to standard output.
using JdHostOutputSink = std::function<void(const char* utf8, size_t length)>;
void jdhostSetOutputSink(JdHostOutputSink sink);
void jdhostResetOutputSink();

// Line input for jdedGetString and friends: returns false at end of input.
using JdHostInputSource = std::function<bool(const std::wstring& prompt, std::wstring& line)>;
void jdhostSetInputSource(JdHostInputSource source);

// The rest of the line typed after a command's name: the command's input
// requests take its words, one per request, before the input source is
// asked (each shown after its prompt, as if typed there); LISP text or a
// "!name" ends the words. The text is not copied: it must stay valid until
// jdhostTakeTypeAhead, which ends the type-ahead and answers how many of
// its characters the requests took.
void jdhostSetTypeAhead(const wchar_t* text, size_t length);
size_t jdhostTakeTypeAhead();

// Whether the input source is a script (piped lines, an answers file)
// rather than a person: a command refuses a value that does not fit by
// cancelling then, since a script cannot answer a second prompt; a person
// is asked again. Initially false.
void jdhostSetScriptedInput(bool scripted);
bool jdhostScriptedInput();

// Asks the running evaluation to stop (safe to call from a signal handler).
void jdhostRequestUserBreak();

// The console's support-path setting (folders separated by ':').
void jdhostSetSupportPath(const std::wstring& path);
std::wstring jdhostSupportPath();

// The flag last passed to jdedInitDialog (initially 0).
int jdhostInitDialogFlag();

// Failed assertions so far (tests check that none happened).
size_t jdhostAssertCount();

// Sets a system variable as the host itself does: read-only variables and
// range limits do not apply, the value kind still must fit (JdNormal,
// JdRejected, JdError for an unknown name). A value of type 5000 (none)
// restores the variable's default; a dynamic variable (DATE, CDATE,
// MILLISECS, ...) given a value keeps it until then.
int jdhostSetVarForce(const wchar_t* name, const resbuf* value);
// Restores every system variable to its default.
void jdhostResetSysVars();
