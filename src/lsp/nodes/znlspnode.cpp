// The node base, the atom classes, their factories, comparison rules and the
// argument predicates.
#include "znlspnode.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "jdads.h"
#include "znlsperror.h"
#include "znlsplist.h"

// --- Runtime class records ------------------------------------------------------

const ZnLspRunTimeClass* ZnLspNode::desc() {
    // The base record has no parent (null base), so it ends every walk up the class chain in
    // isKindOf.
    static const ZnLspRunTimeClass rec{LSP_TYPE_NIL, "ZnLspNode", nullptr};
    return &rec;
}
const ZnLspRunTimeClass* ZnLspNode::getRunTimeClass() const { return ZnLspNode::desc(); }

ZNLSP_IMPLEMENT_CLASS(ZnLspShortNode, LSP_TYPE_SHORT, ZnLspNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspLongNode, LSP_TYPE_LONG, ZnLspNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspInt64Node, LSP_TYPE_LONG, ZnLspLongNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspLongPtrNode, LSP_TYPE_LONGPTR, ZnLspNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspRealNode, LSP_TYPE_REAL, ZnLspNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspStringNode, LSP_TYPE_STRING, ZnLspNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspCADStringNode, LSP_TYPE_CADSTRING, ZnLspNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspSymbolNode, LSP_TYPE_SYMBOL, ZnLspNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspDotNode, LSP_TYPE_DOT, ZnLspNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspObjectNode, LSP_TYPE_OBJECT, ZnLspNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspFunctionNode, LSP_TYPE_FUNCTION, ZnLspObjectNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspListNode, LSP_TYPE_LIST, ZnLspFunctionNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspErrorObjectNode, LSP_TYPE_ERROROBJECT, ZnLspObjectNode)

bool ZnLspNode::isKindOf(const ZnLspRunTimeClass* record) const {
    // Walks from the node's own record up through each base pointer, comparing records rather than
    // type codes. For example, a ZnLspInt64Node visits ZnLspInt64Node, ZnLspLongNode, then
    // ZnLspNode. This matters because ZnLspInt64Node and ZnLspLongNode share LSP_TYPE_LONG, so
    // only the records tell them apart.
    for (const ZnLspRunTimeClass* r = getRunTimeClass(); r; r = r->base)
        if (r == record) return true;
    return false;
}

// --- Statics ---------------------------------------------------------------------

ZnLspNode* ZnLspNode::NILNODE = nullptr;
ZnLspNode* ZnLspNode::DOTNODE = nullptr;
// A sentinel address (1) that the reader returns for ')'; it is compared against but never
// dereferenced or released.
ZnLspNode* const ZnLspNode::RPAREN = reinterpret_cast<ZnLspNode*>(uintptr_t(1));

// Each singleton is made only when still null, so repeated calls keep the existing nodes and the
// references already handed out stay valid.
void ZnLspNode::initStatics() {
    if (!NILNODE) NILNODE = new ZnLspNode();
    if (!DOTNODE) DOTNODE = new ZnLspDotNode();
}

void ZnLspNode::exitStatics() {
    // The singletons are kept: values still held by the host may refer to them.
}

namespace {
// Made when the module starts, so that NILNODE and DOTNODE exist before any
// other code of the engine runs.
struct StaticsInit {
    StaticsInit() { ZnLspNode::initStatics(); }
} g_staticsInit;

// Source positions of the nodes that have them.
struct NodePositions {
    // Index 0 is the node's own text and index 1 the enclosing list's, matching the `which`
    // argument of getPos and setPos.
    ZnLspSrcPos rec[2];
};
std::unordered_map<const ZnLspNode*, NodePositions>& positionTable() {
    // The map is allocated once and never destroyed, so node destructors that run during program
    // exit still find a live table to erase from.
    static auto* table = new std::unordered_map<const ZnLspNode*, NodePositions>();
    return *table;
}
}  // namespace

// A node with a source position or tracked by the leak detector goes: off
// the hot path.
void ZnLspNode::forgetNode() {
    // Runs from the destructor only when kTracked or kHasPos is set. The first flag tells the leak
    // detector the node is gone; the second drops the side-table entry, so a later node at the
    // same address cannot inherit stale positions.
    if (m_flags & kTracked) znLeakNoteDeleted(this);
    if (m_flags & kHasPos) positionTable().erase(this);
}

