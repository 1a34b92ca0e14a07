// Compiled function bodies: the compiler from a function list to a tree of
// ZnLspCode nodes, the tree's evaluator, the evaluation mode and the table
// of list functions. The design is described in znlspcompiled.h.
#include "znlspcompiled.h"

#include <cstdlib>
#include <cstring>

#include "znlspbinding.h"
#include "znlspdebug.h"
#include "znlspenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlsplist.h"
#include "znlspprimitives.h"
#include "znlspstackguard.h"

extern const ZnLspBuiltinDef g_znSpecialForms[];

uint64_t g_znCodeEpoch = 1;

// --- The evaluation mode -------------------------------------------------------------------

namespace {
ZnLspEvalMode modeFromEnvironment() {
    const char* v = std::getenv("RAVN_EVAL");
    if (v && std::strcmp(v, "interpret") == 0) return ZnLspEvalMode::Interpret;
    if (v && std::strcmp(v, "compile") == 0) return ZnLspEvalMode::Eager;
    return ZnLspEvalMode::Lazy;
}

ZnLspEvalMode& modeCell() {
    static ZnLspEvalMode mode = modeFromEnvironment();
    return mode;
}
}  // namespace

ZnLspEvalMode znEvalMode() { return modeCell(); }

void znSetEvalMode(ZnLspEvalMode mode) {
    modeCell() = mode;
    znForgetListFunctions();
    znInvalidateCompiledCode();
}

// --- The compiler ------------------------------------------------------------------------

namespace {
// The special forms the tree has node kinds for, by their table names.
ZnLspCodeKind specialKind(const ZnLspFunctionNode* fn, bool& quote) {
    quote = false;
    const ZnLspBuiltinDef* def = static_cast<const ZnLspBuiltinFunctionNode*>(fn)->def();
    if (fn->type() != LSP_TYPE_REFPARAMFUN || !def) return ZnLspCodeKind::Form;
    bool kernel = false;
    for (const ZnLspBuiltinDef* d = g_znSpecialForms; d->name; ++d) kernel = kernel || d == def;
    if (!kernel) return ZnLspCodeKind::Form;
    struct Entry {
        const char* name;
        ZnLspCodeKind kind;
    };
    static const Entry table[] = {
        {"IF", ZnLspCodeKind::If},         {"COND", ZnLspCodeKind::Cond},   {"SETQ", ZnLspCodeKind::Setq},
        {"WHILE", ZnLspCodeKind::While},   {"REPEAT", ZnLspCodeKind::Repeat}, {"FOREACH", ZnLspCodeKind::Foreach},
        {"PROGN", ZnLspCodeKind::Progn},   {"AND", ZnLspCodeKind::And},     {"OR", ZnLspCodeKind::Or},
    };
    if (std::strcmp(def->name, "QUOTE") == 0) {
        quote = true;
        return ZnLspCodeKind::Const;
    }
    for (const Entry& e : table)
        if (std::strcmp(def->name, e.name) == 0) return e.kind;
    return ZnLspCodeKind::Form;
}

bool isSelfEvaluating(uint32_t t) {
    switch (t) {
    case LSP_TYPE_SHORT:
    case LSP_TYPE_LONG:
    case LSP_TYPE_REAL:
    case LSP_TYPE_STRING:
    case LSP_TYPE_CADSTRING:
    case LSP_TYPE_NIL: return true;
    default: return false;
    }
}
}  // namespace

ZnLspCodeExec znCodeExecFor(ZnLspCodeKind kind);
ZnLspCodeTest znCodeTestFor(ZnLspCodeKind kind);
namespace {
ZnLspCodeExec callExecFor(size_t argc);
ZnLspCodeExec setqExecFor(size_t pairs);
ZnLspCodeExec userCallExecFor(size_t argc);
}

class ZnLspCodeBuilder {
public:
    explicit ZnLspCodeBuilder(ZnLspCompiledFunction& fn) : m_fn(fn) {}

    ZnLspCode* node(ZnLspCodeKind kind, ZnLspNode* form) {
        ZnLspCode& c = m_fn.m_nodes.emplace_back();
        c.kind = kind;
        c.exec = znCodeExecFor(kind);
        c.test = znCodeTestFor(kind);
        c.form = form;
        return &c;
    }

    // Any form in value position.
    ZnLspCode* expr(ZnLspNode* form) {
        uint32_t t = form->type();
        if (isSelfEvaluating(t)) return node(ZnLspCodeKind::Const, form);
        if (t == LSP_TYPE_SYMBOL) {
            ZnLspCode* c = node(ZnLspCodeKind::Var, form);
            c->sym = static_cast<ZnLspSymbolNode*>(form);
            return c;
        }
        if (t != LSP_TYPE_LIST) return node(ZnLspCodeKind::Form, form);
        auto* l = static_cast<ZnLspListNode*>(form);
        if (l->isEmptyList() || l->isDotted() || !l->item(0)->IsSymbolNode()) return node(ZnLspCodeKind::Form, form);
        auto* head = static_cast<ZnLspSymbolNode*>(l->item(0));
        if (ZnLspFunctionNode* special = head->refFun()) return specialForm(special, l);
        return call(head, l);
    }

