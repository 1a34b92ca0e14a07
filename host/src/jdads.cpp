// Value chains (`resbuf`): slot classification of result types and group
// codes, construction, release and release protection; host text buffers,
// command-line printing, the assertion hook and the tick count.
#include "jdads.h"

#include "jdhost_internal.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

namespace {

// Set at static initialization; jdutGetTickCount counts milliseconds from here on the steady
// clock, so changes to the wall clock do not affect it.
const auto g_startTime = std::chrono::steady_clock::now();

// Guards every access to the set returned by forbidden().
std::mutex g_forbidMutex;

// Chain heads not to be freed. Never destroyed, so that chains released
// during process exit still find it.
std::unordered_set<const resbuf*>& forbidden() {
    static auto* set = new std::unordered_set<const resbuf*>;
    return *set;
}

// Both ends are inclusive.
bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Result types that carry no value.
bool isValuelessType(int restype) {
    switch (restype) {
    case JdRtNone: case JdRtVoid: case JdRtListBegin: case JdRtListEnd:
    case JdRtDotted: case JdRtNil: case JdRtT:
    case -3:                                  // start of extended data
        return true;
    default:
        return false;
    }
}

// Only the string and binary payloads own heap memory; their pointers are set to null after
// freeing.
void releaseValue(resbuf* rb) {
    // The slot is chosen from restype, so restype must match the union member that was actually
    // set.
    switch (jdutRbSlot(rb->restype)) {
    case JdRbSlot::String:
        std::free(rb->resval.rstring);
        rb->resval.rstring = nullptr;
        break;
    case JdRbSlot::Binary:
        std::free(rb->resval.rbinary.buf);
        rb->resval.rbinary.buf = nullptr;
        break;
    default:
        break;
    }
}

}  // namespace

// Named result types are matched first, and the remaining codes are classified by group-code
// ranges.
JdRbSlot jdutRbSlot(int restype) {
    switch (restype) {
    case JdRtReal: case JdRtAngle: case JdRtOrient: return JdRbSlot::Real;
    case JdRtPoint2d: case JdRtPoint3d: return JdRbSlot::Point;
    case JdRtShort: return JdRbSlot::Short;
    case JdRtLong: return JdRbSlot::Long;
    case JdRtString: case JdRtDxf0: return JdRbSlot::String;
    case JdRtEntName: case JdRtPickSet: return JdRbSlot::Name;
    case JdRtLongPtr: case JdRtInt64: return JdRbSlot::Int64;
    default: break;
    }
    const int c = restype;
    if (c >= 5000) return JdRbSlot::None;
    // Codes -1 and -2 hold names, -6 to -4 hold strings, and any other negative code carries
    // nothing.
    if (c == -1 || c == -2) return JdRbSlot::Name;
    if (inRange(c, -6, -4)) return JdRbSlot::String;
    if (c < 0) return JdRbSlot::None;
    // For example, code 8 is String, 10 is Point, 40 is Real and 70 is Short.
    if (inRange(c, 0, 9) || inRange(c, 100, 102) || c == 105 || inRange(c, 300, 309) ||
        inRange(c, 410, 419) || inRange(c, 430, 439) || inRange(c, 470, 479) ||
        inRange(c, 999, 1003) || inRange(c, 1005, 1009))
        return JdRbSlot::String;
    if (inRange(c, 310, 319) || c == 1004) return JdRbSlot::Binary;
    if (inRange(c, 10, 19) || inRange(c, 110, 119) || inRange(c, 210, 219) || inRange(c, 1010, 1019))
        return JdRbSlot::Point;
    if (inRange(c, 20, 59) || inRange(c, 120, 149) || inRange(c, 220, 239) || inRange(c, 460, 469) ||
        inRange(c, 1020, 1059))
        return JdRbSlot::Real;
    if (inRange(c, 60, 79) || inRange(c, 170, 179) || inRange(c, 270, 299) || inRange(c, 370, 389) ||
        inRange(c, 400, 409) || inRange(c, 1060, 1070))
        return JdRbSlot::Short;
    if (inRange(c, 90, 99) || inRange(c, 420, 429) || inRange(c, 440, 459) || c == 1071)
        return JdRbSlot::Long;
    if (inRange(c, 160, 169)) return JdRbSlot::Int64;
    if (inRange(c, 320, 369) || inRange(c, 390, 399) || inRange(c, 480, 481)) return JdRbSlot::Name;
    return JdRbSlot::None;
}

resbuf* jdutNewRb(int restype) {
    // Value-initialization zeroes the union and leaves rbnext null.
    auto* rb = new resbuf();
    rb->restype = static_cast<short>(restype);
    {
        // A fresh record cannot be a protected chain head: forget any mark a
        // released chain left at this address.
        std::lock_guard<std::mutex> lock(g_forbidMutex);
        if (!forbidden().empty()) forbidden().erase(rb);
    }
    return rb;
}

