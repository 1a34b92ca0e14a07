// Primitive operations of compiled bodies: the recognition of the built-ins
// the tree computes itself, their fast cases, and the run and test routines
// of their nodes. The design is described in znlspprimitives.h.
#include "znlspprimitives.h"

#include <cstring>
#include <typeinfo>

#include "znlspcompiled.h"
#include "znlspenv.h"
#include "znlspdebug.h"
#include "znlsperror.h"
#include "znlsplist.h"
#include "znlspstackguard.h"

extern const ZnLspBuiltinDef g_znOperatorFunctions[], g_znListFunctions[], g_znSymbolFunctions[];

// --- Recognition --------------------------------------------------------------------

namespace {
struct PrimName {
    const ZnLspBuiltinDef* table;
    const char* name;
    ZnLspPrim prim;
    uint8_t argc;
};

// The entries are found by name in the tables that define them, so a
// built-in of the same name registered from elsewhere (an application's)
// is never taken for one of these.
const PrimName kPrimNames[] = {
    {g_znOperatorFunctions, "+", ZnLspPrim::Add, 2},     {g_znOperatorFunctions, "-", ZnLspPrim::Sub, 2},
    {g_znOperatorFunctions, "*", ZnLspPrim::Mul, 2},     {g_znOperatorFunctions, "REM", ZnLspPrim::Rem, 2},
    {g_znOperatorFunctions, "=", ZnLspPrim::NumEq, 2},   {g_znOperatorFunctions, "/=", ZnLspPrim::NumNe, 2},
    {g_znOperatorFunctions, "<", ZnLspPrim::Lt, 2},      {g_znOperatorFunctions, ">", ZnLspPrim::Gt, 2},
    {g_znOperatorFunctions, "<=", ZnLspPrim::Le, 2},     {g_znOperatorFunctions, ">=", ZnLspPrim::Ge, 2},
    {g_znOperatorFunctions, "1+", ZnLspPrim::Inc, 1},    {g_znOperatorFunctions, "1-", ZnLspPrim::Dec, 1},
    {g_znOperatorFunctions, "ZEROP", ZnLspPrim::Zerop, 1}, {g_znOperatorFunctions, "MINUSP", ZnLspPrim::Minusp, 1},
    {g_znOperatorFunctions, "EQ", ZnLspPrim::Eq, 2},     {g_znSymbolFunctions, "NULL", ZnLspPrim::Null, 1},
    {g_znSymbolFunctions, "NOT", ZnLspPrim::Null, 1},    {g_znListFunctions, "CAR", ZnLspPrim::Car, 1},
    {g_znListFunctions, "CDR", ZnLspPrim::Cdr, 1},       {g_znListFunctions, "CADR", ZnLspPrim::Cadr, 1},
    {g_znListFunctions, "CONS", ZnLspPrim::Cons, 2},     {g_znListFunctions, "NTH", ZnLspPrim::Nth, 2},
    {g_znOperatorFunctions, "+", ZnLspPrim::Add3, 3},
};
constexpr size_t kPrims = sizeof(kPrimNames) / sizeof(kPrimNames[0]);

// The table entry of each name above, found once.
const ZnLspBuiltinDef* const* primDefs() {
    static const ZnLspBuiltinDef* defs[kPrims] = {};
    static bool found = false;
    if (!found) {
        for (size_t i = 0; i < kPrims; ++i)
            for (const ZnLspBuiltinDef* d = kPrimNames[i].table; d->name; ++d)
                if (std::strcmp(d->name, kPrimNames[i].name) == 0) {
                    defs[i] = d;
                    break;
                }
        found = true;
    }
    return defs;
}
}  // namespace

ZnLspPrim znPrimitiveFor(const ZnLspBuiltinDef* def, size_t argc) {
    if (!def) return ZnLspPrim::None;
    const ZnLspBuiltinDef* const* defs = primDefs();
    for (size_t i = 0; i < kPrims; ++i)
        if (defs[i] == def && kPrimNames[i].argc == argc) return kPrimNames[i].prim;
    return ZnLspPrim::None;
}

// --- The fast cases -------------------------------------------------------------------
// Each operation reads borrowed operands. A value operation returns a new
// reference, or null when the case is not its fast one; a test returns 1 or
// 0, or -1 when the case is not its fast one. The handler decides every
// case they decline.

