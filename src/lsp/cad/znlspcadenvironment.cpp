// Conversions between LISP values and host value chains: the value dialect
// (result-type codes) and the entity dialect (DXF group codes), both ways.
// Nested lists are walked with explicit stacks, so a deeply nested value or a
// hostile chain cannot exhaust the C stack.
#include "znlspvaluechain.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jddb.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspexporteng.h"
#include "znlspfunction.h"
#include "znlsplist.h"
#include "znlspobject.h"

namespace {

// Inclusive at both ends, as the group-code tables below need.
bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Uses the given environment, else the export engine's current one, else the whiteboard. The
// reference is therefore never null.
ZnLspEnv& envOr(ZnLspEnv* env) {
    if (env) return *env;
    if (ZnLspEnv* current = ZnLspExportEng::instance().currentEnv()) return *current;
    return *ZnLspEnv::GetWhiteBoard();
}

// --- Chains under construction ----------------------------------------------------

// A chain being built: released on every path unless taken.
class ChainBuilder {
public:
    // Copying is deleted because the destructor releases the chain, and two owners would release
    // it twice.
    ChainBuilder() = default;
    ChainBuilder(const ChainBuilder&) = delete;
    ChainBuilder& operator=(const ChainBuilder&) = delete;
    ~ChainBuilder() { jdutRelRb(m_head); }

    // Appends a record or a chain (null is ignored).
    void add(resbuf* rb) {
        if (!rb) return;
        // The tail is walked to the end of an appended chain, so the next add links after its last
        // record.
        if (m_tail) m_tail->rbnext = rb;
        else m_head = rb;
        m_tail = rb;
        while (m_tail->rbnext) m_tail = m_tail->rbnext;
    }
    void addMarker(int type) { add(jdutNewRb(type)); }
    bool empty() const { return m_head == nullptr; }
    // Hands the chain to the caller and empties the builder, so the destructor then releases
    // nothing.
    resbuf* take() {
        resbuf* h = m_head;
        m_head = m_tail = nullptr;
        return h;
    }

private:
    resbuf* m_head = nullptr;
    resbuf* m_tail = nullptr;
};

// --- Reading numbers and names out of nodes ---------------------------------------------

bool numberOf(const ZnLspNode* n, double& d) { return n && n->isNumberp(d, nullptr); }
// Only fixnums count here, while numberOf accepts any number.
bool integerOf(const ZnLspNode* n, long long& v) { return n && n->isFixNump(v, nullptr); }

// Exactly three items with the dot in the middle, as in (8 . "0").
bool isDottedPair(const ZnLspListNode* l) { return l->length() == 3 && l->item(1)->IsDot(); }

// Records are made with jdutNewRb and filled by the slot their code uses
// (group code 0 cannot go through jdutBuildList, whose list it would end).

// A record holding a number in whatever slot its code uses.
resbuf* numberRecord(int type, double d, long long i, bool isInt) {
    // The record type chooses the value slot. An integer is widened to double for a real slot, and
    // a real is truncated toward zero for an integer slot (2.9 becomes 2). Integer slots take the
    // value cast to their width, and a type whose slot is not numeric gives null.
    const long long whole = isInt ? i : static_cast<long long>(d);
    resbuf* rb = nullptr;
    switch (jdutRbSlot(type)) {
    case JdRbSlot::Real: (rb = jdutNewRb(type))->resval.rreal = isInt ? double(i) : d; break;
    case JdRbSlot::Short: (rb = jdutNewRb(type))->resval.rint = static_cast<short>(whole); break;
    case JdRbSlot::Long: (rb = jdutNewRb(type))->resval.rlong = static_cast<int32_t>(whole); break;
    case JdRbSlot::Int64: (rb = jdutNewRb(type))->resval.mnInt64 = whole; break;
    default: break;
    }
    return rb;
}

resbuf* textRecord(int type, const JdString& text) {
    resbuf* rb = jdutNewRb(type);
    // The text is copied into a buffer of its own with jdutNewString.
    rb->resval.rstring = jdutNewString(text.kwszPtr());
    return rb;
}

resbuf* stringRecord(int type, const ZnLspNode* n) {
    JdString text;
    if (!n->isStringp(text, nullptr)) return nullptr;
    return textRecord(type, text);
}

int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// A binary chunk written as a string of hexadecimal digit pairs (the form
// the drawing's text exchange uses), at most 127 bytes.
resbuf* binaryRecord(int type, const ZnLspNode* n) {
    JdString text;
    // Needs an even digit count of at most 254, so at most 127 bytes, whose length fits `clen`.
    // For example, "0A1f" gives the bytes 0x0A and 0x1F with clen 2. The buffer gets one byte more
    // than the data, and an empty string gives clen 0.
    if (!n->isStringp(text, nullptr) || text.length() % 2 != 0 || text.length() > 254) return nullptr;
    std::string bytes;
    for (size_t i = 0; i < text.length(); i += 2) {
        const int hi = hexDigit(text.getAt(i)), lo = hexDigit(text.getAt(i + 1));
        if (hi < 0 || lo < 0) return nullptr;
        bytes += char(hi * 16 + lo);
    }
    resbuf* rb = jdutNewRb(type);
    rb->resval.rbinary.clen = static_cast<short>(bytes.size());
    rb->resval.rbinary.buf = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!bytes.empty()) std::memcpy(rb->resval.rbinary.buf, bytes.data(), bytes.size());
    return rb;
}

