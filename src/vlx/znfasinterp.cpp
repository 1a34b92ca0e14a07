// The byte-code interpreter of verified modules, compiled function values,
// and the loading of module files.
#include <algorithm>
#include <memory>

#include "jdads.h"
#include "jdfile.h"
#include "znfas.h"
#include "znfasops.h"
#include "znlspbinding.h"
#include "znlspdebug.h"
#include "znlspdocenv.h"
#include "znlspenv.h"
#include "znlsperror.h"
#include "znlsplist.h"
#include "znlspstackguard.h"

ZNLSP_IMPLEMENT_CLASS(ZnLspFasFunctionNode, LSP_TYPE_FASFUN, ZnLspFunctionNode)

ZnLspFasFunctionNode::ZnLspFasFunctionNode(CFasData* data, size_t entry)
    : ZnLspFunctionNode(LSP_TYPE_FASFUN), m_data(data), m_entry(entry) {
    m_data->AddRef();
}

ZnLspFasFunctionNode::~ZnLspFasFunctionNode() { m_data->Release(); }

const char* ZnLspFasFunctionNode::functionRawName() const { return m_data->entries[m_entry].name.c_str(); }

// "#<SUBR @address NAME>", the address being the entry's code.
void ZnLspFasFunctionNode::appendValueText(std::string& out, bool) const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "#<SUBR @%016lx ",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&m_data->entries[m_entry])));
    out += buf;
    out += functionRawName();
    out += '>';
}

ZnLspNode* ZnLspFasFunctionNode::Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    // Held for the call: a redefinition during the call keeps the module.
    ZnLspNodeRef self = ZnLspNodeRef::share(this);
    return Fas_Jet_Execute_fun(m_data, m_entry, args, env, err);
}

