// A uniform grid over plan boxes: finds the keys whose boxes meet a query box
// without looking at the others.
//
// Design. Space is cut into square cells of one size, chosen by the caller
// (typically from the drawing's extents and entity count so that a cell
// holds a few entities). Cells live in a hash map, so the grid has no bounds
// and empty space costs nothing. A box is listed in every cell it meets;
// a box that would meet more than kMaxCells cells (very long or unbounded
// objects) is kept in one "large" list that every query visits.
// Costs: insert and remove O(cells the box meets) (plus the length of those
// cells' lists for remove); query O(cells the query meets + keys found +
// large keys), each key reported once per query. Memory O(sum of cells per
// box).
// Invariants: a key is in the grid at most once; its entry records the
// cells it was listed in, which are exactly the cells holding it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "jdgeometry.h"

class JdGeGrid {
public:
    static constexpr int64_t kMaxCells = 256;

    explicit JdGeGrid(double cell = 1.0) { reset(cell); }
    // Empties the grid and sets the cell size (positive and finite, else 1).
    void reset(double cell);
    double cellSize() const { return m_cell; }
    size_t size() const { return m_entries.size(); }
    bool contains(uint32_t key) const { return m_entries.count(key) != 0; }

    // Lists (or re-lists) `key` with the box lo-hi.
    void insert(uint32_t key, JdGePoint2d lo, JdGePoint2d hi);
    void remove(uint32_t key);
    // Calls f(key) once for every key whose box meets lo-hi.
    template <class F> void query(JdGePoint2d lo, JdGePoint2d hi, F f) const {
        ++m_stamp;
        auto visit = [&](uint32_t key) {
            const Entry& e = m_entries.at(key);
            if (e.stamp == m_stamp) return;
            e.stamp = m_stamp;
            if (e.hi.x >= lo.x && e.lo.x <= hi.x && e.hi.y >= lo.y && e.lo.y <= hi.y) f(key);
        };
        for (uint32_t key : m_large) visit(key);
        int64_t x0, y0, x1, y1;
        if (!cellRange(lo, hi, x0, y0, x1, y1)) return;
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells * 4) {
            // A query wider than the grid's cells: walk the keys instead.
            for (const auto& [key, e] : m_entries) visit(key);
            return;
        }
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y) {
                const auto it = m_cells.find(cellKey(x, y));
                if (it != m_cells.end())
                    for (uint32_t key : it->second) visit(key);
            }
    }

private:
    struct Entry {
        JdGePoint2d lo, hi;
        bool large = false;
        std::vector<uint64_t> cells;
        mutable uint64_t stamp = 0;
    };
    static uint64_t cellKey(int64_t x, int64_t y) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    }
    // The cell indices a box covers; false when it is not finite or too far
    // from the origin for the cell size.
    bool cellRange(JdGePoint2d lo, JdGePoint2d hi, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) const;

    double m_cell = 1.0;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_cells;
    std::unordered_map<uint32_t, Entry> m_entries;
    std::vector<uint32_t> m_large;
    mutable uint64_t m_stamp = 0;
};
