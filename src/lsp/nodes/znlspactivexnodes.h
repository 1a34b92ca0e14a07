// The value kinds of the object model: VLA-OBJECT (16), safe array (17) and
// variant (18). What an object is belongs to the host module that made it
// (znlspactivex.h); the nodes give the values their printed forms, their
// comparison and their type names.
//
// Design. An object node holds one counted reference to the module's object,
// or none once released (vlax-release-object), when it prints as the null
// interface. A safe array node points to a shared payload (element type,
// bounds per dimension, elements in row-major order), so copies and the
// variants holding it see element writes; the node itself is never copied
// by CloneItem. A variant is immutable: a type code and one value node.
#pragma once

#include <utility>
#include <vector>

#include "znlspactivex.h"
#include "znlspnode.h"

class ZnLspVlaObjectNode : public ZnLspObjectNode {
    ZNLSP_DECLARE_CLASS()
public:
    // Takes over one reference of `obj` (may be null).
    explicit ZnLspVlaObjectNode(ZnLspVlaObject* obj) : ZnLspObjectNode(LSP_TYPE_VLAOBJECT), m_obj(obj) {}
    ~ZnLspVlaObjectNode() override;

    // Borrowed; null once released.
    ZnLspVlaObject* object() const { return m_obj; }
    // Drops the node's reference: the value then stands for no object.
    void releaseObject();

    const char* typeName() const override { return "VLA-OBJECT"; }
    void appendValueText(std::string& out, bool quoted) const override;
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override;
    bool isCanExport(ZnLspErrorObjectNode* err) const override;

private:
    ZnLspVlaObject* m_obj;
};

// The storage of a safe array: shared by every node and variant holding it.
class ZnLspSafeArrayData : public ZnLspShareMemoryObject {
public:
    struct Bound {
        long lower = 0, upper = -1;
        long count() const { return upper - lower + 1; }
    };
    // Every element starts as a reference to `initial` (not taken over).
    ZnLspSafeArrayData(uint16_t elementType, std::vector<Bound> bounds, ZnLspNode* initial);

    uint16_t elementType() const { return m_type; }
    int rank() const { return static_cast<int>(m_bounds.size()); }
    const std::vector<Bound>& bounds() const { return m_bounds; }
    size_t size() const { return m_elems.size(); }
    // Row-major position of the element with the given subscripts (one per
    // dimension), or -1 when a subscript is out of its bounds.
    long offsetOf(const long* subscripts, int count) const;
    ZnLspNode* at(size_t offset) const { return m_elems[offset]; }   // borrowed
    // Replaces an element (takes over the reference of `value`).
    void set(size_t offset, ZnLspNode* value);

protected:
    ~ZnLspSafeArrayData() override = default;
    void OnFreeItem() override;

private:
    uint16_t m_type;
    std::vector<Bound> m_bounds;
    std::vector<ZnLspNode*> m_elems;
};

class ZnLspSafeArrayNode : public ZnLspObjectNode {
    ZNLSP_DECLARE_CLASS()
public:
    // Takes over one reference of `data` (not null).
    explicit ZnLspSafeArrayNode(ZnLspSafeArrayData* data) : ZnLspObjectNode(LSP_TYPE_SAFEARRAY), m_data(data) {}
    ~ZnLspSafeArrayNode() override;
    ZnLspSafeArrayData* data() const { return m_data; }

    const char* typeName() const override { return "safearray"; }
    void appendValueText(std::string& out, bool quoted) const override { out += "#<safearray...>"; }
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override;
    bool isCanExport(ZnLspErrorObjectNode* err) const override;

private:
    ZnLspSafeArrayData* m_data;
};

class ZnLspVariantNode : public ZnLspObjectNode {
    ZNLSP_DECLARE_CLASS()
public:
    // Takes over the reference of `value` (nil for the empty and null kinds).
    ZnLspVariantNode(uint16_t vt, ZnLspNode* value) : ZnLspObjectNode(LSP_TYPE_VARIANT), m_vt(vt), m_value(value) {}
    ~ZnLspVariantNode() override;

    uint16_t variantType() const { return m_vt; }
    ZnLspNode* value() const { return m_value; }   // borrowed

    const char* typeName() const override { return "variant"; }
    void appendValueText(std::string& out, bool quoted) const override;
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override;
    bool isCanExport(ZnLspErrorObjectNode* err) const override { return m_value->isCanExport(err); }

private:
    uint16_t m_vt;
    ZnLspNode* m_value;
};

// Whether `target` can be reached from `value` through variants and safe
// arrays (storing such a value in the array would make a cycle: a value
// that holds itself, never freed and endless to walk).
bool znReachesSafeArray(const ZnLspNode* value, const ZnLspSafeArrayData* target);

// Typed views of a node (null when the node is of another kind).
inline ZnLspVlaObjectNode* asVlaObjectNode(const ZnLspNode* n) {
    return n && n->type() == LSP_TYPE_VLAOBJECT ? static_cast<ZnLspVlaObjectNode*>(const_cast<ZnLspNode*>(n)) : nullptr;
}
inline ZnLspSafeArrayNode* asSafeArrayNode(const ZnLspNode* n) {
    return n && n->type() == LSP_TYPE_SAFEARRAY ? static_cast<ZnLspSafeArrayNode*>(const_cast<ZnLspNode*>(n)) : nullptr;
}
inline ZnLspVariantNode* asVariantNode(const ZnLspNode* n) {
    return n && n->type() == LSP_TYPE_VARIANT ? static_cast<ZnLspVariantNode*>(const_cast<ZnLspNode*>(n)) : nullptr;
}
