// Running host commands from a program, as if the user typed the values:
// the calls behind COMMAND, VL-CMDF and INITCOMMANDVERSION. Values travel as
// value-chain records: 5005 text (a command name when no command is active,
// "" for Enter, "\\" to hand the next value to the user), 5001 real, 5003
// and 5010 integers, 5002 and 5009 points (user coordinates), 5006 an
// entity, 5007 a selection set, and 5016 5006 point 5017 an entity
// selection. A command left waiting when the values run out stays active;
// the next call continues it. The host's command processor is described in
// host/src/commands/jdcmdprocessor.h.
#pragma once

#include "jdads.h"

// Sends one value (the records of one argument). `last` tells that no
// further value of this call follows. JdNormal when the value was consumed;
// JdRejected when no command could take it (an unknown command name, a
// value that does not fit the prompt: the command is then cancelled);
// JdCancel when the user cancelled an input the value handed over.
int jdedLispCmd(const resbuf* value, bool last);

// Sends a whole chain of values at once (each record or entity selection
// one value); with no chain (null) cancels the active command. JdNormal
// when every value was consumed, else as jdedLispCmd after the first
// refused one (the values after it are not sent).
int jdedCmdS(const resbuf* values);

// Sets the command version the next command started from a program uses
// (0-255). Answers JdNormal.
int jdedInitCommandVersion(int version);
