// Compiled function bodies: each user function's body turned once into a
// tree of pre-resolved operations, cached on the function.
//
// Why. The interpreter rediscovers the shape of every form each time it is
// evaluated: it looks at the head, asks whether it names a special form,
// builds an argument vector of unevaluated forms for it, dispatches through
// the special form's handler, re-checks argument counts, and walks a body
// through the list storage. A function body is evaluated many times with the
// same shape, so that work is done once here, at the function's first call
// (an anonymous function's second, see ZnLspEvalMode), and the body then
// runs as a tree of ZnLspCode nodes, one indirect call per node.
//
// What is resolved, and what is not. The language binds dynamically (a
// callee sees its caller's locals through the symbols' own value cells), so
// variables are NOT resolved to slots: a variable reads its symbol's value
// cell, exactly as the interpreter does. What is fixed at compile time:
//  - the special forms, by the head symbol's registered form (the node kinds
//    below); a form with the wrong shape for its special form (IF with four
//    arguments, SETQ of a number, ...) is left to the interpreter (Form),
//    which reports the exact error;
//  - literals (numbers, strings, nil, quoted data), returned as they are;
//  - for a call whose head named a built-in when compiled: that built-in's
//    table entry, with the argument count checked against it once. At run
//    time, after the arguments are evaluated (they may reassign the head),
//    the head's current value is compared with that entry; on a match the
//    handler is called directly with the arguments in place, otherwise the
//    call takes the general path (so redefining CAR, or binding a parameter
//    named LIST, needs no invalidation);
//  - user functions: parameter and local symbols, checked once (the binding
//    plan).
// Everything observable goes the interpreter's way: arguments before the
// head, the stack guard at every list form, the user-break poll in loops
// and every 256 calls, the failing form noted for the error location at the
// same places, error processing (a user *error* sees the failing call's
// locals) before the bindings are undone, the list depth of the trace.
//
// Node kinds (the operands a later translator into this tree must supply):
//  Const    form: a self-evaluating atom or a quoted datum, returned as is
//  Var      sym: the symbol's current value
//  Form     form: anything else, evaluated by the interpreter
//  Call     sym: head, def: the built-in it named when compiled (or null:
//           then run as a user-function call, see below), kids: argument
//           expressions. A call of one of the commonest built-ins with the
//           count its fast case covers runs as a primitive
//           (znlspprimitives.h): its own routine, the fast case computed in
//           place, the handler for everything else
//  If       kids: test, then [, else]
//  Cond     kids: test and body (Body or null: the test's value) per clause;
//           a null test ends COND with nil (an empty clause)
//  Setq     syms[i] receives kids[i], in order; a kid that computes from
//           syms[i]'s own value ((1+ v), (cdr v), (cons e v), ...) may
//           update that value in place (znBindInPlace)
//  While    kids: test, body forms
//  Repeat   kids: count, body forms
//  Foreach  sym: loop symbol, kids: list expression, body forms; aux: the
//           list expression's form (named by the type error)
//  Progn, And, Or   kids: the forms
//  Body     kids: the forms of a function body or a COND clause body, with
//           the body rules (null kid: an atom skipped in non-last position;
//           DotInBody: a misplaced dot)
//
// Every node has two routines: `exec` gives its value, `test` its truth
// (1, 0, or -1 on failure). IF, COND (a clause with a body), WHILE and OR
// take the test, so a variable is tested in place (no reference), and a
// comparison primitive, NULL, EQ, ZEROP or MINUSP makes no T or nil node;
// the other kinds' test runs `exec` and drops the value.
//
// Cost. Compiling is linear in the body's size: one node of about 100 bytes
// (plus its list of children) per form. Running a node is one indirect call
// through its `exec`; a Var or Const operand costs no call at all; a call of
// a built-in costs one comparison more than its handler (no argument count
// check, arguments of up to three placed straight into the vector); a
// primitive of variables and literals about 30 instructions besides the
// making of its result (in fib, IF, its test, the arithmetic and the making
// of the numbers take about 175 of the 470 instructions a call took before
// the direct user calls below). Calls of a tree check its epoch (one
// comparison). SETQ stores every value but the last without reference
// traffic; SETQ of one and of two variables have routines of their own
// (about 25 and 40 instructions besides their values, most of it the
// release of the old values and the stack guard).
//
// Loops. WHILE, REPEAT and FOREACH poll the user break once per iteration
// as an inline load of the host's pending-break flag (jdedUsrBrkFlag): the
// host is called, and the request consumed, only when it is set, so the
// poll points are the interpreter's. Each body form is run through its own
// routine (the debugger's step only while its hooks are on, tested per
// form) and the last value is kept in a plain pointer, released before the
// next form runs (so that the loop never holds a variable's value while a
// body form assigns it: the in-place assignments of znlspprimitives.h need
// the variable to hold its value alone). A WHILE whose test
// is a variable tests it in place. The loop's own work per iteration is
// about 15 instructions (WHILE) to 25 (FOREACH, which reads its element
// by index: the body may extend the list's storage and move its arrays, so
// no pointer into them is kept across the body). Per element of the
// benchmarks at n=100000 (instructions, start-up taken out): cons-loop
// about 683 (754 before), cdr-walk about 969 (1085 before), mapcar about
// 945 (1016 before).
//
// User-function calls. A Call node whose head named no built-in when
// compiled runs execUserCallN: its arguments (up to six) are evaluated into
// a small array on the C stack; if the head then holds a DEFUN (or a list
// function) whose tree is ready() and the debugger's hooks are off, the
// tree is called directly (ZnLspTreeCall): the poll of the user break, the
// argument count against the plan, each parameter's value cell swapped with
// its argument (the reference taken over, the old content kept in an array
// of the same frame), the body (a one-form body without the body loop),
// the error processing while the bindings are in place, and the old
// contents put back in binding order. Anything else (a built-in put in the
// symbol, nil, a tree not compiled yet or of an older epoch, the debugger
// on, more than eight parameters and locals) takes the general path:
// argument vector, ZnLspFunctionNode::Execute, ZnLspCompiledFunction::run.
// Measured in instructions, the user-call part of a (fib n) call is about
// 115 (it was about 290 through Execute and run). Built-ins that call a
// function per element (MAPCAR, VL-SORT's comparisons, VL-SOME,
// VL-REMOVE-IF, ...) use ZnLspRepeatedCall: the first call goes the general
// way (which compiles), the tree is then held for the loop and each element
// costs the direct call with borrowed arguments (75 to 105 instructions
// besides the body; the built-in's own loop and private error object add
// 40 to 100). APPLY and other Execute callers reach `run`, which
// takes the same direct call when the debugger is off.
//
// Holding. A tree holds a reference to its function list, so a running
// tree needs only itself held: a direct call takes one reference to the
// tree for its duration, and a redefinition of the function during the
// call (which frees the function node and, at an epoch change, lets the
// cache drop the tree) leaves the running body whole.
//
// When the cache is valid (invariants):
//  - A function's list is never changed while the function holds it (list
//    storage is copy-on-write, and the function holds a reference), so the
//    tree of a ZnLspDefunNode stays right for its life. A list called as a
//    function (a quoted LAMBDA, a DEFUN-Q function) is cached by the list
//    node's identity in a small table that holds a reference to the node, so
//    the node cannot be changed in place nor its address reused while
//    cached: DEFUN-Q-LIST-SET or any edit makes a new list, which gets a new
//    tree. The table (64 entries, direct-mapped) is emptied when an
//    environment goes away and when the module is unloaded.
//  - The special form of a symbol changes only when a kernel is imported
//    into an environment or an environment is destroyed; both bump
//    g_znCodeEpoch, and a tree of an older epoch is rebuilt at its next
//    call (one in progress finishes on the tree it started with, which its
//    activation holds).
//  - Switching the evaluation mode bumps the epoch too.
//  - A direct call starts only with the debugger's hooks off (a call made
//    while they are on goes through Execute, which gives the debugger its
//    frame and its hook at the body's start); the list depth counts one
//    level around each body form on both paths.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "znlspfunction.h"
#include "znlspnode.h"

