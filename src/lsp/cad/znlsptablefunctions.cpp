// Symbol tables and dictionaries of the drawing from LISP: TBLSEARCH,
// TBLNEXT, TBLOBJNAME, SNVALID, NAMEDOBJDICT, DICTSEARCH, DICTNEXT, DICTADD,
// DICTREMOVE, DICTRENAME, SETVIEW and LAYOUTLIST. Records come back as
// association lists through the entity-data conversion; every chain the
// host hands out is released here, on every path. Host refusals are nil;
// the only host condition that becomes an error is an unknown table name
// (ERRNO 19) in TBLSEARCH and TBLNEXT.
#include <string>
#include <vector>

#include "jddb.h"
#include "jddbdatabase.h"
#include "jdedit.h"
#include "jdedview.h"
#include "znlspbuiltin.h"
#include "znlspvaluechain.h"

namespace {

// The ERRNO value of a table name the host does not know.
constexpr int kErrnoBadTable = 19;

// A chain the host handed out, released when the scope ends.
struct Chain {
    resbuf* rb;
    explicit Chain(resbuf* r) : rb(r) {}
    ~Chain() { jdutRelRb(rb); }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
};

int hostErrno() {
    Chain value(jdutNewRb(JdRtNone));
    if (jdedGetVar(L"ERRNO", value.rb) != JdNormal) return 0;
    if (value.rb->restype == JdRtShort) return value.rb->resval.rint;
    if (value.rb->restype == JdRtLong) return value.rb->resval.rlong;
    return 0;
}

// A chain as an association list, or nil when the host gave none.
ZnLspNode* recordList(resbuf* rb, ZnLspEnv& env) {
    Chain chain(rb);
    return rb ? znEntRbToList(rb, &env) : znNil();
}

ZnLspNode* entityName(const jds_name name) { return ZnLspNode::createEntityNameNode(name); }

bool argHostText(const ZnLspArgument& args, size_t i, JdString& out, std::string& utf8, ZnLspErrorObjectNode& err) {
    if (!znArgString(args, i, utf8, err)) return false;
    out = JdString::fromUtf8(utf8.c_str(), utf8.size());
    return true;
}

// A dictionary or object argument: the functions test the entity-name kind
// themselves, with the "lentityp" detail.
bool argName(const ZnLspArgument& args, size_t i, jds_name name, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords words;
    if (!znArgEntity(args, i, words, err)) return false;
    name[0] = words[0];
    name[1] = words[1];
    return true;
}

// (TBLSEARCH table symbol [setnext])
ZnLspNode* fnTblSearch(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString table, symbol;
    std::string tableText, symbolText;
    if (!argHostText(args, 0, table, tableText, err) || !argHostText(args, 1, symbol, symbolText, err)) return nullptr;
    const bool setNext = znGiven(args, 2);
    resbuf* rb = jddbTblSearch(table.kwszPtr(), symbol.kwszPtr(), setNext ? 1 : 0);
    if (!rb && hostErrno() == kErrnoBadTable) {
        const std::string detail =
            args.ArgCount() > 2
                ? znMessageUtf8(MSG_TABLE_ARGS_FLAG, {tableText, symbolText, znPrinted(args.getArgEx(2))})
                : znMessageUtf8(MSG_TABLE_ARGS, {tableText, symbolText});
        return znFail(err, ERR_TABLE_FUN_ARGS, detail);
    }
    return recordList(rb, env);
}

// (TBLNEXT table [rewind])
ZnLspNode* fnTblNext(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString table;
    std::string tableText;
    if (!argHostText(args, 0, table, tableText, err)) return nullptr;
    const bool rewind = znGiven(args, 1);
    resbuf* rb = jddbTblNext(table.kwszPtr(), rewind ? 1 : 0);
    if (!rb && hostErrno() == kErrnoBadTable)
        return znFail(err, ERR_TABLE_FUN_ARGS,
                      znMessageUtf8(rewind ? MSG_TABLE_REWIND : MSG_TABLE_NO_REWIND, tableText));
    return recordList(rb, env);
}

// (TBLOBJNAME table symbol)
ZnLspNode* fnTblObjName(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString table, symbol;
    std::string tableText, symbolText;
    if (!argHostText(args, 0, table, tableText, err) || !argHostText(args, 1, symbol, symbolText, err)) return nullptr;
    jds_name name = {0, 0};
    if (jddbTblObjName(table.kwszPtr(), symbol.kwszPtr(), name) != JdNormal) return znNil();
    return entityName(name);
}

// (SNVALID name [flag]): the flag 1 also refuses the vertical bar.
ZnLspNode* fnSnValid(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString name;
    long long flag = 0;
    if (!znArgWString(args, 0, name, err) || !znOptInt(args, 1, flag, err)) return nullptr;
    return znBool(env, jddbSNValid(name.kwszPtr(), static_cast<int>(flag)) == JdNormal);
}

// (NAMEDOBJDICT)
ZnLspNode* fnNamedObjDict(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    jds_name name = {0, 0};
    if (jddbNamedObjDict(name) != JdNormal) return znNil();
    return entityName(name);
}

// (DICTSEARCH dict key [setnext])
ZnLspNode* fnDictSearch(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    jds_name dict;
    JdString key;
    if (!argName(args, 0, dict, err) || !znArgWString(args, 1, key, err)) return nullptr;
    return recordList(jddbDictSearch(dict, key.kwszPtr(), znGiven(args, 2) ? 1 : 0), env);
}

// (DICTNEXT dict [rewind])
ZnLspNode* fnDictNext(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    jds_name dict;
    if (!argName(args, 0, dict, err)) return nullptr;
    return recordList(jddbDictNext(dict, znGiven(args, 1) ? 1 : 0), env);
}

// (DICTADD dict key object): the object's name once the dictionary took it.
ZnLspNode* fnDictAdd(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    jds_name dict, object;
    JdString key;
    if (!argName(args, 0, dict, err) || !znArgWString(args, 1, key, err) || !argName(args, 2, object, err))
        return nullptr;
    if (jddbDictAdd(dict, key.kwszPtr(), object) != JdNormal) return znNil();
    return entityName(object);
}

// (DICTREMOVE dict key): the entry is looked up first; its name (the
// record's leading -1 group) is the result once the entry is gone.
ZnLspNode* fnDictRemove(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    jds_name dict;
    JdString key;
    if (!argName(args, 0, dict, err) || !znArgWString(args, 1, key, err)) return nullptr;
    Chain entry(jddbDictSearch(dict, key.kwszPtr(), 0));
    if (!entry.rb || entry.rb->restype != -1) return znNil();
    const jds_name removed = {entry.rb->resval.rlname[0], entry.rb->resval.rlname[1]};
    if (jddbDictRemove(dict, key.kwszPtr()) != JdNormal) return znNil();
    return entityName(removed);
}

// (DICTRENAME dict old new): the new key once renamed.
ZnLspNode* fnDictRename(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    jds_name dict;
    JdString oldKey, newKey;
    if (!argName(args, 0, dict, err) || !znArgWString(args, 1, oldKey, err) || !znArgWString(args, 2, newKey, err))
        return nullptr;
    if (jddbDictRename(dict, oldKey.kwszPtr(), newKey.kwszPtr()) != JdNormal) return znNil();
    return args.getArgEx(2)->AddRef();
}

// (SETVIEW view [viewport]): the view list once the host applied it.
ZnLspNode* fnSetView(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspNode* view = args.getArgEx(0);
    if (!view->IsList() || view->IsLspFalse()) return znFailType(err, MSG_DETAIL_LRESBP, view);
    long long vport = 0;
    if (!znOptInt(args, 1, vport, err)) return nullptr;
    Chain chain(znEntListToRb(view, err));
    if (!chain.rb) return err.IsOk() ? znNil() : nullptr;
    if (jdedSetView(chain.rb, static_cast<int>(vport)) != JdNormal) return znNil();
    return view->AddRef();
}

// (LAYOUTLIST): the paper-space layouts of the working database in tab
// order, "Model" left out.
ZnLspNode* fnLayoutList(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    for (size_t i = 0; i < args.ArgCount(); ++i)
        if (args.getArgEx(i)->IsSymbolNode() && !args.getArgEx(i)->IsLspFalse())
            return znFail(err, ERR_BAD_DATA_TYPE, znPrinted(args.getArgEx(i)));
    JdDbDatabase* db = jddbWorkingDatabase();
    if (!db) return znFail(err, MSG_NO_WORKING_DATABASE);
    const std::vector<std::wstring> layouts = db->layoutNames();
    for (const std::wstring& name : layouts)
        if (name.empty()) return znFail(err, MSG_NO_LAYOUT_NAME);
    if (layouts.empty()) return znNil();
    ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
    items->resize(layouts.size());
    for (size_t i = 0; i < layouts.size(); ++i) items->SetItem(i, znStr(JdString(layouts[i].c_str())));
    return ZnLspNode::createListNilNode(items);
}

}  // namespace

extern const ZnLspBuiltinDef g_znTableFunctions[] = {
    ZN_BUILTIN("TBLSEARCH", fnTblSearch, 2, 3),
    ZN_BUILTIN("TBLNEXT", fnTblNext, 1, 2),
    ZN_BUILTIN("TBLOBJNAME", fnTblObjName, 2, 2),
    ZN_BUILTIN("SNVALID", fnSnValid, 1, 2),
    ZN_BUILTIN("NAMEDOBJDICT", fnNamedObjDict, 0, 0),
    ZN_BUILTIN("DICTSEARCH", fnDictSearch, 2, 3),
    ZN_BUILTIN("DICTNEXT", fnDictNext, 1, 2),
    ZN_BUILTIN("DICTADD", fnDictAdd, 3, 3),
    ZN_BUILTIN("DICTREMOVE", fnDictRemove, 2, 2),
    ZN_BUILTIN("DICTRENAME", fnDictRename, 3, 3),
    ZN_BUILTIN("SETVIEW", fnSetView, 1, 2),
    ZN_BUILTIN("LAYOUTLIST", fnLayoutList, 0, -1),
    ZN_BUILTIN_END,
};
