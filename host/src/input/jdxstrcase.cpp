// XSTRCASE's upper case: the host's own case mapping, the one symbol-table
// names compare by, for every script.
#include <string>

#include "jdads.h"
#include "jdeduserinput.h"
#include "jdhost_internal.h"

int jddbXStrCase(const wchar_t* text, wchar_t** result) {
    if (!text || !result) return JdError;
    std::wstring upper(text);
    for (wchar_t& c : upper) c = jdhost::charUpper(c);
    *result = jdutNewString(upper.c_str());
    return *result ? JdNormal : JdError;
}
