// Express-tools attributes, layers, lists and entity-list filters: the
// attributes of block references (read and changed through ENTGET and
// ENTMOD), layer lock helpers over the LAYER table, association-list and
// list helpers (each linear, or n log n where it sorts), a selection set
// from a list of entity names, and the entity-list filter placeholders.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "znlspacetdrawing.h"

namespace {

using Ref = ZnLspNodeRef;

// A proper list argument (nil gives null); false with the type error.
bool argList(ZnLspArgument& args, size_t i, const ZnLspListNode*& l, ZnLspErrorObjectNode& err) {
    return znArgList(args, i, l, err, true);
}

// A list index argument (non-negative integer).
bool argIndex(ZnLspArgument& args, size_t i, long long& n, ZnLspErrorObjectNode& err) {
    if (!znArgInt(args, i, n, err)) return false;
    if (n < 0) return znFail(err, ERR_BAD_ARG_VALUE, znPrinted(args.getArgEx(i))), false;
    return true;
}

size_t len(const ZnLspListNode* l) { return l ? l->length() : 0; }

// --- Attributes ------------------------------------------------------------------------

// The entity names and lists of a block reference's attributes, in order.
bool attributes(ZnLspNode* insert, std::vector<std::pair<Ref, Ref>>& out, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref data = znAcetInvoke("ENTGET", {insert}, env, err);
    if (!data) return false;
    if (znAcetDxfText(data.get(), 0) != "INSERT") return znFailType(err, TE_ENTITYP, insert), false;
    if (znAcetDxfInt(data.get(), 66, 0) != 1) return true;
    for (Ref e = znAcetInvoke("ENTNEXT", {insert}, env, err); e && !e->IsLspFalse();
         e = znAcetInvoke("ENTNEXT", {e}, env, err)) {
        Ref a = znAcetInvoke("ENTGET", {e}, env, err);
        if (!a) return false;
        if (znAcetDxfText(a.get(), 0) != "ATTRIB") break;
        out.emplace_back(e, a);
    }
    return err.IsOk();
}

bool argInsert(ZnLspArgument& args, size_t i, ZnLspErrorObjectNode& err) {
    if (znAcetIsEname(args.getArgEx(i))) return true;
    return znFailType(err, TE_ENTITYP, args.getArgEx(i)), false;
}

// (acet-insert-attrib-get ename [elists]): the attributes of a block
// reference as ((TAG . value) ...), or with `elists` true their entity
// lists; nil when it has none.
ZnLspNode* fnInsertAttribGet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!argInsert(args, 0, err)) return nullptr;
    std::vector<std::pair<Ref, Ref>> atts;
    if (!attributes(args.getArgEx(0), atts, env, err)) return nullptr;
    ZnAcetList out;
    for (auto& [e, a] : atts) {
        if (znGiven(args, 1)) out.add(a.release());
        else out.add(ZnLspNode::createDotPair(znStr(znAcetDxfText(a.get(), 2)), znStr(znAcetDxfText(a.get(), 1))));
    }
    return out.take();
}

// Replaces (or adds) group `code` of an entity list.
Ref withGroup(const ZnLspNode* alist, const ZnLspNode* element) {
    const ZnLspNode* key = znAcetKey(element);
    ZnAcetList out;
    bool done = false;
    if (const ZnLspListNode* l = asList(alist))
        for (size_t i = 0; i < l->length(); ++i) {
            const ZnLspNode* k = znAcetKey(l->item(i));
            if (!done && k && key && znAcetEqual(k, key)) {
                out.add(znAcetShare(element));
                done = true;
            } else {
                out.add(znAcetShare(l->item(i)));
            }
        }
    if (!done) out.add(znAcetShare(element));
    return Ref(out.take());
}

