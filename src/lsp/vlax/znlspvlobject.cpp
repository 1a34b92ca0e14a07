// The drawing-resident engine object: its group list, and making, reading
// and filing such objects in the drawing (see znlspvlobject.h).
#include "znlspvlobject.h"

#include "jddb.h"
#include "jdrx.h"
#include "znlspboard.h"
#include "znlsplist.h"
#include "znlspobject.h"

#include <algorithm>

namespace {

// Group codes of the object's list as the header lays them out; kCodeList also stands for nil (95
// 0), and kCodePair marks each dotted pair.
enum : int {
    kCodeMarker = 100,
    kCodeMark = 90,
    kCodeLength = 91,
    kCodeCount = 92,
    kCodeText = 300,
    kCodeModule = 1,
    kCodeReal = 40,
    kCodeInteger = 160,
    kCodeString = 301,
    kCodeSymbol = 302,
    kCodeEntity = 340,
    kCodeList = 95,
    kCodePair = 96,
};

// A chain under construction; frees what it holds unless handed over.
class ChainBuilder {
public:
    // Frees the whole chain built so far unless release was called, so an early return leaves
    // nothing allocated.
    ~ChainBuilder() { jdutRelRb(m_head); }
    resbuf* add(int code) {
        resbuf* rb = jdutNewRb(code);
        if (m_tail) m_tail->rbnext = rb;
        else m_head = rb;
        m_tail = rb;
        return rb;
    }
    // The string is copied into a new allocation that belongs to the chain and is freed with it.
    void text(int code, const JdString& s) { add(code)->resval.rstring = jdutNewString(s.c_str()); }
    void integer(int code, int32_t v) { add(code)->resval.rlong = v; }
    // Hands the chain to the caller, who must free it with jdutRelRb; the builder then holds
    // nothing and its destructor does nothing.
    resbuf* release() {
        resbuf* h = m_head;
        m_head = m_tail = nullptr;
        return h;
    }

private:
    resbuf* m_head = nullptr;
    resbuf* m_tail = nullptr;
};

// Any node that is not a CAD string is taken as an engine string and converted to wide text;
// writeValue calls this only for these two types.
JdString textOf(const ZnLspNode* v) {
    if (v->type() == LSP_TYPE_CADSTRING) return static_cast<const ZnLspCADStringNode*>(v)->text();
    return static_cast<const ZnLspStringNode*>(v)->text().ToAcCString();
}

// Depth counts list nesting from 0 at the top, so values nested more than kMaxDepth lists deep are
// refused, the same limit readValue applies.
bool storable(const ZnLspNode* v, int depth) {
    if (!v || depth > ZnLspVlObject::kMaxDepth) return false;
    switch (v->type()) {
    case LSP_TYPE_SHORT: case LSP_TYPE_LONG: case LSP_TYPE_REAL: case LSP_TYPE_STRING: case LSP_TYPE_CADSTRING:
    case LSP_TYPE_SYMBOL: case LSP_TYPE_NIL: case LSP_TYPE_ENAME:
        return true;
    case LSP_TYPE_LIST: {
        const ZnLspListNode* l = asList(v);
        for (size_t i = 0; i < l->length(); ++i)
            if (!l->item(i)->IsDot() && !storable(l->item(i), depth + 1)) return false;
        return true;
    }
    default:
        return false;
    }
}

void writeValue(ChainBuilder& out, const ZnLspNode* v);

// Elements [from, length) of a list; a dot before the last element makes
// dotted pairs of what precedes it.
void writeListTail(ChainBuilder& out, const ZnLspListNode* l, size_t from) {
    const size_t n = l->length();
    if (l->isDotted()) {
        // (a b . c): 96 a 96 b c
        for (size_t i = from; i + 2 < n; ++i) {
            out.add(kCodePair);
            writeValue(out, l->item(i));
        }
        writeValue(out, l->item(n - 1));
        return;
    }
    // A proper list writes its element count first so that the reader knows how many values
    // follow.
    out.integer(kCodeList, int32_t(n - from));
    for (size_t i = from; i < n; ++i) writeValue(out, l->item(i));
}

void writeValue(ChainBuilder& out, const ZnLspNode* v) {
    switch (v->type()) {
    case LSP_TYPE_SHORT: out.add(kCodeInteger)->resval.mnInt64 = static_cast<const ZnLspShortNode*>(v)->value(); break;
    case LSP_TYPE_LONG: out.add(kCodeInteger)->resval.mnInt64 = static_cast<const ZnLspLongNode*>(v)->value(); break;
    case LSP_TYPE_REAL: out.add(kCodeReal)->resval.rreal = static_cast<const ZnLspRealNode*>(v)->value(); break;
    case LSP_TYPE_STRING: case LSP_TYPE_CADSTRING: out.text(kCodeString, textOf(v)); break;
    case LSP_TYPE_SYMBOL:
        out.text(kCodeSymbol, static_cast<const ZnLspSymbolNode*>(v)->SymbolName().ToAcCString());
        break;
    // The entity name is written straight into the new group's name field.
    case LSP_TYPE_ENAME: static_cast<const ZnLspEnityNode*>(v)->getEntityName(out.add(kCodeEntity)->resval.rlname); break;
    case LSP_TYPE_LIST: writeListTail(out, asList(v), 0); break;
    // Once storable has passed, only nil reaches here, and it is filed as an empty list.
    default: out.integer(kCodeList, 0); break;   // nil
    }
}

// Reads one value from `rb` on; null (with nothing owned) when the chain is
// damaged. `rb` moves past what was read.
ZnLspNode* readValue(const resbuf*& rb, ZnLspBoard& board, int depth) {
    // Checking `rb` first makes a count larger than the groups left fail here, not read past the
    // end of the chain.
    if (!rb || depth > ZnLspVlObject::kMaxDepth) return nullptr;
    const resbuf* r = rb;
    // Moves on before the dispatch, so the list and pair cases read their parts from the group
    // after the marker.
    rb = rb->rbnext;
    switch (r->restype) {
    case kCodeReal: return ZnLspNode::createRealNode(r->resval.rreal);
    case kCodeInteger: return ZnLspNode::createNumberNode(r->resval.mnInt64);
    // A null string reads as empty and is not refused.
    case kCodeString: return ZnLspNode::createCADStringNode(JdString(r->resval.rstring ? r->resval.rstring : L""));
    case kCodeSymbol: {
        const std::string name = JdString(r->resval.rstring ? r->resval.rstring : L"").toUtf8();
        // An empty name makes the read fail, and the name NIL reads back as nil, not as a symbol.
        if (name.empty()) return nullptr;
        if (name == "NIL") return ZnLspNode::createNilNode();
        return board.regainSymbolNode(name);
    }
    case kCodeEntity: return ZnLspNode::createEntityNameNode(r->resval.rlname);
    case kCodeList: {
        // A negative count fails the read; 0 is nil, as writeValue files it.
        if (r->resval.rlong < 0) return nullptr;
        if (r->resval.rlong == 0) return ZnLspNode::createNilNode();
        ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
        // Elements are read one by one and not allocated up front from the count, so a huge count
        // costs only the groups actually present; on any failure the partial array is freed with
        // its nodes.
        for (int32_t i = 0; i < r->resval.rlong; ++i) {
            ZnLspNode* item = readValue(rb, board, depth + 1);
            if (!item) {
                ZnLspNodePtrArray::FreeNodesArray(items);
                return nullptr;
            }
            items->AddNode(item);
        }
        return ZnLspNode::createListNode(items);
    }
    case kCodePair: {
        // The car, then the cdr; a cdr that is a list or pair continues the
        // same list.
        ZnLspNodeRef car(readValue(rb, board, depth + 1));
        // The refs free whatever was read when a later part fails, so a partial pair leaves
        // nothing behind.
        if (!car) return nullptr;
        ZnLspNodeRef cdr(readValue(rb, board, depth + 1));
        if (!cdr) return nullptr;
        ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
        items->AddNode(car.release());
        // Reading 96 a 96 b c: the inner pair gives (b . c), whose b, dot and c follow a to give
        // (a b . c); a cdr that is a proper list extends it as a proper list, and a nil cdr adds
        // nothing.
        if (const ZnLspListNode* rest = asList(cdr.get())) {
            for (size_t i = 0; i < rest->length(); ++i) items->AddNode(rest->item(i)->AddRef());
        } else if (!cdr->IsNil()) {
            items->AddNode(ZnLspNode::createDotNode());
            items->AddNode(cdr.release());
        }
        return ZnLspNode::createListNode(items);
    }
    default:
        return nullptr;
    }
}

// Scans in order for the first group with `code`; null when there is none or `rb` is null.
const resbuf* findCode(const resbuf* rb, int code) {
    for (; rb; rb = rb->rbnext)
        if (rb->restype == code) return rb;
    return nullptr;
}

}  // namespace

