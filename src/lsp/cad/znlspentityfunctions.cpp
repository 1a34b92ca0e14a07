// Entity built-ins over the drawing database: reading and writing entity
// data lists (ENTGET, ENTMOD, ENTMAKE, ENTMAKEX), erasing and restoring
// (ENTDEL), walking (ENTNEXT, ENTLAST), redisplay (ENTUPD), lookup by handle
// (HANDENT) and extended data (REGAPP, XDROOM, XDSIZE). Each one converts
// its list once, makes one host call, and releases every chain it built on
// every path; a host refusal is nil, never an error.
#include <memory>

#include "jddb.h"
#include "jdedinput.h"
#include "znlspbuiltin.h"
#include "znlspvaluechain.h"

namespace {

// The length of the buffer that receives the pending name of a finished
// block definition or complex entity.
constexpr int kPendingNameLength = 133;

using Chain = ZnLspChain;

// An entity-name argument tested by the built-in itself: anything else is
// the type error with the detail "lentityp: ...".
bool entityArg(ZnLspArgument& args, size_t i, ZnLspEntityWords& name, ZnLspErrorObjectNode& err) {
    return znArgEntity(args, i, name, err, MSG_DETAIL_LENTITYP);
}

ZnLspNode* nameNode(const jds_name name) { return ZnLspNode::createEntityNameNode(name); }

// The application names of ENTGET as a chain of string records; false with
// the error set when the list or a member is not acceptable. `ok` without a
// chain means a copy failed, which ENTGET answers with nil.
bool appChain(const ZnLspNode* apps, Chain& chain, bool& copied, ZnLspErrorObjectNode& err) {
    copied = true;
    if (apps->IsLspFalse()) return true;
    const ZnLspListNode* list = apps->IsList() ? static_cast<const ZnLspListNode*>(apps) : nullptr;
    if (!list || list->isDotted()) {
        err.SetError(ERR_BAD_LIST_TAIL, apps->valueToAcadString(true));
        return false;
    }
    resbuf* tail = nullptr;
    for (size_t i = 0; i < list->length(); ++i) {
        const ZnLspNode* member = list->item(i);
        JdString text;
        if (!member->IsString() || !member->isStringp(text, nullptr)) {
            err.SetError(ERR_NOT_STRING_IN_LIST, member->valueToAcadString(true));
            return false;
        }
        resbuf* rb = jdutNewRb(JdRtString);
        if (rb) rb->resval.rstring = jdutNewString(text.kwszPtr());
        if (!rb || !rb->resval.rstring) {
            jdutRelRb(rb);
            copied = false;
            return true;
        }
        if (tail) tail->rbnext = rb;
        else chain.reset(rb);
        tail = rb;
    }
    return true;
}

// (ENTGET ename [apps]): the entity's data list, with the extended data of
// the named applications.
ZnLspNode* fnEntGet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords name;
    if (!znArgEntity(args, 0, name, err)) return nullptr;
    Chain apps;
    bool copied = true;
    if (args.ArgCount() > 1 && !appChain(args.getArgEx(1), apps, copied, err)) return nullptr;
    if (!copied) return znNil();
    Chain data(jddbEntGetX(name, apps.get()));
    if (!data) return znNil();
    return znEntRbToList(data.get(), &env);
}

// The data-list argument of ENTMAKE, ENTMAKEX and ENTMOD as a chain: false
// with `err` set on a bad list; true without a chain for a missing or nil
// argument, which the callers answer with nil.
bool dataChain(ZnLspArgument& args, Chain& data, ZnLspErrorObjectNode& err) {
    if (!znGiven(args, 0)) return true;
    data.reset(znEntListToRb(args.getArgEx(0), err));
    return data != nullptr;
}

// (ENTMAKE [data]): a copy of the data on success; the name of a finished
// block definition when the host hands one back.
ZnLspNode* fnEntMake(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    Chain data;
    if (!dataChain(args, data, err)) return nullptr;
    if (!data) return znNil();
    const int status = jddbEntMake(data.get());
    if (status == JdNormal) return args.getArgEx(0)->AddRef();
    if (status != JdKeyword) return znNil();
    wchar_t pending[kPendingNameLength] = {};
    if (jdedGetInput(pending, kPendingNameLength) != JdNormal) return znNil();
    pending[kPendingNameLength - 1] = L'\0';
    return znStr(JdString(pending));
}

