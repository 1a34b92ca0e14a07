// Host application modules from LISP: ARXLOAD, ARXUNLOAD and ARX. The host
// loads and unloads the modules (jdextapp.h); a module that loads defines
// its LISP functions through the engine interface.
#include "jdextapp.h"
#include "jdfile.h"
#include "znlsparx.h"
#include "znlspbuiltin.h"

bool znArxLoad(const JdString& path, ZnLspErrorObjectNode& err) {
    if (jdedJrxLoad(path.kwszPtr()) == JdNormal) return true;
    err.SetMessage(MSG_ARXLOAD_FAILED);
    return false;
}

bool znArxLoaded(const JdString& path) {
    JdString base, ext;
    jdutSplitPath(path.c_str(), nullptr, &base, &ext);
    const JdString file = base + ext;
    resbuf* loaded = jdedJrxLoaded();
    bool found = false;
    for (const resbuf* rb = loaded; rb && !found; rb = rb->rbnext) {
        if (rb->restype != JdRtString || !rb->resval.rstring) continue;
        const JdString name(rb->resval.rstring);
        found = name.compareNoCase(file) == 0 || name.compareNoCase(file + JdString(L".so")) == 0;
    }
    jdutRelRb(loaded);
    return found;
}

namespace {

// (ARXLOAD path [on-failure]): the path when the module loaded.
ZnLspNode* fnArxLoad(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString path;
    if (!znArgWString(args, 0, path, err)) return nullptr;
    if (jdedJrxLoad(path.kwszPtr()) == JdNormal) return args.getArgEx(0)->AddRef();
    if (args.ArgCount() > 1) return args.getArgEx(1)->AddRef();
    return znFail(err, MSG_ARXLOAD_FAILED);
}

// (ARXUNLOAD name [on-failure]): the name when the module was unloaded.
ZnLspNode* fnArxUnload(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    if (jdedJrxUnload(name.kwszPtr()) == JdNormal) return args.getArgEx(0)->AddRef();
    if (args.ArgCount() > 1) return args.getArgEx(1)->AddRef();
    return znFail(err, MSG_ARXUNLOAD_FAILED, name.toUtf8());
}

// (ARX): the file names of the loaded modules (the host answers a chain of
// text records only).
ZnLspNode* fnArx(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    resbuf* loaded = jdedJrxLoaded();
    ZnLspNodePtrArray* names = ZnLspNodePtrArray::alloc_me();
    for (const resbuf* rb = loaded; rb; rb = rb->rbnext)
        if (rb->restype == JdRtString && rb->resval.rstring) names->AddNode(znStr(JdString(rb->resval.rstring)));
    jdutRelRb(loaded);
    if (names->arrayLength() == 0) {
        ZnLspNodePtrArray::FreeNodesArray(names);
        return znNil();
    }
    return ZnLspNode::createListNode(names);
}

}  // namespace

extern const ZnLspBuiltinDef g_znArxFunctions[] = {
    ZN_BUILTIN("ARXLOAD", fnArxLoad, 1, 2),
    ZN_BUILTIN("ARXUNLOAD", fnArxUnload, 1, 2),
    ZN_BUILTIN("ARX", fnArx, 0, 0),
    ZN_BUILTIN_END,
};
