// File and path services of the stand-in host, over POSIX: path tests,
// copying, splitting, the temporary folder and case-insensitive listing.
#include "jdfile.h"
#include "jdads.h"

#include "jdhost_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string utf8(const wchar_t* text) {
    return text ? jdhost::wideToUtf8(text, std::wcslen(text)) : std::string();
}

JdString wide(const std::string& text) { return JdString::fromUtf8(text.data(), text.size()); }

// A null or empty path is false before stat is called, so every caller treats it as missing. The
// wide path is converted to UTF-8 first.
bool statOf(const wchar_t* path, struct stat& st) {
    if (!path || !*path) return false;
    return ::stat(utf8(path).c_str(), &st) == 0;
}

bool isSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// Position just after the last separator (0 when there is none).
size_t nameStart(const std::wstring& path) {
    const size_t sep = path.find_last_of(L"/\\");
    return sep == std::wstring::npos ? 0 : sep + 1;
}

// Case-insensitive match of `name` against a glob pattern.
bool globMatch(const wchar_t* p, const wchar_t* n) {
    // starP and starN hold the latest '*' and the name position it was tried at. On a mismatch,
    // matching resumes just after that star, with the star taking one more name character.
    // Backtracking only ever returns to the latest star.
    const wchar_t* starP = nullptr;
    const wchar_t* starN = nullptr;
    while (*n) {
        bool advance = false;
        if (*p == L'*') {
            starP = p++;
            starN = n;
            continue;
        }
        if (*p == L'?') {
            advance = true;
        } else if (*p == L'[') {
            // In a bracket set, a leading '!' or '^' negates it. A ']' right after the opening or
            // the negation is a member. "a-z" is a range compared after case folding, so "[A-C]"
            // matches "b".
            const wchar_t* q = p + 1;
            bool negate = false;
            if (*q == L'!' || *q == L'^') {
                negate = true;
                ++q;
            }
            bool hit = false;
            const wchar_t c = jdhost::charFold(*n);
            bool first = true;
            while (*q && (*q != L']' || first)) {
                first = false;
                wchar_t lo = jdhost::charFold(*q);
                wchar_t hi = lo;
                // A '-' followed by ']' or by the end is literal, so "[a-]" holds 'a' and '-'.
                if (q[1] == L'-' && q[2] && q[2] != L']') {
                    hi = jdhost::charFold(q[2]);
                    q += 2;
                }
                if (lo <= c && c <= hi) hit = true;
                ++q;
            }
            // Only a closed set that accepts the character consumes it; a refusal falls to star
            // backtracking. With no ']' at all, the '[' matches only a literal '['.
            if (*q == L']') {
                if (hit != negate) {
                    p = q;   // the closing bracket; passed below
                    advance = true;
                }
            } else if (*n == L'[') {
                advance = true;   // an unclosed bracket stands for itself
            }
        } else if (*p && jdhost::charFold(*p) == jdhost::charFold(*n)) {
            advance = true;
        }
        if (advance) {
            ++p;
            ++n;
        } else if (starP) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (*p == L'*') ++p;
    // Once the name is used up, trailing stars match nothing, so "ab*" matches "ab".
    return *p == L'\0';
}

}  // namespace

// A path is absolute when it starts with '/' or '\\', or with a drive letter, colon and separator
// such as "C:\\x". So "C:x" counts as relative.
bool jdutPathIsAbsolute(const wchar_t* path) {
    if (!path || !*path) return false;
    if (isSeparator(path[0])) return true;
    return ((path[0] >= L'a' && path[0] <= L'z') || (path[0] >= L'A' && path[0] <= L'Z')) && path[1] == L':' &&
           isSeparator(path[2]);
}

bool isDir(const wchar_t* path) {
    struct stat st;
    return statOf(path, st) && S_ISDIR(st.st_mode);
}

bool jdutIsExistFile(const wchar_t* path) {
    struct stat st;
    return statOf(path, st);
}

int64_t jdutGetFileSize(const wchar_t* path) {
    struct stat st;
    return statOf(path, st) ? int64_t(st.st_size) : -1;
}

FILE* fopenUTF8(const char* name, const char* mode) {
    if (!name || !*name || !mode) return nullptr;
    return std::fopen(name, mode);
}

// Directories are refused before opening. The file is read in 64 KiB blocks, stopping as soon as
// the total would pass maxBytes, which sets tooLarge. On any failure content is emptied, so
// callers never see part of a file.
bool jdutReadContentFromFile(const wchar_t* path, std::string& content, bool* tooLarge, size_t maxBytes) {
    content.clear();
    if (tooLarge) *tooLarge = false;
    if (!path || !*path || isDir(path)) return false;
    FILE* fp = std::fopen(utf8(path).c_str(), "rb");
    if (!fp) return false;
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) {
        if (content.size() + n > maxBytes) {
            if (tooLarge) *tooLarge = true;
            ok = false;
            break;
        }
        content.append(buf, n);
    }
    ok = ok && !std::ferror(fp);
    std::fclose(fp);
    if (!ok) content.clear();
    return ok;
}