// (acet-insert-attrib-set ename tag-values [update]): gives the attributes
// whose tags (case ignored) appear in ((TAG . value) ...) their new values
// through ENTMOD, then updates the reference's display when `update` is
// true; T when an attribute changed, else nil.
ZnLspNode* fnInsertAttribSet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* values;
    if (!argInsert(args, 0, err) || !argList(args, 1, values, err)) return nullptr;
    std::unordered_map<std::string, const ZnLspNode*> byTag;
    for (size_t i = 0; i < len(values); ++i) {
        const ZnLspListNode* pair = asList(values->item(i));
        ZnLspString tag;
        if (!pair || pair->length() < 2 || !pair->item(0)->isStringp(tag, nullptr))
            return znFailType(err, TE_LISTP, values->item(i));
        const ZnLspNode* v = pair->isDotted() ? pair->item(2) : pair->item(1);
        ZnLspString text;
        if (!v->isStringp(text, &err)) return nullptr;
        byTag.emplace(znAcetUpper(tag.bytes()), v);
    }
    std::vector<std::pair<Ref, Ref>> atts;
    if (!attributes(args.getArgEx(0), atts, env, err)) return nullptr;
    bool changed = false;
    for (auto& [e, a] : atts) {
        auto it = byTag.find(znAcetUpper(znAcetDxfText(a.get(), 2)));
        if (it == byTag.end()) continue;
        Ref element(znAcetPair(1, const_cast<ZnLspNode*>(it->second)->AddRef()));
        Ref r = znAcetInvoke("ENTMOD", {withGroup(a.get(), element.get())}, env, err);
        if (!r) return nullptr;
        changed = changed || !r->IsLspFalse();
    }
    if (changed && znGiven(args, 2) && !znAcetInvoke("ENTUPD", {args.getArgEx(0)}, env, err)) return nullptr;
    return znBool(env, changed);
}

// (acet-insert-attrib-mod ename tag groups): changes the groups
// ((code . value) ...) of the attribute with that tag (case ignored)
// through ENTMOD; T, or nil when there is no such attribute or the drawing
// refuses the change.
ZnLspNode* fnInsertAttribMod(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string tag;
    const ZnLspListNode* groups;
    if (!argInsert(args, 0, err) || !znArgString(args, 1, tag, err) || !argList(args, 2, groups, err)) return nullptr;
    std::vector<std::pair<Ref, Ref>> atts;
    if (!attributes(args.getArgEx(0), atts, env, err)) return nullptr;
    for (auto& [e, a] : atts) {
        if (znAcetUpper(znAcetDxfText(a.get(), 2)) != znAcetUpper(tag)) continue;
        Ref data = a;
        for (size_t i = 0; i < len(groups); ++i) {
            if (!znAcetKey(groups->item(i))) return znFailType(err, TE_LISTP, groups->item(i));
            data = withGroup(data.get(), groups->item(i));
        }
        Ref r = znAcetInvoke("ENTMOD", {data}, env, err);
        if (!r) return nullptr;
        return znBool(env, !r->IsLspFalse());
    }
    return znNil();
}

// (acet-insert-spacial-filter ename): the entity list of the spatial clip
// filter of a block reference (its extension dictionary's
// ACAD_FILTER/SPATIAL entry); nil when it is not clipped.
ZnLspNode* fnInsertSpacialFilter(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!argInsert(args, 0, err)) return nullptr;
    Ref data = znAcetInvoke("ENTGET", {args.getArgEx(0)}, env, err);
    if (!data) return nullptr;
    Ref xdict = znAcetGroup(data.get(), 360);
    if (!xdict || !znAcetIsEname(xdict.get())) return znNil();
    Ref filters = znAcetInvoke("DICTSEARCH", {xdict, "ACAD_FILTER"}, env, err);
    if (!filters || filters->IsLspFalse()) return filters.release();
    Ref fd = znAcetGroup(filters.get(), -1);
    if (!fd) return znNil();
    return znAcetInvoke("DICTSEARCH", {fd, "SPATIAL"}, env, err).release();
}