resbuf* nameRecord(int type, const long* name) {
    resbuf* rb = jdutNewRb(type);
    rb->resval.rlname[0] = name[0];
    rb->resval.rlname[1] = name[1];
    return rb;
}

resbuf* pointRecord(int type, const double* pt) {
    resbuf* rb = jdutNewRb(type);
    // `pt` must hold three doubles; callers pass z as 0 for 2D points.
    for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = pt[i];
    return rb;
}

// --- Value to chain: atoms --------------------------------------------------------------

// The record of a value that is not a non-empty list; null when it has none.
resbuf* atomRecord(const ZnLspNode* v) {
    switch (v->type()) {
    case LSP_TYPE_NIL: return jdutNewRb(JdRtNil);
    // The empty list becomes a nil record. A non-empty list has no single record, so it yields
    // null here and znValueToRb writes it as a list.
    case LSP_TYPE_LIST: return v->IsLspFalse() ? jdutNewRb(JdRtNil) : nullptr;
    case LSP_TYPE_DOT: return jdutNewRb(JdRtDotted);
    case LSP_TYPE_SHORT: return numberRecord(JdRtShort, 0.0, static_cast<const ZnLspShortNode*>(v)->value(), true);
    case LSP_TYPE_LONG: {
        const long long i = static_cast<const ZnLspLongNode*>(v)->Int64Value();
        // Integers that fit in 32 bits keep a long record; larger ones get a 64-bit record.
        return numberRecord(i >= INT32_MIN && i <= INT32_MAX ? JdRtLong : JdRtInt64, 0.0, i, true);
    }
    case LSP_TYPE_REAL: return numberRecord(JdRtReal, static_cast<const ZnLspRealNode*>(v)->value(), 0, false);
    case LSP_TYPE_STRING:
    case LSP_TYPE_CADSTRING: return stringRecord(JdRtString, v);
    case LSP_TYPE_SYMBOL: {
        const ZnLspString& name = static_cast<const ZnLspSymbolNode*>(v)->SymbolName();
        // An empty symbol name maps to a void record and T to a T record; any other symbol has no
        // chain form.
        if (name.isEmpty()) return jdutNewRb(JdRtVoid);
        if (name.bytes() == "T") return jdutNewRb(JdRtT);
        return nullptr;
    }
    case LSP_TYPE_ENAME: {
        long name[2];
        static_cast<const ZnLspEnityNode*>(v)->getEntityName(name);
        return nameRecord(JdRtEntName, name);
    }
    case LSP_TYPE_PICKSET: {
        long name[2];
        static_cast<const ZnLspSelectionSetNode*>(v)->getPickSet(name);
        return nameRecord(JdRtPickSet, name);
    }
    case LSP_TYPE_LONGPTR: {
        resbuf* rb = jdutNewRb(JdRtLongPtr);
        rb->resval.mnLongPtr = static_cast<const ZnLspLongPtrNode*>(v)->value();
        return rb;
    }
    default: return nullptr;
    }
}

// --- Entity-data elements -----------------------------------------------------------------

enum class GroupClass { None, String, Point, Real, Short, Long, Name, Binary, Slot, XData };

// The class of a group code in entity data.
GroupClass entityClass(int c) {
    // Sorts DXF group codes into value classes by code ranges. -3 starts extended data and -1 and
    // -2 are names. Codes outside every range are None, which elementToRb rejects.
    if (c == -3) return GroupClass::XData;
    if (c == -1 || c == -2) return GroupClass::Name;
    if (c == -4 || in(c, 0, 9) || in(c, 100, 102) || c == 105 || in(c, 300, 319) || in(c, 410, 419) ||
        in(c, 430, 437) || in(c, 470, 479) || in(c, 999, 1003) || in(c, 1005, 1009))
        return GroupClass::String;
    if (in(c, 10, 17) || in(c, 110, 119) || in(c, 210, 219) || in(c, 1010, 1013)) return GroupClass::Point;
    if (in(c, 38, 59) || in(c, 140, 149) || in(c, 460, 469) || in(c, 1038, 1059)) return GroupClass::Real;
    if (in(c, 60, 79) || in(c, 170, 179) || in(c, 270, 299) || in(c, 370, 389) || in(c, 400, 409) ||
        in(c, 1060, 1070))
        return GroupClass::Short;
    if (in(c, 90, 99) || in(c, 420, 427) || in(c, 440, 447) || in(c, 450, 459) || c == 1071) return GroupClass::Long;
    if (in(c, 320, 369) || in(c, 390, 399) || in(c, 480, 481)) return GroupClass::Name;
    if (c == 1004) return GroupClass::Binary;
    return GroupClass::None;
}

