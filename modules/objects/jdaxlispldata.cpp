// LISP data kept in the drawing (vlax-ldata-...): values filed in a
// dictionary as the engine's drawing-resident objects, so they are saved
// with the drawing and read back when it is opened. A dictionary is named
// by a string (an entry of the named-objects dictionary, made on the first
// write) or is the extension dictionary of an object or entity.
#include "jdapdoc.h"
#include "jdaxlisp.h"
#include "jddbdatabase.h"

namespace {

#define ZN_ERROR(name, code, msg) constexpr int name = code;
#include "znlsperrors.def"
#undef ZN_ERROR
#define ZN_TYPE_ERROR(name, kind, tpl) constexpr int name = kind;
#include "znlsptypeerrors.def"
#undef ZN_TYPE_ERROR

using namespace axl;

// The dictionary argument 0 names, in the current drawing; made when
// absent and `create`. A null id (nothing set) when there is none; false
// with the error set for a bad argument.
bool dictionaryArg(ZnLspCall& c, bool create, JdDbObjectId& out) {
    out = {};
    ZnLspValue v = c.arg(0);
    JdDbDatabase* db = jddbWorkingDatabase();
    std::string s;
    if (!db) return false;
    if (api->stringValue(v, s)) {
        if (s.empty()) {
            c.failValue(ERR_BAD_ARGUMENT, v);
            return false;
        }
        const std::wstring key = wide(s);
        const JdDbObjectId nod = db->namedObjectsDictionary();
        out = db->dictionaryEntry(nod, key);
        if (out.isNull() && create) {
            JdDbObjectId made;
            if (db->makeObject({JdDbTag::str(0, L"DICTIONARY")}, &made) != JdNormal || made.isNull() ||
                db->dictionaryAdd(nod, key, made) != JdNormal) {
                c.failValue(ERR_BAD_ARGUMENT, v);
                return false;
            }
            out = made;
        }
        JdDbObject* d = out.isNull() ? nullptr : db->object(out);
        if (d && d->dxfName() != L"DICTIONARY") {
            c.failValue(ERR_BAD_ARGUMENT, v);
            return false;
        }
        return true;
    }
    JdDbObjectId owner;
    if (!objectIdArg(c, 0, TE_STRINGP, owner)) return false;
    JdDbObject* obj = owner.isNull() ? nullptr : owner.db->object(owner);
    if (!obj || obj->isErased() || owner.db != db) {
        c.failValue(ERR_NO_OBJECTID, v);
        return false;
    }
    out = db->extensionDictionary(owner, create);
    return true;
}

bool keyArg(ZnLspCall& c, std::string& key) {
    if (api->stringValue(c.arg(1), key) && !key.empty()) return true;
    c.failType(TE_STRINGP, c.arg(1));
    return false;
}

void nameOf(JdDbObjectId id, long name[2]) { id.db->nameOf(id, name); }

ZnLspValue fnPut(ZnLspCall& c) {
    std::string key;
    JdDbObjectId dict;
    if (!keyArg(c, key)) return {};
    // Refused before anything is made: no dictionary is left behind for data
    // that cannot be kept.
    if (!api->isStorable(c.arg(2))) {
        c.failValue(ERR_BAD_ARGUMENT, c.arg(2));
        return {};
    }
    if (!dictionaryArg(c, true, dict)) return {};
    if (dict.isNull()) return failCode(c, ERR_ACTIVEX, jdax::refused(L"vlax-ldata-put").detail);
    long name[2];
    nameOf(dict, name);
    if (!api->ldataPut(c, name, key.c_str(), c.arg(2))) return {};
    return c.arg(2);
}

ZnLspValue fnGet(ZnLspCall& c) {
    std::string key;
    JdDbObjectId dict;
    if (!keyArg(c, key) || !dictionaryArg(c, false, dict)) return {};
    ZnLspValue fallback = c.argCount() > 2 ? c.arg(2) : api->nil();
    if (dict.isNull()) return fallback;
    long name[2];
    nameOf(dict, name);
    ZnLspValue v = api->ldataGet(c, name, key.c_str());
    if (c.failed()) return {};
    return v ? v : fallback;
}

ZnLspValue fnDelete(ZnLspCall& c) {
    std::string key;
    JdDbObjectId dict;
    if (!keyArg(c, key) || !dictionaryArg(c, false, dict)) return {};
    if (dict.isNull()) return api->nil();
    long name[2];
    nameOf(dict, name);
    return api->ldataDelete(name, key.c_str()) ? c.symbol("T") : api->nil();
}

// ((key . value) ...) in the dictionary's order, for the entries that are
// LISP data.
ZnLspValue fnList(ZnLspCall& c) {
    JdDbObjectId dict;
    if (!dictionaryArg(c, false, dict)) return {};
    if (dict.isNull()) return api->nil();
    long name[2];
    nameOf(dict, name);
    std::vector<ZnLspValue> pairs;
    for (const auto& [key, id] : dict.db->dictionaryEntries(dict)) {
        const std::string k = utf8(key);
        ZnLspValue v = api->ldataGet(c, name, k.c_str());
        if (c.failed()) return {};
        if (v) pairs.push_back(api->makeList({api->makeString(k.c_str())}, v));
    }
    return api->makeList(pairs);
}

ZnLspValue fnTest(ZnLspCall& c) { return api->isStorable(c.arg(0)) ? c.symbol("T") : api->nil(); }

}  // namespace

const std::vector<axl::Entry>& axl::ldataFunctions() {
    static const std::vector<Entry> t = {
        {"VLAX-LDATA-PUT", fnPut, 3, 4},
        {"VLAX-LDATA-GET", fnGet, 2, 4},
        {"VLAX-LDATA-DELETE", fnDelete, 2, 3},
        {"VLAX-LDATA-LIST", fnList, 1, 2},
        {"VLAX-LDATA-TEST", fnTest, 1, 1},
    };
    return t;
}
