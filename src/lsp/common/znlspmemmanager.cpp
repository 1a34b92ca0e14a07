// The memory built-ins. Allocation is governed by reference counts and the
// pool; ALLOC, EXPAND and GC exist for programs that call them and change
// nothing, MEM reports the pool.
#include <string>

#include "jdads.h"
#include "jdstring.h"
#include "znlspbuiltin.h"
#include "znlspmem.h"
#include "znlsperror.h"
#include "znlspfunction.h"

namespace {

long long g_allocSetting = 4096;

// ALLOC n: the previous setting; n becomes the new one.
ZnLspNode* fnAlloc(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long n;
    if (!znArgInt(args, 0, n, err)) return nullptr;
    long long previous = g_allocSetting;
    g_allocSetting = n;
    return ZnLspNode::createNumberNode(previous);
}

// EXPAND [n]: nil without an argument, 0 with one.
ZnLspNode* fnExpand(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    if (!args.ArgCount()) return ZnLspNode::quickCreateNilNode();
    long long n;
    if (!znArgInt(args, 0, n, err)) return nullptr;
    return ZnLspNode::createNumberNode(0);
}

// GC
ZnLspNode* fnGc(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) { return ZnLspNode::quickCreateNilNode(); }

// MEM: prints the pool's figures (no line end) and returns nil.
ZnLspNode* fnMem(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    const znlsp_pool::Stats s = znlsp_pool::stats();
    auto figure = [](size_t n) { return JdString::fromUtf8(std::to_string(n).c_str()); };
    const JdString text = znMessage(MSG_MEM_REPORT, {figure(s.chunks), figure(s.totalBytes),
                                                           figure(s.totalBytes - s.freeBytes), figure(s.freeBytes)});
    jdutPrintf(L"%s", text.c_str());
    return ZnLspNode::quickCreateNilNode();
}

}  // namespace

extern const ZnLspBuiltinDef g_znMemFunctions[] = {
    ZN_BUILTIN("ALLOC", fnAlloc, 1, 1),
    ZN_BUILTIN("EXPAND", fnExpand, 0, 1),
    ZN_BUILTIN("GC", fnGc, 0, 0),
    ZN_BUILTIN("MEM", fnMem, 0, 0),
    ZN_BUILTIN_END,
};