ZnLspSrcPos ZnLspNode::getPos(int which) const {
    // Only 0 and 1 are valid; any other index answers a default record whose integers are -1 and
    // whose flag is 0.
    if (which < 0 || which > 1) return ZnLspSrcPos();
    // Reader-made nodes (ZnLspWithPos) hold their records inline, and these take precedence over
    // the side table. Without kHasPos the hash lookup is skipped entirely.
    if (ZnLspSrcPos* own = const_cast<ZnLspNode*>(this)->positionRecords()) return own[which];
    if (!(m_flags & kHasPos)) return ZnLspSrcPos();
    auto it = positionTable().find(this);
    return it == positionTable().end() ? ZnLspSrcPos() : it->second.rec[which];
}

void ZnLspNode::setPos(int which, const ZnLspSrcPos& pos) {
    // Out-of-range indexes are ignored without recording anything.
    if (which < 0 || which > 1) return;
    if (ZnLspSrcPos* own = positionRecords()) {
        own[which] = pos;
        return;
    }
    // Shared nodes (nil, the dot, interned symbols, which every occurrence of
    // a name shares) carry no position of any one occurrence.
    if (this == NILNODE || this == DOTNODE || m_type == LSP_TYPE_SYMBOL) return;
    // Creates the table entry on first use, with both records at their defaults, then sets the
    // flag so getPos and the destructor know to consult the table.
    positionTable()[this].rec[which] = pos;
    m_flags |= kHasPos;
}

// --- Type names and classification -------------------------------------------------

const char* ZnLspNode::typeName() const {
    // Only kinds without an override of their own are named here; numbers, strings, symbols and
    // the dot override typeName.
    switch (m_type) {
    case LSP_TYPE_NIL: return "nil";
    case LSP_TYPE_VLAOBJECT: return "VLA-OBJECT";
    case LSP_TYPE_SAFEARRAY: return "safearray";
    case LSP_TYPE_VARIANT: return "variant";
    case LSP_TYPE_RESERVED9:
        JdAssert("type code 9 is reserved", __FILE__, __LINE__);
        return "SYM";
    default:
        JdAssert("typeName of a kind without a name", __FILE__, __LINE__);
        return "";
    }
}

const char* ZnLspDotNode::typeName() const {
    JdAssert("typeName of the dot", __FILE__, __LINE__);
    return "";
}

bool ZnLspNode::IsNoneNode() const {
    return m_type == LSP_TYPE_SYMBOL && static_cast<const ZnLspSymbolNode*>(this)->SymbolName().isEmpty();
}

namespace {
// A list of exactly `dim` numbers, none of them a real above 1e99.
bool isPointOf(const ZnLspNode* node, size_t dim) {
    // A dotted pair or any list whose length differs from `dim` fails. Integers pass unchecked,
    // while reals fail only when above 1e99.
    const ZnLspListNode* l = asList(node);
    if (!l || l->length() != dim) return false;
    for (size_t i = 0; i < dim; ++i) {
        const ZnLspNode* e = l->item(i);
        if (!e->IsNumber()) return false;
        if (e->type() == LSP_TYPE_REAL && static_cast<const ZnLspRealNode*>(e)->value() > 1e99) return false;
    }
    return true;
}
}  // namespace

// For example, (1 2.5) is a 2D point, but (1 2 3) is only a 3D one, because the length must match
// exactly.
bool ZnLspNode::IsPoint2D() const { return isPointOf(this, 2); }
bool ZnLspNode::IsPoint3D() const { return isPointOf(this, 3); }

bool ZnLspNode::isValidNode(ZnLspErrorObjectNode* err) const { return true; }

// --- Printing -------------------------------------------------------------------------

ZnLspString ZnLspNode::valueToString(bool quoted) const {
    std::string out;
    // Both public forms are built on appendValueText; this one keeps the UTF-8 bytes and the next
    // converts them to host text.
    appendValueText(out, quoted);
    return ZnLspString(std::move(out));
}

