// The settings files: loading, change detection and atomic rewriting of the
// key trees behind the environment, configuration and registry calls.
//
// File format (UTF-8 text, one item a line; lines that do not parse are
// skipped):
//   [KEY\\PATH]          a key; "[]" is the top key
//   s:NAME=TEXT          a text value of the key above
//   i:NAME=123           an integer value
// In paths, names and texts a backslash escapes the next character: "\\",
// "\=", and "\n" / "\r" for line breaks.
#include "jdsettingsstore.h"

#include "jdhost_internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jdhost {

namespace {

// Larger files are not settings this host wrote.
constexpr off_t kMaxFileSize = 64L << 20;

// Converts the wide text to UTF-8 and escapes byte by byte; '=' is escaped only in names, because
// the parser reads a value's text from the first unescaped '=' to the end of the line and never
// stops at a later '='.
void escapeInto(std::string& out, const std::wstring& text, bool isName) {
    std::string utf8 = wideToUtf8(text.data(), text.size());
    for (char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '=': out += isName ? "\\=" : "="; break;
        default: out += c;
        }
    }
}

// Reads escaped text up to `stop` (or the end); the position ends past it.
std::wstring unescape(const std::string& line, size_t& pos, char stop) {
    // A backslash takes the next byte literally, except that 'n' and 'r' become line breaks; a
    // backslash at the very end of the line is kept as itself. Decoding to wide text happens once,
    // after the whole span is collected.
    std::string utf8;
    while (pos < line.size() && line[pos] != stop) {
        char c = line[pos++];
        if (c == '\\' && pos < line.size()) {
            c = line[pos++];
            if (c == 'n') c = '\n';
            else if (c == 'r') c = '\r';
        }
        utf8 += c;
    }
    return utf8ToWide(utf8.data(), utf8.size());
}

// Uses $HOME when it is set and not empty, then the password entry's home folder, and "/tmp" only
// when neither gives a path.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// Makes the folder and its parents (private to the user when new).
bool makeFolders(const std::string& path) {
    // Each prefix that ends just before a '/' is made in turn, and then the whole path; starting
    // at 1 skips the root of an absolute path. For "/a/b" this tries "/a", then "/a/b". EEXIST is
    // tolerated at every level, so the final stat checks that the result really is a folder and
    // not a file.
    for (size_t slash = 1; slash <= path.size(); ++slash) {
        if (slash < path.size() && path[slash] != '/') continue;
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Loops because write may store fewer bytes than asked; an interrupted call is retried, and a call
// that writes nothing ends with failure instead of looping.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes a temporary file beside `path`, flushes it and renames it over
// `path`; the temporary file is removed on any failure.
bool replaceFile(const std::string& path, const std::string& data) {
    // The process id in the name keeps two processes that commit at once from writing into the
    // same temporary file.
    const std::string tmp = path + ".tmp." + std::to_string(getpid());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data) && fsync(fd) == 0;
    // close runs even when the write or fsync failed, and its own failure also counts, since
    // buffered data can be lost there.
    ok = (close(fd) == 0) && ok;
    // The rename swaps the file in one step, so a reader sees either the old contents or the new
    // ones.
    if (ok) ok = rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

}  // namespace

std::string SettingsStore::folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // $XDG_CONFIG_HOME counts only when it starts with '/'; a relative or empty value falls back
    // to ~/.config.
    const std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : homeFolder() + "/.config";
    return base + "/ravn";
}

// Folds each character on its own, so the result is as long as the input; names() relies on this
// when it cuts a spelled path at a folded prefix's length.
std::wstring SettingsStore::fold(const std::wstring& s) {
    std::wstring out(s);
    for (wchar_t& c : out) c = charFold(c);
    return out;
}

// Adds the key and every missing parent.
void SettingsStore::addKey(Tree& tree, const std::wstring& path) {
    // The top key "" is always added. Then each prefix up to a separator is added, and finally the
    // whole path. For "A\B" the first find gives 1 ("A"); the next search starts at 2 and gives
    // npos ("A\B"), which ends the loop. try_emplace leaves existing keys and their spellings
    // unchanged.
    size_t end = 0;
    tree.try_emplace(std::wstring(), Key{});
    while (end != std::wstring::npos && !path.empty()) {
        end = path.find(L'\\', end + (end ? 1 : 0));
        const std::wstring part = path.substr(0, end);
        tree.try_emplace(fold(part), Key{part, {}});
    }
}