// The arguments are code and value pairs ending with code 0: Real takes a double, Point a pointer
// to three doubles, Short and Long an int, Int64 an int64_t, String a wide string, Name a pointer
// to two longs, Binary a length and then a data pointer, and Handle a byte pointer.
resbuf* jdutBuildList(int restype, ...) {
    va_list ap;
    va_start(ap, restype);
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (int code = restype; code != 0; code = va_arg(ap, int)) {
        const JdRbSlot slot = jdutRbSlot(code);
        // For an unknown code the types of the remaining arguments cannot be known, so the partial
        // chain is released and null is returned.
        if (slot == JdRbSlot::None && !isValuelessType(code)) {
            jdutRelRb(head);
            head = nullptr;
            break;
        }
        resbuf* rb = jdutNewRb(code);
        switch (slot) {
        case JdRbSlot::Real:
            rb->resval.rreal = va_arg(ap, double);
            break;
        case JdRbSlot::Point:
            if (const double* pt = va_arg(ap, const double*)) {
                rb->resval.rpoint[0] = pt[0];
                rb->resval.rpoint[1] = pt[1];
                // A 2D point reads only two values and gets a Z of 0; a null pointer leaves the
                // point at zero.
                rb->resval.rpoint[2] = code == JdRtPoint2d ? 0.0 : pt[2];
            }
            break;
        case JdRbSlot::Short:
            rb->resval.rint = static_cast<short>(va_arg(ap, int));
            break;
        case JdRbSlot::Long:
            rb->resval.rlong = static_cast<int32_t>(va_arg(ap, int));
            break;
        case JdRbSlot::Int64:
            rb->resval.mnInt64 = va_arg(ap, int64_t);
            break;
        case JdRbSlot::String: {
            const wchar_t* text = va_arg(ap, const wchar_t*);
            // Null text is stored as an empty string.
            rb->resval.rstring = jdutNewString(text ? text : L"");
            break;
        }
        case JdRbSlot::Name:
            if (const long* name = va_arg(ap, const long*)) {
                rb->resval.rlname[0] = name[0];
                rb->resval.rlname[1] = name[1];
            }
            break;
        case JdRbSlot::Binary: {
            const int length = va_arg(ap, int);
            const char* data = va_arg(ap, const char*);
            // The length is clamped to fit the short clen, so 40000 keeps 32767 bytes and -5 keeps
            // none.
            const int n = length < 0 ? 0 : (length > 32767 ? 32767 : length);
            rb->resval.rbinary.clen = static_cast<short>(n);
            // At least one byte is allocated, so buf is not null even for empty data.
            rb->resval.rbinary.buf = static_cast<char*>(std::malloc(n > 0 ? n : 1));
            if (n > 0 && data) std::memcpy(rb->resval.rbinary.buf, data, static_cast<size_t>(n));
            else if (n > 0) std::memset(rb->resval.rbinary.buf, 0, static_cast<size_t>(n));
            break;
        }
        case JdRbSlot::Handle:
            if (const unsigned char* h = va_arg(ap, const unsigned char*))
                std::memcpy(rb->resval.ihandle, h, sizeof rb->resval.ihandle);
            break;
        case JdRbSlot::None:
            break;
        }
        // Records are appended in argument order.
        if (tail) tail->rbnext = rb;
        else head = rb;
        tail = rb;
    }
    va_end(ap);
    return head;
}

int jdutRelRb(resbuf* rb) {
    if (!rb) return JdNormal;
    {
        // A protected chain, or one that has a protected chain linked into
        // it, is left whole.
        std::lock_guard<std::mutex> lock(g_forbidMutex);
        // The whole chain is scanned, not only its head; if any record is protected, nothing is
        // freed and JdError is returned.
        if (!forbidden().empty())
            for (const resbuf* r = rb; r; r = r->rbnext)
                if (forbidden().count(r)) return JdError;
    }
    while (rb) {
        // The link is read before the record is deleted.
        resbuf* next = rb->rbnext;
        releaseValue(rb);
        delete rb;
        rb = next;
    }
    return JdNormal;
}

int jdutSetForbidRel(resbuf* rb, bool forbid) {
    if (!rb) return JdError;
    std::lock_guard<std::mutex> lock(g_forbidMutex);
    // Marking twice or unmarking an unmarked head still returns JdNormal.
    if (forbid) forbidden().insert(rb);
    else forbidden().erase(rb);
    return JdNormal;
}

wchar_t* jdutNewString(const wchar_t* text) {
    if (!text) return nullptr;
    // The count includes the terminator, which is copied along with the text.
    const size_t n = std::wcslen(text) + 1;
    auto* copy = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    if (copy) std::wmemcpy(copy, text, n);
    return copy;
}

void jdutDelBuffer(void* buffer) { std::free(buffer); }

int jdutPrintf(const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::wstring text = jdhost::formatWide(fmt, ap);
    va_end(ap);
    // Output is written as UTF-8 and empty output writes nothing; the return value counts wide
    // characters, not bytes.
    if (!text.empty()) jdhost::writeOutput(jdhost::wideToUtf8(text.data(), text.size()));
    return static_cast<int>(text.size());
}

int jdutPrintText(const wchar_t* text, size_t length) {
    // `length` is in wide characters, and the text need not be terminated.
    if (!text || !length) return 0;
    jdhost::writeOutput(jdhost::wideToUtf8(text, length));
    return static_cast<int>(length);
}

void JdAssert(const char* condition, const char* file, int line) {
    // The failure is noted and printed, and then execution continues.
    jdhost::noteAssert();
    std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", condition ? condition : "?",
                 file ? file : "?", line);
    std::fflush(stderr);
}

long jdutGetTickCount() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - g_startTime).count());
}
