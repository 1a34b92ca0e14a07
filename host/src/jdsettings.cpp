// Environment, configuration and registry calls over the settings files
// (jdsettingsstore.h): name rules, size limits and record conversion.
#include "jdsettings.h"

#include "jdhost_internal.h"
#include "jdsettingsstore.h"
#include "jdstring.h"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <string>

namespace {

// Settings calls may come from any thread of the host; the stores are not
// shared structures otherwise.
std::mutex& settingsMutex() {
    // Allocated and never destroyed, so a settings call made while the process exits still finds a
    // live mutex.
    static auto* m = new std::mutex;
    return *m;
}

// Maximum value lengths in characters, not counting the terminating NUL: jdedSetEnv rejects longer
// environment values and jdedSetCfg longer configuration values.
constexpr size_t kMaxEnvValue = 2047;
constexpr size_t kMaxCfgValue = 511;

// Copies the text with its terminating NUL into a buffer of `length` wide characters, so a
// 5-character value needs a length of at least 6; a null buffer, a length of zero or less, or a
// buffer too short gives JdError and writes nothing.
int copyOut(const std::wstring& text, wchar_t* out, int length) {
    if (!out || length <= 0 || text.size() >= size_t(length)) return JdError;
    std::wmemcpy(out, text.c_str(), text.size() + 1);
    return JdNormal;
}

// Expects a NUL-terminated string; any character below U+0020, such as tab or newline, counts as a
// control character.
bool hasControl(const wchar_t* s) {
    for (; *s; ++s)
        if (*s < 0x20) return true;
    return false;
}

// "AppData/A/B" -> key "AppData\A", value name "B"; false when malformed.
bool splitCfgName(const wchar_t* name, std::wstring& key, std::wstring& value) {
    if (!name) return false;
    std::wstring path(name);
    // Both separators are accepted; the last one splits the key from the value name, and a
    // separator in first or last place leaves an empty part and is rejected.
    for (wchar_t& c : path)
        if (c == L'\\') c = L'/';
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos || slash == 0 || slash + 1 == path.size()) return false;
    key = path.substr(0, slash);
    value = path.substr(slash + 1);
    // The key goes back to backslash form; for "AppData/A//B" the key becomes "AppData\A\", whose
    // trailing separator fails the check below, as would a doubled separator inside the key.
    for (wchar_t& c : key)
        if (c == L'/') c = L'\\';
    return key.back() != L'\\' && key.find(L"\\\\") == std::wstring::npos;
}

// Matches a key whose first component is APPDATA in any case, alone or followed by a backslash:
// "appdata\X" matches, "AppDataX" does not.
bool isAppData(const std::wstring& key) {
    static const std::wstring appData = L"APPDATA";
    if (key.size() < appData.size()) return false;
    if (key.size() > appData.size() && key[appData.size()] != L'\\') return false;
    for (size_t i = 0; i < appData.size(); ++i)
        if (jdhost::charUpper(key[i]) != appData[i]) return false;
    return true;
}

// The only root names accepted as the first component of a registry path, compared after ASCII
// upper-casing.
const wchar_t* const kRoots[] = {L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE", L"HKEY_CLASSES_ROOT",
                                 L"HKEY_USERS", L"HKEY_CURRENT_CONFIG"};

// Splits a registry path into its normal form (the root in upper case,
// no trailing separator); JdRegKey* status.
int normaliseKey(const wchar_t* key, std::wstring& out) {
    if (!key) return JdRegKeyBadName;
    std::wstring path(key);
    // One trailing backslash is dropped, so a key with or without it normalises the same.
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    // With no separator, sep is npos and the whole path is the root, so "hkey_users" alone is
    // accepted as "HKEY_USERS"; the root is tested first, so a bad root reports JdRegKeyBadRoot
    // even when the rest is also bad.
    const size_t sep = path.find(L'\\');
    const std::wstring root = jdhost::asciiUpper(path.substr(0, sep).c_str());
    bool known = false;
    for (const wchar_t* r : kRoots) known = known || root == r;
    if (!known) return JdRegKeyBadRoot;
    if (hasControl(path.c_str()) || path.find(L"\\\\") != std::wstring::npos) return JdRegKeyBadName;
    // Only the root is upper-cased; the rest keeps its case and its leading separator.
    out = root + (sep == std::wstring::npos ? std::wstring() : path.substr(sep));
    return JdRegKeyOk;
}