// The class of a group code when a value-dialect list is tried as one
// element: codes below 1000, and a few more forms.
GroupClass valueClass(int c, size_t members) {
    // Codes of 1000 and above are only points, and only 1010..1019 given as code plus three
    // coordinates. Below 1000 the entity classes come first, then reals for 20..37, points for
    // 18..19, and for 120..129 a three-item element read as an integer. For example, (20 . 1.5) is
    // a real here though entityClass gives None.
    if (c >= 1000) return in(c, 1010, 1019) && members == 4 ? GroupClass::Point : GroupClass::None;
    GroupClass k = entityClass(c);
    if (k != GroupClass::None) return k;
    if (in(c, 20, 37)) return GroupClass::Real;
    if (in(c, 18, 19)) return GroupClass::Point;
    if (in(c, 120, 129) && members == 3) return GroupClass::Slot;
    return GroupClass::None;
}

enum class ElemMode { Entity, Value };

// Declared ahead because xdataToRb and elementToRb call each other.
resbuf* elementToRb(const ZnLspListNode* e, ElemMode mode, const ZnLspNode*& bad);

// (-3 ("APP" item ...) ...): the -3 record, then per application a 1001
// record and the items as entity-data elements.
resbuf* xdataToRb(const ZnLspListNode* e, const ZnLspNode*& bad) {
    // `bad` first names the whole element and is narrowed to the failing group or item.
    bad = e;
    if (e->isDotted() || e->length() < 2) return nullptr;
    ChainBuilder chain;
    chain.addMarker(-3);
    for (size_t g = 1; g < e->length(); ++g) {
        const ZnLspListNode* group = asList(e->item(g));
        // Each application group must be a proper, non-empty list headed by its application name
        // string.
        if (!group || group->isEmptyList() || group->isDotted() || !group->item(0)->IsString()) {
            bad = e->item(g);
            return nullptr;
        }
        resbuf* app = stringRecord(1001, group->item(0));
        if (!app) return nullptr;
        chain.add(app);
        for (size_t i = 1; i < group->length(); ++i) {
            const ZnLspListNode* item = asList(group->item(i));
            resbuf* rb = nullptr;
            // Each item must be a list of at least two members whose head is not a short -3, and
            // it is read in the entity dialect. On failure the builder releases the records made
            // so far.
            if (item && item->length() >= 2 && !(item->item(0)->type() == LSP_TYPE_SHORT &&
                                                 static_cast<const ZnLspShortNode*>(item->item(0))->value() == -3))
                rb = elementToRb(item, ElemMode::Entity, bad);
            if (!rb) {
                // The failing item replaces whatever narrower node elementToRb stored in `bad`.
                bad = group->item(i);
                return nullptr;
            }
            chain.add(rb);
        }
    }
    return chain.take();
}