JdString ZnLspNode::valueToAcadString(bool quoted) const {
    std::string out;
    appendValueText(out, quoted);
    return JdString::fromUtf8(out.data(), out.size());
}

void ZnLspNode::appendValueText(std::string& out, bool quoted) const {
    // Nil is the only kind printed by the base class; every other printable kind overrides this
    // routine.
    if (m_type == LSP_TYPE_NIL) {
        out += "nil";
        return;
    }
    JdAssert("a value kind without a printed form", __FILE__, __LINE__);
}

void ZnLspShortNode::appendValueText(std::string& out, bool) const { out += std::to_string(m_value); }
// Goes through the virtual Int64Value, so a ZnLspInt64Node prints its own 64-bit field.
void ZnLspLongNode::appendValueText(std::string& out, bool) const { out += std::to_string(Int64Value()); }
void ZnLspRealNode::appendValueText(std::string& out, bool) const { znFormatReal(m_value, out); }

void znFormatReal(double value, std::string& out) {
    char buf[64];
    // With "%g", 3.0 prints as "3" and becomes "3.0", while 1e+20 prints as "1e+20" and becomes
    // "1.0e+20". A value such as 1.5 already has a point and is left unchanged.
    int n = std::snprintf(buf, sizeof buf, "%g", value);
    // A formatting failure appends nothing.
    if (n < 0) return;
    std::string text(buf, size_t(n));
    if (text.find('.') == std::string::npos) {
        size_t e = text.find_first_of("eE");
        // Infinities and NaN have no digits to extend.
        bool finite = std::isfinite(value);
        // The point goes before the exponent so the exponent stays last. Because "inf" and "nan"
        // contain no 'e', they reach the finite test and stay as printed.
        if (e != std::string::npos) text.insert(e, ".0");
        else if (finite) text += ".0";
    }
    out += text;
}

void ZnLspStringNode::appendValueText(std::string& out, bool quoted) const {
    // The unquoted form is the raw bytes; the quoted form escapes them via znToEscString between
    // double quotes, so the text can be read back.
    if (!quoted) {
        out += m_text.bytes();
        return;
    }
    out += '"';
    znToEscString(m_text.c_str(), m_text.length(), out);
    out += '"';
}

void ZnLspCADStringNode::appendValueText(std::string& out, bool quoted) const {
    // Host text is converted to UTF-8 once and then handled exactly like a ZnLspStringNode.
    std::string utf8 = m_text.toUtf8();
    if (!quoted) {
        out += utf8;
        return;
    }
    out += '"';
    znToEscString(utf8.data(), utf8.size(), out);
    out += '"';
}

JdString ZnLspCADStringNode::valueToAcadString(bool quoted) const {
    // The unquoted host form returns the stored wide text directly, with no UTF-8 round trip; the
    // quoted form uses the wide-text escaper.
    if (!quoted) return m_text;
    JdString out(L"\"");
    znToEscCADString(m_text.kwszPtr(), m_text.length(), out);
    out += L'"';
    return out;
}

std::string znStringBytes(const ZnLspNode* node) {
    // Any node that is neither string kind gives an empty byte string.
    if (node->type() == LSP_TYPE_STRING) return static_cast<const ZnLspStringNode*>(node)->text().bytes();
    if (node->type() == LSP_TYPE_CADSTRING) return static_cast<const ZnLspCADStringNode*>(node)->text().toUtf8();
    return std::string();
}

void ZnLspSymbolNode::appendValueText(std::string& out, bool) const { out += m_name.bytes(); }

// --- Symbols ----------------------------------------------------------------------

ZnLspSymbolNode::ZnLspSymbolNode(ZnLspString name) : ZnLspNode(LSP_TYPE_SYMBOL), m_name(std::move(name)) {}

ZnLspSymbolNode::~ZnLspSymbolNode() {
    // The value cell owns one reference, taken over through setValue or exchangeValue or created
    // as nil by value(), and it is dropped here. m_refFun is not released because the environment
    // holds that reference.
    if (m_pSymbolValueNode) m_pSymbolValueNode->Release();
}


