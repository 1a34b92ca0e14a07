// Running host commands from LISP: COMMAND (a special form that evaluates
// and sends its arguments one at a time), VL-CMDF (checks every argument
// first and sends them all in one call, or nothing) and INITCOMMANDVERSION.
// Each value becomes one host command record (an entity selection four);
// the host's command processor decides how far a command runs with it.
//
// The host has no application object whose command service COMMAND would
// notify before its first argument, so no such call is made.
#include <cmath>
#include <cstdint>

#include "jdads.h"
#include "jdedcommand.h"
#include "znlspbuiltin.h"
#include "znlspobject.h"
#include "znlspvaluechain.h"
#include "znlspreactor.h"

namespace {

// What a value becomes: a record chain, the empty request, or nothing.
enum class Record { Chain, Empty, Invalid };

// An integer sent to a command keeps its low 32 bits.
resbuf* longRecord(long long v) {
    return jdutBuildList(JdRtLong, int(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)))), 0);
}

// The point of a 2D or 3D point list as one record.
resbuf* pointRecord(const ZnLspNode* v) {
    double p[3] = {0, 0, 0};
    int dim = 0;
    if (!v->isPointp(p, dim, nullptr)) return nullptr;
    return jdutBuildList(dim == 2 ? JdRtPoint2d : JdRtPoint3d, p, 0);
}

// (ename point), as ENTSEL returns it.
bool isEntitySelection(const ZnLspNode* v) {
    if (!v->IsList()) return false;
    const auto* list = static_cast<const ZnLspListNode*>(v);
    if (list->length() != 2 || list->isDotted()) return false;
    double p[3];
    int dim;
    return list->item(0)->type() == LSP_TYPE_ENAME && list->item(1)->isPointp(p, dim, nullptr);
}

resbuf* entitySelectionRecords(const ZnLspNode* v) {
    const auto* list = static_cast<const ZnLspListNode*>(v);
    long name[2];
    static_cast<const ZnLspEnityNode*>(list->item(0))->getEntityName(name);
    resbuf* point = pointRecord(list->item(1));
    if (!point) return nullptr;
    resbuf* head = jdutBuildList(JdRtListBegin, JdRtEntName, name, 0);
    resbuf* tail = head;
    while (tail->rbnext) tail = tail->rbnext;
    tail->rbnext = point;
    point->rbnext = jdutNewRb(JdRtListEnd);
    return head;
}

// The record(s) COMMAND sends for a value.
Record commandRecord(const ZnLspNode* v, resbuf*& out) {
    out = nullptr;
    long long integer;
    if (v->IsInteger() && v->isFixNump(integer, nullptr)) {
        out = longRecord(integer);
        return Record::Chain;
    }
    switch (v->type()) {
    case LSP_TYPE_REAL: {
        double d = 0;
        v->isNumberp(d, nullptr);
        out = jdutBuildList(JdRtReal, d, 0);
        return Record::Chain;
    }
    case LSP_TYPE_STRING:
    case LSP_TYPE_CADSTRING: {
        JdString text;
        v->isStringp(text, nullptr);
        out = jdutBuildList(JdRtString, text.kwszPtr(), 0);
        return out ? Record::Chain : Record::Empty;
    }
    case LSP_TYPE_ENAME: {
        long name[2];
        static_cast<const ZnLspEnityNode*>(v)->getEntityName(name);
        out = jdutBuildList(JdRtEntName, name, 0);
        return Record::Chain;
    }
    case LSP_TYPE_PICKSET: {
        long name[2];
        static_cast<const ZnLspSelectionSetNode*>(v)->getPickSet(name);
        out = jdutBuildList(JdRtPickSet, name, 0);
        return Record::Chain;
    }
    case LSP_TYPE_NIL:
        return Record::Empty;
    case LSP_TYPE_LIST:
        if ((out = pointRecord(v))) return Record::Chain;
        if (isEntitySelection(v) && (out = entitySelectionRecords(v))) return Record::Chain;
        return Record::Empty;
    default:
        return v->IsLspFalse() ? Record::Empty : Record::Invalid;
    }
}

bool isTSymbol(const ZnLspNode* v) {
    return v->IsSymbolNode() && static_cast<const ZnLspSymbolNode*>(v)->SymbolName().view() == "T";
}

// The first symbol other than T at any depth of a list (null when none).
const ZnLspNode* foreignSymbol(const ZnLspNode* v) {
    if (v->IsSymbolNode()) return isTSymbol(v) ? nullptr : v;
    if (!v->IsList()) return nullptr;
    const auto* list = static_cast<const ZnLspListNode*>(v);
    for (size_t i = 0; i < list->length(); ++i)
        if (const ZnLspNode* s = foreignSymbol(list->item(i))) return s;
    return nullptr;
}

