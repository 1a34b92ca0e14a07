// The open drawings as the host's programs drive them: opening a drawing
// file or a new drawing as a document of its own, closing one, and telling
// the loaded modules that a drawing was loaded.
//
// Design. Every drawing is a document of the document manager (jdapdoc.h)
// with its own database and drawing variables; the one opened last becomes
// current. Opening a document is: create it (reactors hear "created" and
// "became current"), read the file into it, send the "drawing loaded"
// message to every module that asked for it, then run the start-up command
// a module registered ("_LspInnerLoadInit": the LISP module loads the
// drawing's start-up files there). A file that does not read leaves no
// document behind: the half-made one is destroyed and the previous current
// document is current again. Closing notifies the reactors ("to be
// destroyed": modules drop their per-document data) and frees the drawing;
// the most recently opened remaining document becomes current, and closing
// the last one leaves none (the commands open a new empty drawing then).
// Costs: opening O(file size); closing O(documents + the drawing's objects).
#pragma once

#include <string>

#include "jdrx.h"

class JdApDocument;

// Modules told of every drawing loaded (message JdRxLoadDwg, with their
// application id). Adding one twice keeps one entry.
void jdhostAddDrawingModule(JdRxEntryPointFn entryPoint, void* appId);
void jdhostRemoveDrawingModule(JdRxEntryPointFn entryPoint);

// Opens the drawing file `path` as a new current document (an empty path:
// a new empty drawing, named "DrawingN.dwg"), then tells the modules and
// runs the drawing's start-up. Null with `error` naming the file (and the
// line) when the file does not read; no document is left then.
JdApDocument* jdhostOpenDocument(const std::wstring& path, std::wstring& error);

// How an opened drawing runs its start-up ("_LspInnerLoadInit": the start-up
// files, the automatic load list, S::STARTUP). `All` looks for the start-up
// files as every file is looked for (the current folder, then the support
// path); `SupportPathOnly` never looks in the current folder, so a start-up
// file lying among drawings never runs when the program is started there;
// `None` skips the start-up. Initially `All`.
enum class JdHostStartup { All, SupportPathOnly, None };
void jdhostSetStartup(JdHostStartup startup);

// Closes a document (reactors told first). JdNormal, or JdError when it is
// not an open document.
int jdhostCloseDocument(JdApDocument* doc);

// The name shown for a document: its file's name without the folder.
std::wstring jdhostDocumentTitle(const JdApDocument* doc);