// A null value name becomes the empty name.
std::wstring valueName(const wchar_t* name) { return name ? std::wstring(name) : std::wstring(); }

}  // namespace

// The environment store is read first, under the lock, and only a text value there is returned; an
// integer or absent value falls through to the process environment. A store value too long for the
// buffer gives JdError without consulting getenv.
int jdedGetEnv(const wchar_t* name, wchar_t* value, int length) {
    if (!name || !*name) return JdError;
    {
        std::lock_guard<std::mutex> lock(settingsMutex());
        if (const auto v = jdhost::environmentStore().read(L"", name); v && !v->isInteger)
            return copyOut(v->text, value, length);
    }
    const std::string narrow = JdString(name).toUtf8();
    if (const char* env = std::getenv(narrow.c_str())) return copyOut(JdString::fromUtf8(env).str(), value, length);
    return JdError;
}

int jdedSetEnv(const wchar_t* name, const wchar_t* value) {
    if (!name || !*name || !value || std::wcslen(value) > kMaxEnvValue) return JdError;
    jdhost::SettingValue v;
    v.text = value;
    std::lock_guard<std::mutex> lock(settingsMutex());
    return jdhost::environmentStore().write(L"", name, v) ? JdNormal : JdError;
}

int jdedGetCfg(const wchar_t* name, wchar_t* value, int length) {
    std::wstring key, item;
    if (!splitCfgName(name, key, item)) return JdError;
    std::lock_guard<std::mutex> lock(settingsMutex());
    const auto v = jdhost::configStore().read(key, item);
    // Integer values cannot be read through the configuration call.
    if (!v || v->isInteger) return JdError;
    return copyOut(v->text, value, length);
}

int jdedSetCfg(const wchar_t* name, const wchar_t* value) {
    std::wstring key, item;
    // Writes are limited to keys under AppData, while reads accept any well-formed key.
    if (!splitCfgName(name, key, item) || !isAppData(key) || !value || std::wcslen(value) > kMaxCfgValue)
        return JdError;
    jdhost::SettingValue v;
    v.text = value;
    std::lock_guard<std::mutex> lock(settingsMutex());
    return jdhost::configStore().write(key, item, v) ? JdNormal : JdError;
}

int jdrxRegCheckKey(const wchar_t* key) {
    std::wstring path;
    return normaliseKey(key, path);
}

int jdrxRegRead(const wchar_t* key, const wchar_t* name, resbuf* result) {
    std::wstring path;
    // A null result or a bad key gives JdRejected; a value that is absent gives JdError.
    if (!result || normaliseKey(key, path) != JdRegKeyOk) return JdRejected;
    std::optional<jdhost::SettingValue> v;
    {
        std::lock_guard<std::mutex> lock(settingsMutex());
        v = jdhost::registryStore().read(path, valueName(name));
    }
    if (!v) return JdError;
    // Integers within 32 bits come back as JdRtLong, larger ones as JdRtInt64; 3000000000 exceeds
    // INT32_MAX and is returned as JdRtInt64.
    if (!v->isInteger) {
        result->restype = JdRtString;
        result->resval.rstring = jdutNewString(v->text.c_str());
    } else if (v->integer >= INT32_MIN && v->integer <= INT32_MAX) {
        result->restype = JdRtLong;
        result->resval.rlong = static_cast<int32_t>(v->integer);
    } else {
        result->restype = JdRtInt64;
        result->resval.mnInt64 = v->integer;
    }
    return JdNormal;
}