// VL-CMDF's stricter reading of a value; false with the error set.
bool cmdfRecord(const ZnLspNode* v, resbuf*& out, ZnLspErrorObjectNode& err) {
    out = nullptr;
    if (v->IsSymbolNode() && !isTSymbol(v)) return znFail(err, ERR_BAD_DATA_TYPE, znPrinted(v)), false;
    if (v->IsList() && !static_cast<const ZnLspListNode*>(v)->isEmptyList()) {
        if (const ZnLspNode* s = foreignSymbol(v)) return znFail(err, ERR_BAD_DATA_TYPE, znPrinted(s)), false;
        if (!(out = pointRecord(v)) && !(isEntitySelection(v) && (out = entitySelectionRecords(v))))
            return znFail(err, MSG_CMDF_BAD_LIST), false;
        return true;
    }
    if (v->IsLspFalse() || isTSymbol(v) || commandRecord(v, out) != Record::Chain) {
        jdutRelRb(out);
        out = nullptr;
        return znFail(err, MSG_CMDF_BAD_TYPE), false;
    }
    return true;
}

// Hands a chain to the host with its release forbidden meanwhile, then
// releases it.
int sendValue(resbuf* chain, bool last) {
    jdutSetForbidRel(chain, true);
    const int status = jdedLispCmd(chain, last);
    jdutSetForbidRel(chain, false);
    jdutRelRb(chain);
    return status;
}

// A reactor callback runs inside a host event, possibly in the middle of a
// command: it may not start commands of its own.
bool refusedInCallback(ZnLspErrorObjectNode& err) {
    if (ZnLspReactorRegistry::callbackDepth() == 0) return false;
    const ZnLspNode* event = ZnLspReactorRegistry::activeEventSymbol();
    err.SetMessage(MSG_COMMAND_IN_REACTOR, event ? event->valueToAcadString(true) : JdString());
    return true;
}

// (COMMAND [arguments...]): each argument evaluated and sent in turn.
ZnLspNode* fnCommand(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (refusedInCallback(err)) return nullptr;
    const size_t count = args.ArgCount();
    if (count == 0) {
        jdedCmdS(nullptr);
        return znNil();
    }
    for (size_t i = 0; i < count; ++i) {
        ZnLspNode* value = args.getArgEx(i)->eval(env, err);
        if (!value) return nullptr;
        resbuf* chain = nullptr;
        const Record kind = commandRecord(value, chain);
        if (kind == Record::Invalid) {
            err.SetMessage(znMessage(MSG_COMMAND_BAD_VALUE, {JdString(), value->valueToAcadString(true)}));
            value->Release();
            return nullptr;
        }
        value->Release();
        if (kind == Record::Empty) {
            jdedCmdS(nullptr);
        } else if (sendValue(chain, i + 1 == count) != JdNormal) {
            err.SetMessage(znMessage(MSG_COMMAND_CANCELLED));
            return nullptr;
        }
        if (!err.IsOk()) return nullptr;
    }
    return znNil();
}

// (VL-CMDF [arguments...]): T when the host took the whole chain.
ZnLspNode* fnVlCmdf(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (refusedInCallback(err)) return nullptr;
    if (args.ArgCount() == 0) {
        jdedCmdS(nullptr);
        return znT(env);
    }
    ZnLspChain chain;
    resbuf* tail = nullptr;
    for (size_t i = 0; i < args.ArgCount(); ++i) {
        resbuf* records = nullptr;
        if (!cmdfRecord(args.getArgEx(i), records, err)) return nullptr;
        if (!tail) chain.reset(records);
        else tail->rbnext = records;
        tail = records;
        while (tail->rbnext) tail = tail->rbnext;
    }
    jdutSetForbidRel(chain.get(), true);
    const int status = jdedCmdS(chain.get());
    jdutSetForbidRel(chain.get(), false);
    return znBool(env, status == JdNormal);
}

// (INITCOMMANDVERSION [version]): T.
ZnLspNode* fnInitCommandVersion(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    for (size_t i = 0; i < args.ArgCount(); ++i)
        if (args.getArgEx(i)->IsList())
            if (const ZnLspNode* s = foreignSymbol(args.getArgEx(i))) return znFail(err, ERR_BAD_DATA_TYPE, znPrinted(s));
    int version = 0;
    double number;
    if (args.ArgCount() > 0 && args.getArgEx(0)->isNumberp(number, nullptr) && std::fabs(number) < 9e18)
        version = static_cast<int>(static_cast<long long>(number) & 0xFF);
    jdedInitCommandVersion(version);
    return znT(env);
}

}  // namespace

extern const ZnLspBuiltinDef g_znCommandFunctions[] = {
    ZN_SPECIAL_FORM("COMMAND", fnCommand),
    ZN_BUILTIN("VL-CMDF", fnVlCmdf, 0, -1),
    ZN_BUILTIN("INITCOMMANDVERSION", fnInitCommandVersion, 0, -1),
    ZN_BUILTIN_END,
};
