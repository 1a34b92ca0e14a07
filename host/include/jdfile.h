// Host file and path services used by the engine: tests on paths, sizes and
// times, copying, path splitting, the temporary folder and directory listing.
//
// Names are host text (wide) or UTF-8 where the function says so; they reach
// the C library as UTF-8. Both '/' and '\\' separate path elements when a
// name is split; the file system itself is only ever given names as passed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "jdstring.h"

// Whether the name starts at the root ('/' or '\\') or with a drive prefix
// such as "c:/". A name starting with "~" is not absolute: the file search
// expands it.
bool jdutPathIsAbsolute(const wchar_t* path);
// Whether the name exists and is a directory (symbolic links followed).
bool isDir(const wchar_t* path);
// Whether the name exists (a file or a directory).
bool jdutIsExistFile(const wchar_t* path);
// Size in bytes; -1 when the name does not exist.
int64_t jdutGetFileSize(const wchar_t* path);
// Copies the bytes of `source` into a new file `destination`. Fails (false)
// when the source is missing or a directory, or when the destination already
// exists or cannot be written; a partly written destination is removed.
bool jdutCopyFile(const wchar_t* source, const wchar_t* destination);
// Whether the path names a regular file (not a directory, device or pipe):
// only those have an end that copying can rely on.
bool jdutIsRegularFile(const wchar_t* path);
// fopen with a UTF-8 name.
FILE* fopenUTF8(const char* name, const char* mode);
// Reads the whole file into `content` (its bytes as they are; source files
// are UTF-8). False when it cannot be opened or read (a directory included),
// and when it holds more than `maxBytes` bytes (`tooLarge` then set): a
// device such as /dev/zero never ends, and reading it must not exhaust the
// host's memory.
constexpr size_t kJdMaxContentBytes = size_t(512) << 20;
bool jdutReadContentFromFile(const wchar_t* path, std::string& content, bool* tooLarge = nullptr,
                             size_t maxBytes = kJdMaxContentBytes);
// The time of the file in seconds since the epoch, -1 when it does not
// exist. This platform keeps no creation time: the time of the last
// modification is reported.
int64_t jdutGetFileCreateTime(const wchar_t* path);

// Path splitting. For "dir/sub/name.ext": the directory "dir/sub/" (with
// its last separator; empty when the name has none), the base name "name",
// the extension ".ext" (from the last dot of the last element, when that dot
// is not its first character; else empty).
void jdutSplitPath(const wchar_t* path, JdString* directory, JdString* base, JdString* extension);
JdString jdutGetFilePath(const wchar_t* path);        // the directory
JdString jdutGetFileNoExtName(const wchar_t* path);   // the base name
JdString jdutGetFileExtName(const wchar_t* path);     // the extension
// The folder that holds the named file or folder: the directory part as
// above ("a/b/" for "a/b/c" and for "a/b/"); empty when there is none.
JdString jdutGetParentDirW(const wchar_t* path);
// The same for UTF-8 names.
std::string jdutGetParentDir(const std::string& path);

// The temporary folder: $TMPDIR when set, else /tmp, always with a trailing
// '/'. UTF-8 and host-text forms.
std::string getTempPath();
JdString jdsiutGetTempPath();

// Listing flags of jdutGlobNoCaseSensitive: the ones digit asks for files,
// the tens digit for directories.
enum JdGlobFlag : int {
    JdGlobFiles = 1,          // files (everything that is not a directory)
    JdGlobDirectories = 10,   // directories, "." and ".." included
    JdGlobAll = 11,           // both
};
// Lists the names (without folder) of the entries of `directory` whose name
// matches `pattern` ignoring case: '*' any sequence, '?' any one character,
// "[...]" one of a set with '-' ranges ("[!...]" or "[^...]" none of). The
// names are appended to `results` sorted by their bytes, "." and ".." first.
// Returns the number of names found, or -1 when the folder cannot be read.
int jdutGlobNoCaseSensitive(const wchar_t* directory, const wchar_t* pattern, std::vector<JdString>& results,
                            int flag);
