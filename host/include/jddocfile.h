// The drawing of a document and its file: opening a drawing file into the
// document, starting a new drawing, saving. The commands that open drawings
// make a document for each (jddocuments.h) and fill it through these.
//
// Design. A file is read into a database of its own; only when all of it
// loaded does the document take it, so a failed open leaves the drawing,
// its variables and DBMOD as they were (invariant: a document always has a
// complete drawing). The replaced database is destroyed at once: entity
// names of it are refused from then on, because the serial they carry is
// never reused and a destroyed database leaves the registry of serials.
// Costs: opening O(file size) in time and memory (the tag document and the
// database exist together while it loads); saving O(objects + tags), the
// file replaced only when complete; starting O(the standard records).
#pragma once

#include <string>

class JdApDocument;

// Reads the file into a new database and, only when all of it loaded,
// makes it the document's drawing: the file's drawing variables replace the
// document's (a value that does not fit is skipped), DWGNAME, DWGPREFIX and
// DWGTITLED name the file, DBMOD is cleared. JdNormal, or JdError with
// `error` naming the file (and the line): the document keeps its drawing.
int jdhostOpenDrawing(JdApDocument* doc, const std::wstring& path, std::wstring& error);
// Gives the document a new empty drawing with default variables.
int jdhostNewDrawing(JdApDocument* doc);
// Writes the document's drawing to the file (atomically); on success the
// document takes the file's name and DBMOD is cleared. JdNormal or JdError
// with `error`.
int jdhostSaveDrawing(JdApDocument* doc, const std::wstring& path, std::wstring& error);
// Whether the document's drawing was opened from or saved to a file.
bool jdhostDrawingTitled(JdApDocument* doc);
