// Evaluation: list forms, calls of every kind of function, user-function
// binding, and the evaluation of node arrays and texts.
#include <cstring>
#include <vector>

#include "jdads.h"
#include "jdedit.h"
#include "znlspbinding.h"
#include "znlspcompiled.h"
#include "znlspenv.h"
#include "znlspeval.h"
#include "znlsperror.h"
#include "znlsplist.h"
#include "znlspmodule.h"
#include "znlspparser.h"

// --- Function values ---------------------------------------------------------------------

ZNLSP_IMPLEMENT_CLASS(ZnLspRefParamFunctionNode, LSP_TYPE_REFPARAMFUN, ZnLspFunctionNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspEvalParamFunctionNode, LSP_TYPE_EVALPARAMFUN, ZnLspFunctionNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspDefunNode, LSP_TYPE_DEFUN, ZnLspFunctionNode)

ZnLspNode* ZnLspBuiltinFunctionNode::Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspBuiltinDef* def = m_def;
    if (!def || (!def->fn && !def->magicFn)) {
        err.SetMessage(MSG_ANONYMOUS_ERROR);
        return nullptr;
    }
    long n = long(args.ArgCount());
    if (n < def->minArgs) {
        err.SetError(ERR_TOO_FEW_ARGS);
        return nullptr;
    }
    if (def->maxArgs >= 0 && n > def->maxArgs) {
        err.SetError(ERR_TOO_MANY_ARGS);
        return nullptr;
    }
    if (def->fn) return def->fn(args, env, err);
    return def->magicFn(args, env, err, def->magic);
}

void ZnLspBuiltinFunctionNode::appendValueText(std::string& out, bool) const {
    char buf[64];
    const void* addr = m_def ? (m_def->fn ? reinterpret_cast<const void*>(m_def->fn)
                                          : reinterpret_cast<const void*>(m_def->magicFn))
                             : nullptr;
    std::snprintf(buf, sizeof buf, "#<SUBR @%016lx ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(addr)));
    out += buf;
    out += functionRawName();
    out += '>';
}

void ZnLspDefunNode::appendValueText(std::string& out, bool) const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "#<SUBR @%016lx ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m_list)));
    out += buf;
    out += m_name.bytes();
    out += '>';
}

ZnLspNode* ZnLspDefunNode::regainSymbolPtr(ZnLspBoard& board) const {
    return new ZnLspDefunNode(m_list ? m_list->regainSymbolPtr(board) : nullptr, m_name);
}

ZnLspDefunNode::~ZnLspDefunNode() {
    if (m_code) m_code->release();
    FreeNodeItem(m_list);
}

ZnLspNode* ZnLspDefunNode::Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!m_list) {
        err.SetError(ERR_SYNTAX);
        return nullptr;
    }
    // A ready tree holds itself for its call and holds the function list,
    // so a redefinition during the call does not disturb the running body.
    if (m_code && m_code->ready() && __builtin_expect(g_znDebugHooks == 0, 1)) return m_code->run(args, env, err);
    // Held for the call, for the same reason.
    ZnLspNodeRef self = ZnLspNodeRef::share(this);
    ZnLspDebugCall call(m_name.c_str(), args, env);
    if (m_code && m_code->ready()) return m_code->run(args, env, err);
    if (ZnLspCompiledFunction* code = znCompiledFunctionFor(m_list, m_code, m_calls, m_anonymous))
        return code->run(args, env, err);
    if (!m_planBuilt) {
        const ZnLspListNode* fl = asList(m_list);
        if (fl && !fl->isEmptyList()) m_plan.build(fl->item(0));
        m_planBuilt = true;
    }
    return znDoListFunction(m_list, args, env, err, &m_plan);
}

