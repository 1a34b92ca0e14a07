#include "jdcommandgroups.h"

#include "jdcmdprocessor.h"

namespace {
const JdHostCommand kEditCommands[] = {
    {nullptr, nullptr},
};
}  // namespace

const JdHostCommand* jdhost::editCommands() { return kEditCommands; }