class ZnLspEnv;
class ZnLspListNode;

enum class ZnLspCodeKind : uint8_t {
    Const, Var, Form, Call, If, Cond, Setq, While, Repeat, Foreach, Progn, And, Or, Body, DotInBody,
};

struct ZnLspCode;
// Runs one node: a new value, or null with the error set.
using ZnLspCodeExec = ZnLspNode* (*)(const ZnLspCode* code, ZnLspEnv& env, ZnLspErrorObjectNode& err);
// Runs one node for its truth: 1 (true), 0 (false) or -1 (the error set).
using ZnLspCodeTest = int (*)(const ZnLspCode* code, ZnLspEnv& env, ZnLspErrorObjectNode& err);

// One operation of a compiled body. Nodes and the symbols and forms they
// name are borrowed from the function list, which outlives the tree. `exec`
// is the routine of the node's kind, chosen when it is built.
struct ZnLspCode {
    ZnLspCodeExec exec = nullptr;
    ZnLspCodeTest test = nullptr;
    ZnLspCodeKind kind = ZnLspCodeKind::Form;
    ZnLspNode* form = nullptr;               // the source form
    ZnLspSymbolNode* sym = nullptr;
    const ZnLspBuiltinDef* def = nullptr;
    ZnLspNode* aux = nullptr;
    std::vector<ZnLspCode*> kids;
    std::vector<ZnLspSymbolNode*> syms;
};

// The compiled form of one function list: its binding plan and its body.
// Counted, because a running call holds the tree it started with while the
// cache may already have moved on to a newer one.
class ZnLspCompiledFunction {
public:
    // Compiles a function list (parameter list, then body). A list that the
    // interpreter would refuse, or whose parameters need the general binding
    // rules, gives a tree that is not runnable (`runnable()` false), so
    // those calls stay with the interpreter, which reports the error.
    static ZnLspCompiledFunction* compile(const ZnLspNode* functionList);

