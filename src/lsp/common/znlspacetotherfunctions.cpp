// The express-tools library's miscellaneous, initialisation, auto-loading
// and core-registered built-ins, the progress indication on the command
// line, and the library's global variables.
#include <cmath>
#include <string>

#include "jdsettings.h"
#include "znlspacet.h"
#include "znlspmodule.h"

void znAcetSetGlobals(ZnLspEnv& env) {
    wchar_t buf[1024];
    const JdString prodKey(jdrxProductKey(buf, int(sizeof buf / sizeof buf[0])) == JdNormal ? buf : L"");
    const JdString website(jdrxProductWebsite(buf, int(sizeof buf / sizeof buf[0])) == JdNormal ? buf : L"");
    env.SetSymbolValue("ACET:HELPFILE", ZnLspNode::createStringNode("", 0));
    env.SetSymbolValue("ACET:ARX-LIB", znStr(std::string("jdetutil.arx")));
    env.SetSymbolValue("ACET:FAS-LIB", znStr(std::string("jdetutil.fas")));
    env.SetSymbolValue("ACET:PRODKEY", znStr(prodKey));
    env.SetSymbolValue("ACET:WEBSITE", znStr(website));
    env.SetSymbolValue("ACET:VARDWG", znInt(1));
    env.SetSymbolValue("ACET:VARPRO", znInt(2));
    env.SetSymbolValue("ACET:VARFIX", znInt(4));
    env.SetSymbolValue("ACET:VARALL", znInt(7));
    env.SetSymbolValue("ACET:ACETAUTO", znInt(0));
}

namespace {

// The GACET / SACET names: nil at once, whatever the arguments.
ZnLspNode* fnAcetNil(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) { return znNil(); }

// The placeholders that end in the error state whose value is nil.
ZnLspNode* fnNotImplementedNil(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    return znAcetNotImplemented(err, true);
}
// The placeholders that abort every enclosing evaluation.
ZnLspNode* fnNotImplementedAbort(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    return znAcetNotImplemented(err, false);
}

}  // namespace

extern const ZnLspBuiltinDef g_znAcetMiscFunctions[] = {
    ZN_BUILTIN("ACET-MENU-LOAD", fnNotImplementedNil, 0, -1),
    ZN_BUILTIN("ACET-MENU-LOAD2", fnNotImplementedNil, 0, -1),
    ZN_BUILTIN("ACET-GENERAL-PROPS-GACET-PAIRS", fnAcetNil, 0, -1),
    ZN_BUILTIN("ACET-GENERAL-PROPS-SACET-PAIRS", fnAcetNil, 0, -1),
    ZN_BUILTIN("ACET-INIT-GACET-LIB-DIR", fnAcetNil, 0, -1),
    ZN_BUILTIN("ACET-PLINES-REBUILD-SACET-ELEVATION", fnAcetNil, 0, -1),
    ZN_BUILTIN("ACET-SACET-CMDECHO", fnAcetNil, 0, -1),
    ZN_BUILTIN_END,
};

extern const ZnLspBuiltinDef g_znAcetInitFunctions[] = {
    ZN_BUILTIN("ACET-INIT-PLACEMENU", fnNotImplementedNil, 0, -1),
    ZN_BUILTIN("ACET-INIT-GET-UPDATE", fnNotImplementedNil, 0, -1),
    ZN_BUILTIN_END,
};

extern const ZnLspBuiltinDef g_znAcetAutoloadFunctions[] = {
    ZN_BUILTIN("ACETAUTOARXACEDLOAD", fnNotImplementedAbort, 0, -1),
    ZN_BUILTIN("ACETAUTOARXLOAD", fnNotImplementedAbort, 0, -1),
    ZN_BUILTIN("ACETAUTOLOAD", fnNotImplementedAbort, 0, -1),
    ZN_BUILTIN("ACETAUTONATIVELOAD", fnNotImplementedAbort, 0, -1),
    ZN_BUILTIN_END,
};

extern const ZnLspBuiltinDef g_znAcetCoreFunctions[] = {
    ZN_BUILTIN_END,
};
