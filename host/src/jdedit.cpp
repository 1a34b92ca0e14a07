// Editor services of the stand-in host: the user-break poll, the file
// search over the current folder and the support path, line input and the
// dialog flag.
#include "jdedit.h"
#include "jdhost.h"
#include "jdstring.h"

#include "jdhost_internal.h"

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Backslashes become slashes and a leading "~" names the home folder.
std::string normalizeName(const std::wstring& wide) {
    // The name is converted to UTF-8 before its backslashes are changed.
    std::string name = JdString(wide).toUtf8();
    for (auto& c : name)
        if (c == '\\') c = '/';
    // Only "~" alone or "~/..." is expanded. "~name" is left as it is, and so is any "~" when HOME
    // is unset or empty.
    if (name == "~" || name.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        if (home && *home) name = std::string(home) + name.substr(1);
    }
    return name;
}

bool exists(const std::string& path) {
    // True for any existing entry, folders included.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string absoluteFolder(const std::string& folder) {
    // A relative folder is joined to the current folder. If the current folder cannot be read, the
    // name comes back still relative.
    if (!folder.empty() && folder[0] == '/') return folder;
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    return ec ? folder : (cwd / folder).string();
}

// Folders of a ':'-separated list, empty entries dropped.
void appendFolders(const std::wstring& list, std::vector<std::string>& out) {
    size_t start = 0;
    // Looping while start <= size reads the entry after the last ':'. Empty entries, as in "a::b"
    // or after a trailing ':', fail end > start and are skipped.
    while (start <= list.size()) {
        size_t end = list.find(L':', start);
        if (end == std::wstring::npos) end = list.size();
        if (end > start) out.push_back(absoluteFolder(normalizeName(list.substr(start, end - start))));
        start = end + 1;
    }
}

int writeResult(const std::string& path, wchar_t* result, int length) {
    const std::wstring wide = JdString::fromUtf8(path.data(), path.size()).str();
    // The length counts wide characters including the terminator, so a 10-character path needs 11.
    // Too small a buffer gets an empty string and JdError.
    if (wide.size() + 1 > static_cast<size_t>(length)) {
        result[0] = L'\0';
        return JdError;
    }
    std::wmemcpy(result, wide.c_str(), wide.size() + 1);
    return JdNormal;
}

}  // namespace

int jdedUsrBrk() { return jdhost::consumeUserBreak(); }

namespace {
int g_dialogFlag = 0;
}

int jdedInitDialog(int dialog) {
    // Any nonzero value is stored as 1.
    g_dialogFlag = dialog ? 1 : 0;
    return JdNormal;
}

int jdhostInitDialogFlag() { return g_dialogFlag; }

namespace {
bool g_findInCurrentFolder = true;
}

bool jdhost::findInCurrentFolder() { return g_findInCurrentFolder; }
void jdhost::setFindInCurrentFolder(bool on) { g_findInCurrentFolder = on; }

int jdedAddSupportPath(const wchar_t* folder) {
    if (!folder || !*folder) return JdError;
    const std::string name = normalizeName(folder);
    std::error_code ec;
    // A ':' would split the folder in two inside the ':'-separated support path, so such names are
    // refused, as are names that are not existing folders.
    if (name.find(':') != std::string::npos || !fs::is_directory(name, ec)) return JdError;
    const std::string full = fs::path(absoluteFolder(name)).lexically_normal().string();
    // Paths are compared with and without a trailing slash, so "/a/b/" and "/a/b" count as the
    // same folder.
    auto same = [&](const std::string& f) {
        return fs::path(f).lexically_normal() == fs::path(full) ||
               fs::path(f + "/").lexically_normal() == fs::path(full + "/").lexically_normal();
    };
    std::vector<std::string> folders;
    const std::wstring path = jdhostSupportPath();
    appendFolders(path, folders);
    // A folder already listed is accepted without changing the path.
    for (const auto& f : folders)
        if (same(f)) return JdNormal;
    const std::wstring wide = JdString::fromUtf8(full.data(), full.size()).str();
    // New folders go at the end, so they are searched after those already listed.
    jdhostSetSupportPath(path.empty() ? wide : path + L":" + wide);
    return JdNormal;
}

int jdedFindFile(const wchar_t* name, wchar_t* result, int length) {
    if (!result || length <= 0) return JdError;
    // The result is emptied first, so every later failure leaves an empty string.
    result[0] = L'\0';
    if (!name || !*name) return JdError;
    const std::string file = normalizeName(name);
    // An absolute name is checked as it stands and is not searched for.
    if (file[0] == '/') {
        if (!exists(file)) return JdError;
        return writeResult(fs::path(file).lexically_normal().string(), result, length);
    }
    std::vector<std::string> folders;
    std::error_code ec;
    // Search order is the current folder (when enabled and readable), then the support path, then
    // the RAVN_SUPPORT list; the first existing candidate wins.
    const fs::path cwd = g_findInCurrentFolder ? fs::current_path(ec) : fs::path();
    if (g_findInCurrentFolder && !ec) folders.push_back(cwd.string());
    appendFolders(jdhostSupportPath(), folders);
    if (const char* env = std::getenv("RAVN_SUPPORT"))
        appendFolders(JdString::fromUtf8(env).str(), folders);
    for (const auto& folder : folders) {
        const std::string candidate = (fs::path(folder) / file).lexically_normal().string();
        if (exists(candidate)) return writeResult(candidate, result, length);
    }
    return JdError;
}

int jdedGetString(int cronly, const wchar_t* prompt, wchar_t* result, int length) {
    if (!result || length <= 0) return JdError;
    result[0] = L'\0';
    std::wstring line;
    // JdCancel is returned when readLine gives no line.
    if (!jdhost::readLine(prompt ? prompt : L"", line)) return JdCancel;
    // A CR left over from CRLF input is dropped.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    // Without `cronly` a blank ends the input as Enter does.
    if (!cronly) {
        const size_t blank = line.find(L' ');
        if (blank != std::wstring::npos) line.erase(blank);
    }
    // Too long a line is cut to length-1 characters, so length 5 and "abcdefg" give "abcd".
    if (line.size() + 1 > static_cast<size_t>(length)) line.resize(static_cast<size_t>(length) - 1);
    std::wmemcpy(result, line.c_str(), line.size() + 1);
    return JdNormal;
}
