// Helpers shared by the express-tools built-ins (the ACET family): their
// common failures, argument reading of points, angles and selection sets,
// list building, and calls of the core built-ins they are made of.
//
// Design note.
//
// Why. The express-tools functions are utilities over the drawing: nearly
// every one is a composition of core built-ins (ENTGET, SSGET, TBLSEARCH,
// COMMAND ...) plus some arithmetic. This layer (src/lsp/common) sits below
// the CAD bridge and cannot use its value-chain conversion, so a helper that
// needs the drawing calls the CAD-bridge built-in itself through the master
// list of built-in tables (znAcetCall): the drawing is reached exactly as the
// bridge reaches it, with its checks and its error messages, and a program
// that redefines ENTGET does not change what an ACET function does.
// Selection sets and system variables are read through the host calls
// directly (jdss.h, jdedit.h), which the lower layers may use.
//
// Failures. Functions with a usage line print it and fail with error -1
// "ADS 请求错误" (znAcetUsageFail). The placeholders print
// "Function Not Implemented." and end the evaluation either in the error
// state whose value is nil or with error -2, which aborts every enclosing
// evaluation (znAcetNotImplemented).
//
// Cost. znAcetCall finds a built-in in a hash map filled on first use: O(1)
// per call after one pass over the tables. znAcetSSMembers is linear in the
// set's size (the host's index access is O(1)). ZnAcetList appends in
// amortised O(1).
//
// Invariants. Every helper that returns a node returns a new reference or
// null with `err` set; a helper returning bool sets `err` exactly when it
// returns false. ZnAcetList releases what it holds unless take() handed it
// over, so a failure half-way through building a list leaks nothing.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "jdads.h"
#include "znlspbuiltin.h"

// --- Failures -----------------------------------------------------------------------

// Prints the usage line `usage` on the command line and fails with error -1
// "ADS 请求错误". Returns null.
ZnLspNode* znAcetUsageFail(ZnLspErrorObjectNode& err, ZnLspMessageId usage);

// A placeholder's behaviour: prints "Function Not Implemented." and ends the
// evaluation: in the error state whose value is nil when `nilState`, else
// with error -2 (nothing after the call runs, nothing more is shown).
// Returns null.
ZnLspNode* znAcetNotImplemented(ZnLspErrorObjectNode& err, bool nilState);
// The handler of a placeholder built-in that ends with error -2.
ZnLspNode* znAcetFnNotImplemented(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode& err);
// What a built-in answers when a reader returned false: nil when it set no
// error (the argument is nil or of another kind the function ignores), else
// null to fail with that error.
ZnLspNode* znAcetNilOrFail(ZnLspErrorObjectNode& err);

// --- Names ------------------------------------------------------------------------

// `s` in ASCII upper case: table names, tags and keywords compare this way.
std::string znAcetUpper(std::string s);

// --- Arguments ----------------------------------------------------------------------

// A 2D or 3D point; a 2D point's z is 0.
bool znAcetArgPoint(const ZnLspArgument& a, size_t i, double (&p)[3], ZnLspErrorObjectNode& err);
// An angle in radians (any number).
bool znAcetArgAngle(const ZnLspArgument& a, size_t i, double& radians, ZnLspErrorObjectNode& err);
// A selection set's host name (nil is refused with the selection-set type
// error; an emptied set value gives an empty name, which the host refuses).
bool znAcetArgSS(const ZnLspArgument& a, size_t i, jds_name ss, ZnLspErrorObjectNode& err);
// A list of points (each 2D or 3D, z 0 for 2D); nil is the empty list.
bool znAcetArgPointList(const ZnLspArgument& a, size_t i, std::vector<std::array<double, 3>>& pts,
                        ZnLspErrorObjectNode& err);

// The members of a host selection set in order (empty for a bad set).
std::vector<std::array<long, 2>> znAcetSSMembers(const jds_name ss);

// --- Values -------------------------------------------------------------------------

// A list of three reals.
ZnLspNode* znAcetPoint(const double (&p)[3]);
ZnLspNode* znAcetPoint(double x, double y, double z);
// A new selection-set value naming the host set `ss` (the value frees it).
ZnLspNode* znAcetSSNode(const jds_name ss);
ZnLspNode* znAcetEntityNode(const jds_name ent);

// Builds a list element by element; owns what it holds until take().
class ZnAcetList {
public:
    ZnAcetList() : m_items(ZnLspNodePtrArray::alloc_me()) {}
    ZnAcetList(const ZnAcetList&) = delete;
    ZnAcetList& operator=(const ZnAcetList&) = delete;
    ~ZnAcetList() { if (m_items) ZnLspNodePtrArray::FreeNodesArray(m_items); }
    // Appends (takes over the reference).
    void add(ZnLspNode* node) { m_items->AddNode(node); }
    size_t size() const { return m_items->arrayLength(); }
    // The list (nil when empty); the builder is empty afterwards.
    ZnLspNode* take() {
        ZnLspNode* list = ZnLspNode::createListNilNode(m_items);
        m_items = ZnLspNodePtrArray::alloc_me();
        return list;
    }

private:
    ZnLspNodePtrArray* m_items;
};

// --- Calls of core built-ins --------------------------------------------------------

// Calls the built-in registered in the master list under `name` (upper case)
// with further references to `args` (borrowed; null entries are nil), its
// count checked as a call from LISP checks it. The result, or null with
// `err` set.
ZnLspNode* znAcetCall(const char* name, std::initializer_list<ZnLspNode*> args, ZnLspEnv& env,
                      ZnLspErrorObjectNode& err);
// The same with an argument vector the caller filled.
ZnLspNode* znAcetCallArgs(const char* name, ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err);

// The value of DXF group `code` in an entity data list (borrowed; null when
// absent): the cdr of a dotted pair, the rest of a list element otherwise.
ZnLspNode* znAcetDxf(int code, const ZnLspNode* elist, ZnLspNodeRef& keep);

// --- Host state ---------------------------------------------------------------------

// An integer system variable; false when it cannot be read as one.
bool znAcetGetVarInt(const wchar_t* name, int& value);
// A text system variable; false when it cannot be read as one.
bool znAcetGetVarString(const wchar_t* name, JdString& value);
// Cancels the running host command, if any, as Esc would (every command
// level). Returns true when no command is active afterwards.
bool znAcetCmdExit();

// The handler of ACET-RE-MAKE (znlspacetstringfunc.cpp), registered in the
// miscellaneous table beside the other members of its group.
ZnLspNode* znAcetFnReMake(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err);