    // The forms of a list from `start` on with the body rules.
    ZnLspCode* body(const ZnLspListNode* l, size_t start) {
        ZnLspCode* c = node(ZnLspCodeKind::Body, const_cast<ZnLspListNode*>(l));
        size_t n = l->length();
        for (size_t i = start; i < n; ++i) {
            ZnLspNode* e = l->item(i);
            if (i + 1 == n) {
                c->kids.push_back(expr(e));
            } else if (e->IsDot()) {
                c->kids.push_back(node(ZnLspCodeKind::DotInBody, e));
            } else if (e->type() != LSP_TYPE_LIST || static_cast<ZnLspListNode*>(e)->isEmptyList()) {
                c->kids.push_back(nullptr);
            } else {
                c->kids.push_back(expr(e));
            }
        }
        return c;
    }

private:
    ZnLspCode* call(ZnLspSymbolNode* head, ZnLspListNode* l) {
        ZnLspCode* c = node(ZnLspCodeKind::Call, l);
        c->sym = head;
        size_t argc = l->length() - 1;
        ZnLspNode* value = head->value();
        if (value->type() == LSP_TYPE_EVALPARAMFUN) {
            const ZnLspBuiltinDef* def = static_cast<ZnLspBuiltinFunctionNode*>(value)->def();
            if (def && (def->fn || def->magicFn) && long(argc) >= def->minArgs &&
                (def->maxArgs < 0 || long(argc) <= def->maxArgs))
                c->def = def;
        }
        for (size_t i = 1; i <= argc; ++i) c->kids.push_back(expr(l->item(i)));
        // A head that named no built-in most likely names a user function.
        if (!c->def) c->exec = userCallExecFor(argc);
        else if (!znBindPrimitive(*c)) c->exec = callExecFor(argc);
        return c;
    }

    ZnLspCode* specialForm(ZnLspFunctionNode* special, ZnLspListNode* l) {
        bool quote;
        ZnLspCodeKind kind = specialKind(special, quote);
        size_t n = l->length() - 1;   // arguments
        auto arg = [l](size_t i) { return l->item(i + 1); };
        auto form = [this, l] { return node(ZnLspCodeKind::Form, l); };
        switch (kind) {
        case ZnLspCodeKind::Const:
            if (!quote || n != 1) return form();
            return node(ZnLspCodeKind::Const, arg(0));
        case ZnLspCodeKind::If:
            if (n < 2 || n > 3) return form();
            break;
        case ZnLspCodeKind::Setq: {
            if (n < 2 || n % 2) return form();
            for (size_t i = 0; i < n; i += 2)
                if (!arg(i)->IsSymbolNode()) return form();
            ZnLspCode* c = node(kind, l);
            for (size_t i = 0; i < n; i += 2) {
                c->syms.push_back(static_cast<ZnLspSymbolNode*>(arg(i)));
                c->kids.push_back(expr(arg(i + 1)));
                znBindInPlace(*c->kids.back(), c->syms.back());
            }
            if (n == 2) {
                c->sym = c->syms[0];
                c->exec = setqExecFor(1);
            } else if (n == 4) {
                c->exec = setqExecFor(2);
            }
            return c;
        }
        case ZnLspCodeKind::While:
        case ZnLspCodeKind::Repeat:
            if (n < 1) return form();
            break;
        case ZnLspCodeKind::Foreach: {
            if (n < 2 || !arg(0)->IsSymbolNode()) return form();
            ZnLspCode* c = node(kind, l);
            c->sym = static_cast<ZnLspSymbolNode*>(arg(0));
            c->aux = arg(1);
            for (size_t i = 1; i < n; ++i) c->kids.push_back(expr(arg(i)));
            return c;
        }
        case ZnLspCodeKind::Cond: {
            for (size_t i = 0; i < n; ++i)
                if (!arg(i)->IsList() && !arg(i)->IsNil()) return form();
            ZnLspCode* c = node(kind, l);
            for (size_t i = 0; i < n; ++i) {
                const ZnLspListNode* clause = asList(arg(i));
                if (!clause || clause->isEmptyList()) {
                    c->kids.push_back(nullptr);   // ends COND with nil; later clauses are never reached
                    c->kids.push_back(nullptr);
                    break;
                }
                c->kids.push_back(expr(clause->item(0)));
                c->kids.push_back(clause->length() == 1 ? nullptr : body(clause, 1));
            }
            return c;
        }
        case ZnLspCodeKind::Progn:
        case ZnLspCodeKind::And:
        case ZnLspCodeKind::Or: break;
        default: return form();
        }
        ZnLspCode* c = node(kind, l);
        for (size_t i = 0; i < n; ++i) c->kids.push_back(expr(arg(i)));
        return c;
    }