// One element as records; null (with the offending node in `bad`) when it
// is not a valid element of the mode.
resbuf* elementToRb(const ZnLspListNode* e, ElemMode mode, const ZnLspNode*& bad) {
    bad = e;
    long long code;
    // The code must be a fixnum within -4..1071; anything else is rejected with the whole element
    // as `bad`.
    if (!e || e->length() < 2 || !integerOf(e->item(0), code)) return nullptr;
    if (code < -4 || code > 1071) return nullptr;
    const int c = int(code);
    const size_t members = e->length();
    const GroupClass k = mode == ElemMode::Entity ? entityClass(c) : valueClass(c, members);
    if (k == GroupClass::XData) return xdataToRb(e, bad);
    if (k == GroupClass::Point) {
        // A point takes two or three numbers after its code, and a missing z stays 0. For example,
        // (10 1.0 2.0) gives (1, 2, 0).
        if (e->isDotted() || (members != 3 && members != 4)) return nullptr;
        double pt[3] = {0.0, 0.0, 0.0};
        for (size_t i = 1; i < members; ++i)
            if (!numberOf(e->item(i), pt[i - 1])) return nullptr;
        return pointRecord(c, pt);
    }
    // Every other class must be written as a dotted pair.
    if (k == GroupClass::None || !isDottedPair(e)) return nullptr;
    const ZnLspNode* v = e->item(2);
    switch (k) {
    case GroupClass::String:
        // Codes whose slot is binary are read from hexadecimal text, even when the table puts them
        // in the String class.
        if (jdutRbSlot(c) == JdRbSlot::Binary) return binaryRecord(c, v);
        // Group 0 in the entity dialect is recorded under JdRtDxf0, which entityNode reads back as
        // group 0.
        return stringRecord(mode == ElemMode::Entity && c == 0 ? int(JdRtDxf0) : c, v);
    case GroupClass::Binary: return binaryRecord(c, v);
    case GroupClass::Real: {
        double d;
        return numberOf(v, d) ? numberRecord(c, d, 0, false) : nullptr;
    }
    case GroupClass::Short:
    case GroupClass::Slot: {
        long long i;
        return integerOf(v, i) ? numberRecord(c, 0.0, i, true) : nullptr;
    }
    case GroupClass::Long: {
        long long i;
        if (integerOf(v, i)) return numberRecord(c, 0.0, i, true);
        double d;
        // Group 1071 also takes a real. numberRecord then stores it truncated when the slot is an
        // integer.
        if (c == 1071 && v->type() == LSP_TYPE_REAL && numberOf(v, d)) return numberRecord(c, d, 0, false);
        return nullptr;
    }
    case GroupClass::Name: {
        // Groups 320..329 (soft owner and pointer references) may name
        // their object by its handle text.
        long name[2] = {0, 0};
        if (in(c, 320, 329) && v->IsString()) {
            JdString handle;
            // The handle text must name an existing object, or the element is rejected.
            if (!v->isStringp(handle, nullptr) || jddbHandEnt(handle.kwszPtr(), name) != JdNormal) return nullptr;
            return nameRecord(c, name);
        }
        if (!v->isEntityp(name, nullptr)) return nullptr;
        return nameRecord(c, name);
    }
    default: return nullptr;
    }
}

// --- Chain to list ----------------------------------------------------------------------

enum class ReadMode {
    Value,        // result types only
    EntityData,   // group codes only
    EntityRt,     // group codes and result types
};

struct MarkerCounts {
    long begins = 0, ends = 0, dots = 0;
};

MarkerCounts countMarkers(const resbuf* chain) {
    MarkerCounts m;
    for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
        if (rb->restype == JdRtListBegin) ++m.begins;
        else if (rb->restype == JdRtListEnd) ++m.ends;
        else if (rb->restype == JdRtDotted) ++m.dots;
    }
    return m;
}

// A dotted list is written in one of two forms: 5016 a ... 5018 z 5017 (the
// dot between car and cdr) or 5016 a ... z 5018 (5018 closing the list in
// place of 5017). A chain with dots balances in at most one of the two, and
// is read in that one; an unbalanced chain is read in the dialect's form.
bool dotClosesLists(const resbuf* chain, bool byDefault) {
    // A chain without dots uses the dialect's default. Otherwise the counts decide. For example,
    // (1 . 2) written as 5016 1 5018 2 5017 has one begin, one end and one dot, and begins equals
    // ends, so the dot separates. Written as 5016 1 2 5018 it has one begin, no end and one dot,
    // and begins equals ends plus dots, so the dot closes.
    const MarkerCounts m = countMarkers(chain);
    if (m.dots == 0) return byDefault;
    if (m.begins == m.ends + m.dots) return true;
    if (m.begins == m.ends) return false;
    return byDefault;
}

class ChainReader {
public:
    ChainReader(ZnLspEnv& env, ReadMode mode, bool dropNil) : m_env(env), m_mode(mode), m_dropNil(dropNil) {}
    // Frees whatever arrays an interrupted read left open.
    ~ChainReader() {
        for (Level& l : m_levels) ZnLspNodePtrArray::FreeNodesArray(l.items);
        ZnLspNodePtrArray::FreeNodesArray(m_xdata);
        ZnLspNodePtrArray::FreeNodesArray(m_group);
    }

