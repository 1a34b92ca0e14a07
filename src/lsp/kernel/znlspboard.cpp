// Symbol boards: interning and the name-based value operations.
#include "znlspboard.h"

ZnLspBoard::~ZnLspBoard() { OnFreeItem(); }

// Cells are reset before the symbols are released, which breaks cycles such
// as a function stored in its own symbol.
void ZnLspBoard::OnFreeItem() {
    for (auto& [name, sym] : m_symbols) ZnLspNode::FreeNodeItem(sym->exchangeValue(nullptr));
    for (auto& [name, sym] : m_symbols) sym->Release();
    m_symbols.clear();
    for (ZnLspSymbolNode*& c : m_cache) c = nullptr;
}

size_t ZnLspBoard::cacheSlot(std::string_view name) {
    uint32_t h = 2166136261u;   // FNV-1a
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
    return h & (kCacheSize - 1);
}

ZnLspSymbolNode* ZnLspBoard::FindSymbol(std::string_view name) const {
    auto it = m_symbols.find(name);
    return it == m_symbols.end() ? nullptr : it->second;
}

ZnLspSymbolNode* ZnLspBoard::intern(std::string_view name) {
    ZnLspSymbolNode*& cached = m_cache[cacheSlot(name)];
    if (cached && cached->SymbolName().view() == name) return cached;
    auto it = m_symbols.find(name);
    if (it != m_symbols.end()) return cached = it->second;
    auto* sym = new ZnLspSymbolNode(ZnLspString(name.data(), name.size()));
    m_symbols.emplace(std::string(name), sym);
    return cached = sym;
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
    for (auto& [name, sym] : m_symbols) visit(sym);
}

// --- Symbols made through a board -----------------------------------------------------
// The value classes declare these; they live here because a symbol only
// exists as its board's entry.

ZnLspNode* ZnLspNode::createSymbolNode(ZnLspBoard* board, const char* text, size_t length) {
    std::string name(text ? text : "", text ? length : 0);
    // Only ASCII letters are folded; UTF-8 sequences pass unchanged.
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (name == "NIL") return quickCreateNilNode();
    return board->intern(name)->AddRef();
}

ZnLspNode* ZnLspNode::createSymbolNode(ZnLspBoard* board, const ZnLspString& name) {
    return createSymbolNode(board, name.c_str(), name.length());
}

ZnLspNode* ZnLspSymbolNode::regainSymbolPtr(ZnLspBoard& board) const {
    return board.regainSymbolNode(m_name.view());
}