    ZnLspCompiledFunction& m_fn;
};

ZnLspCompiledFunction* ZnLspCompiledFunction::compile(const ZnLspNode* functionList) {
    auto* fn = new ZnLspCompiledFunction();
    fn->m_epoch = g_znCodeEpoch;
    // The shapes the interpreter refuses stay with it: it reports them.
    const ZnLspListNode* fl = asList(functionList);
    if (!fl || fl->length() < 2) return fn;
    const ZnLspNode* params = fl->item(0);
    if (!(params->IsList() || params->IsNil())) return fn;
    if (!fn->m_plan.build(params) || !fn->m_plan.valid) return fn;
    // Held, so that a running tree stays whole when its function is
    // redefined (or freed) during the call.
    fn->m_list = const_cast<ZnLspNode*>(functionList)->AddRef();
    ZnLspCodeBuilder builder(*fn);
    fn->m_body = builder.body(fl, 1);
    if (fn->m_body->kids.size() == 1) fn->m_only = fn->m_body->kids[0];
    if (fn->m_plan.symbols.size() <= kDirectBindings) fn->m_directArgc = fn->m_plan.paramCount;
    fn->m_readyEpoch = fn->m_epoch;
    return fn;
}

ZnLspCompiledFunction::~ZnLspCompiledFunction() { ZnLspNode::FreeNodeItem(m_list); }

// --- Running a tree ------------------------------------------------------------------------

namespace {
ZnLspNode* nil() { return ZnLspNode::quickCreateNilNode(); }

// The failing form is noted out of line, off the hot path (see the
// interpreter's note on where failures are noted); a value the debugger
// returns stands for the form's.
[[gnu::cold, gnu::noinline]] ZnLspNode* failed(ZnLspErrorObjectNode& err, const ZnLspNode* form, ZnLspEnv& env) {
    err.noteFailedForm(form);
    if (g_znDebugHooks & kZnDebugOnError) return znDebugOnFailure(form, 0, 0, env, err);
    return nullptr;
}

[[gnu::cold, gnu::noinline]] bool cancelled(ZnLspErrorObjectNode& err) {
    err.SetError(ERR_CANCELLED);
    return true;
}

inline bool userBreak(ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return env.pollUserBreak() && cancelled(err);
}

// A value operand: variables and literals without a call.
inline ZnLspNode* value(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (c->kind == ZnLspCodeKind::Var) return c->sym->value()->AddRef();
    if (c->kind == ZnLspCodeKind::Const) return c->form->AddRef();
    return c->exec(c, env, err);
}

ZnLspNode* execConst(const ZnLspCode* c, ZnLspEnv&, ZnLspErrorObjectNode&) { return c->form->AddRef(); }

inline bool falsy(const ZnLspNode* v) {
    uint32_t t = v->type();
    return t == LSP_TYPE_NIL || (t == LSP_TYPE_LIST && static_cast<const ZnLspListNode*>(v)->isEmptyList());
}

// The test routines of the kinds: a variable or a literal is tested where
// it is, anything else through its value.
int testConst(const ZnLspCode* c, ZnLspEnv&, ZnLspErrorObjectNode&) { return !falsy(c->form); }

int testVar(const ZnLspCode* c, ZnLspEnv&, ZnLspErrorObjectNode&) { return !falsy(c->sym->value()); }

int testValue(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return znCodeTruth(c->exec(c, env, err));
}

ZnLspNode* execVar(const ZnLspCode* c, ZnLspEnv&, ZnLspErrorObjectNode&) { return c->sym->value()->AddRef(); }

ZnLspNode* execForm(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) { return c->form->eval(env, err); }

// A form of a body (a function's, PROGN's, a loop's): where the debugger
// steps.
inline ZnLspNode* step(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (__builtin_expect(g_znDebugHooks != 0, 0))
        return znDebugRunForm(c->form, env, err, [&] { return value(c, env, err); });
    return value(c, env, err);
}

// A body: every form but the last for its effect, the last for the value.
// The list depth counts one level for the body's forms, as the
// interpreter's does around each of them.
ZnLspNode* execBody(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    size_t n = c->kids.size();
    if (!n) return nil();
    ZnLspCode* const* kids = c->kids.data();
    env.enterListNode();
    for (size_t i = 0; i + 1 < n; ++i) {
        const ZnLspCode* k = kids[i];
        if (!k) continue;
        if (k->kind == ZnLspCodeKind::DotInBody) {
            env.leaveListNode();
            err.SetMessage(MSG_DOT_POSITION);
            return nullptr;
        }
        ZnLspNode* r = __builtin_expect(g_znDebugHooks != 0, 0) ? step(k, env, err) : k->exec(k, env, err);
        if (!r) {
            env.leaveListNode();
            if (!(r = failed(err, k->form, env))) return nullptr;
            env.enterListNode();
        }
        r->Release();
    }
    ZnLspNode* r = step(kids[n - 1], env, err);
    env.leaveListNode();
    if (__builtin_expect(r == nullptr, 0)) r = failed(err, kids[n - 1]->form, env);
    return r;
}

// Calls the head's value with the evaluated arguments.
inline ZnLspNode* callHead(const ZnLspCode* c, ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    // Arguments first: they may have changed the head's value.
    ZnLspNode* fn = c->sym->value();
    uint32_t t = fn->type();
    if (t == LSP_TYPE_EVALPARAMFUN) {
        auto* builtin = static_cast<ZnLspBuiltinFunctionNode*>(fn);
        const ZnLspBuiltinDef* def = builtin->def();
        if (def == c->def) return def->fn ? def->fn(args, env, err) : def->magicFn(args, env, err, def->magic);
        return builtin->ZnLspBuiltinFunctionNode::Execute(args, env, err);
    }
    // A user function holds itself for its call from its first step on.
    if (t == LSP_TYPE_DEFUN) return static_cast<ZnLspDefunNode*>(fn)->ZnLspDefunNode::Execute(args, env, err);
    ZnLspNodeRef held(fn->AddRef());
    return znCallHeadValue(c->sym, fn, args, env, err);
}

ZnLspNode* execCall(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    ZnLspArgument args;
    for (const ZnLspCode* k : c->kids) {
        ZnLspNode* v = value(k, env, err);
        if (!v && !(v = failed(err, k->form, env))) return nullptr;
        args.PushArg(v);
    }
    return callHead(c, args, env, err);
}

// A call of N arguments (N below the argument vector's own room): the
// arguments go straight into the vector.
template <size_t N>
ZnLspNode* execCallN(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    static_assert(N <= ZnLspArgument::kInPlace);
    if (znStackExhausted(err)) return nullptr;
    ZnLspArgument args;
    ZnLspCode* const* kids = c->kids.data();
    for (size_t i = 0; i < N; ++i) {
        ZnLspNode* v = value(kids[i], env, err);
        if (!v && !(v = failed(err, kids[i]->form, env))) return nullptr;
        args.pushInPlace(v);
    }
    return callHead(c, args, env, err);
}

[[gnu::cold, gnu::noinline]] void processFailure(ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    err.setPorcErrorInList(true);
    ZnLspNode::FreeNodeItem(err.procError(env));
}

// Drops the arguments of a call that does not happen (the first `argc`).
[[gnu::cold, gnu::noinline, gnu::access(read_only, 1, 2)]] void releaseArgs(ZnLspNode* const* argv, size_t argc) {
    for (size_t i = 0; i < argc; ++i) argv[i]->Release();
}
}  // namespace

