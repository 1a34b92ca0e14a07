// A drawing object's data as group-code/value pairs: the unit in which the
// database hands objects out (entity data lists), takes them in (making and
// modifying objects) and in which drawing files are read and written.
//
// A tag holds one value in the field its slot names. Points are one tag
// (group 10 with x, y and z), not the three separate groups 10/20/30 of a
// drawing file; `dims` tells whether the z group was present. References to
// other objects (slot Name: groups 320-369, 390-399, 480-481 and the owner
// 330) and handles (slot Handle: group 5, 105, 1005) carry the referenced
// object's handle as upper-case hexadecimal text; the database turns them
// into entity names at its API. Binary chunks (310-319, 1004) carry their
// bytes as hexadecimal text, as the file does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jdads.h"

struct JdDbTag {
    int code = 0;
    JdRbSlot slot = JdRbSlot::None;
    std::wstring text;               // String, Handle, Name, Binary
    double real = 0.0;               // Real
    int64_t integer = 0;             // Short, Long, Int64
    double point[3] = {0.0, 0.0, 0.0};
    int dims = 3;                    // Point: 2 or 3 coordinates given

    static JdDbTag str(int code, std::wstring v) { JdDbTag t; t.code = code; t.slot = JdRbSlot::String; t.text = std::move(v); return t; }
    static JdDbTag handle(int code, std::wstring hex, JdRbSlot slot = JdRbSlot::Handle) { JdDbTag t; t.code = code; t.slot = slot; t.text = std::move(hex); return t; }
    static JdDbTag dbl(int code, double v) { JdDbTag t; t.code = code; t.slot = JdRbSlot::Real; t.real = v; return t; }
    static JdDbTag integ(int code, int64_t v, JdRbSlot slot) { JdDbTag t; t.code = code; t.slot = slot; t.integer = v; return t; }
    static JdDbTag pt(int code, double x, double y, double z, int dims = 3) {
        JdDbTag t; t.code = code; t.slot = JdRbSlot::Point; t.point[0] = x; t.point[1] = y; t.point[2] = z; t.dims = dims; return t;
    }
};

using JdDbTags = std::vector<JdDbTag>;

// Reading a group list: the first group of a code wins; each call is linear
// in the list, which entity data keeps short.
namespace jddbtags {
inline const JdDbTag* find(const JdDbTags& tags, int code) {
    for (const JdDbTag& t : tags)
        if (t.code == code) return &t;
    return nullptr;
}
// A real group's value, an integer group's converted; `fallback` when absent.
inline double real(const JdDbTags& tags, int code, double fallback = 0.0) {
    const JdDbTag* t = find(tags, code);
    if (!t) return fallback;
    return t->slot == JdRbSlot::Real ? t->real : static_cast<double>(t->integer);
}
// An integer group's value, a real group's truncated; `fallback` when absent.
inline long integer(const JdDbTags& tags, int code, long fallback = 0) {
    const JdDbTag* t = find(tags, code);
    if (!t) return fallback;
    return t->slot == JdRbSlot::Real ? static_cast<long>(t->real) : static_cast<long>(t->integer);
}
}  // namespace jddbtags
