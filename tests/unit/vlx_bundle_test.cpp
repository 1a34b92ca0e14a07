// Application bundles: the container against damaged and crafted files
// (nothing written outside the unpack directory), the private unpack
// directory's life, and bundles and namespace functions across two open
// documents.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cvlxfile.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspeval.h"

namespace fs = std::filesystem;

namespace {

// Copies the bytes of a string unchanged, NUL bytes included.
std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// A bundle of four members: the description, a source, a compiled module
// without a name, a text resource.
std::vector<unsigned char> sampleImage() {
    CVlxFile f;
    f.addMember(kVlxTypePrv, "LOAD", bytesOf("((:load-file-list (:lsp \"A\")))"));
    f.addMember(kVlxTypeLsp, "A", bytesOf("(setq a 1)"));
    // With an empty name, the file name comes from the member's index: 2.FAS.
    f.addMember(kVlxTypeFas, "", bytesOf("xyz"));
    f.addMember(kVlxTypeTxt, "help", bytesOf("text"));
    return f.image();
}

// A fresh folder holding an "unpack" folder; everything the test writes
// must stay inside "unpack".
struct Sandbox {
    fs::path root;
    fs::path unpack;
    // mkdtemp fills in the X's and creates a unique folder, so each Sandbox, and each loop case
    // that makes one, starts empty.
    Sandbox() {
        char tmpl[] = "/tmp/vlxtest-XXXXXX";
        root = ::mkdtemp(tmpl);
        unpack = root / "unpack";
        fs::create_directory(unpack);
    }
    ~Sandbox() { fs::remove_all(root); }
    // Always writes root/b.vlx, overwriting any earlier bundle, and returns the path as text for
    // the C-string API.
    std::string write(const std::vector<unsigned char>& bytes) const {
        const fs::path p = root / "b.vlx";
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return p.string();
    }
    // The entries of the sandbox other than the bundle and the unpack folder.
    std::vector<std::string> strays() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const fs::path rel = fs::relative(e.path(), root);
            // Skips the bundle, the unpack folder and every path whose first component is unpack.
            // For example, unpack/A.LSP is skipped, while A.LSP directly in root is a stray.
            if (rel == "b.vlx" || rel == "unpack" || *rel.begin() == "unpack") continue;
            out.push_back(rel.string());
        }
        return out;
    }
    // Counts only the direct entries of unpack.
    size_t unpacked() const { return size_t(std::distance(fs::directory_iterator(unpack), fs::directory_iterator())); }
};

// One record with a name given byte for byte.
std::vector<unsigned char> imageWithName(const std::string& name) {
    // Two members, the description and one source, so a successful unpack writes two files.
    CVlxFile f;
    f.addMember(kVlxTypePrv, "LOAD", bytesOf("()"));
    f.addMember(kVlxTypeLsp, name, bytesOf("(setq x 1)"));
    return f.image();
}

}  // namespace

TEST(VlxContainer, RoundTripsMembersAndNamesFilesByTypeOrIndex) {
    const std::vector<unsigned char> image = sampleImage();
    CVlxFile f;
    ASSERT_EQ(CVlxFile::Status::Ok, f.read(image.data(), image.size()));
    ASSERT_EQ(4u, f.members().size());
    EXPECT_EQ("LOAD.prv", f.memberFileName(0));
    EXPECT_EQ("A.LSP", f.memberFileName(1));
    EXPECT_EQ("2.FAS", f.memberFileName(2));   // an empty name: its index
    EXPECT_EQ("help.TXT", f.memberFileName(3));
    EXPECT_EQ(bytesOf("(setq a 1)"), f.members()[1].data);

    Sandbox box;
    // The unpack call returns 1 on success; the tests below also expect 0 for refusals and 2 for a
    // too-short file carrying the signature.
    EXPECT_EQ(1, Fas_Jet_Execute_Explore_Vlx(box.write(image).c_str(), box.unpack.c_str()));
    EXPECT_EQ(4u, box.unpacked());
    std::ifstream in(box.unpack / "help.TXT");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ("text", text);
    // Member files are the bundle's only: no one else may read them.
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status(box.unpack / "A.LSP").permissions() & fs::perms::all);
}