// A list called as a function is a lambda list, or the (QUOTE function)
// form that FUNCTION gives, whose function is called.
ZnLspNode* ZnLspListNode::Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodeRef self = ZnLspNodeRef::share(this);
    if (m_count == 2) {
        ZnLspNode* head = item(0);
        ZnLspNode* inner = item(1);
        if (head->IsSymbolNode() && inner->IsFunctionObject() && !inner->IsList() &&
            static_cast<ZnLspSymbolNode*>(head)->SymbolName() == ZnLspString("QUOTE"))
            return znApplyFunction(inner, args, env, err);
    }
    ZnLspDebugCall call("-lambda-", args, env);
    if (ZnLspCompiledFunction* code = znCompiledListFunction(this)) return code->run(args, env, err);
    return znDoListFunction(this, args, env, err);
}

// --- Calls ---------------------------------------------------------------------------------

namespace {
void setNoFunction(ZnLspErrorObjectNode& err, const ZnLspNode* head) {
    if (head && head->IsSymbolNode())
        err.SetError(ERR_NO_FUNCTION, static_cast<const ZnLspSymbolNode*>(head)->SymbolName().c_str());
    else
        err.SetError(ERR_NO_FUNCTION, "NIL");
}

void setBadFunction(ZnLspErrorObjectNode& err, const ZnLspNode* value) {
    err.SetError(ERR_BAD_FUNCTION, value->valueToAcadString(true));
}

void setSpecialFormRefused(ZnLspErrorObjectNode& err, const char* name) {
    err.SetMessage(MSG_SPECIAL_FORM, JdString::fromUtf8(name ? name : ""));
}
}  // namespace

ZnLspNode* znApplyFunction(ZnLspNode* fn, ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err,
                           const char* nameForError) {
    if (fn->IsRefParam()) {
        setSpecialFormRefused(err, nameForError ? nameForError : static_cast<ZnLspFunctionNode*>(fn)->functionRawName());
        return nullptr;
    }
    return static_cast<ZnLspFunctionNode*>(fn)->Execute(args, env, err);
}

namespace {
// Evaluates a form in argument position: symbols and self-evaluating atoms
// without a virtual call.
inline ZnLspNode* evalArg(ZnLspNode* e, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    switch (e->type()) {
    case LSP_TYPE_SYMBOL: return static_cast<ZnLspSymbolNode*>(e)->value()->AddRef();
    case LSP_TYPE_LIST: return static_cast<ZnLspListNode*>(e)->ZnLspListNode::eval(env, err);
    case LSP_TYPE_SHORT:
    case LSP_TYPE_LONG:
    case LSP_TYPE_REAL:
    case LSP_TYPE_STRING:
    case LSP_TYPE_CADSTRING:
    case LSP_TYPE_NIL: return e->AddRef();
    default: return e->eval(env, err);
    }
}

inline bool isCallableType(uint32_t t) { return t >= LSP_TYPE_FUNCTION && t <= LSP_TYPE_EXPORTFUN; }
}  // namespace

namespace {
// Notes a form that failed as where the error arose. Failures are noted
// where the evaluator tests a form's result anyway (an argument, a form of
// a body or of a loaded text), so the innermost such form from a file is
// noted first and kept; out of line, off the evaluator's hot path. The
// debugger breaks there when asked to: a value it returns stands for the
// form's (the error cleared).
[[gnu::cold, gnu::noinline]] ZnLspNode* failedForm(ZnLspErrorObjectNode& err, const ZnLspNode* form, ZnLspEnv& env) {
    err.noteFailedForm(form);
    if (g_znDebugHooks & kZnDebugOnError) return znDebugOnFailure(form, 0, 0, env, err);
    return nullptr;
}
}  // namespace

