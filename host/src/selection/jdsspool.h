// Selection sets of the host: the pool that names them and the sets
// themselves, for jdss.h.
//
// Design. The pool maps a set's number (the first word of its name; the
// second word is a fixed tag that tells pool names from others) to the set
// in a hash map: creating, finding and freeing a set are O(1) and there is
// no limit on live sets beyond memory. A set keeps its members in insertion
// order in a vector, a hash map from entity name to position for O(1)
// membership, and a Fenwick tree over "alive" marks so that removing a
// member is O(log n) and the member at an index (SSNAME) is found in
// O(log n) without moving the others. Removed positions are compacted away
// once they outnumber the live ones, so the vector stays within twice the
// set's size. Each member carries how it was selected (SSNAMEX).
//
// SSNAMEX information, per member, as a list:
//   (0 ename 0)                       taken without a location (X, A, L, P,
//                                     I, added by SSADD)
//   (1 ename 0 (0 (x y z)))           a pick at the point
//   (2 ename 0 -1)  (3 ename 0 -1)    window (W, WP) and crossing (C, CP),
//   (4 ename 0 -1)                    fence (F); the polygon or fence
//                                     follows the members once as
//                                     (-1 (0 (x y z)) ...)
//   (1 ename 0 (0 (x y z))            a pick with ":N" that went into a
//      (nested ((X) (Y) (Z) (O))        block reference: the innermost entity
//       (inner ... ename)))             picked, the transform from its block
//                                     to the world as NENTSEL gives it (the
//                                     images of the x, y and z axes, then of
//                                     the origin), and the references it is
//                                     in, innermost first (the member itself
//                                     last)
// Members are always main entities: a nested pick selects the outermost
// reference and tells the rest in its information.
// Invariants: a member appears at most once; every alive position is in the
// map and the map holds nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "jdads.h"

struct JdSsPoint {
    double x = 0.0, y = 0.0, z = 0.0;
};

// What a ":N" pick found inside a block reference.
struct JdSsNesting {
    long entity[2] = {0, 0};                 // the innermost entity picked
    double matrix[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    std::vector<std::array<long, 2>> containers;  // innermost first
};

// Where a pick was made, and what a ":N" pick found inside a reference.
struct JdSsPick {
    JdSsPoint at;
    std::shared_ptr<const JdSsNesting> nesting;
};

// One member; the pick's details live apart, so that the members of large
// window and filter selections stay small.
struct JdSsMember {
    long name[2] = {0, 0};
    int method = 0;          // 0 plain, 1 pick, 2 window, 3 crossing, 4 fence
    bool alive = true;
    std::shared_ptr<const JdSsPick> pick;  // method 1 only
};

class JdSsSet {
public:
    size_t size() const { return m_live; }
    bool contains(const long* name) const { return m_index.count(key(name)) != 0; }
    // False when already a member (its information then stays).
    bool add(const JdSsMember& m);
    bool remove(const long* name);
    // The member at a live index, or null.
    const JdSsMember* at(size_t index) const;
    template <class F> void forEach(F f) const {
        for (const JdSsMember& m : m_members)
            if (m.alive) f(m);
    }
    // The boundary the window, crossing or fence members were selected by.
    std::vector<JdSsPoint> boundary;

private:
    static uint64_t key(const long* n) { return (static_cast<uint64_t>(n[1]) << 32) ^ static_cast<uint64_t>(n[0]); }
    void fenwickAdd(size_t pos, int delta);
    void compact();

    std::vector<JdSsMember> m_members;
    std::vector<int> m_tree;   // Fenwick tree (1-based) of alive marks
    std::unordered_map<uint64_t, size_t> m_index;
    size_t m_live = 0;
};

// The pool. Names handed out are (number, kJdSsTag).
constexpr long kJdSsTag = 0x5353;
JdSsSet* jdssFind(const long* name);
// A new empty set; its name in `name`.
JdSsSet* jdssCreate(long* name);
// A new set holding a copy of `from`'s members (and boundary).
JdSsSet* jdssCopy(const JdSsSet& from, long* name);

// The previous selection (mode P) and the pick-first set (mode I, SSGETFIRST).
JdSsSet& jdssPrevious();
JdSsSet& jdssPickFirst();
