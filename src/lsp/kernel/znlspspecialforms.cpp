// The special forms: built-ins that receive their argument forms
// unevaluated and decide themselves what to evaluate.
#include <string>

#include "jdads.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlsplist.h"
#include "znlspmodule.h"

// True for a name of more than two characters that starts with "C:" or "c:"; "C:FOO" passes, while
// "C:" alone and "X:FOO" do not.
static bool isCommandName(const ZnLspString& name) {
    return name.length() > 2 && (name.c_str()[0] == 'C' || name.c_str()[0] == 'c') && name.c_str()[1] == ':';
}

// Only "C:" names go on. The name is exported from the environment first, so a name stays exported
// even when no document environment is found and no command is set.
void znRegisterLispCommand(ZnLspEnv& env, ZnLspSymbolNode* sym) {
    const ZnLspString& name = sym->SymbolName();
    if (!isCommandName(name)) return;
    env.FunctionExport(name.view());
    ZnLspDocEnv* doc = env.isDocEnv() ? static_cast<ZnLspDocEnv*>(&env) : env.GetDocEnv();
    if (!doc) return;
    // Drops the two-character prefix and upper-cases ASCII letters, so "c:myCmd" becomes the
    // command "MYCMD".
    std::string cmd(name.c_str() + 2, name.length() - 2);
    for (char& c : cmd)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // A separate namespace enters its own symbol's export in the document.
    if (doc == &env) doc->setCommand(cmd, sym->AddRef());
    else doc->setCommand(cmd, doc->regainSymbolNode(name.view()));
}

namespace {

ZnLspNode* nil() { return ZnLspNode::quickCreateNilNode(); }

// Sets the cancel error and returns true, so loops can end with a bare "return nullptr" on a user
// break.
bool userBreak(ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!env.IsUserBreak()) return false;
    err.SetError(ERR_CANCELLED);
    return true;
}

// Returns null so that callers can write "return syntaxError(err)".
ZnLspNode* syntaxError(ZnLspErrorObjectNode& err) {
    err.SetError(ERR_SYNTAX);
    return nullptr;
}

// Evaluates args[from..] in order; the last value is the result (nil when
// there is none).
ZnLspNode* evalSequence(ZnLspArgument& args, size_t from, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNode* last = nil();
    for (size_t i = from; i < args.ArgCount(); ++i) {
        ZnLspNode* v = znEvalStep(args.getArgEx(i), env, err);
        // The previous value is released before v is checked, so a failing step leaves nothing
        // held.
        last->Release();
        if (!v) return nullptr;
        last = v;
    }
    return last;
}

bool isNamedSymbol(const ZnLspNode* n) { return n && n->IsSymbolNode(); }

// QUOTE datum
ZnLspNode* fnQuote(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    // Hands back the form unevaluated; the added reference belongs to the caller.
    if (args.ArgCount() != 1) return syntaxError(err);
    return args.getArgEx(0)->AddRef();
}

// SETQ name value ...
ZnLspNode* fnSetq(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    size_t n = args.ArgCount();
    // Needs whole name/value pairs: (setq a 1 b) is a syntax error. A bad name is found only when
    // its pair is reached, so earlier pairs are already assigned by then.
    if (n < 2 || n % 2) return syntaxError(err);
    ZnLspNode* last = nullptr;
    for (size_t i = 0; i < n; i += 2) {
        ZnLspNode* name = args.getArgEx(i);
        if (!isNamedSymbol(name)) {
            ZnLspNode::FreeNodeItem(last);
            return syntaxError(err);
        }
        ZnLspNode* v = args.getArgEx(i + 1)->eval(env, err);
        ZnLspNode::FreeNodeItem(last);
        if (!v) return nullptr;
        // The symbol takes its own reference; last keeps the evaluation's reference until the next
        // pair replaces it, and it becomes the result.
        static_cast<ZnLspSymbolNode*>(name)->setValue(v->AddRef());
        last = v;
    }
    return last;
}

