// Fuzz target for the drawing-file reader: any input ends in a document or
// in an error that names a line; a document read is written and the text
// written reads again. Never a crash, a leak, a hang or undefined behaviour.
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
    return 0;
}
