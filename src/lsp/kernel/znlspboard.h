// Symbol boards: tables of interned symbols. A board keeps exactly one
// symbol node per name, ordered by the bytes of the name; the symbol node is
// the variable's value cell.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "znlspnode.h"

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

    size_t symbolCount() const { return m_symbols.size(); }
    // Visits every symbol in name order.
    void forEachSymbol(const std::function<void(ZnLspSymbolNode*)>& visit) const;

protected:
    void OnFreeItem() override;

private:
    // A small direct-mapped cache in front of the ordered map: reading and
    // evaluation look the same few names up again and again.
    static constexpr size_t kCacheSize = 1024;
    static size_t cacheSlot(std::string_view name);
    std::map<std::string, ZnLspSymbolNode*, std::less<>> m_symbols;
    ZnLspSymbolNode* m_cache[kCacheSize] = {};
};