ZnLspNode* ZnLspListNode::eval(ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    size_t n = m_count;
    if (!n) return quickCreateNilNode();
    ZnLspNode* const* direct = elements();
    auto at = [this, direct](size_t i) { return direct ? direct[i] : item(i); };
    if (n >= 3 && at(n - 2)->IsDot()) {
        err.SetMessage(MSG_DOT_POSITION);
        return nullptr;
    }
    if (znStackExhausted(err)) return nullptr;
    ZnLspNode* head = at(0);
    if (head->IsSymbolNode()) {
        if (ZnLspFunctionNode* special = static_cast<ZnLspSymbolNode*>(head)->refFun()) {
            if (direct) {
                ZnLspArgument forms(direct + 1, n - 1);
                return special->Execute(forms, env, err);
            }
            ZnLspArgument args;
            for (size_t i = 1; i < n; ++i) args.PushArg(at(i)->AddRef());
            return special->Execute(args, env, err);
        }
    }
    // The form is held by whoever evaluates it (a body, an argument vector,
    // the array of a text), so it needs no reference of its own here.
    ZnLspArgument args;
    for (size_t i = 1; i < n; ++i) {
        ZnLspNode* v = evalArg(at(i), env, err);
        if (!v && !(v = failedForm(err, at(i), env))) return nullptr;
        args.PushArg(v);
    }
    // A built-in reached through its symbol is called without a reference
    // of our own: its handler does not use the node, only its static entry.
    if (head->IsSymbolNode()) {
        ZnLspNode* value = static_cast<ZnLspSymbolNode*>(head)->value();
        if (value->type() == LSP_TYPE_EVALPARAMFUN)
            return static_cast<ZnLspBuiltinFunctionNode*>(value)->ZnLspBuiltinFunctionNode::Execute(args, env, err);
    }
    ZnLspNodeRef fn(evalArg(head, env, err));
    if (!fn) {
        fn.reset(failedForm(err, head, env));
        if (!fn) return nullptr;
    }
    return znCallHeadValue(head, fn.get(), args, env, err);
}

ZnLspNode* znCallHeadValue(const ZnLspNode* head, ZnLspNode* fn, ZnLspArgument& args, ZnLspEnv& env,
                           ZnLspErrorObjectNode& err) {
    uint32_t t = fn->type();
    if (isCallableType(t) || (t == LSP_TYPE_LIST && !fn->IsLspFalse())) {
        if (t == LSP_TYPE_REFPARAMFUN) {
            setSpecialFormRefused(err, head->IsSymbolNode() ? static_cast<const ZnLspSymbolNode*>(head)->SymbolName().c_str()
                                                            : static_cast<ZnLspFunctionNode*>(fn)->functionRawName());
            return nullptr;
        }
        return static_cast<ZnLspFunctionNode*>(fn)->Execute(args, env, err);
    }
    if (fn->IsLspFalse()) setNoFunction(err, head);
    else setBadFunction(err, fn);
    return nullptr;
}

// --- User functions --------------------------------------------------------------------------

unsigned g_znCallPollCounter = 0;

namespace {
bool isSlash(const ZnLspNode* n) {
    const ZnLspString& name = static_cast<const ZnLspSymbolNode*>(n)->SymbolName();
    return name.length() == 1 && name.c_str()[0] == '/';
}

// Binds parameters and locals; false with the error set. kCheckOnly: finds
// the error the binding would meet, binding nothing.
template <bool kCheckOnly>
bool bindParameterList(const ZnLspListNode* params, ZnLspArgument& args, ZnLspBindingFrame& frame,
                       ZnLspErrorObjectNode& err) {
    size_t argc = args.ArgCount();
    size_t argi = 0;
    bool locals = false;
    for (size_t i = 0; i < params->length(); ++i) {
        ZnLspNode* p = params->item(i);
        if (!p->IsSymbolNode()) {
            err.SetError(ERR_SYNTAX);
            return false;
        }
        auto* sym = static_cast<ZnLspSymbolNode*>(p);
        if (isSlash(p)) {
            if (locals) {
                err.SetError(ERR_SYNTAX);
                return false;
            }
            if (argi < argc) {
                err.SetError(ERR_TOO_MANY_ARGS);
                return false;
            }
            locals = true;
            continue;
        }
        if (!locals) {
            if (argi >= argc) {
                err.SetError(ERR_TOO_FEW_ARGS);
                return false;
            }
            if (kCheckOnly) ++argi;
            else frame.bind(sym, args.getArgEx(argi++)->AddRef());
            continue;
        }
        if (sym->SymbolName() == ZnLspString("T")) {
            err.SetMessage(MSG_BAD_BINDING, JdString(L"T"));
            return false;
        }
        if (kCheckOnly || frame.isBound(sym)) continue;
        frame.bind(sym, ZnLspNode::quickCreateNilNode());
    }
    if (argi < argc) {
        err.SetError(ERR_TOO_MANY_ARGS);
        return false;
    }
    return true;
}

// A call that cannot bind all its parameters binds none (as with a binding
// plan): a user *error* handler then sees the caller's variables, whatever
// the path.
bool bindParameters(const ZnLspListNode* params, ZnLspArgument& args, ZnLspBindingFrame& frame,
                    ZnLspErrorObjectNode& err) {
    return bindParameterList<true>(params, args, frame, err) && bindParameterList<false>(params, args, frame, err);
}
}  // namespace

