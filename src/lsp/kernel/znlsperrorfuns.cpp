// The error built-ins: *ERROR*, EXIT and QUIT, the catch-all family, VL-BT
// and the pop-error mode functions.
#include <string>

#include "jdads.h"
#include "jdedit.h"
#include "znlspbuiltin.h"
#include "znlspenv.h"
#include "znlsperror.h"
#include "znlsplist.h"
#include "znlspmodule.h"

namespace {

ZnLspNode* nil() { return ZnLspNode::quickCreateNilNode(); }

// *ERROR* message: the built-in handler prints nothing.
ZnLspNode* fnBuiltinErrorHandler(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) { return nil(); }

// EXIT / QUIT
ZnLspNode* fnQuit(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    // Sets ERRNO to 2 and returns null with the quit error set, so evaluation unwinds;
    // VL-CATCH-ALL-APPLY lets this error pass rather than catching it.
    err.SetError(ERR_QUIT_EXIT);
    resbuf rb{};
    rb.restype = JdRtShort;
    rb.resval.rint = 2;
    jdedSetVar(L"ERRNO", &rb);
    return nullptr;
}

// VL-CATCH-ALL-APPLY function [argument-list]
ZnLspNode* fnCatchAllApply(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    // When env.checkRefFun reports the argument, the call is refused with the sort-function
    // message before anything is evaluated.
    ZnLspNode* f = args.getArgEx(0);
    if (env.checkRefFun(f)) {
        err.SetMessage(MSG_SORT_FUNCTION, f->valueToAcadString(true));
        return nullptr;
    }
    ZnLspNodeRef fn;
    // Symbols, and lists headed by a symbol such as a quoted (LAMBDA ...), are evaluated to their
    // function value. Any other value, including a function object passed directly, is shared as
    // is.
    if (f->IsSymbolNode()) {
        fn.reset(f->eval(env, err));
        if (!fn) return nullptr;
    } else if (f->IsList() && !f->IsLspFalse() && asList(f)->first()->IsSymbolNode()) {
        // A quoted (LAMBDA ...) list is evaluated as APPLY does.
        fn.reset(f->eval(env, err));
        if (!fn) return nullptr;
    } else {
        fn = ZnLspNodeRef::share(f);
    }
    // Nil, or a value that is not a function object, fails with the bad-function error showing the
    // printed value; passing 5, for example, reports 5.
    if (!fn->IsFunctionObject() || fn->IsLspFalse()) {
        err.SetError(ERR_BAD_FUNCTION, fn->valueToAcadString(true));
        return nullptr;
    }
    ZnLspArgument callArgs;
    // The optional second argument must be a proper list. Each element is pushed with its own
    // reference.
    if (znGiven(args, 1)) {
        ZnLspNode* list = args.getArgEx(1);
        const ZnLspListNode* l = asList(list);
        if (!l) {
            err.SetNilError();
            return nullptr;
        }
        if (l->isDotted()) {
            err.SetMessage(MSG_ARG_LIST_TAIL, list->valueToAcadString(true));
            return nullptr;
        }
        for (size_t i = 0; i < l->length(); ++i) callArgs.PushArg(l->item(i)->AddRef());
    }
    // Special forms are refused by name, as znApplyFunction does.
    if (fn->IsRefParam()) {
        err.SetMessage(MSG_SPECIAL_FORM, JdString::fromUtf8(static_cast<ZnLspFunctionNode*>(fn.get())->functionRawName()));
        return nullptr;
    }
    // While m_catchDepth is above zero, procError returns without running *error*, so an error
    // inside the call stays pending on err. The depth is restored before the outcome is examined.
    ++env.m_catchDepth;
    ZnLspNode* r = static_cast<ZnLspFunctionNode*>(fn.get())->Execute(callArgs, env, err);
    --env.m_catchDepth;
    if (r) return r;
    // Errors are caught; EXIT, QUIT and exit values are not.
    if (err.state() != ZnLspErrorObjectNode::ERROR || err.isExitOrQuitErr() || !err.peekValue()) return nullptr;
    ZnLspNode* caught = err.deepCloneItem(false);
    err.SetOk();
    err.setPorcErrorInList(false);
    return caught;
}

// Yields null for any other node type, so the two predicates below can take an arbitrary value.
const ZnLspErrorObjectNode* asErrorObject(const ZnLspNode* n) {
    return n->type() == LSP_TYPE_ERROROBJECT ? static_cast<const ZnLspErrorObjectNode*>(n) : nullptr;
}

// VL-CATCH-ALL-ERROR-P value
ZnLspNode* fnCatchAllErrorP(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    const ZnLspErrorObjectNode* e = asErrorObject(args.getArgEx(0));
    return e && e->state() == ZnLspErrorObjectNode::ERROR ? ZnLspNode::quickCreateTNode(env) : nil();
}

// VL-CATCH-ALL-ERROR-MESSAGE error-object
ZnLspNode* fnCatchAllErrorMessage(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspErrorObjectNode* e = asErrorObject(args.getArgEx(0));
    if (!e) {
        err.SetMessage(MSG_NOT_CATCH_ERROR, args.getArgEx(0)->valueToAcadString(true));
        return nullptr;
    }
    // An error object that is not in the ERROR state carries no catchable message.
    if (e->state() != ZnLspErrorObjectNode::ERROR) {
        err.SetMessage(MSG_UNCATCHABLE);
        return nullptr;
    }
    return e->getValue();
}

// VL-BT
ZnLspNode* fnVlBt(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) { return nil(); }

}  // namespace

