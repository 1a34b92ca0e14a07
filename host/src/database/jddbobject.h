// The host's one concrete object class and the per-type field tables that
// drive it. A type's table lists, in file order, its subclass markers, its
// fields (group code, default, required or optional), repeated runs (a
// polyline's vertices, a spline's knots) with their derived counts, and an
// optional tail kept as read (a hatch's boundary paths). Reading a group
// list, checking it, writing it back and computing extents all follow the
// table, so one mapping serves entity data lists and drawing files alike.
// Types without a table are kept as their group list and given back as is.
#pragma once

#include "jddbdatabase.h"
#include "jddbliveset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace jddb {

// The tag slot used for a group code (handles 5, 105, 1005 as Handle).
JdRbSlot tagSlot(int code);
std::wstring handleHex(uint64_t handle);
// Case-insensitive key of a symbol or dictionary name.
std::wstring foldKey(const std::wstring& name);

enum class ItemKind { Marker, Field, Run, Count, Tail, Special };
enum ItemFlags : unsigned { kRequired = 1, kOptional = 2 };
enum SpecialMarker { kPolylineMarker = 1, kVertexMarker, kDimensionMarker };

struct Item {
    ItemKind kind = ItemKind::Field;
    int code = 0;                 // field code; counted code (Count); first code (Tail)
    unsigned flags = 0;
    JdDbTag def;                  // default value (Field); marker text (Marker)
    std::vector<int> runCodes;    // Run
};

// A type's items by group code: open addressing over one flat array of
// (code, item) pairs, at most half full, made once when the table is made.
// A look-up hashes the code once and reads a few adjacent pairs; making it
// is one allocation (a hashed map would take a node per code).
class CodeIndex {
public:
    // `entries` in item order; the first item of a code wins.
    void assign(const std::vector<std::pair<int, int>>& entries) {
        size_t size = 16;
        while (size < 2 * entries.size()) size *= 2;
        m_bits = 0;
        while ((size_t{1} << m_bits) < size) ++m_bits;
        m_slots.assign(size, {kEmpty, -1});
        for (const auto& [code, item] : entries) {
            size_t i = slotOf(code);
            while (m_slots[i].first != kEmpty && m_slots[i].first != code) i = (i + 1) & (size - 1);
            if (m_slots[i].first == kEmpty) m_slots[i] = {code, item};
        }
    }
    // The item of `code`, or -1.
    int find(int code) const {
        if (m_slots.empty() || code == kEmpty) return -1;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = slotOf(code);; i = (i + 1) & mask) {
            if (m_slots[i].first == code) return m_slots[i].second;
            if (m_slots[i].first == kEmpty) return -1;
        }
    }

private:
    static constexpr int kEmpty = INT32_MIN;
    size_t slotOf(int code) const { return (static_cast<uint32_t>(code) * 2654435769u) >> (32 - m_bits); }
    std::vector<std::pair<int, int>> m_slots;
    unsigned m_bits = 0;
};

class GenObject;
using ExtentsFn = bool (*)(const GenObject&, JdDbExtents&);
// Refuses values a type cannot hold (a zero radius); empty text when fine.
using CheckFn = bool (*)(const GenObject&);

struct Schema {
    std::wstring name;
    bool entity = false;
    std::vector<Item> items;
    CodeIndex itemOfCode;
    int tailItem = -1;
    // Point groups the drawing file holds with two coordinates (a
    // lightweight polyline's vertices, a hatch's boundary and seed points
    // when `flatTail`): stored with z 0 and marked two-dimensional.
    std::vector<int> flatCodes;
    bool flatTail = false;
    ExtentsFn extents = nullptr;
    CheckFn check = nullptr;
};

// The table of a type (upper-case name); null for types kept as read.
const Schema* schemaFor(const std::wstring& dxfName);
// Whether a type without a table is an entity (by name; unknown: by tags).
bool isKnownEntityType(const std::wstring& dxfName);
// Both at once, with one look-up of the name.
const Schema* schemaFor(const std::wstring& dxfName, bool& knownEntity);

// The modelled state of an object: the fields that are set and the runs
// that are not empty, each keyed by its item in the type's table (kept
// sparse: most fields of most objects are at their defaults), and groups
// the table does not know, kept in order.
struct Body {
    std::vector<std::pair<uint16_t, JdDbTag>> fields;   // ascending item
    std::vector<std::pair<uint16_t, JdDbTags>> runs;    // ascending item
    JdDbTags extras;

