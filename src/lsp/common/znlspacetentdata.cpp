// Entity data lists as host chains for the express-tools helpers.
#include "znlspacetentdata.h"

#include "znlspbuiltin.h"

namespace {

// One element as one record; false when it is not a valid group.
bool elementRecord(const ZnLspNode* element, resbuf*& out) {
    // `out` stays null on every false path; `rb` frees the record on early returns until release()
    // hands it out.
    out = nullptr;
    if (!element->IsList() || element->IsLspFalse()) return false;
    const auto* el = static_cast<const ZnLspListNode*>(element);
    long long code = 0;
    // The key must be an integer within the host's short range, since the record type holds a
    // short group code.
    if (el->length() < 2 || !el->item(0)->IsInteger() || !el->item(0)->isFixNump(code, nullptr)) return false;
    if (code < -32768 || code > 32767) return false;
    const bool dotted = el->isDotted();
    const JdRbSlot slot = jdutRbSlot(static_cast<int>(code));
    // Groups with no slot or a binary slot are refused; no node form is read for them.
    if (slot == JdRbSlot::None || slot == JdRbSlot::Binary) return false;
    ZnAcetChain rb(jdutNewRb(static_cast<int>(code)));
    if (!rb) return false;
    // Undotted with 3 or 4 items; a missing z becomes 0, e.g. (10 1.0 2.0) gives rpoint {1, 2, 0}.
    if (slot == JdRbSlot::Point) {
        // (code x y [z]), or (code . (x y z)) written out the same way.
        const size_t n = el->length();
        if (dotted || n < 3 || n > 4) return false;
        for (size_t k = 0; k < 3; ++k) {
            double v = 0;
            if (k + 1 < n && !el->item(k + 1)->isNumberp(v, nullptr)) return false;
            rb->resval.rpoint[k] = v;
        }
        out = rb.release();
        return true;
    }
    // Every other slot wants (code . value): three items, the dot in the middle.
    if (!dotted || el->length() != 3) return false;
    const ZnLspNode* v = el->lastItem();
    double real = 0;
    long long integer = 0;
    JdString text;
    switch (slot) {
    case JdRbSlot::Real:
        if (!v->isNumberp(real, nullptr)) return false;
        rb->resval.rreal = real;
        break;
    case JdRbSlot::Short:
        if (!v->isFixNump(integer, nullptr)) return false;
        rb->resval.rint = static_cast<short>(integer);
        break;
    case JdRbSlot::Long:
        if (!v->isFixNump(integer, nullptr)) return false;
        rb->resval.rlong = static_cast<int32_t>(integer);
        break;
    case JdRbSlot::Int64:
        if (!v->isFixNump(integer, nullptr)) return false;
        rb->resval.mnInt64 = integer;
        break;
    case JdRbSlot::String:
    case JdRbSlot::Handle:
        if (!v->isStringp(text, nullptr)) return false;
        rb->resval.rstring = jdutNewString(text.kwszPtr());
        break;
    // Only an entity-name node fills a Name slot; a string handle is refused here.
    case JdRbSlot::Name: {
        const ZnLspEnityNode* e = asEntityNode(v);
        if (!e) return false;
        e->getEntityName(rb->resval.rlname);
        break;
    }
    default: return false;
    }
    out = rb.release();
    return true;
}

}  // namespace

resbuf* znAcetEntListToChain(const ZnLspNode* list, ZnLspErrorObjectNode& err) {
    // Nil is refused with the list type error, like any atom.
    if (!list->IsList() || list->IsLspFalse()) {
        err.SetTypeErr(TE_LISTP, list);
        return nullptr;
    }
    const auto* l = static_cast<const ZnLspListNode*>(list);
    if (l->isDotted()) {
        err.SetTypeErr(TE_LISTP, list);
        return nullptr;
    }
    ZnAcetChain head;
    resbuf* tail = nullptr;
    for (size_t i = 0; i < l->length(); ++i) {
        const ZnLspNode* element = l->item(i);
        // Extended data is not read by these helpers.
        if (element->IsList() && !element->IsLspFalse()) {
            const auto* el = static_cast<const ZnLspListNode*>(element);
            long long code = 0;
            // The whole -3 element is dropped, so nothing inside it is checked.
            if (el->length() > 0 && el->item(0)->isFixNump(code, nullptr) && code == -3) continue;
        }
        resbuf* rb = nullptr;
        // The first bad element aborts; `head` then frees the records linked so far.
        if (!elementRecord(element, rb)) {
            err.SetTypeErr(TE_LISTERR, element);
            return nullptr;
        }
        // Appending at `tail` keeps the chain in the list's order without walking it again.
        if (tail) tail->rbnext = rb;
        else head.reset(rb);
        tail = rb;
    }
    // Ownership passes to the caller. A list made only of -3 elements yields null with no error
    // set.
    return head.release();
}