namespace {

inline bool isCallableType(uint32_t t) { return t >= LSP_TYPE_FUNCTION && t <= LSP_TYPE_EXPORTFUN; }

// Calls a function value with its arguments as the evaluator calls a
// form's head; `head` names the head symbol of the form (null when the head
// was not a symbol).
ZnLspNode* callValue(ZnLspNode* fn, const ZnLspSymbolNode* head, ZnLspArgument& args, ZnLspEnv& env,
                     ZnLspErrorObjectNode& err) {
    const uint32_t t = fn->type();
    if (isCallableType(t) || (t == LSP_TYPE_LIST && !fn->IsLspFalse())) {
        if (t == LSP_TYPE_REFPARAMFUN) {
            const char* name = head ? head->SymbolName().c_str() : static_cast<ZnLspFunctionNode*>(fn)->functionRawName();
            err.SetMessage(MSG_SPECIAL_FORM, JdString::fromUtf8(name));
            return nullptr;
        }
        return static_cast<ZnLspFunctionNode*>(fn)->Execute(args, env, err);
    }
    if (fn->IsLspFalse()) err.SetError(ERR_NO_FUNCTION, head ? head->SymbolName().c_str() : "NIL");
    else err.SetError(ERR_BAD_FUNCTION, fn->valueToAcadString(true));
    return nullptr;
}

// Calls the function in a head symbol's cell, as the pre-resolved tree
// calls a form's head: `def` is the built-in the call was resolved to when
// loaded (null: none), taken straight while the symbol still holds it.
[[gnu::always_inline]] inline ZnLspNode* callSymbol(ZnLspSymbolNode* head, const ZnLspBuiltinDef* def, ZnLspArgument& args, ZnLspEnv& env,
                             ZnLspErrorObjectNode& err) {
    ZnLspNode* value = head->value();
    const uint32_t t = value->type();
    // A built-in needs no reference of its own: its handler uses only its
    // static entry.
    if (t == LSP_TYPE_EVALPARAMFUN) {
        auto* builtin = static_cast<ZnLspBuiltinFunctionNode*>(value);
        if (def && builtin->def() == def) return def->fn ? def->fn(args, env, err) : def->magicFn(args, env, err, def->magic);
        return builtin->ZnLspBuiltinFunctionNode::Execute(args, env, err);
    }
    // Compiled and user functions hold themselves for their call.
    if (t == LSP_TYPE_FASFUN)
        return static_cast<ZnLspFasFunctionNode*>(value)->ZnLspFasFunctionNode::Execute(args, env, err);
    if (t == LSP_TYPE_DEFUN) return static_cast<ZnLspDefunNode*>(value)->ZnLspDefunNode::Execute(args, env, err);
    ZnLspNodeRef fn = ZnLspNodeRef::share(value);
    return callValue(fn.get(), head, args, env, err);
}

// The value a GETVAR or CONST instruction pushes.
inline ZnLspNode* operandValue(uint8_t op, ZnLspNode* node) {
    return op == FAS_GETVAR ? static_cast<ZnLspSymbolNode*>(node)->value()->AddRef() : node->AddRef();
}

// Moves the top `k` values of the stack into a fresh argument vector.
inline void takeArgs(ZnLspArgument& args, ZnLspNode** from, size_t k) {
    if (k <= ZnLspArgument::kInPlace) {
        for (size_t i = 0; i < k; ++i) args.pushInPlace(from[i]);
    } else {
        for (size_t i = 0; i < k; ++i) args.PushArg(from[i]);
    }
}


struct Binding {
    ZnLspSymbolNode* symbol;
    ZnLspNode* saved;   // owned
};

// Small inline storage with a heap fallback, for the per-run arrays. The
// places are not initialised: a run writes each before reading it.
template <class T, size_t N>
class RunArray {
public:
    explicit RunArray(size_t n) : m_p(n <= N ? m_inline : (m_heap = std::make_unique<T[]>(n)).get()) {}
    T& operator[](size_t i) { return m_p[i]; }
    T* data() { return m_p; }

private:
    T m_inline[N];
    std::unique_ptr<T[]> m_heap;
    T* m_p;
};

struct LoopSlot {
    long long count;
    ZnLspNode* list;   // owned
    size_t index;
};

// The line of the innermost source site around an instruction (0: none).
int siteLine(const FasEntry& e, size_t insn) {
    auto it = std::upper_bound(e.sites.begin(), e.sites.end(), insn,
                               [](size_t i, const FasSite& s) { return i < s.start; });
    while (it != e.sites.begin()) {
        --it;
        if (insn < it->end) return it->line;
    }
    return 0;
}

// Notes where a failure arose: the line of the innermost source site around
// the failing instruction, unless a place is noted already (deeper down).
// The debugger breaks there when asked to (without a way to continue with a
// value: the failing instruction is not a call).
[[gnu::cold, gnu::noinline]] void noteSite(const CFasData* data, const FasEntry& e, size_t insn, ZnLspEnv& env,
                                          ZnLspErrorObjectNode& err) {
    if (g_znDebugHooks & kZnDebugOnError) znDebugOnFailure(nullptr, data->sourceFile, siteLine(e, insn), env, err, false);
    if (!data->sourceFile || err.state() != ZnLspErrorObjectNode::ERROR) return;
    if (const int line = siteLine(e, insn)) err.noteWhere(data->sourceFile, line);
}

// A call failed: the debugger may give the value to go on with (the error
// then cleared); null otherwise.
[[gnu::cold, gnu::noinline]] ZnLspNode* recover(const CFasData* data, const FasEntry& e, size_t insn, ZnLspEnv& env,
                                               ZnLspErrorObjectNode& err) {
    if (!(g_znDebugHooks & kZnDebugOnError)) return nullptr;
    return znDebugOnFailure(nullptr, data->sourceFile, siteLine(e, insn), env, err);
}

// The debugging run reaches an instruction: where a source form starts, the
// debugger may stop (false: the user aborted).
[[gnu::cold, gnu::noinline]] bool debugAt(const CFasData* data, const FasEntry& e, size_t insn, ZnLspEnv& env,
                                         ZnLspErrorObjectNode& err) {
    auto it = std::lower_bound(e.sites.begin(), e.sites.end(), insn,
                               [](const FasSite& s, size_t i) { return s.start < i; });
    if (it == e.sites.end() || it->start != insn) return true;
    return znDebugBeforeForm(nullptr, data->sourceFile, it->line, env, err, long(insn));
}

// Runs one verified entry; every exit releases what the run holds and
// restores the FOREACH bindings it made. The debugging variant (`Debug`)
// reports the start of every source form to the debugger; it runs while
// the debugger is on.
template <bool Debug>
ZnLspNode* runEntryAs(CFasData* data, const FasEntry& e, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    RunArray<ZnLspNode*, 16> stack(e.maxStack);
    RunArray<LoopSlot, 4> slots(e.loopSlots);
    for (size_t i = 0; i < e.loopSlots; ++i) slots[i] = {0, nullptr, 0};
    std::vector<Binding> bindings;
    ZnLspNode** const st = stack.data();
    ZnLspNode** top = st;   // one past the top value
    const FasInsn* const code = e.code.data();
    const FasInsn* ip = code;

    auto push = [&top](ZnLspNode* v) { *top++ = v; };
    for (;;) {
        if constexpr (Debug) {
            if (!debugAt(data, e, size_t(ip - code), env, err)) {
                ++ip;
                goto fail;
            }
        }
        const FasInsn& in = *ip++;
        switch (in.op) {
        case FAS_RETURN: goto done;
        case FAS_NIL: push(ZnLspNode::quickCreateNilNode()); break;
        case FAS_T: push(ZnLspNode::quickCreateTNode(env)); break;
        case FAS_GETVAR: push(static_cast<ZnLspSymbolNode*>(in.node)->value()->AddRef()); break;
        case FAS_SETVAR: static_cast<ZnLspSymbolNode*>(in.node)->setValue(top[-1]->AddRef()); break;
        case FAS_POP: (*--top)->Release(); break;
        case FAS_SETVARPOP:
            static_cast<ZnLspSymbolNode*>(in.node)->setValue(*--top);   // the cell takes over the reference
            ++ip;
            break;
        case FAS_GETVARJNIL:
            ip = static_cast<ZnLspSymbolNode*>(in.node)->value()->IsLspFalse() ? code + ip->target : ip + 1;
            break;
        case FAS_DUP: push(top[-1]->AddRef()); break;
        case FAS_DEFUN: {
            auto* sym = static_cast<ZnLspSymbolNode*>(in.node);
            sym->setValue(top[-1]);   // the cell takes over the stack's reference
            znRegisterLispCommand(env, sym);
            top[-1] = sym->AddRef();
            break;
        }
        case FAS_EVALNODE: {
            ZnLspNode* v = in.node->eval(env, err);
            if (!v && !(v = recover(data, e, size_t(&in - code), env, err))) goto fail;
            push(v);
            break;
        }
        case FAS_SPECIAL: {
            ZnLspFunctionNode* form = static_cast<ZnLspSymbolNode*>(in.node)->refFun();
            ZnLspArgument args;
            if (in.node2->IsList()) args.SetArgNode(in.node2, 0);
            ZnLspNode* v = form ? form->Execute(args, env, err) : nullptr;
            if (!form) err.SetError(ERR_NO_FUNCTION, static_cast<ZnLspSymbolNode*>(in.node)->SymbolName().c_str());
            if (!v && !(v = recover(data, e, size_t(&in - code), env, err))) goto fail;
            push(v);
            break;
        }
        case FAS_BREAK:
            if (env.IsUserBreak()) {
                err.SetError(ERR_CANCELLED);
                goto fail;
            }
            break;
        case FAS_JERRLIST:
            if (err.isProcErrInList()) ip = code + in.target;
            break;
        case FAS_NOT: {
            ZnLspNode* v = top[-1];
            top[-1] = v->IsLspFalse() ? ZnLspNode::quickCreateTNode(env) : ZnLspNode::quickCreateNilNode();
            v->Release();
            break;
        }
        case FAS_RPTINIT: {
            ZnLspNodeRef v(*--top);
            long long count;
            if (!v->isFixNump(count, &err)) goto fail;
            slots[in.slot].count = count;
            break;
        }
        case FAS_RPTSTEP: {
            // The poll comes first, on both ways out: a backward jump may
            // only land on a polling instruction, and that is what keeps
            // any loop, however crafted, breakable.
            if (env.IsUserBreak()) {
                err.SetError(ERR_CANCELLED);
                goto fail;
            }
            LoopSlot& s = slots[in.slot];
            if (s.count <= 0) ip = code + in.target;
            else --s.count;
            break;
        }
        case FAS_FEINIT: {
            ZnLspNode* v = *--top;
            if (v->IsLspFalse()) {
                *top++ = v;   // the value of the loop: nil
                ip = code + in.target;
                break;
            }
            if (!asList(v)) {
                v->Release();
                err.SetTypeErr(TE_CONSP, in.node2);
                goto fail;
            }
            LoopSlot& s = slots[in.slot];
            ZnLspNode::FreeNodeItem(s.list);
            s.list = v;
            s.index = 0;
            auto* sym = static_cast<ZnLspSymbolNode*>(in.node);
            bindings.push_back({sym, sym->exchangeValue(ZnLspNode::quickCreateNilNode())});
            push(ZnLspNode::quickCreateNilNode());
            break;
        }
        case FAS_FENEXT: {
            LoopSlot& s = slots[in.slot];
            if (env.IsUserBreak()) {
                err.SetError(ERR_CANCELLED);
                goto fail;
            }
            const ZnLspListNode* list = s.list ? asList(s.list) : nullptr;
            if (!list || s.index >= list->length()) {
                ip = code + in.target;
                break;
            }
            ZnLspNode* element = list->item(s.index);
            if (element->IsDot()) {
                err.SetTypeErr(TE_CONSP, list->item(s.index + 1));
                goto fail;
            }
            static_cast<ZnLspSymbolNode*>(in.node)->setValue(element->AddRef());
            ++s.index;
            break;
        }
        case FAS_FEEND: {
            LoopSlot& s = slots[in.slot];
            ZnLspNode::FreeNodeItem(s.list);
            s.list = nullptr;
            Binding b = bindings.back();
            bindings.pop_back();
            b.symbol->setValue(b.saved);
            break;
        }
        case FAS_LIST: {
            const size_t k = in.count;
            if (k == 0) {
                push(ZnLspNode::quickCreateNilNode());
                break;
            }
            ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
            top -= k;
            for (size_t i = 0; i < k; ++i) items->AddNode(top[i]);
            push(ZnLspNode::createListNode(items));
            break;
        }
        case FAS_CALL:
        case FAS_CALLN: {
            ZnLspNodeRef head(*--top);
            const size_t k = in.count;
            ZnLspArgument args;
            top -= k;
            takeArgs(args, top, k);
            ZnLspNode* v = callValue(head.get(), nullptr, args, env, err);
            if (!v && !(v = recover(data, e, size_t(&in - code), env, err))) goto fail;
            push(v);
            break;
        }
        case FAS_CALLSYM: {
            const size_t k = in.count;
            ZnLspArgument args;
            top -= k;
            takeArgs(args, top, k);
            ZnLspNode* v = callSymbol(static_cast<ZnLspSymbolNode*>(in.node), in.def, args, env, err);
            if (!v && !(v = recover(data, e, size_t(&in - code), env, err))) goto fail;
            push(v);
            break;
        }
        case FAS_CALLVARS: {
            // The call is the last instruction covered; the arguments' own
            // pushes lie between (see znFasFuseCalls).
            const FasInsn& call = code[in.target - 1];
            const size_t k = call.count;
            ZnLspArgument args;
            args.pushInPlace(operandValue(in.slot, in.node));
            for (size_t i = 1; i < k; ++i) args.pushInPlace(operandValue(ip[i - 1].op, ip[i - 1].node));
            ip = code + in.target;
            ZnLspNode* v = callSymbol(static_cast<ZnLspSymbolNode*>(call.node), call.def, args, env, err);
            if (!v && !(v = recover(data, e, size_t(&in - code), env, err))) goto fail;
            if (!in.count) {
                push(v);
                break;
            }
            // The JNIL that follows, taken here.
            ip = v->IsLspFalse() ? code + ip->target : ip + 1;
            v->Release();
            break;
        }
        case FAS_FUNCTION: push(new ZnLspFasFunctionNode(data, in.count)); break;
        case FAS_JMP: ip = code + in.target; break;
        case FAS_JNIL:
        case FAS_JTRUE: {
            ZnLspNode* v = *--top;
            if (v->IsLspFalse() == (in.op == FAS_JNIL)) ip = code + in.target;
            v->Release();
            break;
        }
        case FAS_JNILKEEP:
            if (top[-1]->IsLspFalse()) ip = code + in.target;
            else (*--top)->Release();
            break;
        case FAS_CONST: push(in.node->AddRef()); break;
        default:
            // Verification admits no other opcode.
            err.SetError(ERR_SYNTAX);
            goto fail;
        }
    }
done:
    for (size_t i = 0; i < e.loopSlots; ++i) ZnLspNode::FreeNodeItem(slots[i].list);
    return st[0];

fail:
    if (!e.sites.empty() || (g_znDebugHooks & kZnDebugOnError)) noteSite(data, e, size_t(ip - code) - 1, env, err);
    while (top != st) (*--top)->Release();
    for (size_t i = 0; i < e.loopSlots; ++i) ZnLspNode::FreeNodeItem(slots[i].list);
    while (!bindings.empty()) {
        Binding b = bindings.back();
        bindings.pop_back();
        b.symbol->setValue(b.saved);
    }
    return nullptr;
}

ZnLspNode* runEntry(CFasData* data, const FasEntry& e, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (__builtin_expect(g_znDebugHooks != 0, 0)) return runEntryAs<true>(data, e, env, err);
    return runEntryAs<false>(data, e, env, err);
}

}  // namespace

