// The express-tools string built-ins (ACET-STR-...).
#include <string>

#include "znlspacet.h"

extern const ZnLspBuiltinDef g_znAcetStringFunctions[] = {
    ZN_BUILTIN_END,
};
