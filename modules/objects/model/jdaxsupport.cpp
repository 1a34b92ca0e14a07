// Helpers of the property and method tables (see jdaxsupport.h), and the
// catalogue's detail texts of the object model's errors.
#include "jdaxsupport.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "jdapdoc.h"
#include "jddocuments.h"
#include "jdedit.h"
#include "jdgeparamcurve.h"
#include "jdstring.h"

namespace {

// The catalogue's texts, by name.
#define ZN_MESSAGE(name, msg) constexpr const char* name = msg;
#define ZN_ERROR(name, code, msg) constexpr int name = code;
#include "znlsperrors.def"
#undef ZN_MESSAGE
#undef ZN_ERROR

// Puts one detail into the first "%s" of a catalogue template. It goes through jdax::message, so a
// template with no "%s" comes back unchanged.
std::wstring fill(const char* utf8Template, const std::wstring& detail) { return jdax::message(utf8Template, {detail}); }

}  // namespace

// Converts the UTF-8 template to wide text, then replaces each "%s" in turn with the next part.
// Surplus parts are dropped at the first missing place, and places left without a part stay as
// "%s". For example, "Bad %s in %s" with {L"x"} gives "Bad x in %s".
std::wstring jdax::message(const char* utf8Template, const std::vector<std::wstring>& parts) {
    std::wstring t = JdString::fromUtf8(utf8Template).c_str();
    size_t from = 0;
    for (const std::wstring& p : parts) {
        const size_t at = t.find(L"%s", from);
        if (at == std::wstring::npos) break;
        t.replace(at, 2, p);
        // The search resumes after the inserted text, so a part that itself contains "%s" is not
        // expanded again.
        from = at + p.size();
    }
    return t;
}

// Every one of these failures carries ERR_ACTIVEX, with the name or value as the detail;
// erasedObject fills its template with an empty detail.
JdAxStatus jdax::readOnly(const std::wstring& name) { return JdAxStatus::fail(ERR_ACTIVEX, fill(MSG_AX_READ_ONLY, name)); }
JdAxStatus jdax::unknownName(const std::wstring& name) { return JdAxStatus::fail(ERR_ACTIVEX, fill(MSG_AX_UNKNOWN_NAME, name)); }
JdAxStatus jdax::badValue(const std::wstring& what) { return JdAxStatus::fail(ERR_ACTIVEX, fill(MSG_AX_BAD_VALUE, what)); }
JdAxStatus jdax::erasedObject() { return JdAxStatus::fail(ERR_ACTIVEX, fill(MSG_AX_ERASED, L"")); }
JdAxStatus jdax::refused(const std::wstring& what) { return JdAxStatus::fail(ERR_ACTIVEX, fill(MSG_AX_REFUSED, what)); }

JdDbTags jdax::tagsOf(const JdAxObject& o) {
    JdDbObject* d = o.dbObject();
    // A null database object (the object is gone) yields empty groups rather than a failure.
    return d ? d->getTags() : JdDbTags{};
}

// An erased or missing object is reported before the database is asked. Any result other than
// JdNormal becomes a refusal with an empty detail, and a default-constructed status means success.
JdAxStatus jdax::modify(JdAxObject& o, const JdDbTags& tags) {
    JdDbObject* d = o.dbObject();
    if (!d || d->isErased()) return erasedObject();
    if (o.db()->modifyObject(o.id(), tags) != JdNormal) return refused(L"");
    return {};
}

JdRbSlot jdax::slotOf(int code) { return jdutRbSlot(code); }

std::wstring jdax::textOf(const JdDbTags& tags, int code) {
    const JdDbTag* t = jddbtags::find(tags, code);
    return t ? t->text : std::wstring();
}

// Scans the groups in order and keeps the text of the last group 100. Scanning stops at the first
// 1001, so markers inside extended data are never taken. The result is empty when there is no
// marker or the object is gone.
std::wstring jdax::subclassMarker(const JdAxObject& o) {
    std::wstring last;
    for (const JdDbTag& t : tagsOf(o)) {
        if (t.code == 1001) break;   // extended data follows
        if (t.code == 100) last = t.text;
    }
    return last;
}

// Adds one to the slot so that a null id maps to 0 and slot 0 maps to 1; idOfObjectId undoes this.
int64_t jdax::objectIdOf(JdDbObjectId id) { return id.isNull() ? 0 : int64_t(id.slot) + 1; }

JdDbObjectId jdax::idOfObjectId(JdDbDatabase* db, int64_t objectId) {
    // Numbers outside 1..0xffffffff cannot come from a 32-bit slot plus one, so they give a null
    // id without touching the database.
    if (!db || objectId <= 0 || objectId > 0xffffffffLL) return {};
    JdDbObjectId id{db, uint32_t(objectId - 1)};
    // The id is returned only when the database still has an object in that slot.
    return db->object(id) ? id : JdDbObjectId{};
}

double jdax::arcSweep(double startDeg, double endDeg) {
    // std::fmod keeps the sign of the difference, so a zero or negative remainder is moved up by
    // 360 and the sweep lies in (0, 360] degrees. For example, start 350 and end 10 give -340 +
    // 360 = 20 degrees, about 0.349 rad. Equal angles give a full 2π.
    double s = std::fmod(endDeg - startDeg, 360.0);
    if (s <= 0) s += 360.0;
    return s * 3.14159265358979323846 / 180.0;
}

