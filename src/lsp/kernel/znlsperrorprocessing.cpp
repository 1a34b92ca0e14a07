// The processing of a pending error at the end of an evaluation: exits and
// passed values, the *error* handler, and the "; 错误: " line with, for a
// form read from a source file, the line naming its file and line.
#include <string>

#include "jdads.h"
#include "znlspenv.h"
#include "znlsperror.h"
#include "znlspfunction.h"
#include "znlsplist.h"
#include "znlspparser.h"
#include "znlspstackguard.h"

ZnLspNode* ZnLspErrorObjectNode::procError(ZnLspEnv& env) {
    if (m_state == OK || !m_value) return nullptr;
    switch (m_state) {
    case EXIT_VALUE: return env.isDocEnv() ? nullptr : m_value->AddRef();
    case EXIT_ERROR: m_state = ERROR; return nullptr;
    case PASS_VALUE: return m_value->AddRef();
    case HARD_ERROR:
        if (!env.isDocEnv()) return nullptr;
        return createCADStringNode(znMessage(MSG_HARD_ERROR, m_value->valueToAcadString(false)));
    default: break;
    }
    ZnLspNode* handlerValue = env.GetSymbolValue("*ERROR*");
    if (!handlerValue || handlerValue->IsLspFalse()) return m_value->AddRef();

    // Errors inside VL-CATCH-ALL-APPLY are caught, not handled.
    if (env.m_catchDepth > 0) {
        if (m_errInList) m_errInList = false;
        return nullptr;
    }

    ZnLspErrorObjectNode inner;
    inner.setNodeInError(true);
    inner.setPorcErrorInList(m_errInList);
    ZnLspNodeRef handler;
    if (handlerValue->IsList()) handler = ZnLspNodeRef::share(handlerValue);
    else handler.reset(handlerValue->eval(env, inner));
    if (!handler || !(handler->IsFunctionObject() && !handler->IsLspFalse())) {
        const JdString shown = handler ? handler->valueToAcadString(true) : JdString(L"nil");
        SetMessage(MSG_IN_ERROR_HANDLER, znErrorMessage(ERR_BAD_FUNCTION, shown));
        return m_value->AddRef();
    }
    if (handler->type() == LSP_TYPE_EVALPARAMFUN &&
        static_cast<ZnLspEvalParamFunctionNode*>(handler.get())->isOriginErrorFun()) {
        if (m_errInList) {
            m_errInList = false;
            return nullptr;
        }
        return m_value->AddRef();
    }
    if (handler->IsRefParam()) {
        const JdString name = JdString::fromUtf8(static_cast<ZnLspFunctionNode*>(handler.get())->functionRawName());
        SetMessage(MSG_IN_ERROR_HANDLER, znMessage(MSG_SPECIAL_FORM, name));
        return m_value->AddRef();
    }

    // A user handler runs once, here, with the message. The error then
    // unwinds silently: no message is left to print.
    ZnLspArgument hargs;
    hargs.PushArg(m_value->AddRef());
    bool outerFlag = env.isNodeInError();
    env.setNodeInError(true);
    ZnLspNode* r;
    {
        ZnLspStackGrace grace;
        r = static_cast<ZnLspFunctionNode*>(handler.get())->Execute(hargs, env, inner);
    }
    env.setNodeInError(outerFlag);
    ZnLspNode::FreeNodeItem(r);
    if (!r && inner.state() == ERROR && inner.peekValue() && !inner.peekValue()->IsLspFalse())
        znPrintErrorLine(inner.peekValue()->valueToAcadString(false));
    m_errInList = false;
    setValue(nullptr);   // state stays "error": every enclosing evaluation unwinds
    return nullptr;
}

JdString ZnLspErrorObjectNode::whereText() const {
    if (m_whereFile == 0) return JdString();
    const JdString file = znSourceFileName(m_whereFile);
    if (file.isEmpty()) return JdString();
    return znMessage(MSG_ERROR_WHERE, {file, JdString::fromUtf8(std::to_string(m_whereLine).c_str())});
}

// The error line starts with a line break, as every result line does: the
// program may have left its output in the middle of a line.
void ZnLspErrorObjectNode::Show(ZnLspEnv* env) {
    JdString message;
    if (env) {
        ZnLspNodeRef shown(procError(*env));
        if (!shown || shown->IsNil() || shown->IsNoneNode()) return;
        message = shown->valueToAcadString(false);
    } else {
        if (m_state != ERROR || !m_value || m_value->IsNil()) return;
        message = m_value->valueToAcadString(false);
    }
    znPrintErrorLine(message, whereText());
}
