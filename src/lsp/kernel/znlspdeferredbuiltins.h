// Built-in functions bound in an environment on first look-up.
//
// Why: a new environment used to make a symbol node, a name copy and a
// function node for every one of the ~630 built-ins, although a program
// touches a few dozen; that was a fifth of the console's start-up. Now the
// kernel's ordinary built-ins stay in one process-wide, read-only index, and
// a board that defers them makes a built-in's symbol (with its function
// node) the first time its name is looked up or interned.
//
// Cost: the index is built once per process (one hash per name, one flat
// array, no name copies). A board look-up that misses its own names probes
// the index once more (one hash compare, mostly one name compare); the
// first use of a built-in costs what registering it used to. Walking a board
// (ATOMS-FAMILY, symbol lists, the symbol count) first makes every deferred
// symbol of it, so the walk sees exactly what eager registration gave.
//
// Invariants: a name is in the index with the definition that registration
// order would have left in place (a later table's entry wins). A name that
// any table registers as a special form is never deferred: special forms
// also enter the environment's special-form map, so they are registered
// eagerly, in table order, exactly as before.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "znlspfunction.h"

class ZnLspDeferredBuiltins {
public:
    // Indexes the null-terminated list of null-name-terminated tables.
    explicit ZnLspDeferredBuiltins(const ZnLspBuiltinDef* const* tables);

    // The deferred definition of a name (hashed as the boards hash), or null.
    const ZnLspBuiltinDef* find(std::string_view name, uint64_t hash) const;
    // The definitions that must still be registered eagerly, in table order.
    const std::vector<const ZnLspBuiltinDef*>& eager() const { return m_eager; }
    // Every deferred definition (in index order).
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const Slot& s : m_slots)
            if (s.def && !s.eager) visit(s.def, std::string_view(s.def->name, s.length), s.hash);
    }

private:
    struct Slot {
        uint64_t hash = 0;
        const ZnLspBuiltinDef* def = nullptr;   // null: free
        uint32_t length = 0;
        bool eager = false;   // some entry of the name is a special form: not deferred
    };
    Slot& slotFor(std::string_view name, uint64_t hash);

    std::vector<Slot> m_slots;   // a power of two, at most half full
    std::vector<const ZnLspBuiltinDef*> m_eager;
};
