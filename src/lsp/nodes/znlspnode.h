// The node model: every LISP value is a reference-counted node of a class
// derived from ZnLspNode, carrying its kind as a numeric type code.
//
// Node header: the virtual table, the reference count (1 when made), the type
// code and a flag word. The two source-position records that the reader
// writes live outside the node, in a side table keyed by the node, so that
// the millions of nodes made at run time carry no position weight; a flag bit
// marks the nodes that have them. Reference counts are plain integers: every
// node is made, shared and freed on the host's main thread.
//
// Numbers are heap nodes of 24 bytes (header and payload, no pool header:
// see znlspmem.h), immutable once made. Integers of the 16-bit range that
// built-ins return (shareNumberNode) are made once per value and shared, so
// the counters, indexes and small results of arithmetic cost no allocation;
// they sit in one static store indexed by value (24 bytes and a byte of the
// made-map per value used, never freed). The reader still makes a node of
// its own per literal, as it carries the literal's source position. Sharing
// is not observable: EQ on numbers compares values, and no operation changes
// a number in place. The number factories, the truth test (IsLspFalse: nil,
// or a list node flagged empty) and the node destructor are inline: they sit
// on every arithmetic and condition path.
//
// Layering: the value classes sit below the kernel and never include its
// headers. They only name the kernel's types (board, environment) in
// declarations; the members that need them (interning symbols, T and the
// none value, evaluating a list form, calling a function) are defined by the
// kernel beside the code they belong to (board, environment, evaluator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "jdstring.h"
#include "znlspmem.h"
#include "znlspstring.h"
#include "znlspleaks.h"

class ZnLspNode;
class ZnLspFunctionNode;
class ZnLspEnv;
class ZnLspBoard;
class ZnLspErrorObjectNode;
class ZnLspArgument;
class ZnLspListNode;
class ZnLspSymbolNode;
class ZnLspNodePtrArray;
class ZnLspListNodeMemory;
class ZnLspOStream;
class ZnLspCompileEnv;
class znvlrobjectnode;
class ZnLspFileHandleData;
class ZnLspEntityData;
class ZnLspEnityNode;
class ZnLspSelectionSetData;
class ZnLspSelectionSetNode;

// Type codes.
enum ZnLspTypeCode : uint32_t {
    LSP_TYPE_LONG = 1,
    LSP_TYPE_REAL = 2,
    LSP_TYPE_SHORT = 3,
    LSP_TYPE_STRING = 4,
    LSP_TYPE_CADSTRING = 260,
    LSP_TYPE_SYMBOL = 5,
    LSP_TYPE_LIST = 6,
    LSP_TYPE_DOT = 7,
    LSP_TYPE_NIL = 8,
    LSP_TYPE_RESERVED9 = 9,
    LSP_TYPE_FILE = 10,
    LSP_TYPE_ENAME = 12,
    LSP_TYPE_PICKSET = 14,
    LSP_TYPE_REACTOR = 15,
    LSP_TYPE_VLAOBJECT = 16,
    LSP_TYPE_SAFEARRAY = 17,
    LSP_TYPE_VARIANT = 18,
    LSP_TYPE_OBJECT = 4096,
    LSP_TYPE_ERROROBJECT = 4103,
    LSP_TYPE_FUNCTION = 4352,
    LSP_TYPE_REFPARAMFUN = 4353,
    LSP_TYPE_EVALPARAMFUN = 4354,
    LSP_TYPE_DEFUN = 4355,
    LSP_TYPE_FASFUN = 4356,
    LSP_TYPE_RXFUN = 4357,
    LSP_TYPE_EXPORTFUN = 4359,
    LSP_TYPE_LONGPTR = 8197,
};

// Runtime class record: one static record per class.
struct ZnLspRunTimeClass {
    uint32_t type;
    const char* className;
    const ZnLspRunTimeClass* base;
};

#define ZNLSP_DECLARE_CLASS()                                   \
public:                                                         \
    static const ZnLspRunTimeClass* desc();                     \
    const ZnLspRunTimeClass* getRunTimeClass() const override;

