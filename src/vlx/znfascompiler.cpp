// The compiler: source forms into a module file (format and opcodes in
// znfas.h). Every form compiles to code that behaves as the evaluator does
// with it, errors included. The special forms are compiled into jumps and
// loops; a special form written in a shape its handler refuses, and the
// forms whose arguments are data rather than code (DEFUN-Q, whose function
// stays the list the program can read back, COMMAND, TRACE, UNTRACE, and
// special forms registered by other modules), call the special form with
// its argument forms, so the handler itself decides, exactly as when the
// source is evaluated.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <map>

#include "jdfile.h"
#include "znfas.h"
#include "znfasops.h"
#include "znlspenv.h"
#include "znlsperror.h"
#include "znlsplist.h"
#include "znlspparser.h"
#include "znlspprotect.h"

// The kernel's special-form table, ended by an entry with a null name; kernelForm compares
// definition pointers against it.
extern const ZnLspBuiltinDef g_znSpecialForms[];

namespace {

// Bounds list nesting in listForm, which recurses through value and call; deeper forms are refused
// instead of deepening the native stack.
constexpr int kMaxFormDepth = 2000;
constexpr size_t kShownFormBytes = 200;

// The special forms the compiler opens up, by the kernel's handler.
enum class Form { Other, Quote, Setq, If, Progn, While, Repeat, Foreach, Or, And, Cond, Defun, Lambda, Function };

// Returns Other unless the symbol's function is a built-in whose definition is one of the kernel's
// entries, so a special form registered elsewhere under a kernel name is called, not opened up.
Form kernelForm(const ZnLspSymbolNode* sym) {
    const ZnLspFunctionNode* form = sym->refFun();
    if (!form || form->type() != LSP_TYPE_REFPARAMFUN) return Form::Other;
    const ZnLspBuiltinDef* def = static_cast<const ZnLspBuiltinFunctionNode*>(form)->def();
    bool kernel = false;
    for (const ZnLspBuiltinDef* d = g_znSpecialForms; d->name; ++d) kernel = kernel || d == def;
    if (!kernel) return Form::Other;
    static const std::map<std::string, Form, std::less<>> names = {
        {"QUOTE", Form::Quote}, {"SETQ", Form::Setq},       {"IF", Form::If},         {"PROGN", Form::Progn},
        {"WHILE", Form::While}, {"REPEAT", Form::Repeat},   {"FOREACH", Form::Foreach}, {"OR", Form::Or},
        {"AND", Form::And},     {"COND", Form::Cond},       {"DEFUN", Form::Defun},   {"LAMBDA", Form::Lambda},
        {"FUNCTION", Form::Function},
    };
    auto it = names.find(std::string_view(def->name));
    return it == names.end() ? Form::Other : it->second;
}

bool isSymbolNamed(const ZnLspNode* n, std::string_view name) {
    return n && n->IsSymbolNode() && static_cast<const ZnLspSymbolNode*>(n)->SymbolName().view() == name;
}

// The parameter list rules of DEFUN and LAMBDA: nil or a proper list of
// symbols, at most one "/", no name twice. A local named T is accepted by
// the definition but refused by every call: such functions are left to the
// special form (and so to the evaluator).
bool plainParameters(const ZnLspNode* params, std::vector<ZnLspSymbolNode*>& bound, size_t& paramCount) {
    // Example: (a b / c d) gives bound {a, b, c, d} and paramCount 2; nil gives no bindings.
    bound.clear();
    paramCount = 0;
    if (params->IsNil()) return true;
    const ZnLspListNode* l = asList(params);
    if (!l || l->isDotted()) return false;
    bool slash = false;
    for (size_t i = 0; i < l->length(); ++i) {
        ZnLspNode* p = l->item(i);
        if (!p->IsSymbolNode()) return false;
        auto* sym = static_cast<ZnLspSymbolNode*>(p);
        // Duplicates are found by node identity, so the same symbol twice is refused.
        for (size_t j = 0; j < i; ++j)
            if (l->item(j) == p) return false;
        if (sym->SymbolName().view() == "/") {
            if (slash) return false;
            slash = true;
            continue;
        }
        if (slash && sym->SymbolName().view() == "T") return false;
        bound.push_back(sym);
        if (!slash) ++paramCount;
    }
    return true;
}

// The code of one entry being written.
struct Code {
    std::string bytes;
    // Loops open at this point; each open loop uses the slot numbered by its depth.
    int loopDepth = 0;
    // Most loops open at once, which is the slot count the entry header stores.
    int loopSlots = 0;
    std::vector<FasSite> sites;   // byte offsets until written
};

// Notes the code from `start` on as the site of `form` when the form was
// read from a source file.
void site(Code& c, size_t start, const ZnLspNode* form) {
    // Only lists are sites. A site needs a positive extra value and a line in its position, and at
    // least one byte of code since start.
    if (!form->IsList()) return;
    const ZnLspSrcPos pos = form->getPos(0);
    if (pos.extra <= 0 || pos.line < 1 || c.bytes.size() <= start) return;
    // Sites are noted after the form's code, so inner forms are appended before the forms that
    // contain them.
    c.sites.push_back({uint32_t(start), uint32_t(c.bytes.size()), pos.line});
}

// The entry's code followed by its sites.
std::string codeWithSites(const Code& c) {
    // The code comes first, as the header's code length counts only these bytes; the site table
    // follows.
    std::string out = c.bytes;
    fasPut32(out, uint32_t(c.sites.size()));
    for (const FasSite& s : c.sites) {
        fasPut32(out, s.start);
        fasPut32(out, s.end);
        fasPut32(out, uint32_t(s.line));
    }
    return out;
}

class FasCompiler {
public:
    explicit FasCompiler(ZnLspEnv& env) : m_env(env) {}
    ~FasCompiler() {
        for (ZnLspNode* n : m_nodes) ZnLspNode::FreeNodeItem(n);
    }
    FasCompiler(const FasCompiler&) = delete;
    FasCompiler& operator=(const FasCompiler&) = delete;

