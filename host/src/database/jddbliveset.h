// A growable set of positions with "next member at or after p" and "last
// member at or before p" in a constant number of word operations: a bit
// vector with summary levels above it (bit i of level k+1 is set when word i
// of level k is not zero). With 64-bit words four levels cover 16 million
// positions, so the entity walk skips any run of erased entities at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class JdDbLiveSet {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    void set(size_t p, bool member) {
        if (member) grow(p + 1);
        else if ((p >> 6) >= words(0)) return;
        for (size_t level = 0; level < m_levels.size(); ++level) {
            uint64_t& w = m_levels[level][p >> 6];
            const bool wasZero = w == 0;
            if (member) w |= bit(p); else w &= ~bit(p);
            if ((w == 0) == wasZero) return;   // the summary above is unchanged
            p >>= 6;
        }
    }
    bool test(size_t p) const { return (p >> 6) < words(0) && (m_levels[0][p >> 6] & bit(p)) != 0; }
    size_t next(size_t p) const { return m_levels.empty() ? npos : nextAt(0, p); }
    size_t prev(size_t p) const { return m_levels.empty() ? npos : prevAt(0, p); }

private:
    static uint64_t bit(size_t p) { return uint64_t{1} << (p & 63); }
    size_t words(size_t level) const { return level < m_levels.size() ? m_levels[level].size() : 0; }

    // Makes room for `n` positions; capacity doubles, and the summaries are
    // rebuilt from the bottom level then (amortised constant per position).
    void grow(size_t n) {
        const size_t need = (n + 63) >> 6;
        if (need <= words(0)) return;
        size_t cap = words(0) ? words(0) : 1;
        while (cap < need) cap *= 2;
        if (m_levels.empty()) m_levels.emplace_back();
        m_levels[0].resize(cap, 0);
        m_levels.resize(1);
        while (m_levels.back().size() > 1) {
            const auto& below = m_levels.back();
            std::vector<uint64_t> up((below.size() + 63) >> 6, 0);
            for (size_t i = 0; i < below.size(); ++i)
                if (below[i]) up[i >> 6] |= bit(i);
            m_levels.push_back(std::move(up));
        }
    }

    size_t nextAt(size_t level, size_t p) const {
        const auto& bits = m_levels[level];
        size_t w = p >> 6;
        if (w >= bits.size()) return npos;
        const uint64_t m = bits[w] & (~uint64_t{0} << (p & 63));
        if (m) return (w << 6) + static_cast<size_t>(__builtin_ctzll(m));
        if (level + 1 == m_levels.size()) return npos;   // the top level is one word
        const size_t nw = nextAt(level + 1, w + 1);
        if (nw == npos) return npos;
        return (nw << 6) + static_cast<size_t>(__builtin_ctzll(bits[nw]));
    }

    size_t prevAt(size_t level, size_t p) const {
        const auto& bits = m_levels[level];
        if (p == npos) return npos;
        size_t w = p >> 6;
        if (w >= bits.size()) { w = bits.size() - 1; p = (w << 6) + 63; }
        const uint64_t m = bits[w] & (~uint64_t{0} >> (63 - (p & 63)));
        if (m) return (w << 6) + 63 - static_cast<size_t>(__builtin_clzll(m));
        if (level + 1 == m_levels.size() || w == 0) return npos;
        const size_t pw = prevAt(level + 1, w - 1);
        if (pw == npos) return npos;
        return (pw << 6) + 63 - static_cast<size_t>(__builtin_clzll(bits[pw]));
    }

    std::vector<std::vector<uint64_t>> m_levels;
};