bool ZnLspBindingPlan::build(const ZnLspNode* params) {
    symbols.clear();
    paramCount = 0;
    valid = false;
    if (params->IsLspFalse()) {
        valid = true;
        return true;
    }
    const ZnLspListNode* l = asList(params);
    if (!l || l->isDotted()) return false;
    bool locals = false;
    for (size_t i = 0; i < l->length(); ++i) {
        ZnLspNode* p = l->item(i);
        if (!p->IsSymbolNode()) return false;
        auto* sym = static_cast<ZnLspSymbolNode*>(p);
        if (isSlash(p)) {
            if (locals) return false;
            locals = true;
            continue;
        }
        if (locals) {
            // A local named T is refused at call time by the general path.
            if (sym->SymbolName() == ZnLspString("T")) return false;
            bool seen = false;
            for (ZnLspSymbolNode* s : symbols) seen = seen || s == sym;
            if (seen) continue;
        } else {
            ++paramCount;
        }
        symbols.push_back(sym);
    }
    valid = true;
    return true;
}

ZnLspNode* znDoListFunction(const ZnLspNode* functionList, ZnLspArgument& args, ZnLspEnv& env,
                            ZnLspErrorObjectNode& err, const ZnLspBindingPlan* plan) {
    const ZnLspListNode* fl = asList(functionList);
    if (!fl || fl->isEmptyList() || !(fl->item(0)->IsList() || fl->item(0)->IsNil())) {
        if (functionList) setBadFunction(err, functionList);
        else err.SetError(ERR_BAD_FUNCTION);
        return nullptr;
    }
    if (fl->length() < 2) {
        err.SetError(ERR_SYNTAX);
        return nullptr;
    }
    if (znStackExhausted(err)) return nullptr;
    if (znCallUserBreak(env, err)) return nullptr;
    ZnLspNode* result = nullptr;
    {
        ZnLspBindingFrame frame;
        const ZnLspNode* params = fl->item(0);
        bool bound = true;
        if (plan && plan->valid) {
            bound = znBindByPlan(*plan, args, frame, err);
        } else if (params->IsLspFalse()) {
            if (args.ArgCount()) {
                err.SetError(ERR_TOO_MANY_ARGS);
                bound = false;
            }
        } else {
            bound = bindParameters(static_cast<const ZnLspListNode*>(params), args, frame, err);
        }
        if (bound && __builtin_expect(g_znDebugHooks != 0, 0)) bound = znDebugEnterBody(frame, env, err);
        if (bound) result = znExecuteBody(fl, 1, env, err);
        if (!result && !err.isNodeInError()) {
            // The error is processed here, while this call's bindings are
            // still in place (a user *error* handler sees the locals).
            err.setPorcErrorInList(true);
            ZnLspNode::FreeNodeItem(err.procError(env));
        }
    }
    return result;
}