// (acet-is-symbol-table name): T when the name (case ignored) is one of the
// drawing's symbol tables.
ZnLspNode* fnIsSymbolTable(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!znArgStrOrSym(args, 0, name, err)) return nullptr;
    const std::string u = znAcetUpper(name);
    for (const char* t : {"LAYER", "LTYPE", "VIEW", "STYLE", "BLOCK", "UCS", "APPID", "DIMSTYLE", "VPORT"})
        if (u == t) return znT(env);
    return znNil();
}

// --- Layers ----------------------------------------------------------------------------

constexpr long long kLayerLocked = 4;

// (acet-layer-locked name): T when the layer exists and is locked.
ZnLspNode* fnLayerLocked(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!znArgString(args, 0, name, err)) return nullptr;
    Ref rec = znAcetInvoke("TBLSEARCH", {"LAYER", name}, env, err);
    if (!rec) return nullptr;
    return znBool(env, !rec->IsLspFalse() && (znAcetDxfInt(rec.get(), 70, 0) & kLayerLocked));
}

// The names of the locked layers, in table order.
bool lockedLayers(std::vector<Ref>& names, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    for (Ref rec = znAcetInvoke("TBLNEXT", {"LAYER", ZnLspNodeRef(znT(env))}, env, err); rec && !rec->IsLspFalse();
         rec = znAcetInvoke("TBLNEXT", {"LAYER"}, env, err))
        if (znAcetDxfInt(rec.get(), 70, 0) & kLayerLocked)
            if (Ref n = znAcetGroup(rec.get(), 2)) names.push_back(n);
    return err.IsOk();
}

// (acet-layer-locked-list): the names of the locked layers; nil when none is.
ZnLspNode* fnLayerLockedList(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::vector<Ref> names;
    if (!lockedLayers(names, env, err)) return nullptr;
    ZnAcetList out;
    for (Ref& n : names) out.add(n.release());
    return out.take();
}

// (acet-layer-unlock-all): unlocks every locked layer; the names of the
// layers it unlocked (so that a program can lock them again), or nil.
ZnLspNode* fnLayerUnlockAll(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::vector<Ref> names;
    if (!lockedLayers(names, env, err)) return nullptr;
    ZnAcetList out;
    for (Ref& n : names) {
        Ref rec = znAcetInvoke("TBLOBJNAME", {"LAYER", n}, env, err);
        if (!rec) return nullptr;
        if (rec->IsLspFalse()) continue;
        Ref data = znAcetInvoke("ENTGET", {rec}, env, err);
        if (!data) return nullptr;
        Ref flags(znAcetPair(70, znInt(znAcetDxfInt(data.get(), 70, 0) & ~kLayerLocked)));
        Ref r = znAcetInvoke("ENTMOD", {withGroup(data.get(), flags.get())}, env, err);
        if (!r) return nullptr;
        if (!r->IsLspFalse()) out.add(n.release());
    }
    return out.take();
}

// --- Association lists -----------------------------------------------------------------

// The key and the value of an element (car and cdr; the cdr of (k a b) is (a b)).
Ref cdrOf(const ZnLspListNode* e) {
    if (e->isDotted() && e->length() == 3) return ZnLspNodeRef::share(e->item(2));
    return Ref(e->tailFrom(1));
}

bool keyIs(const ZnLspNode* element, const ZnLspNode* key) {
    const ZnLspNode* k = znAcetKey(element);
    return k && znAcetEqual(k, key);
}

// A pair argument: a non-empty list.
bool argPair(ZnLspArgument& args, size_t i, const ZnLspListNode*& p, ZnLspErrorObjectNode& err) {
    p = asList(args.getArgEx(i));
    if (p && p->length()) return true;
    return znFailType(err, TE_CONSP, args.getArgEx(i)), false;
}

// (acet-list-assoc-put pair alist): the alist with its first element of
// pair's key replaced by pair, or pair appended when there is none.
ZnLspNode* fnListAssocPut(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode *pair, *l;
    if (!argPair(args, 0, pair, err) || !argList(args, 1, l, err)) return nullptr;
    return withGroup(l, pair).release();
}

