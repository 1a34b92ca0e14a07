// The LAYERSTATE- built-ins: thin wrappers over the layer-state manager of
// the current drawing. Each checks its argument count (fewer than its
// minimum is "ADS 请求错误") and kinds (a wrong kind is error 4136 with the
// printed argument), calls one manager operation, and answers T (or the
// data asked for) on success and nil on a refusal.
#include <climits>
#include <string>
#include <vector>

#include "jddbdatabase.h"
#include "jddblayerstates.h"
#include "znlspbuiltin.h"

namespace {

// Fewer arguments than `min`, or an argument that fails the validity test.
bool checkArgs(const ZnLspArgument& args, size_t min, ZnLspErrorObjectNode& err) {
    if (args.ArgCount() < min) return znFail(err, MSG_ADS_REQUEST), false;
    for (size_t i = 0; i < args.ArgCount(); ++i)
        if (!args.getArgEx(i)->isValidNode(&err)) return false;
    return true;
}

bool kindError(const ZnLspNode* n, ZnLspErrorObjectNode& err) {
    znFail(err, ERR_BAD_DATA_TYPE, znPrinted(n));
    return false;
}

bool argText(const ZnLspArgument& args, size_t i, std::wstring& out, ZnLspErrorObjectNode& err) {
    JdString text;
    const ZnLspNode* n = args.getArgEx(i);
    if (!n->IsString() || !n->isStringp(text, nullptr)) return kindError(n, err);
    out = text.kwszPtr();
    return true;
}

bool argInt(const ZnLspArgument& args, size_t i, int& out, ZnLspErrorObjectNode& err) {
    long long v = 0;
    const ZnLspNode* n = args.getArgEx(i);
    if (!n->IsInteger() || !n->isFixNump(v, nullptr) || v < INT32_MIN || v > INT32_MAX) return kindError(n, err);
    out = static_cast<int>(v);
    return true;
}

// An optional viewport: missing or nil is none; otherwise an entity name
// (a stale one is a refusal of the manager, not a kind error).
bool optViewport(const ZnLspArgument& args, size_t i, JdDbObjectId& out, bool& stale, ZnLspErrorObjectNode& err) {
    stale = false;
    if (!znGiven(args, i)) return true;
    long words[2];
    const ZnLspNode* n = args.getArgEx(i);
    if (!n->isEntityp(words, nullptr)) return kindError(n, err);
    out = JdDbDatabase::idOfName(words);
    stale = out.isNull();
    return true;
}

// Layer names: one string or a list of strings.
bool argNames(const ZnLspArgument& args, size_t i, std::vector<std::wstring>& out, ZnLspErrorObjectNode& err) {
    const ZnLspNode* n = args.getArgEx(i);
    JdString text;
    if (n->IsString()) {
        if (!n->isStringp(text, nullptr)) return kindError(n, err);
        out.emplace_back(text.kwszPtr());
        return true;
    }
    if (n->IsLspFalse()) return true;
    if (!n->IsList() || !n->isListp(true, nullptr)) return kindError(n, err);
    const ZnLspListNode* list = static_cast<const ZnLspListNode*>(n);
    for (size_t k = 0; k < list->length(); ++k) {
        const ZnLspNode* item = list->item(k);
        if (!item->IsString() || !item->isStringp(text, nullptr)) return kindError(item, err);
        out.emplace_back(text.kwszPtr());
    }
    return true;
}

JdDbDatabase* drawing() { return jddbWorkingDatabase(); }

ZnLspNode* result(ZnLspEnv& env, int status) { return znBool(env, status == JdNormal); }

ZnLspNode* stringList(const std::vector<std::wstring>& names) {
    if (names.empty()) return znNil();
    ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
    items->resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) items->SetItem(i, znStr(JdString(names[i].c_str())));
    return ZnLspNode::createListNilNode(items);
}

