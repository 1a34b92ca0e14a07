// The groups of host commands, one file each; every group's table ends with
// a row whose name is null.
#pragma once

#include "jdhostcommands.h"

namespace jdhost {

// QUIT and EXIT: the end of the session.
const JdHostCommand* sessionCommands();
// OPEN, NEW, SAVE, SAVEAS, QSAVE: the drawing's file.
const JdHostCommand* fileCommands();
// DOCLIST, DOCSWITCH, CLOSE: the open drawings.
const JdHostCommand* documentCommands();

}  // namespace jdhost
