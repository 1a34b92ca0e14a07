// Host platform basics shared by every caller: status codes, the typed value
// chain `resbuf` and its record codes, chain construction and release,
// command-line output and the assertion hook.
//
// How the stand-in host is layered (one shared library, libravnhost.so):
//
//   callers      the engine module (only through the headers of this folder),
//                the console and the test drivers (also through jdhost.h,
//                jdhostboot.h and the other jdhost* control headers, which
//                the engine never calls)
//   commands     src/commands: the host's own command table (QUIT, EXIT,
//                OPEN, NEW, SAVE ...), looked up after the LISP commands
//   documents    jdapdoc.h, jddocfile.h: the open drawings, each owning its
//                database and its drawing variables; opening, saving
//   files        src/dxf: drawing files, tags in and out of a database
//   database     src/database: objects, handles, names, tables, dictionaries,
//                the one change path every change of a drawing goes through
//   services     system variables and settings, strings and codecs, units,
//                wild cards, file search, value chains (this header)
//
// Each layer uses only the layers below it and the base services; the
// database knows nothing of files or documents beyond the change counter it
// bumps, and nothing in the host includes an engine header (the contract the
// two sides share is the engine interface in src/lsp/include, reached
// through the znlsp_api target only by the host's boot code).
#pragma once

#include <cstdint>
#include <cwchar>

// Status codes answered by host calls.
enum JdStatus : int {
    JdNormal   = 5100,   // success
    JdNone     = 5000,   // empty input / nothing
    JdError    = -5001,
    JdCancel   = -5002,  // the user cancelled
    JdRejected = -5003,
    JdKeyword  = -5005,  // the user entered a keyword
};

// Record codes of value chains (the "result types").
enum JdRbType : int {
    JdRtNone      = 5000,
    JdRtReal      = 5001,
    JdRtPoint2d   = 5002,
    JdRtShort     = 5003,
    JdRtAngle     = 5004,
    JdRtString    = 5005,
    JdRtEntName   = 5006,
    JdRtPickSet   = 5007,
    JdRtOrient    = 5008,
    JdRtPoint3d   = 5009,
    JdRtLong      = 5010,
    JdRtVoid      = 5014,
    JdRtListBegin = 5016,
    JdRtListEnd   = 5017,
    JdRtDotted    = 5018,
    JdRtNil       = 5019,
    JdRtDxf0      = 5020,
    JdRtT         = 5021,
    JdRtLongPtr   = 5030,
    JdRtInt64     = 5031,
};

// A host name of an entity or selection set: two 64-bit words.
typedef long jds_name[2];
typedef double jds_point[3];

struct resbuf;

union JdRbValue {
    double rreal;
    double rpoint[3];
    short rint;
    int32_t rlong;
    int64_t mnInt64;
    int64_t mnLongPtr;
    wchar_t* rstring;          // owned by the record; freed by jdutRelRb
    long rlname[2];
    struct { short clen; char* buf; } rbinary;   // owned by the record
    unsigned char ihandle[8];
};

struct resbuf {
    resbuf* rbnext;
    short restype;
    JdRbValue resval;
};

// Which value slot a record of the given code uses (result types and DXF
// group codes alike).
enum class JdRbSlot { None, Real, Point, Short, Long, Int64, String, Name, Binary, Handle };
JdRbSlot jdutRbSlot(int restype);

// A new zeroed record of the given code (string and binary slots null).
resbuf* jdutNewRb(int restype);
// A chain from (code, value) pairs ended by a 0 code. The value argument is
// read by slot: double for reals, const double* for points, int for shorts
// and longs, int64_t for 64-bit integers, const wchar_t* for strings (copied),
// const long* for names, an int length then a const char* for binary chunks;
// list markers, nil, T, none, void and -3 (extended data) take no value.
// Returns null when a code has no known slot.
resbuf* jdutBuildList(int restype, ...);
// Frees a whole chain with its strings; a chain marked by jdutSetForbidRel is
// left alone (returns JdError). Null is accepted.
int jdutRelRb(resbuf* rb);
// Marks (or unmarks) a chain so that jdutRelRb does not free it.
int jdutSetForbidRel(resbuf* rb, bool forbid);
// A host copy of a text (freed with jdutDelBuffer); null for null.
wchar_t* jdutNewString(const wchar_t* text);
void jdutDelBuffer(void* buffer);

// Writes formatted wide text (see jdstring.h for the format rules) to the
// host's command line; returns the number of characters written.
int jdutPrintf(const wchar_t* fmt, ...);
// Writes `length` characters of text to the host's command line as they
// are (a NUL among them included); returns the number written.
int jdutPrintText(const wchar_t* text, size_t length);

// Reports a failed internal invariant and returns.
void JdAssert(const char* condition, const char* file, int line);
#define JD_ASSERT(cond) ((cond) ? (void)0 : JdAssert(#cond, __FILE__, __LINE__))

// Milliseconds since the host started.
long jdutGetTickCount();