    ZnLspNode* read(const resbuf* chain) {
        // Level 0 collects the top list. Each 5016 pushes a level and each 5017 or closing dot
        // pops one into its parent.
        m_levels.push_back({ZnLspNodePtrArray::alloc_me(), false});
        // In the EntityData mode list markers are not structure; they reach entityNode like any
        // other record.
        const bool structured = m_mode != ReadMode::EntityData;
        m_dotCloses = dotClosesLists(chain, m_mode == ReadMode::EntityRt);
        bool topDotted = false;
        for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
            const int t = rb->restype;
            if (structured && t == JdRtListBegin) {
                // Any list marker also ends an open extended-data element before it acts.
                endXData();
                m_levels.push_back({ZnLspNodePtrArray::alloc_me(), false});
                continue;
            }
            if (structured && t == JdRtListEnd) {
                endXData();
                // A 5017 with no open list ends the read, and the records after it are ignored.
                if (m_levels.size() == 1) break;
                closeLevel(false);
                continue;
            }
            if (structured && t == JdRtDotted) {
                if (!m_dotCloses) {
                    // A separating dot stays in the list as a dot node, and finish checks its
                    // place.
                    m_levels.back().items->AddNode(ZnLspNode::quickCreateDotNode());
                    m_levels.back().hasDot = true;
                    continue;
                }
                endXData();
                // A closing dot at the top makes the result itself dotted and ends the read.
                if (m_levels.size() == 1) {
                    topDotted = true;
                    break;
                }
                closeLevel(true);
                continue;
            }
            // -3 opens an extended-data element, outside the Value mode. It lasts until the next
            // list marker, the next -3 or the end of the chain.
            if (m_mode != ReadMode::Value && t == -3) {
                endXData();
                m_xdata = ZnLspNodePtrArray::alloc_me();
                m_xdata->AddNode(ZnLspNode::createShortNode(-3));
                continue;
            }
            // A 1001 starts an application group only inside extended data; elsewhere it is read
            // as an ordinary record.
            if (m_xdata && t == 1001) {
                endGroup();
                m_group = ZnLspNodePtrArray::alloc_me();
                m_group->AddNode(ZnLspNode::createCADStringNode(JdString(rb->resval.rstring)));
                continue;
            }
            ZnLspNode* n = m_mode == ReadMode::Value ? valueNode(rb) : entityNode(rb);
            if (!n) continue;
            if (m_xdata) {
                // Records inside extended data that come before any 1001 are released, not kept.
                if (m_group) m_group->AddNode(n);
                else n->Release();
            } else {
                m_levels.back().items->AddNode(n);
            }
        }
        endXData();
        while (m_levels.size() > 1) closeLevel(false);
        Level top = m_levels.back();
        m_levels.pop_back();
        return finish(top, topDotted);
    }