TEST(VlxContainer, EveryTruncationIsRefusedOrReadWithinBounds) {
    const std::vector<unsigned char> image = sampleImage();
    // Little-endian 32-bit value at offset 8, the end of the record area. For example, bytes 20 01
    // 00 00 give 288.
    const uint32_t areaEnd = image[8] | image[9] << 8 | image[10] << 16 | uint32_t(image[11]) << 24;
    for (size_t n = 0; n < image.size(); ++n) {
        // Copies exactly n bytes.
        std::vector<unsigned char> cut(image.begin(), image.begin() + long(n));   // exact size: ASan sees overreads
        CVlxFile f;
        const CVlxFile::Status s = f.read(cut.data(), cut.size());
        // Fewer than 16 bytes is TooShort and up to areaEnd inclusive is Bad; past that, the image
        // is read as Ok.
        const CVlxFile::Status expected = n < 16         ? CVlxFile::Status::TooShort
                                          : n <= areaEnd ? CVlxFile::Status::Bad
                                                         : CVlxFile::Status::Ok;   // only the closing zero record cut
        EXPECT_EQ(expected, s) << n;
        // A refused read leaves no partly filled member list.
        if (s != CVlxFile::Status::Ok) {
            EXPECT_TRUE(f.members().empty());
        }
    }
}

TEST(VlxContainer, AlteredBytesNeverWriteOutsideTheDirectory) {
    const std::vector<unsigned char> image = sampleImage();
    // Every byte is flipped by three masks: all bits, the lowest bit and the high bit. Each
    // variant runs in its own sandbox.
    for (size_t i = 0; i < image.size(); ++i) {
        for (unsigned char x : {0xFFu, 0x01u, 0x80u}) {
            std::vector<unsigned char> bad = image;
            bad[i] ^= x;
            Sandbox box;
            const int status = Fas_Jet_Execute_Explore_Vlx(box.write(bad).c_str(), box.unpack.c_str());
            EXPECT_TRUE(box.strays().empty()) << "byte " << i;
            // A success may write only inside unpack; a refusal may write nothing at all.
            if (status != 1) {
                EXPECT_EQ(0u, box.unpacked()) << "byte " << i;   // a refusal writes nothing
            }
        }
    }
}

TEST(VlxContainer, CraftedMemberNamesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {"../x", false},  {"a/b", false},     {"/etc/passwd", false}, {"a\\b", false},
        {"..", false},    {"x..y", false},    {std::string("x\0y", 3), false},
        {"plain", true},  {"with space", true}, {"a.b", true},
        // The file name (with its extension) must fit the file system.
        {std::string(251, 'n'), true}, {std::string(252, 'n'), false},
    };
    // An accepted name yields the description and the source as two files. With ".LSP" appended,
    // 251 n's make a 255-character name, accepted, and 252 make 256, refused.
    for (const Case& c : cases) {
        Sandbox box;
        const int status = Fas_Jet_Execute_Explore_Vlx(box.write(imageWithName(c.name)).c_str(), box.unpack.c_str());
        EXPECT_EQ(c.ok ? 1 : 0, status) << c.name;
        EXPECT_EQ(c.ok ? 2u : 0u, box.unpacked()) << c.name;
        EXPECT_TRUE(box.strays().empty()) << c.name;
    }
}

TEST(VlxContainer, HostileLengthsAndCollisionsAreRefused) {
    // Writes little-endian, the same order as the read at offset 8 in the truncation test.
    auto put32 = [](std::vector<unsigned char>& v, size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i) v[at + size_t(i)] = static_cast<unsigned char>(x >> (8 * i));
    };
    const std::vector<unsigned char> good = sampleImage();
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"record area at the file size", 8, uint32_t(good.size())},
        {"record area far past the end", 8, 0xFFFFFFF0u},
        {"record longer than the file", 12, 0x7FFFFFFFu},
        {"negative record length", 12, 0x80000000u},
        {"record shorter than its header", 12, 5u},
    };
    // Offset 8 holds the record area end and offset 12 the first record's length; each crafted
    // value must make read return Bad.
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = good;
        put32(bad, c.at, c.value);
        CVlxFile f;
        EXPECT_EQ(CVlxFile::Status::Bad, f.read(bad.data(), bad.size())) << c.what;
    }
    // Two members that would be written to one file.
    CVlxFile twice;
    // The same type and name map to one file, A.LSP, so the whole unpack is refused and nothing is
    // written.
    twice.addMember(kVlxTypeLsp, "A", bytesOf("1"));
    twice.addMember(kVlxTypeLsp, "A", bytesOf("2"));
    const std::vector<unsigned char> image = twice.image();
    Sandbox box;
    EXPECT_EQ(0, Fas_Jet_Execute_Explore_Vlx(box.write(image).c_str(), box.unpack.c_str()));
    EXPECT_EQ(0u, box.unpacked());
    // Short files and foreign signatures.
    EXPECT_EQ(2, Fas_Jet_Execute_Explore_Vlx(box.write(bytesOf("VRTLIB-1 short!")).c_str(), box.unpack.c_str()));
    // A 15-byte file with the signature returns 2, and a foreign signature returns 0.
    EXPECT_EQ(0, Fas_Jet_Execute_Explore_Vlx(box.write(bytesOf(std::string("NOTLIB-1\4\0\0\0padding....", 23))).c_str(),
                                             box.unpack.c_str()));
}