    const JdDbTag* fieldAt(int item) const {
        for (const auto& f : fields)
            if (f.first == item) return &f.second;
        return nullptr;
    }
    void setFieldAt(int item, const JdDbTag& tag) {
        auto it = fields.begin();
        while (it != fields.end() && it->first < item) ++it;
        if (it != fields.end() && it->first == item) it->second = tag;
        else fields.insert(it, {static_cast<uint16_t>(item), tag});
    }
    const JdDbTags* runAt(int item) const {
        for (const auto& r : runs)
            if (r.first == item) return &r.second;
        return nullptr;
    }
    JdDbTags& runFor(int item) {
        auto it = runs.begin();
        while (it != runs.end() && it->first < item) ++it;
        if (it == runs.end() || it->first != item) it = runs.insert(it, {static_cast<uint16_t>(item), {}});
        return it->second;
    }
    void clearRun(int item) {
        for (auto it = runs.begin(); it != runs.end(); ++it)
            if (it->first == item) { runs.erase(it); return; }
    }
};

// How a group list is being applied.
enum class ApplyMode { Make, Modify, Load };

// The result of reading a group list: the object's parts outside its body.
struct Header {
    std::wstring type;
    uint64_t handle = 0;
    bool ownerGiven = false;
    uint64_t owner = 0;
    bool reactorsGiven = false;
    std::vector<uint64_t> reactors;
    bool extDictGiven = false;
    uint64_t extDict = 0;
    bool xdataGiven = false;
    std::vector<JdDbObject::XData> xdata;
};

class GenObject : public JdDbObject {
public:
    GenObject(std::wstring dxfName, const Schema* schema, bool entity);
    bool isEntity() const override { return m_entity; }
    bool isModelled() const override { return m_schema != nullptr; }
    JdDbTags getTags() const override;
    void appendDataTags(JdDbTags& out) const override { appendBody(out); }
    bool getExtents(JdDbExtents& ext) const override;

    const Schema* schema() const { return m_schema; }
    // The type's part of the data (between owner and extended data).
    void appendBody(JdDbTags& out) const;
    // Reads `tags` into `body` (a copy of the current one on modify, fresh
    // defaults on make and load) and the header parts; false with nothing
    // changed when the groups do not fit the type.
    bool parse(const JdDbTags& tags, ApplyMode mode, Body& body, Header& header) const;
    // Whether `body` has every required group and values the type can hold.
    bool complete(const Body& body) const;
    Body& body() { return m_body; }
    const Body& body() const { return m_body; }

    // Field access by group code (null / fallback when absent).
    const JdDbTag* field(int code) const;
    double real(int code, double fallback = 0.0) const;
    int64_t integer(int code, int64_t fallback = 0) const;
    std::wstring text(int code) const;
    JdGePoint3d point(int code, JdGePoint3d fallback = {}) const;
    const JdDbTags* run(int code) const;   // the run or tail holding `code`
    void setField(const JdDbTag& tag);

    // Structure kept by the database.
    uint32_t parent = UINT32_MAX;       // VERTEX, ATTRIB, SEQEND: their parent
    std::vector<uint32_t> subs;         // POLYLINE, INSERT: their sub-entities
    size_t position = 0;                // place in the owner's order
    // What block records and dictionaries hold besides their data: the
    // order of a block's entities with its live positions, and a
    // dictionary's entries in insertion order (dead ones skipped) with their
    // index by folded key. Made on first use, so other objects do not pay.
    struct Entry { std::wstring key; uint64_t handle; bool alive; };
    struct Container {
        std::vector<uint32_t> order;
        JdDbLiveSet live;
        uint32_t blockBegin = UINT32_MAX, blockEnd = UINT32_MAX;
        std::vector<Entry> entries;
        std::unordered_map<std::wstring, size_t> entryIndex;
        size_t liveEntries = 0;
        size_t cursor = 0;                  // DICTNEXT position
    };
    Container& box() {
        if (!m_box) m_box = std::make_unique<Container>();
        return *m_box;
    }
    const Container& box() const {
        static const Container empty;
        return m_box ? *m_box : empty;
    }
    void dropBox() { m_box.reset(); }

private:
    friend class ::JdDbDatabase;
    friend struct ::JdDbDatabaseImpl;
    const Schema* m_schema;
    bool m_entity;
    Body m_body;
    std::unique_ptr<Container> m_box;
};

// World point of a point in the object coordinate system of `normal`.
JdGePoint3d ocsToWcs(const JdGePoint3d& p, const JdGePoint3d& normal);

}  // namespace jddb

// An object's data as it was before a modification, kept by the undo log.
struct JdDbObjectSnapshot {
    jddb::Body body;
    std::vector<JdDbObject::XData> xdata;
};

// Access for the database to the protected parts of an object.
struct JdDbObjectAccess {
    static void setHandle(JdDbObject& o, uint64_t h) { o.m_handle = h; }
    static void setId(JdDbObject& o, JdDbObjectId id) { o.m_id = id; }
    static void setOwner(JdDbObject& o, JdDbObjectId id) { o.m_owner = id; }
    static void setErased(JdDbObject& o, bool e) { o.m_erased = e; }
    static void setExtDict(JdDbObject& o, uint64_t h) { o.m_extDict = h; }
    static std::vector<uint64_t>& reactors(JdDbObject& o) { return o.m_reactors; }
    static std::vector<JdDbObject::XData>& xdata(JdDbObject& o) { return o.m_xdata; }
};
