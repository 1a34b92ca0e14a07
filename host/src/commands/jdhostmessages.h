// The host's own texts shown on the command line by its commands: one
// table, so that every message of the host is found and worded in one
// place (the engine keeps its texts in its own catalogue).
#pragma once

namespace jdhost {

enum class Msg {
    UnknownCommand,      // %s: the command name as typed, upper case
    Cancel,
    InvalidPoint,
    InvalidNumber,
    InvalidInteger,
    InvalidKeyword,
    InvalidEntity,
    InvalidValue,
    ValueMustBePositive,
    ValueMustBeNonZero,
    NothingSelected,
    Found,               // %d: how many the last input found
    OnLockedLayer,       // %d
    NothingToUndo,
    EverythingUndone,
    UndoDisabled,
    BlockNotFound,       // %s
    LayerNotFound,       // %s
    LinetypeNotFound,    // %s
    LinetypeLoaded,      // %s
    LinetypeUnknown,     // %s
    StyleNotFound,       // %s
    CannotFreezeCurrent,
    CannotSetFrozen,     // %s
    CurrentLayerOff,
    VariableUnknown,     // %s
    VariableRejected,    // %s
    VariableReadOnly,    // %s
    Purged,              // %s kind, %s name
    NothingPurged,
    CannotExplode,       // %d
    NotAllowedHere,      // %s command
    Opened,              // %s file
    Saved,               // %s file
    CannotOpen,          // %s the reason
    CannotSave,          // %s the reason
    CannotStartNew,      // %s the reason
    NoOpenDrawing,       // %s the name asked for
    CurrentDrawing,      // %s the drawing's title
    Closed,              // %s the drawing's title
};

// The text of a message (a printf format for jdutPrintf).
const wchar_t* message(Msg id);

}  // namespace jdhost