// IF test then [else]
ZnLspNode* fnIf(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    size_t n = args.ArgCount();
    if (n < 2 || n > 3) return syntaxError(err);
    ZnLspNodeRef test(args.getArgEx(0)->eval(env, err));
    if (!test) return nullptr;
    // Any value that is not LISP false takes the then branch; with two arguments and a false test
    // the result is nil.
    if (!test->IsLspFalse()) return args.getArgEx(1)->eval(env, err);
    if (n == 3) return args.getArgEx(2)->eval(env, err);
    return nil();
}

// WHILE test body...
ZnLspNode* fnWhile(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (args.ArgCount() < 1) return syntaxError(err);
    // Starts at nil, so a test that is false on the first pass returns nil.
    ZnLspNodeRef last(nil());
    for (;;) {
        if (userBreak(env, err)) return nullptr;
        ZnLspNodeRef test(args.getArgEx(0)->eval(env, err));
        if (!test) return nullptr;
        if (test->IsLspFalse()) return last.release();
        for (size_t i = 1; i < args.ArgCount(); ++i) {
            ZnLspNode* v = znEvalStep(args.getArgEx(i), env, err);
            if (!v) return nullptr;
            last.reset(v);
            // When the error object reports isProcErrInList after a body form, the loop stops and
            // returns that form's value without testing again.
            if (err.isProcErrInList()) return last.release();
        }
    }
}

// REPEAT count body...
ZnLspNode* fnRepeat(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (args.ArgCount() < 1) return syntaxError(err);
    ZnLspNodeRef countNode(args.getArgEx(0)->eval(env, err));
    if (!countNode) return nullptr;
    long long count;
    // isFixNump sets the error itself. A count of zero or less skips the loop and yields nil;
    // (repeat 3 a b) evaluates a then b three times and returns the last b.
    if (!countNode->isFixNump(count, &err)) return nullptr;
    ZnLspNodeRef last(nil());
    for (long long k = 0; k < count; ++k) {
        if (userBreak(env, err)) return nullptr;
        for (size_t i = 1; i < args.ArgCount(); ++i) {
            ZnLspNode* v = znEvalStep(args.getArgEx(i), env, err);
            if (!v) return nullptr;
            last.reset(v);
        }
    }
    return last.release();
}

// FOREACH name list body...
ZnLspNode* fnForeach(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (args.ArgCount() < 2 || !isNamedSymbol(args.getArgEx(0))) return syntaxError(err);
    auto* sym = static_cast<ZnLspSymbolNode*>(args.getArgEx(0));
    ZnLspNodeRef listValue(args.getArgEx(1)->eval(env, err));
    if (!listValue) return nullptr;
    // A nil list returns nil before the loop symbol is touched.
    if (listValue->IsLspFalse()) return nil();
    const ZnLspListNode* list = asList(listValue.get());
    if (!list) {
        // The type error names the unevaluated list form, not its value.
        err.SetTypeErr(TE_CONSP, args.getArgEx(1));
        return nullptr;
    }
    // The loop symbol's previous value comes back at the end, also on failure.
    struct Restore {
        ZnLspSymbolNode* sym;
        ZnLspNode* saved;
        ~Restore() { sym->setValue(saved); }
    } restore{sym, sym->exchangeValue(nil())};
    ZnLspNodeRef last(nil());
    size_t n = list->length();
    for (size_t k = 0; k < n; ++k) {
        if (userBreak(env, err)) return nullptr;
        ZnLspNode* e = list->item(k);
        // A dot marker at item k means item k+1 is a non-list tail; the error names that tail.
        if (e->IsDot()) {
            err.SetTypeErr(TE_CONSP, list->item(k + 1));
            return nullptr;
        }
        sym->setValue(e->AddRef());
        for (size_t i = 2; i < args.ArgCount(); ++i) {
            ZnLspNode* v = znEvalStep(args.getArgEx(i), env, err);
            if (!v) return nullptr;
            last.reset(v);
        }
    }
    return last.release();
}