bool jdutIsRegularFile(const wchar_t* path) {
    struct stat st;
    return statOf(path, st) && S_ISREG(st.st_mode);
}

bool jdutCopyFile(const wchar_t* source, const wchar_t* destination) {
    // Only regular files are copied; a missing source or a directory gives false.
    if (!source || !*source || !destination || !*destination || !jdutIsRegularFile(source)) return false;
    const std::string src = utf8(source);
    const std::string dst = utf8(destination);
    FILE* in = std::fopen(src.c_str(), "rb");
    if (!in) return false;
    // O_EXCL: an existing destination is never overwritten.
    const int fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0) ::close(fd);
        std::fclose(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        if (std::fwrite(buf, 1, n, out) != n) {
            ok = false;
            break;
        }
    if (std::ferror(in)) ok = false;
    if (std::fclose(out) != 0) ok = false;
    std::fclose(in);
    // A short write, read error or close error removes the destination. O_EXCL created it, so the
    // only file removed is one made by this call.
    if (!ok) ::unlink(dst.c_str());
    return ok;
}

int64_t jdutGetFileCreateTime(const wchar_t* path) {
    struct stat st;
    return statOf(path, st) ? int64_t(st.st_mtime) : -1;
}

// The name begins after the last '/' or '\\'. Its last dot starts the extension, which keeps the
// dot, unless that dot is the name's first character. "dir/a.tar.gz" gives "dir/", "a.tar" and
// ".gz"; "dir/.rc" gives base ".rc" and no extension.
void jdutSplitPath(const wchar_t* path, JdString* directory, JdString* base, JdString* extension) {
    const std::wstring p = path ? path : L"";
    const size_t start = nameStart(p);
    const std::wstring name = p.substr(start);
    const size_t dot = name.rfind(L'.');
    const bool hasExt = dot != std::wstring::npos && dot > 0;
    if (directory) *directory = JdString(p.substr(0, start));
    if (base) *base = JdString(hasExt ? name.substr(0, dot) : name);
    if (extension) *extension = JdString(hasExt ? name.substr(dot) : std::wstring());
}

JdString jdutGetFilePath(const wchar_t* path) {
    JdString dir;
    jdutSplitPath(path, &dir, nullptr, nullptr);
    return dir;
}

JdString jdutGetFileNoExtName(const wchar_t* path) {
    JdString base;
    jdutSplitPath(path, nullptr, &base, nullptr);
    return base;
}

JdString jdutGetFileExtName(const wchar_t* path) {
    JdString ext;
    jdutSplitPath(path, nullptr, nullptr, &ext);
    return ext;
}

JdString jdutGetParentDirW(const wchar_t* path) { return jdutGetFilePath(path); }

// Keeps the trailing separator, so "a/b/c.txt" gives "a/b/". A path with no separator gives an
// empty string.
std::string jdutGetParentDir(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// Uses TMPDIR when it is set and non-empty, else /tmp. The result always ends with '/'.
std::string getTempPath() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = env && *env ? env : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

JdString jdsiutGetTempPath() { return wide(getTempPath()); }

// The units digit of flag selects files and the tens digit selects directories: 1 lists files, 10
// directories, 11 both. Names are appended to results without clearing them. The return is the
// number added, or -1 when the directory cannot be opened.
int jdutGlobNoCaseSensitive(const wchar_t* directory, const wchar_t* pattern, std::vector<JdString>& results,
                            int flag) {
    std::string dir = utf8(directory);
    if (dir.empty()) dir.assign(1, '.');   // (assigning a literal trips a false -Wrestrict in g++ 12)
    for (char& c : dir)
        if (c == '\\') c = '/';
    const std::wstring pat = pattern && *pattern ? pattern : L"*";
    const bool wantFiles = flag % 10 != 0;
    const bool wantDirs = (flag / 10) % 10 != 0;

    DIR* d = ::opendir(dir.c_str());
    if (!d) return -1;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        bool directory;
        // d_type can be unknown, and it is DT_LNK for symbolic links. In those cases stat follows
        // the link, so a link to a directory counts as a directory.
        if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) {
            directory = e->d_type == DT_DIR;
        } else {
            struct stat st;
            directory = ::stat((dir + '/' + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (directory ? !wantDirs : !wantFiles) continue;
        const std::wstring wname = jdhost::utf8ToWide(name.data(), name.size());
        if (globMatch(pat.c_str(), wname.c_str())) names.push_back(name);
    }
    ::closedir(d);
    // "." and ".." sort first, then the other names in byte order of their UTF-8 form. This order
    // is case-sensitive even though matching is not.
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const int ra = rank(a), rb = rank(b);
        return ra != rb ? ra < rb : a < b;
    });
    for (const auto& n : names) results.push_back(wide(n));
    return int(names.size());
}
