// The texts of the host's commands (see jdhostmessages.h).
#include "jdhostmessages.h"

namespace jdhost {

namespace {

// Pairs a message id with its text, so message() finds a text by its id and the order of the table
// need not follow the enum.
struct Entry {
    Msg id;
    const wchar_t* text;
};

// Each text is a printf format whose %s and %d must match the arguments its callers pass to
// jdutPrintf, as noted beside each id in the enum; if an id were listed twice, only its first
// entry would ever be returned.
constexpr Entry kMessages[] = {
    {Msg::UnknownCommand, L"\n未知命令“%s”。按 F1 查看帮助。\n"},
    {Msg::Cancel, L"*Cancel*\n"},
    {Msg::InvalidPoint, L"\nInvalid point.\n"},
    {Msg::InvalidNumber, L"\nRequires numeric distance, second point, or option keyword.\n"},
    {Msg::InvalidInteger, L"\nRequires an integer value.\n"},
    {Msg::InvalidKeyword, L"\nInvalid option keyword.\n"},
    {Msg::InvalidEntity, L"\nNo object found.\n"},
    {Msg::InvalidValue, L"\nInvalid input.\n"},
    {Msg::ValueMustBePositive, L"\nValue must be positive.\n"},
    {Msg::ValueMustBeNonZero, L"\nValue must be nonzero.\n"},
    {Msg::NothingSelected, L"\nNothing selected.\n"},
    {Msg::Found, L"Found %d\n"},
    {Msg::OnLockedLayer, L"%d were on a locked layer.\n"},
    {Msg::NothingToUndo, L"\nNothing to undo.\n"},
    {Msg::EverythingUndone, L"\nEverything has been undone.\n"},
    {Msg::UndoDisabled, L"\nUndo is disabled (UNDO Control None).\n"},
    {Msg::BlockNotFound, L"\nBlock \"%s\" not found.\n"},
    {Msg::LayerNotFound, L"\nCannot find layer \"%s\".\n"},
    {Msg::LinetypeNotFound, L"\nLinetype \"%s\" not found. Use LOAD to load it.\n"},
    {Msg::LinetypeLoaded, L"\nLinetype \"%s\" loaded.\n"},
    {Msg::LinetypeUnknown, L"\nNo definition of linetype \"%s\" is known.\n"},
    {Msg::StyleNotFound, L"\nText style \"%s\" not found.\n"},
    {Msg::CannotFreezeCurrent, L"\nCannot freeze the current layer.\n"},
    {Msg::CannotSetFrozen, L"\nCannot set frozen layer \"%s\" current.\n"},
    {Msg::CurrentLayerOff, L"\nThe current layer is turned off.\n"},
    {Msg::VariableUnknown, L"\nUnknown variable name \"%s\".\n"},
    {Msg::VariableRejected, L"\nInvalid value for %s.\n"},
    {Msg::VariableReadOnly, L"\n%s is read-only.\n"},
    {Msg::Purged, L"\nDeleting %s \"%s\".\n"},
    {Msg::NothingPurged, L"\nNo unreferenced objects found.\n"},
    {Msg::CannotExplode, L"\n%d could not be exploded.\n"},
    {Msg::NotAllowedHere, L"\n** %s cannot be used while another command is active. **\n"},
    {Msg::Opened, L"\nOpened %s.\n"},
    {Msg::Saved, L"\nSaved %s.\n"},
    {Msg::CannotOpen, L"\nCannot open the drawing: %s\n"},
    {Msg::CannotSave, L"\nCannot save the drawing: %s\n"},
    {Msg::CannotStartNew, L"\nCannot start a new drawing: %s\n"},
    {Msg::NoOpenDrawing, L"\nNo open drawing \"%s\".\n"},
    {Msg::CurrentDrawing, L"\nCurrent drawing: %s.\n"},
    {Msg::Closed, L"\nClosed %s.\n"},
};

}  // namespace

// Finds the text by a linear scan of the table, comparing ids and stopping at the first one that
// matches.
const wchar_t* message(Msg id) {
    for (const Entry& e : kMessages)
        if (e.id == id) return e.text;
    // An id with no entry gets an empty string rather than null, so callers can always pass the
    // result straight to jdutPrintf as its format.
    return L"";
}

}  // namespace jdhost
