// The LISP debugger: break on error, breakpoints, stepping and watches,
// driven by typed commands at a nested prompt.
//
// Design note.
//
// Why. A failing program used to leave one error line. The debugger stops
// it where it failed (or where the user asked) and opens a nested prompt in
// that context: the call stack with each call's arguments and source line,
// any expression evaluated with a chosen call's bindings in place, and the
// way on (continue, continue with a value for the failing form, step,
// abort to the top level).
//
// Hooks. The evaluator reaches the debugger at four kinds of places, on all
// three evaluation paths (the interpreter, the compiled function bodies,
// the compiled-module interpreter):
//  - a call of a user or compiled function (ZnLspDebugCall: pushes a frame);
//  - the start of the body, once the parameters are bound (znDebugEnterBody:
//    function breakpoints, stepping into a call);
//  - every form of a body (znDebugRunForm: line breakpoints, stepping,
//    watches, the last value; the module interpreter runs a debugging
//    variant of its loop that stops at the start of each source line);
//  - a failing form, on the cold path that already notes where an error
//    arose (znDebugOnFailure: break on error, continue with a value).
// Each hook is one test of g_znDebugHooks, a global word that is zero while
// the debugger and the node tracking are off: the cost when off is that one
// predictable branch at each place (the leak detector adds one test of its
// own flag where a node is made, znlspleaks.h). Measured in instructions on
// the fib, tak and cons-loop benchmarks, the debugger switched off costs
// between -4% and +4% against the engine without it (code layout moves
// more than the tests themselves).
//
// Frames. A frame (ZnLspDebugFrame) lives on the C++ stack of the call it
// describes and is linked to the one below; frames are only made while the
// hooks are on, so calls already running when the debugger was switched on
// have none. A frame knows the call's binding frame, through which the
// nested prompt undoes the bindings of the calls above the selected one for
// the time of an evaluation (and puts them back after it).
//
// Cost when on: a call pushes and pops a frame (a few stores); a body form
// costs one call into the debugger before and one after it; a break is
// interactive. Breakpoints and watches are short lists, searched linearly.
//
// Invariants. The hooks never run while the nested prompt is evaluating a
// line of its own (the prompt suspends them): an error there is shown at
// the prompt and does not open another break. A frame is popped by the
// destructor of the ZnLspDebugCall that pushed it, on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "znlspnode.h"

class ZnLspEnv;
class ZnLspBindingFrame;

// Bits of g_znDebugHooks.
enum : unsigned {
    kZnDebugOnError = 1u,       // break when an error arises
    kZnDebugBreakpoints = 2u,   // breakpoints are set
    kZnDebugStepping = 4u,      // a step command is in progress
    kZnDebugWatches = 8u,       // watched variables
    kZnDebugTracking = 16u,     // node tracking: allocation sites follow the frames
};
extern unsigned g_znDebugHooks;

// One call as the debugger sees it.
struct ZnLspDebugFrame {
    const char* name;               // the function's name
    const ZnLspArgument* args;      // its arguments (borrowed)
    ZnLspBindingFrame* bindings;    // set once its parameters are bound
    ZnLspEnv* env;
    const ZnLspNode* form;          // the body form being evaluated
    int file;                       // source file number and line of that form
    int line;
    long mark;                      // a compiled module's last instruction reported
    size_t depth;                   // 1 for the outermost frame
    ZnLspDebugFrame* outer;
};

void znDebugPushFrame(ZnLspDebugFrame& frame, const char* name, const ZnLspArgument& args, ZnLspEnv& env);
void znDebugPopFrame(ZnLspDebugFrame& frame);

// The frame of one call, pushed while the hooks are on.
class ZnLspDebugCall {
public:
    ZnLspDebugCall(const char* name, const ZnLspArgument& args, ZnLspEnv& env) {
        if (__builtin_expect(g_znDebugHooks != 0, 0)) {
            znDebugPushFrame(m_frame, name, args, env);
            m_pushed = true;
        }
    }
    ~ZnLspDebugCall() {
        if (__builtin_expect(m_pushed, 0)) znDebugPopFrame(m_frame);
    }
    ZnLspDebugCall(const ZnLspDebugCall&) = delete;
    ZnLspDebugCall& operator=(const ZnLspDebugCall&) = delete;

private:
    ZnLspDebugFrame m_frame;
    bool m_pushed = false;
};

// The body of the innermost call starts: its bindings are in place. False
// (with the error set) when the user aborted at a break there.
bool znDebugEnterBody(ZnLspBindingFrame& bindings, ZnLspEnv& env, ZnLspErrorObjectNode& err);

// Before and after one body form (`form` may be null for a compiled module,
// which gives the source position and the instruction index `insn` only).
// Before: false with the error set when the user aborted. After: the form's
// value, passed through (a failure included).
bool znDebugBeforeForm(const ZnLspNode* form, int file, int line, ZnLspEnv& env, ZnLspErrorObjectNode& err,
                       long insn = -1);
ZnLspNode* znDebugAfterForm(ZnLspNode* value, ZnLspEnv& env, ZnLspErrorObjectNode& err);

// Evaluates one body form under the debugger.
template <class Eval>
ZnLspNode* znDebugRunForm(const ZnLspNode* form, ZnLspEnv& env, ZnLspErrorObjectNode& err, Eval eval) {
    const ZnLspSrcPos pos = form->getPos(0);
    if (!znDebugBeforeForm(form, pos.extra, pos.line, env, err)) return nullptr;
    return znDebugAfterForm(eval(), env, err);
}

// A form failed (the error is set): breaks when break-on-error is on and
// this error has not been offered yet. Returns the value the user gave the
// form to continue with (the error then cleared), else null. `resumable`:
// the failing place can take such a value; `form` null: a compiled module's
// place, given by `file` and `line`.
ZnLspNode* znDebugOnFailure(const ZnLspNode* form, int file, int line, ZnLspEnv& env, ZnLspErrorObjectNode& err,
                            bool resumable = true);

// Switches and lists, for the built-ins and the console.
bool znDebugOnError();
void znDebugSetOnError(bool on);
// Function breakpoints by upper-case name; line breakpoints by file name
// (compared without folder and case) and line. True when it was new.
bool znDebugAddFunctionBreak(const std::string& name);
bool znDebugAddLineBreak(const std::string& file, int line);
// Removes the breakpoints matching (all when `name` is empty and `line` 0):
// the number removed.
size_t znDebugRemoveBreaks(const std::string& name, int line);
bool znDebugAddWatch(ZnLspSymbolNode* sym);
size_t znDebugRemoveWatches(const ZnLspSymbolNode* sym);   // null: all
// The innermost frame (null when none): the site of node allocations.
const ZnLspDebugFrame* znDebugTopFrame();
// Node tracking follows the frames: switched by the leak detector.
void znDebugSetTracking(bool on);
// An evaluation of the host's came back to the top level: a step still
// pending ends with it.
void znDebugEndOfEvaluation();
// Drops the debugger's state (module unload).
void znDebugReset();