// value() fills an empty cell with nil first, so evaluating an unbound symbol yields a new
// reference to NILNODE.
ZnLspNode* ZnLspSymbolNode::eval(ZnLspEnv&, ZnLspErrorObjectNode&) { return value()->AddRef(); }

ZnLspNode* ZnLspSymbolNode::deepCloneItem(bool) const {
    // A symbol is its board's: copying it yields the same symbol.
    return CloneItem();
}

// --- Copying and evaluation --------------------------------------------------------------

ZnLspNode* ZnLspNode::deepCloneItem(bool) const {
    // Nil gets a fresh nil node instead of another reference to a shared one; every other kind
    // handled here is only shared.
    if (m_type == LSP_TYPE_NIL) return createNilNode();
    return CloneItem();
}

ZnLspNode* ZnLspNode::UpgradeOpenForWrite() {
    // A count of 0 or 1 means no one else sees the node, so it may be changed in place. Otherwise
    // the caller's reference moves to the copy: for example, with count 3 the original drops to 2
    // and the copy starts at 1.
    if (m_refCount < 2) return this;
    ZnLspNode* copy = deepCloneItem(false);
    Release();
    return copy;
}

// Atoms contain no symbols, so the same node is shared with a further reference whatever the
// board.
ZnLspNode* ZnLspNode::regainSymbolPtr(ZnLspBoard&) const { return CloneItem(); }

ZnLspNode* ZnLspNode::eval(ZnLspEnv&, ZnLspErrorObjectNode&) { return AddRef(); }

ZnLspNode* ZnLspDotNode::eval(ZnLspEnv&, ZnLspErrorObjectNode& err) {
    // The dot only separates car and cdr inside pair storage; evaluating it records
    // ERR_INVALID_DOT and returns null instead of a node.
    err.SetError(ERR_INVALID_DOT);
    return nullptr;
}

// --- Factories -------------------------------------------------------------------------

namespace znlsp_smallint {
// One byte per value records whether the matching slot of g_store holds a constructed node;
// shareNumberNode reads it before touching the slot.
unsigned char g_made[kCount];
alignas(ZnLspShortNode) unsigned char g_store[kCount][sizeof(ZnLspShortNode)];

// Slot index is v minus kMin, so -32768 maps to 0, 0 to 32768, and 32767 to 65535. Callers must
// pass a value inside that range.
ZnLspNode* make(long long v) {
    const size_t i = size_t(v - kMin);
    // Construction leaves a count of 1, which the store keeps. The AddRef below gives the caller a
    // second reference, so the count never falls to 0 and the node is never deleted.
    ZnLspNode* node = ::new (g_store[i]) ZnLspShortNode(static_cast<short>(v));
    // Marked only after construction, so the fast path never sees a slot that is half made.
    g_made[i] = 1;
    // The store keeps it (its reference is never released): no leak to report.
    if (g_znNodeTracking) znLeakIgnore(node);
    return node->AddRef();
}
}  // namespace znlsp_smallint

ZnLspNode* ZnLspNode::createShortNode(short v) { return new ZnLspShortNode(v); }
ZnLspNode* ZnLspNode::createLongNode(long long v) { return new ZnLspLongNode(v); }
ZnLspNode* ZnLspNode::createInt64Node(long long v) { return new ZnLspInt64Node(v); }
ZnLspNode* ZnLspNode::createLongPtrNode(long long v) { return new ZnLspLongPtrNode(v); }
ZnLspNode* ZnLspNode::createRealNode(double v) { return new ZnLspRealNode(v); }
ZnLspNode* ZnLspNode::createStringNode(const ZnLspString& text) { return new ZnLspStringNode(text); }
ZnLspNode* ZnLspNode::createStringNode(const char* text, size_t length) {
    // A null pointer or zero length both give an empty string, so the text is never read in those
    // cases.
    if (!text || !length) return new ZnLspStringNode(ZnLspString());
    return new ZnLspStringNode(ZnLspString(text, length));
}
ZnLspNode* ZnLspNode::createStringNode(std::string&& bytes) { return new ZnLspStringNode(ZnLspString(std::move(bytes))); }
ZnLspNode* ZnLspNode::createCADStringNode(const JdString& text) { return new ZnLspCADStringNode(text); }
ZnLspNode* ZnLspNode::createNilNode() { return new ZnLspNode(); }