    bool compile(ZnLspNodePtrArray* forms, FasStreams& out, std::string& refused, const std::string& sourceName);

private:
    struct EntryOut {
        std::string header;
        std::string code;
    };

    // Records the first form that cannot be compiled (an atom is named by
    // the list form that holds it).
    void refuse(const ZnLspNode* form) {
        // Only the first refusal is kept; value returns early once failed, so later code emits
        // nothing.
        if (m_failed) return;
        m_failed = true;
        // An atom is shown through the innermost list being compiled, which gives the message its
        // context.
        if (form && !form->IsList() && m_current) form = m_current;
        std::string shown = form ? form->valueToString(true).bytes() : std::string();
        if (shown.size() > kShownFormBytes) shown = shown.substr(0, kShownFormBytes) + "...";
        m_refused = shown;
    }
    bool failed() const { return m_failed; }

    int nodeIndex(ZnLspNode* n, const ZnLspNode* form);
    int symbolIndex(ZnLspSymbolNode* s, const ZnLspNode* form);

    void op(Code& c, FasOp o) { fasPut8(c.bytes, o); }
    void opNode(Code& c, FasOp o, ZnLspNode* n, const ZnLspNode* form) {
        // The index is taken before the opcode is written, so a refusal still leaves a complete
        // three-byte instruction.
        const int i = n->IsSymbolNode() ? symbolIndex(static_cast<ZnLspSymbolNode*>(n), form) : nodeIndex(n, form);
        fasPut8(c.bytes, o);
        fasPut16(c.bytes, unsigned(i));
    }
    // A jump whose target is set later: returns the place of its offset.
    size_t jump(Code& c, FasOp o) {
        fasPut8(c.bytes, o);
        return jumpOperand(c);
    }
    size_t jumpOperand(Code& c) {
        const size_t at = c.bytes.size();
        fasPut32(c.bytes, 0);
        return at;
    }
    // Points the jump operand at `at` to `target` (the offset operand is the
    // instruction's last, so the next instruction follows it).
    void land(Code& c, size_t at, size_t target) {
        // Relative to the end of the four-byte operand, where the next instruction starts.
        // Example: operand at 10, target 30 gives 16; a closing JMP with operand at 40 back to top
        // 5 gives -39.
        const int32_t rel = int32_t(int64_t(target) - int64_t(at + 4));
        for (int i = 0; i < 4; ++i) c.bytes[at + size_t(i)] = char((uint32_t(rel) >> (8 * i)) & 0xFF);
    }
    void landHere(Code& c, size_t at) { land(c, at, c.bytes.size()); }
    uint8_t openLoop(Code& c) {
        // Slots work like a stack: a loop takes the slot of its depth and closing it frees that
        // slot for a sibling. Two nested REPEATs use slots 0 and 1, so loopSlots becomes 2.
        const int slot = c.loopDepth++;
        if (c.loopDepth > c.loopSlots) c.loopSlots = c.loopDepth;
        return uint8_t(slot);
    }