TEST(VlxContainer, ALinkPlantedInTheDirectoryIsNotFollowed) {
    Sandbox box;
    const fs::path victim = box.root / "victim";
    std::ofstream(victim) << "untouched";
    // The link sits where A.LSP would be written and points outside unpack.
    fs::create_symlink(victim, box.unpack / "A.LSP");
    const std::vector<unsigned char> image = sampleImage();
    EXPECT_EQ(0, Fas_Jet_Execute_Explore_Vlx(box.write(image).c_str(), box.unpack.c_str()));
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ("untouched", text);
    // Members written before the failure are removed again, so only the link remains.
    EXPECT_EQ(1u, box.unpacked());   // only the planted link: what was written is removed again
}

TEST(VlxContainer, UnpackDirectoriesArePrivateAndRemovedWhole) {
    Sandbox box;
    // The returned path is used as a plain prefix for file names below.
    const std::string dir = znVlxMakeUnpackDir(box.root.string());
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(fs::perms::owner_all, fs::status(dir).permissions() & fs::perms::all);
    // A second call gives a different directory.
    EXPECT_NE(dir, znVlxMakeUnpackDir(box.root.string()));   // unique for loads running at once
    std::ofstream(dir + "x.LSP") << "1";
    // Removes the directory together with the file inside it.
    znVlxRemoveUnpackDir(dir);
    EXPECT_FALSE(fs::exists(dir));
}

// --- Bundles in documents ---------------------------------------------------------------

namespace {

// Each Doc owns one document environment.
struct Doc {
    ZnLspDocEnv* env = new ZnLspDocEnv();
    Doc() { env->InitEnv(nullptr); }
    ~Doc() {
        if (env) env->Release();
    }
    // Nulling the pointer keeps the destructor from releasing the environment a second time.
    void close() {
        env->Release();
        env = nullptr;
    }
    // Returns the printed value, or "error: " followed by the message, so tests compare plain
    // strings.
    std::string eval(const std::string& text) {
        ZnLspStackScope scope;
        ZnLspErrorObjectNode err;
        ZnLspNodeRef v(ZnLspEngine::EvaluateText(ZnLspString(text.c_str()), *env, err));
        if (!v) return "error: " + err.messageText().toUtf8();
        return v->valueToString(true).bytes();
    }
};

// Redirects the temporary folder for the bundles' unpack directories.
struct TempRoot {
    fs::path dir;
    std::string old;
    bool hadOld;
    // Saves TMPDIR, then points it at a fresh folder; the destructor restores the old value or
    // unsets it, then removes the folder.
    TempRoot() {
        char tmpl[] = "/tmp/vlxroot-XXXXXX";
        dir = ::mkdtemp(tmpl);
        const char* o = std::getenv("TMPDIR");
        hadOld = o != nullptr;
        if (o) old = o;
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TempRoot() {
        if (hadOld) ::setenv("TMPDIR", old.c_str(), 1);
        else ::unsetenv("TMPDIR");
        fs::remove_all(dir);
    }
    // rfind at position 0 is a prefix test: it selects entries whose names begin with "VLX-".
    std::vector<fs::path> unpackDirs() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("VLX-", 0) == 0) out.push_back(e.path());
        return out;
    }
};