ZnLspNode* ZnLspNode::createSourceNumberNode(long long v) {
    // Uses the same 16-bit split as createNumberNode (40000 becomes a long node), but each node is
    // private and carries position records.
    if (v >= -32768 && v <= 32767) return new ZnLspWithPos<ZnLspShortNode>(static_cast<short>(v));
    return new ZnLspWithPos<ZnLspLongNode>(v);
}
ZnLspNode* ZnLspNode::createSourceRealNode(double v) { return new ZnLspWithPos<ZnLspRealNode>(v); }
ZnLspNode* ZnLspNode::createSourceStringNode(std::string&& bytes) {
    return new ZnLspWithPos<ZnLspStringNode>(ZnLspString(std::move(bytes)));
}
ZnLspNode* ZnLspNode::createSourceCADStringNode(JdString&& text) {
    return new ZnLspWithPos<ZnLspCADStringNode>(std::move(text));
}
ZnLspNode* ZnLspNode::createDotNode() { return new ZnLspDotNode(); }

// --- Comparison --------------------------------------------------------------------------

bool ZnLspNode::compareOrderingError(const ZnLspNode* left, const ZnLspNode* right, ZnLspErrorObjectNode& err) {
    // Builds the detail text from both quoted forms, separated by a space: comparing "a" with 5
    // records `"a" 5` with ERR_BAD_COMPARE_ARG.
    std::string detail;
    left->appendValueText(detail, true);
    detail += ' ';
    right->appendValueText(detail, true);
    err.SetError(ERR_BAD_COMPARE_ARG, detail.c_str());
    return false;
}

bool ZnLspNode::compareByEquality(compare_type kind, bool equal, const ZnLspNode* left, const ZnLspNode* right,
                                  ZnLspErrorObjectNode& err) {
    switch (kind) {
    case CMP_EQ:
    case CMP_EQUAL: return equal;
    case CMP_NE: return !equal;
    default:
        // For an ordering against a false right operand, `>` and `>=` give true and `<` and `<=`
        // give false, without recording any error.
        if (right->IsLspFalse()) return kind == CMP_GT || kind == CMP_GE;
        return compareOrderingError(left, right, err);
    }
}

namespace {
bool compareWithFalse(compare_type kind) { return ZnLspNode::compareWithFalse(kind); }

// A number, string or symbol against a value of another kind.
bool compareMismatch(const ZnLspNode* left, compare_type kind, const ZnLspNode* right, ZnLspErrorObjectNode& err) {
    switch (kind) {
    case CMP_EQ:
    case CMP_EQUAL: return false;
    case CMP_NE: return true;
    // Orderings across kinds record the error and give false; equality tests simply report the
    // values as different.
    default: return ZnLspNode::compareOrderingError(left, right, err);
    }
}

template <class T>
bool ordered(compare_type kind, const T& a, const T& b) {
    switch (kind) {
    case CMP_EQ:
    case CMP_EQUAL: return a == b;
    case CMP_NE: return a != b;
    case CMP_LT: return a < b;
    case CMP_GT: return a > b;
    case CMP_LE: return a <= b;
    case CMP_GE: return a >= b;
    }
    return false;
}

// Long nodes are read through Int64Value. For integers `d` also gets the converted value, so mixed
// comparisons can use doubles.
bool numberOf(const ZnLspNode* n, bool& isReal, long long& i, double& d) {
    switch (n->type()) {
    case LSP_TYPE_SHORT: isReal = false; i = static_cast<const ZnLspShortNode*>(n)->value(); d = double(i); return true;
    case LSP_TYPE_LONG: isReal = false; i = static_cast<const ZnLspLongNode*>(n)->Int64Value(); d = double(i); return true;
    case LSP_TYPE_REAL: isReal = true; d = static_cast<const ZnLspRealNode*>(n)->value(); i = 0; return true;
    default: return false;
    }
}

bool compareNumber(const ZnLspNode* left, compare_type kind, const ZnLspNode* right, ZnLspErrorObjectNode& err, double fuzz) {
    bool lr = false, rr = false;
    long long li = 0, ri = 0;
    double ld = 0.0, rd = 0.0;
    // The left operand is always the number node whose Compare called this, so only the right
    // operand's kind is tested.
    numberOf(left, lr, li, ld);
    if (!numberOf(right, rr, ri, rd)) {
        if (right->IsLspFalse()) return compareWithFalse(kind);
        return compareMismatch(left, kind, right, err);
    }
    // With fuzz 0 two integers compare exactly, avoiding loss of precision in doubles beyond 2^53.
    // Otherwise the values are compared as doubles: 3 against 3.05 with fuzz 0.1 gives |3-3.05| =
    // 0.05 <= 0.1, so true.
    if (kind == CMP_EQUAL) {
        if (!lr && !rr && fuzz == 0.0) return li == ri;
        return std::fabs(ld - rd) <= fuzz;
    }
    // Any real operand moves the comparison to doubles; two integers compare as 64-bit values.
    if (lr || rr) return ordered(kind, ld, rd);
    return ordered(kind, li, ri);
}

bool compareText(const ZnLspNode* left, compare_type kind, const ZnLspNode* right, ZnLspErrorObjectNode& err) {
    if (!right->IsString()) {
        if (right->IsLspFalse()) return compareWithFalse(kind);
        return compareMismatch(left, kind, right, err);
    }
    // Byte-wise, like strcmp of the UTF-8 forms.
    int c = std::strcmp(znStringBytes(left).c_str(), znStringBytes(right).c_str());
    // Turns the strcmp result into an ordering against 0: "abc" against "abd" gives c < 0, so `<`
    // and `/=` are true.
    return ordered(kind, c, 0);
}
}  // namespace