// A call of a ready tree for a caller that holds it and found the debugger's
// hooks off: what ZnLspCompiledFunction::run does, without an argument
// vector. kOwned: the arguments' references are taken over (bound as they
// are), else they are borrowed. kStackChecked: the caller has just checked
// the stack.
struct ZnLspTreeCall {
    template <bool kOwned, bool kStackChecked>
    [[gnu::always_inline]] static inline ZnLspNode* invoke(ZnLspCompiledFunction& fn, ZnLspNode* const* argv,
                                                           size_t argc, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
        if ((!kStackChecked && znStackExhausted(err)) || __builtin_expect(znCallUserBreak(env, err), 0)) {
            if (kOwned) releaseArgs(argv, argc);
            return nullptr;
        }
        if (__builtin_expect(argc != fn.m_directArgc, 0)) return invokeGeneral<kOwned>(fn, argv, argc, env, err);
        // The bindings live in this frame; the previous contents come back
        // in binding order, as ZnLspBindingFrame restores them.
        const ZnLspBindingPlan& plan = fn.m_plan;
        size_t nsyms = plan.symbols.size();
        ZnLspSymbolNode* const* syms = plan.symbols.data();
        ZnLspNode* saved[ZnLspCompiledFunction::kDirectBindings];
        size_t k = 0;
        for (; k < argc; ++k) saved[k] = syms[k]->exchangeValue(kOwned ? argv[k] : argv[k]->AddRef());
        for (; k < nsyms; ++k) saved[k] = syms[k]->exchangeValue(nil());
        ZnLspNode* result = runBody(fn, env, err);
        // Processed while this call's bindings are still in place (a user
        // *error* handler sees the locals).
        if (__builtin_expect(!result, 0) && !err.isNodeInError()) processFailure(env, err);
        if (nsyms == argc) {
            // No locals: a loop of a count known when argc is a constant.
            for (k = 0; k < argc; ++k) syms[k]->setValue(saved[k]);
        } else {
            for (k = 0; k < nsyms; ++k) syms[k]->setValue(saved[k]);
        }
        return result;
    }

private:
    // The body; a body of one form (the usual case) without the loop.
    [[gnu::always_inline]] static inline ZnLspNode* runBody(ZnLspCompiledFunction& fn, ZnLspEnv& env,
                                                            ZnLspErrorObjectNode& err) {
        const ZnLspCode* only = fn.m_only;
        if (!only) return execBody(fn.m_body, env, err);
        // Every caller has just found the debugger's hooks off: no step.
        env.enterListNode();
        ZnLspNode* r = value(only, env, err);
        env.leaveListNode();
        if (__builtin_expect(r == nullptr, 0)) r = failed(err, only->form, env);
        return r;
    }