// PROGN form...
ZnLspNode* fnProgn(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return evalSequence(args, 0, env, err);
}

// OR form...: T at the first non-nil value.
ZnLspNode* fnOr(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    // Returns T rather than the value found; with no forms, or all of them false, the result is
    // nil.
    for (size_t i = 0; i < args.ArgCount(); ++i) {
        ZnLspNodeRef v(args.getArgEx(i)->eval(env, err));
        if (!v) return nullptr;
        if (!v->IsLspFalse()) return ZnLspNode::quickCreateTNode(env);
    }
    return nil();
}

// AND form...: nil at the first nil value.
ZnLspNode* fnAnd(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    // Returns the false value itself; with no forms the result is T.
    for (size_t i = 0; i < args.ArgCount(); ++i) {
        ZnLspNodeRef v(args.getArgEx(i)->eval(env, err));
        if (!v) return nullptr;
        if (v->IsLspFalse()) return v.release();
    }
    return ZnLspNode::quickCreateTNode(env);
}

// COND clause...
ZnLspNode* fnCond(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    // Every clause is checked before any test runs, so a malformed later clause is a syntax error
    // even when an earlier clause would match.
    for (size_t i = 0; i < args.ArgCount(); ++i) {
        ZnLspNode* c = args.getArgEx(i);
        if (!c->IsList() && !c->IsNil()) return syntaxError(err);
    }
    for (size_t i = 0; i < args.ArgCount(); ++i) {
        const ZnLspListNode* clause = asList(args.getArgEx(i));
        // A nil or empty clause ends COND with nil, and later clauses are not tried.
        if (!clause || clause->isEmptyList()) return nil();
        ZnLspNodeRef test(clause->item(0)->eval(env, err));
        if (!test) return nullptr;
        if (test->IsLspFalse()) continue;
        // A clause holding only its test returns the test's value.
        if (clause->length() == 1) return test.release();
        return znExecuteBody(clause, 1, env, err);
    }
    return nil();
}

// Validates a parameter list: nil or a list of symbols other than nil, at
// most one "/", no name twice.
bool validParameters(const ZnLspNode* params) {
    if (params->IsNil()) return true;
    const ZnLspListNode* l = asList(params);
    if (!l) return false;
    if (l->isDotted()) return false;
    bool slash = false;
    for (size_t i = 0; i < l->length(); ++i) {
        const ZnLspNode* p = l->item(i);
        if (!p->IsSymbolNode()) return false;
        const ZnLspString& name = static_cast<const ZnLspSymbolNode*>(p)->SymbolName();
        // The "/" marker may appear once and is skipped by the duplicate check.
        if (name == ZnLspString("/")) {
            if (slash) return false;
            slash = true;
            continue;
        }
        // Compares node pointers, so a repeat is caught when both items are the same symbol node.
        for (size_t j = 0; j < i; ++j)
            if (l->item(j) == p) return false;
    }
    return true;
}

// A new list of args[from..] (parameter list followed by the body).
ZnLspNode* functionListOf(ZnLspArgument& args, size_t from) {
    // For DEFUN, from is 1: (defun f (x) body) gives the list ((x) body).
    ZnLspNodePtrArray* a = args.Convert2ListNode(long(from), -1);
    return ZnLspNode::createListNode(a);
}


// Needs a name, a parameter list and at least one body form. DEFUN-Q stores the plain list as the
// symbol's value, and DEFUN wraps it in a ZnLspDefunNode. A "C:" name is then registered as a
// command, and the symbol is returned.
ZnLspNode* defineFunction(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, bool quoted) {
    if (args.ArgCount() < 3) return syntaxError(err);
    ZnLspNode* name = args.getArgEx(0);
    if (!isNamedSymbol(name) || !validParameters(args.getArgEx(1))) return syntaxError(err);
    auto* sym = static_cast<ZnLspSymbolNode*>(name);
    ZnLspNode* fl = functionListOf(args, 1);
    if (quoted) sym->setValue(fl);
    else sym->setValue(new ZnLspDefunNode(fl, sym->SymbolName()));
    znRegisterLispCommand(env, sym);
    return sym->AddRef();
}