private:
    struct Level {
        ZnLspNodePtrArray* items;
        bool hasDot;
    };

    void endGroup() {
        if (!m_group) return;
        m_xdata->AddNode(ZnLspNode::createListNode(m_group));
        m_group = nullptr;
    }

    void endXData() {
        if (!m_xdata) return;
        endGroup();
        m_levels.back().items->AddNode(ZnLspNode::createListNode(m_xdata));
        m_xdata = nullptr;
    }

    void closeLevel(bool dotted) {
        Level l = m_levels.back();
        m_levels.pop_back();
        ZnLspNode* n = finish(l, dotted);
        // With dropNil set, empty sub-lists are left out of their parent.
        if (m_dropNil && n->IsLspFalse()) n->Release();
        else m_levels.back().items->AddNode(n);
    }

    // The list of a level. `dotted`: the level was closed by 5018, which
    // makes its last two elements car and cdr.
    static ZnLspNode* finish(Level& l, bool dotted) {
        ZnLspNodePtrArray* a = l.items;
        l.items = nullptr;
        size_t n = a->arrayLength();
        // A level closed by a dot becomes dotted before its last element. For example, a b c gives
        // (a b . c). With fewer than two elements the dot is ignored.
        if (dotted && n >= 2) {
            a->insert(n - 1, ZnLspNode::quickCreateDotNode());
            l.hasDot = true;
            ++n;
        }
        if (l.hasDot) {
            // A dot written last, as some writers close a dotted list, still
            // pairs the two elements before it.
            if (n >= 3 && a->GetItem(n - 1)->IsDot() && !a->GetItem(n - 2)->IsDot()) {
                ZnLspNode* dot = a->GetItem(n - 1);
                a->SetItem(n - 1, a->GetItem(n - 2));
                a->SetItem(n - 2, dot);
            }
            // When LxxCheckArray rejects the placement, the dots are dropped.
            if (LxxCheckArray(a) != 0) a = withoutDots(a);
        }
        return ZnLspNode::createListNilNode(a);
    }

    // A misplaced dot cannot be read: the elements are kept without it.
    static ZnLspNodePtrArray* withoutDots(ZnLspNodePtrArray* a) {
        ZnLspNodePtrArray* b = ZnLspNodePtrArray::alloc_me();
        for (size_t i = 0; i < a->arrayLength(); ++i)
            if (!a->GetItem(i)->IsDot()) b->AddNode(a->GetItem(i)->AddRef());
        ZnLspNodePtrArray::FreeNodesArray(a);
        return b;
    }

    static ZnLspNode* text(const resbuf* rb) { return ZnLspNode::createCADStringNode(JdString(rb->resval.rstring)); }

    // The value of a result-type record; null for a record that is skipped.
    ZnLspNode* valueNode(const resbuf* rb) {
        switch (rb->restype) {
        case JdRtReal:
        case JdRtAngle:
        case JdRtOrient: return ZnLspNode::createRealNode(rb->resval.rreal);
        case JdRtPoint2d: return ZnLspNode::createListNodePnt2D(rb->resval.rpoint);
        case JdRtPoint3d: return ZnLspNode::create3DPointNode(rb->resval.rpoint);
        case JdRtShort: return ZnLspNode::createShortNode(rb->resval.rint);
        case JdRtLong:
        // Group 420 is also read as a long here.
        case 420: return ZnLspNode::createLongNode(rb->resval.rlong);
        case JdRtInt64: return ZnLspNode::createInt64Node(rb->resval.mnInt64);
        case JdRtLongPtr: return ZnLspNode::createLongPtrNode(rb->resval.mnLongPtr);
        case JdRtString: return text(rb);
        case JdRtEntName: return ZnLspNode::createEntityNameNode(rb->resval.rlname);
        case JdRtPickSet: return ZnLspNode::createPicksetNode(rb->resval.rlname);
        case JdRtNil: return ZnLspNode::quickCreateNilNode();
        case JdRtT: return ZnLspNode::quickCreateTNode(m_env);
        case JdRtNone:
        case JdRtVoid: return ZnLspNode::createNoneNode(m_env);
        default: return nullptr;
        }
    }

    static ZnLspNode* pair(int code, ZnLspNode* value) {
        // The code is narrowed to short, which covers every code this reader builds pairs for.
        return ZnLspNode::createDotPair(ZnLspNode::createShortNode(static_cast<short>(code)), value);
    }

    // The association-list element of a group-code record (result types too
    // when reading both); null for a record that is dropped.
    ZnLspNode* entityNode(const resbuf* rb) {
        const int c = rb->restype;
        // Result types are dropped in the EntityData mode and read as values in the EntityRt mode.
        // The exception is JdRtDxf0, which always reads back as group 0.
        if (c >= JdRtNone && c <= JdRtInt64) {
            if (c == JdRtDxf0) return stringElement(0, rb);
            return m_mode == ReadMode::EntityRt ? valueNode(rb) : nullptr;
        }
        if (c == -1 || c == -2 || in(c, 320, 369) || in(c, 390, 399) || in(c, 480, 481))
            return pair(c, ZnLspNode::createEntityNameNode(rb->resval.rlname));
        if (in(c, 0, 9) || in(c, -6, -4) || in(c, 100, 102) || c == 105 || in(c, 300, 309) || in(c, 410, 419) ||
            in(c, 430, 439) || in(c, 470, 479) || in(c, 999, 1003) || in(c, 1005, 1009))
            return stringElement(c, rb);
        // Binary groups (310..319 and 1004) are dropped; they are not turned back into hexadecimal
        // text.
        if (in(c, 310, 319) || c == 1004) return nullptr;
        if (in(c, 10, 17) || in(c, 110, 119) || in(c, 210, 219) || in(c, 1010, 1013)) {
            ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
            a->AddNode(ZnLspNode::createShortNode(static_cast<short>(c)));
            // After a LWPOLYLINE's group 0, its group 10 points get two coordinates; every other
            // point gets three.
            const int dims = c == 10 && m_lwPolyline ? 2 : 3;
            for (int i = 0; i < dims; ++i) a->AddNode(ZnLspNode::createRealNode(rb->resval.rpoint[i]));
            return ZnLspNode::createListNode(a);
        }
        if (in(c, 38, 59) || in(c, 120, 149) || in(c, 220, 239) || in(c, 1038, 1059))
            return pair(c, ZnLspNode::createRealNode(rb->resval.rreal));
        if (in(c, 60, 79) || in(c, 170, 179) || in(c, 270, 299) || in(c, 370, 389) || in(c, 400, 409) ||
            in(c, 1060, 1070))
            return pair(c, ZnLspNode::createShortNode(rb->resval.rint));
        // Group 440 is read as a number only in the EntityData mode; in the EntityRt mode it is
        // dropped.
        if (in(c, 90, 99) || in(c, 420, 429) || c == 1071 || (c == 440 && m_mode == ReadMode::EntityData))
            return pair(c, ZnLspNode::createNumberNode(rb->resval.rlong));
        if (in(c, 160, 169)) return pair(c, ZnLspNode::createNumberNode(rb->resval.mnInt64));
        return nullptr;
    }

    ZnLspNode* stringElement(int code, const resbuf* rb) {
        // The flag is set once by a group 0 of LWPOLYLINE (compared without case) and stays set
        // for the rest of the chain.
        if (code == 0 && rb->resval.rstring && JdString(rb->resval.rstring).compareNoCase(L"LWPOLYLINE") == 0)
            m_lwPolyline = true;
        return pair(code, text(rb));
    }

    ZnLspEnv& m_env;
    ReadMode m_mode;
    bool m_dropNil;
    bool m_dotCloses = false;
    bool m_lwPolyline = false;
    std::vector<Level> m_levels;
    ZnLspNodePtrArray* m_xdata = nullptr;   // the (-3 ...) element being read
    ZnLspNodePtrArray* m_group = nullptr;   // its application group being read
};

}  // namespace

