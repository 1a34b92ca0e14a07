// The list built-ins: access (CAR, CDR and their compositions, NTH, LAST),
// construction (CONS, LIST, APPEND, VL-LIST*), searching, the functions that
// apply a function to elements (MAPCAR, VL-SOME, VL-REMOVE-IF, ...) and
// sorting.
//
// Lists are views over shared storage: results that are a tail of an
// argument are new views of it (O(1)), CONS prepends into the storage's
// front when it can and APPEND appends at its back, so the usual building
// loops stay linear. Elements are shared between lists, never copied.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "jdads.h"
#include "znlspbuiltin.h"
#include "znlspcompiled.h"

namespace {

// --- Helpers ----------------------------------------------------------------------

// A new array holding the given number of null slots.
ZnLspNodePtrArray* newArray(size_t n) {
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    a->resize(n);
    return a;
}

// Owner of an array being filled: frees it (and what it holds) unless it
// has been handed over.
class ArrayBuilder {
public:
    ArrayBuilder() : m_array(ZnLspNodePtrArray::alloc_me()) {}
    ~ArrayBuilder() { ZnLspNodePtrArray::FreeNodesArray(m_array); }
    ArrayBuilder(const ArrayBuilder&) = delete;
    ArrayBuilder& operator=(const ArrayBuilder&) = delete;
    void add(ZnLspNode* node) { m_array->AddNode(node); }
    size_t size() const { return m_array->arrayLength(); }
    ZnLspNodePtrArray* array() const { return m_array; }
    // The list of the elements, or nil when there is none.
    ZnLspNode* toList() { return ZnLspNode::createListNilNode(std::exchange(m_array, nullptr)); }

private:
    ZnLspNodePtrArray* m_array;
};

// The printed atom after the dot of a dotted list.
std::string dottedTail(const ZnLspListNode* l) { return znPrinted(l->lastItem()); }

// Whether element `a` is EQUAL to `b`; errors of the comparison count as no
// match.
bool isEqual(const ZnLspNode* a, const ZnLspNode* b) {
    int quick = znQuickEqual(a, b);
    if (quick >= 0) return quick;
    ZnLspErrorObjectNode quiet;
    return a->Compare(CMP_EQUAL, b, quiet, 0.0);
}

// The list view of a list-or-nil value: null for nil and the empty list.
const ZnLspListNode* nonEmpty(const ZnLspNode* n) {
    const ZnLspListNode* l = asList(n);
    return l && l->length() ? l : nullptr;
}

// --- CAR, CDR and their compositions -------------------------------------------------

// The magic of a composition: its A/D letters read from right to left, two
// bits each (1 = CAR, 2 = CDR), the first step in the lowest bits.
constexpr int cxrMagic(const char* name) {
    int len = 0;
    while (name[len]) ++len;
    int magic = 0;
    // name is C[AD]+R: letters 1 .. len-2, applied from the right.
    for (int k = 1; k <= len - 2; ++k) magic = (magic << 2) | (name[k] == 'A' ? 1 : 2);
    return magic;
}

// Applies the steps to a cursor (a node and an offset into it when it is a
// list), so that no intermediate list is made.
ZnLspNode* fnCxr(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err, int magic) {
    const ZnLspNode* node = args.getArgEx(0);
    if (magic <= 2) {
        // CAR and CDR themselves.
        ZnLspNode* r = magic == 1 ? znCarOf(node) : znCdrOf(node);
        if (!r) err.SetTypeErr(TE_CONSP, node);
        return r;
    }
    size_t off = 0;
    for (int m = magic; m; m >>= 2) {
        if (node->IsLspFalse()) return znNil();
        const ZnLspListNode* l = asList(node);
        if (!l) {
            err.SetTypeErr(TE_CONSP, node);
            return nullptr;
        }
        size_t rest = l->length() - off;
        if ((m & 3) == 1) {
            node = off ? l->item(off) : l->head();
            off = 0;
        } else if (rest == 3 && l->item(off + 1)->IsDot()) {
            node = l->item(off + 2);
            off = 0;
        } else if (rest >= 2) {
            ++off;
        } else {
            return znNil();
        }
    }
    if (off) return static_cast<const ZnLspListNode*>(node)->tailFrom(off);
    return const_cast<ZnLspNode*>(node)->AddRef();
}

// --- Construction --------------------------------------------------------------------

// CONS: both arguments are taken over.
ZnLspNode* fnCons(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode&) {
    ZnLspNode* second = args.getArgEx(1);
    if (const ZnLspListNode* l = nonEmpty(second)) return l->consFront(args.TakeArg(0));
    if (second->IsLspFalse()) {
        ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
        a->reserve(1);
        a->AddNode(args.TakeArg(0));
        return ZnLspNode::createListNode(a);
    }
    ZnLspNode* car = args.TakeArg(0);
    return ZnLspNode::createDotPair(car, args.TakeArg(1));
}

ZnLspNode* fnList(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode&) {
    size_t n = args.ArgCount();
    if (!n) return znNil();
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    a->reserve(n);
    for (size_t i = 0; i < n; ++i) a->AddNode(args.TakeArg(i));
    return ZnLspNode::createListNode(a);
}

// APPEND: the first non-empty list is taken over and the others are
// appended to it. A dotted list can only come last: anything appended to it
// is refused as an improper list.
ZnLspNode* fnAppend(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    size_t n = args.ArgCount();
    size_t last = n;
    for (size_t i = 0; i < n; ++i) {
        const ZnLspNode* a = args.getArgEx(i);
        if (a->IsLspFalse()) continue;
        if (!a->isListp(false, &err)) return nullptr;
        last = i;
    }
    if (last == n) return znNil();
    ZnLspNodeRef result;
    for (size_t i = 0; i <= last; ++i) {
        const ZnLspListNode* l = nonEmpty(args.getArgEx(i));
        if (!l) continue;
        if (i < last && !l->isListp(true, &err)) return nullptr;
        if (!result) result.reset(args.TakeArg(i));
        else result.reset(static_cast<ZnLspListNode*>(result.get())->appendList(l));
    }
    return result.release();
}

// VL-LIST*: the last argument becomes the tail (its elements, nothing for
// nil, or the cdr of a dotted list for an atom).
ZnLspNode* fnListStar(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode&) {
    size_t n = args.ArgCount();
    if (n == 1) return args.TakeArg(0);
    ArrayBuilder b;
    for (size_t i = 0; i + 1 < n; ++i) b.add(args.TakeArg(i));
    ZnLspNode* tail = args.getArgEx(n - 1);
    if (const ZnLspListNode* l = nonEmpty(tail)) {
        for (size_t i = 0; i < l->length(); ++i) b.add(l->item(i)->AddRef());
    } else if (!tail->IsLspFalse()) {
        b.add(ZnLspNode::quickCreateDotNode());
        b.add(args.TakeArg(n - 1));
    }
    return b.toList();
}

// --- Access and measure ------------------------------------------------------------------

ZnLspNode* fnLast(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    if (!znArgList(args, 0, l, err, false)) return nullptr;
    if (!l) return znNil();
    if (l->isDotted()) return znFail(err, ERR_LIST, dottedTail(l));
    return l->lastItem()->AddRef();
}

ZnLspNode* fnLength(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    if (!znArgList(args, 0, l, err)) return nullptr;
    return znInt(l ? (long long)l->length() : 0);
}

ZnLspNode* fnListp(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    const ZnLspNode* a = args.getArgEx(0);
    return znBool(env, a->IsNil() || a->IsList());
}

ZnLspNode* fnConsp(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    return znBool(env, nonEmpty(args.getArgEx(0)) != nullptr);
}

ZnLspNode* fnListLength(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    if (!znArgList(args, 0, l, err, false)) return nullptr;
    if (!l) return znInt(0);
    if (l->isDotted()) return znNil();
    return znInt((long long)l->length());
}

// "列表错误: " and a printed value as a whole message (error -1).
ZnLspNode* listMessage(ZnLspErrorObjectNode& err, const std::string& printed) {
    err.SetCodeMessage(ERR_LIST, JdString::fromUtf8(printed.c_str(), printed.size()));
    return nullptr;
}

ZnLspNode* fnNth(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long index;
    if (!znArgInt(args, 0, index, err)) return nullptr;
    const ZnLspListNode* l = nonEmpty(args.getArgEx(1));
    if (!l) {
        err.SetTypeErr(TE_CONSP, args.getArgEx(1));
        return nullptr;
    }
    if (index < 0) return znFail(err, ERR_BAD_ARG_VALUE, znMessageUtf8(MSG_NON_NEGATIVE, std::to_string(index)));
    bool dotted = l->isDotted();
    if ((unsigned long long)index >= l->length()) {
        if (dotted) return listMessage(err, dottedTail(l));
        return znNil();
    }
    ZnLspNode* e = l->item(size_t(index));
    if (e->IsDot()) return listMessage(err, dottedTail(l));
    return e->AddRef();
}

ZnLspNode* fnReverse(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    if (!znArgList(args, 0, l, err)) return nullptr;
    if (!l) return znNil();
    size_t n = l->length();
    if (!n) return znNil();
    // One pass over the source's runs, each element written once into
    // exactly sized slots.
    ZnLspNodePtrArray* r = newArray(n);
    size_t k = n;
    l->scan([&](ZnLspNode* e) {
        r->setItemAt(--k, e->AddRef());
        return true;
    });
    return ZnLspNode::createListNode(r);
}

// --- Searching --------------------------------------------------------------------------

// MEMBER: the tail from the first element EQUAL to the item.
ZnLspNode* fnMember(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspNode* item = args.getArgEx(0);
    ZnLspNode* a = args.getArgEx(1);
    if (!a->isListNilp(&err)) return nullptr;
    const ZnLspListNode* l = nonEmpty(a);
    if (!l) return znNil();
    for (size_t i = 0; i < l->length(); ++i) {
        const ZnLspNode* e = l->item(i);
        if (e->IsDot()) {
            err.SetTypeErr(TE_CONSP, l->item(i + 1));
            return nullptr;
        }
        if (isEqual(e, item)) return l->tailFrom(i);
    }
    return znNil();
}

// SUBST: top-level elements EQUAL to old are replaced by new.
ZnLspNode* fnSubst(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspNode* repl = args.getArgEx(0);
    const ZnLspNode* old = args.getArgEx(1);
    ZnLspNode* a = args.getArgEx(2);
    if (a->IsLspFalse()) return znNil();
    const ZnLspListNode* l = asList(a);
    if (!l) {
        err.SetTypeErr(TE_CONSP, a);
        return nullptr;
    }
    size_t n = l->length();
    ZnLspNodePtrArray* r = newArray(n);
    for (size_t i = 0; i < n; ++i) {
        ZnLspNode* e = l->item(i);
        r->SetItem(i, (!e->IsDot() && isEqual(e, old) ? repl : e)->AddRef());
    }
    // A replaced cdr may be nil or a list: keep the dotted form canonical.
    LxxCheckArray(r);
    return ZnLspNode::createListNilNode(r);
}

// ASSOC: the first element that is a list whose first element is EQUAL to
// the key. The walk is the inner loop of every table look-up, so the key's
// kind is decided once and each kind gets its own loop over the storage's
// runs (see assocWalk): an integer key compares integer heads directly, a
// string key compares string heads' bytes, a symbol key compares symbol
// heads by identity or name; every other pairing goes through the general
// EQUAL, so the answers are those of EQUAL throughout.

// Walks the elements calling `match(head, pair)` on the first element of
// each non-empty list element; stops at a dot (a dotted alist). Returns the
// matching element, or null with `stop` the index where the walk ended.
template <class Match>
ZnLspNode* assocWalk(const ZnLspListNode* l, Match&& match, size_t& stop) {
    ZnLspNode* found = nullptr;
    stop = l->scan([&](ZnLspNode* e) {
        uint32_t t = e->type();
        if (t == LSP_TYPE_LIST) {
            const ZnLspNode* head = static_cast<const ZnLspListNode*>(e)->head();
            if (head && match(head)) {
                found = e;
                return false;
            }
            return true;
        }
        return t != LSP_TYPE_DOT;
    });
    return found;
}

ZnLspNode* fnAssoc(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspNode* key = args.getArgEx(0);
    const ZnLspListNode* l;
    if (!znArgList(args, 1, l, err, false)) return nullptr;
    if (!l) return znNil();
    size_t stop = 0;
    ZnLspNode* found;
    const uint32_t kt = key->type();
    if (kt == LSP_TYPE_SHORT || kt == LSP_TYPE_LONG) {
        // Only integers of its value (and reals, which the general
        // comparison decides) can be EQUAL to an integer.
        const long long k = kt == LSP_TYPE_SHORT ? static_cast<const ZnLspShortNode*>(key)->value()
                                                 : static_cast<const ZnLspLongNode*>(key)->value();
        found = assocWalk(l, [&](const ZnLspNode* head) {
            const uint32_t t = head->type();
            if (t == LSP_TYPE_SHORT) return static_cast<const ZnLspShortNode*>(head)->value() == k;
            if (t == LSP_TYPE_LONG) return static_cast<const ZnLspLongNode*>(head)->value() == k;
            return t == LSP_TYPE_REAL && isEqual(head, key);
        }, stop);
    } else if (kt == LSP_TYPE_STRING) {
        // Strings compare as strcmp of their bytes does.
        const char* k = static_cast<const ZnLspStringNode*>(key)->text().c_str();
        found = assocWalk(l, [&](const ZnLspNode* head) {
            if (head->type() == LSP_TYPE_STRING)
                return std::strcmp(static_cast<const ZnLspStringNode*>(head)->text().c_str(), k) == 0;
            return isEqual(head, key);
        }, stop);
    } else if (kt == LSP_TYPE_SYMBOL) {
        const ZnLspString& k = static_cast<const ZnLspSymbolNode*>(key)->SymbolName();
        found = assocWalk(l, [&](const ZnLspNode* head) {
            if (head == key) return true;
            if (head->type() == LSP_TYPE_SYMBOL) return static_cast<const ZnLspSymbolNode*>(head)->SymbolName() == k;
            return isEqual(head, key);
        }, stop);
    } else {
        found = assocWalk(l, [&](const ZnLspNode* head) { return isEqual(head, key); }, stop);
    }
    if (found) return found->AddRef();
    if (stop < l->length()) return listMessage(err, znPrinted(l->item(stop + 1)));
    return znNil();
}

ZnLspNode* fnPosition(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspNode* item = args.getArgEx(0);
    const ZnLspListNode* l;
    if (!znArgList(args, 1, l, err, false)) return nullptr;
    if (!l) return znNil();
    for (size_t i = 0; i < l->length(); ++i) {
        const ZnLspNode* e = l->item(i);
        if (e->IsDot()) return znFail(err, ERR_LIST, znPrinted(l->item(i + 1)));
        if (isEqual(e, item)) return znInt((long long)i);
    }
    return znNil();
}

ZnLspNode* fnRemove(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspNode* item = args.getArgEx(0);
    const ZnLspListNode* l;
    if (!znArgList(args, 1, l, err)) return nullptr;
    if (!l) return znNil();
    ArrayBuilder b;
    for (size_t i = 0; i < l->length(); ++i)
        if (!isEqual(l->item(i), item)) b.add(l->item(i)->AddRef());
    return b.toList();
}

// --- Function arguments ---------------------------------------------------------------------

// A function argument resolved once for all element calls: a function to
// apply, or (MAPCAR only) the symbol of a special form. A function's
// compiled body, once it has one, is held for the loop's further calls
// (ZnLspRepeatedCall).
struct Callee {
    ZnLspNodeRef fn;
    ZnLspNode* special = nullptr;   // borrowed from the arguments
    ZnLspNodeRef quote;             // the QUOTE symbol, for special forms
    std::optional<ZnLspRepeatedCall> repeated;   // made at the first call
    ZnLspErrorObjectNode callErr;                // the calls' private object, clear between calls

