// Entity data lists for the express-tools helpers of this layer: an entity
// data list (or filter list) as the host's entity-data chain, and an owner
// of such chains.
//
// Design. The helpers hand entity lists given as arguments to the host
// (filters for a selection, a text's data for its box) and read entities the
// host hands out as chains, so both directions meet in the host's chain
// form. The conversion reads each element once: (code . value) or
// (code x y [z]); the slot of the value follows the group code
// (jdutRbSlot). Extended data (-3 ...) is left out: no helper here reads
// it. O(elements); the chain belongs to the caller.
#pragma once

#include <memory>

#include "jdads.h"

class ZnLspNode;
class ZnLspErrorObjectNode;

struct ZnAcetChainRelease {
    void operator()(resbuf* rb) const { jdutRelRb(rb); }
};
using ZnAcetChain = std::unique_ptr<resbuf, ZnAcetChainRelease>;

// The list as an entity-data chain; null with a type error naming the bad
// element (or the argument, when it is not a list).
resbuf* znAcetEntListToChain(const ZnLspNode* list, ZnLspErrorObjectNode& err);