    void value(Code& c, ZnLspNode* form);
    void sequence(Code& c, const std::vector<ZnLspNode*>& forms);
    void listForm(Code& c, ZnLspListNode* form);
    void call(Code& c, ZnLspListNode* form);
    void special(Code& c, ZnLspListNode* form);
    bool openForm(Code& c, Form kind, ZnLspListNode* form);
    // Compiles a function body into a new entry; its index.
    size_t function(ZnLspListNode* form, const std::vector<ZnLspSymbolNode*>& bound, size_t paramCount,
                    size_t bodyStart, ZnLspSymbolNode* name);

    bool writeNode(std::string& out, const ZnLspNode* n, int depth, const ZnLspNode* form);

    ZnLspEnv& m_env;
    std::vector<ZnLspNode*> m_nodes;   // owned references
    std::map<const ZnLspSymbolNode*, int> m_symbols;
    std::vector<EntryOut> m_entries;
    std::string m_refused;
    bool m_failed = false;
    int m_depth = 0;
    const ZnLspListNode* m_current = nullptr;   // the innermost list form being compiled
};

int FasCompiler::nodeIndex(ZnLspNode* n, const ZnLspNode* form) {
    // Node operands are 16-bit signed, so at most 32767 nodes; past that the form is refused and 0
    // returned, so the caller still emits well-formed bytes until compile reports failure.
    if (m_nodes.size() >= size_t(kFasMaxNodes)) {
        refuse(form);
        return 0;
    }
    // Non-symbol constants are not shared: each use adds a node with its own reference, released
    // by the destructor.
    m_nodes.push_back(n->AddRef());
    return int(m_nodes.size() - 1);
}

int FasCompiler::symbolIndex(ZnLspSymbolNode* s, const ZnLspNode* form) {
    // Symbols are shared by node pointer, so each symbol appears once in the data stream.
    auto it = m_symbols.find(s);
    if (it != m_symbols.end()) return it->second;
    const int i = nodeIndex(s, form);
    m_symbols.emplace(s, i);
    return i;
}

std::vector<ZnLspNode*> itemsFrom(const ZnLspListNode* l, size_t start) {
    std::vector<ZnLspNode*> out;
    for (size_t i = start; i < l->length(); ++i) out.push_back(l->item(i));
    return out;
}

// A form in value position, as `eval` takes it.
void FasCompiler::value(Code& c, ZnLspNode* form) {
    if (failed()) return;
    switch (form->type()) {
    case LSP_TYPE_NIL: op(c, FAS_NIL); return;
    case LSP_TYPE_SYMBOL: opNode(c, FAS_GETVAR, form, form); return;
    case LSP_TYPE_LIST: listForm(c, static_cast<ZnLspListNode*>(form)); return;
    // A bare dot becomes an EVALNODE of the dot, so running it fails with the evaluator's error.
    case LSP_TYPE_DOT: opNode(c, FAS_EVALNODE, form, form); return;   // fails as the evaluator fails
    // Numbers, strings and other atoms evaluate to themselves, so they are pushed as module
    // constants.
    default: opNode(c, FAS_CONST, form, form); return;
    }
}

// Forms in turn as a body takes them: all but the last only for their
// effect (atoms there have none), the last for the value.
void FasCompiler::sequence(Code& c, const std::vector<ZnLspNode*>& forms) {
    if (forms.empty()) {
        op(c, FAS_NIL);
        return;
    }
    for (size_t i = 0; i + 1 < forms.size(); ++i) {
        ZnLspNode* f = forms[i];
        if (f->IsDot()) {
            // The misplaced dot of a body: a form made to fail the same way.
            ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
            // The list built here has a dot second from its end, the same shape listForm hands to
            // EVALNODE.
            a->AddNode(ZnLspNode::createNumberNode(1));
            a->AddNode(ZnLspNode::quickCreateDotNode());
            a->AddNode(ZnLspNode::createNumberNode(1));
            ZnLspNodeRef bad(ZnLspNode::createListNode(a));
            opNode(c, FAS_EVALNODE, bad.get(), f);
            op(c, FAS_POP);
            continue;
        }
        // Non-last atoms and empty lists are skipped: they have no effect and their value would be
        // dropped.
        if (!f->IsList() || static_cast<ZnLspListNode*>(f)->isEmptyList()) continue;
        const size_t start = c.bytes.size();
        value(c, f);
        site(c, start, f);
        op(c, FAS_POP);
    }
    const size_t start = c.bytes.size();
    value(c, forms.back());
    site(c, start, forms.back());
}

void FasCompiler::listForm(Code& c, ZnLspListNode* form) {
    const size_t n = form->length();
    if (n == 0) {
        op(c, FAS_NIL);
        return;
    }
    // A dot second from the end marks a dotted form; EVALNODE of the whole form lets the evaluator
    // report it.
    if (n >= 3 && form->item(n - 2)->IsDot()) {
        opNode(c, FAS_EVALNODE, form, form);   // the misplaced dot's error
        return;
    }
    // Depth is restored on every exit, including this refusal, so sibling forms are counted from
    // the right level.
    if (++m_depth > kMaxFormDepth) {
        refuse(form);
        --m_depth;
        return;
    }
    const ZnLspListNode* outer = m_current;
    m_current = form;
    ZnLspNode* head = form->item(0);
    // Any symbol head with a form function goes to special; a symbol without one, or a non-symbol
    // head such as a lambda list, is compiled as a call.
    if (head->IsSymbolNode() && static_cast<ZnLspSymbolNode*>(head)->refFun()) special(c, form);
    else call(c, form);
    m_current = outer;
    --m_depth;
}

// A call: the arguments in order, then the head (a symbol's function is
// found when the call is made).
void FasCompiler::call(Code& c, ZnLspListNode* form) {
    const size_t argc = form->length() - 1;
    if (argc > 65535) {
        refuse(form);
        return;
    }
    // Arguments are pushed left to right before the callee is reached, in the evaluator's order.
    for (size_t i = 1; i < form->length(); ++i) {
        const size_t start = c.bytes.size();
        value(c, form->item(i));
        site(c, start, form->item(i));
    }
    ZnLspNode* head = form->item(0);
    // The symbol's function is looked up when CALLSYM runs, so redefining it later changes what
    // this code calls.
    if (head->IsSymbolNode()) {
        opNode(c, FAS_CALLSYM, head, form);
        fasPut16(c.bytes, unsigned(argc));
        return;
    }
    const size_t start = c.bytes.size();
    value(c, head);
    site(c, start, head);
    // CALL carries a one-byte count; larger counts use CALLN's two bytes.
    if (argc <= 255) {
        op(c, FAS_CALL);
        fasPut8(c.bytes, unsigned(argc));
    } else {
        op(c, FAS_CALLN);
        fasPut16(c.bytes, unsigned(argc));
    }
}

void FasCompiler::special(Code& c, ZnLspListNode* form) {
    auto* sym = static_cast<ZnLspSymbolNode*>(form->item(0));
    if (openForm(c, kernelForm(sym), form)) return;
    // The special form itself, on its argument forms.
    ZnLspNodePtrArray* rest = ZnLspNodePtrArray::alloc_me();
    // Each item gains a reference because the new list owns its elements; the forms stay
    // unevaluated.
    for (size_t i = 1; i < form->length(); ++i) rest->AddNode(form->item(i)->AddRef());
    // No argument forms give nil instead of an empty list, and the unused array is freed.
    ZnLspNodeRef args(rest->isEmpty() ? (ZnLspNodePtrArray::FreeNodesArray(rest), ZnLspNode::quickCreateNilNode())
                                      : ZnLspNode::createListNode(rest));
    const int s = symbolIndex(sym, form);
    const int a = nodeIndex(args.get(), form);
    op(c, FAS_SPECIAL);
    fasPut16(c.bytes, unsigned(s));
    fasPut16(c.bytes, unsigned(a));
}

// The kernel's special forms in the shapes their handlers accept; false
// leaves the form to the handler.
bool FasCompiler::openForm(Code& c, Form kind, ZnLspListNode* form) {
    const size_t k = form->length() - 1;   // argument forms
    auto arg = [form](size_t i) { return form->item(i + 1); };
    switch (kind) {
    case Form::Other: return false;
    case Form::Quote:
        if (k != 1) return false;
        opNode(c, FAS_CONST, arg(0), form);
        return true;
    case Form::Setq: {
        if (k < 2 || k % 2) return false;
        // All targets are checked before any code is emitted, so returning false never leaves
        // partial code behind.
        for (size_t i = 0; i < k; i += 2)
            if (!arg(i)->IsSymbolNode()) return false;
        for (size_t i = 0; i < k; i += 2) {
            value(c, arg(i + 1));
            opNode(c, FAS_SETVAR, arg(i), form);
            // SETVAR keeps the value; all but the last are popped, so (setq a 1 b 2) leaves 2.
            if (i + 2 < k) op(c, FAS_POP);
        }
        return true;
    }
    case Form::If: {
        if (k < 2 || k > 3) return false;
        value(c, arg(0));
        // JNIL pops the test; each branch then pushes exactly one value, nil when there is no else
        // form.
        const size_t toElse = jump(c, FAS_JNIL);
        value(c, arg(1));
        const size_t toEnd = jump(c, FAS_JMP);
        landHere(c, toElse);
        if (k == 3) value(c, arg(2));
        else op(c, FAS_NIL);
        landHere(c, toEnd);
        return true;
    }
    case Form::Progn:
        if (k == 0) {
            op(c, FAS_NIL);
            return true;
        }
        for (size_t i = 0; i < k; ++i) {
            value(c, arg(i));
            if (i + 1 < k) op(c, FAS_POP);
        }
        return true;
    case Form::While: {
        if (k < 1) return false;
        // This nil is the result when the test fails on the first pass; later the last body value
        // stays as the result.
        op(c, FAS_NIL);
        const size_t top = c.bytes.size();
        // BREAK is the loop top, so the backward jump lands on an instruction that polls the user
        // break.
        op(c, FAS_BREAK);
        value(c, arg(0));
        std::vector<size_t> toEnd{jump(c, FAS_JNIL)};
        for (size_t i = 1; i < k; ++i) {
            // Each body form first drops the previous result, keeping one value on the stack.
            op(c, FAS_POP);
            value(c, arg(i));
            // JERRLIST leaves the loop while an error is handled in a list, ending WHILE early
            // with this form's value.
            toEnd.push_back(jump(c, FAS_JERRLIST));
        }
        land(c, jump(c, FAS_JMP), top);
        for (size_t at : toEnd) landHere(c, at);
        return true;
    }
    case Form::Repeat: {
        if (k < 1) return false;
        value(c, arg(0));
        const uint8_t slot = openLoop(c);
        // RPTINIT pops the count into the slot; the nil pushed next is the result when the body
        // never runs.
        op(c, FAS_RPTINIT);
        fasPut8(c.bytes, slot);
        op(c, FAS_NIL);
        const size_t top = c.bytes.size();
        // RPTSTEP is the loop top: it polls, jumps to the end when the slot is at or below zero,
        // else counts down; its jump operand is filled in once the end is known.
        op(c, FAS_RPTSTEP);
        fasPut8(c.bytes, slot);
        const size_t toEnd = jumpOperand(c);
        for (size_t i = 1; i < k; ++i) {
            op(c, FAS_POP);
            value(c, arg(i));
        }
        land(c, jump(c, FAS_JMP), top);
        landHere(c, toEnd);
        // Closing the loop frees its slot for a following sibling loop.
        --c.loopDepth;
        return true;
    }
    case Form::Foreach: {
        if (k < 2 || !arg(0)->IsSymbolNode()) return false;
        value(c, arg(1));
        const uint8_t slot = openLoop(c);
        const int sym = symbolIndex(static_cast<ZnLspSymbolNode*>(arg(0)), form);
        const int listForm = nodeIndex(arg(1), form);
        op(c, FAS_FEINIT);
        fasPut8(c.bytes, slot);
        fasPut16(c.bytes, unsigned(sym));
        fasPut16(c.bytes, unsigned(listForm));
        // FEINIT jumps here when the list is nil; it has pushed nil and bound nothing, so the jump
        // skips FEEND.
        const size_t toAfter = jumpOperand(c);
        const size_t top = c.bytes.size();
        op(c, FAS_FENEXT);
        fasPut8(c.bytes, slot);
        fasPut16(c.bytes, unsigned(sym));
        const size_t toEnd = jumpOperand(c);
        for (size_t i = 2; i < k; ++i) {
            op(c, FAS_POP);
            value(c, arg(i));
        }
        land(c, jump(c, FAS_JMP), top);
        landHere(c, toEnd);
        // Reached when the list is used up: FEEND drops the list and restores the symbol, leaving
        // the last body value.
        op(c, FAS_FEEND);
        fasPut8(c.bytes, slot);
        landHere(c, toAfter);
        --c.loopDepth;
        return true;
    }
    case Form::Or: {
        std::vector<size_t> toTrue;
        for (size_t i = 0; i < k; ++i) {
            value(c, arg(i));
            // JTRUE pops each value, so OR yields T, not the first non-nil value.
            toTrue.push_back(jump(c, FAS_JTRUE));
        }
        op(c, FAS_NIL);
        if (toTrue.empty()) return true;
        const size_t toEnd = jump(c, FAS_JMP);
        for (size_t at : toTrue) landHere(c, at);
        op(c, FAS_T);
        landHere(c, toEnd);
        return true;
    }
    case Form::And: {
        std::vector<size_t> toEnd;
        for (size_t i = 0; i < k; ++i) {
            value(c, arg(i));
            // JNILKEEP jumps with the nil kept, which becomes AND's result, else pops; when every
            // value is non-nil, or there are none, the result is T.
            toEnd.push_back(jump(c, FAS_JNILKEEP));
        }
        op(c, FAS_T);
        for (size_t at : toEnd) landHere(c, at);
        return true;
    }
    case Form::Cond: {
        // A clause that is neither a list nor nil leaves the whole COND to its handler, checked
        // before code is emitted.
        for (size_t i = 0; i < k; ++i)
            if (!arg(i)->IsList() && !arg(i)->IsNil()) return false;
        std::vector<size_t> toEnd;
        bool ended = false;
        for (size_t i = 0; i < k && !ended; ++i) {
            const ZnLspListNode* clause = asList(arg(i));
            // A nil or empty clause ends COND with nil here, and clauses after it are not
            // compiled.
            if (!clause || clause->isEmptyList()) {
                op(c, FAS_NIL);   // an empty clause ends COND with nil
                ended = true;
                break;
            }
            value(c, clause->item(0));
            // A test-only clause yields the test's value when not nil: DUP keeps a copy that JTRUE
            // does not consume.
            if (clause->length() == 1) {
                op(c, FAS_DUP);
                toEnd.push_back(jump(c, FAS_JTRUE));
                op(c, FAS_POP);
                continue;
            }
            // A nil test skips this body; otherwise the body's last value is the result and the
            // code jumps to the end.
            const size_t toNext = jump(c, FAS_JNIL);
            sequence(c, itemsFrom(clause, 1));
            toEnd.push_back(jump(c, FAS_JMP));
            landHere(c, toNext);
        }
        if (!ended) op(c, FAS_NIL);
        for (size_t at : toEnd) landHere(c, at);
        return true;
    }
    case Form::Defun: {
        // Needs a name symbol, a parameter list and at least one body form, so the body starts at
        // item 3.
        if (k < 3 || !arg(0)->IsSymbolNode()) return false;
        std::vector<ZnLspSymbolNode*> bound;
        size_t params;
        if (!plainParameters(arg(1), bound, params)) return false;
        auto* name = static_cast<ZnLspSymbolNode*>(arg(0));
        // The body goes into its own entry now; this code only pushes the new function and stores
        // it in the name's cell.
        const size_t entry = function(form, bound, params, 3, name);
        op(c, FAS_FUNCTION);
        fasPut16(c.bytes, unsigned(entry));
        opNode(c, FAS_DEFUN, name, form);
        return true;
    }
    case Form::Lambda: {
        if (k < 2) return false;
        std::vector<ZnLspSymbolNode*> bound;
        size_t params;
        if (!plainParameters(arg(0), bound, params)) return false;
        // A LAMBDA body starts at item 2, after the parameter list; the function value stays on
        // the stack.
        const size_t entry = function(form, bound, params, 2, nullptr);
        op(c, FAS_FUNCTION);
        fasPut16(c.bytes, unsigned(entry));
        return true;
    }
    case Form::Function: {
        if (k != 1) return false;
        ZnLspNode* a = arg(0);
        if (a->IsSymbolNode()) {
            // FUNCTION of a symbol gives the symbol itself, pushed as a constant.
            opNode(c, FAS_CONST, a, form);
            return true;
        }
        const ZnLspListNode* l = asList(a);
        if (!l || !isSymbolNamed(l->first(), "LAMBDA")) return false;
        // (QUOTE function), as FUNCTION gives it.
        ZnLspNodeRef quote(m_env.regainSymbolNode("QUOTE"));
        opNode(c, FAS_CONST, quote.get(), form);
        // value compiles the lambda to a FUNCTION instruction, and LIST 2 joins it with QUOTE.
        value(c, a);
        op(c, FAS_LIST);
        fasPut16(c.bytes, 2);
        return true;
    }
    }
    return false;
}

size_t FasCompiler::function(ZnLspListNode* form, const std::vector<ZnLspSymbolNode*>& bound, size_t paramCount,
                             size_t bodyStart, ZnLspSymbolNode* name) {
    // The slot is reserved before the body compiles, so functions nested in the body get later
    // indexes.
    const size_t index = m_entries.size();
    m_entries.emplace_back();
    if (index > 65535) {
        refuse(form);
        return 0;
    }
    // A fresh Code per function, so its loop slots and sites are counted on their own.
    Code body;
    sequence(body, itemsFrom(form, bodyStart));
    std::string header;
    fasPut32(header, uint32_t(body.bytes.size()));
    fasPut16(header, unsigned(paramCount));
    // bound holds parameters then locals, so the difference is the local count; 0xFFFF writes the
    // -1 of an anonymous function.
    fasPut16(header, unsigned(bound.size() - paramCount));
    fasPut8(header, unsigned(body.loopSlots));
    fasPut16(header, name ? unsigned(symbolIndex(name, form)) : 0xFFFFu);
    for (ZnLspSymbolNode* s : bound) fasPut16(header, unsigned(symbolIndex(s, form)));
    // Checked after the fields are written; the truncated values do not matter because refuse
    // makes compile fail.
    if (body.loopSlots > 255 || bound.size() > 65535) refuse(form);
    m_entries[index].header = std::move(header);
    m_entries[index].code = codeWithSites(body);
    return index;
}

bool FasCompiler::writeNode(std::string& out, const ZnLspNode* n, int depth, const ZnLspNode* form) {
    if (depth > kFasMaxNesting) {
        refuse(form);
        return false;
    }
    switch (n->type()) {
    case LSP_TYPE_NIL: fasPut8(out, FAS_TAG_NIL); return true;
    case LSP_TYPE_SHORT:
        fasPut8(out, FAS_TAG_SHORT);
        // Written as the 16 bits of its two's complement, so -1 becomes 0xFFFF.
        fasPut16(out, uint16_t(static_cast<const ZnLspShortNode*>(n)->value()));
        return true;
    case LSP_TYPE_LONG: {
        const auto* l = static_cast<const ZnLspLongNode*>(n);
        // The tag keeps whether the integer was a 64-bit one; both store all 64 bits.
        fasPut8(out, l->isInt64() ? FAS_TAG_INT64 : FAS_TAG_LONG);
        fasPut64(out, uint64_t(l->Int64Value()));
        return true;
    }
    case LSP_TYPE_REAL:
        fasPut8(out, FAS_TAG_REAL);
        // The IEEE bit pattern is stored exactly, so negative zero and NaN payloads are kept.
        fasPut64(out, std::bit_cast<uint64_t>(static_cast<const ZnLspRealNode*>(n)->value()));
        return true;
    case LSP_TYPE_STRING:
    case LSP_TYPE_CADSTRING:
    case LSP_TYPE_SYMBOL: {
        std::string text = n->type() == LSP_TYPE_SYMBOL ? static_cast<const ZnLspSymbolNode*>(n)->SymbolName().bytes()
                                                         : znStringBytes(n);
        if (text.size() > 0xFFFFFFFFu) {
            refuse(form);
            return false;
        }
        fasPut8(out, n->type() == LSP_TYPE_SYMBOL ? FAS_TAG_SYMBOL
                     : n->type() == LSP_TYPE_STRING ? FAS_TAG_STRING
                                                    : FAS_TAG_CADSTRING);
        fasPut32(out, uint32_t(text.size()));
        out += text;
        return true;
    }
    case LSP_TYPE_DOT: fasPut8(out, FAS_TAG_DOT); return true;
    case LSP_TYPE_LIST: {
        const auto* l = static_cast<const ZnLspListNode*>(n);
        fasPut8(out, FAS_TAG_LIST);
        // Element count first, then each element one level deeper; a dotted pair's dot is written
        // as its own element.
        fasPut32(out, uint32_t(l->length()));
        for (size_t i = 0; i < l->length(); ++i)
            if (!writeNode(out, l->item(i), depth + 1, form)) return false;
        return true;
    }
    default:
        // Values that have no written form (functions, files, entity names)
        // cannot be constants of a module.
        refuse(form);
        return false;
    }
}

bool FasCompiler::compile(ZnLspNodePtrArray* forms, FasStreams& out, std::string& refused,
                          const std::string& sourceName) {
    // When given, the source name is node 0, taken before any code node.
    int sourceNode = -1;
    if (!sourceName.empty()) {
        ZnLspNodeRef name(ZnLspNode::createStringNode(std::string(sourceName)));
        sourceNode = nodeIndex(name.get(), nullptr);
    }
    // Reserved first so the top-level code is entry 0 and functions compiled inside it follow.
    m_entries.emplace_back();   // entry 0: the top-level code
    std::vector<ZnLspNode*> top;
    for (size_t i = 0; forms && i < forms->arrayLength(); ++i) top.push_back(forms->GetItem(i));
    Code code;
    if (top.empty()) op(code, FAS_NIL);
    else sequence(code, top);
    std::string header;
    fasPut32(header, uint32_t(code.bytes.size()));
    fasPut16(header, 0);
    fasPut16(header, 0);
    fasPut8(header, unsigned(code.loopSlots));
    fasPut16(header, 0xFFFFu);
    if (code.loopSlots > 255) refuse(forms && forms->arrayLength() ? forms->GetItem(0) : nullptr);
    m_entries[0].header = std::move(header);
    m_entries[0].code = codeWithSites(code);

    std::string data;
    // Nodes are written in index order only after all code, since compiling keeps adding nodes;
    // the first refusal stops it.
    for (size_t i = 0; i < m_nodes.size() && !failed(); ++i) writeNode(data, m_nodes[i], 0, m_nodes[i]);
    if (failed()) {
        refused = m_refused;
        return false;
    }
    out.code.clear();
    // Code stream: version byte, the source name node (0xFFFF when none), then each entry's header
    // and code in index order.
    fasPut8(out.code, kFasCodeVersion);
    fasPut16(out.code, sourceNode < 0 ? 0xFFFFu : unsigned(sourceNode));
    for (const EntryOut& e : m_entries) {
        out.code += e.header;
        out.code += e.code;
    }
    out.data = std::move(data);
    out.entryCount = uint32_t(m_entries.size());
    out.nodeCount = uint32_t(m_nodes.size());
    return true;
}

// Writes `bytes` to a new file beside `path` and renames it over `path`, so
// that a failure never leaves a half-written module.
bool writeWhole(const std::string& path, const std::string& bytes) {
    // The temporary lies beside the target, so rename stays within one file system and replaces it
    // in one step.
    std::string tmp = path + ".XXXXXX";
    // mkstemp creates the file with mode 0600 and rewrites the X characters of tmp in place.
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    // The module is made readable by others before it replaces the old file.
    ok = ::fchmod(fd, 0644) == 0 && ok;
    // close is checked because a write error can first show up there.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    // Any failure removes the temporary; the file at path is left as it was.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

bool znFasCompileForms(ZnLspEnv& env, ZnLspNodePtrArray* forms, std::string& fileBytes, std::string& refused,
                       const std::string& sourceName) {
    FasCompiler compiler(env);
    FasStreams streams;
    if (!compiler.compile(forms, streams, refused, sourceName)) return false;
    fileBytes = znFasWriteFile(streams);
    return true;
}

FasCompileStatus znFasCompileFile(ZnLspEnv& env, const JdString& in, const JdString& out, std::string& detail) {
    std::string content;
    bool tooLarge = false;
    // A file too large to read is bad input; any other read failure counts as a missing input.
    if (!jdutReadContentFromFile(in.c_str(), content, &tooLarge)) {
        detail = in.toUtf8();
        return tooLarge ? FasCompileStatus::BadInput : FasCompileStatus::InputMissing;
    }
    if (znIsProtectedSource(content)) {
        std::string text;
        if (znProtectDecode(content, text, znProtectKey()) != ZnProtectStatus::Ok) {
            detail = in.toUtf8();
            return FasCompileStatus::BadInput;
        }
        content.swap(text);
    }
    // A UTF-8 byte order mark is dropped so it is not read into the first form.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
    ZnLspNodePtrArray* forms = nullptr;
    // The source file number goes into each form's position, which site uses for error lines.
    const int code = znReadAllForms(env, content.data(), content.size(), forms, znSourceFileNumber(in));
    if (code != 0) {
        ZnLspNodePtrArray::FreeNodesArray(forms);
        detail = in.toUtf8();
        return FasCompileStatus::BadInput;
    }
    std::string bytes;
    JdString base, ext;
    jdutSplitPath(in.c_str(), nullptr, &base, &ext);
    // Only base name and extension are stored as the source name, without the folder.
    const bool compiled = znFasCompileForms(env, forms, bytes, detail, (base + ext).toUtf8());
    ZnLspNodePtrArray::FreeNodesArray(forms);
    if (!compiled) return FasCompileStatus::Refused;
    // Nothing is written when compiling was refused, so the old module stays in place.
    if (!writeWhole(out.toUtf8(), bytes)) {
        detail = out.toUtf8();
        return FasCompileStatus::WriteFailed;
    }
    return FasCompileStatus::Ok;
}