    // Calls the function with the arguments on a private error object,
    // which is copied to `err` when the call fails.
    ZnLspNode* call(ZnLspArgument& callArgs, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
        if (!special) {
            std::vector<ZnLspNode*> argv(callArgs.ArgCount());
            for (size_t i = 0; i < argv.size(); ++i) argv[i] = callArgs.getArgEx(i);
            return call(argv.data(), argv.size(), env, err);
        }
        ZnLspErrorObjectNode callErr;
        ZnLspNode* r = callSpecial(callArgs, env, callErr);
        if (!r) err = callErr;
        return r;
    }

    // The same with borrowed arguments.
    ZnLspNode* call(ZnLspNode* const* argv, size_t argc, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
        if (special) {
            ZnLspArgument callArgs;
            for (size_t i = 0; i < argc; ++i) callArgs.PushArg(argv[i]->AddRef());
            return call(callArgs, env, err);
        }
        if (!repeated) repeated.emplace(fn.get());
        ZnLspNode* r = repeated->call(argv, argc, env, callErr);
        if (!r) {
            err = callErr;
            callErr = ZnLspErrorObjectNode();
        } else if (__builtin_expect(callErr.isNodeInError() || callErr.isProcErrInList(), 0)) {
            // A failure caught inside the call leaves no trace for the next
            // (a value comes with the object OK, which clears the rest).
            callErr = ZnLspErrorObjectNode();
        }
        return r;
    }

