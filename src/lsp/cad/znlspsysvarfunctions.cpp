// Host settings from LISP: system variables (GETVAR, SETVAR), environment
// and configuration values (GETENV, SETENV, GETCFG, SETCFG), the registry
// (VL-REGISTRY-READ, -WRITE, -DELETE, -DESCENDENTS), command-name
// translation (GETCNAME), the version text (VER) and the drawing's
// modification counter (ACAD-PUSH-DBMOD, ACAD-POP-DBMOD). Values cross to
// the host as single records; refusals of reading functions are nil.
#include <climits>
#include <string>

#include "jdapdoc.h"
#include "jdcmd.h"
#include "jdedit.h"
#include "jdsettings.h"
#include "znlspbuiltin.h"
#include "znlspvaluechain.h"

namespace {

// The bit GETVAR clears in CMDACTIVE: a running LISP program.
constexpr short kCmdActiveLisp = 32;

// Buffer sizes of the environment and configuration values.
constexpr int kEnvLength = 2048;
constexpr int kCfgLength = 512;

// A record released with its strings when the scope ends.
struct Record {
    resbuf* rb;
    explicit Record(int type = JdRtNone) : rb(jdutNewRb(type)) {}
    ~Record() { jdutRelRb(rb); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
};

bool argName(ZnLspArgument& args, size_t i, JdString& name, ZnLspErrorObjectNode& err) {
    std::string text;
    if (!znArgStrOrSym(args, i, text, err)) return false;
    name = JdString::fromUtf8(text.c_str(), text.size());
    return true;
}

// An optional string argument where nil means "none".
bool optionalString(ZnLspArgument& args, size_t i, JdString& text, bool& given, ZnLspErrorObjectNode& err) {
    given = znGiven(args, i);
    return znOptWString(args, i, text, err);
}

// (GETVAR name): the variable's value, nil for an unknown name.
ZnLspNode* fnGetVar(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!argName(args, 0, name, err)) return nullptr;
    Record value;
    if (jdedGetVar(name.kwszPtr(), value.rb) != JdNormal) return znNil();
    if (value.rb->restype == JdRtShort && JdString(L"CMDACTIVE").compareNoCase(name) == 0)
        value.rb->resval.rint = static_cast<short>(value.rb->resval.rint & ~kCmdActiveLisp);
    return znRtRbToValue(value.rb, &env);
}

// The record SETVAR hands to the host for `value`; false for a value of a
// kind no variable has.
bool setVarRecord(const ZnLspNode* value, resbuf* rb) {
    long long integer;
    double real;
    JdString text;
    double point[3];
    int dim = 0;
    if (value->IsLspFalse()) {
        rb->restype = JdRtNone;
    } else if (value->IsInteger() && value->isFixNump(integer, nullptr)) {
        if (integer >= SHRT_MIN && integer <= SHRT_MAX) {
            rb->restype = JdRtShort;
            rb->resval.rint = static_cast<short>(integer);
        } else if (integer >= INT32_MIN && integer <= INT32_MAX) {
            rb->restype = JdRtLong;
            rb->resval.rlong = static_cast<int32_t>(integer);
        } else {
            rb->restype = JdRtInt64;
            rb->resval.mnInt64 = integer;
        }
    } else if (value->type() == LSP_TYPE_REAL && value->isNumberp(real, nullptr)) {
        rb->restype = JdRtReal;
        rb->resval.rreal = real;
    } else if (value->IsString() && value->isStringp(text, nullptr)) {
        rb->restype = JdRtString;
        rb->resval.rstring = jdutNewString(text.kwszPtr());
    } else if (value->IsList() && value->isPointp(point, dim, nullptr)) {
        rb->restype = dim == 2 ? JdRtPoint2d : JdRtPoint3d;
        for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = point[k];
    } else {
        return false;
    }
    return true;
}

// (SETVAR name value): the value once the host took it.
ZnLspNode* fnSetVar(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!argName(args, 0, name, err)) return nullptr;
    ZnLspNode* value = args.getArgEx(1);
    Record record;
    if (!setVarRecord(value, record.rb))
        return znFail(err, ERR_BAD_ARG_VALUE, znMessageUtf8(MSG_SETVAR_VALUE, {name.toUtf8(), znPrinted(value)}));
    if (jdedSetVar(name.kwszPtr(), record.rb) != JdNormal)
        return znFail(err, ERR_SETVAR_REJECTED, znMessageUtf8(MSG_SETVAR_REFUSED, {name.toUtf8(), znPrinted(value)}));
    return value->AddRef();
}

using GetText = int (*)(const wchar_t*, wchar_t*, int);
using SetText = int (*)(const wchar_t*, const wchar_t*);

ZnLspNode* getText(ZnLspArgument& args, ZnLspErrorObjectNode& err, GetText get, int length) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    std::wstring buffer(size_t(length), L'\0');
    if (get(name.kwszPtr(), buffer.data(), length) != JdNormal) return znNil();
    buffer.resize(std::wcslen(buffer.c_str()));
    return znStr(JdString(buffer.c_str()));
}

ZnLspNode* setText(ZnLspArgument& args, ZnLspErrorObjectNode& err, SetText set) {
    JdString name, value;
    if (!znArgWString(args, 0, name, err) || !znArgWString(args, 1, value, err)) return nullptr;
    if (set(name.kwszPtr(), value.kwszPtr()) != JdNormal) return znNil();
    return args.getArgEx(1)->AddRef();
}

// (GETENV name) / (SETENV name value)
ZnLspNode* fnGetEnv(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    return getText(args, err, jdedGetEnv, kEnvLength);
}
ZnLspNode* fnSetEnv(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    return setText(args, err, jdedSetEnv);
}