ZnLspNode* Fas_Jet_Execute_fun(CFasData* data, size_t entry, ZnLspArgument& args, ZnLspEnv& env,
                               ZnLspErrorObjectNode& err) {
    if (!data || entry >= data->entries.size()) {
        err.SetError(ERR_BAD_FUNCTION);
        return nullptr;
    }
    const FasEntry& e = data->entries[entry];
    if (znStackExhausted(err)) return nullptr;
    // Calls poll the user break too (a recursive program has no loop to
    // poll it), every few hundred calls.
    static unsigned pollCounter = 0;
    if ((++pollCounter & 255) == 0 && env.IsUserBreak()) {
        err.SetError(ERR_CANCELLED);
        return nullptr;
    }
    ZnLspDebugCall call(e.name.c_str(), args, env);
    ZnLspNode* result = nullptr;
    {
        ZnLspBindingFrame frame;
        const size_t argc = args.ArgCount();
        if (argc < e.paramCount) {
            err.SetError(ERR_TOO_FEW_ARGS);
        } else if (argc > e.paramCount) {
            err.SetError(ERR_TOO_MANY_ARGS);
        } else {
            size_t k = 0;
            for (; k < e.paramCount; ++k) frame.bind(e.bindings[k], args.getArgEx(k)->AddRef());
            for (; k < e.bindings.size(); ++k) frame.bind(e.bindings[k], ZnLspNode::quickCreateNilNode());
            if (!__builtin_expect(g_znDebugHooks != 0, 0) || znDebugEnterBody(frame, env, err))
                result = runEntry(data, e, env, err);
        }
        if (!result && !err.isNodeInError()) {
            // Processed here, while the call's bindings are in place, as for
            // a user function: a user *error* handler sees the locals.
            err.setPorcErrorInList(true);
            ZnLspNode::FreeNodeItem(err.procError(env));
        }
    }
    return result;
}

ZnLspNode* Fas_Jet_Execute_LoadFas(ZnLspArgument*, ZnLspEnv& env, const JdString& path, ZnLspErrorObjectNode& err) {
    std::string bytes;
    bool tooLarge = false;
    if (!jdutReadContentFromFile(path.c_str(), bytes, &tooLarge, kFasMaxFileBytes)) return nullptr;
    if (!znFasLooksLikeModule(bytes)) return nullptr;
    std::string why;
    CFasData* data = znFasLoadModule(bytes, env, why, path);
    if (!data) {
        JdString base, ext;
        jdutSplitPath(path.c_str(), nullptr, &base, &ext);
        const JdString line = znMessage(MSG_FAS_FAULT, znMessage(MSG_FAS_DAMAGED, base + ext));
        jdutPrintText(line.c_str(), line.length());
        return nullptr;
    }
    ZnLspStackScope scope;
    ZnLspNode* value = runEntry(data, data->entries[0], env, err);
    data->Release();
    return value;
}
