// The drawing file of this host at the level of tags: ASCII DXF read into
// sections of records and written back.
//
// Design
// - A file is a list of sections in file order. HEADER holds its variables
//   ($NAME -> the tags that follow it), TABLES holds tables (the TABLE head
//   record, then the table's records), CLASSES, BLOCKS, ENTITIES and OBJECTS
//   hold records; any other section keeps its tags as they came. A record is
//   a `JdDbTags` that begins with its group 0 type; the closing ENDSEC,
//   ENDTAB and EOF are not stored: the writer puts them back.
// - Points are one tag: an x group (10-18, 110-112, 210, 1010-1013)
//   followed by its y group (code + 10) and, when present, its z group
//   (code + 20); `dims` says whether z was there. Every other group takes
//   the slot of its numeric range (`jdutRbSlot`); handles (5, 105, 1005)
//   and references (320-369, 390-399, 480-481) keep upper-case hexadecimal
//   text, binary chunks (310-319, 1004) their bytes as hexadecimal text.
//   One exception: group 5 of a DIMSTYLE record is a block name (text).
//   Comments (999) are dropped. Values stay as the file has them otherwise
//   (no caret or MTEXT decoding: that belongs to the objects).
// - Text: files of AC1021 and later are UTF-8; earlier ones are in the code
//   page of $DWGCODEPAGE (decoded through iconv, single-byte pages through a
//   256-entry table made once per file; an unknown page reads as
//   ANSI_1252) with \U+XXXX escapes decoded. A file without a version is
//   read as UTF-8 when its bytes are valid UTF-8, else as ANSI_1252.
//   Invalid bytes become U+FFFD: text is never dropped.
// - The reader takes the whole file in one read (not a mapping: a file cut
//   short by another program would end the host) and walks it line by line
//   without copying; numbers are parsed with std::from_chars; a record's
//   tags move into one allocation of the exact size. Cost O(file size) in
//   time, memory a constant factor of it. Limits keep a hostile file
//   bounded: a line holds at most kJdDxfMaxLine bytes, a file at most
//   kJdDxfMaxFile bytes (about 100 bytes of memory per tag at worst); no
//   count read from the file sizes an allocation; there is no recursion.
//   Every fault (binary file, odd line count, non-numeric or unknown group
//   code, a value that does not parse for its code or is out of its range,
//   a missing y coordinate, a section or table left open, no EOF) ends in a
//   JdDxfError naming the file and line, and an empty document.
// - The writer always writes AC1027 in UTF-8 ($ACADVER set, or inserted at
//   the head of a HEADER made when there was none), CRLF line ends as the
//   files of the common CAD programs have them, group codes right-aligned in
//   three columns, line breaks inside a text value in caret form ("^J",
//   "^M") so that they cannot split the line, reals in their shortest form
//   that reads back to the same double (with ".0" when integral). A tag
//   that no file can hold (unknown code, a slot its code does not take,
//   non-hexadecimal handle, a number that is not finite) fails the write.
//   It writes to a temporary file beside the target, flushed to disk and
//   renamed over the target only when all of it was written: an existing
//   file is never left half-written or removed, and keeps its mode.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "jddbtag.h"

constexpr size_t kJdDxfMaxLine = size_t(1) << 20;   // bytes of one line
constexpr size_t kJdDxfMaxFile = size_t(512) << 20;   // bytes of one file

enum class JdDxfSectionKind { Header, Classes, Tables, Blocks, Entities, Objects, Other };

struct JdDxfHeaderVar {
    std::wstring name;   // "$ACADVER"
    JdDbTags tags;       // the values that follow group 9
};

struct JdDxfTable {
    JdDbTags head;                   // 0 TABLE, 2 name, handle, owner, count ...
    size_t headLine = 0;             // line of the head's group 0 (0: not read)
    std::vector<JdDbTags> records;   // each begins with 0 and the record type
    std::vector<size_t> recordLines; // line of each record's group 0 (0: not read)
};

struct JdDxfSection {
    JdDxfSectionKind kind = JdDxfSectionKind::Other;
    std::wstring name;                  // as given by group 2
    std::vector<JdDxfHeaderVar> vars;   // HEADER
    std::vector<JdDxfTable> tables;     // TABLES
    std::vector<JdDbTags> records;      // CLASSES, BLOCKS, ENTITIES, OBJECTS
    std::vector<size_t> recordLines;    // line of each record's group 0 (0: not read)
    JdDbTags raw;                       // any other section: its tags as read
    // Records made while the section is written, after `records`: each call
    // puts the next few in its (cleared) argument; false when none is left.
    // A writer of a large drawing hands out its entities this way, so that
    // their tags are never all in memory at once.
    std::function<bool(std::vector<JdDbTags>&)> more;
};

struct JdDxfDocument {
    std::vector<JdDxfSection> sections;

    // The first section of that name (upper case), or null.
    JdDxfSection* section(const std::wstring& name);
    const JdDxfSection* section(const std::wstring& name) const;
    // The tags of a header variable ("$ACADVER"), or null: a scan of the
    // header (a few hundred variables), meant for single look-ups; a caller
    // that wants them all walks `vars` once.
    const JdDbTags* headerVar(const std::wstring& name) const;
    // $ACADVER as read ("AC1015"), empty when the file had none.
    std::wstring version() const;
};

// A fault of reading or writing: the file, the line (0 when the fault has no
// line) and what went wrong.
struct JdDxfError {
    std::wstring file;
    size_t line = 0;
    std::wstring message;
    // "plan.dxf, line 12: group code \"x\" is not a number"
    std::wstring text() const;
};

// Reads the named file. False with `error` set on any fault; `doc` is then
// left empty.
bool jdDxfReadFile(const std::wstring& path, JdDxfDocument& doc, JdDxfError& error);
// Reads DXF from memory; `name` is the file name errors report.
bool jdDxfReadBuffer(const char* data, size_t size, const std::wstring& name, JdDxfDocument& doc,
                     JdDxfError& error);

// The document as DXF text (AC1027, UTF-8, CRLF). False with `error` set
// when a tag cannot be written (a code no file holds, a value whose slot the
// code does not take, a handle that is not hexadecimal).
bool jdDxfWriteString(const JdDxfDocument& doc, std::string& out, JdDxfError& error);
// Writes the document to the named file through a temporary file beside
// it. False with `error` set when it could not be written; the target is
// then as it was.
bool jdDxfWriteFile(const JdDxfDocument& doc, const std::wstring& path, JdDxfError& error);

// The slot a group code's value takes in a tag read from a file, and
// whether the code starts a point (x of x/y/z).
JdRbSlot jdDxfCodeSlot(int code);
bool jdDxfIsPointCode(int code);
