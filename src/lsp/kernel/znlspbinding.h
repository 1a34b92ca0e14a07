// The bindings of one user-function call: parameters and locals are bound
// dynamically (each symbol's own value cell is overwritten for the call and
// restored afterwards), shared by the interpreter and the compiled bodies.
#pragma once

#include <cstddef>
#include <vector>

#include "znlspenv.h"
#include "znlsperror.h"
#include "znlspfunction.h"
#include "znlspnode.h"

// Bindings of one call, restored in binding order on every path. Most
// functions bind a handful of names: those stay in the frame itself (on the
// caller's stack); only a function of more than kInline parameters and
// locals allocates, once, for the rest. Making and dropping an empty frame
// costs two stores and a test.
class ZnLspBindingFrame {
public:
    ZnLspBindingFrame() = default;
    ZnLspBindingFrame(const ZnLspBindingFrame&) = delete;
    ZnLspBindingFrame& operator=(const ZnLspBindingFrame&) = delete;
    ~ZnLspBindingFrame() {
        size_t n = m_count < kInline ? m_count : kInline;
        for (size_t i = 0; i < n; ++i) m_inline[i].symbol->setValue(m_inline[i].saved);
        if (__builtin_expect(m_more != nullptr, 0)) restoreMore();
    }
    // Installs `value` (taken over) in the symbol's cell, remembering the
    // previous content.
    void bind(ZnLspSymbolNode* sym, ZnLspNode* value) {
        Binding b{sym, sym->exchangeValue(value)};
        if (__builtin_expect(m_count < kInline, 1)) m_inline[m_count] = b;
        else bindMore(b);
        ++m_count;
    }
    bool isBound(const ZnLspSymbolNode* sym) {
        for (size_t i = 0; i < m_count; ++i)
            if (at(i).symbol == sym) return true;
        return false;
    }
    size_t size() const { return m_count; }
    ZnLspSymbolNode* symbolAt(size_t i) const { return at(i).symbol; }
    // The debugger shows a caller's view of the variables: every cell of
    // this call and the content it saved change places. `undo` false takes
    // the call's bindings away (last bound first), true puts them back.
    void swapSaved(bool undo) {
        for (size_t k = 0; k < m_count; ++k) {
            Binding& b = at(undo ? k : m_count - 1 - k);
            b.saved = b.symbol->exchangeValue(b.saved);
        }
    }

private:
    struct Binding {
        ZnLspSymbolNode* symbol;
        ZnLspNode* saved;   // owned
    };
    static constexpr size_t kInline = 8;
    Binding& at(size_t i) { return i < kInline ? m_inline[i] : (*m_more)[i - kInline]; }
    const Binding& at(size_t i) const { return i < kInline ? m_inline[i] : (*m_more)[i - kInline]; }
    [[gnu::noinline]] void bindMore(const Binding& b) {
        if (!m_more) m_more = new std::vector<Binding>();
        m_more->push_back(b);
    }
    [[gnu::noinline]] void restoreMore() {
        for (Binding& b : *m_more) b.symbol->setValue(b.saved);
        delete m_more;
    }
    Binding m_inline[kInline];
    std::vector<Binding>* m_more = nullptr;
    size_t m_count = 0;
};

// Binds through a plan: parameters from the arguments, locals to nil; false
// with "参数太少" / "参数太多" when the count does not match.
inline bool znBindByPlan(const ZnLspBindingPlan& plan, ZnLspArgument& args, ZnLspBindingFrame& frame,
                         ZnLspErrorObjectNode& err) {
    size_t argc = args.ArgCount();
    if (argc < plan.paramCount) {
        err.SetError(ERR_TOO_FEW_ARGS);
        return false;
    }
    if (argc > plan.paramCount) {
        err.SetError(ERR_TOO_MANY_ARGS);
        return false;
    }
    size_t k = 0;
    for (; k < plan.paramCount; ++k) frame.bind(plan.symbols[k], args.getArgEx(k)->AddRef());
    for (; k < plan.symbols.size(); ++k) frame.bind(plan.symbols[k], ZnLspNode::quickCreateNilNode());
    return true;
}

// Calls poll the user break too (a recursive program has no loop to poll
// it), every few hundred calls; true with "函数被取消" set on a break.
extern unsigned g_znCallPollCounter;
inline bool znCallUserBreak(ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if ((++g_znCallPollCounter & 255) != 0 || !env.IsUserBreak()) return false;
    err.SetError(ERR_CANCELLED);
    return true;
}