namespace {
inline bool falsy(const ZnLspNode* v) {
    uint32_t t = v->type();
    return t == LSP_TYPE_NIL || (t == LSP_TYPE_LIST && static_cast<const ZnLspListNode*>(v)->isEmptyList());
}

inline bool intOf(const ZnLspNode* n, long long& v) {
    uint32_t t = n->type();
    if (t == LSP_TYPE_SHORT) v = static_cast<const ZnLspShortNode*>(n)->value();
    else if (t == LSP_TYPE_LONG) v = static_cast<const ZnLspLongNode*>(n)->value();
    else return false;
    return true;
}

inline bool intsOf(const ZnLspNode* a, const ZnLspNode* b, long long& x, long long& y) {
    return intOf(a, x) && intOf(b, y);
}

// The integer rules of the handlers: 64-bit two's complement, wrapping.
inline long long wrapAdd(long long a, long long b) { return (long long)((unsigned long long)a + (unsigned long long)b); }
inline long long wrapSub(long long a, long long b) { return (long long)((unsigned long long)a - (unsigned long long)b); }
inline long long wrapMul(long long a, long long b) { return (long long)((unsigned long long)a * (unsigned long long)b); }

// A result the factories always make: telling the compiler so lets a fast
// case end in a tail call, with no fallback state kept across it.
inline ZnLspNode* made(ZnLspNode* r) {
    if (!r) __builtin_unreachable();
    return r;
}
inline ZnLspNode* integer(long long v) { return made(ZnLspNode::shareNumberNode(v)); }
inline ZnLspNode* nil() { return made(ZnLspNode::quickCreateNilNode()); }

struct ValueOp {
    static constexpr bool kTest = false;
};
struct TestOp {
    static constexpr bool kTest = true;
};

template <int N>
struct Arity {
    static constexpr int kArgs = N;
};

struct OpAdd : ValueOp, Arity<2> {
    static ZnLspNode* fast(ZnLspNode* a, ZnLspNode* b) {
        long long x, y;
        return intsOf(a, b, x, y) ? integer(wrapAdd(x, y)) : nullptr;
    }
};
struct OpSub : ValueOp, Arity<2> {
    static ZnLspNode* fast(ZnLspNode* a, ZnLspNode* b) {
        long long x, y;
        return intsOf(a, b, x, y) ? integer(wrapSub(x, y)) : nullptr;
    }
};
struct OpMul : ValueOp, Arity<2> {
    static ZnLspNode* fast(ZnLspNode* a, ZnLspNode* b) {
        long long x, y;
        return intsOf(a, b, x, y) ? integer(wrapMul(x, y)) : nullptr;
    }
};
// The remainder's sign follows the dividend; x rem -1 is 0 (also for the
// most negative x); a zero divisor is the handler's error.
struct OpRem : ValueOp, Arity<2> {
    static ZnLspNode* fast(ZnLspNode* a, ZnLspNode* b) {
        long long x, y;
        if (!intsOf(a, b, x, y) || y == 0) return nullptr;
        return integer(y == -1 ? 0 : x % y);
    }
};
template <int Step>
struct OpStep : ValueOp, Arity<1> {
    static ZnLspNode* fast(ZnLspNode* a, ZnLspNode* b) {
        long long x;
        return intOf(a, x) ? integer(wrapAdd(x, Step)) : nullptr;
    }
};

enum class Cmp { Eq, Ne, Lt, Gt, Le, Ge };
template <Cmp K>
struct OpCompare : TestOp, Arity<2> {
    static int test(ZnLspNode* a, ZnLspNode* b) {
        long long x, y;
        if (!intsOf(a, b, x, y)) return -1;
        switch (K) {
        case Cmp::Eq: return x == y;
        case Cmp::Ne: return x != y;
        case Cmp::Lt: return x < y;
        case Cmp::Gt: return x > y;
        case Cmp::Le: return x <= y;
        default: return x >= y;
        }
    }
};

// ZEROP and MINUSP compare the number as a double: for an integer that is
// the integer's own sign.
template <bool Minus>
struct OpSign : TestOp, Arity<1> {
    static int test(ZnLspNode* a, ZnLspNode* b) {
        long long x;
        if (intOf(a, x)) return Minus ? x < 0 : x == 0;
        if (a->type() != LSP_TYPE_REAL) return -1;
        double d = static_cast<const ZnLspRealNode*>(a)->value();
        return Minus ? d < 0.0 : d == 0.0;
    }
};

struct OpNull : TestOp, Arity<1> {
    static int test(ZnLspNode* a, ZnLspNode* b) { return falsy(a); }
};

// EQ compares values as `=` does; the cases settled without the general
// comparison.
struct OpEq : TestOp, Arity<2> {
    static int test(ZnLspNode* a, ZnLspNode* b) {
        long long x, y;
        if (intsOf(a, b, x, y)) return x == y;
        uint32_t t = a->type();
        if (t == LSP_TYPE_SYMBOL && a == b) return 1;
        if (t == LSP_TYPE_NIL) return falsy(b);
        return -1;
    }
};

struct OpCar : ValueOp, Arity<1> {
    static ZnLspNode* fast(ZnLspNode* a, ZnLspNode* b) {
        if (a->type() == LSP_TYPE_LIST) {
            const auto* l = static_cast<const ZnLspListNode*>(a);
            return l->length() ? l->item(0)->AddRef() : nil();
        }
        return a->type() == LSP_TYPE_NIL ? nil() : nullptr;
    }
};

// CDR of a dotted pair is its atom; of a longer list, a view of its tail.
struct OpCdr : ValueOp, Arity<1> {
    static ZnLspNode* fast(ZnLspNode* a, ZnLspNode* b) {
        if (a->type() == LSP_TYPE_LIST) {
            const auto* l = static_cast<const ZnLspListNode*>(a);
            size_t n = l->length();
            if (n == 3 && l->item(1)->IsDot()) return l->item(2)->AddRef();
            return n >= 2 ? made(l->tailFrom(1)) : nil();
        }
        return a->type() == LSP_TYPE_NIL ? nil() : nullptr;
    }
};

// CADR of a dotted pair (the CAR of its atom) is left to the handler.
struct OpCadr : ValueOp, Arity<1> {
    static ZnLspNode* fast(ZnLspNode* a, ZnLspNode* b) {
        if (a->type() == LSP_TYPE_LIST) {
            const auto* l = static_cast<const ZnLspListNode*>(a);
            size_t n = l->length();
            if (n == 3 && l->item(1)->IsDot()) return nullptr;
            return n >= 2 ? l->item(1)->AddRef() : nil();
        }
        return a->type() == LSP_TYPE_NIL ? nil() : nullptr;
    }
};

// CONS onto a list shares its storage, onto nil makes a list of one, onto
// an atom a dotted pair.
struct OpCons : ValueOp, Arity<2> {
    static ZnLspNode* fast(ZnLspNode* a, ZnLspNode* b) {
        if (b->type() == LSP_TYPE_LIST && !static_cast<const ZnLspListNode*>(b)->isEmptyList())
            return made(static_cast<const ZnLspListNode*>(b)->consFront(a->AddRef()));
        if (falsy(b)) {
            ZnLspNodePtrArray* one = ZnLspNodePtrArray::alloc_me();
            one->AddNode(a->AddRef());
            return made(ZnLspNode::createListNode(one));
        }
        return made(ZnLspNode::createDotPair(a->AddRef(), b->AddRef()));
    }
};

// NTH of a proper position: the element; a negative or non-integer index,
// nil or an atom for the list, and the dotted tail are the handler's.
struct OpNth : ValueOp, Arity<2> {
    static ZnLspNode* fast(ZnLspNode* a, ZnLspNode* b) {
        long long i;
        if (!intOf(a, i) || i < 0 || b->type() != LSP_TYPE_LIST) return nullptr;
        const auto* l = static_cast<const ZnLspListNode*>(b);
        if ((unsigned long long)i >= l->length()) return l->length() && !l->isDotted() ? nil() : nullptr;
        ZnLspNode* e = l->item(size_t(i));
        return e->IsDot() ? nullptr : e->AddRef();
    }
};

// + of three integers (the sum of a sum and a step, (+ e e 1)).
struct OpAdd3 {
    static ZnLspNode* fast(ZnLspNode* a, ZnLspNode* b, ZnLspNode* c) {
        long long x, y, z;
        if (!intsOf(a, b, x, y) || !intOf(c, z)) return nullptr;
        return integer(wrapAdd(wrapAdd(x, y), z));
    }
};

// --- Running a primitive node -------------------------------------------------------------

inline bool isLeaf(const ZnLspCode* k) { return k->kind == ZnLspCodeKind::Var || k->kind == ZnLspCodeKind::Const; }

// A variable's or literal's value, borrowed.
inline ZnLspNode* leaf(const ZnLspCode* k) { return k->kind == ZnLspCodeKind::Var ? k->sym->value() : k->form; }

// The value of an operand that is not a leaf; null (the failing form
// noted) on failure.
[[gnu::always_inline]] inline ZnLspNode* evaluated(const ZnLspCode* k, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNode* v = k->exec(k, env, err);
    if (__builtin_expect(v == nullptr, 0)) v = znCodeFailed(err, k->form, env);
    return v;
}

// An operand's value, owned; null (the failing form noted) on failure.
[[gnu::always_inline]] inline ZnLspNode* owned(const ZnLspCode* k, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (k->kind == ZnLspCodeKind::Var) return k->sym->value()->AddRef();
    if (k->kind == ZnLspCodeKind::Const) return k->form->AddRef();
    return evaluated(k, env, err);
}

// Whether the head still holds the built-in it named when compiled.
inline bool headHolds(const ZnLspCode* c) {
    ZnLspNode* fn = c->sym->value();
    return fn->type() == LSP_TYPE_EVALPARAMFUN && static_cast<ZnLspBuiltinFunctionNode*>(fn)->def() == c->def;
}

// The general call with the operands (references taken for the borrowed
// ones, `b` unused for one operand): the handler, or whatever the head
// holds now. Out of line, so that the fast path keeps its operands in
// registers.
template <int N, bool BorrowFirst, bool BorrowLast>
[[gnu::noinline]] ZnLspNode* fallback(const ZnLspCode* c, ZnLspNode* a, ZnLspNode* b, ZnLspEnv& env,
                                      ZnLspErrorObjectNode& err) {
    ZnLspArgument args;
    if constexpr (N == 1) {
        args.pushInPlace(BorrowLast ? a->AddRef() : a);
    } else {
        args.pushInPlace(BorrowFirst ? a->AddRef() : a);
        args.pushInPlace(BorrowLast ? b->AddRef() : b);
    }
    if constexpr (BorrowFirst && BorrowLast) {
        if (znStackExhausted(err)) return nullptr;
    }
    return znCallCodeHead(c, args, env, err);
}

template <class Op>
[[gnu::always_inline]] inline ZnLspNode* fastValue(ZnLspNode* a, ZnLspNode* b, ZnLspEnv& env) {
    if constexpr (Op::kTest) {
        int r = Op::test(a, b);
        if (r < 0) return nullptr;
        if (!r) return nil();
        if (ZnLspNode* t = env.quickGetTNode()) return t->AddRef();
        return made(ZnLspNode::quickCreateTNode(env));
    } else {
        return Op::fast(a, b);
    }
}

// The operands of a primitive node: the first read in place when
// `BorrowFirst` (every operand a leaf), the last when `BorrowLast` (it is a
// leaf: nothing runs after it is read); the others evaluated into
// references of their own. False on failure, with every reference taken
// dropped.
template <int N, bool BorrowFirst, bool BorrowLast>
[[gnu::always_inline]] inline bool operands(const ZnLspCode* c, ZnLspNode*& a, ZnLspNode*& b, ZnLspEnv& env,
                                            ZnLspErrorObjectNode& err) {
    if constexpr (!(BorrowFirst && BorrowLast)) {
        if (znStackExhausted(err)) return false;
    }
    ZnLspCode* const* kids = c->kids.data();
    b = nullptr;
    // A last operand not borrowed is no leaf.
    if constexpr (N == 1) {
        a = BorrowLast ? leaf(kids[0]) : evaluated(kids[0], env, err);
        return BorrowLast || a;
    } else {
        // Borrowing the last but not the first: the first is no leaf.
        a = BorrowFirst ? leaf(kids[0]) : BorrowLast ? evaluated(kids[0], env, err) : owned(kids[0], env, err);
        if (!BorrowFirst && !a) return false;
        b = BorrowLast ? leaf(kids[1]) : evaluated(kids[1], env, err);
        if (!BorrowLast && !b) {
            if (!BorrowFirst) a->Release();
            return false;
        }
        return true;
    }
}

// Drops the references the operands took.
template <int N, bool BorrowFirst, bool BorrowLast>
[[gnu::always_inline]] inline void drop(ZnLspNode* a, ZnLspNode* b) {
    if constexpr (N == 1) {
        if constexpr (!BorrowLast) a->Release();
    } else {
        if constexpr (!BorrowFirst) a->Release();
        if constexpr (!BorrowLast) b->Release();
    }
}

template <class Op, bool BorrowFirst, bool BorrowLast>
ZnLspNode* execPrim(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    constexpr int N = Op::kArgs;
    ZnLspNode *a, *b;
    if (!operands<N, BorrowFirst, BorrowLast>(c, a, b, env, err)) return nullptr;
    if (__builtin_expect(headHolds(c), 1)) {
        if constexpr (BorrowFirst && BorrowLast) {
            if (ZnLspNode* r = fastValue<Op>(a, b, env)) return r;
        } else if (ZnLspNode* r = fastValue<Op>(a, b, env)) {
            drop<N, BorrowFirst, BorrowLast>(a, b);
            return r;
        }
    }
    return fallback<N, BorrowFirst, BorrowLast>(c, a, b, env, err);
}

template <class Op, bool BorrowFirst, bool BorrowLast>
int testPrim(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    constexpr int N = Op::kArgs;
    ZnLspNode *a, *b;
    if (!operands<N, BorrowFirst, BorrowLast>(c, a, b, env, err)) return -1;
    if (__builtin_expect(headHolds(c), 1)) {
        int r = Op::test(a, b);
        if (r >= 0) {
            drop<N, BorrowFirst, BorrowLast>(a, b);
            return r;
        }
    }
    return znCodeTruth(fallback<N, BorrowFirst, BorrowLast>(c, a, b, env, err));
}

// A primitive of three operands, all variables or literals (read in
// place).
[[gnu::noinline]] ZnLspNode* fallback3(const ZnLspCode* c, ZnLspNode* a, ZnLspNode* b, ZnLspNode* d, ZnLspEnv& env,
                                       ZnLspErrorObjectNode& err) {
    ZnLspArgument args;
    args.pushInPlace(a->AddRef());
    args.pushInPlace(b->AddRef());
    args.pushInPlace(d->AddRef());
    if (znStackExhausted(err)) return nullptr;
    return znCallCodeHead(c, args, env, err);
}

template <class Op>
ZnLspNode* execPrim3(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspCode* const* kids = c->kids.data();
    ZnLspNode* a = leaf(kids[0]);
    ZnLspNode* b = leaf(kids[1]);
    ZnLspNode* d = leaf(kids[2]);
    if (__builtin_expect(headHolds(c), 1)) {
        if (ZnLspNode* r = Op::fast(a, b, d)) return r;
    }
    return fallback3(c, a, b, d, env, err);
}

// --- Assignments that reuse the variable's value -----------------------------------
// (setq v (1+ v)), (setq v (+ v k)), (setq v (cdr v)), (setq v (cons e v)):
// when v's value is held by v alone (count 1: no other variable, list,
// argument vector or loop holds it; the shared small integers, nil, T and
// the literals of a body are always held elsewhere too), the operation is
// done to that node itself and the node returned (SETQ then holds it twice,
// as it would the new one). Only a plain integer node of a result outside
// the shared range is rewritten (a result inside it must be the shared
// node), only a plain list view is moved. Anything else, the debugger's
// hooks on or the head rebound: the primitive's own routine.

inline bool plainInteger(const ZnLspNode* v) {
    return v->type() == LSP_TYPE_LONG && typeid(*v) == typeid(ZnLspLongNode);
}
inline bool plainList(const ZnLspNode* v) {
    return v->type() == LSP_TYPE_LIST && typeid(*v) == typeid(ZnLspListNode);
}
inline bool sharedRange(long long r) { return r >= znlsp_smallint::kMin && r <= znlsp_smallint::kMax; }

// Whether the node of integer `v` (held once) took `r` in place.
inline bool storeInteger(ZnLspNode* v, long long r) {
    if (sharedRange(r) || !plainInteger(v)) return false;
    static_cast<ZnLspLongNode*>(v)->assignInPlace(r);
    return true;
}

enum class InPlace { Inc, Dec, Add, Sub, Cdr, Cons };

// `Var`: the index of the variable's operand; the other operand, if any, a
// leaf read in place.
template <InPlace K, class Op, int Var>
ZnLspNode* execInPlace(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspCode* const* kids = c->kids.data();
    ZnLspNode* v = kids[Var]->sym->value();
    if (__builtin_expect(v->refCount() == 1 && g_znDebugHooks == 0 && headHolds(c), 1)) {
        bool done = false;
        if constexpr (K == InPlace::Cdr) {
            done = plainList(v) && static_cast<ZnLspListNode*>(v)->advanceInPlace();
        } else if constexpr (K == InPlace::Cons) {
            ZnLspNode* e = leaf(kids[0]);
            done = e != v && plainList(v) && static_cast<ZnLspListNode*>(v)->consInPlace(e);
        } else {
            long long x, y = 0;
            constexpr bool step = K == InPlace::Inc || K == InPlace::Dec;
            if (intOf(v, x) && (step || intOf(leaf(kids[1 - Var]), y))) {
                if constexpr (step) done = storeInteger(v, wrapAdd(x, K == InPlace::Inc ? 1 : -1));
                else if constexpr (K == InPlace::Add) done = storeInteger(v, wrapAdd(x, y));
                else done = storeInteger(v, wrapSub(x, y));
            }
        }
        if (done) return v->AddRef();
    }
    return execPrim<Op, true, true>(c, env, err);
}
// (setq v (+ v e)), (+ e v), (- v e) with e any expression: the operands
// in the primitive's order, v's value held across e's evaluation (so that
// it can be neither freed nor replaced unseen: if e's code assigns v, v no
// longer holds the node, or the node is held twice, and the general way is
// taken).
template <InPlace K, class Op, int Var>
ZnLspNode* execInPlaceOf(const ZnLspCode* c, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znStackExhausted(err)) return nullptr;
    ZnLspCode* const* kids = c->kids.data();
    ZnLspSymbolNode* sym = kids[Var]->sym;
    ZnLspNode *a, *b;
    if constexpr (Var == 0) {
        a = sym->value()->AddRef();
        if (!(b = evaluated(kids[1], env, err))) {
            a->Release();
            return nullptr;
        }
        ZnLspNode* v = a;
        if (v->refCount() == 2 && sym->value() == v && g_znDebugHooks == 0 && headHolds(c)) {
            long long x, y;
            if (intsOf(v, b, x, y) && storeInteger(v, K == InPlace::Add ? wrapAdd(x, y) : wrapSub(x, y))) {
                b->Release();
                return v;   // the reference taken above
            }
        }
        if (headHolds(c))
            if (ZnLspNode* r = Op::fast(a, b)) {
                a->Release();
                b->Release();
                return r;
            }
        return fallback<2, false, false>(c, a, b, env, err);
    } else {
        if (!(a = evaluated(kids[0], env, err))) return nullptr;
        ZnLspNode* v = b = sym->value();
        if (v->refCount() == 1 && g_znDebugHooks == 0 && headHolds(c)) {
            long long x, y;
            if (intsOf(a, v, x, y) && storeInteger(v, wrapAdd(x, y))) {
                a->Release();
                return v->AddRef();
            }
        }
        if (headHolds(c))
            if (ZnLspNode* r = Op::fast(a, b)) {
                a->Release();
                return r;
            }
        return fallback<2, false, true>(c, a, b, env, err);
    }
}