// A lightweight polyline keeps its points as its own group 10s. Any other polyline keeps them on
// VERTEX sub-entities; those whose group 70 has bit 16 set are skipped, and a vertex without a
// group 10 adds nothing. Only the first `dims` components of each point are pushed.
std::vector<double> jdax::polylineCoordinates(const JdAxObject& o, int dims) {
    std::vector<double> out;
    auto push = [&](const JdDbTag& t) {
        for (int i = 0; i < dims; ++i) out.push_back(t.point[i]);
    };
    if (o.dxfName() == L"LWPOLYLINE") {
        for (const JdDbTag& t : tagsOf(o))
            if (t.code == 10) push(t);
        return out;
    }
    for (JdDbObjectId s : o.db()->subEntities(o.id()))
        if (JdDbObject* v = o.db()->object(s); v && v->dxfName() == L"VERTEX") {
            const JdDbTags vt = v->getTags();
            if (jddbtags::integer(vt, 70) & 16) continue;
            if (const JdDbTag* p = jddbtags::find(vt, 10)) push(*p);
        }
    return out;
}

// Coordinates of a lightweight polyline replace its vertices (bulges and
// widths of the vertices kept where the count stays); a 2D or 3D polyline's
// vertices are moved in place (their count cannot change).
JdAxStatus jdax::setPolylineCoordinates(JdAxObject& o, const JdAxValue& v, int dims) {
    // The value must be a real list or a point, non-empty, with a whole number of vertices. For
    // example, 5 reals with dims 2 are rejected.
    if ((v.kind != JdAxValue::Reals && v.kind != JdAxValue::Point) || v.reals.empty() || v.reals.size() % dims)
        return badValue(L"Coordinates");
    const size_t n = v.reals.size() / dims;
    if (o.dxfName() == L"LWPOLYLINE") {
        if (n < 2) return badValue(L"Coordinates");
        JdDbTags tags;
        // The new groups are the points plus a group 90 vertex count, sent through modify in one
        // call.
        for (size_t i = 0; i < n; ++i) tags.push_back(JdDbTag::pt(10, v.reals[i * 2], v.reals[i * 2 + 1], 0, 2));
        tags.push_back(JdDbTag::integ(90, int64_t(n), JdRbSlot::Long));
        return modify(o, tags);
    }
    std::vector<JdDbObjectId> verts;
    // This selects vertices with the same filter as polylineCoordinates, so index i here is vertex
    // i of what that function returns.
    for (JdDbObjectId s : o.db()->subEntities(o.id()))
        if (JdDbObject* vo = o.db()->object(s); vo && vo->dxfName() == L"VERTEX" &&
                                               !(jddbtags::integer(vo->getTags(), 70) & 16))
            verts.push_back(s);
    if (verts.size() != n) return badValue(L"Coordinates");
    // Each vertex is changed by its own database call. A refusal stops the loop, and vertices
    // before it keep their new positions.
    for (size_t i = 0; i < n; ++i)
        if (o.db()->modifyObject(verts[i], {JdDbTag::pt(10, v.reals[i * 3], v.reals[i * 3 + 1], v.reals[i * 3 + 2])}) != JdNormal)
            return refused(L"Coordinates");
    return {};
}

double jdax::curveLength(const JdAxObject& o) {
    JdGeParamCurve c;
    // 0 is returned when the entity cannot be turned into a parametric curve; curveArea does the
    // same.
    return JdGeParamCurve::fromEntity(*o.db(), o.id(), c) ? c.length() : 0.0;
}

double jdax::curveArea(const JdAxObject& o) {
    JdGeParamCurve c;
    return JdGeParamCurve::fromEntity(*o.db(), o.id(), c) ? c.area() : 0.0;
}

std::wstring jdax::dictionaryKeyOf(const JdAxObject& o) {
    JdDbObject* d = o.dbObject();
    if (!d) return {};
    // Looks through the owner's dictionary entries for this object's id and returns the first key
    // that matches. The key is empty when the object is gone or no entry points at it.
    for (const auto& [key, id] : o.db()->dictionaryEntries(d->ownerId()))
        if (id == o.id()) return key;
    return {};
}

std::wstring jdax::documentTitle(JdApDocument* doc) { return jdhostDocumentTitle(doc); }

std::wstring jdax::documentPath(JdApDocument* doc) {
    // A null document gives an empty path.
    std::wstring p = doc ? doc->fileName() : L"";
    return p;
}

std::wstring jdax::varText(const wchar_t* name) {
    resbuf rb{};
    std::wstring out;
    // Only a string result is returned. Its buffer is copied and then freed with jdutDelBuffer;
    // any other type or a failed read gives empty text.
    if (jdedGetVar(name, &rb) == JdNormal && rb.restype == JdRtString && rb.resval.rstring) {
        out = rb.resval.rstring;
        jdutDelBuffer(rb.resval.rstring);
    }
    return out;
}

JdAxStatus jdax::setVarText(const wchar_t* name, const std::wstring& value) {
    resbuf rb{};
    rb.restype = JdRtString;
    // The record points into `value`'s own buffer, which stays alive for the call; the failure
    // detail is the value itself.
    rb.resval.rstring = const_cast<wchar_t*>(value.c_str());
    if (jdedSetVar(name, &rb) != JdNormal) return badValue(value);
    return {};
}

JdAxRef jdax::layoutObjectOf(JdApDocument* doc, JdDbObjectId block) {
    // `doc` must not be null, because it is dereferenced here.
    JdDbDatabase* db = doc->database();
    const JdDbObjectId dict = db->dictionaryEntry(db->namedObjectsDictionary(), L"ACAD_LAYOUT");
    if (dict.isNull()) return {};
    // The first layout whose block record, looked up by its key, is `block` is wrapped as an
    // object. A missing ACAD_LAYOUT dictionary or no match gives an empty reference.
    for (const auto& [key, id] : db->dictionaryEntries(dict))
        if (db->layoutBlock(key) == block) return JdAxObject::ofId(doc, id);
    return {};
}
