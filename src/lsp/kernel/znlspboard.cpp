// Symbol boards: interning and the name-based value operations.
#include "znlspboard.h"

#include <algorithm>
#include <cstring>

#include "znlspdeferredbuiltins.h"
#include "znlspfunction.h"

ZnLspBoard::~ZnLspBoard() { OnFreeItem(); }

// Cells are reset before the symbols are released, which breaks cycles such
// as a function stored in its own symbol.
void ZnLspBoard::OnFreeItem() {
    for (Entry& e : m_index)
        if (e.symbol) ZnLspNode::FreeNodeItem(e.symbol->exchangeValue(nullptr));
    for (Entry& e : m_index)
        if (e.symbol) e.symbol->Release();
    m_index.clear();
    m_index.shrink_to_fit();
    m_count = 0;
    m_deferred = nullptr;
}

// The name is read eight bytes at a time, the last word overlapping the one
// before it (a short name: two overlapping halves, or three single bytes);
// with the length mixed in first, every byte of the name counts exactly. Each
// word is multiplied into the state and a final avalanche spreads the high
// bits into the low ones that pick the entry. A fraction of a byte-wise
// hash's cost on names of usual length, which every reader look-up pays.
uint64_t ZnLspBoard::hashName(std::string_view name) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const char* p = name.data();
    const size_t n = name.size();
    uint64_t h = 0x243F6A8885A308D3ull ^ (uint64_t(n) * kMul);
    auto mix = [&h](uint64_t w) {
        h = (h ^ w) * kMul;
        h ^= h >> 32;
    };
    if (n >= 8) {
        uint64_t w;
        for (size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&w, p + i, 8);
            mix(w);
        }
        std::memcpy(&w, p + n - 8, 8);
        mix(w);
    } else if (n >= 4) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        mix(lo | uint64_t(hi) << 32);
    } else if (n) {
        mix(uint64_t((unsigned char)p[0]) | uint64_t((unsigned char)p[n / 2]) << 8 |
            uint64_t((unsigned char)p[n - 1]) << 16);
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

ZnLspBoard::Entry& ZnLspBoard::slotFor(std::string_view name, uint64_t hash) const {
    const size_t mask = m_index.size() - 1;
    auto& index = const_cast<std::vector<Entry>&>(m_index);
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        Entry& e = index[i];
        if (!e.symbol || (e.hash == hash && e.symbol->SymbolName().view() == name)) return e;
    }
}

void ZnLspBoard::growIndex() {
    std::vector<Entry> old;
    old.swap(m_index);
    m_index.assign(old.empty() ? 256 : old.size() * 2, Entry{0, nullptr});
    const size_t mask = m_index.size() - 1;
    for (const Entry& e : old) {
        if (!e.symbol) continue;
        size_t i = size_t(e.hash) & mask;
        while (m_index[i].symbol) i = (i + 1) & mask;
        m_index[i] = e;
    }
}

// Making a deferred built-in's symbol changes nothing a caller can see (the
// symbol is what eager registration would have left), so const look-ups may.
ZnLspSymbolNode* ZnLspBoard::FindSymbol(std::string_view name) const {
    return const_cast<ZnLspBoard*>(this)->lookup(name, false);
}

ZnLspSymbolNode* ZnLspBoard::intern(std::string_view name) { return lookup(name, true); }

ZnLspSymbolNode* ZnLspBoard::lookup(std::string_view name, bool create) {
    const uint64_t hash = hashName(name);
    Entry* e = m_index.empty() ? nullptr : &slotFor(name, hash);
    if (e && e->symbol) return e->symbol;
    const ZnLspBuiltinDef* def = m_deferred ? m_deferred->find(name, hash) : nullptr;
    if (!def && !create) return nullptr;
    if (!e || (m_count + 1) * 10 > m_index.size() * 7) {
        growIndex();
        e = &slotFor(name, hash);
    }
    // The name's bytes go straight into the symbol's own string.
    e->symbol = new ZnLspSymbolNode(ZnLspString(std::string(name)));
    e->hash = hash;
    ++m_count;
    if (def) e->symbol->setValue(new ZnLspEvalParamFunctionNode(def, nullptr));
    return e->symbol;
}