// (ENTMAKEX [data]): the new object's name.
ZnLspNode* fnEntMakeX(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    Chain data;
    if (!dataChain(args, data, err)) return nullptr;
    if (!data) return znNil();
    jds_name made = {0, 0};
    if (jddbEntMakeX(data.get(), made) != JdNormal) return znNil();
    return nameNode(made);
}

// (ENTMOD data): a copy of the data once the object took it.
ZnLspNode* fnEntMod(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    Chain data;
    if (!dataChain(args, data, err)) return nullptr;
    if (!data) return znNil();
    if (jddbEntMod(data.get()) != JdNormal) return znNil();
    return args.getArgEx(0)->AddRef();
}

// (ENTDEL ename): erases the entity, or restores an erased one.
ZnLspNode* fnEntDel(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords name;
    if (!znArgEntity(args, 0, name, err)) return nullptr;
    if (jddbEntDel(name) != JdNormal) return znNil();
    return args.getArgEx(0)->AddRef();
}

// (ENTNEXT [ename]): the first entity, or the one after `ename` (the
// sub-entities of a complex entity come right after it).
ZnLspNode* fnEntNext(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords name = {0, 0};
    if (znGiven(args, 0) && !entityArg(args, 0, name, err)) return nullptr;
    jds_name next = {0, 0};
    if (jddbEntNext(name, next) != JdNormal) return znNil();
    return nameNode(next);
}

// (ENTLAST): the last main entity.
ZnLspNode* fnEntLast(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    jds_name last = {0, 0};
    if (jddbEntLast(last) != JdNormal) return znNil();
    return nameNode(last);
}

// (ENTUPD ename): the name once the host knows the entity.
ZnLspNode* fnEntUpd(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords name;
    if (!entityArg(args, 0, name, err)) return nullptr;
    if (jddbEntUpd(name) != JdNormal) return znNil();
    return args.getArgEx(0)->AddRef();
}

// (HANDENT handle): the object with the handle, erased ones included.
ZnLspNode* fnHandEnt(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString handle;
    if (!znArgWString(args, 0, handle, err)) return nullptr;
    jds_name found = {0, 0};
    if (jddbHandEnt(handle.kwszPtr(), found) != JdNormal) return znNil();
    return nameNode(found);
}

// (REGAPP name): the name once registered; nil when invalid or already
// there. Any other answer ends the call with no value.
ZnLspNode* fnRegApp(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString app;
    if (!znArgWString(args, 0, app, err)) return nullptr;
    const int status = jddbRegApp(app.kwszPtr());
    if (status == JdNormal) return args.getArgEx(0)->AddRef();
    if (status == JdError) return znNil();
    return znNone(env);
}

// (XDROOM ename): bytes of extended data the entity can still take.
ZnLspNode* fnXdRoom(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords name;
    if (!znArgEntity(args, 0, name, err)) return nullptr;
    long room = 0;
    if (jddbXdRoom(name, &room) != JdNormal) return znNil();
    return znInt(room);
}

// (XDSIZE '(-3 ("APP" ...) ...)): the bytes that extended data takes.
ZnLspNode* fnXdSize(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspNode* xdata = args.getArgEx(0);
    Chain chain(znEntElementToRb(xdata, err));
    if (!chain) return nullptr;
    if (chain->restype != -3) return znFail(err, ERR_BAD_XDATA, znPrinted(xdata));
    long size = 0;
    if (jddbXdSize(chain.get(), &size) != JdNormal) return znNil();
    return znInt(size);
}

}  // namespace

extern const ZnLspBuiltinDef g_znEntityFunctions[] = {
    ZN_BUILTIN("ENTGET", fnEntGet, 1, 2),
    ZN_BUILTIN("ENTMAKE", fnEntMake, 0, 1),
    ZN_BUILTIN("ENTMAKEX", fnEntMakeX, 0, 1),
    ZN_BUILTIN("ENTMOD", fnEntMod, 1, 1),
    ZN_BUILTIN("ENTDEL", fnEntDel, 1, 1),
    ZN_BUILTIN("ENTNEXT", fnEntNext, 0, 1),
    ZN_BUILTIN("ENTLAST", fnEntLast, 0, 0),
    ZN_BUILTIN("ENTUPD", fnEntUpd, 1, 1),
    ZN_BUILTIN("HANDENT", fnHandEnt, 1, 1),
    ZN_BUILTIN("REGAPP", fnRegApp, 1, 1),
    ZN_BUILTIN("XDROOM", fnXdRoom, 1, 1),
    ZN_BUILTIN("XDSIZE", fnXdSize, 1, 1),
    ZN_BUILTIN_END,
};