void ZnLspVlObject::registerClass() {
    JdRxClassDesc desc;
    desc.name = kClassName;
    desc.parent = L"JdDbObject";
    desc.dxfName = kDxfName;
    desc.appName = kAppName;
    jdrxRegisterClass(desc);
}

void ZnLspVlObject::unregisterClass() { jdrxUnregisterClass(kClassName); }

bool ZnLspVlObject::isStorable(const ZnLspNode* value) { return storable(value, 0); }

bool ZnLspVlObject::setValuesFromList(const ZnLspNode* list) {
    // Builds into a local vector so that a refused list leaves m_values untouched.
    std::vector<ZnLspNodeRef> values;
    if (list && !list->IsNil()) {
        const ZnLspListNode* l = asList(list);
        if (!l || l->isDotted()) return false;
        for (size_t i = 0; i < l->length(); ++i) values.push_back(ZnLspNodeRef::share(l->item(i)));
    }
    m_values = std::move(values);
    return true;
}

ZnLspNode* ZnLspVlObject::valuesAsList() const {
    // Each value gets one more reference for the new list, which the caller then owns.
    if (m_values.empty()) return ZnLspNode::createNilNode();
    ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
    for (const ZnLspNodeRef& v : m_values) items->AddNode(v->AddRef());
    return ZnLspNode::createListNode(items);
}