// Chooses the routines of the operand shape: all leaves, the last one a
// leaf, or neither.
template <class Op>
void bind(ZnLspCode& c) {
    bool lastLeaf = isLeaf(c.kids.back());
    bool allLeaves = lastLeaf && isLeaf(c.kids.front());
    if (allLeaves) {
        c.exec = execPrim<Op, true, true>;
        if constexpr (Op::kTest) c.test = testPrim<Op, true, true>;
    } else if (lastLeaf && Op::kArgs == 2) {
        c.exec = execPrim<Op, false, true>;
        if constexpr (Op::kTest) c.test = testPrim<Op, false, true>;
    } else {
        c.exec = execPrim<Op, false, false>;
        if constexpr (Op::kTest) c.test = testPrim<Op, false, false>;
    }
}
}  // namespace

bool znBindInPlace(ZnLspCode& c, const ZnLspSymbolNode* target) {
    if (c.kind != ZnLspCodeKind::Call || !c.sym) return false;
    size_t n = c.kids.size();
    auto isTarget = [&](size_t i) { return c.kids[i]->kind == ZnLspCodeKind::Var && c.kids[i]->sym == target; };
    ZnLspPrim prim = znPrimitiveFor(c.def, n);
    if (n == 2 && (prim == ZnLspPrim::Add || prim == ZnLspPrim::Sub) && !(isLeaf(c.kids[0]) && isLeaf(c.kids[1]))) {
        // The other operand an expression.
        if (isTarget(0)) {
            c.exec = prim == ZnLspPrim::Add ? execInPlaceOf<InPlace::Add, OpAdd, 0> : execInPlaceOf<InPlace::Sub, OpSub, 0>;
            return true;
        }
        if (prim == ZnLspPrim::Add && isTarget(1)) {
            c.exec = execInPlaceOf<InPlace::Add, OpAdd, 1>;
            return true;
        }
        return false;
    }
    for (const ZnLspCode* k : c.kids)
        if (!isLeaf(k)) return false;
    switch (prim) {
    case ZnLspPrim::Inc:
        if (!isTarget(0)) return false;
        c.exec = execInPlace<InPlace::Inc, OpStep<1>, 0>;
        return true;
    case ZnLspPrim::Dec:
        if (!isTarget(0)) return false;
        c.exec = execInPlace<InPlace::Dec, OpStep<-1>, 0>;
        return true;
    case ZnLspPrim::Add:
        if (isTarget(0)) c.exec = execInPlace<InPlace::Add, OpAdd, 0>;
        else if (isTarget(1)) c.exec = execInPlace<InPlace::Add, OpAdd, 1>;
        else return false;
        return true;
    case ZnLspPrim::Sub:
        if (!isTarget(0)) return false;
        c.exec = execInPlace<InPlace::Sub, OpSub, 0>;
        return true;
    case ZnLspPrim::Cdr:
        if (!isTarget(0)) return false;
        c.exec = execInPlace<InPlace::Cdr, OpCdr, 0>;
        return true;
    case ZnLspPrim::Cons:
        if (!isTarget(1) || isTarget(0)) return false;
        c.exec = execInPlace<InPlace::Cons, OpCons, 1>;
        return true;
    default: return false;
    }
}