// --- Evaluating node arrays and bodies ---------------------------------------------------

namespace {
// Evaluates one element that is not in last position, for its effect only.
// Returns false (with the error set) when evaluation must stop.
bool evalForEffect(ZnLspNode* e, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    uint32_t t = e->type();
    if (t == LSP_TYPE_DOT) {
        err.SetMessage(MSG_DOT_POSITION);
        return false;
    }
    if (t != LSP_TYPE_LIST) return true;   // atoms, symbols and other values
    const ZnLspListNode* l = static_cast<const ZnLspListNode*>(e);
    if (l->isEmptyList()) return true;
    env.enterListNode();
    ZnLspNode* r = znEvalStep(e, env, err);
    env.leaveListNode();
    if (!r && !(r = failedForm(err, e, env))) return false;
    r->Release();
    return true;
}

template <class ItemAt>
ZnLspNode* executeSequence(size_t start, size_t n, ItemAt itemAt, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (start >= n) return ZnLspNode::quickCreateNilNode();
    for (size_t i = start; i + 1 < n; ++i)
        if (!evalForEffect(itemAt(i), env, err)) return nullptr;
    env.enterListNode();
    ZnLspNode* r = znEvalStep(itemAt(n - 1), env, err);
    env.leaveListNode();
    if (__builtin_expect(r == nullptr, 0)) r = failedForm(err, itemAt(n - 1), env);
    return r;
}
}  // namespace

ZnLspNode* znExecuteBody(const ZnLspListNode* list, size_t start, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return executeSequence(start, list->length(), [list](size_t i) { return list->item(i); }, env, err);
}

ZnLspNode* ZnLspEngine::ExecuteLspNode(ZnLspNodePtrArray* array, size_t start, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!array) {
        err.SetOk();
        return ZnLspNode::quickCreateNilNode();
    }
    ZnLspStackScope scope;
    return executeSequence(start, array->arrayLength(), [array](size_t i) { return array->GetItem(i); }, env, err);
}

int ZnLspEngine::LexicalAnalysis(const ZnLspString& text, ZnLspEnv& env, ZnLspNodePtrArray*& forms) {
    return znReadAllForms(env, text.c_str(), text.length(), forms);
}

int ZnLspEngine::LexicalAnalysisW(const JdString& text, ZnLspEnv& env, ZnLspNodePtrArray*& forms) {
    return znReadAllFormsW(env, text.kwszPtr(), text.length(), forms);
}

ZnLspNode* ZnLspEngine::EvaluateText(const ZnLspString& text, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodePtrArray* forms = nullptr;
    int code = LexicalAnalysis(text, env, forms);
    ZnLspNode* result = nullptr;
    if (code == 0 || code == RD_MORE_LPARENS || code == RD_MORE_RPARENS) {
        if (forms) result = ExecuteLspNode(forms, 0, env, err);
        // An unbalanced text still evaluates the forms that could be read;
        // the reader's code is then reported.
        if (code && err.IsOk()) err.SetError(code);
    } else {
        err.SetError(code);
    }
    ZnLspNodePtrArray::FreeNodesArray(forms);
    return result;
}

bool ZnLspEngine::Execute(const ZnLspString& text, ZnLspEnv* env, bool print, bool showError) {
    ZnLspEnv* own = nullptr;
    if (!env) {
        own = new ZnLspEnv();
        own->ImportKernal();
        env = own;
    }
    ZnLspStackScope scope;
    ZnLspErrorObjectNode err;
    ZnLspNodeRef value(EvaluateText(text, *env, err));
    if (value && print) {
        const JdString shown = value->valueToAcadString(true) + JdString(L"\n");
        jdutPrintText(shown.c_str(), shown.length());
    }
    bool ok = err.IsOk();
    if (!ok && showError) err.Show(env);
    value.reset();
    if (own) own->Release();
    return ok;
}