    // A count that does not match, or many bindings.
    template <bool kOwned>
    [[gnu::noinline]] static ZnLspNode* invokeGeneral(ZnLspCompiledFunction& fn, ZnLspNode* const* argv, size_t argc,
                                                      ZnLspEnv& env, ZnLspErrorObjectNode& err) {
        ZnLspNode* result = nullptr;
        {
            ZnLspBindingFrame frame;
            const ZnLspBindingPlan& plan = fn.m_plan;
            if (argc == plan.paramCount) {
                size_t k = 0;
                for (; k < argc; ++k) frame.bind(plan.symbols[k], kOwned ? argv[k] : argv[k]->AddRef());
                for (; k < plan.symbols.size(); ++k) frame.bind(plan.symbols[k], nil());
                result = execBody(fn.m_body, env, err);
            } else {
                if (kOwned) releaseArgs(argv, argc);
                err.SetError(argc < plan.paramCount ? ERR_TOO_FEW_ARGS : ERR_TOO_MANY_ARGS);
            }
            if (!result && !err.isNodeInError()) processFailure(env, err);
        }
        return result;
    }
};

namespace {
// The general way of a user-function call node: the evaluated arguments
// (taken over) in an argument vector, the head's value called.
[[gnu::noinline]] ZnLspNode* userCallGeneral(const ZnLspCode* c, ZnLspNode* const* argv, size_t argc, ZnLspEnv& env,
                                             ZnLspErrorObjectNode& err) {
    ZnLspArgument args;
    for (size_t i = 0; i < argc; ++i) args.pushInPlace(argv[i]);
    return callHead(c, args, env, err);
}

// A call whose head named no built-in when compiled (N arguments, up to the
// argument vector's own room). The arguments are evaluated first (they may
// change the head); a user function with a ready tree is then called
// directly with them (taken over by its bindings), anything else the
// general way.
template <size_t N>
ZnLspNode* execUserCallN(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    static_assert(N <= ZnLspArgument::kInPlace);
    if (znStackExhausted(err)) return nullptr;
    ZnLspNode* argv[N ? N : 1];
    if constexpr (N == 0) argv[0] = nullptr;
    ZnLspCode* const* kids = c->kids.data();
    for (size_t i = 0; i < N; ++i) {
        ZnLspNode* v = value(kids[i], env, err);
        if (!v && !(v = failed(err, kids[i]->form, env))) {
            releaseArgs(argv, i);
            return nullptr;
        }
        argv[i] = v;
    }
    ZnLspNode* fn = c->sym->value();
    uint32_t t = fn->type();
    ZnLspCompiledFunction* code = nullptr;
    if (__builtin_expect(g_znDebugHooks == 0, 1)) {
        if (__builtin_expect(t == LSP_TYPE_DEFUN, 1)) code = static_cast<ZnLspDefunNode*>(fn)->code();
        // A DEFUN-Q function or a lambda list: its tree once the table of
        // list functions holds a ready one.
        else if (t == LSP_TYPE_LIST) code = znReadyListFunction(static_cast<ZnLspListNode*>(fn));
    }
    if (__builtin_expect(code && code->ready(), 1)) {
        // The tree holds its function list: a redefinition during the call
        // leaves it whole.
        code->addRef();
        ZnLspNode* r = ZnLspTreeCall::invoke<true, true>(*code, argv, N, env, err);
        code->release();
        return r;
    }
    return userCallGeneral(c, argv, N, env, err);
}

ZnLspNode* execIf(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    ZnLspCode* const* kids = c->kids.data();
    int test = kids[0]->test(kids[0], env, err);
    if (test < 0) return nullptr;
    if (test) return value(kids[1], env, err);
    if (c->kids.size() == 3) return value(kids[2], env, err);
    return nil();
}

// Every value but the last goes straight into its variable; the last is
// also the form's value. SETQ of one and of two variables (nearly all of
// them) have routines of their own, chosen when the node is built.
ZnLspNode* execSetq(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    size_t n = c->kids.size();
    ZnLspCode* const* kids = c->kids.data();
    ZnLspSymbolNode* const* syms = c->syms.data();
    for (size_t i = 0; i + 1 < n; ++i) {
        ZnLspNode* v = value(kids[i], env, err);
        if (!v) return nullptr;
        syms[i]->setValue(v);
    }
    ZnLspNode* v = value(kids[n - 1], env, err);
    if (!v) return nullptr;
    syms[n - 1]->setValue(v->AddRef());
    return v;
}

ZnLspNode* execSetq1(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    ZnLspNode* v = value(c->kids.front(), env, err);
    if (!v) return nullptr;
    c->sym->setValue(v->AddRef());
    return v;
}

ZnLspNode* execSetq2(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    ZnLspCode* const* kids = c->kids.data();
    ZnLspSymbolNode* const* syms = c->syms.data();
    ZnLspNode* v = value(kids[0], env, err);
    if (!v) return nullptr;
    syms[0]->setValue(v);
    if (!(v = value(kids[1], env, err))) return nullptr;
    syms[1]->setValue(v->AddRef());
    return v;
}

// A form of a loop's or PROGN's body: straight through its routine, through
// the debugger's step while its hooks are on (tested per form: a hook may be
// switched on by the form before).
inline ZnLspNode* bodyForm(const ZnLspCode* k, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (__builtin_expect(g_znDebugHooks != 0, 0)) return step(k, env, err);
    return k->exec(k, env, err);
}

// One pass of REPEAT's or FOREACH's body: `last` (the value so far) is
// released before each form, as in WHILE, and replaced by the form's value.
// False when a form failed (`last` is then already released).
inline bool runBodyOnce(ZnLspCode* const* f, ZnLspCode* const* end, ZnLspNode*& last, ZnLspEnv& env,
                        ZnLspErrorObjectNode& err) {
    for (; f != end; ++f) {
        last->Release();
        ZnLspNode* v = bodyForm(*f, env, err);
        if (__builtin_expect(!v, 0)) return false;
        last = v;
    }
    return true;
}

// The loops keep the last body value in a plain pointer (never null): it is
// replaced once per body form, the hot path of every loop.
ZnLspNode* execWhile(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    ZnLspCode* const* kids = c->kids.data();
    ZnLspCode* const* end = kids + c->kids.size();
    const ZnLspCode* cond = kids[0];
    ZnLspNode* last = nil();
    for (;;) {
        if (userBreak(env, err)) break;
        // (while var ...), the walk down a list, tests the value in place.
        int test = cond->kind == ZnLspCodeKind::Var ? !falsy(cond->sym->value()) : cond->test(cond, env, err);
        if (test <= 0) {
            if (test == 0) return last;
            break;
        }
        for (ZnLspCode* const* k = kids + 1; k != end; ++k) {
            // The previous value goes first: held here during the form, it
            // would keep a variable's value from being updated in place.
            last->Release();
            ZnLspNode* v = bodyForm(*k, env, err);
            if (__builtin_expect(!v, 0)) return nullptr;
            last = v;
            // An error processed inside the body (its *error* ran) ends the
            // loop with the value so far.
            if (__builtin_expect(err.isProcErrInList(), 0)) return last;
        }
    }
    last->Release();
    return nullptr;
}

ZnLspNode* execRepeat(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    ZnLspCode* const* kids = c->kids.data();
    ZnLspCode* const* end = kids + c->kids.size();
    long long count;
    {
        ZnLspNodeRef countNode(value(kids[0], env, err));
        if (!countNode) return nullptr;
        if (!countNode->isFixNump(count, &err)) return nullptr;
    }
    ZnLspNode* last = nil();
    for (long long k = 0; k < count; ++k) {
        if (userBreak(env, err)) goto failed;
        if (__builtin_expect(!runBodyOnce(kids + 1, end, last, env, err), 0)) return nullptr;
    }
    return last;
failed:
    last->Release();
    return nullptr;
}

ZnLspNode* execForeach(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    ZnLspNodeRef listValue(value(c->kids[0], env, err));
    if (!listValue) return nullptr;
    if (listValue->IsLspFalse()) return nil();
    const ZnLspListNode* list = asList(listValue.get());
    if (!list) {
        err.SetTypeErr(TE_CONSP, c->aux);
        return nullptr;
    }
    // The loop symbol's previous value comes back at the end, also on failure.
    struct Restore {
        ZnLspSymbolNode* sym;
        ZnLspNode* saved;
        ~Restore() { sym->setValue(saved); }
    } restore{c->sym, c->sym->exchangeValue(nil())};
    ZnLspNode* last = nil();
    size_t n = list->length();
    ZnLspCode* const* body = c->kids.data() + 1;
    ZnLspCode* const* end = c->kids.data() + c->kids.size();
    ZnLspSymbolNode* sym = c->sym;
    // Elements are read by index, not through a pointer into the storage:
    // the body may extend the same storage (CONS onto the list, APPEND to
    // it), which can move its arrays; the loop's reference keeps the view's
    // elements, not their addresses.
    for (size_t k = 0; k < n; ++k) {
        if (userBreak(env, err)) goto failed;
        {
            ZnLspNode* e = list->item(k);
            if (__builtin_expect(e->IsDot(), 0)) {
                err.SetTypeErr(TE_CONSP, list->item(k + 1));
                goto failed;
            }
            sym->setValue(e->AddRef());
        }
        if (__builtin_expect(!runBodyOnce(body, end, last, env, err), 0)) return nullptr;
    }
    return last;
failed:
    last->Release();
    return nullptr;
}

ZnLspNode* execProgn(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    ZnLspNode* last = nil();
    for (const ZnLspCode* k : c->kids) {
        ZnLspNode* v = bodyForm(k, env, err);
        last->Release();
        if (!v) return nullptr;
        last = v;
    }
    return last;
}

ZnLspNode* execAnd(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    for (const ZnLspCode* k : c->kids) {
        ZnLspNodeRef v(value(k, env, err));
        if (!v) return nullptr;
        if (falsy(v.get())) return v.release();
    }
    return ZnLspNode::quickCreateTNode(env);
}

ZnLspNode* execOr(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    for (const ZnLspCode* k : c->kids) {
        int test = k->test(k, env, err);
        if (test < 0) return nullptr;
        if (test) return ZnLspNode::quickCreateTNode(env);
    }
    return nil();
}

ZnLspNode* execCond(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    const std::vector<ZnLspCode*>& kids = c->kids;
    for (size_t i = 0; i < kids.size(); i += 2) {
        if (!kids[i]) return nil();
        if (kids[i + 1]) {
            // A clause with a body needs only the truth of its test.
            int test = kids[i]->test(kids[i], env, err);
            if (test < 0) return nullptr;
            if (test) return execBody(kids[i + 1], env, err);
            continue;
        }
        ZnLspNodeRef test(value(kids[i], env, err));
        if (!test) return nullptr;
        if (!falsy(test.get())) return test.release();
    }
    return nil();
}
}  // namespace