// --- Value dialect ----------------------------------------------------------------

ZnLspNode* znRbToList(const resbuf* chain, ZnLspEnv* env) {
    // A null chain reads as nil; the entity-dialect readers below do the same.
    if (!chain) return ZnLspNode::quickCreateNilNode();
    return ChainReader(envOr(env), ReadMode::Value, false).read(chain);
}

// Walks nested lists with an explicit stack of (list, next index, dotted). It gives null when the
// value is null or any part of it has no chain form, and the builder then releases the records
// made so far.
resbuf* znValueToRb(const ZnLspNode* value) {
    if (!value) return nullptr;
    struct Level {
        const ZnLspListNode* list;
        size_t next;
        bool dotted;
    };
    std::vector<Level> stack;
    ChainBuilder chain;
    // Writes one value, or opens its list; false when it has no chain form.
    auto visit = [&](const ZnLspNode* v) -> bool {
        const ZnLspListNode* l = asList(v);
        if (!l || l->isEmptyList()) {
            resbuf* rb = atomRecord(v);
            if (!rb) return false;
            chain.add(rb);
            return true;
        }
        double pt[3];
        // A list of two or three numbers is written as one point record before any other reading.
        // For example, (1.0 2.0) becomes a 2D point (1, 2, 0).
        if (l->IsPoint2D() || l->IsPoint3D()) {
            const int dims = int(l->length());
            for (int i = 0; i < dims; ++i) numberOf(l->item(size_t(i)), pt[i]);
            if (dims == 2) pt[2] = 0.0;
            chain.add(pointRecord(dims == 2 ? JdRtPoint2d : JdRtPoint3d, pt));
            return true;
        }
        const ZnLspNode* bad = nullptr;
        // A list that reads as a single value-dialect group becomes one record, not a nested list.
        // For example, (40 . 2.5) becomes a real record of code 40.
        if (resbuf* rb = elementToRb(l, ElemMode::Value, bad)) {
            chain.add(rb);
            return true;
        }
        chain.addMarker(JdRtListBegin);
        stack.push_back({l, 0, false});
        return true;
    };
    if (!visit(value)) return nullptr;
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.list->length()) {
            // A dotted list closes with a dot record in place of 5017. dotClosesLists then detects
            // this from the counts when the chain is read back.
            chain.addMarker(top.dotted ? JdRtDotted : JdRtListEnd);
            stack.pop_back();
            continue;
        }
        const ZnLspNode* item = top.list->item(top.next++);
        // The dot item itself writes nothing; it only marks the list for closing.
        if (item->IsDot()) {
            top.dotted = true;
            continue;
        }
        if (!visit(item)) return nullptr;
    }
    return chain.take();
}

resbuf* znArgsToRb(const ZnLspArgument& args, size_t first, long* failedIndex) {
    // failedIndex is -1 unless an argument fails, and then it is the index of the first argument
    // with no chain form.
    if (failedIndex) *failedIndex = -1;
    ChainBuilder chain;
    for (size_t i = first; i < args.ArgCount(); ++i) {
        resbuf* rb = znValueToRb(args.GetArg(i));
        if (!rb) {
            if (failedIndex) *failedIndex = long(i);
            return nullptr;
        }
        chain.add(rb);
    }
    resbuf* head = chain.take();
    // The chain is marked as not to be released, so it must be freed with znReleaseProtectedRb,
    // which clears the mark first. No arguments give a null head.
    if (head) jdutSetForbidRel(head, true);
    return head;
}

void znReleaseProtectedRb(resbuf* chain) {
    if (!chain) return;
    jdutSetForbidRel(chain, false);
    jdutRelRb(chain);
}

// --- Entity dialect ---------------------------------------------------------------

ZnLspNode* znEntRbToList(const resbuf* chain, ZnLspEnv* env) {
    if (!chain) return ZnLspNode::quickCreateNilNode();
    return ChainReader(envOr(env), ReadMode::EntityData, false).read(chain);
}

ZnLspNode* znRtRbToList(const resbuf* chain, ZnLspEnv* env, bool dropNil) {
    if (!chain) return ZnLspNode::quickCreateNilNode();
    return ChainReader(envOr(env), ReadMode::EntityRt, dropNil).read(chain);
}