// The description asks for a separate namespace and loads the source as "main"; the file is
// written as app.vlx in the given folder.
std::string writeBundle(const fs::path& folder, const std::string& source) {
    CVlxFile f;
    // The description requests a separate namespace and loads the "main" source; the member itself
    // is stored as MAIN.
    f.addMember(kVlxTypePrv, "LOAD", bytesOf("((:separate-namespace . T) (:load-file-list (:lsp \"main\")))"));
    f.addMember(kVlxTypeLsp, "MAIN", bytesOf(source));
    const std::vector<unsigned char> image = f.image();
    const fs::path p = folder / "app.vlx";
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));
    return p.string();
}

}  // namespace

TEST(VlxDocuments, EachDocumentLoadsItsOwnNamespaceAndDirectory) {
    TempRoot temp;
    const std::string bundle = writeBundle(temp.dir,
        "(setq n 0) (defun app-next () (setq n (1+ n))) (vl-doc-export 'app-next) \"ok\"");
    // Both documents load the same file, and each gets its own unpack directory, private to the
    // owner.
    Doc d1, d2;
    EXPECT_EQ("\"ok\"", d1.eval("(load \"" + bundle + "\")"));
    EXPECT_EQ("\"ok\"", d2.eval("(load \"" + bundle + "\")"));
    ASSERT_EQ(2u, temp.unpackDirs().size());
    for (const fs::path& p : temp.unpackDirs())
        EXPECT_EQ(fs::perms::owner_all, fs::status(p).permissions() & fs::perms::all);
    // app-next is exported, so each document can call it; its counter N lives in that document's
    // bundle namespace.
    EXPECT_EQ("1", d1.eval("(app-next)"));
    EXPECT_EQ("2", d1.eval("(app-next)"));
    EXPECT_EQ("1", d2.eval("(app-next)"));   // the other document's bundle has its own N
    // The document's own namespace has no N.
    EXPECT_EQ("nil", d1.eval("n"));

    // Closing a document releases its bundles and their directories.
    d2.close();
    // Closing d2 removed its bundle's directory; vl-unload-vlx then removes d1's.
    EXPECT_EQ(1u, temp.unpackDirs().size());
    EXPECT_EQ("T", d1.eval("(vl-unload-vlx \"app\")"));
    EXPECT_TRUE(temp.unpackDirs().empty());
}

TEST(VlxDocuments, PropagationAndTheBlackboardReachEveryOpenDocument) {
    Doc d1, d2;
    // setq returns the list, and vl-propagate returns the value it propagated.
    EXPECT_EQ("(1 X)", d1.eval("(setq shared '(1 x))"));
    EXPECT_EQ("(1 X)", d1.eval("(vl-propagate 'shared)"));
    EXPECT_EQ("(1 X)", d2.eval("shared"));
    // The copy holds the other document's own symbol.
    EXPECT_EQ("T", d2.eval("(eq (cadr shared) 'x)"));
    // Documents opened later receive it from the white board.
    Doc d3;
    // A document opened after the propagation still sees the value.
    EXPECT_EQ("(1 X)", d3.eval("shared"));

    // d2 reads the value both through vl-bb-ref and as a variable; d3 sees nil.
    EXPECT_EQ("42", d1.eval("(vl-bb-set 'answer 42)"));
    EXPECT_EQ("42", d2.eval("(vl-bb-ref 'answer)"));
    EXPECT_EQ("42", d2.eval("answer"));
    EXPECT_EQ("nil", d3.eval("answer"));   // a blackboard value is not pushed
}

TEST(VlxDocuments, LoadAllLoadsIntoEveryDocumentAndRemembersTheFile) {
    TempRoot temp;
    const fs::path file = temp.dir / "everywhere.lsp";
    std::ofstream(file) << "(setq loadcount (1+ (if loadcount loadcount 0)))";
    Doc d1, d2;
    // Each document's counter starts at nil, so one load each gives 1 in both.
    EXPECT_EQ("1", d1.eval("(vl-load-all \"" + file.string() + "\")"));
    EXPECT_EQ("1", d2.eval("loadcount"));
    bool remembered = false;
    // ORs together every match, so a path anywhere in the remembered list counts.
    for (const JdString& p : ZnLspEnv::GetWhiteBoard()->autoLoadFiles()) remembered |= p.toUtf8() == file.string();
    EXPECT_TRUE(remembered);
}
