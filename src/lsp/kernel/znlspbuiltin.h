// Helpers shared by the built-in functions: results, failures, and the one
// way built-ins read their arguments.
//
// Argument access. The count check of the built-in table runs before a
// handler, so an argument below the table's minimum is always there.
//
//   znArgX(args, i, out, err)   required argument i of kind X: fills `out`
//                               and returns true, or records the type error
//                               of the kind on `err` and returns false.
//   znOptX(args, i, out, err)   optional argument i: missing or nil leaves
//                               `out` at the default the caller put there
//                               and returns true; anything else is read as
//                               the required form reads it.
//   znGiven(args, i)            the one test for "optional argument given
//                               and not nil".
//
// An argument whose nil is a value of its own (the on-failure value of LOAD
// or ARXLOAD, which may well be nil) is tested by the count, not by
// znGiven.
//
// Kinds: number (integer or real kept apart), integer, real (any number as a
// double), string as UTF-8 bytes (owned, or viewed in place), string as host
// text, string or symbol, symbol, list, point, entity name, selection set,
// file, function. Every failure goes through the node predicates and the
// type-error table, so the detail texts are the catalogue's. All helpers but
// znArgFunction (which may evaluate) are inline and allocate nothing beyond
// the value they hand out: they sit on the evaluator's hot paths.
#pragma once

#include <string>
#include <string_view>

#include "znlspenv.h"
#include "znlsperror.h"
#include "znlspfunction.h"
#include "znlsplist.h"
#include "znlspobject.h"

// --- Results ------------------------------------------------------------------------

inline ZnLspNode* znNil() { return ZnLspNode::quickCreateNilNode(); }
inline ZnLspNode* znT(ZnLspEnv& env) { return ZnLspNode::quickCreateTNode(env); }
inline ZnLspNode* znBool(ZnLspEnv& env, bool b) { return b ? znT(env) : znNil(); }
inline ZnLspNode* znNone(ZnLspEnv& env) { return ZnLspNode::createNoneNode(env); }
inline ZnLspNode* znInt(long long v) { return ZnLspNode::shareNumberNode(v); }
inline ZnLspNode* znReal(double v) { return ZnLspNode::createRealNode(v); }
inline ZnLspNode* znStr(std::string bytes) { return ZnLspNode::createStringNode(std::move(bytes)); }
inline ZnLspNode* znStr(const JdString& wide) { return ZnLspNode::createStringNode(wide.toUtf8()); }

// The printed form of a node (quoted or not) as UTF-8.
inline std::string znPrinted(const ZnLspNode* n, bool quoted = true) {
    std::string out;
    n->appendValueText(out, quoted);
    return out;
}

// --- Failures -----------------------------------------------------------------------

// Sets a catalogue error with a UTF-8 detail.
inline ZnLspNode* znFail(ZnLspErrorObjectNode& err, int code, const std::string& detail = std::string()) {
    err.SetError(code, JdString::fromUtf8(detail.c_str(), detail.size()));
    return nullptr;
}
// Sets error -1 with a catalogue message filled with a UTF-8 detail.
inline ZnLspNode* znFail(ZnLspErrorObjectNode& err, ZnLspMessageId id, const std::string& detail = std::string()) {
    err.SetMessage(id, JdString::fromUtf8(detail.c_str(), detail.size()));
    return nullptr;
}
// The argument type error of a kind, filled with the node's printed form.
inline ZnLspNode* znFailType(ZnLspErrorObjectNode& err, int kind, const ZnLspNode* node) {
    err.SetTypeErr(kind, node);
    return nullptr;
}
// The same with a built-in's own detail text.
inline ZnLspNode* znFailType(ZnLspErrorObjectNode& err, ZnLspMessageId detail, const ZnLspNode* node) {
    err.SetError(ERR_BAD_ARG_TYPE, znMessage(detail, node->valueToAcadString(true)));
    return nullptr;
}

// --- Arguments ----------------------------------------------------------------------

inline bool znGiven(const ZnLspArgument& a, size_t i) { return i < a.ArgCount() && !a.getArgEx(i)->IsLspFalse(); }