int znCodeTruth(ZnLspNode* v) {
    if (!v) return -1;
    int truth = !falsy(v);
    v->Release();
    return truth;
}

ZnLspNode* znCodeFailed(ZnLspErrorObjectNode& err, const ZnLspNode* form, ZnLspEnv& env) {
    return failed(err, form, env);
}

ZnLspNode* znCallCodeHead(const ZnLspCode* c, ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return callHead(c, args, env, err);
}

ZnLspCodeTest znCodeTestFor(ZnLspCodeKind kind) {
    switch (kind) {
    case ZnLspCodeKind::Const: return testConst;
    case ZnLspCodeKind::Var: return testVar;
    default: return testValue;
    }
}

namespace {
ZnLspCodeExec setqExecFor(size_t pairs) { return pairs == 1 ? execSetq1 : pairs == 2 ? execSetq2 : execSetq; }
}  // namespace

ZnLspCodeExec znCodeExecFor(ZnLspCodeKind kind) {
    switch (kind) {
    case ZnLspCodeKind::Const: return execConst;
    case ZnLspCodeKind::Var: return execVar;
    case ZnLspCodeKind::Call: return execCall;
    case ZnLspCodeKind::If: return execIf;
    case ZnLspCodeKind::Cond: return execCond;
    case ZnLspCodeKind::Setq: return execSetq;
    case ZnLspCodeKind::While: return execWhile;
    case ZnLspCodeKind::Repeat: return execRepeat;
    case ZnLspCodeKind::Foreach: return execForeach;
    case ZnLspCodeKind::Progn: return execProgn;
    case ZnLspCodeKind::And: return execAnd;
    case ZnLspCodeKind::Or: return execOr;
    case ZnLspCodeKind::Body: return execBody;
    default: return execForm;   // Form; a misplaced dot evaluates to its error
    }
}

