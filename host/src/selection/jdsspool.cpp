// The selection-set pool and the set operations of jdss.h that do not
// select: adding, removing, length, membership, members, their selection
// information, the pick-first set and freeing.
#include "jdsspool.h"

#include "jdeditor.h"

#include <map>
#include <utility>

#include "jddbdatabase.h"
#include "jdss.h"

// --- JdSsSet -----------------------------------------------------------------------

void JdSsSet::fenwickAdd(size_t pos, int delta) {
    // Positions are 0-based in the members but 1-based in the tree. The walk climbs by the lowest
    // set bit (i & (~i + 1) is i & -i), so pos 2 updates nodes 3, 4, 8 and so on, each node whose
    // range covers position 3.
    for (size_t i = pos + 1; i < m_tree.size(); i += i & (~i + 1)) m_tree[i] += delta;
}

bool JdSsSet::add(const JdSsMember& m) {
    // A name already present is refused, so the member keeps its first method and pick details.
    const uint64_t k = key(m.name);
    if (m_index.count(k)) return false;
    m_members.push_back(m);
    m_members.back().alive = true;
    const size_t i = m_members.size();  // 1-based position of the new member
    // Slot 0 is a placeholder, so node i lives at m_tree[i].
    if (m_tree.empty()) m_tree.push_back(0);
    // The new node covers (i - lowbit(i), i]: one for itself plus the alive
    // marks of the positions before it that it covers.
    auto prefix = [&](size_t n) {
        int s = 0;
        for (; n > 0; n -= n & (~n + 1)) s += m_tree[n];
        return s;
    };
    // Example: i = 6 gives low = 2, so the node covers (4, 6]. It stores 1 plus prefix(5) -
    // prefix(4), which is the alive mark of position 5.
    const size_t low = i & (~i + 1);
    m_tree.push_back(1 + prefix(i - 1) - prefix(i - low));
    // The map stores the 0-based vector position, i - 1.
    m_index.emplace(k, i - 1);
    ++m_live;
    return true;
}

bool JdSsSet::remove(const long* name) {
    auto it = m_index.find(key(name));
    if (it == m_index.end()) return false;
    // The entry stays in the vector with its mark cleared, so forEach and at skip it and other
    // positions do not move.
    m_members[it->second].alive = false;
    fenwickAdd(it->second, -1);
    m_index.erase(it);
    --m_live;
    // Example: with 10 live members, compaction starts once the vector holds more than 36 entries.
    if (m_members.size() > 2 * m_live + 16) compact();
    return true;
}

void JdSsSet::compact() {
    std::vector<JdSsMember> kept;
    kept.reserve(m_live);
    for (const JdSsMember& m : m_members)
        if (m.alive) kept.push_back(m);
    // Everything is reset, including m_live, because add rebuilds the tree, the map and the count
    // from scratch. Insertion order is kept.
    m_members.clear();
    m_tree.clear();
    m_index.clear();
    m_live = 0;
    for (const JdSsMember& m : kept) add(m);
}

const JdSsMember* JdSsSet::at(size_t index) const {
    // An index past the live count gives null. This also covers an empty tree, where m_tree.size()
    // - 1 would wrap.
    if (index >= m_live) return nullptr;
    // Binary lifting: the smallest position whose prefix count is index + 1.
    const size_t n = m_tree.size() - 1;
    size_t step = 1;
    while (step * 2 <= n) step *= 2;
    size_t pos = 0;
    long remaining = static_cast<long>(index) + 1;
    for (; step > 0; step /= 2) {
        // A node whose count is below remaining lies wholly before the target, so it is skipped.
        // Example: positions 1 to 4 with 2 removed, index 1: node 4 = 3 is kept, node 2 = 1 is
        // skipped (pos 2, remaining 1), node 3 = 1 is kept, so pos is 2, which is position 3.
        if (pos + step <= n && m_tree[pos + step] < remaining) {
            pos += step;
            remaining -= m_tree[pos];
        }
    }
    return &m_members[pos];  // position pos + 1, 1-based
}

// --- the pool ----------------------------------------------------------------------

namespace {

struct Pool {
    std::unordered_map<long, std::unique_ptr<JdSsSet>> sets;
    // Numbers start at 1 and only grow, so a freed number is never handed out again.
    long next = 1;
    JdSsSet previous, pickFirst;
    // Frees of names the pool never made (test stand-ins), counted for tests.
    std::map<std::pair<long, long>, size_t> foreignFrees;
};

Pool& pool() {
    // The pool is allocated once and never deleted.
    static auto* p = new Pool();
    return *p;
}

// A null pointer or (0, 0) counts as no name.
bool named(const jds_name n) { return n && (n[0] != 0 || n[1] != 0); }

// Whether the name reaches a live entity (sets hold nothing else).
bool liveEntity(const jds_name n) {
    const JdDbObjectId id = JdDbDatabase::idOfName(n);
    const JdDbObject* obj = id.db ? id.db->object(id) : nullptr;
    // An id without a database, a non-entity or an erased object all count as not live.
    return obj && obj->isEntity() && !obj->isErased();
}

}  // namespace