bool SettingsStore::refresh() {
    const std::string path = folder() + "/" + m_fileName;
    struct stat st{};
    const bool exists = stat(path.c_str(), &st) == 0;
    // The modification time in nanoseconds; with device, inode and size it tells whether the file
    // was replaced or changed since it was loaded.
    const int64_t mtime = exists ? int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : 0;
    // Skips the reload only after a good load of the same path with the same existence, where
    // m_size of -1 means the file was absent. A broken store fails this test, so it retries the
    // load on every call.
    if (m_loaded && !m_broken && path == m_path && exists == (m_size >= 0) &&
        (!exists || (st.st_dev == m_dev && st.st_ino == m_ino && st.st_size == m_size && mtime == m_mtime)))
        return true;

    m_tree.clear();
    m_path = path;
    m_loaded = true;
    m_broken = false;
    m_size = -1;
    // A missing file is a valid empty tree; any other stat failure marks the store broken. A false
    // return makes write, removeValue and removeKey refuse to commit.
    if (!exists) return errno == ENOENT ? true : !(m_broken = true);
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) return !(m_broken = true);

    std::string data;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return !(m_broken = true);
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { close(fd); return !(m_broken = true); }
        if (n == 0) break;
        data.append(buf, size_t(n));
        // The size limit is checked again while reading, because the file can grow after the stat.
        if (data.size() > size_t(kMaxFileSize)) { close(fd); return !(m_broken = true); }
    }
    close(fd);
    // The identity is recorded only after a complete read, so a failed read leaves m_size at -1.
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_size = st.st_size;
    m_mtime = mtime;

    // Value lines are ignored until the first key line sets current; a pointer into the map stays
    // valid as more keys are inserted.
    Key* current = nullptr;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        const std::string line = data.substr(start, end - start);
        start = end + 1;
        size_t pos = 0;
        if (line.size() >= 2 && line[0] == '[' && line.back() == ']') {
            pos = 1;
            // The closing ']' is cut off and the text is read to the end, with '\0' as the stop
            // character.
            const std::wstring keyPath = unescape(line.substr(0, line.size() - 1), pos, '\0');
            addKey(m_tree, keyPath);
            // addKey has just inserted this folded path, so operator[] finds it and does not
            // create a new key.
            current = &m_tree[fold(keyPath)];
        } else if (current && line.size() >= 3 && (line[0] == 's' || line[0] == 'i') && line[1] == ':') {
            pos = 2;
            const std::wstring name = unescape(line, pos, '=');
            if (pos >= line.size()) continue;  // no '='
            ++pos;
            SettingValue v;
            if (line[0] == 'i') {
                errno = 0;
                char* stop = nullptr;
                const long long n = std::strtoll(line.c_str() + pos, &stop, 10);
                // Rejects overflow (ERANGE), a missing number and trailing bytes; "i:X=12a" is
                // skipped.
                if (errno != 0 || stop == line.c_str() + pos || *stop) continue;
                v.isInteger = true;
                v.integer = n;
            } else {
                v.text = unescape(line, pos, '\0');
            }
            // When a name appears twice under one key, the later line replaces the earlier one.
            current->values[fold(name)] = {name, std::move(v)};
        }
    }
    return true;
}

bool SettingsStore::commit(Tree next) {
    // The ';' header line matches neither parser branch, so loading skips it.
    std::string data = "; ravn settings\n";
    // The tree is ordered by folded path, so "" comes first and each parent comes before its
    // children.
    for (const auto& [folded, key] : next) {
        data += '[';
        escapeInto(data, key.path, false);
        data += "]\n";
        for (const auto& [f, entry] : key.values) {
            const auto& [name, value] = entry;
            data += value.isInteger ? "i:" : "s:";
            escapeInto(data, name, true);
            data += '=';
            if (value.isInteger) data += std::to_string(value.integer);
            else escapeInto(data, value.text, false);
            data += '\n';
        }
    }
    const std::string dir = folder();
    // The tree in memory is replaced only after the new file is in place; on failure the store
    // keeps its old state.
    if (!makeFolders(dir) || !replaceFile(m_path, data)) return false;
    m_tree = std::move(next);
    struct stat st{};
    // Records the identity of the file just written so the next refresh does not reload it; if the
    // stat fails, clearing m_loaded forces a reload.
    if (stat(m_path.c_str(), &st) == 0) {
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        m_size = st.st_size;
        m_mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    } else {
        m_loaded = false;  // reload next time
    }
    return true;
}

