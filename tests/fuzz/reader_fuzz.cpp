// Fuzz target for the reader: every input is read as narrow text, as host
// text decoded from UTF-8 and as host text of arbitrary characters, then as
// one datum the way READ reads it; every form read is printed and freed.
// Any input must end in forms or a reader error: never a crash, a leak or
// undefined behaviour.
#include "znlspboard.h"
#include "znlsplist.h"
#include "znlspnode.h"
#include "znlspparser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void printAndFree(ZnLspNodePtrArray* forms) {
    for (size_t i = 0; forms && i < forms->arrayLength(); ++i) {
        const ZnLspNode* n = forms->GetItem(i);
        n->valueToString(true);
        n->valueToString(false);
        n->valueToAcadString(true);
    }
    ZnLspNodePtrArray::FreeNodesArray(forms);
}

void checkCode(int code) {
    // Only the reader's own codes may come back.
    switch (code) {
    case 0: case 4097: case 4114: case 4115: case 4116: case 4117: case 4118: case 4131: return;
    default: __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    ZnLspNodePtrArray* forms = nullptr;
    {
        ZnLspBoard board;
        checkCode(znReadAllForms(board, text, size, forms));
        printAndFree(forms);
    }
    {
        ZnLspBoard board;
        JdString wide = JdString::fromUtf8(text, size);
        checkCode(znReadAllFormsW(board, wide.kwszPtr(), wide.length(), forms));
        printAndFree(forms);
    }
    {
        // Four bytes per character: surrogates, values beyond Unicode and
        // characters whose low byte looks like ASCII included.
        std::wstring raw(size / sizeof(wchar_t), L'\0');
        std::memcpy(raw.data(), data, raw.size() * sizeof(wchar_t));
        ZnLspBoard board;
        checkCode(znReadAllFormsW(board, raw.data(), raw.size(), forms));
        printAndFree(forms);
    }
    {
        ZnLspBoard board;
        ZnLspParser parser;
        parser.init(board);
        parser.setText(text, size);
        int err = 0;
        ZnLspNode* node = parser.readOne(err, false);
        checkCode(err);
        if (node) {
            node->valueToString(true);
            node->Release();
        }
    }
    return 0;
}
