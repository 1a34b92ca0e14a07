// Fuzz target for application bundles: any input is read whole or refused
// (a refusal keeps no member); a container read has only plain member
// names, writes again to an image that reads back to the same members, and
// unpacks into a private directory with nothing written beside it. Never a
// crash, a leak, an overread or an allocation beyond the input's size.
#include "cvlxfile.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// One private folder for the whole run; each input unpacks into a fresh
// directory inside it, which must be all that the folder then holds.
// (Kept for the whole process: the exit handler that removes it runs after
// static objects are gone.)
const std::string& sandbox() {
    static const std::string* dir = [] {
        char tmpl[] = "/tmp/vlx-fuzz-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        if (!made) std::abort();
        auto* d = new std::string(made);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(sandbox(), ec);
        });
        return d;
    }();
    return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CVlxFile file;
    const CVlxFile::Status status = file.read(data, size);
    if (status != CVlxFile::Status::Ok) {
        if (!file.members().empty()) __builtin_trap();
        if ((status == CVlxFile::Status::TooShort) != (size < 16)) __builtin_trap();
        return 0;
    }
    size_t total = 0;
    for (const CVlxMember& m : file.members()) {
        if (!CVlxFile::isSafeMemberName(m.name)) __builtin_trap();
        total += m.data.size() + m.name.size();
    }
    if (total > size) __builtin_trap();

    const std::vector<unsigned char> image = file.image();
    CVlxFile again;
    if (again.read(image.data(), image.size()) != CVlxFile::Status::Ok) __builtin_trap();
    if (again.members().size() != file.members().size()) __builtin_trap();
    for (size_t i = 0; i < file.members().size(); ++i) {
        const CVlxMember& a = file.members()[i];
        const CVlxMember& b = again.members()[i];
        if (a.type != b.type || a.name != b.name || a.data != b.data) __builtin_trap();
    }

    const std::string dir = znVlxMakeUnpackDir(sandbox());
    if (dir.empty()) __builtin_trap();
    if (!file.writeMembers(dir)) __builtin_trap();
    size_t written = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (!e.is_regular_file()) __builtin_trap();
        ++written;
    }
    if (written != file.members().size()) __builtin_trap();
    znVlxRemoveUnpackDir(dir);
    if (!std::filesystem::is_empty(sandbox())) __builtin_trap();
    return 0;
}
