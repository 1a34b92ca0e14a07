// The console's command line: what a typed line means. A line starting with
// '(' is LISP text (continued over further lines while the reader reports an
// open list or string), "!name" shows a variable's value, an empty line does
// nothing, and anything else is a command name (a blank ends the name, as on
// CAD command lines; the rest of the line is typed input of its own: its
// words answer the command's prompts, and those no prompt took run as the
// next commands).
#pragma once

#include <string>

class CZnLispEngine;

class CommandLine {
public:
    explicit CommandLine(CZnLispEngine* engine) : m_engine(engine) {}

    // Handles one typed line.
    void feed(const std::wstring& line);
    // End of input: LISP text still open is evaluated as it stands.
    void finish();
    // Drops LISP text still open (Ctrl-C at a continuation prompt).
    void discard() { m_open.clear(); }
    // 0 when no LISP text is open, else the reader's status for it: 4116 (a
    // list is open) or 4097 (a string is open).
    int openStatus() const { return m_open.empty() ? 0 : m_openStatus; }

    // Evaluates LISP text through the engine (the engine prints the result
    // or the error), then runs text the drawing queued. Answers the
    // engine's status.
    int evaluate(const std::wstring& text);
    // Whether anything typed so far failed (error, refused or unknown command).
    bool anyFailed() const { return m_failed; }
    // Whether a command (QUIT, EXIT) asked to leave: further lines are ignored.
    bool leaving() const;

private:
    void dispatch(const std::wstring& line);
    void checkOpenText();
    void runCommand(const std::wstring& name);
    void runPendingText();

    CZnLispEngine* m_engine;
    std::wstring m_open;
    int m_openStatus = 0;
    bool m_failed = false;
    bool m_runningPending = false;
};

// A text as a LISP string literal: quotes, with '"', '\' and control
// characters escaped.
std::wstring lispStringLiteral(const std::wstring& text);