bool ZnLspNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    // Nil against false: `=`, EQUAL, `>=` and `<=` are true. Nil against anything else: `/=`, `<`
    // and `<=` are true. `>` is always false.
    if (m_type == LSP_TYPE_NIL) {
        bool otherFalse = other->IsLspFalse();
        switch (kind) {
        case CMP_EQ:
        case CMP_GE:
        case CMP_EQUAL: return otherFalse;
        case CMP_NE:
        case CMP_LT: return !otherFalse;
        case CMP_LE: return true;
        case CMP_GT: return false;
        }
    }
    // Reached only by kinds that neither are nil nor override Compare.
    JdAssert("Compare of a kind without comparison", __FILE__, __LINE__);
    return false;
}

bool ZnLspShortNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const {
    return compareNumber(this, kind, other, err, fuzz);
}
bool ZnLspLongNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const {
    return compareNumber(this, kind, other, err, fuzz);
}
bool ZnLspRealNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const {
    return compareNumber(this, kind, other, err, fuzz);
}
bool ZnLspStringNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    return compareText(this, kind, other, err);
}
bool ZnLspCADStringNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    return compareText(this, kind, other, err);
}

bool ZnLspSymbolNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    if (other->type() != LSP_TYPE_SYMBOL) {
        if (other->IsLspFalse()) return compareWithFalse(kind);
        return compareMismatch(this, kind, other, err);
    }
    switch (kind) {
    case CMP_EQ:
    // Interned symbols normally share one node, so the pointer test decides most cases; the name
    // test covers symbols from different boards.
    case CMP_EQUAL: return this == other || m_name == static_cast<const ZnLspSymbolNode*>(other)->m_name;
    case CMP_NE: return !(this == other || m_name == static_cast<const ZnLspSymbolNode*>(other)->m_name);
    // Symbols have no ordering, so `<`, `>` and the like record the error with both printed names.
    default: return compareMismatch(this, kind, other, err);
    }
}

bool ZnLspDotNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    switch (kind) {
    case CMP_EQ:
    case CMP_EQUAL: return other->IsDot();
    case CMP_NE: return !other->IsDot();
    // Unlike the other kinds, orderings on the dot record ERR_BAD_ARG_TYPE without printed forms,
    // and give false even against nil.
    default: err.SetError(ERR_BAD_ARG_TYPE); return false;
    }
}

// --- Argument predicates ---------------------------------------------------------------

