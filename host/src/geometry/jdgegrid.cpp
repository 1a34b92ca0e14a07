// The uniform grid of plan boxes (see jdgegrid.h).
#include "jdgegrid.h"

#include <algorithm>
#include <cmath>

namespace {
// Cell indices stay within 32 bits (they are packed into one key).
constexpr double kIndexLimit = 2.0e9;
}  // namespace

void JdGeGrid::reset(double cell) {
    // A non-finite, zero or negative cell size falls back to 1, which keeps the divisions in
    // cellRange finite.
    m_cell = std::isfinite(cell) && cell > 0 ? cell : 1.0;
    m_cells.clear();
    m_entries.clear();
    m_large.clear();
}

bool JdGeGrid::cellRange(JdGePoint2d lo, JdGePoint2d hi, int64_t& x0, int64_t& y0, int64_t& x1,
                         int64_t& y1) const {
    // Cell coordinates before flooring; any non-finite value, or one beyond the limit, rejects the
    // box.
    const double v[4] = {lo.x / m_cell, lo.y / m_cell, hi.x / m_cell, hi.y / m_cell};
    for (double d : v)
        if (!std::isfinite(d) || std::fabs(d) > kIndexLimit) return false;
    x0 = static_cast<int64_t>(std::floor(v[0]));
    y0 = static_cast<int64_t>(std::floor(v[1]));
    x1 = static_cast<int64_t>(std::floor(v[2]));
    y1 = static_cast<int64_t>(std::floor(v[3]));
    // False as well when lo lies past hi on either axis. insert then treats the box as large.
    return x0 <= x1 && y0 <= y1;
}

void JdGeGrid::insert(uint32_t key, JdGePoint2d lo, JdGePoint2d hi) {
    // Inserting an existing key replaces its old entry, so a key is never indexed twice.
    remove(key);
    Entry& e = m_entries[key];
    e.lo = lo;
    e.hi = hi;
    int64_t x0, y0, x1, y1;
    // Boxes outside the index range, inverted boxes, or boxes covering more than kMaxCells cells
    // go only into m_large, not into any cell.
    if (!cellRange(lo, hi, x0, y0, x1, y1) || (x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells) {
        e.large = true;
        m_large.push_back(key);
        return;
    }
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y) {
            const uint64_t c = cellKey(x, y);
            // The entry records its cells, so remove can visit only those cells instead of
            // scanning the grid.
            m_cells[c].push_back(key);
            e.cells.push_back(c);
        }
}

void JdGeGrid::remove(uint32_t key) {
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return;
    auto drop = [key](std::vector<uint32_t>& v) {
        const auto pos = std::find(v.begin(), v.end(), key);
        if (pos == v.end()) return;
        *pos = v.back();
        v.pop_back();
    };
    if (it->second.large) drop(m_large);
    for (uint64_t c : it->second.cells) {
        const auto cell = m_cells.find(c);
        if (cell == m_cells.end()) continue;
        drop(cell->second);
        // Cells left empty are erased, so m_cells holds only occupied cells.
        if (cell->second.empty()) m_cells.erase(cell);
    }
    m_entries.erase(it);
}