// (LAYERSTATE-SAVE name mask viewport)
ZnLspNode* fnSave(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::wstring name;
    int mask = 0;
    JdDbObjectId vp;
    bool stale;
    if (!checkArgs(args, 3, err) || !argText(args, 0, name, err) || !argInt(args, 1, mask, err) ||
        !optViewport(args, 2, vp, stale, err))
        return nullptr;
    JdDbDatabase* db = drawing();
    if (!db || stale) return znNil();
    return result(env, db->getLayerStateManager().saveLayerState(name, mask, vp));
}

// (LAYERSTATE-RESTORE name [viewport [flags]])
ZnLspNode* fnRestore(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::wstring name;
    JdDbObjectId vp;
    bool stale;
    int flags = 0;
    if (!checkArgs(args, 1, err) || !argText(args, 0, name, err) || !optViewport(args, 1, vp, stale, err) ||
        (znGiven(args, 2) && !argInt(args, 2, flags, err)))
        return nullptr;
    JdDbDatabase* db = drawing();
    if (!db || stale) return znNil();
    return result(env, db->getLayerStateManager().restoreLayerState(name, vp, flags));
}

// (LAYERSTATE-DELETE name)
ZnLspNode* fnDelete(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::wstring name;
    if (!checkArgs(args, 1, err) || !argText(args, 0, name, err)) return nullptr;
    JdDbDatabase* db = drawing();
    return db ? result(env, db->getLayerStateManager().deleteLayerState(name)) : znNil();
}

// (LAYERSTATE-RENAME old new)
ZnLspNode* fnRename(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::wstring from, to;
    if (!checkArgs(args, 2, err) || !argText(args, 0, from, err) || !argText(args, 1, to, err)) return nullptr;
    JdDbDatabase* db = drawing();
    return db ? result(env, db->getLayerStateManager().renameLayerState(from, to)) : znNil();
}

// (LAYERSTATE-HAS name)
ZnLspNode* fnHas(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::wstring name;
    if (!checkArgs(args, 1, err) || !argText(args, 0, name, err)) return nullptr;
    JdDbDatabase* db = drawing();
    return znBool(env, db && db->getLayerStateManager().hasLayerState(name));
}

// (LAYERSTATE-EXPORT name file)
ZnLspNode* fnExport(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::wstring name, path;
    if (!checkArgs(args, 2, err) || !argText(args, 0, name, err) || !argText(args, 1, path, err)) return nullptr;
    JdDbDatabase* db = drawing();
    return db ? result(env, db->getLayerStateManager().exportLayerState(name, path)) : znNil();
}

// (LAYERSTATE-IMPORT file)
ZnLspNode* fnImport(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::wstring path;
    if (!checkArgs(args, 1, err) || !argText(args, 0, path, err)) return nullptr;
    JdDbDatabase* db = drawing();
    return db ? result(env, db->getLayerStateManager().importLayerState(path)) : znNil();
}

// (LAYERSTATE-IMPORTFROMDB name drawing-file): the other drawing is read
// into a database of its own, which goes when the call ends.
ZnLspNode* fnImportFromDb(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::wstring name, path;
    if (!checkArgs(args, 2, err) || !argText(args, 0, name, err) || !argText(args, 1, path, err)) return nullptr;
    JdDbDatabase* db = drawing();
    if (!db) return znNil();
    JdDbDatabase source;
    if (source.readDwgFile(path) != JdNormal) return znNil();
    return result(env, db->getLayerStateManager().importLayerStateFromDb(name, &source));
}

// (LAYERSTATE-ADDLAYERS name layers [mask]): `layers` is a layer name or a
// list of them; a given mask replaces the state's.
ZnLspNode* fnAddLayers(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::wstring name;
    std::vector<std::wstring> layers;
    int mask = -1;
    if (!checkArgs(args, 1, err) || !argText(args, 0, name, err) ||
        (args.ArgCount() > 1 && !argNames(args, 1, layers, err)) || (znGiven(args, 2) && !argInt(args, 2, mask, err)))
        return nullptr;
    JdDbDatabase* db = drawing();
    return db ? result(env, db->getLayerStateManager().addLayerStateLayers(name, layers, mask)) : znNil();
}

