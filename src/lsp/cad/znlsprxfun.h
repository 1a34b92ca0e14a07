// Functions defined by host applications (external functions) and the
// stack of external call frames through which the engine interface reads arguments and stores
// results while an application serves a call (protocol: jdextapp.h).
#pragma once

#include <vector>

#include <memory>

#include "jdextapp.h"
#include "jdstring.h"
#include "znlsperror.h"
#include "znlspfunction.h"
#include "znlsprxapp.h"

class ZnLspEnv;

// A function of a host application: the application's name and the
// function's code. Calling it looks the application up by name, so a value
// that outlives its application fails cleanly with "ADS 请求错误".
class ZnLspRxFunNode : public ZnLspFunctionNode {
    ZNLSP_DECLARE_CLASS()
public:
    ZnLspRxFunNode(JdString appName, int code)
        : ZnLspFunctionNode(LSP_TYPE_RXFUN), m_app(std::move(appName)), m_code(code) {}
    // A function of one load of an application: it reaches that load only
    // (not a later application registered under the same name), and only
    // while the load is registered.
    ZnLspRxFunNode(const ZnLspRxAppPtr& load, int code)
        : ZnLspFunctionNode(LSP_TYPE_RXFUN), m_app(load->name()), m_load(load), m_code(code) {}
    static ZnLspNode* CreateRxFunNode(const JdString& appName, int code) { return new ZnLspRxFunNode(appName, code); }
    static ZnLspNode* CreateRxFunNode(const ZnLspRxAppPtr& load, int code) { return new ZnLspRxFunNode(load, code); }

    const JdString& appName() const { return m_app; }
    int code() const { return m_code; }
    // The handler serving the function, or its application's dispatcher;
    // null when the application is not registered.
    const void* entryAddress() const;
    // The load that defined the function while it is still registered, else
    // null (a value made by name alone has no load and reaches nothing).
    ZnLspRxAppPtr application() const;

    ZnLspNode* Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) override;
    void appendValueText(std::string& out, bool quoted) const override;
    ZnLspNode* deepCloneItem(bool deep) const override { return CloneItem(); }

private:
    JdString m_app;
    std::weak_ptr<ZnLspRxApplication> m_load;
    int m_code;
};

// One frame of an external application call in progress, or of a
// definition sequence (beginExternalApp .. endExternalApp, no code).
struct ZnLspExtFrame {
    ZnLspEnv* env = nullptr;             // counted reference; may be null
    ZnLspRxAppPtr app;
    int code = 0;
    bool hasCode = false;
    ZnLspArgument* args = nullptr;       // the call's arguments (borrowed)
    resbuf* argChain = nullptr;          // built once, protected from release
    ZnLspNode* result = nullptr;         // owned; set by the ret... operations
    ZnLspErrorObjectNode* err = nullptr; // the call's error object
    ZnLspErrorObjectNode* failure = nullptr;   // owned: the error of a LISP call that failed meanwhile

    ~ZnLspExtFrame();
    // Replaces the stored result (taking over the reference).
    void setResult(ZnLspNode* value);
};

// The process-wide stack of external call frames.
namespace znExtFrames {
size_t depth();
// The innermost frame, null when none.
ZnLspExtFrame* top();
// Pushes a frame for an environment (a counted reference is taken).
ZnLspExtFrame& push(ZnLspEnv* env, ZnLspRxAppPtr app);
// Pops frames until `depth` remain.
void popTo(size_t depth);
// Takes the results stored on the frames (the references go to `out`).
void takeResults(std::vector<ZnLspNode*>& out);
}  // namespace znExtFrames
