// Host commands that end the session. The host saves nothing on its own,
// so leaving is only a request that the program driving the command line
// honours once the current command is done.
#include "jdcommandgroups.h"

#include "jdads.h"

#include <atomic>

namespace {

std::atomic<bool> g_quitRequested{false};

int cmdQuit() {
    g_quitRequested = true;
    return JdNormal;
}

const JdHostCommand kSessionCommands[] = {
    {L"QUIT", cmdQuit},
    {L"EXIT", cmdQuit},
    {nullptr, nullptr},
};

}  // namespace

bool jdhostQuitRequested() { return g_quitRequested; }

const JdHostCommand* jdhost::sessionCommands() { return kSessionCommands; }
