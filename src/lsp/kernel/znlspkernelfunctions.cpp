// The kernel's evaluated-argument built-ins: EVAL and APPLY (evaluation on
// request), DEFUN-Q-LIST-REF/SET, VL-ACAD-DEFUN, VL-ACAD-UNDEFUN and TICKCOUNT.
#include <string>

#include "jdads.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlsplist.h"
#include "znlspmodule.h"

namespace {

// Implements the built-ins listed in the table at the end. Each receives its arguments already
// evaluated through ZnLspArgument, and each failure sets the error object and returns null. APPLY
// takes one of two paths: it hands a special form its elements wrapped in QUOTE forms, or it
// resolves a function object and calls znApplyFunction with the vector that argsFromList builds.
// VL-ACAD-DEFUN and VL-ACAD-UNDEFUN upper-case a name and export or unexport it; for a name
// starting with C: they also add or remove a command in the document environment.
ZnLspNode* nil() { return ZnLspNode::quickCreateNilNode(); }

// EVAL value
ZnLspNode* fnEval(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    // The argument was already evaluated once, and this evaluates the result again: (eval '(+ 1
    // 2)) receives the list (+ 1 2) and returns 3.
    return args.getArgEx(0)->eval(env, err);
}

// Builds an argument vector from a proper list (or nil); false with the
// error "参数列表尾部有错: %s" for anything else.
bool argsFromList(const ZnLspNode* list, ZnLspArgument& out, ZnLspErrorObjectNode& err) {
    // nil stands for the empty argument list, so (apply f nil) calls f with no arguments.
    if (list->IsLspFalse()) return true;
    const ZnLspListNode* l = asList(list);
    // This rejects an atom other than nil, and a dotted list such as (1 . 2).
    if (!l || l->isDotted()) {
        err.SetMessage(MSG_ARG_LIST_TAIL, list->valueToAcadString(true));
        return false;
    }
    // Each element takes its own reference, which the argument vector then holds.
    for (size_t i = 0; i < l->length(); ++i) out.PushArg(l->item(i)->AddRef());
    return true;
}

// APPLY function argument-list
ZnLspNode* fnApply(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNode* f = args.getArgEx(0);
    ZnLspNode* list = args.getArgEx(1);
    // When checkRefFun yields a function for f, the list is not turned into call arguments; it
    // goes to that function as operand forms.
    if (ZnLspFunctionNode* special = env.checkRefFun(f)) {
        // Each element reaches the special form as a form that evaluates to
        // it; QUOTE, which evaluates nothing, receives the elements as they are.
        bool isQuote = static_cast<ZnLspSymbolNode*>(f)->SymbolName() == ZnLspString("QUOTE");
        ZnLspArgument quoted;
        if (!list->IsLspFalse()) {
            const ZnLspListNode* l = asList(list);
            if (!l || l->isDotted()) {
                err.SetMessage(MSG_ARG_LIST_TAIL, list->valueToAcadString(true));
                return nullptr;
            }
            for (size_t i = 0; i < l->length(); ++i) {
                if (isQuote) {
                    quoted.PushArg(l->item(i)->AddRef());
                    continue;
                }
                // For example, the element 5 becomes the form (QUOTE 5), so a special form that
                // evaluates its operands gets back 5 itself.
                ZnLspNodePtrArray* q = ZnLspNodePtrArray::alloc_me();
                q->AddNode(env.regainSymbolNode("QUOTE"));
                q->AddNode(l->item(i)->AddRef());
                quoted.PushArg(ZnLspNode::createListNode(q));
            }
        }
        return special->Execute(quoted, env, err);
    }
    ZnLspNodeRef fn;
    // A symbol or list is evaluated to obtain the function. A non-empty list whose first element
    // is not a symbol is used as it stands, and any other value is taken directly.
    if (f->IsSymbolNode() || f->IsList()) {
        if (f->IsList() && !f->IsLspFalse() && !asList(f)->first()->IsSymbolNode()) fn = ZnLspNodeRef::share(f);
        else fn.reset(f->eval(env, err));
        if (!fn) return nullptr;
    } else {
        fn = ZnLspNodeRef::share(f);
    }
    // A symbol or form that evaluates to nil reports ERR_NO_FUNCTION with the text nil.
    if (fn->IsLspFalse()) {
        err.SetCodeMessage(ERR_NO_FUNCTION, JdString(L"nil"));
        return nullptr;
    }
    if (!fn->IsFunctionObject()) {
        err.SetError(ERR_BAD_FUNCTION, fn->valueToAcadString(true));
        return nullptr;
    }
    ZnLspArgument callArgs;
    if (!argsFromList(list, callArgs, err)) return nullptr;
    return znApplyFunction(fn.get(), callArgs, env, err);
}

// DEFUN-Q-LIST-REF symbol
ZnLspNode* fnDefunQListRef(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode&) {
    ZnLspNode* s = args.getArgEx(0);
    if (!s->IsSymbolNode()) return nil();
    ZnLspNode* v = static_cast<ZnLspSymbolNode*>(s)->value();
    if (v->IsList() && !v->IsLspFalse()) return v->AddRef();
    return nil();
}

// DEFUN-Q-LIST-SET symbol list
ZnLspNode* fnDefunQListSet(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspNode* s = args.getArgEx(0);
    ZnLspNode* l = args.getArgEx(1);
    // The symbol must be a symbol, and the value must be nil or a list; anything else gives
    // ERR_BAD_ARG_TYPE with empty text.
    if (!s->IsSymbolNode() || !(l->IsNil() || l->IsList())) {
        err.SetError(ERR_BAD_ARG_TYPE, JdString());
        return nullptr;
    }
    // The symbol holds its own reference to the list, and the symbol itself is the result.
    static_cast<ZnLspSymbolNode*>(s)->setValue(l->AddRef());
    return s->AddRef();
}

// Only ASCII a-z are changed, so bytes of multibyte UTF-8 characters pass through untouched.
std::string upperName(const ZnLspString& s) {
    std::string r = s.bytes();
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

// VL-ACAD-DEFUN name
ZnLspNode* fnVlAcadDefun(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspString text;
    if (!args.getArgEx(0)->isStrpOrSymbp(text, &err)) return nullptr;
    std::string name = upperName(text);
    long n = env.FunctionExport(name);
    // A name such as "C:FOO" also binds the command "FOO" to the symbol C:FOO. The size test skips
    // the bare name "C:".
    if (name.size() > 2 && name[0] == 'C' && name[1] == ':') {
        // This uses the environment itself when it is a document environment, otherwise the
        // document environment it belongs to. When there is none, no command is touched.
        ZnLspDocEnv* doc = env.isDocEnv() ? static_cast<ZnLspDocEnv*>(&env) : env.GetDocEnv();
        if (doc) doc->setCommand(name.substr(2), doc->regainSymbolNode(name));
    }
    return ZnLspNode::createNumberNode(n);
}

// VL-ACAD-UNDEFUN name
ZnLspNode* fnVlAcadUndefun(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspString text;
    if (!args.getArgEx(0)->isStrpOrSymbp(text, &err)) return nullptr;
    std::string name = upperName(text);
    long n = env.FunctionUnexport(name, false);
    if (name.size() > 2 && name[0] == 'C' && name[1] == ':') {
        ZnLspDocEnv* doc = env.isDocEnv() ? static_cast<ZnLspDocEnv*>(&env) : env.GetDocEnv();
        if (doc) doc->removeCommand(name.substr(2));
    }
    // A negative result from FunctionUnexport is returned as nil, not as a number.
    return n >= 0 ? ZnLspNode::createNumberNode(n) : nil();
}

// TICKCOUNT
ZnLspNode* fnTickcount(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    return ZnLspNode::createNumberNode(jdutGetTickCount());
}

}  // namespace

// Binds each built-in name to its function. The list is closed by ZN_BUILTIN_END.
extern const ZnLspBuiltinDef g_znKernelFunctions[] = {
    ZN_BUILTIN("EVAL", fnEval, 1, 1),
    ZN_BUILTIN("APPLY", fnApply, 2, 2),
    ZN_BUILTIN("DEFUN-Q-LIST-REF", fnDefunQListRef, 1, 1),
    ZN_BUILTIN("DEFUN-Q-LIST-SET", fnDefunQListSet, 2, 2),
    ZN_BUILTIN("VL-ACAD-DEFUN", fnVlAcadDefun, 1, 1),
    ZN_BUILTIN("VL-ACAD-UNDEFUN", fnVlAcadUndefun, 1, 1),
    ZN_BUILTIN("TICKCOUNT", fnTickcount, 0, 0),
    ZN_BUILTIN_END,
};
