#include "jdcommandgroups.h"

#include "jdcmdprocessor.h"

namespace {
const JdHostCommand kTableCommands[] = {
    {nullptr, nullptr},
};
}  // namespace

const JdHostCommand* jdhost::tableCommands() { return kTableCommands; }
