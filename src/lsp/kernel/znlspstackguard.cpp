// The C stack guard: how much stack an evaluation may use, measured from
// the outermost evaluation scope of the current thread.
#include "znlspstackguard.h"

#include <pthread.h>
#include <sys/resource.h>

#include <string>

#include "znlsperror.h"

namespace {
const char* g_stackBase = nullptr;
size_t g_stackBudget = 0;
// Stack granted on top of the budget while an *error* handler runs, so that
// a handler can still run after the stack was used up.
size_t g_stackGrace = 0;

// The stack the current thread may use: its own size (the host may run LISP
// on a thread with a large stack), else the process's stack limit.
size_t stackBudget() {
    size_t limit = 8u << 20;
    struct rlimit rl;
    if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) limit = size_t(rl.rlim_cur);
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0 && size > 0) limit = size;
        pthread_attr_destroy(&attr);
    }
    if (limit > (size_t(1) << 30)) limit = size_t(1) << 30;
    // Keep a generous margin for the host's frames and for the built-ins.
    return limit > (2u << 20) ? limit - (limit / 4 > (1u << 20) ? limit / 4 : (1u << 20)) : limit / 2;
}

void updateLimit() {
    g_znStackLimit = g_stackBase ? g_stackBase - (g_stackBudget + g_stackGrace) : nullptr;
}
}  // namespace

// The stack grows downwards on every platform the engine runs on.
const char* g_znStackLimit = nullptr;

ZnLspStackScope::ZnLspStackScope() {
    if (!g_stackBase) {
        char probe;
        g_stackBase = &probe;
        g_stackBudget = stackBudget();
        updateLimit();
        m_outermost = true;
    }
}

ZnLspStackScope::~ZnLspStackScope() {
    if (m_outermost) {
        g_stackBase = nullptr;
        updateLimit();
    }
}

bool znStackOverflow(ZnLspErrorObjectNode& err) {
    err.SetMessage(MSG_STACK_OVERFLOW);
    return true;
}

ZnLspStackGrace::ZnLspStackGrace() : m_saved(g_stackGrace) {
    if (!g_stackGrace) g_stackGrace = g_stackBudget / 8;
    updateLimit();
}

ZnLspStackGrace::~ZnLspStackGrace() {
    g_stackGrace = m_saved;
    updateLimit();
}
