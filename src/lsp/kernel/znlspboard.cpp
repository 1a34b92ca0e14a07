// Symbol boards: interning and the name-based value operations.
#include "znlspboard.h"

#include <algorithm>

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
}

// 64-bit FNV-1a over the bytes of the name, its high bits folded into the
// low ones that pick the entry.
uint64_t ZnLspBoard::hashName(std::string_view name) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    return h ^ (h >> 29);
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
    m_index.assign(old.empty() ? 1024 : old.size() * 2, Entry{0, nullptr});
    const size_t mask = m_index.size() - 1;
    for (const Entry& e : old) {
        if (!e.symbol) continue;
        size_t i = size_t(e.hash) & mask;
        while (m_index[i].symbol) i = (i + 1) & mask;
        m_index[i] = e;
    }
}

ZnLspSymbolNode* ZnLspBoard::FindSymbol(std::string_view name) const {
    if (m_index.empty()) return nullptr;
    return slotFor(name, hashName(name)).symbol;
}

ZnLspSymbolNode* ZnLspBoard::intern(std::string_view name) {
    if ((m_count + 1) * 10 > m_index.size() * 7) growIndex();
    const uint64_t hash = hashName(name);
    Entry& e = slotFor(name, hash);
    if (e.symbol) return e.symbol;
    e.symbol = new ZnLspSymbolNode(ZnLspString(name.data(), name.size()));
    e.hash = hash;
    ++m_count;
    return e.symbol;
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
