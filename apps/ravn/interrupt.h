// Ctrl-C in the console: while an evaluation runs it asks the engine to stop
// (the host's user break); while the console reads a line it abandons that
// line; otherwise it ends the program as usual.
#pragma once

#include <csignal>

// Installs the SIGINT (and SIGWINCH) handlers.
void installInterruptHandlers();
// The signals the console handles. The session's thread is the only one
// that leaves them unblocked, so that they always interrupt its waits.
void interruptSignals(sigset_t& set);

// Marks an evaluation in progress; a break left over from before is dropped.
class EvaluationScope {
public:
    EvaluationScope();
    ~EvaluationScope();
    EvaluationScope(const EvaluationScope&) = delete;
    EvaluationScope& operator=(const EvaluationScope&) = delete;

private:
    std::sig_atomic_t m_wasEvaluating;
};

// Marks a line being read from the terminal: Ctrl-C then only sets the flag
// that takeReadInterrupt() answers (and consumes).
class ReadScope {
public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    std::sig_atomic_t m_wasReading;
};
bool takeReadInterrupt();
bool takeResize();

// Waits until `fd` can be read: 1; 0 when a Ctrl-C or a terminal resize
// came first (see the flags above); -1 when the wait failed.
int waitForInput(int fd);
