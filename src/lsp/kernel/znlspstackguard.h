// The C stack guard. Evaluation recurses on the C stack (nested forms,
// user functions), so every evaluation checks the stack it has used against
// a limit instead of letting deep recursion crash the host.
//
// The outermost ZnLspStackScope of a thread's call chain records the base
// address and the budget (the thread's own stack size, less a margin for
// the host's and the built-ins' frames); inner scopes cost nothing. The
// check (znStackExhausted) is one comparison against a global and is kept
// inline here, because every function call and nested form makes it.
// While an *error* handler runs, ZnLspStackGrace grants an eighth more, so
// that a handler still runs after the stack was used up.
#pragma once

#include <cstddef>

class ZnLspErrorObjectNode;

// Marks the base of the C stack used by an evaluation; the outermost scope
// of a call chain sets it.
class ZnLspStackScope {
public:
    ZnLspStackScope();
    ~ZnLspStackScope();
    ZnLspStackScope(const ZnLspStackScope&) = delete;
    ZnLspStackScope& operator=(const ZnLspStackScope&) = delete;

private:
    bool m_outermost = false;
};

// Grants the extra stack of an error handler for its lifetime.
class ZnLspStackGrace {
public:
    ZnLspStackGrace();
    ~ZnLspStackGrace();
    ZnLspStackGrace(const ZnLspStackGrace&) = delete;
    ZnLspStackGrace& operator=(const ZnLspStackGrace&) = delete;

private:
    size_t m_saved;
};

// The lowest stack address an evaluation may reach (null: no limit yet).
extern const char* g_znStackLimit;
// Sets the stack-overflow error; returns true.
bool znStackOverflow(ZnLspErrorObjectNode& err);
// True (with the error set) when the evaluation has used up its C stack.
inline bool znStackExhausted(ZnLspErrorObjectNode& err) {
    char probe;
    const char* here = &probe;
    if (here >= g_znStackLimit) return false;
    return znStackOverflow(err);
}
