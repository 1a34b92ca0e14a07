// Named layer states of a drawing: snapshots of the layers' properties that
// users save, restore, compare, and carry between drawings.
//
// Design. The states live IN THE DRAWING, so saving and opening the file
// keeps them with no extra work: the extension dictionary of the LAYER
// table holds a dictionary "ACAD_LAYERSTATES", which holds one XRECORD per
// state, keyed by the state's name (case ignored, as dictionary keys are).
// Every change goes through the database's one change path (makeObject,
// modifyObject, eraseObject, dictionary calls), so undo and reactors see
// it. A state XRECORD holds, after its 280 group:
//     91  mask (the properties the state restores, JdDbLayerStateMask)
//    301  description
//    290  1 when saved with a viewport
//    302  the current layer when saved
//   then per layer, starting at its name:
//      8  layer name
//     90  flags (JdDbLayerStateLayerFlags)
//     62  colour index (1..256, never negative: on/off is a flag)
//      6  linetype name
//    370  lineweight
// The name of the state restored last is kept beside it as the XRECORD
// "RAVN_LASTLAYERSTATE" (group 1) in the same extension dictionary: it
// survives saving but is not itself a state.
//
// Exported files are small DXF-tag text files (the host's DXF layer, written
// atomically through a temporary file): one OBJECTS section with one record
// "0 LAYERSTATE", "1 name", then the groups above.
//
// Costs: a state's layers are a linear list (a state is read whole for
// every operation: O(layers in the state)); restore and compare look each
// layer up by name in O(1), so both are O(layers in the state + layers in
// the drawing). Saving is O(layers in the drawing). Nothing is cached: the
// manager is a light handle on its database and may be made per call.
// Invariants: every state XRECORD is a live entry of ACAD_LAYERSTATES; a
// refused operation changes nothing.
//
// Viewport overrides are not modelled by this host's layers: a viewport
// given to save, restore or compare is checked to be a VIEWPORT entity of the
// drawing and recorded (290), and the properties are the layers' own.
#pragma once

#include <string>
#include <vector>

#include "jddbdatabase.h"

// The properties a state restores (the mask of saveLayerState).
enum JdDbLayerStateMask : int {
    kJdLsOnOff = 1,
    kJdLsFrozen = 2,
    kJdLsLocked = 4,
    kJdLsPlot = 8,
    kJdLsNewViewportFrozen = 16,
    kJdLsColor = 32,
    kJdLsLinetype = 64,
    kJdLsLineweight = 128,
    kJdLsAll = 255,
};

// Flags of one layer in a state (group 90).
enum JdDbLayerStateLayerFlags : int {
    kJdLsLayerOff = 1,
    kJdLsLayerFrozen = 2,
    kJdLsLayerLocked = 4,
    kJdLsLayerNoPlot = 8,
    kJdLsLayerNewViewportFrozen = 16,
};

// Flags of restoreLayerState: layers of the drawing that the state does not
// name are turned off (1) and/or frozen (2; never the current layer).
enum JdDbLayerStateRestoreFlags : int {
    kJdLsRestoreTurnOffOthers = 1,
    kJdLsRestoreFreezeOthers = 2,
};

// One layer as a state records it.
struct JdDbLayerStateLayer {
    std::wstring name;
    int flags = 0;
    int color = 7;
    std::wstring linetype = L"Continuous";
    int lineweight = -3;
};

// A whole state.
struct JdDbLayerState {
    std::wstring name;
    int mask = kJdLsAll;
    std::wstring description;
    bool viewport = false;
    std::wstring currentLayer;
    std::vector<JdDbLayerStateLayer> layers;
};

class JdDbLayerStateManager {
public:
    explicit JdDbLayerStateManager(JdDbDatabase* db) : m_db(db) {}

    // All operations answer JdNormal, or JdError with nothing changed (an
    // unknown state, an invalid name, a name taken, a file fault).

    // Saves (or replaces) the state `name` from the layers as they are now.
    int saveLayerState(const std::wstring& name, int mask, JdDbObjectId viewport = {});
    // Applies the state to the drawing's layers (the properties of its mask).
    int restoreLayerState(const std::wstring& name, JdDbObjectId viewport = {}, int flags = 0);
    int deleteLayerState(const std::wstring& name);
    int renameLayerState(const std::wstring& oldName, const std::wstring& newName);
    bool hasLayerState(const std::wstring& name) const;
    int exportLayerState(const std::wstring& name, const std::wstring& path);
    // Imports the state of a file made by exportLayerState; a state of that
    // name already in the drawing is not overwritten (JdError).
    int importLayerState(const std::wstring& path);
    // Copies the state `name` of another drawing into this one (JdError when
    // the other has none or this one has a state of that name).
    int importLayerStateFromDb(const std::wstring& name, JdDbDatabase* source);
    // Adds the named layers, with their properties as they are now, to the
    // state (replacing their earlier entries); `mask` >= 0 replaces the
    // state's mask. JdError when a layer does not exist.
    int addLayerStateLayers(const std::wstring& name, const std::vector<std::wstring>& layers, int mask = -1);
    int removeLayerStateLayers(const std::wstring& name, const std::vector<std::wstring>& layers);
    int getLayerStateLayers(const std::wstring& name, std::vector<std::wstring>& layers) const;
    // State names in the order saved; names of states of externally
    // referenced drawings (with a '|') only when `includeXref`.
    std::vector<std::wstring> getLayerStateNames(bool includeXref = false) const;
    // Empty when no state was restored (or it was deleted since).
    std::wstring getLastRestoredLayerState() const;
    // JdNormal when every layer of the state has, in the drawing, the
    // properties of the state's mask; JdError otherwise.
    int compareLayerStateToDb(const std::wstring& name, JdDbObjectId viewport = {}) const;

    // The whole state (false when there is none).
    bool readLayerState(const std::wstring& name, JdDbLayerState& state) const;

private:
    JdDbObjectId statesDictionary(bool create) const;
    int writeState(const JdDbLayerState& state);
    bool currentLayers(std::vector<JdDbLayerStateLayer>& out) const;
    bool viewportOk(JdDbObjectId viewport) const;

    JdDbDatabase* m_db;
};
