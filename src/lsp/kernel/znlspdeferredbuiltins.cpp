// The process-wide index of built-ins that environments bind on first use.
#include "znlspdeferredbuiltins.h"

#include "znlspboard.h"

ZnLspDeferredBuiltins::ZnLspDeferredBuiltins(const ZnLspBuiltinDef* const* tables) {
    size_t count = 0;
    for (const ZnLspBuiltinDef* const* t = tables; *t; ++t)
        for (const ZnLspBuiltinDef* d = *t; d->name; ++d) ++count;
    size_t size = 16;
    while (size * 2 < count * 3) size *= 2;   // at most two thirds full
    m_slots.assign(size, Slot{});

    // Last entry per name wins, as repeated registration would leave it; a
    // name with any special-form entry stays in the index only to say so.
    bool specialShared = false;   // a special form's name has other entries too
    for (const ZnLspBuiltinDef* const* t = tables; *t; ++t)
        for (const ZnLspBuiltinDef* d = *t; d->name; ++d) {
            const std::string_view name(d->name);
            const uint64_t hash = ZnLspBoard::hashName(name);
            Slot& s = slotFor(name, hash);
            if (s.def && (s.eager || d->special)) specialShared = true;
            s.hash = hash;
            s.length = uint32_t(name.size());
            s.eager = s.eager || d->special;
            s.def = d;
            if (d->special) m_eager.push_back(d);
        }
    if (!specialShared) return;
    // Every entry of such a name is registered eagerly, in table order.
    m_eager.clear();
    for (const ZnLspBuiltinDef* const* t = tables; *t; ++t)
        for (const ZnLspBuiltinDef* d = *t; d->name; ++d) {
            const std::string_view name(d->name);
            if (slotFor(name, ZnLspBoard::hashName(name)).eager) m_eager.push_back(d);
        }
}

ZnLspDeferredBuiltins::Slot& ZnLspDeferredBuiltins::slotFor(std::string_view name, uint64_t hash) {
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (!s.def || (s.hash == hash && s.length == name.size() && std::string_view(s.def->name, s.length) == name))
            return s;
    }
}

const ZnLspBuiltinDef* ZnLspDeferredBuiltins::find(std::string_view name, uint64_t hash) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (!s.def) return nullptr;
        if (s.hash == hash && s.length == name.size() && std::string_view(s.def->name, s.length) == name)
            return s.eager ? nullptr : s.def;
    }
}
