// `ravn pack` (see pack.h). Two forms:
//
//   ravn pack PROJECT.prv [OUT.vlx]
//     The project description is LISP text: a list of entries, each a
//     keyword and its value, as the loader reads it ((:separate-namespace
//     . T), (:active-x . T), (:protected . T), (:load-file-list (:lsp "a")
//     ...), (:require-file-list (:txt "help") (:dcl "dialog") ...)). Every
//     file it lists is looked for beside the description under its name and
//     the kind as extension (in any case) and becomes a member; the
//     description itself becomes the member LOAD. OUT defaults to the
//     description's base name with ".vlx".
//
//   ravn pack [--name NAME] [--separate-namespace] [--active-x] [-o OUT.vlx] FILE...
//     Program files (.lsp, .fas) are loaded in the order given; text (.txt)
//     and dialog (.dcl) files are included as resources. The description is
//     written from the options. OUT defaults to NAME.vlx (NAME defaults to
//     the first file's base name).
//
// Sources (.lsp) are compiled on the way into compiled modules (the load
// list then names them as such); --source keeps them as source members,
// which the loader loads as source. A source the compiler refuses ends the
// pack with the compiler's message. Program members are named in upper
// case, as the loader looks them up. The bundle is written to a temporary
// file beside OUT that replaces OUT only once complete.
#include "pack.h"

#include "jdatomicfile.h"
#include "jdstring.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cvlxfile.h"

namespace {

const char* const kPackUsage =
    "  ravn pack [--source] PROJECT.prv [OUT.vlx]\n"
    "  ravn pack [--source] [--name NAME] [--separate-namespace] [--active-x] [-o OUT.vlx] FILE...\n";

namespace fs = std::filesystem;

int fail(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "ravn pack: %s: %s\n", what.c_str(), why.c_str());
    return 1;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads a whole regular file of at most the bundle size limit.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& why) {
    Fd in;
    in.fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    if (uint64_t(st.st_size) > kVlxMaxFileSize) {
        why = "too large";
        return false;
    }
    bytes.assign(size_t(st.st_size) + 1, 0);
    size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n = ::read(in.fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        have += size_t(n);
    }
    if (have > size_t(st.st_size)) {
        why = "changed while being read";
        return false;
    }
    bytes.resize(have);
    return true;
}

// Member kinds by keyword or extension (upper case).
bool typeOfKind(const std::string& kind, uint16_t& type) {
    if (kind == "LSP") type = kVlxTypeLsp;
    else if (kind == "FAS") type = kVlxTypeFas;
    else if (kind == "TXT") type = kVlxTypeTxt;
    else if (kind == "DCL") type = kVlxTypeDcl;
    else if (kind == "DVB") type = kVlxTypeDvb;
    else return false;
    return true;
}

bool isProgram(uint16_t type) { return type == kVlxTypeLsp || type == kVlxTypeFas; }

// --- The project description ------------------------------------------------------

// What the packer needs of LISP text: lists, strings and atoms.
struct Sx {
    enum Kind { List, String, Atom } kind = Atom;
    std::string text;
    std::vector<Sx> items;
};

class DescriptionReader {
public:
    explicit DescriptionReader(const std::string& text) : m_text(text) {}
    bool read(Sx& out, std::string& why) {
        skipBlanks();
        if (m_pos >= m_text.size()) return (why = "empty description", false);
        if (!readOne(out, why, 0)) return false;
        return true;
    }

private:
    void skipBlanks() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == ';') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++m_pos;
            } else {
                break;
            }
        }
    }
    bool readOne(Sx& out, std::string& why, int depth) {
        if (depth > 64) return (why = "nested too deeply", false);
        skipBlanks();
        if (m_pos >= m_text.size()) return (why = "unexpected end", false);
        const char c = m_text[m_pos];
        if (c == '\'') {
            ++m_pos;
            out.kind = Sx::List;
            out.items.resize(2);
            out.items[0].text = "QUOTE";
            return readOne(out.items[1], why, depth + 1);
        }
        if (c == '(') {
            ++m_pos;
            out.kind = Sx::List;
            for (;;) {
                skipBlanks();
                if (m_pos >= m_text.size()) return (why = "unbalanced parentheses", false);
                if (m_text[m_pos] == ')') {
                    ++m_pos;
                    return true;
                }
                Sx item;
                if (!readOne(item, why, depth + 1)) return false;
                out.items.push_back(std::move(item));
            }
        }
        if (c == ')') return (why = "unbalanced parentheses", false);
        if (c == '"') {
            ++m_pos;
            out.kind = Sx::String;
            while (m_pos < m_text.size() && m_text[m_pos] != '"') {
                if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size()) ++m_pos;
                out.text += m_text[m_pos++];
            }
            if (m_pos >= m_text.size()) return (why = "unterminated string", false);
            ++m_pos;
            return true;
        }
        out.kind = Sx::Atom;
        while (m_pos < m_text.size() && !std::strchr(" \t\r\n()\";'", m_text[m_pos])) out.text += m_text[m_pos++];
        out.text = upper(out.text);
        return true;
    }

    const std::string& m_text;
    size_t m_pos = 0;
};

