// Symbol boards: tables of interned symbols. A board keeps exactly one
// symbol node per name; the symbol node is the variable's value cell.
//
// The name index is flat: an open-addressing hash table (linear probing) of
// (hash, symbol) entries whose key is the symbol's own name, so a name is
// stored once and a look-up is one hash of the name and, mostly, one probe
// and one comparison. The table doubles when it is 70% full (amortised O(1)
// per new name); symbols leave a board only when the whole board is freed,
// so there are no deleted entries. Name order, which ATOMS-FAMILY and the
// board copies show, is made when asked for: forEachSymbol sorts the
// symbols by the bytes of their names (O(n log n) per walk).
//
// A board may defer a set of built-ins (znlspdeferredbuiltins.h): a name
// missing from the index is then looked up there and, when found, its
// symbol is made on the spot with the built-in's function node, so every
// look-up and interning sees the same symbols eager registration gave.
// Walks and counts make all deferred symbols first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "znlspnode.h"

class ZnLspDeferredBuiltins;

class ZnLspBoard : public ZnLspShareMemoryObject {
public:
    ZnLspBoard() = default;
    ~ZnLspBoard() override;

    // Borrowed symbol of a name, or null.
    ZnLspSymbolNode* FindSymbol(std::string_view name) const;
    // Borrowed symbol of a name, interned with an empty cell when new.
    ZnLspSymbolNode* intern(std::string_view name);
    // New reference to the interned symbol of a name.
    ZnLspNode* regainSymbolNode(std::string_view name) { return intern(name)->AddRef(); }

    // With a value (taken over): installs it and returns the previous value
    // (owned by the caller), or creates the symbol and returns null (none).
    // Without a value: resets a present cell to nil and returns the symbol
    // (borrowed), or returns null.
    ZnLspNode* SwapSymbolValue(std::string_view name, ZnLspNode* value);
    // Borrowed value, null when the name is absent.
    ZnLspNode* GetSymbolValue(std::string_view name) const;
    ZnLspNode* GetValue(ZnLspSymbolNode* symbol) const { return symbol->value(); }
    // New reference to the value; nil when the name is absent.
    ZnLspNode* CopySymbolValue(std::string_view name) const;
    ZnLspNode* CopyValue(ZnLspSymbolNode* symbol) const { return symbol->copyValue(); }
    // Installs a value (taken over), creating the symbol when absent.
    void SetSymbolValue(std::string_view name, ZnLspNode* value);
    // Symbol-node forms (the board must hold that very node).
    ZnLspNode* ExchangeSymbol(ZnLspSymbolNode* symbol, ZnLspNode* value) { return symbol->exchangeValue(value); }
    void SetSymbol(ZnLspSymbolNode* symbol, ZnLspNode* value) { symbol->setValue(value); }

    size_t symbolCount() const;
    // Visits every symbol in name order.
    void forEachSymbol(const std::function<void(ZnLspSymbolNode*)>& visit) const;

    // The hash of a name as the index keys it.
    static uint64_t hashName(std::string_view name);

    // Binds the built-ins of `deferred` (which outlives the board) here on
    // first look-up; names already present get their built-in value now.
    void deferBuiltins(const ZnLspDeferredBuiltins* deferred);

protected:
    void OnFreeItem() override;

private:
    struct Entry {
        uint64_t hash;
        ZnLspSymbolNode* symbol;   // null: the entry is free
    };
    // The entry holding `name`, or the free entry where it belongs.
    Entry& slotFor(std::string_view name, uint64_t hash) const;
    void growIndex();
    // The symbol of a name: present, or a deferred built-in made now, or
    // (with `create`) a new one with an empty cell; else null.
    ZnLspSymbolNode* lookup(std::string_view name, bool create);
    // Makes every deferred built-in's symbol that is not there yet.
    void materializeDeferred();

    std::vector<Entry> m_index;   // size: a power of two, or 0 before the first name
    size_t m_count = 0;
    const ZnLspDeferredBuiltins* m_deferred = nullptr;
};