namespace {
// Calls of up to three arguments, the common ones, take the unrolled form.
ZnLspCodeExec callExecFor(size_t argc) {
    switch (argc) {
    case 0: return execCallN<0>;
    case 1: return execCallN<1>;
    case 2: return execCallN<2>;
    case 3: return execCallN<3>;
    default: return execCall;
    }
}

ZnLspCodeExec userCallExecFor(size_t argc) {
    switch (argc) {
    case 0: return execUserCallN<0>;
    case 1: return execUserCallN<1>;
    case 2: return execUserCallN<2>;
    case 3: return execUserCallN<3>;
    case 4: return execUserCallN<4>;
    case 5: return execUserCallN<5>;
    case 6: return execUserCallN<6>;
    default: return execCall;
    }
}
}  // namespace

ZnLspNode* ZnLspCompiledFunction::run(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    // The tree stays while this call runs, whatever the cache does meanwhile.
    struct Hold {
        ZnLspCompiledFunction* fn;
        ~Hold() { fn->release(); }
    } hold{this};
    addRef();
    if (__builtin_expect(g_znDebugHooks == 0, 1))
        return ZnLspTreeCall::invoke<false, false>(*this, args.data(), args.ArgCount(), env, err);
    // With the debugger: its hook at the start of the body.
    if (znStackExhausted(err)) return nullptr;
    if (znCallUserBreak(env, err)) return nullptr;
    ZnLspNode* result = nullptr;
    {
        ZnLspBindingFrame frame;
        bool bound = znBindByPlan(m_plan, args, frame, err);
        if (bound && __builtin_expect(g_znDebugHooks != 0, 0)) bound = znDebugEnterBody(frame, env, err);
        if (bound) result = execBody(m_body, env, err);
        if (!result && !err.isNodeInError()) {
            // Processed while this call's bindings are still in place (a user
            // *error* handler sees the locals).
            err.setPorcErrorInList(true);
            ZnLspNode::FreeNodeItem(err.procError(env));
        }
    }
    return result;
}