#define ZNLSP_IMPLEMENT_CLASS(cls, code, basecls)                                      \
    const ZnLspRunTimeClass* cls::desc() {                                             \
        static const ZnLspRunTimeClass rec{code, #cls, basecls::desc()};              \
        return &rec;                                                                   \
    }                                                                                  \
    const ZnLspRunTimeClass* cls::getRunTimeClass() const { return cls::desc(); }

// Comparison selectors, in this order.
enum compare_type { CMP_EQ = 0, CMP_NE, CMP_LT, CMP_GT, CMP_LE, CMP_GE, CMP_EQUAL };

// One source-position record: line, start column, end column, a fourth
// field, and a flag. Integers start at -1, the flag at 0.
struct ZnLspSrcPos {
    int32_t line = -1;
    int32_t startCol = -1;
    int32_t endCol = -1;
    int32_t extra = -1;
    uint8_t flag = 0;
};

// A number taken apart by isNumberp: integer flag, 64-bit value, double.
struct ZnLspNumber {
    bool isInt = false;
    long long i = 0;
    double d = 0.0;
};

// Type-error kinds (their detail templates are in znlsptypeerrors.def).
enum ZnLspTypeErrKind : int {
#define ZN_TYPE_ERROR(name, kind, tpl) name = kind,
#include "znlsptypeerrors.def"
#undef ZN_TYPE_ERROR
};

class ZnLspNode : public ZnLspMemObject {
public:
    ZnLspNode() : m_type(LSP_TYPE_NIL) {
        if (__builtin_expect(g_znNodeTracking, 0)) noteTracked();
    }
    ZnLspNode(const ZnLspNode&) = delete;
    ZnLspNode& operator=(const ZnLspNode&) = delete;
    virtual ~ZnLspNode() {
        if (__builtin_expect((m_flags & (kHasPos | kTracked)) != 0, 0)) forgetNode();
    }

    static const ZnLspRunTimeClass* desc();
    virtual const ZnLspRunTimeClass* getRunTimeClass() const;
    uint32_t type() const { return m_type; }
    bool isKindOf(const ZnLspRunTimeClass* record) const;
    virtual const char* typeName() const;

    // Printed forms: engine text and host text; `quoted` selects the
    // read-back form. appendValueText is the one routine every class
    // implements; the two public forms are built on it.
    ZnLspString valueToString(bool quoted) const;
    virtual JdString valueToAcadString(bool quoted) const;
    virtual void appendValueText(std::string& out, bool quoted) const;

    virtual bool IsNumber() const { return false; }
    virtual bool IsString() const { return false; }
    bool IsValueNode() const { return IsNumber() || IsString() || IsLspFalse(); }
    bool IsSymbolNode() const { return m_type == LSP_TYPE_SYMBOL; }
    virtual bool IsFunctionObject() const { return false; }
    virtual bool IsLspObject() const { return false; }
    bool IsDot() const { return m_type == LSP_TYPE_DOT; }
    bool IsNil() const { return m_type == LSP_TYPE_NIL; }
    bool IsList() const { return m_type == LSP_TYPE_LIST; }
    bool IsInteger() const { return m_type == LSP_TYPE_SHORT || m_type == LSP_TYPE_LONG; }
    bool IsNoneNode() const;
    // nil, or a list without elements (list nodes keep kEmptyList current).
    bool IsLspFalse() const { return m_type == LSP_TYPE_NIL || (m_flags & kEmptyList) != 0; }
    virtual bool IsRefParam() const { return false; }
    bool IsPoint2D() const;
    bool IsPoint3D() const;
    bool IsAdsPoint() const { return IsPoint2D() || IsPoint3D(); }

    // Ordering and equality (see the comparison rules of each class).
    virtual bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz = 0.0) const;
    // Shared comparison outcomes. Against a false right operand: `/=`, `>`
    // and `>=` are true. An ordering of values that have none records 4172
    // with the two quoted printed forms and gives false. For values that
    // only have equality: `=` and EQUAL give `equal`, `/=` its negation, and
    // the orderings are true against false for `>`/`>=`, else 4172.
    static bool compareWithFalse(compare_type kind) { return kind == CMP_NE || kind == CMP_GT || kind == CMP_GE; }
    static bool compareOrderingError(const ZnLspNode* left, const ZnLspNode* right, ZnLspErrorObjectNode& err);
    static bool compareByEquality(compare_type kind, bool equal, const ZnLspNode* left, const ZnLspNode* right,
                                  ZnLspErrorObjectNode& err);

    // Values are shared, never copied, when passed around.
    ZnLspNode* CloneItem() const { return const_cast<ZnLspNode*>(this)->AddRef(); }
    virtual ZnLspNode* deepCloneItem(bool deep = false) const;
    // Returns this node when held once, else a private copy (releasing one
    // reference of this node).
    ZnLspNode* UpgradeOpenForWrite();
    // A copy of the value whose symbols are those of `board`.
    virtual ZnLspNode* regainSymbolPtr(ZnLspBoard& board) const;
    // Whether the value may leave its namespace (sets `err` when not).
    virtual bool isCanExport(ZnLspErrorObjectNode* err) const { return true; }
    bool isValidNode(ZnLspErrorObjectNode* err) const;
    bool isDocExport(ZnLspErrorObjectNode* err) const { return isCanExport(err); }

    // Evaluation of the value as a form.
    virtual ZnLspNode* eval(ZnLspEnv& env, ZnLspErrorObjectNode& err);

    ZnLspNode* AddRef() { ++m_refCount; return this; }
    void Release() { if (--m_refCount == 0) delete this; }
    uint32_t refCount() const { return m_refCount; }
    static void FreeNodeItem(ZnLspNode* node) { if (node) node->Release(); }

    // Source positions (first: the node's own text; second: the enclosing
    // list's). Nodes made by the reader carry their two records (see
    // ZnLspWithPos); other nodes keep positions given to them in a side
    // table. Nodes without recorded positions answer the -1 records.
    ZnLspSrcPos getPos(int which) const;
    void setPos(int which, const ZnLspSrcPos& pos);
    bool hasPos() const { return (m_flags & kHasPos) != 0 || const_cast<ZnLspNode*>(this)->positionRecords(); }
    // The node's own position records, or null when it has none.
    virtual ZnLspSrcPos* positionRecords() { return nullptr; }

    // Argument predicates: each fills its out-parameter and returns true,
    // or records the type error of its kind on `err` (when given) and
    // returns false.
    inline bool isNumberp(double& value, ZnLspErrorObjectNode* err) const;
    inline bool isNumberp(ZnLspNumber& value, ZnLspErrorObjectNode* err) const;
    inline bool isFixNump(long& value, ZnLspErrorObjectNode* err) const;
    inline bool isFixNump(long long& value, ZnLspErrorObjectNode* err) const;
    bool isStringp(JdString& value, ZnLspErrorObjectNode* err) const;
    bool isStringp(ZnLspString& value, ZnLspErrorObjectNode* err) const;
    bool isSymbp(ZnLspString& name, ZnLspErrorObjectNode* err) const;
    bool isStrpOrSymbp(ZnLspString& text, ZnLspErrorObjectNode* err) const;
    bool isListp(bool proper, ZnLspErrorObjectNode* err) const;
    bool isListNilp(ZnLspErrorObjectNode* err) const;
    bool isPointp(double* point, bool allow2d, ZnLspErrorObjectNode* err) const;
    bool isPointp(double* point, int& dim, ZnLspErrorObjectNode* err) const;
    bool isPointp(double* point) const { int dim; return isPointp(point, dim, nullptr); }
    // Entity names (znlspobject.h): a pointer to the node's two-word name
    // (read only), or a copy of it.
    bool isEntityp(long*& name, ZnLspErrorObjectNode* err) const;
    bool isEntityp(long (&name)[2], ZnLspErrorObjectNode* err) const;

    // The shared singletons.
    static ZnLspNode* NILNODE;
    static ZnLspNode* DOTNODE;
    static ZnLspNode* const RPAREN;   // reader marker for ')'; never a node

    // Factories: each returns a new reference (count 1 for new nodes) owned
    // by the caller.
    static ZnLspNode* createNumberNode(long long v);
    // As createNumberNode, but small integers come from a set of shared
    // nodes (a further reference); for results of built-ins.
    static ZnLspNode* shareNumberNode(long long v);
    static ZnLspNode* createShortNode(short v);
    static ZnLspNode* createLongNode(long long v);
    static ZnLspNode* createInt64Node(long long v);
    static ZnLspNode* createLongPtrNode(long long v);
    static ZnLspNode* createRealNode(double v);
    static ZnLspNode* createDoubleNode(double v) { return createRealNode(v); }
    static ZnLspNode* createStringNode(const ZnLspString& text);
    static ZnLspNode* createStringNode(const char* text, size_t length);
    static ZnLspNode* createStringNode(std::string&& bytes);
    static ZnLspNode* createCADStringNode(const JdString& text);
    // Symbols, T and the none value are their board's (defined by the kernel).
    static ZnLspNode* createSymbolNode(ZnLspBoard* board, const ZnLspString& name);
    static ZnLspNode* createSymbolNode(ZnLspBoard* board, const char* text, size_t length);
    static ZnLspNode* createTNode(ZnLspEnv& env);
    static ZnLspNode* quickCreateTNode(ZnLspEnv& env);
    static ZnLspNode* createNoneNode(ZnLspEnv& env);
    static ZnLspNode* quickCreateNoneNode(ZnLspEnv& env) { return createNoneNode(env); }
    static ZnLspNode* createNilNode();
    static ZnLspNode* quickCreateNilNode() { return NILNODE->AddRef(); }
    static ZnLspNode* createDotNode();
    static ZnLspNode* quickCreateDotNode() { return DOTNODE->AddRef(); }
    static ZnLspNode* createListNode(ZnLspNodePtrArray* array);
    static ZnLspNode* createListNode(ZnLspListNodeMemory* storage);
    static ZnLspNode* createListNilNode(ZnLspNodePtrArray* array);
    static ZnLspNode* createDotPair(ZnLspNode* car, ZnLspNode* cdr);
    static ZnLspNode* createListNodePnt2D(double x, double y, double z = 0.0);
    static ZnLspNode* createListNodePnt2D(const double* pt);
    static ZnLspNode* createListNodePnt3D(double x, double y, double z);
    static ZnLspNode* create3DPointNode(const double* pt);
    static ZnLspNode* createListNodeMatrix(const double (&m)[4][4]);
    // Factories of the reader: nodes that carry their source positions.
    static ZnLspNode* createSourceNumberNode(long long v);
    static ZnLspNode* createSourceRealNode(double v);
    static ZnLspNode* createSourceStringNode(std::string&& bytes);
    static ZnLspNode* createSourceCADStringNode(JdString&& text);
    static ZnLspNode* createSourceListNode(ZnLspNodePtrArray* array);
    // Object values (znlspobject.h). The file form takes over the payload
    // reference; the other forms taking a payload or a node share it.
    static ZnLspNode* createFileHandleNode(ZnLspFileHandleData* data);
    static ZnLspNode* createEntityNameNode();
    static ZnLspNode* createEntityNameNode(const long* name);
    static ZnLspNode* createEntityNameNode(const ZnLspEnityNode* node);
    static ZnLspNode* createEntityNameNode(ZnLspEntityData* data);
    static ZnLspNode* createPicksetNode();
    static ZnLspNode* createPicksetNode(const long* name);
    static ZnLspNode* createPicksetNode(const ZnLspSelectionSetNode* node);
    static ZnLspNode* createPicksetNode(ZnLspSelectionSetData* data);

    // Module start and end: the shared singletons.
    static void initStatics();
    static void exitStatics();

protected:
    explicit ZnLspNode(uint32_t type) : m_type(type) {
        if (__builtin_expect(g_znNodeTracking, 0)) noteTracked();
    }
    static constexpr uint16_t kHasPos = 1;
    // Made while the leak detector tracked nodes: the destructor tells it
    // (one test of the flags covers both this and a source position).
    static constexpr uint16_t kTracked = 2;
    // A list node without elements (set and cleared by the list class), so
    // that the truth test of every condition is inline.
    static constexpr uint16_t kEmptyList = 4;
    // Drops the side-table position and the leak detector's record.
    [[gnu::cold]] void forgetNode();
    void noteTracked() {
        m_flags |= kTracked;
        znLeakNoteCreated(this);
    }
    // Records the type error of a kind (numberp, fixnump) and returns false.
    bool numberTypeFail(int kind, ZnLspErrorObjectNode* err) const;

    uint32_t m_refCount = 1;
    uint32_t m_type : 16;
    uint32_t m_flags : 16 = 0;
};

