// The object model's value nodes: printed forms, comparison, cloning and the
// shared storage of safe arrays.
#include "znlspactivexnodes.h"

#include <cinttypes>
#include <cstdio>
#include <unordered_set>

#include "znlsperror.h"

ZNLSP_IMPLEMENT_CLASS(ZnLspVlaObjectNode, LSP_TYPE_VLAOBJECT, ZnLspObjectNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspSafeArrayNode, LSP_TYPE_SAFEARRAY, ZnLspObjectNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspVariantNode, LSP_TYPE_VARIANT, ZnLspObjectNode)

// --- Objects ------------------------------------------------------------------------

ZnLspVlaObjectNode::~ZnLspVlaObjectNode() {
    if (m_obj) m_obj->release();
}

void ZnLspVlaObjectNode::releaseObject() {
    if (m_obj) m_obj->release();
    m_obj = nullptr;
}

void ZnLspVlaObjectNode::appendValueText(std::string& out, bool) const {
    if (!m_obj) {
        out += "#<VLA-OBJECT 00000000>";
        return;
    }
    char key[32];
    std::snprintf(key, sizeof key, "%016" PRIx64, m_obj->printKey());
    out += "#<VLA-OBJECT ";
    out += m_obj->interfaceName();
    out += ' ';
    out += key;
    out += '>';
}

// Two object values are equal when they wrap the same underlying object; a
// released value equals nil, as an empty entity name does.
bool ZnLspVlaObjectNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    if (other->IsLspFalse()) {
        if (!m_obj) return kind == CMP_EQ || kind == CMP_EQUAL || kind == CMP_LE || kind == CMP_GE;
        return compareWithFalse(kind);
    }
    const ZnLspVlaObjectNode* o = asVlaObjectNode(other);
    bool same = o && (o == this || (m_obj && o->m_obj && m_obj->sameObject(o->m_obj)) || (!m_obj && !o->m_obj));
    return compareByEquality(kind, same, this, other, err);
}

ZnLspNode* ZnLspVlaObjectNode::deepCloneItem(bool) const {
    if (m_obj) m_obj->addRef();
    return new ZnLspVlaObjectNode(m_obj);
}

// An object belongs to its drawing: it does not cross into another
// document's namespace, as entity names do not.
bool ZnLspVlaObjectNode::isCanExport(ZnLspErrorObjectNode* err) const {
    if (err) err->SetMessage(MSG_CROSS_DOCUMENT, valueToAcadString(true));
    return false;
}

// --- Safe arrays ------------------------------------------------------------------------

ZnLspSafeArrayData::ZnLspSafeArrayData(uint16_t elementType, std::vector<Bound> bounds, ZnLspNode* initial)
    : m_type(elementType), m_bounds(std::move(bounds)) {
    size_t n = 1;
    for (const Bound& b : m_bounds) n *= static_cast<size_t>(b.count() > 0 ? b.count() : 0);
    m_elems.reserve(n);
    for (size_t i = 0; i < n; ++i) m_elems.push_back(initial->AddRef());
}

long ZnLspSafeArrayData::offsetOf(const long* subscripts, int count) const {
    if (count != rank()) return -1;
    long offset = 0;
    for (int i = 0; i < count; ++i) {
        const Bound& b = m_bounds[i];
        if (subscripts[i] < b.lower || subscripts[i] > b.upper) return -1;
        offset = offset * b.count() + (subscripts[i] - b.lower);
    }
    return offset;
}

void ZnLspSafeArrayData::set(size_t offset, ZnLspNode* value) {
    ZnLspNode* old = m_elems[offset];
    m_elems[offset] = value;
    old->Release();
}

void ZnLspSafeArrayData::OnFreeItem() {
    for (ZnLspNode* e : m_elems) e->Release();
    m_elems.clear();
}

ZnLspSafeArrayNode::~ZnLspSafeArrayNode() { m_data->Release(); }

// Equal only to a value sharing the same storage: an array is one object.
bool ZnLspSafeArrayNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    if (other->IsLspFalse()) return compareWithFalse(kind);
    const ZnLspSafeArrayNode* o = asSafeArrayNode(other);
    return compareByEquality(kind, o && o->m_data == m_data, this, other, err);
}

ZnLspNode* ZnLspSafeArrayNode::deepCloneItem(bool) const {
    m_data->AddRef();
    return new ZnLspSafeArrayNode(m_data);
}

bool ZnLspSafeArrayNode::isCanExport(ZnLspErrorObjectNode* err) const {
    for (size_t i = 0; i < m_data->size(); ++i)
        if (!m_data->at(i)->isCanExport(err)) return false;
    return true;
}

// --- Variants ------------------------------------------------------------------------

ZnLspVariantNode::~ZnLspVariantNode() { m_value->Release(); }

void ZnLspVariantNode::appendValueText(std::string& out, bool quoted) const {
    out += "#<variant ";
    out += std::to_string(m_vt);
    out += ' ';
    if (m_vt != ZNVT_EMPTY && m_vt != ZNVT_NULL) m_value->appendValueText(out, quoted);
    out += '>';
}

// EQUAL compares the type codes and the values; `=` and EQ the values alone
// are not enough: a variant is one value only to itself.
bool ZnLspVariantNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const {
    if (other->IsLspFalse()) return compareWithFalse(kind);
    const ZnLspVariantNode* o = asVariantNode(other);
    bool same = o == this;
    if (!same && o && kind == CMP_EQUAL && o->m_vt == m_vt) same = m_value->Compare(CMP_EQUAL, o->m_value, err, fuzz);
    return compareByEquality(kind, same, this, other, err);
}

ZnLspNode* ZnLspVariantNode::deepCloneItem(bool) const { return new ZnLspVariantNode(m_vt, m_value->AddRef()); }

// An iterative walk with a visited set: arrays shared many times over are
// looked at once, and no nesting depth can exhaust the stack.
bool znReachesSafeArray(const ZnLspNode* value, const ZnLspSafeArrayData* target) {
    std::vector<const ZnLspNode*> todo{value};
    std::unordered_set<const ZnLspSafeArrayData*> seen;
    while (!todo.empty()) {
        const ZnLspNode* n = todo.back();
        todo.pop_back();
        if (const ZnLspVariantNode* v = asVariantNode(n)) {
            todo.push_back(v->value());
        } else if (const ZnLspSafeArrayNode* a = asSafeArrayNode(n)) {
            if (a->data() == target) return true;
            if (!seen.insert(a->data()).second) continue;
            for (size_t i = 0; i < a->data()->size(); ++i) todo.push_back(a->data()->at(i));
        }
    }
    return false;
}
