// Selection-set services of the stand-in host. The stand-in holds no
// selection sets yet: freeing a name only records that it happened, so that
// the engine's lifetime rules can be checked.
#include "jdss.h"

#include <map>
#include <utility>

namespace {
std::map<std::pair<long, long>, size_t>& freedNames() {
    static auto* freed = new std::map<std::pair<long, long>, size_t>();
    return *freed;
}
}  // namespace

int jdedSSFree(const jds_name name) {
    if (!name || (name[0] == 0 && name[1] == 0)) return JdError;
    ++freedNames()[{name[0], name[1]}];
    return JdNormal;
}

size_t jdhostSSFreeCount(const jds_name name) {
    if (!name) return 0;
    auto it = freedNames().find({name[0], name[1]});
    return it == freedNames().end() ? 0 : it->second;
}