// (GETCFG name) / (SETCFG name value)
ZnLspNode* fnGetCfg(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    return getText(args, err, jdedGetCfg, kCfgLength);
}
ZnLspNode* fnSetCfg(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    return setText(args, err, jdedSetCfg);
}

// (GETCNAME name): the command name in the other language form.
ZnLspNode* fnGetCName(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    wchar_t* other = nullptr;
    if (jdedGetCName(name.kwszPtr(), &other) != JdNormal || !other) return znNil();
    ZnLspNode* result = znStr(JdString(other));
    jdutDelBuffer(other);
    return result;
}

// (VER): the dialect, the year of its version and the language.
ZnLspNode* fnVer(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    return znStr(znMessageUtf8(MSG_VERSION));
}

// (ACAD-PUSH-DBMOD) / (ACAD-POP-DBMOD): T, or nil when there is no drawing
// or no saved counter to bring back.
ZnLspNode* fnPushDbmod(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    JdApDocument* doc = jdDocManager()->curDocument();
    return znBool(env, doc && doc->pushDbmod() == JdNormal);
}
ZnLspNode* fnPopDbmod(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    JdApDocument* doc = jdDocManager()->curDocument();
    return znBool(env, doc && doc->popDbmod() == JdNormal);
}

// The key argument of the registry functions, checked for a known root
// and well-formed parts.
bool registryKey(ZnLspArgument& args, JdString& key, ZnLspErrorObjectNode& err) {
    if (!znArgWString(args, 0, key, err)) return false;
    switch (jdrxRegCheckKey(key.kwszPtr())) {
    case JdRegKeyOk: return true;
    case JdRegKeyBadRoot: znFail(err, ERR_BAD_REG_ROOT, key.toUtf8()); return false;
    default: znFail(err, ERR_BAD_REG_KEY, key.toUtf8()); return false;
    }
}

// (VL-REGISTRY-READ key [value-name]): a string or an integer, nil when
// there is no such value.
ZnLspNode* fnRegRead(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString key, name;
    bool named;
    if (!registryKey(args, key, err) || !optionalString(args, 1, name, named, err)) return nullptr;
    Record value;
    if (jdrxRegRead(key.kwszPtr(), named ? name.kwszPtr() : nullptr, value.rb) != JdNormal) return znNil();
    return znRtRbToValue(value.rb, &env);
}

// (VL-REGISTRY-WRITE key [value-name] value): the value once written.
ZnLspNode* fnRegWrite(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString key, name;
    bool named = false;
    if (!registryKey(args, key, err)) return nullptr;
    if (args.ArgCount() == 3 && !optionalString(args, 1, name, named, err)) return nullptr;
    const size_t at = args.ArgCount() - 1;
    ZnLspNode* value = args.getArgEx(at);
    Record record;
    long long integer;
    JdString text;
    if (value->IsInteger() && value->isFixNump(integer, nullptr)) {
        record.rb->restype = JdRtInt64;
        record.rb->resval.mnInt64 = integer;
    } else if (znArgWString(args, at, text, err)) {
        record.rb->restype = JdRtString;
        record.rb->resval.rstring = jdutNewString(text.kwszPtr());
    } else {
        return nullptr;
    }
    if (jdrxRegWrite(key.kwszPtr(), named ? name.kwszPtr() : nullptr, record.rb) != JdNormal) return znNil();
    return value->AddRef();
}

// (VL-REGISTRY-DELETE key [value-name]): T when the value, or (without a
// name, or with nil) the key with its values, was deleted; a key with
// subkeys stays. "" names the default value.
ZnLspNode* fnRegDelete(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString key, name;
    bool named;
    if (!registryKey(args, key, err) || !optionalString(args, 1, name, named, err)) return nullptr;
    return znBool(env, jdrxRegDelete(key.kwszPtr(), named ? name.kwszPtr() : nullptr) == JdNormal);
}

// (VL-REGISTRY-DESCENDENTS key [value-names]): the names of the key's
// subkeys, or of its values when the flag is given and not nil.
ZnLspNode* fnRegDescendents(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString key;
    if (!registryKey(args, key, err)) return nullptr;
    const bool values = znGiven(args, 1);
    resbuf* names = nullptr;
    if (jdrxRegDescendents(key.kwszPtr(), values ? 1 : 0, &names) != JdNormal) return znNil();
    ZnLspNode* list = znRbToList(names, &env);
    jdutRelRb(names);
    return list;
}

}  // namespace

extern const ZnLspBuiltinDef g_znSysVarFunctions[] = {
    ZN_BUILTIN("GETVAR", fnGetVar, 1, 1),
    ZN_BUILTIN("SETVAR", fnSetVar, 2, 2),
    ZN_BUILTIN("GETENV", fnGetEnv, 1, 1),
    ZN_BUILTIN("SETENV", fnSetEnv, 2, 2),
    ZN_BUILTIN("GETCFG", fnGetCfg, 1, 1),
    ZN_BUILTIN("SETCFG", fnSetCfg, 2, 2),
    ZN_BUILTIN("GETCNAME", fnGetCName, 1, 1),
    ZN_BUILTIN("VER", fnVer, 0, 0),
    ZN_BUILTIN("ACAD-PUSH-DBMOD", fnPushDbmod, 0, 0),
    ZN_BUILTIN("ACAD-POP-DBMOD", fnPopDbmod, 0, 0),
    ZN_BUILTIN("VL-REGISTRY-READ", fnRegRead, 1, 2),
    ZN_BUILTIN("VL-REGISTRY-WRITE", fnRegWrite, 2, 3),
    ZN_BUILTIN("VL-REGISTRY-DELETE", fnRegDelete, 1, 2),
    ZN_BUILTIN("VL-REGISTRY-DESCENDENTS", fnRegDescendents, 1, 2),
    ZN_BUILTIN_END,
};