ZnLspNode* fnDefun(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return defineFunction(args, env, err, false);
}

ZnLspNode* fnDefunQ(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return defineFunction(args, env, err, true);
}

// LAMBDA params body...
ZnLspNode* fnLambda(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    // Needs a parameter list and at least one body form; the function is given the name
    // "-lambda-".
    if (args.ArgCount() < 2 || !validParameters(args.getArgEx(0))) return syntaxError(err);
    return new ZnLspDefunNode(functionListOf(args, 0), ZnLspString("-lambda-"));
}

// FUNCTION symbol-or-lambda
ZnLspNode* fnFunction(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (args.ArgCount() != 1) return syntaxError(err);
    ZnLspNode* a = args.getArgEx(0);
    // A symbol is returned as it stands, not looked up.
    if (a->IsSymbolNode()) return a->AddRef();
    if (const ZnLspListNode* l = asList(a)) {
        const ZnLspNode* head = l->first();
        if (!head || !head->IsSymbolNode() ||
            static_cast<const ZnLspSymbolNode*>(head)->SymbolName() != ZnLspString("LAMBDA"))
            return syntaxError(err);
        // Only a list headed by LAMBDA is evaluated; the resulting function is returned wrapped as
        // (QUOTE function). Any other list is a syntax error, and a non-list is a type error.
        ZnLspNode* fn = a->eval(env, err);
        if (!fn) return nullptr;
        ZnLspNodePtrArray* arr = ZnLspNodePtrArray::alloc_me();
        arr->AddNode(env.regainSymbolNode("QUOTE"));
        arr->AddNode(fn);
        return ZnLspNode::createListNode(arr);
    }
    err.SetTypeErr(TE_CONSP, a);
    return nullptr;
}

// TRACE / UNTRACE symbol...
ZnLspNode* fnTrace(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    // Checks only that every argument is a symbol and returns the last one, or nil when there are
    // none; this function changes no symbol.
    for (size_t i = 0; i < args.ArgCount(); ++i)
        if (!args.getArgEx(i)->IsSymbolNode()) return syntaxError(err);
    if (!args.ArgCount()) return nil();
    return args.getArgEx(args.ArgCount() - 1)->AddRef();
}

}  // namespace

// The special-form table, ended by ZN_BUILTIN_END. TRACE and UNTRACE share one handler.
extern const ZnLspBuiltinDef g_znSpecialForms[] = {
    ZN_SPECIAL_FORM("SETQ", fnSetq),
    ZN_SPECIAL_FORM("QUOTE", fnQuote),
    ZN_SPECIAL_FORM("WHILE", fnWhile),
    ZN_SPECIAL_FORM("REPEAT", fnRepeat),
    ZN_SPECIAL_FORM("IF", fnIf),
    ZN_SPECIAL_FORM("FOREACH", fnForeach),
    ZN_SPECIAL_FORM("DEFUN", fnDefun),
    ZN_SPECIAL_FORM("DEFUN-Q", fnDefunQ),
    ZN_SPECIAL_FORM("OR", fnOr),
    ZN_SPECIAL_FORM("AND", fnAnd),
    ZN_SPECIAL_FORM("COND", fnCond),
    ZN_SPECIAL_FORM("PROGN", fnProgn),
    ZN_SPECIAL_FORM("LAMBDA", fnLambda),
    ZN_SPECIAL_FORM("FUNCTION", fnFunction),
    ZN_SPECIAL_FORM("TRACE", fnTrace),
    ZN_SPECIAL_FORM("UNTRACE", fnTrace),
    ZN_BUILTIN_END,
};
