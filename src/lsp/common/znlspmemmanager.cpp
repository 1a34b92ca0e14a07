// The memory built-ins. Allocation is governed by reference counts and the
// pool; these exist for programs that call them and change nothing.
#include "jdads.h"
#include "znlspbuiltin.h"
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

// MEM: prints the fixed report.
ZnLspNode* fnMem(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    jdutPrintf(L"%s", L"\"Segment size: \"65536\", total used: \"0\", free: \"0");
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
