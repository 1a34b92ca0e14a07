// The temporary-file-and-rename writer of jdatomicfile.h.
#include "jdatomicfile.h"

#include "jdstring.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jdhost {

namespace {
std::wstring reason(const wchar_t* what) {
    // This reads errno as it stands, so it must run right after the failing call.
    return std::wstring(what) + JdString::fromUtf8(std::strerror(errno)).str();
}
}  // namespace

AtomicFile::~AtomicFile() { abandon(); }

bool AtomicFile::open(const std::string& path, std::wstring& error) {
    // Any earlier temporary file is closed and removed first.
    abandon();
    m_target = path;
    const size_t slash = path.rfind('/');
    // The temporary file sits in the target's directory, so the rename stays on one file system
    // and replaces the target in one step.
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (unsigned attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        // "/d/a.txt" opened by process 42 first tries "/d/.a.txt.42-0.tmp"; with O_EXCL an
        // existing name fails with EEXIST and the next number is tried, up to 100 attempts.
        m_temp = dir + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        error = reason(L"cannot create a file beside it: ");
        m_temp.clear();
        return false;
    }
    struct stat st {};
    // When the target exists, its permission bits are copied so the replacement keeps them.
    if (::stat(m_target.c_str(), &st) == 0) ::fchmod(m_fd, st.st_mode & 07777);
    return true;
}

bool AtomicFile::write(const char* data, size_t size, std::wstring& error) {
    if (m_fd < 0) {
        error = L"cannot write the file: not open";
        return false;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size - done);
        // Interrupted writes are retried, and short writes continue from where they stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = reason(L"cannot write the file: ");
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool AtomicFile::commit(std::wstring& error) {
    if (m_fd < 0) {
        error = L"cannot write the file: not open";
        return false;
    }
    // fsync runs before the rename so the data is on disk before the name points to it.
    bool ok = ::fsync(m_fd) == 0;
    if (!ok) error = reason(L"cannot write the file: ");
    // A close error is reported only if fsync succeeded, keeping the first error.
    if (::close(m_fd) != 0 && ok) {
        ok = false;
        error = reason(L"cannot write the file: ");
    }
    m_fd = -1;
    if (ok && ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        ok = false;
        error = reason(L"cannot replace the file: ");
    }
    // On any failure the temporary file is removed and the target is left as it was.
    if (!ok) ::unlink(m_temp.c_str());
    m_temp.clear();
    return ok;
}

void AtomicFile::abandon() {
    if (m_fd >= 0) ::close(m_fd);
    // The state is reset, so a second call does nothing.
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

}  // namespace jdhost