    // A special form is called as the form (symbol (QUOTE e1) (QUOTE e2) ...).
    ZnLspNode* callSpecial(ZnLspArgument& callArgs, ZnLspEnv& env, ZnLspErrorObjectNode& callErr) {
        ZnLspNodePtrArray* form = newArray(callArgs.ArgCount() + 1);
        form->SetItem(0, special->AddRef());
        for (size_t i = 0; i < callArgs.ArgCount(); ++i) {
            ZnLspNodePtrArray* q = newArray(2);
            q->SetItem(0, quote->AddRef());
            q->SetItem(1, callArgs.TakeArg(i));
            form->SetItem(i + 1, ZnLspNode::createListNode(q));
        }
        ZnLspNodeRef formNode(ZnLspNode::createListNode(form));
        return formNode->eval(env, callErr);
    }

    // Calls a one-argument predicate on an element; null when it fails.
    ZnLspNode* call1(ZnLspNode* element, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
        return call(&element, 1, env, err);
    }
};

// Resolves a function argument. A symbol naming a special form is refused
// ("排序函数错误: ") except by MAPCAR, which calls it as a form. Symbols and
// lists (lambda forms) are evaluated; a function value other than a list
// (what LAMBDA and FUNCTION give) is taken as it is.
bool resolveFunction(ZnLspNode* arg, bool forMapcar, Callee& callee, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (env.checkRefFun(arg)) {
        if (!forMapcar) {
            znFail(err, MSG_SORT_FUNCTION, znPrinted(arg));
            return false;
        }
        callee.special = arg;
        callee.quote.reset(env.regainSymbolNode("QUOTE"));
        return true;
    }
    if (arg->IsFunctionObject() && !arg->IsList()) {
        callee.fn = ZnLspNodeRef::share(arg);
    } else if (arg->IsSymbolNode() || (arg->IsList() && !arg->IsLspFalse())) {
        callee.fn.reset(arg->eval(env, err));
        if (!callee.fn) return false;
        if (callee.fn->IsLspFalse() && forMapcar) {
            err.SetCodeMessage(ERR_NO_FUNCTION, JdString(L"nil"));
            return false;
        }
    }
    if (!callee.fn || !callee.fn->IsFunctionObject() || callee.fn->IsLspFalse()) {
        znFail(err, ERR_BAD_FUNCTION, znPrinted(arg));
        return false;
    }
    if (callee.fn->IsRefParam()) {
        znFail(err, MSG_SPECIAL_FORM, znPrinted(callee.fn.get()));
        return false;
    }
    return true;
}

ZnLspNode* fnMapcar(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    size_t nLists = args.ArgCount() - 1;
    size_t count = SIZE_MAX;
    for (size_t k = 1; k <= nLists; ++k) {
        ZnLspNode* a = args.getArgEx(k);
        if (a->IsLspFalse()) return znNil();
        if (!a->isListp(true, &err)) return nullptr;
        count = std::min(count, static_cast<const ZnLspListNode*>(a)->length());
    }
    Callee callee;
    if (!resolveFunction(args.getArgEx(0), true, callee, env, err)) return nullptr;
    // The lists, and each call's elements (borrowed: the lists hold them).
    std::vector<const ZnLspListNode*> lists(nLists);
    for (size_t k = 0; k < nLists; ++k) lists[k] = asList(args.getArgEx(k + 1));
    std::vector<ZnLspNode*> callArgs(nLists);
    // The result's places made at once (null until filled; a failure part
    // way frees what was filled).
    ArrayBuilder b;
    b.array()->resize(count);
    for (size_t i = 0; i < count; ++i) {
        for (size_t k = 0; k < nLists; ++k) callArgs[k] = lists[k]->item(i);
        ZnLspNode* r = callee.call(callArgs.data(), nLists, env, err);
        if (!r) return nullptr;
        b.array()->SetItem(i, r);
    }
    return b.toList();
}

// VL-SOME / VL-EVERY (magic: 1 for VL-EVERY).
ZnLspNode* fnSomeEvery(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, int every) {
    size_t nLists = args.ArgCount() - 1;
    for (size_t k = 1; k <= nLists; ++k)
        if (args.getArgEx(k)->IsLspFalse()) return znBool(env, every);
    Callee callee;
    if (!resolveFunction(args.getArgEx(0), false, callee, env, err)) return nullptr;
    size_t count = SIZE_MAX;
    for (size_t k = 1; k <= nLists; ++k) {
        if (!args.getArgEx(k)->isListp(true, &err)) return nullptr;
        count = std::min(count, asList(args.getArgEx(k))->length());
    }
    std::vector<ZnLspNode*> callArgs(nLists);
    for (size_t i = 0; i < count; ++i) {
        for (size_t k = 1; k <= nLists; ++k) callArgs[k - 1] = asList(args.getArgEx(k))->item(i);
        ZnLspNodeRef r(callee.call(callArgs.data(), nLists, env, err));
        if (!r) return nullptr;
        if (every && r->IsLspFalse()) return znNil();
        if (!every && !r->IsLspFalse()) return r.release();
    }
    return znBool(env, every);
}

// VL-REMOVE-IF / VL-REMOVE-IF-NOT (magic: 1 keeps the elements for which
// the predicate holds).
ZnLspNode* fnRemoveIf(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, int keepTrue) {
    if (args.getArgEx(1)->IsLspFalse()) return znNil();
    Callee callee;
    if (!resolveFunction(args.getArgEx(0), false, callee, env, err)) return nullptr;
    const ZnLspListNode* l;
    if (!znArgList(args, 1, l, err)) return nullptr;
    ArrayBuilder b;
    for (size_t i = 0; i < l->length(); ++i) {
        ZnLspNodeRef r(callee.call1(l->item(i), env, err));
        if (!r) return nullptr;
        if (r->IsLspFalse() != bool(keepTrue)) b.add(l->item(i)->AddRef());
    }
    return b.toList();
}

// VL-MEMBER-IF / VL-MEMBER-IF-NOT (magic: 1 stops where the predicate
// holds): the tail from that element.
ZnLspNode* fnMemberIf(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, int stopTrue) {
    if (args.getArgEx(1)->IsLspFalse()) return znNil();
    Callee callee;
    if (!resolveFunction(args.getArgEx(0), false, callee, env, err)) return nullptr;
    const ZnLspListNode* l;
    if (!znArgList(args, 1, l, err)) return nullptr;
    for (size_t i = 0; i < l->length(); ++i) {
        ZnLspNodeRef r(callee.call1(l->item(i), env, err));
        if (!r) return nullptr;
        if (r->IsLspFalse() != bool(stopTrue)) return l->tailFrom(i);
    }
    return znNil();
}

// --- Sorting ----------------------------------------------------------------------------------

// The user's ordering of two elements. After a failing call every later
// question is answered "does not sort first" and the error is kept.
class UserOrder {
public:
    UserOrder(Callee& callee, ZnLspEnv& env) : m_callee(callee), m_env(env) {
        // Sorting with the built-in < or > (the usual case) orders two
        // numbers without calling it: the built-in's answer for numbers,
        // without an argument vector, a call and a T or nil per step. Any
        // other pair still goes through the call, errors included.
        if (callee.special) return;
        const auto* builtin = dynamic_cast<const ZnLspBuiltinFunctionNode*>(callee.fn.get());
        const ZnLspBuiltinDef* def = builtin ? builtin->def() : nullptr;
        if (!def || def->special || !def->magicFn) return;
        if ((def->magic == CMP_LT && std::strcmp(def->name, "<") == 0) ||
            (def->magic == CMP_GT && std::strcmp(def->name, ">") == 0))
            m_numberOrder = def->magic;
    }
    bool before(ZnLspNode* a, ZnLspNode* b) {
        if (m_failed) return false;
        ZnLspNumber x, y;
        if (m_numberOrder >= 0 && a->isNumberp(x, nullptr) && b->isNumberp(y, nullptr)) {
            if (x.isInt && y.isInt) return m_numberOrder == CMP_LT ? x.i < y.i : x.i > y.i;
            return m_numberOrder == CMP_LT ? x.d < y.d : x.d > y.d;
        }
        ZnLspNode* const pair[2] = {a, b};
        ZnLspNodeRef r(m_callee.call(pair, 2, m_env, m_err));
        if (!r) {
            m_failed = true;
            return false;
        }
        return !r->IsLspFalse();
    }
    bool failed() const { return m_failed; }
    const ZnLspErrorObjectNode& error() const { return m_err; }

private:
    Callee& m_callee;
    ZnLspEnv& m_env;
    ZnLspErrorObjectNode m_err;
    bool m_failed = false;
    int m_numberOrder = -1;   // CMP_LT or CMP_GT when numbers are ordered directly
};

// Stable top-down merge sort of v[lo, hi) using tmp as scratch: an element
// of the right run goes first only when it sorts before the left one.
void mergeSort(std::vector<ZnLspNode*>& v, std::vector<ZnLspNode*>& tmp, size_t lo, size_t hi, UserOrder& order) {
    if (hi - lo < 2) return;
    size_t mid = lo + (hi - lo) / 2;
    mergeSort(v, tmp, lo, mid, order);
    mergeSort(v, tmp, mid, hi, order);
    size_t i = lo, j = mid, k = lo;
    while (i < mid && j < hi) tmp[k++] = order.before(v[j], v[i]) ? v[j++] : v[i++];
    while (i < mid) tmp[k++] = v[i++];
    while (j < hi) tmp[k++] = v[j++];
    std::copy(tmp.begin() + ptrdiff_t(lo), tmp.begin() + ptrdiff_t(hi), v.begin() + ptrdiff_t(lo));
}

// VL-SORT list function: sorted, with duplicates removed (reals excepted).
ZnLspNode* fnSort(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNode* a = args.getArgEx(0);
    if (a->IsLspFalse()) return znNil();
    Callee callee;
    if (!resolveFunction(args.getArgEx(1), false, callee, env, err)) return nullptr;
    if (!a->isListp(true, &err)) return nullptr;
    const ZnLspListNode* l = static_cast<const ZnLspListNode*>(a);
    std::vector<ZnLspNode*> v(l->length());
    for (size_t i = 0; i < v.size(); ++i) v[i] = l->item(i);
    std::vector<ZnLspNode*> tmp(v.size());
    UserOrder order(callee, env);
    mergeSort(v, tmp, 0, v.size(), order);
    if (order.failed()) {
        err = order.error();
        return nullptr;
    }
    ArrayBuilder b;
    const ZnLspNode* placed = nullptr;
    for (ZnLspNode* e : v) {
        ZnLspErrorObjectNode quiet;
        if (placed && e->type() != LSP_TYPE_REAL && !e->Compare(CMP_NE, placed, quiet, 0.0)) continue;
        b.add(e->AddRef());
        placed = e;
    }
    return b.toList();
}

// VL-SORT-I list function [pairs]: the indices in sorted order, by a
// bubble sort that swaps neighbours whenever the function answers nil.
ZnLspNode* fnSortI(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNode* a = args.getArgEx(0);
    if (a->IsLspFalse()) return znNil();
    Callee callee;
    if (!resolveFunction(args.getArgEx(1), false, callee, env, err)) return nullptr;
    if (!a->isListp(true, &err)) return nullptr;
    const ZnLspListNode* l = static_cast<const ZnLspListNode*>(a);
    size_t n = l->length();
    std::vector<size_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = i;
    for (size_t end = n; end >= 2; --end) {
        bool swapped = false;
        for (size_t i = 0; i + 1 < end; ++i) {
            ZnLspNode* const pair[2] = {l->item(idx[i]), l->item(idx[i + 1])};
            ZnLspNodeRef r(callee.call(pair, 2, env, err));
            if (!r) return nullptr;
            if (r->IsLspFalse()) {
                std::swap(idx[i], idx[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
    const bool pairs = znGiven(args, 2);
    ZnLspNodePtrArray* r = newArray(n);
    for (size_t i = 0; i < n; ++i) {
        ZnLspNode* index = znInt((long long)idx[i]);
        if (pairs) {
            // (index . element) in canonical form: a list element is spliced
            // in, nil leaves a one-element list.
            ZnLspNodePtrArray* p = newArray(3);
            p->SetItem(0, index);
            p->SetItem(1, ZnLspNode::quickCreateDotNode());
            p->SetItem(2, l->item(idx[i])->AddRef());
            LxxCheckArray(p);
            index = ZnLspNode::createListNode(p);
        }
        r->SetItem(i, index);
    }
    return ZnLspNode::createListNode(r);
}

ZnLspNode* strlsortUsage() {
    jdutPrintf(L"%s", znMessage(MSG_STRLSORT_USAGE).kwszPtr());
    return znNil();
}

// ACAD_STRLSORT list: case-insensitive order; among strings differing only
// in case, the case-sensitively greater (lower case) one first.
ZnLspNode* fnStrlsort(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    size_t n = args.ArgCount();
    if (!n) return strlsortUsage();
    for (size_t i = 0; i < n; ++i) {
        const ZnLspNode* a = args.getArgEx(i);
        if (a->IsSymbolNode() && static_cast<const ZnLspSymbolNode*>(a)->SymbolName() != ZnLspString("T"))
            return znFail(err, ERR_BAD_DATA_TYPE, znPrinted(a));
    }
    const ZnLspListNode* l = nonEmpty(args.getArgEx(0));
    if (!l) return strlsortUsage();
    if (l->isDotted()) return znNil();
    std::vector<std::pair<JdString, ZnLspNode*>> v(l->length());
    for (size_t i = 0; i < v.size(); ++i) {
        ZnLspNode* e = l->item(i);
        if (!e->isStringp(v[i].first, nullptr)) return strlsortUsage();
        v[i].second = e;
    }
    std::sort(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.first.compare(y.first) > 0; });
    std::stable_sort(v.begin(), v.end(),
                     [](const auto& x, const auto& y) { return x.first.compareNoCase(y.first) < 0; });
    ZnLspNodePtrArray* r = newArray(v.size());
    for (size_t i = 0; i < v.size(); ++i) r->SetItem(i, v[i].second->AddRef());
    return ZnLspNode::createListNode(r);
}

// --- Conversion and time ---------------------------------------------------------------------

// VL-LIST->STRING: one byte per character code 0..255 (codes 128..255 are
// the bytes themselves; engine strings are bytes).
ZnLspNode* fnListToString(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    if (!znArgList(args, 0, l, err, false)) return nullptr;
    if (!l) return znStr(std::string());
    std::string bytes;
    bytes.reserve(l->length());
    for (size_t i = 0; i < l->length(); ++i) {
        const ZnLspNode* e = l->item(i);
        if (e->IsDot()) return znFail(err, ERR_LIST, dottedTail(l));
        long long code;
        if (!e->isFixNump(code, nullptr) || code < 0 || code > 255)
            return znFail(err, MSG_CHAR_CODE_IN_LIST, znPrinted(e));
        bytes += char(code);
    }
    return znStr(std::move(bytes));
}

// _VL-TIMES: (elapsed milliseconds . 0). The host keeps no user
// configuration with a "starttime" key, so the elapsed time is counted from
// the process start (the host's tick count runs from there).
ZnLspNode* fnVlTimes(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    return ZnLspNode::createDotPair(ZnLspNode::createInt64Node(jdutGetTickCount()), ZnLspNode::createInt64Node(0));
}

}  // namespace

bool znArgFunction(const ZnLspArgument& a, size_t i, ZnLspNodeRef& fn, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Callee callee;
    if (!resolveFunction(a.getArgEx(i), false, callee, env, err)) return false;
    fn = std::move(callee.fn);
    return true;
}

#define ZN_CXR(name) ZN_BUILTIN_MAGIC(name, fnCxr, 1, 1, cxrMagic(name))

extern const ZnLspBuiltinDef g_znListFunctions[] = {
    ZN_CXR("CAR"), ZN_CXR("CDR"),
    ZN_CXR("CAAR"), ZN_CXR("CADR"), ZN_CXR("CDAR"), ZN_CXR("CDDR"),
    ZN_CXR("CAAAR"), ZN_CXR("CAADR"), ZN_CXR("CADAR"), ZN_CXR("CADDR"),
    ZN_CXR("CDAAR"), ZN_CXR("CDADR"), ZN_CXR("CDDAR"), ZN_CXR("CDDDR"),
    ZN_CXR("CAAAAR"), ZN_CXR("CAAADR"), ZN_CXR("CAADAR"), ZN_CXR("CAADDR"),
    ZN_CXR("CADAAR"), ZN_CXR("CADADR"), ZN_CXR("CADDAR"), ZN_CXR("CADDDR"),
    ZN_CXR("CDAAAR"), ZN_CXR("CDAADR"), ZN_CXR("CDADAR"), ZN_CXR("CDADDR"),
    ZN_CXR("CDDAAR"), ZN_CXR("CDDADR"), ZN_CXR("CDDDAR"), ZN_CXR("CDDDDR"),
    ZN_BUILTIN("CONS", fnCons, 2, 2),
    ZN_BUILTIN("LIST", fnList, 0, -1),
    ZN_BUILTIN("APPEND", fnAppend, 0, -1),
    ZN_BUILTIN("LAST", fnLast, 1, 1),
    ZN_BUILTIN("LENGTH", fnLength, 1, 1),
    ZN_BUILTIN("LISTP", fnListp, 1, 1),
    ZN_BUILTIN("MEMBER", fnMember, 2, 2),
    ZN_BUILTIN("NTH", fnNth, 2, 2),
    ZN_BUILTIN("REVERSE", fnReverse, 1, 1),
    ZN_BUILTIN("SUBST", fnSubst, 3, 3),
    ZN_BUILTIN("ASSOC", fnAssoc, 2, 2),
    ZN_BUILTIN("MAPCAR", fnMapcar, 2, -1),
    ZN_BUILTIN("VL-LIST*", fnListStar, 1, -1),
    ZN_BUILTIN("VL-CONSP", fnConsp, 1, 1),
    ZN_BUILTIN("VL-LIST-LENGTH", fnListLength, 1, 1),
    ZN_BUILTIN("VL-POSITION", fnPosition, 2, 2),
    ZN_BUILTIN("VL-REMOVE", fnRemove, 2, 2),
    ZN_BUILTIN_MAGIC("VL-REMOVE-IF", fnRemoveIf, 2, 2, 0),
    ZN_BUILTIN_MAGIC("VL-REMOVE-IF-NOT", fnRemoveIf, 2, 2, 1),
    ZN_BUILTIN_MAGIC("VL-MEMBER-IF", fnMemberIf, 2, 2, 1),
    ZN_BUILTIN_MAGIC("VL-MEMBER-IF-NOT", fnMemberIf, 2, 2, 0),
    ZN_BUILTIN_MAGIC("VL-SOME", fnSomeEvery, 2, -1, 0),
    ZN_BUILTIN_MAGIC("VL-EVERY", fnSomeEvery, 2, -1, 1),
    ZN_BUILTIN("VL-SORT", fnSort, 2, 2),
    ZN_BUILTIN("VL-SORT-I", fnSortI, 2, 3),
    ZN_BUILTIN("ACAD_STRLSORT", fnStrlsort, 0, -1),
    ZN_BUILTIN("VL-LIST->STRING", fnListToString, 1, 1),
    ZN_BUILTIN("_VL-TIMES", fnVlTimes, 0, 0),
    ZN_BUILTIN_END,
};
