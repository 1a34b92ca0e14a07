// Files replaced atomically: the content goes to a new temporary file
// beside the target, which is flushed to disk and renamed over the target
// only when all of it was written; on any failure the temporary file is
// removed and the target stays as it was. Shared by every writer of whole
// files: the host's (drawings, pictures) and the console's (protect, pack).
#pragma once

#include <string>

namespace jdhost {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file for `path` (UTF-8); false with `error`.
    // A file it replaces lends its mode; a new one gets the usual mode (the
    // umask applies).
    bool open(const std::string& path, std::wstring& error);
    // Appends bytes (retrying short writes); false with `error`.
    bool write(const char* data, size_t size, std::wstring& error);
    bool write(const std::string& data, std::wstring& error) { return write(data.data(), data.size(), error); }
    // Flushes, closes and renames over the target; false with `error` (the
    // temporary file is then gone).
    bool commit(std::wstring& error);
    // Drops what was written.
    void abandon();
    int fd() const { return m_fd; }

private:
    std::string m_target, m_temp;
    int m_fd = -1;
};

}  // namespace jdhost