// (acet-list-assoc-append pair alist): adds pair's value to the element of
// its key, whose value becomes a list ((key . a) + (key . b) gives
// (key a b)); pair is appended when the key is absent.
ZnLspNode* fnListAssocAppend(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode *pair, *l;
    if (!argPair(args, 0, pair, err) || !argList(args, 1, l, err)) return nullptr;
    ZnAcetList out;
    bool done = false;
    auto addValues = [](ZnAcetList& to, const ZnLspListNode* e) {
        if (e->isDotted() && e->length() == 3) to.add(znAcetShare(e->item(2)));
        else for (size_t k = 1; k < e->length(); ++k) to.add(znAcetShare(e->item(k)));
    };
    for (size_t i = 0; i < len(l); ++i) {
        if (!done && keyIs(l->item(i), pair->item(0))) {
            ZnAcetList merged;
            merged.add(znAcetShare(pair->item(0)));
            addValues(merged, asList(l->item(i)));
            addValues(merged, pair);
            out.add(merged.take());
            done = true;
        } else {
            out.add(znAcetShare(l->item(i)));
        }
    }
    if (!done) out.add(znAcetShare(pair));
    return out.take();
}

// (acet-list-assoc-remove key alist): the alist without its elements of that key.
ZnLspNode* fnListAssocRemove(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    if (!argList(args, 1, l, err)) return nullptr;
    ZnAcetList out;
    for (size_t i = 0; i < len(l); ++i)
        if (!keyIs(l->item(i), args.getArgEx(0))) out.add(znAcetShare(l->item(i)));
    return out.take();
}

// (acet-list-m-assoc key alist): every element of the alist with that key, in order.
ZnLspNode* fnListMAssoc(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    if (!argList(args, 1, l, err)) return nullptr;
    ZnAcetList out;
    for (size_t i = 0; i < len(l); ++i)
        if (keyIs(l->item(i), args.getArgEx(0))) out.add(znAcetShare(l->item(i)));
    return out.take();
}

// (acet-list-group-by-assoc alist): the values of equal keys gathered,
// keys in the order they first appear: ((a . 1) (b . 2) (a . 3)) gives
// ((a 1 3) (b 2)). Keys are matched by their printed form in a hash table.
ZnLspNode* fnListGroupByAssoc(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    if (!argList(args, 0, l, err)) return nullptr;
    std::unordered_map<std::string, size_t> slot;
    std::vector<std::unique_ptr<ZnAcetList>> groups;
    for (size_t i = 0; i < len(l); ++i) {
        const ZnLspListNode* e = asList(l->item(i));
        if (!e || !e->length()) return znFailType(err, TE_CONSP, l->item(i));
        auto [it, fresh] = slot.emplace(znPrinted(e->item(0)), groups.size());
        if (fresh) {
            groups.push_back(std::make_unique<ZnAcetList>());
            groups.back()->add(znAcetShare(e->item(0)));
        }
        groups[it->second]->add(cdrOf(e).release());
    }
    ZnAcetList out;
    for (auto& g : groups) out.add(g->take());
    return out.take();
}

// --- Lists -----------------------------------------------------------------------------

// (acet-list-put-nth item list n): the list with element n replaced by
// item (unchanged when n is past its end).
ZnLspNode* fnListPutNth(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    long long n;
    if (!argList(args, 1, l, err) || !argIndex(args, 2, n, err)) return nullptr;
    ZnAcetList out;
    for (size_t i = 0; i < len(l); ++i) out.add(znAcetShare(i == size_t(n) ? args.getArgEx(0) : l->item(i)));
    return out.take();
}

