// The list of reactors one event source keeps (the editor, the document
// manager, the module linker, a database, an object): registration order,
// O(1) add / remove / contains, and notification that tolerates reactors
// adding or removing reactors (themselves included) while they are called.
//
// Notification walks the slots by index up to the count it started with: a
// reactor removed meanwhile leaves a hole (null) and is not called; one
// added meanwhile is called from the next event on. Holes are swept once no
// notification of the list is running and they make up half of it, so the
// cost stays O(reactors) per event and O(1) amortised per add or remove.
// Nested notifications of the same list (an event fired from inside a
// reactor) are fine: the sweep waits for the outermost.
// The list must outlive every notification of it; the sources keep theirs
// in objects that live as long as they do.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

template <class R>
class JdReactorList {
public:
    JdReactorList() = default;
    JdReactorList(const JdReactorList&) = delete;
    JdReactorList& operator=(const JdReactorList&) = delete;

    // False when `r` is null or already in the list.
    bool add(R* r) {
        if (!r || m_index.count(r)) return false;
        m_index.emplace(r, m_slots.size());
        m_slots.push_back(r);
        return true;
    }

    // False when `r` is not in the list.
    bool remove(R* r) {
        const auto it = m_index.find(r);
        if (it == m_index.end()) return false;
        m_slots[it->second] = nullptr;
        m_index.erase(it);
        ++m_holes;
        if (m_depth == 0 && m_holes * 2 > m_slots.size()) sweep();
        return true;
    }

    bool contains(R* r) const { return m_index.count(r) != 0; }
    bool empty() const { return m_index.empty(); }
    size_t size() const { return m_index.size(); }

    // The reactors in registration order.
    std::vector<R*> snapshot() const {
        std::vector<R*> out;
        out.reserve(m_index.size());
        for (R* r : m_slots)
            if (r) out.push_back(r);
        return out;
    }

    // Calls `f(r)` for each reactor registered when the call began and
    // still registered when its turn comes.
    template <class F>
    void notify(F&& f) {
        if (m_index.empty()) return;
        ++m_depth;
        const size_t count = m_slots.size();
        for (size_t i = 0; i < count; ++i)
            if (R* r = m_slots[i]) f(r);
        if (--m_depth == 0 && m_holes * 2 > m_slots.size()) sweep();
    }

private:
    void sweep() {
        size_t out = 0;
        for (R* r : m_slots) {
            if (!r) continue;
            m_index[r] = out;
            m_slots[out++] = r;
        }
        m_slots.resize(out);
        m_holes = 0;
    }

    std::vector<R*> m_slots;                // registration order; null: removed
    std::unordered_map<R*, size_t> m_index; // reactor -> its slot
    size_t m_holes = 0;
    int m_depth = 0;                        // notifications running
};