// Intrusive holder of one node reference: releases it on every path.
// Constructing from a raw pointer takes over that reference.
template <class T = ZnLspNode>
class ZnLspRef {
public:
    ZnLspRef() = default;
    ZnLspRef(T* adopted) : m_p(adopted) {}
    ZnLspRef(const ZnLspRef& o) : m_p(o.m_p) { if (m_p) m_p->AddRef(); }
    ZnLspRef(ZnLspRef&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~ZnLspRef() { if (m_p) m_p->Release(); }
    ZnLspRef& operator=(ZnLspRef o) noexcept { std::swap(m_p, o.m_p); return *this; }
    static ZnLspRef share(T* p) { if (p) p->AddRef(); return ZnLspRef(p); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Hands the reference over to the caller.
    T* release() { return std::exchange(m_p, nullptr); }
    void reset(T* adopted = nullptr) { if (m_p) m_p->Release(); m_p = adopted; }

private:
    T* m_p = nullptr;
};
using ZnLspNodeRef = ZnLspRef<ZnLspNode>;

// --- Atoms ---------------------------------------------------------------------

class ZnLspShortNode : public ZnLspNode {
    ZNLSP_DECLARE_CLASS()
public:
    explicit ZnLspShortNode(short v) : ZnLspNode(LSP_TYPE_SHORT), m_value(v) {}
    short value() const { return m_value; }
    const char* typeName() const override { return "INT"; }
    void appendValueText(std::string& out, bool quoted) const override;
    bool IsNumber() const override { return true; }
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override { return new ZnLspShortNode(m_value); }
private:
    short m_value;
};

class ZnLspLongNode : public ZnLspNode {
    ZNLSP_DECLARE_CLASS()
public:
    explicit ZnLspLongNode(long long v) : ZnLspNode(LSP_TYPE_LONG), m_value(v) {}
    long long value() const { return m_value; }
    // Rewrites the value of a node nobody else holds (the in-place
    // assignments of compiled bodies, znlspprimitives.h).
    void assignInPlace(long long v) { m_value = v; }
    virtual bool isInt64() const { return false; }
    virtual long long Int64Value() const { return m_value; }
    const char* typeName() const override { return "INT"; }
    void appendValueText(std::string& out, bool quoted) const override;
    bool IsNumber() const override { return true; }
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override { return new ZnLspLongNode(m_value); }
protected:
    long long m_value;
};

class ZnLspInt64Node : public ZnLspLongNode {
    ZNLSP_DECLARE_CLASS()
public:
    explicit ZnLspInt64Node(long long v) : ZnLspLongNode(v), m_int64(v) {}
    bool isInt64() const override { return true; }
    long long Int64Value() const override { return m_int64; }
    ZnLspNode* deepCloneItem(bool deep) const override { return new ZnLspInt64Node(m_int64); }
private:
    long long m_int64;
};

// A pointer-sized number passed to and from the host; prints as nil.
class ZnLspLongPtrNode : public ZnLspNode {
    ZNLSP_DECLARE_CLASS()
public:
    explicit ZnLspLongPtrNode(long long v) : ZnLspNode(LSP_TYPE_LONGPTR), m_value(v) {}
    long long value() const { return m_value; }
    void appendValueText(std::string& out, bool quoted) const override { out += "nil"; }
    ZnLspNode* deepCloneItem(bool deep) const override { return new ZnLspLongPtrNode(m_value); }
private:
    long long m_value;
};

class ZnLspRealNode : public ZnLspNode {
    ZNLSP_DECLARE_CLASS()
public:
    explicit ZnLspRealNode(double v) : ZnLspNode(LSP_TYPE_REAL), m_value(v) {}
    double value() const { return m_value; }
    const char* typeName() const override { return "REAL"; }
    void appendValueText(std::string& out, bool quoted) const override;
    bool IsNumber() const override { return true; }
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override { return new ZnLspRealNode(m_value); }
private:
    double m_value;
};

// The printed text of a real: "%g", with ".0" added where it has no point.
void znFormatReal(double value, std::string& out);

class ZnLspStringNode : public ZnLspNode {
    ZNLSP_DECLARE_CLASS()
public:
    explicit ZnLspStringNode(ZnLspString text) : ZnLspNode(LSP_TYPE_STRING), m_text(std::move(text)) {}
    const ZnLspString& text() const { return m_text; }
    const char* typeName() const override { return "STR"; }
    void appendValueText(std::string& out, bool quoted) const override;
    bool IsString() const override { return true; }
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override { return new ZnLspStringNode(m_text); }
private:
    ZnLspString m_text;
};

// A string held as host (wide) text; behaves as a string everywhere.
class ZnLspCADStringNode : public ZnLspNode {
    ZNLSP_DECLARE_CLASS()
public:
    explicit ZnLspCADStringNode(JdString text) : ZnLspNode(LSP_TYPE_CADSTRING), m_text(std::move(text)) {}
    const JdString& text() const { return m_text; }
    const char* typeName() const override { return "STR"; }
    void appendValueText(std::string& out, bool quoted) const override;
    JdString valueToAcadString(bool quoted) const override;
    bool IsString() const override { return true; }
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override { return new ZnLspCADStringNode(m_text); }
private:
    JdString m_text;
};

// The UTF-8 bytes of a string node of either kind.
std::string znStringBytes(const ZnLspNode* node);

// An interned symbol; the node is also the variable's value cell.
class ZnLspSymbolNode : public ZnLspNode {
    ZNLSP_DECLARE_CLASS()
public:
    explicit ZnLspSymbolNode(ZnLspString name);
    ~ZnLspSymbolNode() override;
    const ZnLspString& SymbolName() const { return m_name; }
    const char* typeName() const override { return "SYM"; }
    void appendValueText(std::string& out, bool quoted) const override;
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override;
    ZnLspNode* regainSymbolPtr(ZnLspBoard& board) const override;
    ZnLspNode* eval(ZnLspEnv& env, ZnLspErrorObjectNode& err) override;

    // The value cell: an empty cell reads as nil (and then holds nil).
    ZnLspNode* value() {                         // borrowed
        if (!m_pSymbolValueNode) m_pSymbolValueNode = ZnLspNode::quickCreateNilNode();
        return m_pSymbolValueNode;
    }
    ZnLspNode* copyValue() { return value()->AddRef(); }
    // Installs a value (taking over the reference) and returns the previous
    // one (ownership passes to the caller).
    ZnLspNode* exchangeValue(ZnLspNode* v) { ZnLspNode* old = m_pSymbolValueNode; m_pSymbolValueNode = v; return old; }
    // Installs a value (taking over the reference), releasing the previous.
    void setValue(ZnLspNode* v) {
        ZnLspNode* old = m_pSymbolValueNode;
        m_pSymbolValueNode = v;
        if (old) old->Release();
    }
    bool hasValue() const { return m_pSymbolValueNode != nullptr; }

    // The special form registered for this symbol in its environment (the
    // environment holds the reference); null for none.
    ZnLspFunctionNode* refFun() const { return m_refFun; }
    void setRefFun(ZnLspFunctionNode* fn) { m_refFun = fn; }

private:
    friend class ZnLspBoard;
    ZnLspString m_name;
    ZnLspNode* m_pSymbolValueNode = nullptr;
    ZnLspFunctionNode* m_refFun = nullptr;
};

// Stands between car and cdr inside a dotted pair's storage.
class ZnLspDotNode : public ZnLspNode {
    ZNLSP_DECLARE_CLASS()
public:
    ZnLspDotNode() : ZnLspNode(LSP_TYPE_DOT) {}
    const char* typeName() const override;
    void appendValueText(std::string& out, bool quoted) const override { out += '.'; }
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override { return new ZnLspDotNode(); }
    ZnLspNode* eval(ZnLspEnv& env, ZnLspErrorObjectNode& err) override;
};

// Base of the non-atomic values.
class ZnLspObjectNode : public ZnLspNode {
    ZNLSP_DECLARE_CLASS()
public:
    bool IsLspObject() const override { return true; }
protected:
    explicit ZnLspObjectNode(uint32_t type) : ZnLspNode(type) {}
};

// A node of class T that carries its two source-position records, made by
// the reader for the text it reads (copies are plain T nodes).
template <class T>
class ZnLspWithPos final : public T {
public:
    using T::T;
    ZnLspSrcPos* positionRecords() override { return m_pos; }

private:
    ZnLspSrcPos m_pos[2];
};

inline bool IsLspFalse(const ZnLspNode* node) { return !node || node->IsLspFalse(); }

// Integers of the 16-bit range that built-ins return are made once and
// shared (see shareNumberNode). They live in one static store, indexed by
// value, made on first use: a used value costs its 24-byte node and a byte
// of the made-map, and the store's pages are touched only where values are
// used. The store holds one reference to each, so they are never deleted.
namespace znlsp_smallint {
constexpr long long kMin = -32768;
constexpr long long kMax = 32767;
constexpr size_t kCount = size_t(kMax - kMin + 1);
extern unsigned char g_made[kCount];
extern unsigned char g_store[kCount][sizeof(ZnLspShortNode)];
// Makes the node of a value not made yet (off the hot path).
ZnLspNode* make(long long v);
}  // namespace znlsp_smallint

inline ZnLspNode* ZnLspNode::createNumberNode(long long v) {
    if (v >= -32768 && v <= 32767) return new ZnLspShortNode(static_cast<short>(v));
    return new ZnLspLongNode(v);
}

inline ZnLspNode* ZnLspNode::shareNumberNode(long long v) {
    // In unsigned arithmetic: the subtraction must not overflow for any v.
    const unsigned long long i =
        static_cast<unsigned long long>(v) - static_cast<unsigned long long>(znlsp_smallint::kMin);
    if (i < znlsp_smallint::kCount) {
        if (__builtin_expect(znlsp_smallint::g_made[i] != 0, 1))
            return std::launder(reinterpret_cast<ZnLspNode*>(znlsp_smallint::g_store[i]))->AddRef();
        return znlsp_smallint::make(v);
    }
    return new ZnLspLongNode(v);
}

// EQUAL of two values decided at once for the common kinds (integers with
// integers, symbols with anything): 1 or 0, or -1 when the general
// comparison must decide.
inline int znQuickEqual(const ZnLspNode* a, const ZnLspNode* b) {
    uint32_t ta = a->type(), tb = b->type();
    bool ia = ta == LSP_TYPE_SHORT || ta == LSP_TYPE_LONG;
    bool ib = tb == LSP_TYPE_SHORT || tb == LSP_TYPE_LONG;
    if (ia && ib) {
        long long x = ta == LSP_TYPE_SHORT ? static_cast<const ZnLspShortNode*>(a)->value()
                                           : static_cast<const ZnLspLongNode*>(a)->value();
        long long y = tb == LSP_TYPE_SHORT ? static_cast<const ZnLspShortNode*>(b)->value()
                                           : static_cast<const ZnLspLongNode*>(b)->value();
        return x == y;
    }
    if (ta == LSP_TYPE_SYMBOL) {
        if (a == b) return 1;
        if (tb != LSP_TYPE_SYMBOL) return 0;
        return static_cast<const ZnLspSymbolNode*>(a)->SymbolName() == static_cast<const ZnLspSymbolNode*>(b)->SymbolName();
    }
    if (ia && (tb == LSP_TYPE_SYMBOL || tb == LSP_TYPE_STRING || tb == LSP_TYPE_CADSTRING || tb == LSP_TYPE_LIST))
        return 0;
    return -1;
}

// The number predicates sit on every arithmetic path: inline.
inline bool ZnLspNode::isNumberp(ZnLspNumber& v, ZnLspErrorObjectNode* err) const {
    switch (m_type) {
    case LSP_TYPE_SHORT: v.isInt = true; v.i = static_cast<const ZnLspShortNode*>(this)->value(); v.d = double(v.i); return true;
    case LSP_TYPE_LONG: v.isInt = true; v.i = static_cast<const ZnLspLongNode*>(this)->value(); v.d = double(v.i); return true;
    case LSP_TYPE_REAL: v.isInt = false; v.d = static_cast<const ZnLspRealNode*>(this)->value(); v.i = 0; return true;
    default: return numberTypeFail(TE_NUMBERP, err);
    }
}

// The out-parameters are written on failure too (0), so that no caller reads
// an unset value whatever path it takes.
inline bool ZnLspNode::isNumberp(double& value, ZnLspErrorObjectNode* err) const {
    ZnLspNumber v;
    bool ok = isNumberp(v, err);
    value = ok ? v.d : 0.0;
    return ok;
}

inline bool ZnLspNode::isFixNump(long long& value, ZnLspErrorObjectNode* err) const {
    if (m_type == LSP_TYPE_SHORT) value = static_cast<const ZnLspShortNode*>(this)->value();
    else if (m_type == LSP_TYPE_LONG) value = static_cast<const ZnLspLongNode*>(this)->value();
    else {
        value = 0;
        return numberTypeFail(TE_FIXNUMP, err);
    }
    return true;
}

inline bool ZnLspNode::isFixNump(long& value, ZnLspErrorObjectNode* err) const {
    long long v;
    bool ok = isFixNump(v, err);
    value = long(v);
    return ok;
}
