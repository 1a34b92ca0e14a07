// Fuzz target for drawing files: any input ends in a document or in an
// error that names a line; a document read is written and the text written
// reads again. The same input then goes into a drawing database, which
// loads it or refuses it with an error naming the file, and a drawing
// loaded is written and loads again. Never a crash, a leak, a hang or
// undefined behaviour.
#include "jddbdatabase.h"
#include "jddxf.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JdDxfDocument doc;
    JdDxfError err;
    if (!jdDxfReadBuffer(reinterpret_cast<const char*>(data), size, L"fuzz.dxf", doc, err)) {
        if (err.message.empty() || !doc.sections.empty()) __builtin_trap();
        return 0;
    }
    std::string text;
    if (!jdDxfWriteString(doc, text, err)) __builtin_trap();
    JdDxfDocument again;
    if (!jdDxfReadBuffer(text.data(), text.size(), L"fuzz.dxf", again, err)) __builtin_trap();
    if (again.sections.size() < doc.sections.size()) __builtin_trap();

    JdDbDatabase db;
    if (db.readDxfBuffer(reinterpret_cast<const char*>(data), size, L"fuzz.dxf", &err) != JdNormal) {
        if (err.file != L"fuzz.dxf" || err.message.empty()) __builtin_trap();
        return 0;
    }
    std::string drawing;
    if (db.writeDxfString(drawing, &err) != JdNormal) __builtin_trap();   // what loads must save
    JdDbDatabase back;
    if (back.readDxfBuffer(drawing.data(), drawing.size(), L"fuzz.dxf", &err) != JdNormal) __builtin_trap();
    return 0;
}
