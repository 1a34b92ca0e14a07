// The groups of host commands, one file each; every group's table ends with
// a row whose name is null.
#pragma once

#include "jdhostcommands.h"

namespace jdhost {

// QUIT and EXIT: the end of the session.
const JdHostCommand* sessionCommands();
// OPEN, NEW, SAVE, SAVEAS, QSAVE: the drawing's file.
const JdHostCommand* fileCommands();
// LINE, PLINE, CIRCLE, ARC, POINT, TEXT, RECTANG: drawing.
const JdHostCommand* drawCommands();
// INSERT, ERASE, MOVE, COPY, ROTATE, SCALE, MIRROR, EXPLODE, CHPROP: editing.
const JdHostCommand* editCommands();
// -LAYER, -LINETYPE, PURGE: the drawing's tables.
const JdHostCommand* tableCommands();
// UNDO, U, ZOOM, REGEN, REDRAW, SETVAR.
const JdHostCommand* undoCommands();
// SVGOUT: the drawing as a picture.
const JdHostCommand* svgCommands();
// DOCLIST, DOCSWITCH, CLOSE: the open drawings.
const JdHostCommand* documentCommands();

}  // namespace jdhost