// LISP text of a read description (comments dropped).
void printSx(const Sx& x, std::string& out) {
    switch (x.kind) {
    case Sx::Atom: out += x.text; break;
    case Sx::String:
        out += '"';
        for (char c : x.text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
        break;
    case Sx::List:
        out += '(';
        for (size_t i = 0; i < x.items.size(); ++i) {
            if (i) out += ' ';
            printSx(x.items[i], out);
        }
        out += ')';
        break;
    }
}

struct Entry {
    std::string path;
    uint16_t type;
    std::string member;
    bool load;   // in the load list (else a required file)
};

// Finds NAME.KIND beside the description, the extension in any case.
bool findListed(const fs::path& folder, const std::string& name, const std::string& kind, fs::path& found) {
    for (const std::string& ext : {kind, upper(kind), [&] {
             std::string l = kind;
             for (char& c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
             return l;
         }()}) {
        const fs::path p = folder / (name + "." + ext);
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) {
            found = p;
            return true;
        }
    }
    return false;
}

// The files a description lists, as members.
int collectFromDescription(const std::string& descPath, const std::string& text, std::vector<Entry>& out, Sx& root) {
    std::string why;
    if (!DescriptionReader(text).read(root, why)) return fail(descPath, why);
    if (root.kind != Sx::List) return fail(descPath, "the description is not a list of entries");
    const fs::path folder = fs::path(descPath).parent_path();
    for (const Sx& entry : root.items) {
        if (entry.kind != Sx::List || entry.items.empty() || entry.items[0].kind != Sx::Atom) continue;
        const std::string& key = entry.items[0].text;
        const bool load = key == ":LOAD-FILE-LIST";
        if (!load && key != ":REQUIRE-FILE-LIST") continue;
        for (size_t i = 1; i < entry.items.size(); ++i) {
            const Sx& f = entry.items[i];
            if (f.kind != Sx::List || f.items.size() < 2 || f.items[0].kind != Sx::Atom || f.items[1].kind != Sx::String)
                continue;
            const std::string kind = f.items[0].text.size() > 1 ? f.items[0].text.substr(1) : std::string();
            uint16_t type;
            if (!typeOfKind(kind, type)) return fail(descPath, "unknown member kind " + f.items[0].text);
            const std::string& name = f.items[1].text;
            if (!CVlxFile::isSafeMemberName(name) || name.empty() || name.size() > 200)
                return fail(descPath, "member name \"" + name + "\" is not a plain file name");
            fs::path found;
            if (!findListed(folder, name, kind, found))
                return fail(descPath, "no file " + name + "." + kind + " beside the description");
            out.push_back({found.string(), type, load ? upper(name) : name, load});
        }
    }
    return 0;
}

// --- Output -----------------------------------------------------------------------------

int writeReplacing(const std::string& out, const std::vector<unsigned char>& bytes) {
    struct stat old {};
    if (::lstat(out.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) return fail(out, "exists and is not a regular file");
    } else if (errno != ENOENT) {
        return fail(out, std::strerror(errno));
    }
    // The writer keeps an existing file's mode; a new file gets the usual one.
    std::wstring error;
    jdhost::AtomicFile file;
    if (!file.open(out, error) || !file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size(), error) ||
        !file.commit(error))
        return fail(out, JdString(error.c_str()).toUtf8().c_str());
    return 0;
}

int usage(const char* why) {
    std::fprintf(stderr, "ravn pack: %s\nusage:\n%s", why, kPackUsage);
    return 2;
}

// A scratch folder for compiled modules, removed when it goes.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        const char* root = std::getenv("TMPDIR");
        std::string tmpl = std::string(root && *root ? root : "/tmp") + "/ravn-pack-XXXXXX";
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Compiles a source entry into a module entry.
int compileEntry(Entry& e, const ScratchDir& scratch, PackCompiler compile) {
    if (scratch.path.empty()) return fail(e.path, "no scratch folder for the compiled module");
    const std::string module = scratch.path + "/" + e.member + ".fas";
    if (compile(e.path, module) != 0) return fail(e.path, "not compiled (--source packs it as source)");
    e.path = module;
    e.type = kVlxTypeFas;
    return 0;
}

}  // namespace

