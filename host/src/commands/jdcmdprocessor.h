// The host's command processor: runs one command at a time, whether typed
// at the command line, sent by a LISP program value by value (COMMAND,
// VL-CMDF) or both in turn.
//
// Why. A command asks for values one after another (a point, a distance, a
// keyword, objects); where the values come from must not matter to it. So
// every command is a coroutine (a state machine the compiler writes) that
// suspends at each request, leaving the request (prompt, accepted kinds,
// keywords, base point) with the processor; the processor resumes it when
// one value has been read and checked against the request. The drivers:
//  - typed: the processor reads a line from the host's input (type-ahead
//    words first) for each request, showing its prompt; a value that does
//    not fit is refused with a message and asked for again (when the input
//    is a script, jdhostScriptedInput, it cancels the command instead);
//  - sent: each value a LISP program sends is fed as it comes; a value that
//    does not fit cancels the command (a script cannot answer a re-prompt).
//    When the values run out the command stays active: the next COMMAND
//    continues it, and a command still active when the LISP evaluation at
//    the console ends continues with the lines typed next;
//  - PAUSE ("\\" sent): the next value is read from the user as if typed.
// "Select objects:" requests are served by the processor itself, over as
// many inputs as the user gives (entities, sets, L, P, ALL, W and C with
// two corners, a pick), until Enter hands the whole selection over.
//
// Costs: starting a command is one hash lookup and one coroutine frame;
// each value costs its parse plus the command's own work. Nothing is
// proportional to the drawing except what a command itself walks.
//
// Events (jdeditor.h): command will start once the command is found and its
// undo step open, then exactly one of ended, cancelled (JdCancel) or failed
// (any other failure status) when it finishes, with its document locked for
// write in between; a name that is no command is told as unknown. No
// command may start from a reactor of these events.
//
// Invariants: at most one command is active; CMDACTIVE (bit 1) and CMDNAMES
// always tell the truth about it; the command's undo step is open exactly
// while it is active; a cancelled command's coroutine is destroyed at once
// (its locals released), and every selection it held is freed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jdads.h"
#include "jddbdatabase.h"
#include "jdhostcommands.h"

// What a request accepts (bits).
enum JdCmdWant : unsigned {
    kWantPoint     = 1,
    kWantDistance  = 2,      // a distance, or a point taken from the base point
    kWantAngle     = 4,      // an angle, or a point's direction from the base point
    kWantInteger   = 8,
    kWantReal      = 16,
    kWantText      = 32,     // any text (names, the words of TEXT)
    kWantEntity    = 64,     // one entity (a name, an entity selection or a pick)
    kWantSelection = 128,    // served by the processor: "Select objects:"
    kWantEnter     = 256,    // Enter (an empty value) is an answer
    kWantBlanks    = 512,    // typed text keeps its blanks (Enter alone ends it)
};

struct JdCmdRequest {
    std::wstring prompt;
    unsigned want = 0;
    // Keywords as shown: the capital letters (or the whole word when it has
    // none) are the shortest abbreviation accepted; "_Word" also matches.
    std::vector<std::wstring> keywords;
    bool hasBase = false;
    JdGePoint3d base;        // world coordinates
};

// An answer, checked against the request. Points are in world coordinates.
struct JdCmdAnswer {
    enum Kind { Enter, Point, Distance, Angle, Integer, Real, Text, Keyword, Entity, Selection, Cancel } kind = Enter;
    JdGePoint3d point;
    double number = 0.0;
    long integer = 0;
    std::wstring text;       // Text, or the keyword as listed
    JdDbObjectId entity;
    std::vector<JdDbObjectId> selection;
};

// One value as it arrives: a typed line or a record a LISP program sent.
struct JdCmdInput {
    enum Kind { Enter, Text, Point, Real, Integer, Entity, EntitySelection, SelectionSet } kind = Enter;
    std::wstring text;
    double point[3] = {0, 0, 0};   // user coordinates (Point, EntitySelection)
    double real = 0.0;
    long integer = 0;
    jds_name name = {0, 0};
};

class JdCmdContext;

// A command's coroutine. The frame is owned by the task.
class JdCmdTask {
public:
    struct promise_type {
        int status = JdNormal;
        JdCmdTask get_return_object() { return JdCmdTask(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(int s) { status = s; }
        void unhandled_exception() { status = JdError; }
    };
    JdCmdTask() = default;
    explicit JdCmdTask(std::coroutine_handle<promise_type> h) : m_h(h) {}
    JdCmdTask(JdCmdTask&& o) noexcept : m_h(o.m_h) { o.m_h = {}; }
    JdCmdTask& operator=(JdCmdTask&& o) noexcept {
        if (this != &o) { reset(); m_h = o.m_h; o.m_h = {}; }
        return *this;
    }
    ~JdCmdTask() { reset(); }
    void reset() { if (m_h) m_h.destroy(); m_h = {}; }
    bool valid() const { return bool(m_h); }
    bool done() const { return !m_h || m_h.done(); }
    void resume() { if (m_h && !m_h.done()) m_h.resume(); }
    int status() const { return m_h ? m_h.promise().status : JdError; }

private:
    std::coroutine_handle<promise_type> m_h;
};

// What a command sees: its requests and the state of the run.
class JdCmdContext {
public:
    struct Awaiter {
        JdCmdContext& ctx;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        JdCmdAnswer await_resume() const { return ctx.m_answer; }
    };
    // Asks for one value; the command resumes with an answer that fits.
    Awaiter ask(JdCmdRequest request) {
        m_request = std::move(request);
        m_waiting = true;
        return Awaiter{*this};
    }
    Awaiter ask(const wchar_t* prompt, unsigned want, std::vector<std::wstring> keywords = {}) {
        JdCmdRequest r;
        r.prompt = prompt;
        r.want = want;
        r.keywords = std::move(keywords);
        return ask(std::move(r));
    }
    Awaiter askFrom(const wchar_t* prompt, unsigned want, const JdGePoint3d& base,
                    std::vector<std::wstring> keywords = {}) {
        JdCmdRequest r;
        r.prompt = prompt;
        r.want = want;
        r.keywords = std::move(keywords);
        r.hasBase = true;
        r.base = base;
        return ask(std::move(r));
    }
    // "Select objects:" until Enter; entities on locked layers are left out
    // when `editable` is set.
    Awaiter select(bool editable = true) {
        JdCmdRequest r;
        r.prompt = L"\nSelect objects: ";
        r.want = kWantSelection | kWantEnter;
        m_editable = editable;
        return ask(std::move(r));
    }
    // What to do when the command is cancelled while waiting (a polyline
    // keeps the segments drawn so far); runs before the command's frame goes.
    void atCancel(std::function<void()> f) { m_onCancel = std::move(f); }
    // Whether the values come from a program (bad values cancel).
    bool scripted() const { return m_scripted; }
    const JdCmdRequest& request() const { return m_request; }

private:
    friend class JdCmdProcessor;
    JdCmdRequest m_request;
    JdCmdAnswer m_answer;
    bool m_waiting = false;
    bool m_scripted = false;
    bool m_editable = true;
    std::function<void()> m_onCancel;
};

// A keyword list for a request. (Written as a call: a braced list of string
// literals inside a co_await expression trips a compiler bug in g++ 12.)
template <class... Words>
std::vector<std::wstring> kw(Words... words) {
    return {std::wstring(words)...};
}

// The body of a command: a coroutine over its context.
using JdCmdBody = JdCmdTask (*)(JdCmdContext&);
