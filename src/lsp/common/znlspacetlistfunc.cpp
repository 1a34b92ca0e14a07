// Express-tools attributes, layers, lists and entity-list filters.
#include "znlspacetdrawing.h"

extern const ZnLspBuiltinDef g_znAcetListFunctions[] = {
    ZN_BUILTIN_END,
};
