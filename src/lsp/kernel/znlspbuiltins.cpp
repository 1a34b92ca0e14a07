// The master list of built-in tables: every source file of built-ins ends
// with one table, and each table is named here once, in registration order
// (special forms first). A name registered twice keeps the later node.
#include "znlspmodule.h"

// The compiler tells a special form from other built-ins by the address of its entry inside
// g_znSpecialForms, whose scan stops at the first entry with a null name. A definition copied into
// another table is therefore never compiled to a special node.
extern const ZnLspBuiltinDef g_znSpecialForms[];
extern const ZnLspBuiltinDef g_znKernelFunctions[];
extern const ZnLspBuiltinDef g_znErrorFunctions[];
extern const ZnLspBuiltinDef g_znMemFunctions[];
extern const ZnLspBuiltinDef g_znArxFunctions[];
extern const ZnLspBuiltinDef g_znLoadFunctions[];
extern const ZnLspBuiltinDef g_znNamespaceFunctions[];
extern const ZnLspBuiltinDef g_znCompileFunctions[];
extern const ZnLspBuiltinDef g_znFileFunctions[];
// Declarations sharing a line mirror the groups sharing a line in the list below. Each table named
// in the list must be declared here first.
extern const ZnLspBuiltinDef g_znOperatorFunctions[], g_znListFunctions[];
extern const ZnLspBuiltinDef g_znStringFunctions[], g_znSymbolFunctions[], g_znRavnFunctions[];
extern const ZnLspBuiltinDef g_znSysVarFunctions[];
extern const ZnLspBuiltinDef g_znEntityFunctions[];
extern const ZnLspBuiltinDef g_znTableFunctions[], g_znLayerStateFunctions[];
extern const ZnLspBuiltinDef g_znSelectionFunctions[];
extern const ZnLspBuiltinDef g_znInputFunctions[];
extern const ZnLspBuiltinDef g_znDisplayFunctions[], g_znGeometryFunctions[], g_znHelpColorFunctions[];
extern const ZnLspBuiltinDef g_znCommandFunctions[];
extern const ZnLspBuiltinDef g_znAcetMiscFunctions[], g_znAcetInitFunctions[], g_znAcetStringFunctions[];
extern const ZnLspBuiltinDef g_znAcetObjectEditingFunctions[], g_znAcetGeomFunctions[], g_znAcetListFunctions[];
extern const ZnLspBuiltinDef g_znAcetAutoloadFunctions[];
extern const ZnLspBuiltinDef g_znAcetSelectionSetFunctions[];
extern const ZnLspBuiltinDef g_znAcetCoreFunctions[];
extern const ZnLspBuiltinDef g_znDebugFunctions[];

// The walk over this list stops at the first null pointer, so a new table goes before the final
// nullptr. Its place sets its registration order, and a later table's entry wins over an earlier
// one of the same name.
const ZnLspBuiltinDef* const g_znBuiltinTables[] = {
    g_znSpecialForms,
    g_znKernelFunctions,
    g_znErrorFunctions,
    g_znMemFunctions,
    g_znArxFunctions,
    g_znLoadFunctions,
    g_znNamespaceFunctions,
    g_znCompileFunctions,
    g_znFileFunctions,
    g_znOperatorFunctions, g_znListFunctions,
    g_znStringFunctions, g_znSymbolFunctions, g_znRavnFunctions,
    g_znSysVarFunctions,
    g_znEntityFunctions,
    g_znTableFunctions, g_znLayerStateFunctions,
    g_znSelectionFunctions,
    g_znInputFunctions,
    g_znDisplayFunctions, g_znGeometryFunctions, g_znHelpColorFunctions,
    g_znCommandFunctions,
    // The express-tools library, group by group.
    g_znAcetMiscFunctions, g_znAcetInitFunctions, g_znAcetStringFunctions,
    g_znAcetObjectEditingFunctions,
    g_znAcetGeomFunctions,
    g_znAcetListFunctions,
    g_znAcetAutoloadFunctions,
    g_znAcetSelectionSetFunctions,
    g_znAcetCoreFunctions,
    g_znDebugFunctions,
    nullptr,
};