namespace {
// With a null `err` the failure is silent, which lets one predicate test another kind without
// leaving an error behind.
bool typeFail(ZnLspErrorObjectNode* err, int kind, const ZnLspNode* node) {
    if (err) err->SetTypeErr(kind, node);
    return false;
}
}  // namespace

bool ZnLspNode::numberTypeFail(int kind, ZnLspErrorObjectNode* err) const { return typeFail(err, kind, this); }

bool ZnLspNode::isStringp(JdString& value, ZnLspErrorObjectNode* err) const {
    // Each string kind is converted to the requested representation, so callers get the same text
    // whichever kind they are given.
    if (m_type == LSP_TYPE_CADSTRING) value = static_cast<const ZnLspCADStringNode*>(this)->text();
    else if (m_type == LSP_TYPE_STRING) value = static_cast<const ZnLspStringNode*>(this)->text().ToAcCString();
    else return typeFail(err, TE_STRINGP, this);
    return true;
}

bool ZnLspNode::isStringp(ZnLspString& value, ZnLspErrorObjectNode* err) const {
    if (m_type == LSP_TYPE_STRING) value = static_cast<const ZnLspStringNode*>(this)->text();
    else if (m_type == LSP_TYPE_CADSTRING) value = ZnLspString(static_cast<const ZnLspCADStringNode*>(this)->text());
    else return typeFail(err, TE_STRINGP, this);
    return true;
}

bool ZnLspNode::isSymbp(ZnLspString& name, ZnLspErrorObjectNode* err) const {
    if (m_type != LSP_TYPE_SYMBOL) return typeFail(err, TE_SYMBOLP, this);
    name = static_cast<const ZnLspSymbolNode*>(this)->SymbolName();
    return true;
}

bool ZnLspNode::isStrpOrSymbp(ZnLspString& text, ZnLspErrorObjectNode* err) const {
    if (m_type == LSP_TYPE_SYMBOL) {
        text = static_cast<const ZnLspSymbolNode*>(this)->SymbolName();
        return true;
    }
    // The kind is already known to be a string here, so no error object is passed.
    if (IsString()) return isStringp(text, nullptr);
    return typeFail(err, TE_STRSYM, this);
}

bool ZnLspNode::isListp(bool proper, ZnLspErrorObjectNode* err) const {
    // Nil is not a list here (isListNilp accepts it). With `proper`, dotted lists fail with
    // TE_LISTERR instead of TE_LISTP.
    if (m_type != LSP_TYPE_LIST) return typeFail(err, TE_LISTP, this);
    if (proper && static_cast<const ZnLspListNode*>(this)->isDotted()) return typeFail(err, TE_LISTERR, this);
    return true;
}

bool ZnLspNode::isListNilp(ZnLspErrorObjectNode* err) const {
    if (m_type == LSP_TYPE_LIST || m_type == LSP_TYPE_NIL) return true;
    return typeFail(err, TE_CONSP, this);
}

bool ZnLspNode::isPointp(double* point, int& dim, ZnLspErrorObjectNode* err) const {
    const ZnLspListNode* l = asList(this);
    if (!l || (l->length() != 2 && l->length() != 3)) return typeFail(err, TE_POINT, this);
    // Zero-initialised so that a 2D point comes back with z 0.0. `point`, when given, must hold
    // three doubles and is written only on success.
    double tmp[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < l->length(); ++i) {
        bool r;
        long long iv;
        // Short, long and real elements are accepted, each taken as a double; any other element
        // fails the whole point.
        if (!numberOf(l->item(i), r, iv, tmp[i])) return typeFail(err, TE_POINT, this);
    }
    dim = int(l->length());
    if (point)
        for (int i = 0; i < 3; ++i) point[i] = tmp[i];
    return true;
}

bool ZnLspNode::isPointp(double* point, bool allow2d, ZnLspErrorObjectNode* err) const {
    int dim = 0;
    if (!isPointp(point, dim, err)) return false;
    // A 2D point still fills `point` (z 0.0) before this check rejects it when 2D is not allowed.
    if (dim == 2 && !allow2d) return typeFail(err, TE_POINT, this);
    return true;
}