// --- The caches ------------------------------------------------------------------------------

ZnLspCompiledFunction* znCompiledFunctionFor(const ZnLspNode* functionList, ZnLspCompiledFunction*& slot,
                                             uint32_t& calls, bool anonymous) {
    if (slot && slot->current()) return slot->runnable() ? slot : nullptr;
    ZnLspEvalMode mode = znEvalMode();
    if (mode == ZnLspEvalMode::Interpret) return nullptr;
    if (mode == ZnLspEvalMode::Lazy && anonymous && ++calls < 2) return nullptr;
    if (slot) slot->release();
    slot = ZnLspCompiledFunction::compile(functionList);
    return slot->runnable() ? slot : nullptr;
}

namespace {
// The table of list functions: direct-mapped by the list node's address.
// Each entry holds a reference to its list node (so the node is neither
// changed in place nor freed and its address reused while cached).
struct ListEntry {
    ZnLspListNode* list = nullptr;   // owned reference
    ZnLspCompiledFunction* code = nullptr;
    uint32_t calls = 0;
};
constexpr size_t kListEntries = 64;
ListEntry g_listFunctions[kListEntries];

void clearEntry(ListEntry& e) {
    if (e.code) e.code->release();
    ZnLspListNode* list = e.list;
    e = ListEntry{};
    // Released last: freeing the list may run code that reaches the table.
    ZnLspNode::FreeNodeItem(list);
}
}  // namespace

ZnLspCompiledFunction* znCompiledListFunction(ZnLspListNode* list) {
    if (znEvalMode() == ZnLspEvalMode::Interpret) return nullptr;
    ListEntry& e = g_listFunctions[(reinterpret_cast<uintptr_t>(list) >> 4) % kListEntries];
    if (e.list != list) {
        clearEntry(e);
        list->AddRef();
        e.list = list;
    }
    return znCompiledFunctionFor(list, e.code, e.calls, true);
}

ZnLspCompiledFunction* znReadyListFunction(const ZnLspListNode* list) {
    const ListEntry& e = g_listFunctions[(reinterpret_cast<uintptr_t>(list) >> 4) % kListEntries];
    return e.list == list && e.code && e.code->ready() ? e.code : nullptr;
}

void znForgetListFunctions() {
    for (ListEntry& e : g_listFunctions)
        if (e.list) clearEntry(e);
}

// --- Repeated calls from built-ins -------------------------------------------------------------

ZnLspNode* ZnLspRepeatedCall::call(ZnLspNode* const* argv, size_t argc, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (m_code && __builtin_expect(g_znDebugHooks == 0, 1) && m_code->ready())
        return ZnLspTreeCall::invoke<false, false>(*m_code, argv, argc, env, err);
    return callGeneral(argv, argc, env, err);
}

ZnLspNode* ZnLspRepeatedCall::callGeneral(ZnLspNode* const* argv, size_t argc, ZnLspEnv& env,
                                          ZnLspErrorObjectNode& err) {
    ZnLspNode* r;
    {
        ZnLspArgument args;
        for (size_t i = 0; i < argc; ++i) args.PushArg(argv[i]->AddRef());
        r = static_cast<ZnLspFunctionNode*>(m_fn)->Execute(args, env, err);
    }
    // The general call may have compiled the function: its tree serves the
    // next calls.
    ZnLspCompiledFunction* code = nullptr;
    if (m_fn->type() == LSP_TYPE_DEFUN) code = static_cast<ZnLspDefunNode*>(m_fn)->code();
    else if (m_fn->type() == LSP_TYPE_LIST) code = znReadyListFunction(static_cast<ZnLspListNode*>(m_fn));
    if (code && code->ready() && code != m_code) {
        code->addRef();
        if (m_code) m_code->release();
        m_code = code;
    }
    return r;
}
