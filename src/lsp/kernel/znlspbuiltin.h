// Helpers shared by the built-in functions: results, and argument access
// through the node predicates, so that every type error goes through one
// path with the catalogue's detail texts.
#pragma once

#include <string>

#include "znlspenv.h"
#include "znlsperror.h"
#include "znlspfunction.h"
#include "znlsplist.h"

inline ZnLspNode* znNil() { return ZnLspNode::quickCreateNilNode(); }
inline ZnLspNode* znT(ZnLspEnv& env) { return ZnLspNode::quickCreateTNode(env); }
inline ZnLspNode* znBool(ZnLspEnv& env, bool b) { return b ? znT(env) : znNil(); }
inline ZnLspNode* znNone(ZnLspEnv& env) { return ZnLspNode::createNoneNode(env); }
inline ZnLspNode* znInt(long long v) { return ZnLspNode::shareNumberNode(v); }
inline ZnLspNode* znReal(double v) { return ZnLspNode::createRealNode(v); }
inline ZnLspNode* znStr(std::string bytes) { return ZnLspNode::createStringNode(std::move(bytes)); }
inline ZnLspNode* znStr(const JdString& wide) { return ZnLspNode::createStringNode(wide.toUtf8()); }

// Argument i, read through the predicate of its kind (the type error is set
// on `err` when it does not pass).
inline bool znArgNumber(ZnLspArgument& a, size_t i, double& v, ZnLspErrorObjectNode& err) {
    return a.getArgEx(i)->isNumberp(v, &err);
}
inline bool znArgNumber(ZnLspArgument& a, size_t i, ZnLspNumber& v, ZnLspErrorObjectNode& err) {
    return a.getArgEx(i)->isNumberp(v, &err);
}
inline bool znArgInt(ZnLspArgument& a, size_t i, long long& v, ZnLspErrorObjectNode& err) {
    return a.getArgEx(i)->isFixNump(v, &err);
}
// The UTF-8 bytes of a string argument.
inline bool znArgString(ZnLspArgument& a, size_t i, std::string& v, ZnLspErrorObjectNode& err) {
    ZnLspString s;
    if (!a.getArgEx(i)->isStringp(s, &err)) return false;
    v = std::move(s.bytes());
    return true;
}
inline bool znArgWString(ZnLspArgument& a, size_t i, JdString& v, ZnLspErrorObjectNode& err) {
    return a.getArgEx(i)->isStringp(v, &err);
}
inline bool znArgStrOrSym(ZnLspArgument& a, size_t i, std::string& v, ZnLspErrorObjectNode& err) {
    ZnLspString s;
    if (!a.getArgEx(i)->isStrpOrSymbp(s, &err)) return false;
    v = std::move(s.bytes());
    return true;
}
// The printed form of a node (quoted or not) as UTF-8.
inline std::string znPrinted(const ZnLspNode* n, bool quoted = true) {
    std::string out;
    n->appendValueText(out, quoted);
    return out;
}
// Sets error -1 with a whole message.
inline ZnLspNode* znFail(ZnLspErrorObjectNode& err, const std::string& message) {
    err.SetMessage(message);
    return nullptr;
}
// Sets a catalogue error with a UTF-8 detail.
inline ZnLspNode* znFail(ZnLspErrorObjectNode& err, int code, const std::string& detail = std::string()) {
    err.SetError(code, JdString::fromUtf8(detail.c_str(), detail.size()));
    return nullptr;
}
