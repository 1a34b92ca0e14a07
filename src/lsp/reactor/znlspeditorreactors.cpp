// The editor-side host-reactor classes: commands, LISP evaluations,
// variables, drawing files, undo, insert and deep clone, module loading and
// the other editor events (see znlsphostreactors.h).
#include "znlsphostreactors.h"

ZnLspHostReactor* znMakeEditorReactor(znvlrobjectnode* value) { return new ZnLspHostReactor(value); }