int packMain(int argc, char** argv, PackCompiler compile) {
    std::string name, out;
    bool separate = false, activeX = false, keepSource = false;
    std::vector<std::string> files;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--name" || arg == "-o") && i + 1 >= argc) return usage("an option needs an argument");
        if (arg == "--name") name = argv[++i];
        else if (arg == "-o") out = argv[++i];
        else if (arg == "--separate-namespace") separate = true;
        else if (arg == "--active-x") activeX = true;
        else if (arg == "--source") keepSource = true;
        else if (arg.size() > 1 && arg[0] == '-') return usage(("unknown option " + arg).c_str());
        else files.push_back(arg);
    }
    if (files.empty()) return usage("no input files");

    std::vector<Entry> entries;
    std::string description;
    const fs::path first(files[0]);
    std::string firstExt = upper(first.extension().string());
    if (firstExt == ".PRV") {
        if (files.size() > 2 || !name.empty() || separate || activeX)
            return usage("a project description takes no other files or options but -o");
        if (files.size() == 2) {
            if (!out.empty()) return usage("two output files");
            out = files[1];
        }
        std::vector<unsigned char> bytes;
        std::string why;
        if (!readFile(files[0], bytes, why)) return fail(files[0], why);
        description.assign(bytes.begin(), bytes.end());
        Sx root;
        if (int rc = collectFromDescription(files[0], description, entries, root)) return rc;
        // Compiled sources are loaded as modules: the load list says so.
        if (!keepSource && compile) {
            for (Sx& entry : root.items) {
                if (entry.kind != Sx::List || entry.items.empty() || entry.items[0].text != ":LOAD-FILE-LIST") continue;
                for (size_t i = 1; i < entry.items.size(); ++i)
                    if (entry.items[i].kind == Sx::List && !entry.items[i].items.empty() &&
                        entry.items[i].items[0].text == ":LSP")
                        entry.items[i].items[0].text = ":FAS";
            }
            description.clear();
            printSx(root, description);
            description += '\n';
        }
        if (out.empty()) out = first.stem().string() + ".vlx";
    } else {
        std::string loadList, requireList;
        for (const std::string& f : files) {
            const fs::path p(f);
            const std::string kind = upper(p.extension().string()).substr(p.extension().empty() ? 0 : 1);
            uint16_t type;
            if (!typeOfKind(kind, type) || type == kVlxTypeDvb)
                return fail(f, "not a program (.lsp, .fas), text (.txt) or dialog (.dcl) file");
            const std::string stem = p.stem().string();
            if (stem.empty() || !CVlxFile::isSafeMemberName(stem) || stem.size() > 200 ||
                stem.find_first_of("\"\\") != std::string::npos)
                return fail(f, "its name cannot name a member");
            const std::string member = isProgram(type) ? upper(stem) : stem;
            const std::string loadedAs = type == kVlxTypeLsp && !keepSource && compile ? "FAS" : kind;
            (isProgram(type) ? loadList : requireList) += " (:" + loadedAs + " \"" + member + "\")";
            entries.push_back({f, type, member, isProgram(type)});
        }
        if (name.empty()) name = first.stem().string();
        if (out.empty()) out = name + ".vlx";
        description = "(";
        if (separate) description += "(:separate-namespace . T) ";
        if (activeX) description += "(:active-x . T) ";
        description += "(:load-file-list" + loadList + ")";
        if (!requireList.empty()) description += " (:require-file-list" + requireList + ")";
        description += ")\n";
    }

    ScratchDir scratch;
    if (!keepSource && compile) {
        for (Entry& e : entries)
            if (e.type == kVlxTypeLsp && e.load)
                if (int rc = compileEntry(e, scratch, compile)) return rc;
    }

    CVlxFile bundle;
    bundle.addMember(kVlxTypePrv, "LOAD", std::vector<unsigned char>(description.begin(), description.end()));
    std::set<std::string> seen{"LOAD.prv"};
    for (const Entry& e : entries) {
        std::vector<unsigned char> bytes;
        std::string why;
        if (!readFile(e.path, bytes, why)) return fail(e.path, why);
        const std::string file = e.member + "." + CVlxFile::extensionOf(e.type);
        if (!seen.insert(upper(file)).second) return fail(e.path, "a second member named " + file);
        bundle.addMember(e.type, e.member, std::move(bytes));
    }
    const std::vector<unsigned char> image = bundle.image();
    if (image.size() > kVlxMaxFileSize) return fail(out, "the bundle would be too large");
    return writeReplacing(out, image);
}
