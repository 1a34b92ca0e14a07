// Ctrl-C handling of the console (see interrupt.h).
#include "interrupt.h"

#include "jdedit.h"
#include "jdhost.h"

#include <poll.h>
#include <pthread.h>

#include <cerrno>

namespace {

volatile std::sig_atomic_t g_evaluating = 0;
volatile std::sig_atomic_t g_reading = 0;
volatile std::sig_atomic_t g_readInterrupted = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_breaks = 0;

// Gives SIGINT back its default action and raises it again.
void dieBySigint() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGINT, &dfl, nullptr);
    raise(SIGINT);
}

// A third Ctrl-C during one evaluation ends the program, for an evaluation
// that never looks at the break request.
void onSigint(int) {
    if (g_reading) {
        g_readInterrupted = 1;
    } else if (g_evaluating) {
        jdhostRequestUserBreak();
        g_breaks = g_breaks + 1;
        if (g_breaks >= 3) dieBySigint();
    } else {
        dieBySigint();
    }
}

void onSigwinch(int) { g_resized = 1; }

}  // namespace

// SIGINT is installed without SA_RESTART: a blocking call (opening a pipe
// that has no writer, reading one that stays silent) then fails with EINTR,
// and the reading code finds the break request waiting. A resize must not
// disturb any call, so SIGWINCH restarts them.
void installInterruptHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onSigint;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = onSigwinch;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
}

void interruptSignals(sigset_t& set) {
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGWINCH);
}

EvaluationScope::EvaluationScope() : m_wasEvaluating(g_evaluating) {
    if (!m_wasEvaluating) {
        jdedUsrBrk();
        g_breaks = 0;
    }
    g_evaluating = 1;
}

EvaluationScope::~EvaluationScope() { g_evaluating = m_wasEvaluating; }

ReadScope::ReadScope() : m_wasReading(g_reading) {
    g_readInterrupted = 0;
    g_reading = 1;
}

ReadScope::~ReadScope() { g_reading = m_wasReading; }

bool takeReadInterrupt() {
    if (!g_readInterrupted) return false;
    g_readInterrupted = 0;
    return true;
}

bool takeResize() {
    if (!g_resized) return false;
    g_resized = 0;
    return true;
}

// The signals stay blocked between the test of the flags and the wait, and
// ppoll unblocks them atomically, so a Ctrl-C cannot slip in between.
int waitForInput(int fd) {
    sigset_t block, old;
    interruptSignals(block);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    int answer = 0;
    if (!g_readInterrupted && !g_resized) {
        struct pollfd p {fd, POLLIN, 0};
        const int n = ppoll(&p, 1, nullptr, &old);
        answer = n > 0 ? 1 : (n < 0 && errno == EINTR ? 0 : -1);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return answer;
}
