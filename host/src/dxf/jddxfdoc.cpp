// The drawing-file document: group-code classification, section and header
// look-ups, error text.
#include "jddxf.h"

// Handle codes are matched before the range test. Comment code 999 and codes outside 0 to 1071
// give None, and every other code takes the slot from jdutRbSlot.
JdRbSlot jdDxfCodeSlot(int code) {
    if (code == 5 || code == 105 || code == 1005) return JdRbSlot::Handle;
    if (code == 999 || code < 0 || code > 1071) return JdRbSlot::None;
    const JdRbSlot slot = jdutRbSlot(code);
    // Groups of the point ranges that never start a point (19, 113-119,
    // 211-219, 1014-1019) hold plain reals.
    if (slot == JdRbSlot::Point && !jdDxfIsPointCode(code)) return JdRbSlot::Real;
    return slot;
}

bool jdDxfIsPointCode(int code) {
    return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 ||
           (code >= 1010 && code <= 1013);
}

// This returns the first section whose name matches exactly, including case. Any later section
// with the same name cannot be reached through this look-up.
JdDxfSection* JdDxfDocument::section(const std::wstring& name) {
    for (JdDxfSection& s : sections)
        if (s.name == name) return &s;
    return nullptr;
}

const JdDxfSection* JdDxfDocument::section(const std::wstring& name) const {
    // The const overload reuses the search above; the search itself changes nothing.
    return const_cast<JdDxfDocument*>(this)->section(name);
}

const JdDbTags* JdDxfDocument::headerVar(const std::wstring& name) const {
    const JdDxfSection* header = section(L"HEADER");
    if (!header) return nullptr;
    // This returns the tags of the first variable with that name, so a variable listed twice
    // answers with its first entry.
    for (const JdDxfHeaderVar& v : header->vars)
        if (v.name == name) return &v.tags;
    return nullptr;
}

std::wstring JdDxfDocument::version() const {
    const JdDbTags* v = headerVar(L"$ACADVER");
    // The result is the text of the variable's first tag, or an empty string when the variable or
    // its tags are absent.
    return v && !v->empty() ? v->front().text : std::wstring();
}

std::wstring JdDxfError::text() const {
    std::wstring s = file;
    if (line) s += L", line " + std::to_wstring(line);
    // With neither a file nor a line, the message stands alone.
    if (!s.empty()) s += L": ";
    return s + message;
}