// (LAYERSTATE-REMOVELAYERS name layers)
ZnLspNode* fnRemoveLayers(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::wstring name;
    std::vector<std::wstring> layers;
    if (!checkArgs(args, 2, err) || !argText(args, 0, name, err) || !argNames(args, 1, layers, err)) return nullptr;
    JdDbDatabase* db = drawing();
    return db ? result(env, db->getLayerStateManager().removeLayerStateLayers(name, layers)) : znNil();
}

// (LAYERSTATE-GETLAYERS name)
ZnLspNode* fnGetLayers(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::wstring name;
    if (!checkArgs(args, 1, err) || !argText(args, 0, name, err)) return nullptr;
    JdDbDatabase* db = drawing();
    std::vector<std::wstring> layers;
    if (!db || db->getLayerStateManager().getLayerStateLayers(name, layers) != JdNormal) return znNil();
    return stringList(layers);
}

// (LAYERSTATE-GETNAMES [hidden [xref]]): this host has no hidden states, so
// the first flag changes nothing; the second also lists states of
// externally referenced drawings.
ZnLspNode* fnGetNames(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    if (!checkArgs(args, 0, err)) return nullptr;
    JdDbDatabase* db = drawing();
    return db ? stringList(db->getLayerStateManager().getLayerStateNames(znGiven(args, 1))) : znNil();
}

// (LAYERSTATE-GETLASTRESTORED)
ZnLspNode* fnGetLastRestored(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    if (!checkArgs(args, 0, err)) return nullptr;
    JdDbDatabase* db = drawing();
    const std::wstring name = db ? db->getLayerStateManager().getLastRestoredLayerState() : std::wstring();
    return name.empty() ? znNil() : znStr(JdString(name.c_str()));
}

// (LAYERSTATE-COMPARE name [viewport])
ZnLspNode* fnCompare(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::wstring name;
    JdDbObjectId vp;
    bool stale;
    if (!checkArgs(args, 1, err) || !argText(args, 0, name, err) || !optViewport(args, 1, vp, stale, err))
        return nullptr;
    JdDbDatabase* db = drawing();
    if (!db || stale) return znNil();
    return result(env, db->getLayerStateManager().compareLayerStateToDb(name, vp));
}

}  // namespace

// Minimums are checked by the handlers, whose message is their own.
extern const ZnLspBuiltinDef g_znLayerStateFunctions[] = {
    ZN_BUILTIN("LAYERSTATE-SAVE", fnSave, 0, 3),
    ZN_BUILTIN("LAYERSTATE-RESTORE", fnRestore, 0, 3),
    ZN_BUILTIN("LAYERSTATE-DELETE", fnDelete, 0, 1),
    ZN_BUILTIN("LAYERSTATE-RENAME", fnRename, 0, 2),
    ZN_BUILTIN("LAYERSTATE-HAS", fnHas, 0, 1),
    ZN_BUILTIN("LAYERSTATE-EXPORT", fnExport, 0, 2),
    ZN_BUILTIN("LAYERSTATE-IMPORT", fnImport, 0, 1),
    ZN_BUILTIN("LAYERSTATE-IMPORTFROMDB", fnImportFromDb, 0, 2),
    ZN_BUILTIN("LAYERSTATE-ADDLAYERS", fnAddLayers, 0, 3),
    ZN_BUILTIN("LAYERSTATE-REMOVELAYERS", fnRemoveLayers, 0, 2),
    ZN_BUILTIN("LAYERSTATE-GETLAYERS", fnGetLayers, 0, 1),
    ZN_BUILTIN("LAYERSTATE-GETNAMES", fnGetNames, 0, 2),
    ZN_BUILTIN("LAYERSTATE-GETLASTRESTORED", fnGetLastRestored, 0, 0),
    ZN_BUILTIN("LAYERSTATE-COMPARE", fnCompare, 0, 2),
    ZN_BUILTIN_END,
};