inline bool znArgNumber(const ZnLspArgument& a, size_t i, ZnLspNumber& v, ZnLspErrorObjectNode& err) {
    return a.getArgEx(i)->isNumberp(v, &err);
}
inline bool znArgInt(const ZnLspArgument& a, size_t i, long long& v, ZnLspErrorObjectNode& err) {
    return a.getArgEx(i)->isFixNump(v, &err);
}
inline bool znArgReal(const ZnLspArgument& a, size_t i, double& v, ZnLspErrorObjectNode& err) {
    return a.getArgEx(i)->isNumberp(v, &err);
}

// The UTF-8 bytes of a string argument, copied.
inline bool znArgString(const ZnLspArgument& a, size_t i, std::string& v, ZnLspErrorObjectNode& err) {
    ZnLspString s;
    if (!a.getArgEx(i)->isStringp(s, &err)) return false;
    v = std::move(s.bytes());
    return true;
}
// The UTF-8 bytes of a string argument without a copy: engine strings are
// viewed in place, host strings converted into `keep`, which must outlive
// the view.
inline bool znArgBytes(const ZnLspArgument& a, size_t i, std::string& keep, std::string_view& out,
                       ZnLspErrorObjectNode& err) {
    const ZnLspNode* n = a.getArgEx(i);
    if (n->type() == LSP_TYPE_STRING) {
        out = static_cast<const ZnLspStringNode*>(n)->text().view();
        return true;
    }
    if (n->type() == LSP_TYPE_CADSTRING) {
        keep = static_cast<const ZnLspCADStringNode*>(n)->text().toUtf8();
        out = keep;
        return true;
    }
    err.SetTypeErr(TE_STRINGP, n);
    return false;
}
inline bool znArgWString(const ZnLspArgument& a, size_t i, JdString& v, ZnLspErrorObjectNode& err) {
    return a.getArgEx(i)->isStringp(v, &err);
}
// A string, or a symbol's name.
inline bool znArgStrOrSym(const ZnLspArgument& a, size_t i, std::string& v, ZnLspErrorObjectNode& err) {
    ZnLspString s;
    if (!a.getArgEx(i)->isStrpOrSymbp(s, &err)) return false;
    v = std::move(s.bytes());
    return true;
}
// The same without a copy (see znArgBytes).
inline bool znArgBytesOrSym(const ZnLspArgument& a, size_t i, std::string& keep, std::string_view& out,
                            ZnLspErrorObjectNode& err) {
    const ZnLspNode* n = a.getArgEx(i);
    if (n->IsSymbolNode()) {
        out = static_cast<const ZnLspSymbolNode*>(n)->SymbolName().view();
        return true;
    }
    if (n->IsString()) return znArgBytes(a, i, keep, out, err);
    err.SetTypeErr(TE_STRSYM, n);
    return false;
}
// A symbol (borrowed). A built-in whose type error has its own detail text
// passes that text's catalogue entry.
template <class Detail = ZnLspTypeErrKind>
inline bool znArgSymbol(const ZnLspArgument& a, size_t i, ZnLspSymbolNode*& v, ZnLspErrorObjectNode& err,
                        Detail detail = TE_SYMBOLP) {
    ZnLspNode* n = a.getArgEx(i);
    if (!n->IsSymbolNode()) return znFailType(err, detail, n), false;
    v = static_cast<ZnLspSymbolNode*>(n);
    return true;
}
// A list (borrowed), or nil (and the empty list), which gives null. A dotted
// list passes unless `proper`.
inline bool znArgList(const ZnLspArgument& a, size_t i, const ZnLspListNode*& v, ZnLspErrorObjectNode& err,
                      bool proper = true) {
    const ZnLspNode* n = a.getArgEx(i);
    v = nullptr;
    if (n->IsLspFalse()) return true;
    if (!n->isListp(proper, &err)) return false;
    v = static_cast<const ZnLspListNode*>(n);
    return true;
}
// A 2D or 3D point; `dim` receives 2 or 3, a 2D point's z is 0.
inline bool znArgPoint(const ZnLspArgument& a, size_t i, double (&v)[3], int& dim, ZnLspErrorObjectNode& err) {
    return a.getArgEx(i)->isPointp(v, dim, &err);
}
// The two words of an entity name.
using ZnLspEntityWords = long[2];
inline bool znArgEntity(const ZnLspArgument& a, size_t i, ZnLspEntityWords& v, ZnLspErrorObjectNode& err) {
    return a.getArgEx(i)->isEntityp(v, &err);
}
// An entity name tested by the built-in itself, with its own type-error
// detail for anything else.
inline bool znArgEntity(const ZnLspArgument& a, size_t i, ZnLspEntityWords& v, ZnLspErrorObjectNode& err,
                        ZnLspMessageId detail) {
    const ZnLspNode* n = a.getArgEx(i);
    if (n->type() == LSP_TYPE_ENAME && n->isEntityp(v, nullptr)) return true;
    return znFailType(err, detail, n), false;
}
// A selection set (borrowed).
inline bool znArgPickset(const ZnLspArgument& a, size_t i, ZnLspSelectionSetNode*& v, ZnLspErrorObjectNode& err) {
    ZnLspNode* n = a.getArgEx(i);
    v = asPicksetNode(n);
    if (!v) return znFailType(err, TE_SELSETP, n), false;
    return true;
}
// A file value (borrowed), open or closed: the built-in checks the state it
// needs. `detail` is the built-in's type-error detail for anything else.
inline bool znArgFile(const ZnLspArgument& a, size_t i, ZnLspFileNode*& v, ZnLspErrorObjectNode& err,
                      ZnLspMessageId detail = MSG_DETAIL_STREAMP) {
    ZnLspNode* n = a.getArgEx(i);
    v = asFileNode(n);
    if (!v) return znFailType(err, detail, n), false;
    return true;
}