resbuf* ZnLspVlObject::toChain() const {
    // Every value is checked before any group is built, so a refusal allocates and writes nothing.
    for (const ZnLspNodeRef& v : m_values)
        if (!isStorable(v.get())) return nullptr;
    ChainBuilder out;
    // Group 0 carries the type name, which fromChain checks ignoring case.
    out.text(0, kDxfName);
    out.text(kCodeMarker, kClassName);
    out.integer(kCodeMark, kFormatMark);
    // The 91 group is written even for an empty text, and fromChain checks the text it reads
    // against it.
    out.integer(kCodeLength, int32_t(m_text.length()));
    // With no values and no text the 92 group is left out, and fromChain then reads no values.
    if (!m_values.empty() || !m_text.isEmpty()) {
        out.integer(kCodeCount, int32_t(m_values.size()));
        // Values are written last to first, and fromChain reverses them after reading to restore
        // the order.
        for (auto it = m_values.rbegin(); it != m_values.rend(); ++it) writeValue(out, it->get());
    }
    if (!m_text.isEmpty()) out.text(kCodeText, m_text);
    if (!m_module.isEmpty()) out.text(kCodeModule, m_module);
    return out.release();
}

bool ZnLspVlObject::fromChain(const resbuf* chain, ZnLspBoard& board) {
    const resbuf* type = findCode(chain, 0);
    // The type group may be anywhere in the list and its name is compared ignoring case, while the
    // subclass marker below must match exactly.
    if (!type || !type->resval.rstring || JdString(type->resval.rstring).compareNoCase(kDxfName) != 0) return false;
    const resbuf* rb = chain;
    for (; rb; rb = rb->rbnext)
        if (rb->restype == kCodeMarker && rb->resval.rstring && JdString(rb->resval.rstring) == JdString(kClassName)) break;
    if (!rb) return false;
    // The mark and length groups must come straight after the marker, in that order.
    rb = rb->rbnext;
    if (!rb || rb->restype != kCodeMark || rb->resval.rlong != kFormatMark) return false;
    rb = rb->rbnext;
    if (!rb || rb->restype != kCodeLength || rb->resval.rlong < 0) return false;
    const int32_t length = rb->resval.rlong;
    rb = rb->rbnext;
    std::vector<ZnLspNodeRef> values;
    // The count group is optional; without it no values are read, and the next group may be the
    // text.
    if (rb && rb->restype == kCodeCount) {
        const int32_t count = rb->resval.rlong;
        if (count < 0) return false;
        rb = rb->rbnext;
        // Each value takes its own groups from `rb`, so a value that is short or damaged fails the
        // whole object.
        for (int32_t i = 0; i < count; ++i) {
            ZnLspNodeRef v(readValue(rb, board, 0));
            if (!v) return false;
            values.push_back(std::move(v));
        }
        std::reverse(values.begin(), values.end());   // filed last to first
    }
    JdString text;
    if (rb && rb->restype == kCodeText) {
        text = JdString(rb->resval.rstring ? rb->resval.rstring : L"");
        rb = rb->rbnext;
    }
    // A missing 300 group leaves an empty text, so any length other than 0 then fails; 91 5
    // followed by a three-character text is refused too.
    if (int32_t(text.length()) != length) return false;
    JdString module;
    if (rb && rb->restype == kCodeModule) module = JdString(rb->resval.rstring ? rb->resval.rstring : L"");
    // The fields are set only after every check, so a false return keeps the previous state.
    m_values = std::move(values);
    m_text = text;
    m_module = module;
    return true;
}