bool znBindPrimitive(ZnLspCode& c) {
    switch (znPrimitiveFor(c.def, c.kids.size())) {
    case ZnLspPrim::None: return false;
    case ZnLspPrim::Add: bind<OpAdd>(c); break;
    case ZnLspPrim::Sub: bind<OpSub>(c); break;
    case ZnLspPrim::Mul: bind<OpMul>(c); break;
    case ZnLspPrim::Rem: bind<OpRem>(c); break;
    case ZnLspPrim::NumEq: bind<OpCompare<Cmp::Eq>>(c); break;
    case ZnLspPrim::NumNe: bind<OpCompare<Cmp::Ne>>(c); break;
    case ZnLspPrim::Lt: bind<OpCompare<Cmp::Lt>>(c); break;
    case ZnLspPrim::Gt: bind<OpCompare<Cmp::Gt>>(c); break;
    case ZnLspPrim::Le: bind<OpCompare<Cmp::Le>>(c); break;
    case ZnLspPrim::Ge: bind<OpCompare<Cmp::Ge>>(c); break;
    case ZnLspPrim::Inc: bind<OpStep<1>>(c); break;
    case ZnLspPrim::Dec: bind<OpStep<-1>>(c); break;
    case ZnLspPrim::Zerop: bind<OpSign<false>>(c); break;
    case ZnLspPrim::Minusp: bind<OpSign<true>>(c); break;
    case ZnLspPrim::Null: bind<OpNull>(c); break;
    case ZnLspPrim::Eq: bind<OpEq>(c); break;
    case ZnLspPrim::Car: bind<OpCar>(c); break;
    case ZnLspPrim::Cdr: bind<OpCdr>(c); break;
    case ZnLspPrim::Cadr: bind<OpCadr>(c); break;
    case ZnLspPrim::Cons: bind<OpCons>(c); break;
    case ZnLspPrim::Nth: bind<OpNth>(c); break;
    case ZnLspPrim::Add3:
        // Only of leaves: any other shape takes the general call.
        for (const ZnLspCode* k : c.kids)
            if (!isLeaf(k)) return false;
        c.exec = execPrim3<OpAdd3>;
        break;
    }
    return true;
}
