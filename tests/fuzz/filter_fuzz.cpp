// Fuzz target for selection filters: a small drawing and a filter list are
// built from the input (entities of the common kinds with layers, colours,
// points, numbers, texts and extended data; filter records of any group
// code with relational operators, logical groups, wild-card patterns and
// values of every kind), the filter is compiled and, when it compiles,
// tested against every entity; each entity's plan shape is tested against
// a polygon and a fence from the input, and the rest of the input is read as
// typed point text. Never a crash, a leak, a hang or undefined behaviour.
#include "jddbdatabase.h"
#include "jdedparse.h"
#include "jdgeometry.h"
#include "jdssfilter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

class Bytes {
public:
    Bytes(const uint8_t* d, size_t n) : m_d(d), m_n(n) {}
    bool empty() const { return m_at >= m_n; }
    uint8_t byte() { return m_at < m_n ? m_d[m_at++] : 0; }
    int16_t i16() { return static_cast<int16_t>(byte() | (byte() << 8)); }
    // Small values mostly, now and then a huge, tiny or non-finite one.
    double real() {
        const uint8_t k = byte();
        if (k < 200) return (static_cast<int>(k) - 100) / 4.0;
        if (k < 250) return i16() * 1000.0;
        double v;
        uint64_t raw = 0;
        for (int i = 0; i < 8; ++i) raw = (raw << 8) | byte();
        std::memcpy(&v, &raw, sizeof v);
        return v;
    }
    std::wstring text() {
        static const wchar_t* const words[] = {
            L"<AND", L"AND>", L"<OR", L"OR>", L"<XOR", L"XOR>", L"<NOT", L"NOT>", L"<", L"<=", L">", L">=",
            L"=", L"!=", L"/=", L"<>", L"&", L"&=", L"*", L">,<,*", L"*,*,>=", L"=,!=", L"LINE", L"~LINE",
            L"LINE,CIRCLE", L"#,@", L"[a-z]*", L"[~A]*", L"`*", L"A,B", L"", L"Model", L"RAVN*", L"*~*",
        };
        const uint8_t k = byte();
        if (k < sizeof words / sizeof *words) return words[k];
        std::wstring s;
        for (uint8_t n = byte() % 12; n > 0 && !empty(); --n) s += static_cast<wchar_t>(byte() | (k & 1 ? 0x100 : 0));
        return s;
    }
    size_t rest() const { return m_at < m_n ? m_n - m_at : 0; }
    const uint8_t* here() const { return m_d + m_at; }

private:
    const uint8_t* m_d;
    size_t m_n;
    size_t m_at = 0;
};

const int kCodes[] = {-4, -3, -1, 0, 1, 2, 5, 6, 8, 10, 11, 38, 39, 40, 41, 42, 48, 50, 62, 67, 70, 71,
                      90, 210, 370, 410, 420, 1000, 1001, 1010, 1040, 1070, 1071, 330, 999};

// A tag of the code with a value of the kind its code carries.
JdDbTag tagFor(int code, Bytes& in) {
    switch (jdutRbSlot(code)) {
    case JdRbSlot::Real: return JdDbTag::dbl(code, in.real());
    case JdRbSlot::Point: return JdDbTag::pt(code, in.real(), in.real(), in.real());
    case JdRbSlot::Short: case JdRbSlot::Long: case JdRbSlot::Int64:
        return JdDbTag::integ(code, in.i16(), jdutRbSlot(code));
    case JdRbSlot::String: case JdRbSlot::Handle: return JdDbTag::str(code, in.text());
    default: { JdDbTag t; t.code = code; return t; }
    }
}

void makeEntities(JdDbDatabase& db, Bytes& in) {
    static const wchar_t* const types[] = {L"LINE", L"CIRCLE", L"ARC", L"POINT", L"TEXT", L"LWPOLYLINE",
                                           L"ELLIPSE", L"SPLINE", L"SOLID", L"XLINE"};
    static const wchar_t* const layers[] = {L"0", L"A", L"walls", L"Ä"};
    db.registerApp(L"RAVN");
    for (uint8_t n = in.byte() % 5; n > 0 && !in.empty(); --n) {
        JdDbTags tags{JdDbTag::str(0, types[in.byte() % 10]), JdDbTag::str(8, layers[in.byte() % 4])};
        for (uint8_t g = in.byte() % 8; g > 0 && !in.empty(); --g) {
            const int code = kCodes[in.byte() % (sizeof kCodes / sizeof *kCodes)];
            if (code < 10 && code != 1 && code != 6) continue;  // structural codes
            if (code >= 1000) continue;
            tags.push_back(tagFor(code, in));
        }
        if (in.byte() & 1) {
            tags.push_back(JdDbTag::str(1001, L"RAVN"));
            tags.push_back(JdDbTag::str(1000, in.text()));
        }
        db.makeObject(tags);
    }
}

resbuf* makeFilter(Bytes& in) {
    resbuf* head = nullptr;
    resbuf** tail = &head;
    for (uint8_t n = in.byte() % 16; n > 0 && !in.empty(); --n) {
        const int code = kCodes[in.byte() % (sizeof kCodes / sizeof *kCodes)];
        resbuf* rb = jdutNewRb(code);
        if (!rb) break;
        const JdDbTag t = tagFor(code, in);
        switch (t.slot) {
        case JdRbSlot::Real: rb->resval.rreal = t.real; break;
        case JdRbSlot::Point: for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = t.point[k]; break;
        case JdRbSlot::Short: rb->resval.rint = static_cast<short>(t.integer); break;
        case JdRbSlot::Long: rb->resval.rlong = static_cast<int32_t>(t.integer); break;
        case JdRbSlot::Int64: rb->resval.mnInt64 = t.integer; break;
        case JdRbSlot::String: case JdRbSlot::Handle: rb->resval.rstring = jdutNewString(t.text.c_str()); break;
        default: break;  // no value (-3) or one a filter never carries
        }
        *tail = rb;
        tail = &rb->rbnext;
    }
    return head;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    JdDbDatabase db;
    makeEntities(db, in);
    resbuf* chain = makeFilter(in);
    JdSsFilter filter;
    const bool compiled = filter.compile(chain);
    jdutRelRb(chain);

    JdGePolygon poly;
    for (uint8_t n = in.byte() % 6; n > 0; --n) poly.push_back({in.real(), in.real()});
    for (JdDbObjectId id = db.firstEntity(); !id.isNull(); id = db.nextEntity(id)) {
        const JdDbObject* obj = db.object(id);
        const JdDbTags tags = obj->getTags();
        if (compiled) filter.matches(db, *obj, tags);
        JdGeShape shape;
        if (!jdgeEntityShape(db, id, tags, shape)) continue;
        if (poly.size() >= 3) {
            jdgeShapeInside(shape, poly);
            jdgeShapeCrosses(shape, poly);
        }
        if (poly.size() >= 2) jdgeShapeMeetsFence(shape, poly);
        jdgeDistance(shape, {0, 0});
    }

    // The rest as point text, as typed at a prompt.
    std::wstring typed;
    for (size_t i = 0; i < in.rest() && i < 64; ++i) typed += static_cast<wchar_t>(in.here()[i]);
    const double last[3] = {1, 2, 3};
    double out[3];
    jdedParsePoint(typed.c_str(), last, out);
    return 0;
}