JdSsSet* jdssFind(const long* name) {
    // Names without the pool tag never match a pool set.
    if (!name || name[1] != kJdSsTag) return nullptr;
    auto it = pool().sets.find(name[0]);
    return it == pool().sets.end() ? nullptr : it->second.get();
}

JdSsSet* jdssCreate(long* name) {
    Pool& p = pool();
    const long n = p.next++;
    auto& slot = p.sets[n];
    slot = std::make_unique<JdSsSet>();
    name[0] = n;
    name[1] = kJdSsTag;
    return slot.get();
}

JdSsSet* jdssCopy(const JdSsSet& from, long* name) {
    JdSsSet* s = jdssCreate(name);
    // add copies whole members, so method and pick details carry over.
    from.forEach([&](const JdSsMember& m) { s->add(m); });
    s->boundary = from.boundary;
    return s;
}

JdSsSet& jdssPrevious() { return pool().previous; }
JdSsSet& jdssPickFirst() { return pool().pickFirst; }

// --- jdss.h ------------------------------------------------------------------------

int jdedSSFree(const jds_name name) {
    if (!named(name)) return JdError;
    // Names the pool did not make are counted and reported as freed.
    if (name[1] != kJdSsTag) {
        ++pool().foreignFrees[{name[0], name[1]}];
        return JdNormal;
    }
    // Freeing a name a second time gives JdError.
    return pool().sets.erase(name[0]) ? JdNormal : JdError;
}

size_t jdhostSSFreeCount(const jds_name name) {
    if (!name) return 0;
    auto it = pool().foreignFrees.find({name[0], name[1]});
    return it == pool().foreignFrees.end() ? 0 : it->second;
}

size_t jdhostSSLiveCount() { return pool().sets.size(); }

int jdedSSAdd(const jds_name ename, const jds_name ss, jds_name result) {
    if (!result) return JdError;
    JdSsMember m;
    // A named entity must be live. An empty ename is allowed only when a new set is being made.
    if (named(ename) && !liveEntity(ename)) return JdError;
    if (named(ename)) {
        m.name[0] = ename[0];
        m.name[1] = ename[1];
    }
    if (named(ss)) {
        JdSsSet* s = jdssFind(ss);
        if (!s || !named(ename)) return JdError;
        // A duplicate add is ignored but still reports JdNormal.
        s->add(m);
        result[0] = ss[0];
        result[1] = ss[1];
        return JdNormal;
    }
    // Without a set, a new one is made, left empty if no entity was given.
    JdSsSet* s = jdssCreate(result);
    if (named(ename)) s->add(m);
    return JdNormal;
}

int jdedSSDel(const jds_name ename, const jds_name ss) {
    JdSsSet* s = jdssFind(ss);
    if (!s || !named(ename)) return JdError;
    // Deleting a non-member gives JdError.
    return s->remove(ename) ? JdNormal : JdError;
}

int jdedSSLength(const jds_name ss, int32_t* len) {
    const JdSsSet* s = jdssFind(ss);
    if (!s || !len) return JdError;
    *len = static_cast<int32_t>(s->size());
    return JdNormal;
}

int jdedSSMemb(const jds_name ename, const jds_name ss) {
    const JdSsSet* s = jdssFind(ss);
    if (!s || !named(ename)) return JdError;
    return s->contains(ename) ? JdNormal : JdError;
}

int jdedSSName(const jds_name ss, int32_t index, jds_name ename) {
    const JdSsSet* s = jdssFind(ss);
    if (!s || !ename || index < 0) return JdError;
    // Indices count live members in insertion order.
    const JdSsMember* m = s->at(static_cast<size_t>(index));
    if (!m) return JdError;
    ename[0] = m->name[0];
    ename[1] = m->name[1];
    return JdNormal;
}

