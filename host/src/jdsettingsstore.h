// The host's persisted settings: a tree of keys, each holding named values
// (texts or integers), kept in one text file per concern in the user's
// settings folder. Not part of the host's public interface.
//
// Design: the whole tree is held in memory, ordered by the case-folded key
// path, so a key and its subtree are one contiguous range. Every operation
// first checks the file's identity (device, inode, size, modification time)
// and reloads it when another process changed it; every change is made on a
// copy and written to a temporary file in the same folder, flushed and
// renamed over the old file, and only then becomes the tree in memory. A
// crash therefore leaves either the old file or the new one, never a torn
// one, and a change that could not be written changes nothing.
//
// Costs: a read is one stat plus a map lookup (O(log keys)); a write
// rewrites the file (O(size)); listing the subkeys of a key walks its
// subtree. A file that exists but cannot be read (unreadable, too large)
// makes the store refuse writes, so it is never overwritten with less.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace jdhost {

struct SettingValue {
    bool isInteger = false;
    int64_t integer = 0;
    std::wstring text;
};

class SettingsStore {
public:
    // `fileName` is the file's name inside the settings folder.
    explicit SettingsStore(const char* fileName) : m_fileName(fileName) {}

    // Key paths are backslash-separated without leading or trailing
    // separators; "" is the top key. Names and paths ignore case.
    std::optional<SettingValue> read(const std::wstring& key, const std::wstring& name);
    // Creates the key and its parents as needed; false when the file could
    // not be written (nothing changed then).
    bool write(const std::wstring& key, const std::wstring& name, const SettingValue& value);
    // Removes one value; false when it does not exist or on a write failure.
    bool removeValue(const std::wstring& key, const std::wstring& name);
    // Removes a key with its values; false when it does not exist, has
    // subkeys, or on a write failure.
    bool removeKey(const std::wstring& key);
    // The names (as spelled when made) of a key's values or direct subkeys;
    // nullopt when the key does not exist.
    std::optional<std::vector<std::wstring>> names(const std::wstring& key, bool values);

    // The folder the files live in: $XDG_CONFIG_HOME/ravn when that is an
    // absolute path, else ~/.config/ravn.
    static std::string folder();

private:
    struct Key {
        std::wstring path;                               // as spelled
        std::map<std::wstring, std::pair<std::wstring, SettingValue>> values;  // folded name -> (name, value)
    };
    using Tree = std::map<std::wstring, Key>;            // folded path -> key

    bool refresh();                   // false when the file is unusable
    bool commit(Tree next);           // writes `next`, then adopts it
    static std::wstring fold(const std::wstring& s);
    static void addKey(Tree& tree, const std::wstring& path);

    const char* m_fileName;
    std::string m_path;               // file the tree was loaded from
    Tree m_tree;
    bool m_loaded = false, m_broken = false;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    off_t m_size = -1;
    int64_t m_mtime = 0;
};

// The stores of the environment values, the configuration values and the
// key tree, one file each.
SettingsStore& environmentStore();
SettingsStore& configStore();
SettingsStore& registryStore();

}  // namespace jdhost
