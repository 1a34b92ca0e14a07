// The editor's pending input text, handed back by jdedGetInput after a host
// call answered JdKeyword.
#include "jdedinput.h"

#include "jdads.h"

#include <string>

namespace {
std::wstring g_pending;
bool g_hasPending = false;
}  // namespace

void jdhostSetPendingInput(const wchar_t* text) {
    g_hasPending = text != nullptr;
    g_pending = text ? text : L"";
}

int jdedGetInput(wchar_t* result, int length) {
    if (!result || length <= 0 || !g_hasPending) return JdError;
    if (g_pending.size() + 1 > static_cast<size_t>(length)) return JdError;
    g_pending.copy(result, g_pending.size());
    result[g_pending.size()] = L'\0';
    return JdNormal;
}
