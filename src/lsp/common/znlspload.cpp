// Program loading: LOAD and the loading of autoloaded command files.
#include "znlspdocenv.h"
#include "znlsperror.h"

// Loads the file of an autoload entry (file name, 1). Program loading is not
// built yet: the command cannot be loaded.
bool znAutoloadCommandFile(ZnLspDocEnv&, const ZnLspNode* entry, ZnLspErrorObjectNode& err) {
    err.SetMessage(std::string("LOAD 失败: ") + entry->valueToString(false).bytes());
    return false;
}