// (acet-list-remove-nth n list): the list without element n.
ZnLspNode* fnListRemoveNth(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    long long n;
    if (!argIndex(args, 0, n, err) || !argList(args, 1, l, err)) return nullptr;
    ZnAcetList out;
    for (size_t i = 0; i < len(l); ++i)
        if (i != size_t(n)) out.add(znAcetShare(l->item(i)));
    return out.take();
}

// (acet-list-insert-nth item list n): the list with item inserted before
// element n (appended when n is at or past its end).
ZnLspNode* fnListInsertNth(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    long long n;
    if (!argList(args, 1, l, err) || !argIndex(args, 2, n, err)) return nullptr;
    ZnAcetList out;
    for (size_t i = 0; i < len(l); ++i) {
        if (i == size_t(n)) out.add(znAcetShare(args.getArgEx(0)));
        out.add(znAcetShare(l->item(i)));
    }
    if (size_t(n) >= len(l)) out.add(znAcetShare(args.getArgEx(0)));
    return out.take();
}

// (acet-list-is-dotted-pair value): T for a dotted pair (a . b).
ZnLspNode* fnListIsDottedPair(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    const ZnLspListNode* l = asList(args.getArgEx(0));
    return znBool(env, l && l->isDotted() && l->length() == 3);
}

// (acet-list-isort list index): a list of lists sorted (stably, ascending,
// numbers or strings as < orders them) by their element at index.
ZnLspNode* fnListIsort(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    long long n;
    if (!argList(args, 0, l, err) || !argIndex(args, 1, n, err)) return nullptr;
    std::vector<const ZnLspNode*> rows, keys;
    for (size_t i = 0; i < len(l); ++i) {
        const ZnLspListNode* row = asList(l->item(i));
        if (!row || size_t(n) >= row->length()) return znFailType(err, TE_LISTP, l->item(i));
        rows.push_back(l->item(i));
        keys.push_back(row->item(size_t(n)));
    }
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    bool failed = false;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (failed) return false;
        const bool lt = keys[a]->Compare(CMP_LT, keys[b], err);
        failed = !err.IsOk();
        return lt;
    });
    if (failed) return nullptr;
    ZnAcetList out;
    for (size_t i : order) out.add(znAcetShare(rows[i]));
    return out.take();
}

// The numbers of a number or a list of up to three numbers (a point).
bool numericKey(const ZnLspNode* v, double (&c)[3], int& dim) {
    if (!v->IsList()) return v->isNumberp(c[0], nullptr) && (dim = 1, true);
    const ZnLspListNode* l = asList(v);
    if (!l || l->isDotted() || l->length() < 2 || l->length() > 3) return false;
    for (size_t i = 0; i < l->length(); ++i)
        if (l->item(i)->IsList() || !l->item(i)->isNumberp(c[i], nullptr)) return false;
    dim = int(l->length());
    return true;
}

// Finds values seen before: numbers and points within the fuzz through a
// grid of cells of the fuzz's size (each value looks at the 3^dim cells
// around it), or by their exact coordinates without a fuzz; anything else
// by its printed form. Linear in the values.
class SeenSet {
public:
    explicit SeenSet(double fuzz) : m_fuzz(fuzz) {}
    // True when an equal value was seen; else the value is recorded.
    bool seenOrAdd(const ZnLspNode* v) {
        double c[3] = {0, 0, 0};
        int dim = 0;
        if (!numericKey(v, c, dim)) return !m_printed.insert(znPrinted(v)).second;
        Key k{{0, 0, 0}, dim};
        if (m_fuzz <= 0) {
            // Exact: the coordinates themselves (1 and 1.0 are EQUAL).
            for (int i = 0; i < dim; ++i) {
                const double d = c[i] == 0 ? 0.0 : c[i];
                std::memcpy(&k.c[i], &d, sizeof d);
            }
            return !m_exact.insert(k).second;
        }
        for (int i = 0; i < dim; ++i) k.c[i] = static_cast<long long>(std::floor(c[i] / m_fuzz));
        const int span = dim == 1 ? 3 : dim == 2 ? 9 : 27;
        for (int s = 0; s < span; ++s) {
            Key probe{{0, 0, 0}, dim};
            int rest = s;
            for (int i = 0; i < dim; ++i) probe.c[i] = k.c[i] + (rest % 3) - 1, rest /= 3;
            auto it = m_cells.find(probe);
            if (it == m_cells.end()) continue;
            for (const ZnLspNode* other : it->second)
                if (znAcetEqual(v, other, m_fuzz)) return true;
        }
        m_cells[k].push_back(v);
        return false;
    }

private:
    struct Key {
        long long c[3];
        int dim;
        bool operator==(const Key& o) const { return dim == o.dim && c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            unsigned long long h = static_cast<unsigned long long>(k.dim);
            for (long long x : k.c) h = (h ^ static_cast<unsigned long long>(x)) * 0x9E3779B97F4A7C15ull;
            return size_t(h ^ (h >> 29));
        }
    };
    double m_fuzz;
    std::unordered_map<Key, std::vector<const ZnLspNode*>, KeyHash> m_cells;
    std::unordered_set<Key, KeyHash> m_exact;
    std::unordered_set<std::string> m_printed;
};