namespace {

// Appends records to a chain, keeping its tail.
struct ChainBuilder {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    // ok goes false on the first failed allocation. Building goes on, and the caller frees the
    // chain.
    bool ok = true;
    resbuf* push(int type) {
        resbuf* rb = jdutNewRb(type);
        if (!rb) {
            ok = false;
            return nullptr;
        }
        if (tail) tail->rbnext = rb;
        else head = rb;
        tail = rb;
        return rb;
    }
    void integer(int v) {
        if (resbuf* rb = push(JdRtShort)) rb->resval.rint = static_cast<short>(v);
    }
    void point(const JdSsPoint& p) {
        push(JdRtListBegin);
        integer(0);
        if (resbuf* rb = push(JdRtPoint3d)) {
            rb->resval.rpoint[0] = p.x;
            rb->resval.rpoint[1] = p.y;
            rb->resval.rpoint[2] = p.z;
        }
        push(JdRtListEnd);
    }
    void member(const JdSsMember& m) {
        push(JdRtListBegin);
        integer(m.method);
        if (resbuf* rb = push(JdRtEntName)) {
            rb->resval.rlname[0] = m.name[0];
            rb->resval.rlname[1] = m.name[1];
        }
        integer(0);
        // A pick emits (0 (x y z)), using the origin when the details are absent. Window, crossing
        // and fence emit -1, and plain members emit nothing more.
        if (m.method == 1) point(m.pick ? m.pick->at : JdSsPoint{});
        else if (m.method >= 2) integer(-1);
        if (m.pick && m.pick->nesting) nesting(*m.pick->nesting);
        push(JdRtListEnd);
    }
    void name(const long* n) {
        if (resbuf* rb = push(JdRtEntName)) {
            rb->resval.rlname[0] = n[0];
            rb->resval.rlname[1] = n[1];
        }
    }
    void nesting(const JdSsNesting& n) {
        push(JdRtListBegin);
        name(n.entity);
        push(JdRtListBegin);
        // The four matrix rows become four points: x, y and z axes, then origin.
        for (const auto& row : n.matrix)
            if (resbuf* rb = push(JdRtPoint3d))
                for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = row[k];
        push(JdRtListEnd);
        push(JdRtListBegin);
        for (const auto& c : n.containers) name(c.data());
        push(JdRtListEnd);
        push(JdRtListEnd);
    }
};

}  // namespace

int jdedSSNameX(resbuf** result, const jds_name ss, int32_t index) {
    if (!result) return JdError;
    *result = nullptr;
    const JdSsSet* s = jdssFind(ss);
    if (!s) return JdError;
    ChainBuilder out;
    bool bounded = false;
    auto take = [&](const JdSsMember& m) {
        out.member(m);
        // The boundary list is added only if some emitted member came from a window, crossing or
        // fence.
        bounded = bounded || m.method >= 2;
    };
    if (index < 0) {
        s->forEach(take);
    } else {
        const JdSsMember* m = s->at(static_cast<size_t>(index));
        if (!m) return JdError;
        take(*m);
    }
    if (bounded && !s->boundary.empty()) {
        out.push(JdRtListBegin);
        out.integer(-1);
        for (const JdSsPoint& p : s->boundary) out.point(p);
        out.push(JdRtListEnd);
    }
    if (!out.ok) {
        jdutRelRb(out.head);
        return JdError;
    }
    *result = out.head;
    // An empty set asked for all its members builds no chain and gives JdError.
    return out.head ? JdNormal : JdError;
}

int jdedSSGetFirst(resbuf** gripped, resbuf** pickfirst) {
    if (gripped) *gripped = nullptr;
    // gripped is always set to null.
    if (!pickfirst) return JdNormal;
    *pickfirst = nullptr;
    // Members erased since they were set are no longer offered.
    JdSsSet live;
    // Members erased since are dropped from the copy, but the stored pick-first set itself is not
    // changed.
    jdssPickFirst().forEach([&](const JdSsMember& m) {
        if (liveEntity(m.name)) live.add(m);
    });
    if (live.size() == 0) return JdNormal;
    resbuf* rb = jdutNewRb(JdRtPickSet);
    if (!rb) return JdError;
    // Each call makes a new pooled set, named in the returned record.
    jdssCopy(live, rb->resval.rlname);
    *pickfirst = rb;
    return JdNormal;
}

// The editor reactors hear of every change of the pick-first set (made,
// replaced or cleared); a set that was empty and stays empty is no change.
int jdedSSSetFirst(const jds_name, const jds_name pickfirst) {
    const JdSsSet* s = nullptr;
    // An unknown set name gives JdError and leaves the pick-first set unchanged. No name at all
    // clears it.
    if (named(pickfirst) && !(s = jdssFind(pickfirst))) return JdError;
    JdSsSet& first = jdssPickFirst();
    const bool wasEmpty = first.size() == 0;
    // The old members are discarded before the new ones are copied in.
    first = JdSsSet();
    if (s) s->forEach([&](const JdSsMember& m) { first.add(m); });
    // Reactors are notified unless the set was empty before and after.
    if (!(wasEmpty && first.size() == 0)) jdEditor()->notify([](JdEditorReactor* r) { r->pickfirstModified(); });
    return JdNormal;
}
