// External functions: the call-frame stack, and the calling of a function
// that a host application defined.
#include "znlsprxfun.h"
#include "znlspdebug.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "znlspvaluechain.h"
#include "znlspdocenv.h"
#include "znlspenv.h"
#include "znlspeval.h"

namespace {
}  // namespace

// --- Call frames ------------------------------------------------------------------------

ZnLspExtFrame::~ZnLspExtFrame() {
    // Releases each resource the frame holds: the protected argument chain, the owned result and
    // failure, and the counted environment reference.
    znReleaseProtectedRb(argChain);
    ZnLspNode::FreeNodeItem(result);
    if (failure) failure->Release();
    if (env) env->Release();
}

// The new value is stored before the old one is freed.
void ZnLspExtFrame::setResult(ZnLspNode* value) {
    ZnLspNode* old = result;
    result = value;
    ZnLspNode::FreeNodeItem(old);
}

namespace {
// A function-local static, created on first use. The unique_ptrs own the frames, so popping a
// frame destroys it.
std::vector<std::unique_ptr<ZnLspExtFrame>>& frames() {
    static std::vector<std::unique_ptr<ZnLspExtFrame>> stack;
    return stack;
}
}  // namespace

size_t znExtFrames::depth() { return frames().size(); }

ZnLspExtFrame* znExtFrames::top() { return frames().empty() ? nullptr : frames().back().get(); }

// The reference stays valid while the frame is on the stack, even if the vector reallocates,
// because each frame lives in its own allocation.
ZnLspExtFrame& znExtFrames::push(ZnLspEnv* env, ZnLspRxAppPtr app) {
    auto frame = std::make_unique<ZnLspExtFrame>();
    if (env) env->AddRef();
    frame->env = env;
    frame->app = std::move(app);
    frames().push_back(std::move(frame));
    return *frames().back();
}

// Ownership moves to out. Each result is nulled so that the frame's destructor does not free it as
// well.
void znExtFrames::takeResults(std::vector<ZnLspNode*>& out) {
    for (auto& f : frames())
        if (f->result) {
            out.push_back(f->result);
            f->result = nullptr;
        }
}

void znExtFrames::popTo(size_t depth) {
    while (frames().size() > depth) {
        // The frame leaves the stack before it is destroyed, so that nothing
        // its destruction releases can see it.
        std::unique_ptr<ZnLspExtFrame> f = std::move(frames().back());
        frames().pop_back();
    }
}

// --- The function node --------------------------------------------------------------------

ZNLSP_IMPLEMENT_CLASS(ZnLspRxFunNode, LSP_TYPE_RXFUN, ZnLspFunctionNode)

ZnLspRxAppPtr ZnLspRxFunNode::application() const {
    // A value made by name alone has an empty weak pointer and yields null. Otherwise the
    // whiteboard must still map the key to this same load, so a later load under that name does
    // not match.
    ZnLspRxAppPtr load = m_load.lock();
    if (!load || ZnLspEnv::GetWhiteBoard()->FindArxApplication(load->key()) != load) return nullptr;
    return load;
}

const void* ZnLspRxFunNode::entryAddress() const {
    ZnLspRxAppPtr app = application();
    return app ? app->entryAddress(m_code) : nullptr;
}

void ZnLspRxFunNode::appendValueText(std::string& out, bool) const {
    char buf[64];
    if (const void* addr = entryAddress())
        std::snprintf(buf, sizeof buf, "#<SUBR @%016" PRIxPTR " <EXRXSUBR>>", reinterpret_cast<uintptr_t>(addr));
    else
        std::snprintf(buf, sizeof buf, "#<SUBR @%x <EXRXSUBR>>", unsigned(m_code));
    out += buf;
}

namespace {
// Pops the call's frames on every path.
class FrameScope {
public:
    explicit FrameScope(size_t depth) : m_depth(depth) {}
    ~FrameScope() { znExtFrames::popTo(m_depth); }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    size_t m_depth;
};
}  // namespace

ZnLspNode* ZnLspRxFunNode::Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspRxAppPtr app = application();
    if (!app) {
        err.SetMessage(MSG_ADS_REQUEST);
        return nullptr;
    }
    if (znStackExhausted(err)) return nullptr;
    ZnLspDebugCall call(functionRawName(), args, env);
    long bad = -1;
    // On failure, znArgsToRb sets bad to the index of the argument it could not convert, and the
    // error names that argument.
    resbuf* chain = znArgsToRb(args, 0, &bad);
    if (bad >= 0) {
        err.SetError(ERR_BAD_DATA_TYPE, args.GetArg(size_t(bad))->valueToAcadString(true));
        return nullptr;
    }
    // The scope is built before the push. Every return below then pops this frame, along with any
    // frames the application left above it.
    const size_t depth = znExtFrames::depth();
    FrameScope scope(depth);
    ZnLspExtFrame& frame = znExtFrames::push(&env, app);
    frame.code = m_code;
    frame.hasCode = true;
    frame.args = &args;
    frame.argChain = chain;
    frame.err = &err;

    int status;
    try {
        // While serving, the application reaches its arguments and stores its result through the
        // top frame.
        status = app->serve(m_code);
    } catch (...) {
        // Nothing thrown by a host application may cross into the engine.
        status = JdError;
    }
    // The frame is still on the stack: a definition sequence cannot close a
    // call frame (endExternalApp refuses it).
    if (status != JdNormal) {
        // A failure recorded during the call is copied into the caller's error.
        if (frame.failure) err = *frame.failure;
        else err.SetMessage(MSG_ADS_REQUEST);
        return nullptr;
    }
    // The result is taken out of the frame before the scope pops it, so the destructor does not
    // free it. A call that stored no result returns nil.
    ZnLspNode* result = frame.result;
    frame.result = nullptr;
    return result ? result : ZnLspNode::quickCreateNilNode();
}