// (acet-list-remove-duplicates list fuzz): the list keeping the first of
// every run of equal elements (numbers and points equal within fuzz; nil
// fuzz is exact), in order.
ZnLspNode* fnListRemoveDuplicates(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    double fuzz = 0;
    if (!argList(args, 0, l, err) || (args.ArgCount() > 1 && !znOptReal(args, 1, fuzz, err))) return nullptr;
    SeenSet seen(std::fabs(fuzz));
    ZnAcetList out;
    for (size_t i = 0; i < len(l); ++i)
        if (!seen.seenOrAdd(l->item(i))) out.add(znAcetShare(l->item(i)));
    return out.take();
}

// (acet-list-remove-adjacent-dups list [fuzz]): the list without elements
// equal (within fuzz) to the element just before them.
ZnLspNode* fnListRemoveAdjacentDups(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    double fuzz = 0;
    if (!argList(args, 0, l, err) || !znOptReal(args, 1, fuzz, err)) return nullptr;
    ZnAcetList out;
    for (size_t i = 0; i < len(l); ++i)
        if (i == 0 || !znAcetEqual(l->item(i), l->item(i - 1), std::fabs(fuzz))) out.add(znAcetShare(l->item(i)));
    return out.take();
}

// (acet-list-split list n): the list cut before element n, as (head tail).
ZnLspNode* fnListSplit(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    long long n;
    if (!argList(args, 0, l, err) || !argIndex(args, 1, n, err)) return nullptr;
    const size_t cut = std::min(size_t(n), len(l));
    ZnAcetList out;
    out.add(cut ? l->subList(0, cut) : znNil());
    out.add(cut < len(l) ? l->tailFrom(cut) : znNil());
    return out.take();
}

// (acet-list-to-ss list): a selection set of the entity names of the list
// (other elements and erased entities are skipped); nil when none.
ZnLspNode* fnListToSs(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    if (!argList(args, 0, l, err)) return nullptr;
    Ref ss = znAcetInvoke("SSADD", {}, env, err);
    if (!ss) return nullptr;
    bool any = false;
    for (size_t i = 0; i < len(l); ++i) {
        if (!znAcetIsEname(l->item(i))) continue;
        Ref alive = znAcetInvoke("ENTGET", {l->item(i)}, env, err);
        if (!alive) return nullptr;
        if (alive->IsLspFalse()) continue;
        if (!znAcetInvoke("SSADD", {l->item(i), ss}, env, err)) return nullptr;
        any = true;
    }
    return any ? ss.release() : znNil();
}