    void addRef() { ++m_refs; }
    void release() {
        if (--m_refs == 0) delete this;
    }
    bool runnable() const { return m_body != nullptr; }
    bool current() const;
    // Runnable and current: one comparison.
    bool ready() const;

    // Binds the arguments, runs the body, processes a failure while the
    // bindings are in place and undoes them: a user function's call, with
    // the debugger's hook at the start of the body.
    ZnLspNode* run(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err);

private:
    ZnLspCompiledFunction() = default;
    ~ZnLspCompiledFunction();
    friend class ZnLspCodeBuilder;
    friend struct ZnLspTreeCall;

    unsigned m_refs = 1;
    uint64_t m_epoch = 0;
    uint64_t m_readyEpoch = 0;       // m_epoch when runnable, else 0 (never an epoch)
    ZnLspNode* m_list = nullptr;     // the function list, held: the tree borrows from it
    ZnLspBindingPlan m_plan;
    ZnLspCode* m_body = nullptr;
    ZnLspCode* m_only = nullptr;     // the body's form when it has just one
    // The argument count of a direct call (ZnLspTreeCall): the parameter
    // count when the plan binds at most kDirectBindings symbols, else none.
    static constexpr size_t kDirectBindings = 8;
    size_t m_directArgc = SIZE_MAX;
    std::deque<ZnLspCode> m_nodes;   // stable addresses
};

// For the routines of primitive nodes (znlspprimitives.cpp). The general
// call of a Call node's head with its evaluated arguments.
ZnLspNode* znCallCodeHead(const ZnLspCode* code, ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err);
// Notes the form of a failed operand for the error location; a value the
// debugger returns in its place, or null.
ZnLspNode* znCodeFailed(ZnLspErrorObjectNode& err, const ZnLspNode* form, ZnLspEnv& env);
// The truth of a value (taken over; null: failed) as a test routine gives it.
int znCodeTruth(ZnLspNode* value);

// How user functions are evaluated. Interpret: never compiled. Lazy (the
// default): a named function is compiled at its first call, an anonymous
// one (a LAMBDA value, a list called as a function) at its second, so that
// a lambda made and called once in a loop costs no compilation. Eager:
// everything compiled at the first call. The test runner forces Interpret
// or Eager through the environment variable RAVN_EVAL ("interpret" /
// "compile") and compares the outputs.
enum class ZnLspEvalMode : uint8_t { Interpret, Lazy, Eager };
ZnLspEvalMode znEvalMode();
void znSetEvalMode(ZnLspEvalMode mode);

// Bumped whenever something a tree resolved may have changed.
extern uint64_t g_znCodeEpoch;
inline void znInvalidateCompiledCode() { ++g_znCodeEpoch; }
inline bool ZnLspCompiledFunction::current() const { return m_epoch == g_znCodeEpoch; }
inline bool ZnLspCompiledFunction::ready() const { return m_readyEpoch == g_znCodeEpoch; }

// The tree of a user function, compiled when the mode and its call count
// say so; null: interpret this call. `slot` and `calls` live in the
// function node.
ZnLspCompiledFunction* znCompiledFunctionFor(const ZnLspNode* functionList, ZnLspCompiledFunction*& slot,
                                             uint32_t& calls, bool anonymous);
// The tree of a list called as a function, from the table of list
// functions; null: interpret this call.
ZnLspCompiledFunction* znCompiledListFunction(ZnLspListNode* list);
// The tree cached for a list function when it is ready; null otherwise.
// Counts no call and compiles nothing (see ZnLspRepeatedCall).
ZnLspCompiledFunction* znReadyListFunction(const ZnLspListNode* list);
// Empties the table of list functions (an environment goes away, the module
// is unloaded).
void znForgetListFunctions();

// One function value called many times by a built-in (MAPCAR, VL-SORT's
// comparisons, VL-SOME, ...). Calls go the general way (ZnLspFunctionNode::
// Execute) until the function has a ready tree; that tree is then held for
// the rest of the loop, and each further call only binds the arguments,
// runs the body and undoes the bindings. A tree that stops being current
// (an epoch bump), or the debugger's hooks switched on, send calls the
// general way again. The function value is borrowed: the built-in holds it
// for the loop.
class ZnLspRepeatedCall {
public:
    explicit ZnLspRepeatedCall(ZnLspNode* fn) : m_fn(fn) {}
    ~ZnLspRepeatedCall() {
        if (m_code) m_code->release();
    }
    ZnLspRepeatedCall(const ZnLspRepeatedCall&) = delete;
    ZnLspRepeatedCall& operator=(const ZnLspRepeatedCall&) = delete;

    // Calls the function with borrowed arguments.
    ZnLspNode* call(ZnLspNode* const* argv, size_t argc, ZnLspEnv& env, ZnLspErrorObjectNode& err);

private:
    ZnLspNode* callGeneral(ZnLspNode* const* argv, size_t argc, ZnLspEnv& env, ZnLspErrorObjectNode& err);
    ZnLspNode* m_fn;
    ZnLspCompiledFunction* m_code = nullptr;   // held
};
