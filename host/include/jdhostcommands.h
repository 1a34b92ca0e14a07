// The host's own commands: what the host does when a command word typed at
// the command line names neither a LISP-defined command (C:NAME) nor a
// command a module registered. Each command is a row of one table (a group
// of rows per file under host/src/commands): its name and its
// implementation, either a plain handler that reads its own input or a
// body run by the command processor (host/src/commands/jdcmdprocessor.h),
// which asks for each value through the processor so that it runs alike
// when typed and when sent by COMMAND.
//
// Names are matched without regard to case, and a leading '_' (untranslated
// name) or '.' (built-in version) is ignored, as for every command. Lookup
// costs one hash of the name; the table is built once, on first use.
#pragma once

#include <string>

// A command's handler: JdNormal when it did its work, JdError when it failed.
using JdHostCommandHandler = int (*)();
class JdCmdTask;
class JdCmdContext;
using JdHostCommandBody = JdCmdTask (*)(JdCmdContext&);

// Row flags.
enum JdHostCommandFlags : unsigned {
    kJdCmdNoUndoStep = 1,   // the command is not a step of its own (UNDO, U, OPEN, NEW)
};

struct JdHostCommand {
    const wchar_t* name;           // upper case, as typed on the command line
    JdHostCommandHandler handler;  // a plain handler, or
    JdHostCommandBody body = nullptr;   // a body run by the command processor
    unsigned flags = 0;
};

// The host command of that name; null when the host has none.
const JdHostCommand* jdhostFindCommand(const wchar_t* name);

// Whether a command asked the host to end the session (QUIT, EXIT). The
// program driving the command line checks this after every command.
bool jdhostQuitRequested();

// Runs a host command typed at the command line: its values are read from
// the line's type-ahead words, then from the host's input, until it ends
// (JdNormal), fails (JdError) or the input is cancelled or ends (JdCancel).
// An unknown name prints the host's message and answers JdRejected.
int jdhostRunCommand(const wchar_t* name);
// Whether a command is active (left waiting by a program's COMMAND).
bool jdhostCommandActive();
// Serves the active command from the host's input until it ends, as when
// typed (JdNormal at once when none is active).
int jdhostContinueCommand();
// One typed line as the active command's next value: JdNormal when taken,
// JdRejected when refused (the reason is printed; the command still waits)
// or when no command is active.
int jdhostCommandInput(const wchar_t* line);
// The prompt of the value the active command waits for (empty: none).
std::wstring jdhostCommandPrompt();
// Cancels the active command, if any.
void jdhostCancelCommand();
// The version last given to jdedInitCommandVersion (for tests).
int jdhostCommandVersion();