// (acet-elist-add-defaults elist): the entity list with the general
// properties it leaves out at their defaults added: (62 . 256) (6 .
// "BYLAYER") (48 . 1.0) (370 . -1).
ZnLspNode* fnElistAddDefaults(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l;
    if (!argList(args, 0, l, err)) return nullptr;
    ZnAcetList out;
    for (size_t i = 0; i < len(l); ++i) out.add(znAcetShare(l->item(i)));
    if (!znAcetAssoc(l, 62)) out.add(znAcetPair(62, znInt(256)));
    if (!znAcetAssoc(l, 6)) out.add(znAcetPair(6, znStr("BYLAYER")));
    if (!znAcetAssoc(l, 48)) out.add(znAcetPair(48, znReal(1.0)));
    if (!znAcetAssoc(l, 370)) out.add(znAcetPair(370, znInt(-1)));
    return out.take();
}

}  // namespace

extern const ZnLspBuiltinDef g_znAcetListFunctions[] = {
    ZN_BUILTIN("ACET-INSERT-ATTRIB-GET", fnInsertAttribGet, 1, 2),
    ZN_BUILTIN("ACET-INSERT-ATTRIB-MOD", fnInsertAttribMod, 3, 3),
    ZN_BUILTIN("ACET-INSERT-ATTRIB-SET", fnInsertAttribSet, 2, 3),
    ZN_BUILTIN("ACET-INSERT-SPACIAL-FILTER", fnInsertSpacialFilter, 1, 1),
    ZN_BUILTIN("ACET-IS-SYMBOL-TABLE", fnIsSymbolTable, 1, 1),
    ZN_BUILTIN("ACET-LAYER-LOCKED", fnLayerLocked, 1, 1),
    ZN_BUILTIN("ACET-LAYER-LOCKED-LIST", fnLayerLockedList, 0, 0),
    ZN_BUILTIN("ACET-LAYER-UNLOCK-ALL", fnLayerUnlockAll, 0, 0),
    ZN_BUILTIN("ACET-LIST-ASSOC-APPEND", fnListAssocAppend, 2, 2),
    ZN_BUILTIN("ACET-LIST-ASSOC-PUT", fnListAssocPut, 2, 2),
    ZN_BUILTIN("ACET-LIST-ASSOC-REMOVE", fnListAssocRemove, 2, 2),
    ZN_BUILTIN("ACET-LIST-GROUP-BY-ASSOC", fnListGroupByAssoc, 1, 1),
    ZN_BUILTIN("ACET-LIST-INSERT-NTH", fnListInsertNth, 3, 3),
    ZN_BUILTIN("ACET-LIST-IS-DOTTED-PAIR", fnListIsDottedPair, 1, 1),
    ZN_BUILTIN("ACET-LIST-ISORT", fnListIsort, 2, 2),
    ZN_BUILTIN("ACET-LIST-M-ASSOC", fnListMAssoc, 2, 2),
    ZN_BUILTIN("ACET-LIST-PUT-NTH", fnListPutNth, 3, 3),
    ZN_BUILTIN("ACET-LIST-REMOVE-ADJACENT-DUPS", fnListRemoveAdjacentDups, 1, 2),
    ZN_BUILTIN("ACET-LIST-REMOVE-DUPLICATES", fnListRemoveDuplicates, 1, 2),
    ZN_BUILTIN("ACET-LIST-REMOVE-NTH", fnListRemoveNth, 2, 2),
    ZN_BUILTIN("ACET-LIST-SPLIT", fnListSplit, 2, 2),
    ZN_BUILTIN("ACET-LIST-TO-SS", fnListToSs, 1, 1),
    ZN_BUILTIN("ACET-ELIST-ADD-DEFAULTS", fnElistAddDefaults, 1, 1),
    ZN_BUILTIN("ACET-ELIST-FILTER--4-MATCH", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-ELIST-FILTER-AND-MATCH", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-ELIST-FILTER-GC-MATCH", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-ELIST-FILTER-MATCH", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-ELIST-FILTER-NOT-MATCH", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-ELIST-FILTER-OR-MATCH", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN_END,
};
