// File built-ins: opening, reading and writing files through file values,
// finding files, the file-system operations on names, the file-name
// functions and temporary names, and directory listing.
//
// Files are C streams. Reading is binary (the read built-ins handle line
// ends); writing is text. Failures of the operating system (a file that
// cannot be opened, moved, removed or found) are not errors: the result is
// nil.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "jdads.h"
#include "jdedit.h"
#include "jdfile.h"
#include "znlspbuiltin.h"
#include "znlspobject.h"

namespace {

// Room for a path from the file search (the platform's longest path).
constexpr int kPathBuffer = 4096;

// Name resolution: backslashes become slashes, then the host's file search
// is asked; a hit replaces the name, a miss keeps it as given.
JdString resolveName(const JdString& name) {
    JdString n = name;
    n.replace(L'\\', L'/');
    wchar_t found[kPathBuffer];
    if (jdedFindFile(n.c_str(), found, kPathBuffer) == JdNormal && found[0]) return JdString(found);
    return n;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// --- Opening and closing ------------------------------------------------------

ZnLspNode* fnOpen(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name, mode;
    if (!znArgString(args, 0, name, err) || !znArgString(args, 1, mode, err)) return nullptr;
    FileAccessMode m;
    switch (mode.empty() ? '\0' : mode[0]) {
    case 'r': case 'R': m = FILE_MODE_READ; break;
    case 'w': case 'W': m = FILE_MODE_WRITE; break;
    case 'a': case 'A': m = FILE_MODE_APPEND; break;
    default: return znFail(err, MSG_UNKNOWN_OPEN_MODE, znPrinted(args.getArgEx(1)));
    }
    ZnLspFileHandleData* data = ZnLspFileHandleData::openFile(ZnLspString(std::move(name)), m);
    // A wait for the file (a pipe without a writer) ended by Ctrl-C.
    if (!data) return env.IsUserBreak() ? znFail(err, ERR_CANCELLED) : znNil();
    return ZnLspNode::createFileHandleNode(data);
}

ZnLspNode* fnClose(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspFileNode* f;
    if (!znArgFile(args, 0, f, err, MSG_DETAIL_STREAMP)) return nullptr;
    f->closeFile();
    return znNil();
}

// --- Reading ----------------------------------------------------------------------

// A line typed at the command line (blanks allowed).
ZnLspNode* readLineFromHost(ZnLspErrorObjectNode& err) {
    wchar_t line[1024];
    const int rc = jdedGetString(1, L"", line, 1024);
    if (rc == JdNormal) return znStr(JdString(line));
    if (rc == JdCancel) return znFail(err, ERR_QUIT_CANCEL);
    return znNil();
}

ZnLspNode* fnReadLine(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (args.ArgCount() == 0) return readLineFromHost(err);
    ZnLspFileNode* f;
    if (!znArgFile(args, 0, f, err, MSG_DETAIL_FILE)) return nullptr;
    if (!f->isReadEnable(&err)) return nullptr;
    FILE* fp = f->GetFileHandle();
    // The buffer starts at 1024 bytes and doubles whenever it fills.
    std::string line;
    line.reserve(1024);
    int c;
    bool any = false;
    while ((c = std::getc(fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        // A stream without line ends (a device such as /dev/zero) must not
        // exhaust the host's memory: a line stops at the content limit.
        if (line.size() >= kJdMaxContentBytes) return znFail(err, MSG_LINE_TOO_LONG);
        if (line.size() == line.capacity()) line.reserve(line.capacity() * 2);
        line.push_back(char(c));
    }
    if (std::ferror(fp)) {
        std::clearerr(fp);
        // A read interrupted by Ctrl-C is the user's break, not an end of file.
        return env.IsUserBreak() ? znFail(err, ERR_CANCELLED) : znNil();
    }
    if (!any) return znNil();
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    // Engine text ends at a NUL byte, as every host string does.
    if (size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    return znStr(JdAnsiString(line.data(), line.size()).utf8());
}

ZnLspNode* readCharFromHost(ZnLspErrorObjectNode& err) {
    wchar_t line[260];
    const int rc = jdedGetString(1, nullptr, line, 260);
    if (rc == JdNormal) return znInt(line[0] ? (long long)line[0] : 10);
    if (rc == JdCancel) return znFail(err, ERR_QUIT_CANCEL);
    return znNil();
}

ZnLspNode* fnReadChar(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (args.ArgCount() == 0) return readCharFromHost(err);
    ZnLspFileNode* f;
    if (!znArgFile(args, 0, f, err, MSG_DETAIL_VALUE)) return nullptr;
    if (!f->isOpen()) return znFail(err, ERR_STREAM_CLOSED);
    if (!f->isReadEnable(&err)) return nullptr;
    FILE* fp = f->GetFileHandle();
    const int c = std::getc(fp);
    if (c == EOF) {
        const bool failed = std::ferror(fp);
        std::clearerr(fp);
        return failed && env.IsUserBreak() ? znFail(err, ERR_CANCELLED) : znNil();
    }
    if (c == 26) {
        // Ctrl-Z ends the text: every later read finds the end.
        std::fseek(fp, 0, SEEK_END);
        return znNil();
    }
    if (c == '\r' || c == '\n') {
        const int next = std::getc(fp);
        const int partner = c == '\r' ? '\n' : '\r';
        if (next != EOF && next != partner) std::ungetc(next, fp);
        std::clearerr(fp);
        return znInt(10);
    }
    return znInt(c);
}

// --- Writing ----------------------------------------------------------------------

// The output file of WRITE-LINE and WRITE-CHAR: nil or a closed file is a
// missing stream (4363), a value that is not a file open for writing a bad
// output stream.
FILE* outputStream(ZnLspArgument& args, size_t i, ZnLspErrorObjectNode& err) {
    const ZnLspNode* arg = args.getArgEx(i);
    if (arg->IsLspFalse()) {
        znFail(err, ERR_STREAM_CLOSED);
        return nullptr;
    }
    ZnLspFileNode* f = asFileNode(arg);
    if (f && !f->isOpen()) {
        znFail(err, ERR_STREAM_CLOSED);
        return nullptr;
    }
    if (!f || !f->isWriteEnable(nullptr)) {
        znFailType(err, MSG_DETAIL_OUTPUT_STREAMP, arg);
        return nullptr;
    }
    return f->GetFileHandle();
}

ZnLspNode* fnWriteLine(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString text;
    if (!znArgWString(args, 0, text, err)) return nullptr;
    if (args.ArgCount() == 1) {
        text += JdString(L"\n");
        jdutPrintText(text.c_str(), text.length());
        return args.getArgEx(0)->AddRef();
    }
    FILE* fp = outputStream(args, 1, err);
    if (!fp) return nullptr;
    text.replace(L"\r\n", L"\n");
    std::string bytes = text.toUtf8();
    bytes += '\n';
    if (std::fwrite(bytes.data(), 1, bytes.size(), fp) != bytes.size()) {
        std::clearerr(fp);
        return znFailType(err, MSG_DETAIL_OUTPUT_STREAMP, args.getArgEx(1));
    }
    return args.getArgEx(0)->AddRef();
}

ZnLspNode* fnWriteChar(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long code;
    if (!znArgInt(args, 0, code, err)) return nullptr;
    if (args.ArgCount() == 1) {
        if (code != 0) jdutPrintf(L"%c", wchar_t(code));
        return args.getArgEx(0)->AddRef();
    }
    if (code == 0) return args.getArgEx(0)->AddRef();
    FILE* fp = outputStream(args, 1, err);
    if (!fp) return nullptr;
    if (std::fputc(int(code & 0xff), fp) == EOF) {
        std::clearerr(fp);
        return znFailType(err, MSG_DETAIL_OUTPUT_STREAMP, args.getArgEx(1));
    }
    return args.getArgEx(0)->AddRef();
}

// --- Finding and file-system operations -------------------------------------------

ZnLspNode* fnFindFile(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    if (name.compareNoCase(L"ACAD.EXE") == 0) name = JdString(L"RAVN.EXE");
    // The environment's own search places (the files being loaded, the
    // application) come before the host's search.
    JdString found;
    if (env.FindFile(name, found)) return znStr(found);
    return znNil();
}

ZnLspNode* fnFileSize(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    if (!jdutPathIsAbsolute(name.c_str())) {
        wchar_t found[kPathBuffer];
        if (jdedFindFile(name.c_str(), found, kPathBuffer) == JdNormal && found[0]) name = JdString(found);
    }
    if (isDir(name.c_str()) || !jdutIsExistFile(name.c_str())) return znNil();
    return znInt(jdutGetFileSize(name.c_str()));
}

// Appends the bytes of `source` to `destination`; -1 when either cannot be
// opened or a write fails.
long long appendFile(const std::string& source, const std::string& destination) {
    if (sameFile(source, destination)) return -1;
    if (!jdutIsRegularFile(JdString::fromUtf8(source.c_str()).c_str())) return -1;
    FILE* in = fopenUTF8(source.c_str(), "rb");
    if (!in) return -1;
    FILE* out = fopenUTF8(destination.c_str(), "ab");
    if (!out) {
        std::fclose(in);
        return -1;
    }
    char buf[65536];
    long long total = 0;
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        if (std::fwrite(buf, 1, n, out) != n) {
            total = -1;
            break;
        }
        total += (long long)n;
    }
    if (std::ferror(in)) total = -1;
    if (std::fclose(out) != 0) total = -1;
    std::fclose(in);
    return total;
}

ZnLspNode* fnFileCopy(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString src, dst;
    if (!znArgWString(args, 0, src, err) || !znArgWString(args, 1, dst, err)) return nullptr;
    src = resolveName(src);
    dst = resolveName(dst);
    if (!jdutIsExistFile(src.c_str()) || isDir(src.c_str())) return znNil();
    if (znGiven(args, 2)) {
        const long long n = appendFile(src.toUtf8(), dst.toUtf8());
        return n < 0 ? znNil() : znInt(n);
    }
    if (!jdutCopyFile(src.c_str(), dst.c_str())) return znNil();
    FILE* in = fopenUTF8(src.toUtf8().c_str(), "rb");
    if (!in) return znNil();
    struct stat st;
    const bool ok = ::fstat(fileno(in), &st) == 0;
    std::fclose(in);
    return ok ? znInt((long long)st.st_size) : znNil();
}

ZnLspNode* fnFileDelete(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    // unlink, not remove: a directory is never deleted here, even an empty one.
    return znBool(env, ::unlink(resolveName(name).toUtf8().c_str()) == 0);
}

// An existing file of the new name is never replaced.
ZnLspNode* fnFileRename(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString from, to;
    if (!znArgWString(args, 0, from, err) || !znArgWString(args, 1, to, err)) return nullptr;
    from = resolveName(from);
    to = resolveName(to);
    if (jdutIsExistFile(to.c_str())) return znNil();
    return znBool(env, std::rename(from.toUtf8().c_str(), to.toUtf8().c_str()) == 0);
}

ZnLspNode* fnFileDirectoryP(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    return znBool(env, isDir(resolveName(name).c_str()));
}

// The file's time broken down in local time: year, month, day of the week
// (0 Sunday), day, hour, minute, second.
ZnLspNode* fnFileSysTime(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    name = resolveName(name);
    if (isDir(name.c_str()) || !jdutIsExistFile(name.c_str())) return znNil();
    const time_t t = time_t(jdutGetFileCreateTime(name.c_str()));
    struct tm tm;
    if (t < 0 || !localtime_r(&t, &tm)) return znNil();
    const long long parts[7] = {tm.tm_year + 1900LL, tm.tm_mon + 1LL, tm.tm_wday, tm.tm_mday,
                                tm.tm_hour,          tm.tm_min,       tm.tm_sec};
    ZnLspNodePtrArray* list = ZnLspNodePtrArray::alloc_me();
    for (long long p : parts) list->AddNode(znInt(p));
    return ZnLspNode::createListNode(list);
}

ZnLspNode* fnMkDir(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    name.replace(L'\\', L'/');
    return znBool(env, ::mkdir(name.toUtf8().c_str(), 0777) == 0);
}

// --- File names ----------------------------------------------------------------------

ZnLspNode* fnFilenameDirectory(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    JdString dir = jdutGetParentDirW(name.c_str());
    if (!dir.isEmpty() && (dir.str().back() == L'/' || dir.str().back() == L'\\')) dir.str().pop_back();
    return znStr(dir);
}

ZnLspNode* fnFilenameBase(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    return znStr(jdutGetFileNoExtName(name.c_str()));
}

// The extension of the last path element, dot included; a dot that starts
// the element (".profile") is not an extension.
ZnLspNode* fnFilenameExtension(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    JdString ext = jdutGetFileExtName(name.c_str());
    return ext.isEmpty() ? znNil() : znStr(ext);
}

ZnLspNode* fnFnSplitL(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    if (name.isEmpty()) return znNil();
    name.trimLeft(L" ");
    ZnLspNodePtrArray* list = ZnLspNodePtrArray::alloc_me();
    list->AddNode(znStr(jdutGetFilePath(name.c_str())));
    list->AddNode(znStr(jdutGetFileNoExtName(name.c_str())));
    list->AddNode(znStr(jdutGetFileExtName(name.c_str())));
    return ZnLspNode::createListNode(list);
}

// --- Temporary names -------------------------------------------------------------------

// The counter of VL-FILENAME-MKTEMP: kept below 46655 (36^3), so that its
// base-36 text has at most three digits.
int g_mktempCounter = 0;
constexpr int kMktempWrap = 46655;

std::string base36(int v) {
    std::string out;
    for (; v > 0; v /= 36) out += "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
    return std::string(out.rbegin(), out.rend());
}

bool isExistingDir(const std::string& dir) {
    struct stat st;
    return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Argument i of VL-FILENAME-MKTEMP: a string, a symbol's name, or nothing
// for nil and a missing argument; anything else is refused as a string.
bool mktempArg(ZnLspArgument& args, size_t i, std::string& out, bool& given, ZnLspErrorObjectNode& err) {
    given = znGiven(args, i);
    if (!given) return true;
    const ZnLspNode* a = args.getArgEx(i);
    if (!a->IsString() && !a->IsSymbolNode()) return znFailType(err, TE_STRINGP, a), false;
    return znArgStrOrSym(args, i, out, err);
}

ZnLspNode* fnFilenameMktemp(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string pattern, dirArg, extArg;
    bool hasPattern, hasDir, hasExt;
    if (!mktempArg(args, 0, pattern, hasPattern, err) || !mktempArg(args, 1, dirArg, hasDir, err) ||
        !mktempArg(args, 2, extArg, hasExt, err))
        return nullptr;

    std::string base = "$VL~~", ext;
    if (hasPattern) {
        const size_t start = pattern.find_last_of("/\\");
        const std::string last = start == std::string::npos ? pattern : pattern.substr(start + 1);
        const size_t dot = last.rfind('.');
        base = dot == std::string::npos ? last : last.substr(0, dot);
        ext = dot == std::string::npos ? std::string() : last.substr(dot);
    }
    if (hasExt) ext = extArg;

    std::string dir;
    if (hasDir && !dirArg.empty()) dir = dirArg;
    else if (hasPattern) dir = jdutGetParentDir(pattern);
    for (char& c : dir)
        if (c == '\\') c = '/';
    if (!isExistingDir(dir)) {
        dir = getTempPath();
        if (!isExistingDir(dir)) ::mkdir(dir.c_str(), 0777);
    }
    while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();

    for (int attempt = 0; attempt < kMktempWrap; ++attempt) {
        g_mktempCounter = (g_mktempCounter + 1) % kMktempWrap;
        std::string candidate = dir + '/' + base + base36(g_mktempCounter) + ext;
        if (::access(candidate.c_str(), F_OK) != 0) return znStr(std::move(candidate));
    }
    return znNil();
}

// --- Directory listing --------------------------------------------------------------------

ZnLspNode* fnDirectoryFiles(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString dir, pattern;
    long long mode = 0;
    if (!znOptWString(args, 0, dir, err) || !znOptWString(args, 1, pattern, err) || !znOptInt(args, 2, mode, err))
        return nullptr;
    int flag = JdGlobAll;
    if (mode == -1) flag = JdGlobDirectories;
    else if (mode == 1) flag = JdGlobFiles;
    if (dir.isEmpty()) dir = jdsiutGetTempPath();
    if (pattern.isEmpty() || pattern == JdString(L"*.*")) pattern = JdString(L"*");
    std::vector<JdString> names;
    if (jdutGlobNoCaseSensitive(dir.c_str(), pattern.c_str(), names, flag) <= 0) return znNil();
    ZnLspNodePtrArray* list = ZnLspNodePtrArray::alloc_me();
    for (const JdString& n : names) list->AddNode(znStr(n));
    return ZnLspNode::createListNode(list);
}

}  // namespace

extern const ZnLspBuiltinDef g_znFileFunctions[] = {
    ZN_BUILTIN("OPEN", fnOpen, 2, 2),
    ZN_BUILTIN("CLOSE", fnClose, 1, 1),
    ZN_BUILTIN("READ-LINE", fnReadLine, 0, 1),
    ZN_BUILTIN("READ-CHAR", fnReadChar, 0, 1),
    ZN_BUILTIN("WRITE-LINE", fnWriteLine, 1, 2),
    ZN_BUILTIN("WRITE-CHAR", fnWriteChar, 1, 2),
    ZN_BUILTIN("FINDFILE", fnFindFile, 1, 1),
    ZN_BUILTIN("VL-FILE-SIZE", fnFileSize, 1, 1),
    ZN_BUILTIN("VL-FILE-COPY", fnFileCopy, 2, 3),
    ZN_BUILTIN("VL-FILE-DELETE", fnFileDelete, 1, 1),
    ZN_BUILTIN("VL-FILE-RENAME", fnFileRename, 2, 2),
    ZN_BUILTIN("VL-FILE-DIRECTORY-P", fnFileDirectoryP, 1, 1),
    ZN_BUILTIN("VL-FILE-SYSTIME", fnFileSysTime, 1, 1),
    ZN_BUILTIN("VL-MKDIR", fnMkDir, 1, 1),
    ZN_BUILTIN("VL-FILENAME-DIRECTORY", fnFilenameDirectory, 1, 1),
    ZN_BUILTIN("VL-FILENAME-BASE", fnFilenameBase, 1, 1),
    ZN_BUILTIN("VL-FILENAME-EXTENSION", fnFilenameExtension, 1, 1),
    ZN_BUILTIN("FNSPLITL", fnFnSplitL, 1, 1),
    ZN_BUILTIN("VL-FILENAME-MKTEMP", fnFilenameMktemp, 0, 3),
    ZN_BUILTIN("VL-DIRECTORY-FILES", fnDirectoryFiles, 0, 3),
    ZN_BUILTIN_END,
};
