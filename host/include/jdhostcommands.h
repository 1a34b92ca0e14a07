// The host's own commands: what the host does when a command word typed at
// the command line names neither a LISP-defined command (C:NAME) nor a
// command a module registered. Each command is a name and a handler in one
// table; a new command is one more row there (host/src/commands).
//
// Names are matched without regard to case, and a leading '_' (untranslated
// name) or '.' (built-in version) is ignored, as for every command. Lookup
// costs one hash of the name; the table is built once, on first use.
#pragma once

// A command's handler: JdNormal when it did its work, JdError when it failed.
using JdHostCommandHandler = int (*)();

struct JdHostCommand {
    const wchar_t* name;           // upper case, as typed on the command line
    JdHostCommandHandler handler;
};

// The host command of that name; null when the host has none.
const JdHostCommand* jdhostFindCommand(const wchar_t* name);

// Whether a command asked the host to end the session (QUIT, EXIT). The
// program driving the command line checks this after every command.
bool jdhostQuitRequested();