int jdrxRegWrite(const wchar_t* key, const wchar_t* name, const resbuf* value) {
    std::wstring path;
    // Writing directly under a root is rejected: the normal path must hold a separator after the
    // root.
    if (!value || normaliseKey(key, path) != JdRegKeyOk || path.find(L'\\') == std::wstring::npos)
        return JdRejected;
    jdhost::SettingValue v;
    switch (value->restype) {
    // A null string is stored as empty text; the three integer types all become integer values,
    // and any other type gives JdRejected.
    case JdRtString: v.text = value->resval.rstring ? value->resval.rstring : L""; break;
    case JdRtShort: v.isInteger = true; v.integer = value->resval.rint; break;
    case JdRtLong: v.isInteger = true; v.integer = value->resval.rlong; break;
    case JdRtInt64: v.isInteger = true; v.integer = value->resval.mnInt64; break;
    default: return JdRejected;
    }
    std::lock_guard<std::mutex> lock(settingsMutex());
    return jdhost::registryStore().write(path, valueName(name), v) ? JdNormal : JdError;
}

int jdrxRegDelete(const wchar_t* key, const wchar_t* name) {
    std::wstring path;
    if (normaliseKey(key, path) != JdRegKeyOk) return JdRejected;
    std::lock_guard<std::mutex> lock(settingsMutex());
    jdhost::SettingsStore& store = jdhost::registryStore();
    // With a name only that value goes; without one the key itself is removed, and only when it is
    // not a root and has no subkeys.
    if (name) return store.removeValue(path, name) ? JdNormal : JdError;
    if (path.find(L'\\') == std::wstring::npos) return JdRejected;  // a root stays
    const auto subkeys = store.names(path, false);
    if (!subkeys) return JdError;
    if (!subkeys->empty()) return JdRejected;
    return store.removeKey(path) ? JdNormal : JdError;
}

// Builds a list of string resbufs, one per name in the store's order; *names stays null when the
// list is empty or the call fails.
int jdrxRegDescendents(const wchar_t* key, int valueNames, resbuf** names) {
    std::wstring path;
    if (!names) return JdError;
    *names = nullptr;
    if (normaliseKey(key, path) != JdRegKeyOk) return JdRejected;
    std::optional<std::vector<std::wstring>> list;
    {
        std::lock_guard<std::mutex> lock(settingsMutex());
        list = jdhost::registryStore().names(path, valueNames != 0);
    }
    if (!list) {
        // A root exists even before anything was written under it.
        return path.find(L'\\') == std::wstring::npos ? JdNormal : JdError;
    }
    resbuf* tail = nullptr;
    for (const std::wstring& n : *list) {
        resbuf* rb = jdutNewRb(JdRtString);
        rb->resval.rstring = jdutNewString(n.c_str());
        (tail ? tail->rbnext : *names) = rb;
        tail = rb;
    }
    return JdNormal;
}

namespace {

// The stand-in host's product identity.
constexpr const wchar_t* kProductKey = L"Software\\Ravn\\Ravn LISP\\2022";
constexpr const wchar_t* kProductWebsite = L"https://ravn-lisp.example/";

// An overload for NUL-terminated constants, with the same rule: the length must exceed the
// character count.
int copyOut(const wchar_t* text, wchar_t* result, int length) {
    const size_t n = std::wcslen(text);
    if (!result || length <= 0 || n + 1 > size_t(length)) return JdError;
    std::wmemcpy(result, text, n + 1);
    return JdNormal;
}

}  // namespace

// Each copies a fixed constant into the caller's buffer, returning JdError when the buffer is too
// short.
int jdrxProductKey(wchar_t* result, int length) { return copyOut(kProductKey, result, length); }
int jdrxProductWebsite(wchar_t* result, int length) { return copyOut(kProductWebsite, result, length); }
