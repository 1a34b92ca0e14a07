// Entity-data list helpers of the express-tools editing functions, and a
// call form of the core built-ins that takes literal arguments (texts,
// integers, reals) besides nodes, on top of the shared znAcetCallArgs.
//
// Design. The editing helpers read and build many association lists
// ((code . value), (code x y z)) and call ENTGET, ENTMOD, ENTMAKE, TBLNEXT
// ... with a mix of nodes and literal values; these helpers keep that code
// short. Costs: an association lookup is linear in the list, building is
// amortised O(1) per element, a call adds one argument vector to the
// built-in's own work.
// Invariant: every node handed out is a new reference owned by the caller
// (ZnLspNodeRef); argument nodes are borrowed or owned by ZnAcetArg.
#pragma once

#include <initializer_list>
#include <string>

#include "znlspacet.h"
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

// Calls the engine built-in registered as `name` with the given values
// (through znAcetCallArgs); the result, or an empty reference with `err` set.
ZnLspNodeRef znAcetInvoke(const char* name, std::initializer_list<ZnAcetArg> args, ZnLspEnv& env,
                          ZnLspErrorObjectNode& err);

// A further reference to a borrowed node.
inline ZnLspNode* znAcetShare(const ZnLspNode* n) { return const_cast<ZnLspNode*>(n)->AddRef(); }

// The value of group `code` in an association list: the cdr of the first
// (code . value) element, or the coordinates of a (code x y [z]) element as
// a list. Empty when there is none.
ZnLspNodeRef znAcetGroup(const ZnLspNode* alist, long long code);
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
// A point value's coordinates (2D gets z 0); false for anything else.
bool znAcetReadPoint(const ZnLspNode* v, double (&p)[3]);

// Node makers: (code . value) (value taken over), (code x y z).
ZnLspNode* znAcetPair(long long code, ZnLspNode* value);
ZnLspNode* znAcetPointGroup(long long code, const double (&p)[3]);

// Whether a node is an entity name.
inline bool znAcetIsEname(const ZnLspNode* v) { return v && v->type() == LSP_TYPE_ENAME; }
// Whether two nodes are EQUAL (with fuzz for numbers).
bool znAcetEqual(const ZnLspNode* a, const ZnLspNode* b, double fuzz = 0.0);