// A function argument resolved to a function value. Every built-in that
// takes a function accepts a function value as it is (what LAMBDA and
// FUNCTION give, or a symbol's value), a quoted symbol (its function) and a
// quoted lambda list (evaluated). A symbol naming a special form fails with
// "排序函数错误: "; anything that does not give a function with "函数错误: ";
// a special-form object (which cannot be applied to values) with
// "无法应用特殊格式: ".
bool znArgFunction(const ZnLspArgument& a, size_t i, ZnLspNodeRef& fn, ZnLspEnv& env, ZnLspErrorObjectNode& err);

#define ZN_OPTIONAL_FORM(Name, Type)                                                                       \
    inline bool znOpt##Name(const ZnLspArgument& a, size_t i, Type& v, ZnLspErrorObjectNode& err) {         \
        return !znGiven(a, i) || znArg##Name(a, i, v, err);                                                  \
    }
ZN_OPTIONAL_FORM(Number, ZnLspNumber)
ZN_OPTIONAL_FORM(Int, long long)
ZN_OPTIONAL_FORM(Real, double)
ZN_OPTIONAL_FORM(String, std::string)
ZN_OPTIONAL_FORM(WString, JdString)
ZN_OPTIONAL_FORM(StrOrSym, std::string)
ZN_OPTIONAL_FORM(Symbol, ZnLspSymbolNode*)
ZN_OPTIONAL_FORM(List, const ZnLspListNode*)
ZN_OPTIONAL_FORM(Entity, ZnLspEntityWords)
ZN_OPTIONAL_FORM(Pickset, ZnLspSelectionSetNode*)
ZN_OPTIONAL_FORM(File, ZnLspFileNode*)
#undef ZN_OPTIONAL_FORM
inline bool znOptBytes(const ZnLspArgument& a, size_t i, std::string& keep, std::string_view& v,
                       ZnLspErrorObjectNode& err) {
    return !znGiven(a, i) || znArgBytes(a, i, keep, v, err);
}
inline bool znOptBytesOrSym(const ZnLspArgument& a, size_t i, std::string& keep, std::string_view& v,
                            ZnLspErrorObjectNode& err) {
    return !znGiven(a, i) || znArgBytesOrSym(a, i, keep, v, err);
}
inline bool znOptPoint(const ZnLspArgument& a, size_t i, double (&v)[3], int& dim, ZnLspErrorObjectNode& err) {
    return !znGiven(a, i) || znArgPoint(a, i, v, dim, err);
}
inline bool znOptFunction(const ZnLspArgument& a, size_t i, ZnLspNodeRef& fn, ZnLspEnv& env,
                          ZnLspErrorObjectNode& err) {
    return !znGiven(a, i) || znArgFunction(a, i, fn, env, err);
}