ZnLspNode* znRtRbToValue(const resbuf* chain, ZnLspEnv* env, bool dropNil) {
    ZnLspNodeRef list(znRtRbToList(chain, env, dropNil));
    const ZnLspListNode* l = asList(list.get());
    // A list of exactly one item is unwrapped to that item. The item gets its own reference before
    // the list's reference goes, and any other result is returned as the list.
    if (l && l->length() == 1) return l->item(0)->AddRef();
    return list.release();
}

resbuf* znEntElementToRb(const ZnLspNode* element, ZnLspErrorObjectNode& err) {
    const ZnLspNode* bad = element;
    resbuf* rb = nullptr;
    if (const ZnLspListNode* l = asList(element)) rb = elementToRb(l, ElemMode::Entity, bad);
    // `bad` may point at an inner node, such as one extended-data item, so the error names the
    // part that failed.
    if (!rb) err.SetError(ERR_BAD_DXF_GROUP, (bad ? bad : element)->valueToAcadString(true));
    return rb;
}

resbuf* znEntListToRb(const ZnLspNode* list, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l = asList(list);
    // The element list must be a proper, non-empty list; nil is named in the error when there is
    // no value at all.
    if (!l || l->isEmptyList() || l->isDotted()) {
        err.SetError(ERR_BAD_ENTITY_LIST, list ? list->valueToAcadString(true) : JdString(L"nil"));
        return nullptr;
    }
    ChainBuilder chain;
    ChainBuilder xdata;
    for (size_t i = 0; i < l->length(); ++i) {
        const ZnLspNode* e = l->item(i);
        resbuf* rb = znEntElementToRb(e, err);
        if (!rb) return nullptr;
        // Extended data, detected by its -3 head record, is held back and appended after every
        // other record in its original order. For example, ((-3 ("APP" ...)) (0 . "LINE")) writes
        // the group 0 record first.
        if (rb->restype == -3) xdata.add(rb);
        else chain.add(rb);
    }
    chain.add(xdata.take());
    return chain.take();
}

// --- Checks -----------------------------------------------------------------------

JdString znPrintChain(const resbuf* chain) {
    // Gives a short text of the chain for messages: markers as :LB, :LE and :DOTE, and reals with
    // one decimal. Records whose slot has no form here are left out.
    JdString out;
    for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
        JdString item;
        switch (rb->restype) {
        case JdRtListBegin: item = L":LB"; break;
        case JdRtListEnd: item = L":LE"; break;
        case JdRtDotted: item = L":DOTE"; break;
        case JdRtNil: item = L"nil"; break;
        case JdRtT: item = L"T"; break;
        case JdRtPoint2d: item.format(L"(%.1f %.1f)", rb->resval.rpoint[0], rb->resval.rpoint[1]); break;
        case JdRtPickSet: item.format(L"<Selection set: %lx>", rb->resval.rlname[0]); break;
        default:
            switch (jdutRbSlot(rb->restype)) {
            case JdRbSlot::Real: item.format(L"%.1f", rb->resval.rreal); break;
            case JdRbSlot::Point:
                item.format(L"(%.1f %.1f %.1f)", rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
                break;
            case JdRbSlot::Short: item.format(L"%d", int(rb->resval.rint)); break;
            case JdRbSlot::Long: item.format(L"%d", int(rb->resval.rlong)); break;
            case JdRbSlot::Int64: item.format(L"%lld", static_cast<long long>(rb->resval.mnInt64)); break;
            case JdRbSlot::String:
                item.format(L"\"%s\"", rb->resval.rstring ? rb->resval.rstring : L"");
                break;
            case JdRbSlot::Name:
                item.format(L"<图元名: %x>", unsigned(static_cast<uint64_t>(rb->resval.rlname[0]) & 0xffffffffu));
                break;
            default: break;
            }
        }
        if (item.isEmpty()) continue;
        if (!out.isEmpty()) out += L' ';
        out += item;
    }
    return out;
}

bool znCheckListMarkers(const resbuf* chain, const JdString& symbolName, JdString& message) {
    const MarkerCounts m = countMarkers(chain);
    // The test matches dotClosesLists. For example, LB LB 1 LE has two begins and one end and no
    // dot, so the message reports an unclosed :LB.
    if (m.begins == m.ends || (m.dots > 0 && m.begins == m.ends + m.dots)) return true;
    message.format(m.begins > m.ends ? L"unclosed :LB in reslist: (\"%s\" %s)" : L"extra :LE element in reslist: (\"%s\" %s)",
                   symbolName.kwszPtr(), znPrintChain(chain).kwszPtr());
    return false;
}