std::optional<SettingValue> SettingsStore::read(const std::wstring& key, const std::wstring& name) {
    if (!refresh()) return std::nullopt;
    const auto k = m_tree.find(fold(key));
    if (k == m_tree.end()) return std::nullopt;
    const auto v = k->second.values.find(fold(name));
    if (v == k->second.values.end()) return std::nullopt;
    return v->second.second;
}

bool SettingsStore::write(const std::wstring& key, const std::wstring& name, const SettingValue& value) {
    if (!refresh()) return false;
    // The change is made on a copy, which commit adopts only once the file has been written.
    Tree next = m_tree;
    addKey(next, key);
    auto& values = next[fold(key)].values;
    const std::wstring f = fold(name);
    // Looked up after addKey, so a new key simply has no old entry.
    const auto old = values.find(f);
    // A value keeps the spelling of its name from when it was made.
    values[f] = {old != values.end() ? old->second.first : name, value};
    return commit(std::move(next));
}

bool SettingsStore::removeValue(const std::wstring& key, const std::wstring& name) {
    if (!refresh()) return false;
    const auto k = m_tree.find(fold(key));
    // A value that is not there changes nothing and is not written.
    if (k == m_tree.end() || !k->second.values.count(fold(name))) return false;
    Tree next = m_tree;
    next[fold(key)].values.erase(fold(name));
    return commit(std::move(next));
}

bool SettingsStore::removeKey(const std::wstring& key) {
    // The top key cannot be removed.
    if (!refresh() || key.empty()) return false;
    const std::wstring f = fold(key);
    const auto k = m_tree.find(f);
    if (k == m_tree.end()) return false;
    // Subkeys of "a" all start with "a\"; lower_bound gives the first key at or after that prefix,
    // so one comparison shows whether any subkey exists.
    const std::wstring prefix = f + L'\\';
    const auto sub = m_tree.lower_bound(prefix);
    if (sub != m_tree.end() && sub->first.compare(0, prefix.size(), prefix) == 0)
        return false;  // has subkeys
    Tree next = m_tree;
    next.erase(f);
    return commit(std::move(next));
}

std::optional<std::vector<std::wstring>> SettingsStore::names(const std::wstring& key, bool values) {
    if (!refresh()) return std::nullopt;
    const std::wstring f = fold(key);
    const auto k = m_tree.find(f);
    if (k == m_tree.end()) return std::nullopt;
    std::vector<std::wstring> out;
    if (values) {
        for (const auto& [folded, entry] : k->second.values) out.push_back(entry.first);
        return out;
    }
    // For the top key the prefix is empty, so every key matches the prefix; only those with no
    // separator are listed.
    const std::wstring prefix = f.empty() ? f : f + L'\\';
    // The keys under `prefix` are one contiguous range; only direct
    // children (no further separator) are listed.
    for (auto it = m_tree.lower_bound(prefix); it != m_tree.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        // Skips the key itself (it is at the start of the range when the prefix is empty) and any
        // grandchild.
        if (it == k || it->first.find(L'\\', prefix.size()) != std::wstring::npos) continue;
        out.push_back(it->second.path.substr(prefix.size()));
    }
    return out;
}

SettingsStore& environmentStore() {
    // Made on first call and never deleted.
    static auto* store = new SettingsStore("environment");
    return *store;
}

SettingsStore& configStore() {
    static auto* store = new SettingsStore("config");
    return *store;
}

SettingsStore& registryStore() {
    static auto* store = new SettingsStore("registry");
    return *store;
}

}  // namespace jdhost
