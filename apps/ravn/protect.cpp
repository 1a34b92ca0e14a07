// `ravn protect IN OUT` (see protect.h). The input must be a regular file of
// at most the protected format's size limit; it is read with that bound, so
// a device or a pipe can neither hang nor exhaust the console. The output
// goes to a new temporary file beside OUT, which is renamed over OUT only
// once it is written whole: a failure leaves every existing path as it was,
// and removes only the temporary file this run created.
#include "protect.h"

#include "jdatomicfile.h"
#include "jdstring.h"
#include "znlspprotect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int fail(const char* path, const char* why) {
    std::fprintf(stderr, "ravn: %s: %s\n", path, why);
    return 1;
}

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads the whole regular file at `path` into `text`; 0, or 1 after the message.
int readSource(const char* path, std::string& text, struct stat& st) {
    Fd in;
    in.fd = ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (in.fd < 0) return fail(path, std::strerror(errno));
    if (::fstat(in.fd, &st) != 0) return fail(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(path, "not a regular file");
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > kZnProtectMaxText)
        return fail(path, "too large to protect");
    text.resize(static_cast<size_t>(st.st_size));
    // Reading goes on past the size stated when opened, so that a file that
    // grew meanwhile is noticed (and still bounded) rather than cut short.
    size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            if (text.size() > kZnProtectMaxText) return fail(path, "too large to protect");
            text.resize(text.size() + 65536);
        }
        const ssize_t n = ::read(in.fd, text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(path, std::strerror(errno));
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    text.resize(have);
    if (text.size() > kZnProtectMaxText) return fail(path, "too large to protect");
    return 0;
}


// Writes `bytes` to a temporary file in OUT's folder and renames it to OUT.
// An existing OUT must be a regular file (not a folder, link or device) and
// not the input itself; its permission bits carry over.
int writeReplacing(const char* out, const std::string& bytes, const struct stat& input) {
    struct stat old {};
    if (::lstat(out, &old) == 0) {
        if (!S_ISREG(old.st_mode)) return fail(out, "exists and is not a regular file");
        if (old.st_dev == input.st_dev && old.st_ino == input.st_ino)
            return fail(out, "is the input file itself");
    } else if (errno != ENOENT) {
        return fail(out, std::strerror(errno));
    }

    // The writer keeps an existing file's mode; a new file gets the usual one.
    std::wstring error;
    jdhost::AtomicFile file;
    if (!file.open(out, error) || !file.write(bytes, error) || !file.commit(error))
        return fail(out, JdString(error.c_str()).toUtf8().c_str());
    return 0;
}

}  // namespace

int protectFile(const char* in, const char* out) {
    std::string text;
    struct stat input {};
    if (readSource(in, text, input) != 0) return 1;
    if (znIsProtectedSource(text)) return fail(in, "already protected");
    std::string file;
    const ZnProtectStatus status = znProtectEncode(text, file, znProtectKey());
    if (status != ZnProtectStatus::Ok) return fail(in, znProtectStatusText(status));
    return writeReplacing(out, file, input);
}