void ZnLspBoard::deferBuiltins(const ZnLspDeferredBuiltins* deferred) {
    if (m_count) {
        deferred->forEach([this](const ZnLspBuiltinDef* def, std::string_view name, uint64_t hash) {
            Entry& e = slotFor(name, hash);
            if (e.symbol) e.symbol->setValue(new ZnLspEvalParamFunctionNode(def, nullptr));
        });
    }
    if (m_deferred && m_deferred != deferred) materializeDeferred();
    m_deferred = deferred;
}

void ZnLspBoard::materializeDeferred() {
    const ZnLspDeferredBuiltins* deferred = m_deferred;
    if (!deferred) return;
    deferred->forEach([this](const ZnLspBuiltinDef*, std::string_view name, uint64_t) { lookup(name, false); });
    m_deferred = nullptr;
}

size_t ZnLspBoard::symbolCount() const {
    const_cast<ZnLspBoard*>(this)->materializeDeferred();
    return m_count;
}

ZnLspNode* ZnLspBoard::SwapSymbolValue(std::string_view name, ZnLspNode* value) {
    ZnLspSymbolNode* sym = FindSymbol(name);
    if (value) {
        if (sym) return sym->exchangeValue(value);
        SetSymbolValue(name, value);
        return nullptr;
    }
    if (!sym) return nullptr;
    sym->setValue(ZnLspNode::quickCreateNilNode());
    return sym;
}

ZnLspNode* ZnLspBoard::GetSymbolValue(std::string_view name) const {
    ZnLspSymbolNode* sym = FindSymbol(name);
    return sym ? sym->value() : nullptr;
}

ZnLspNode* ZnLspBoard::CopySymbolValue(std::string_view name) const {
    ZnLspSymbolNode* sym = FindSymbol(name);
    return sym ? sym->copyValue() : ZnLspNode::quickCreateNilNode();
}

void ZnLspBoard::SetSymbolValue(std::string_view name, ZnLspNode* value) { intern(name)->setValue(value); }

void ZnLspBoard::forEachSymbol(const std::function<void(ZnLspSymbolNode*)>& visit) const {
    const_cast<ZnLspBoard*>(this)->materializeDeferred();
    std::vector<ZnLspSymbolNode*> symbols;
    symbols.reserve(m_count);
    for (const Entry& e : m_index)
        if (e.symbol) symbols.push_back(e.symbol);
    std::sort(symbols.begin(), symbols.end(), [](ZnLspSymbolNode* a, ZnLspSymbolNode* b) {
        return a->SymbolName().view() < b->SymbolName().view();
    });
    for (ZnLspSymbolNode* sym : symbols) visit(sym);
}

// --- Symbols made through a board -----------------------------------------------------
// The value classes declare these; they live here because a symbol only
// exists as its board's entry.

ZnLspNode* ZnLspNode::createSymbolNode(ZnLspBoard* board, const char* text, size_t length) {
    if (!text) length = 0;
    // Only ASCII letters are folded; UTF-8 sequences pass unchanged. Names
    // of usual length are folded on the stack.
    char local[64];
    std::string heap;
    char* name = local;
    if (length > sizeof local) {
        heap.resize(length);
        name = heap.data();
    }
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        name[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    std::string_view folded(name, length);
    if (folded == "NIL") return quickCreateNilNode();
    return board->intern(folded)->AddRef();
}

ZnLspNode* ZnLspNode::createSymbolNode(ZnLspBoard* board, const ZnLspString& name) {
    return createSymbolNode(board, name.c_str(), name.length());
}

ZnLspNode* ZnLspSymbolNode::regainSymbolPtr(ZnLspBoard& board) const {
    return board.regainSymbolNode(m_name.view());
}
