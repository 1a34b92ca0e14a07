// Fuzz target for the compiled-module loader. An input starting like a
// module file is loaded as one (framing, deciphering, nodes, verification);
// any other input is taken as plain streams: entry count, node count, the
// code stream's length (16 bits) and the code stream, then the data stream,
// so that mutations reach the verifier directly. Every input must end in a
// module or a refusal: never a crash, a leak, a hang or undefined
// behaviour. An admitted module whose code calls nothing runs, with a user
// break pending so that its first loop poll ends it; code that can reach a
// function of the engine is only verified, never run.
#include "jdedit.h"
#include "jdhost.h"
#include "znfas.h"
#include "znfasops.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspstackguard.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

ZnLspDocEnv* fuzzEnv() {
    static ZnLspDocEnv* env = [] {
        auto* e = new ZnLspDocEnv();
        e->InitEnv(nullptr);
        return e;
    }();
    return env;
}

bool callsNothing(const CFasData& data) {
    for (const FasEntry& e : data.entries)
        for (const FasInsn& in : e.code)
            switch (in.op) {
            case FAS_CALL: case FAS_CALLN: case FAS_CALLSYM: case FAS_SPECIAL: case FAS_EVALNODE: case FAS_DEFUN:
                return false;
            default: break;
            }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    std::string input(reinterpret_cast<const char*>(bytes), size);
    std::string file;
    if (input.compare(0, 6, "\r\nFAS4") == 0) {
        file = input;
    } else {
        if (size < 4) return 0;
        FasStreams s;
        s.entryCount = bytes[0];
        s.nodeCount = bytes[1];
        const size_t codeLength = bytes[2] | (size_t(bytes[3]) << 8);
        if (codeLength > size - 4) return 0;
        s.code = input.substr(4, codeLength);
        s.data = input.substr(4 + codeLength);
        file = znFasWriteFile(s, true);
    }
    ZnLspDocEnv* env = fuzzEnv();
    std::string why;
    CFasData* data = znFasLoadModule(file, *env, why);
    if (!data) return 0;
    if (callsNothing(*data)) {
        ZnLspStackScope scope;
        ZnLspErrorObjectNode err;
        ZnLspArgument none;
        jdhostRequestUserBreak();
        ZnLspNode::FreeNodeItem(Fas_Jet_Execute_fun(data, 0, none, *env, err));
        while (jdedUsrBrk()) {}
    }
    data->Release();
    return 0;
}