// Each row gives the name, the handler, and the minimum and maximum argument counts, where -1
// means unbounded. ZnLspBuiltinFunctionNode::Execute checks these counts before calling the
// handler.
extern const ZnLspBuiltinDef g_znErrorFunctions[] = {
    ZN_BUILTIN("*ERROR*", fnBuiltinErrorHandler, 0, -1),
    ZN_BUILTIN("EXIT", fnQuit, 0, 0),
    ZN_BUILTIN("QUIT", fnQuit, 0, 0),
    ZN_BUILTIN("VL-CATCH-ALL-APPLY", fnCatchAllApply, 1, 2),
    ZN_BUILTIN("VL-CATCH-ALL-ERROR-P", fnCatchAllErrorP, 1, 1),
    ZN_BUILTIN("VL-CATCH-ALL-ERROR-MESSAGE", fnCatchAllErrorMessage, 1, 1),
    ZN_BUILTIN("VL-BT", fnVlBt, 0, -1),
    ZN_BUILTIN_END,
};

// The pop-error mode built-ins; their table rows stand in the express-tools
// object-editing group, whose members they are registered as.

// *PUSH-ERROR-USING-COMMAND* / *PUSH-ERROR-USING-STACK*
ZnLspNode* znFnPushErrorMode(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    // Always answers T. What changes depends on whether the original *error* handler is in place.
    if (!env.isOriginErrorHandle()) env.startMonitorPopError();
    else if (err.isNodeInError()) env.clearPopError();
    return ZnLspNode::quickCreateTNode(env);
}

// *POP-ERROR-MODE*
ZnLspNode* znFnPopErrorMode(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    // With the original handler in place, only a call with no arguments succeeds, and only while
    // monitoring with no pending pop-error. Anything else reports underflow.
    if (env.isOriginErrorHandle()) {
        if (args.ArgCount()) {
            err.SetError(ERR_TOO_MANY_ARGS);
            return nullptr;
        }
        if (!env.hasPopError() && env.isInMonitorPopError()) {
            env.clearPopError();
            err.SetOk();
            return ZnLspNode::createNoneNode(env);
        }
        err.SetMessage(MSG_POP_ERROR_UNDERFLOW);
        return nullptr;
    }
    // Here failures print their messages directly and end through SetExitValue with a none node
    // instead of an ERROR state. procError returns that value before any *error* handler could
    // run.
    if (!args.ArgCount()) {
        if (!env.hasPopError()) {
            if (err.isNodeInError()) env.clearPopError();
            err.SetOk();
            return ZnLspNode::createNoneNode(env);
        }
        if (!err.isNodeInError()) jdutPrintf(L"\r\n%s", znMessage(MSG_POP_ERROR_UNDERFLOW).kwszPtr());
        jdutPrintf(L"%s", znMessage(MSG_COMMAND_IN_ERROR).kwszPtr());
        err.SetExitValue(ZnLspNode::createNoneNode(env));
        return nullptr;
    }
    jdutPrintf(L"\r\n%s", znErrorMessage(ERR_TOO_MANY_ARGS, JdString()).kwszPtr());
    jdutPrintf(L"%s", znMessage(MSG_COMMAND_IN_ERROR).kwszPtr());
    err.SetExitValue(ZnLspNode::createNoneNode(env));
    return nullptr;
}

// True only for the built-in *ERROR* entry. procError uses this to skip running a handler that
// prints nothing.
bool ZnLspEvalParamFunctionNode::isOriginErrorFun() const {
    return def() && def()->fn == fnBuiltinErrorHandler;
}
