// How the express-tools editing helpers reach the drawing: by calling the
// engine's own CAD built-ins (ENTGET, ENTMOD, ENTMAKE, SSADD, TBLNEXT,
// GETVAR ...) through their registered table entries, never through a
// user's redefinition of those names, plus small builders for entity-data
// lists.
//
// Design. The built-ins of this folder sit below the CAD bridge and do not
// see its value-chain conversions; going through the bridge's built-ins keeps
// one conversion path, one set of host calls and one set of error texts for
// every change to the drawing. A call costs one table lookup (a hash map
// built once from the master list of built-in tables) plus the built-in's
// own work; arguments are passed as references, never copied.
// Invariant: every node handed out is a new reference owned by the caller
// (ZnLspNodeRef), every argument node is borrowed or owned by ZnAcetArg.
#pragma once

#include <initializer_list>
#include <string>

#include "znlspbuiltin.h"

// One argument of a call: a borrowed node, or a node made for the call.
class ZnAcetArg {
public:
    ZnAcetArg(ZnLspNode* borrowed) : m_node(ZnLspNodeRef::share(borrowed)) {}
    ZnAcetArg(const ZnLspNodeRef& ref) : m_node(ref) {}
    ZnAcetArg(const char* text) : m_node(znStr(std::string(text))) {}
    ZnAcetArg(const std::string& text) : m_node(znStr(text)) {}
    ZnAcetArg(int v) : m_node(znInt(v)) {}
    ZnAcetArg(double v) : m_node(znReal(v)) {}
    ZnLspNode* get() const { return m_node.get(); }

private:
    ZnLspNodeRef m_node;
};

// Calls the engine built-in registered as `name` with the given values; the
// result, or an empty reference with `err` set.
ZnLspNodeRef znAcetCall(const char* name, std::initializer_list<ZnAcetArg> args, ZnLspEnv& env,
                        ZnLspErrorObjectNode& err);

// The same with an argument vector of the caller's.
ZnLspNodeRef znAcetCallArgs(const char* name, ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err);

// The value of group `code` in an association list: the cdr of the first
// (code . value) element, or the coordinates of a (code x y [z]) element as
// a list. Empty when there is none.
ZnLspNodeRef znAcetDxf(const ZnLspNode* alist, long long code);
// The first element of an association list whose car is `code` (borrowed).
const ZnLspNode* znAcetAssoc(const ZnLspNode* alist, long long code);
// The key of an association-list element (borrowed; null for an atom).
const ZnLspNode* znAcetKey(const ZnLspNode* element);
// A group's integer value, or `fallback`.
long long znAcetDxfInt(const ZnLspNode* alist, long long code, long long fallback);
// A group's real value, or `fallback`.
double znAcetDxfReal(const ZnLspNode* alist, long long code, double fallback);
// A group's text, or `fallback`.
std::string znAcetDxfText(const ZnLspNode* alist, long long code, const std::string& fallback = std::string());
// A group's point (z 0 for two coordinates); false when absent.
bool znAcetDxfPoint(const ZnLspNode* alist, long long code, double (&p)[3]);
// A point value's coordinates (2D gets z 0).
bool znAcetPoint(const ZnLspNode* v, double (&p)[3]);

// Node makers: (code . value), (code x y z), a 3D point list.
ZnLspNode* znAcetPair(long long code, ZnLspNode* value);
ZnLspNode* znAcetPointGroup(long long code, const double (&p)[3]);
ZnLspNode* znAcetPoint3(const double (&p)[3]);

// Collects elements (taking over each reference) into one list; nil when
// none was added. Elements not taken are released.
class ZnAcetList {
public:
    ZnAcetList() = default;
    ZnAcetList(const ZnAcetList&) = delete;
    ZnAcetList& operator=(const ZnAcetList&) = delete;
    ~ZnAcetList() { if (m_array) ZnLspNodePtrArray::FreeNodesArray(m_array); }
    void add(ZnLspNode* taken);
    void addShared(const ZnLspNode* borrowed) { add(const_cast<ZnLspNode*>(borrowed)->AddRef()); }
    size_t size() const { return m_array ? m_array->arrayLength() : 0; }
    // The list made so far (nil when empty); the collector is emptied.
    ZnLspNode* take();

private:
    ZnLspNodePtrArray* m_array = nullptr;
};

// The elements of a list argument (borrowed view); null for nil.
inline const ZnLspListNode* znAcetList(const ZnLspNode* v) { return asList(v); }
// Whether a node is an entity name.
inline bool znAcetIsEname(const ZnLspNode* v) { return v && v->type() == LSP_TYPE_ENAME; }
// Whether two nodes are EQUAL (with fuzz for numbers).
bool znAcetEqual(const ZnLspNode* a, const ZnLspNode* b, double fuzz = 0.0);

// The library's placeholders: prints "Function Not Implemented." and ends
// the evaluation with error code -2, which aborts every enclosing evaluation.
ZnLspNode* znAcetNotImplemented(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err);