int ZnLspVlObject::append(const jds_name dict, const JdString& key, jds_name made) const {
    resbuf* chain = toChain();
    if (!chain) return JdRejected;
    jds_name name = {0, 0};
    const int status = jddbEntMakeX(chain, name);
    // The chain is freed whatever the make returned.
    jdutRelRb(chain);
    if (status != JdNormal) return JdRejected;
    // An object filed nowhere belongs to nothing: it is not written with
    // the drawing, so a refused filing leaves nothing behind.
    if (jddbDictAdd(dict, key.c_str(), name) != JdNormal) return JdRejected;
    made[0] = name[0];
    made[1] = name[1];
    return JdNormal;
}

namespace {
// The object filed under `key`; false when there is none.
bool entryOf(const jds_name dict, const JdString& key, jds_name out) {
    // The search result is the entry's group list, and its -1 group holds the filed object's name.
    resbuf* entry = jddbDictSearch(dict, key.c_str(), 0);
    const resbuf* self = findCode(entry, -1);
    if (self) {
        out[0] = self->resval.rlname[0];
        out[1] = self->resval.rlname[1];
    }
    jdutRelRb(entry);
    return self != nullptr;
}
}  // namespace

int ZnLspVlObject::replace(const jds_name dict, const JdString& key, jds_name made) const {
    jds_name old = {0, 0};
    // With no entry under the key yet, replacing is the same as appending.
    if (!entryOf(dict, key, old)) return append(dict, key, made);
    resbuf* chain = toChain();
    if (!chain) return JdRejected;
    jds_name name = {0, 0};
    const int status = jddbEntMakeX(chain, name);
    jdutRelRb(chain);
    if (status != JdNormal) return JdRejected;
    // The old object, taken out of the dictionary, belongs to nothing and
    // is no longer written with the drawing.
    if (jddbDictRemove(dict, key.c_str()) != JdNormal || jddbDictAdd(dict, key.c_str(), name) != JdNormal) {
        // A failed remove leaves the old entry, so nothing is re-added; a failed add after the
        // remove leaves the key empty, so the old object goes back under it. Either way the new
        // object made above stays unfiled.
        jds_name now;
        if (!entryOf(dict, key, now)) jddbDictAdd(dict, key.c_str(), old);   // the old entry back
        return JdRejected;
    }
    made[0] = name[0];
    made[1] = name[1];
    return JdNormal;
}

int ZnLspVlObject::remove(const jds_name dict, const JdString& key) {
    jds_name old = {0, 0};
    // JdError both when the key is absent and when the removal fails.
    if (!entryOf(dict, key, old) || jddbDictRemove(dict, key.c_str()) != JdNormal) return JdError;
    return JdNormal;   // belongs to nothing now: not written with the drawing
}

bool ZnLspVlObject::load(const jds_name object, ZnLspBoard& board) {
    resbuf* chain = jddbEntGet(object);
    // fromChain is skipped when the read gives no list; the list is released in both cases.
    const bool ok = chain && fromChain(chain, board);
    jdutRelRb(chain);
    return ok;
}

int ZnLspVlObject::namedDictionary(const JdString& key, bool create, jds_name result) {
    jds_name nod = {0, 0};
    if (jddbNamedObjDict(nod) != JdNormal) return JdError;
    // An existing entry must be a DICTIONARY; any other object under the key gives JdError even
    // with `create` set.
    if (resbuf* entry = jddbDictSearch(nod, key.c_str(), 0)) {
        const resbuf* self = findCode(entry, -1);
        const resbuf* type = findCode(entry, 0);
        const bool isDict = self && type && type->resval.rstring && JdString(type->resval.rstring) == JdString(L"DICTIONARY");
        if (isDict) {
            result[0] = self->resval.rlname[0];
            result[1] = self->resval.rlname[1];
        }
        jdutRelRb(entry);
        return isDict ? JdNormal : JdError;
    }
    if (!create) return JdError;
    ChainBuilder data;
    // The new dictionary's list holds only its type group and subclass marker.
    data.text(0, L"DICTIONARY");
    data.text(kCodeMarker, L"AcDbDictionary");
    resbuf* chain = data.release();
    jds_name dict = {0, 0};
    const int status = jddbEntMakeX(chain, dict);
    jdutRelRb(chain);
    if (status != JdNormal) return JdError;
    // When filing fails, the dictionary just made is left unfiled and JdError is returned.
    if (jddbDictAdd(nod, key.c_str(), dict) != JdNormal) return JdError;
    result[0] = dict[0];
    result[1] = dict[1];
    return JdNormal;
}
