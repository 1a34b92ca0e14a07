// Program loading: the primitives and the format of protected source files
// (round trips, every truncation and altered bit, hostile files that carry
// a valid tag), LOAD's loaded-file list, autoloaded commands run as the host
// runs commands, the drawing start-up sequence and ACADLSPASDOC, and the
// host's STARTAPP and INITDIA services.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "jdads.h"
#include "jdedit.h"
#include "jdhost.h"
#include "jdhostboot.h"
#include "znlspcrypto.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlspexporteng.h"
#include "znlspload.h"
#include "znlspprotect.h"

namespace {

namespace fs = std::filesystem;

// Tests the cryptographic primitives against known vectors, the protected-source encoder and
// decoder, and program loading inside a document environment: LOAD's file list, error locations,
// code pages, autoloaded commands, the drawing start-up sequence and two host services. Body and
// build() assemble a protected file one field at a time and give it a valid tag, so each hostile
// case changes exactly one field and still gets past the tag check. decode() fixes the key that
// build() is given in the tests. The Loading fixture points the support path at a fresh
// per-process temporary folder and sends host output into `out`, and TearDown restores both. Its
// eval() turns every result into a string (printed value, "error: " plus the message, "<null>" or
// "<no value>") so that expectations can compare text.
std::string hex(const zncrypto::Digest& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        // Each byte becomes two lowercase digits, high nibble first; for example 0x3f gives "3f".
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string unhex(std::string_view h) {
    std::string out;
    // Reads two characters at a time as base 16. A lone final character is dropped because the
    // loop needs i + 1 < size, and std::stoi throws on a pair that is not hexadecimal.
    for (size_t i = 0; i + 1 < h.size(); i += 2) out += char(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
    return out;
}

// --- Primitives against the published vectors ------------------------------------------

TEST(Crypto, Sha256Vectors) {
    EXPECT_EQ(hex(zncrypto::sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(zncrypto::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(zncrypto::sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // a million 'a', fed in uneven pieces
    zncrypto::Sha256 h;
    const std::string piece(997, 'a');
    size_t left = 1000000;
    while (left) {
        // 997 does not divide a million, so the loop feeds 1003 pieces of 997 bytes (999991 in
        // all) and then a last piece of 9. The uneven lengths make the hasher carry partial blocks
        // across update calls.
        const size_t n = std::min(left, piece.size());
        h.update(piece.data(), n);
        left -= n;
    }
    EXPECT_EQ(hex(h.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Crypto, HmacSha256Vectors) {
    // RFC 4231 cases 1, 2 and 6 (a key longer than the block)
    EXPECT_EQ(hex(zncrypto::hmacSha256(std::string(20, '\x0b'), "Hi There")),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(hex(zncrypto::hmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // A 131-byte key is longer than the 64-byte SHA-256 block, so HMAC hashes the key before using
    // it.
    EXPECT_EQ(hex(zncrypto::hmacSha256(std::string(131, '\xaa'),
                                       "Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Crypto, ChaCha20Vector) {
    // RFC 8439, 2.4.2
    std::string key;
    for (int i = 0; i < 32; ++i) key += char(i);
    const std::string nonce = unhex("000000000000004a00000000");
    std::string text =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
        "sunscreen would be it.";
    // The cipher works in place on `text`, and its block counter starts at 1 as the vector
    // requires. Enciphering and deciphering are the same XOR, so the same call serves both
    // directions.
    zncrypto::chacha20Xor(reinterpret_cast<const uint8_t*>(key.data()), reinterpret_cast<const uint8_t*>(nonce.data()),
                          1, reinterpret_cast<uint8_t*>(text.data()), text.size());
    EXPECT_EQ(text, unhex("6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0bf91b65c5524733ab8f593dabcd62b3"
                          "571639d624e65152ab8f530c359f0861d807ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7"
                          "7937365af90bbf74a35be6b40b8eedf2785e42874d"));
}

// --- Protected files ------------------------------------------------------------------

const std::string kSignature = std::string("RAVN PROTECTED LISP file\r\n") + '\x1a';

void le64(std::string& out, uint64_t v) {
    // Little-endian, lowest byte first; for example 0x0102 is written as 02 01 followed by six
    // zero bytes.
    for (int i = 0; i < 8; ++i) out += char(uint8_t(v >> (8 * i)));
}

// Copies the digest's raw bytes into a string so that they can be used as an HMAC key or appended
// to the file.
std::string asBytes(const zncrypto::Digest& d) { return std::string(reinterpret_cast<const char*>(d.data()), d.size()); }

// A protected file built here from the format written at the top of
// znlspprotect.cpp, with every field under the test's control; the tag is
// valid for `key`, so the decoder's checks past the tag are reached.
struct Body {
    std::string signature = kSignature;
    uint8_t version = 1, flags = 0;
    // A fixed 16-byte salt keeps every derived key the same from one build to the next.
    std::string salt = std::string(16, '\x5a');
    std::string compressed;   // the zlib stream (enciphered here)
    // Written as declared, independent of what `compressed` actually inflates to.
    uint64_t textLength = 0;
    // Added to the real ciphertext length when the length field is written, so a file can declare
    // more or fewer bytes than it carries.
    int64_t cipherLengthDelta = 0;
    std::string trailing;     // bytes between the ciphertext and the tag
};

std::string deflated(std::string_view text) {
    uLongf n = compressBound(uLong(text.size()));
    std::string out(n, '\0');
    // compressBound sizes the buffer for the worst case. compress2 then sets n to the bytes it
    // actually wrote, and the buffer is cut down to that.
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 6);
    out.resize(n);
    return out;
}

std::string build(const Body& b, std::string_view key) {
    // Key derivation: a pseudo-random key is taken from HMAC keyed by the label over `key`. The
    // cipher and MAC keys are then HMACs of the salt followed by 1 or 2.
    const std::string prk = asBytes(zncrypto::hmacSha256("RAVN protected source v1", key));
    const std::string enc = asBytes(zncrypto::hmacSha256(prk, b.salt + '\x01'));
    const std::string mac = asBytes(zncrypto::hmacSha256(prk, b.salt + '\x02'));
    std::string cipher = b.compressed;
    const uint8_t nonce[12] = {};
    // The nonce is all zeros and the counter starts at 0, so the keystream depends only on the key
    // and the salt.
    zncrypto::chacha20Xor(reinterpret_cast<const uint8_t*>(enc.data()), nonce, 0,
                          reinterpret_cast<uint8_t*>(cipher.data()), cipher.size());
    // Layout: signature, version byte, flags byte, 16-byte salt, 8-byte text length, 8-byte
    // ciphertext length, ciphertext, trailing bytes, then a 32-byte tag.
    std::string out = b.signature;
    out += char(b.version);
    out += char(b.flags);
    out += b.salt;
    le64(out, b.textLength);
    le64(out, uint64_t(int64_t(cipher.size()) + b.cipherLengthDelta));
    out += cipher;
    out += b.trailing;
    // The tag covers every byte before it, including any altered length field and the trailing
    // bytes. A hostile field therefore never breaks the tag.
    out += asBytes(zncrypto::hmacSha256(mac, out));
    return out;
}

Body bodyOf(std::string_view text) {
    Body b;
    b.compressed = deflated(text);
    // The declared length matches the text, so an unaltered body decodes to Ok.
    b.textLength = text.size();
    return b;
}

ZnProtectStatus decode(const std::string& file, std::string& text) {
    return znProtectDecode(file, text, "test key");
}

TEST(Protect, RoundTripsTexts) {
    std::string big;
    // About 40000 lines of mixed ASCII and multi-byte text, large enough to exercise big buffers
    // in the compressor and the cipher.
    for (int i = 0; i < 40000; ++i) big += "(setq v" + std::to_string(i * 7919 % 100003) + " \"中文\")\n";
    // A byte-order mark, non-ASCII bytes and an embedded NUL check that the text is kept as
    // counted bytes, not as a NUL-terminated string.
    const std::string odd = std::string("\xEF\xBB\xBF(princ \"\xC3\xA9\")") + '\0' + "x";
    for (const std::string& text : {std::string(), std::string("(setq a 1)"), odd, big}) {
        std::string file, back;
        ASSERT_EQ(znProtectEncode(text, file, "test key"), ZnProtectStatus::Ok);
        EXPECT_TRUE(znIsProtectedSource(file));
        EXPECT_EQ(decode(file, back), ZnProtectStatus::Ok);
        EXPECT_EQ(back, text);
        // The first five bytes of any text longer than four bytes must not appear in the file,
        // which shows the text is not stored in plain form.
        if (text.size() > 4) {
            EXPECT_EQ(file.find(text.substr(0, 5)), std::string::npos);
        }
    }
    // a new salt every time: the same text never gives the same file
    std::string a, b;
    znProtectEncode("(setq a 1)", a, "k");
    znProtectEncode("(setq a 1)", b, "k");
    // Encoding the same text under the same key twice must give different files.
    EXPECT_NE(a, b);
}

TEST(Protect, TheDocumentedFormatAndEverySignature) {
    const std::string text = "(setq from-format 1)";
    const std::string product = " PROTECTED LISP file\r\n";
    const struct {
        std::string signature;
        ZnProtectStatus expected;
    } cases[] = {
        {kSignature, ZnProtectStatus::Ok},
        {"RAVN LT" + product + '\x1a', ZnProtectStatus::Ok},
        {"RAVN PRO" + product + '\x01', ZnProtectStatus::Ok},
        {"RAVN PRO" + product + '\x02', ZnProtectStatus::Unsupported},
        {std::string("RAVN WORKS LISP PROTECTION v1\r\n") + '\x1a', ZnProtectStatus::Ok},
    };
    for (const auto& c : cases) {
        // Each case builds a file whose only difference from the others is the signature line.
        // Only the fourth case, with a different end byte, is rejected as Unsupported.
        Body b = bodyOf(text);
        b.signature = c.signature;
        std::string back;
        EXPECT_EQ(decode(build(b, "test key"), back), c.expected) << c.signature;
        if (c.expected == ZnProtectStatus::Ok) {
            EXPECT_EQ(back, text);
        }
    }
    EXPECT_FALSE(znIsProtectedSource("(setq a 1)"));
    EXPECT_FALSE(znIsProtectedSource("RAVN PROTECTED LISP file\r\n"));   // the line without its end byte
    std::string back;
    // Text without a signature is reported as NotProtected rather than as a damaged file.
    EXPECT_EQ(decode("(setq a 1)", back), ZnProtectStatus::NotProtected);
}

TEST(Protect, EveryTruncationAndEveryAlteredBitFails) {
    std::string file;
    ASSERT_EQ(znProtectEncode("(setq a 1)\n(setq b 2)\n", file, "test key"), ZnProtectStatus::Ok);
    std::string text;
    // Every proper prefix, the empty one included, must fail as Truncated or NotProtected. It must
    // also leave `text` empty, so a failed decode leaves no partial output.
    for (size_t n = 0; n < file.size(); ++n) {
        const ZnProtectStatus s = decode(file.substr(0, n), text);
        EXPECT_TRUE(s == ZnProtectStatus::Truncated || s == ZnProtectStatus::NotProtected) << n;
        EXPECT_TRUE(text.empty());
    }
    // Flips each of the eight bits of every byte one at a time. The test requires only that none
    // of these decodes succeeds and that the output stays empty.
    for (size_t i = 0; i < file.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string altered = file;
            altered[i] = char(altered[i] ^ (1 << bit));
            EXPECT_NE(decode(altered, text), ZnProtectStatus::Ok) << i << ":" << bit;
            EXPECT_TRUE(text.empty());
        }
    }
    // One extra byte after the tag makes the file Corrupt, not Truncated.
    EXPECT_EQ(decode(file + "x", text), ZnProtectStatus::Corrupt);
    // A wrong key reaches the tag check and fails there with BadTag.
    EXPECT_EQ(znProtectDecode(file, text, "another key"), ZnProtectStatus::BadTag);
}

TEST(Protect, HostileFilesWithAValidTag) {
    const std::string key = "test key";
    std::string text;
    // Rebuilds the file with a valid tag for every body and decodes it into the shared `text`.
    auto status = [&](const Body& b) { return decode(build(b, key), text); };

    Body ok = bodyOf("(setq a 1)");
    EXPECT_EQ(status(ok), ZnProtectStatus::Ok);

    // a zlib bomb: 64 MiB of zeros declared as 1000 bytes stops at the limit
    const std::string zeros(size_t(64) << 20, '\0');
    Body bomb = bodyOf(zeros);
    bomb.textLength = 1000;
    // The declared 1000 bytes are far below the 64 MiB the stream inflates to, so decoding stops
    // and reports Corrupt.
    EXPECT_EQ(status(bomb), ZnProtectStatus::Corrupt);
    Body huge = bodyOf("x");
    huge.textLength = uint64_t(1) << 40;
    // A declared length of 2^40 is refused as TooLarge from the header alone.
    EXPECT_EQ(status(huge), ZnProtectStatus::TooLarge);
    Body limit = bodyOf("x");
    limit.textLength = kZnProtectMaxText + 1;
    // One byte past kZnProtectMaxText is already TooLarge, which places the limit exactly.
    EXPECT_EQ(status(limit), ZnProtectStatus::TooLarge);

    const struct {
        const char* what;
        void (*alter)(Body&);
        ZnProtectStatus expected;
    } cases[] = {
        {"text longer than declared", [](Body& b) { b.textLength -= 1; }, ZnProtectStatus::Corrupt},
        {"text shorter than declared", [](Body& b) { b.textLength += 1; }, ZnProtectStatus::Corrupt},
        {"bytes after the zlib stream", [](Body& b) { b.compressed += "junk"; }, ZnProtectStatus::Corrupt},
        {"a zlib stream cut short", [](Body& b) { b.compressed.resize(b.compressed.size() - 3); }, ZnProtectStatus::Corrupt},
        {"no zlib stream at all", [](Body& b) { b.compressed = "not zlib at all"; }, ZnProtectStatus::Corrupt},
        {"an empty ciphertext", [](Body& b) { b.compressed.clear(); }, ZnProtectStatus::Corrupt},
        {"ciphertext length past the tag", [](Body& b) { b.cipherLengthDelta = 5; }, ZnProtectStatus::Truncated},
        {"ciphertext length short of the tag", [](Body& b) { b.cipherLengthDelta = -2; }, ZnProtectStatus::Corrupt},
        {"huge ciphertext length", [](Body& b) { b.cipherLengthDelta = int64_t(1) << 62; }, ZnProtectStatus::TooLarge},
        {"bytes before the tag", [](Body& b) { b.trailing = "zz"; }, ZnProtectStatus::Corrupt},
        {"unknown version", [](Body& b) { b.version = 2; }, ZnProtectStatus::Unsupported},
        {"unknown flags", [](Body& b) { b.flags = 1; }, ZnProtectStatus::Unsupported},
    };
    // Each case starts from a fresh valid body and changes one field. build() recomputes the tag,
    // so every failure comes from the checks that follow the tag.
    for (const auto& c : cases) {
        Body b = bodyOf("(setq a 1)");
        c.alter(b);
        EXPECT_EQ(status(b), c.expected) << c.what;
        EXPECT_TRUE(text.empty()) << c.what;
    }
}

TEST(Protect, KeySetting) {
    const char* saved = std::getenv("RAVN_PROTECT_KEY");
    // Keeps the caller's value so that it can be put back at the end, whatever the test changes.
    const std::string savedValue = saved ? saved : "";
    unsetenv("RAVN_PROTECT_KEY");
    const std::string defaultKey = znProtectKey();
    EXPECT_FALSE(defaultKey.empty());
    setenv("RAVN_PROTECT_KEY", "", 1);
    // An empty value counts as unset and gives the built-in default key.
    EXPECT_EQ(znProtectKey(), defaultKey);
    setenv("RAVN_PROTECT_KEY", "site key", 1);
    EXPECT_EQ(znProtectKey(), "site key");
    std::string file, text;
    ASSERT_EQ(znProtectEncode("(setq a 1)", file, znProtectKey()), ZnProtectStatus::Ok);
    // A file encoded under the site key cannot be read with the default key.
    EXPECT_EQ(znProtectDecode(file, text, defaultKey), ZnProtectStatus::BadTag);
    if (saved) setenv("RAVN_PROTECT_KEY", savedValue.c_str(), 1);
    else unsetenv("RAVN_PROTECT_KEY");
}

// --- Loading in an environment ----------------------------------------------------------------

// A temporary folder on the support path, with output captured.
class Loading : public ::testing::Test {
protected:
    void SetUp() override {
        // Including the process id in the folder name keeps concurrent test processes apart.
        // remove_all clears any leftovers from an earlier run.
        dir = fs::temp_directory_path() / ("ravn-load-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        savedSupport = jdhostSupportPath();
        // With the folder on the support path, LOAD finds files given by bare name such as "one".
        jdhostSetSupportPath(JdString::fromUtf8(dir.string().c_str()).str());
        jdhostSetOutputSink([this](const char* text, size_t n) { out.append(text, n); });
        // Created with new and given back through Release() in TearDown, not deleted directly.
        env = new ZnLspDocEnv();
        env->InitEnv(nullptr);
    }
    void TearDown() override {
        env->Release();
        jdhostResetOutputSink();
        jdhostSetSupportPath(savedSupport);
        // Undoes the system variables that tests set, such as LSPCODEPAGE and ACADLSPASDOC.
        jdhostResetSysVars();
        fs::remove_all(dir);
    }

    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string eval(ZnLspEnv& e, const char* text) {
        // Each evaluation gets its own stack scope, so nodes it creates do not outlive the call.
        ZnLspStackScope scope;
        ZnLspErrorObjectNode err;
        ZnLspNodeRef v(ZnLspEngine::EvaluateText(ZnLspString(text), e, err));
        if (!err.IsOk()) return "error: " + err.messageText().toUtf8();
        if (!v) return "<null>";
        // Printing with valueToString(true) quotes strings, which is why expectations read
        // "\"ran\"".
        return v->IsNoneNode() ? "<no value>" : v->valueToString(true).bytes();
    }
    std::string eval(const char* text) { return eval(*env, text); }
    // The full path as LOAD records it and as error messages show it.
    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
    std::wstring savedSupport;
    std::string out;
    ZnLspDocEnv* env = nullptr;
};

TEST_F(Loading, TheLoadedFileList) {
    write("one.lsp", "(setq x 3)");
    write("bad.lsp", "(car 5)");
    EXPECT_EQ(eval("(load \"one\")"), "3");
    EXPECT_EQ(eval("(load \"bad\")"), "error: 参数类型错误: consp 5");
    // A missing file with a second argument returns that argument instead of raising an error.
    EXPECT_EQ(eval("(load \"missing\" 7)"), "7");
    EXPECT_EQ(eval("(load \"one.lsp\")"), "3");
    // Both loads of one.lsp are listed, duplicates included. The failing bad.lsp and the missing
    // file are not listed.
    ASSERT_EQ(env->getLoadedFileCount(), 2u);
    EXPECT_EQ(env->getLoadedFileAt(0).toUtf8(), path("one.lsp"));
    EXPECT_EQ(env->getLoadedFileAt(1).toUtf8(), path("one.lsp"));
}

// An error shown after a file's form failed names the file and the line of
// the innermost failing form read from a file; the error line is unchanged.
TEST_F(Loading, ErrorsNameTheFileAndLineOfTheFailingForm) {
    write("where.lsp",
          ";; a comment\n"
          "(defun where-inner (x)\n"
          "  (car x))\n"
          "(setq where-ok 1)\n"
          "(where-inner 5)\n");
    write("typed.lsp", "(defun typed-fn (x) (typed-helper x))\n");
    const std::string at3 = "; 位置: " + path("where.lsp") + " 第 3 行";
    const struct {
        const char* text;
        std::string shown;
    } cases[] = {
        {"(load \"where\")", "; 错误: 参数类型错误: consp 5\n" + at3},
        // a function of the file called later: still the file's form
        {"(where-inner 7)", "; 错误: 参数类型错误: consp 7\n" + at3},
        // typed text alone names no file
        {"(car 9)", "; 错误: 参数类型错误: consp 9"},
        // the innermost form from a file is the file's call of a typed function
        {"(progn (load \"typed\") (defun typed-helper (x) (car x)) (typed-fn 1))",
         "; 错误: 参数类型错误: consp 1\n; 位置: " + path("typed.lsp") + " 第 1 行"},
        // caught errors leave nothing behind for the next one
        {"(progn (vl-catch-all-apply 'where-inner '(2)) (car 3))", "; 错误: 参数类型错误: consp 3"},
    };
    // Each case clears the output, requires an error, then writes it with Show(). The expected
    // text begins and ends with a newline.
    for (const auto& c : cases) {
        out.clear();
        ZnLspStackScope scope;
        ZnLspErrorObjectNode err;
        ZnLspNodeRef v(ZnLspEngine::EvaluateText(ZnLspString(c.text), *env, err));
        ASSERT_FALSE(err.IsOk()) << c.text;
        err.Show(env);
        EXPECT_EQ(out, "\n" + c.shown + "\n") << c.text;
    }
}

// Source files that are not UTF-8 are read in the code page LSPCODEPAGE
// names; without it their bytes are kept. A UTF-8 byte-order mark is skipped.
TEST_F(Loading, SourceFilesInALegacyCodePage) {
    write("gbk.lsp", "(setq s \"\xD6\xD0\xCE\xC4\")");         // 中文 in GBK
    write("latin.lsp", "(setq s \"caf\xE9\")");                  // café in Windows-1252
    write("utf8.lsp", "\xEF\xBB\xBF(setq s \"中文\")");         // with a byte-order mark
    // The ASSERT inside the lambda can only return from the lambda itself, not from the test.
    auto setCodePage = [](const wchar_t* name) {
        resbuf rb{};
        rb.restype = JdRtString;
        rb.resval.rstring = const_cast<wchar_t*>(name);
        ASSERT_EQ(jdedSetVar(L"LSPCODEPAGE", &rb), JdNormal);
    };
    const struct {
        const wchar_t* codePage;
        const char* file;
        const char* value;   // of S after the load, or the load's error
    } cases[] = {
        {L"", "gbk", nullptr},                     // bytes kept as they are
        {L"", "utf8", "\"中文\""},
        {L"GBK", "gbk", "\"中文\""},
        {L"GBK", "utf8", "\"中文\""},              // UTF-8 stays UTF-8 whatever the setting
        {L"CP1252", "latin", "\"café\""},
        {L"NO-SUCH-CODE-PAGE", "latin", "error: LOAD 失败: 无法按代码页 NO-SUCH-CODE-PAGE 读取 "},
        {L"UTF-16", "latin", "error: LOAD 失败: 无法按代码页 UTF-16 读取 "},   // an odd byte count
    };
    for (const auto& c : cases) {
        setCodePage(c.codePage);
        // Resetting S makes sure a value left by the previous case cannot pass this one.
        eval("(setq s nil)");
        const std::string loaded = eval(("(load \"" + std::string(c.file) + "\")").c_str());
        if (!c.value) {
            // Without a code page the four GBK bytes are kept as they are, so the string has a
            // length of 4.
            EXPECT_EQ(eval("(strlen s)"), "4") << c.file;
        } else if (std::string(c.value).rfind("error: ", 0) == 0) {
            // Error expectations end with the full path of the file, appended here.
            EXPECT_EQ(loaded, c.value + path(std::string(c.file) + ".lsp")) << c.file;
        } else {
            EXPECT_EQ(loaded, c.value) << c.file;
        }
    }
}

TEST_F(Loading, ProtectedFilesLoadWholeOrNotAtAll) {
    std::string file;
    ASSERT_EQ(znProtectEncode("(setq first-form \"ran\")\n(defun sq (n) (* n n))\n(sq 9)\n", file, znProtectKey()),
              ZnProtectStatus::Ok);
    write("prot.lsp", file);
    // The whole file less its last byte.
    write("cut.lsp", file.substr(0, file.size() - 1));
    EXPECT_EQ(eval("(load \"cut\")"), "error: 受保护的 LISP 文件不完整: cut.lsp");
    // A truncated protected file runs none of its forms and is not added to the loaded-file list.
    EXPECT_EQ(eval("first-form"), "nil");
    EXPECT_EQ(env->getLoadedFileCount(), 0u);
    // LOAD returns the value of the last form, (sq 9), which is 9 * 9 = 81.
    EXPECT_EQ(eval("(load \"prot\")"), "81");
    EXPECT_EQ(eval("first-form"), "\"ran\"");
}

TEST_F(Loading, AutoloadedCommandsLoadOnFirstUse) {
    write("greet.lsp",
          "(setq loads (1+ (if loads loads 0)))\n"
          "(defun c:greet () (setq greeted (1+ (if greeted greeted 0))) (princ \"hello\") (princ))\n");
    // Registering the commands defines nothing and loads nothing until one of them is run.
    EXPECT_EQ(eval("(autoload \"greet\" '(\"greet\" \"Other\"))"), "nil");
    EXPECT_EQ(eval("c:greet"), "nil");
    EXPECT_EQ(eval("loads"), "nil");

    // The first run loads greet.lsp and then runs C:GREET, which prints "hello".
    EXPECT_EQ(znRunCommand(*env, "GREET"), JdNormal);
    EXPECT_EQ(out, "hello");
    EXPECT_EQ(znRunCommand(*env, "GREET"), JdNormal);
    EXPECT_EQ(eval("(list loads greeted)"), "(1 2)");   // loaded once, run twice

    // the file does not define C:OTHER: the entry stays, the failure is shown
    out.clear();
    EXPECT_EQ(znRunCommand(*env, "OTHER"), JdError);
    EXPECT_EQ(out, "\n; 错误: no function definition: C:OTHER\n");
    // LOADS is 2, so running OTHER loaded the file again before failing.
    EXPECT_EQ(eval("loads"), "2");

    // a file that only registers the command for autoloading again: the
    // same message, every time
    write("again.lsp", "(autoload \"again\" '(\"again\"))\n");
    // again.lsp only registers AGAIN once more, so every run loads the file and still finds no
    // C:AGAIN.
    eval("(autoload \"again\" '(\"again\"))");
    for (int i = 0; i < 2; ++i) {
        out.clear();
        EXPECT_EQ(znRunCommand(*env, "AGAIN"), JdError);
        EXPECT_EQ(out, "\n; 错误: no function definition: C:AGAIN\n");
    }
    eval("(autoload \"nofile\" '(\"nf\"))");
    out.clear();
    EXPECT_EQ(znRunCommand(*env, "NF"), JdError);
    EXPECT_EQ(out, "\n; 错误: LOAD 失败: nofile\n");

    eval("(autoarxload \"libravn-no-such-module.so\" '(\"nx\"))");
    out.clear();
    EXPECT_EQ(znRunCommand(*env, "NX"), JdError);
    EXPECT_EQ(out, "\n; 错误: ARXLOAD 失败\n");
}

TEST_F(Loading, TheDrawingStartupSequence) {
    // ravn2022.lsp fails half-way; the rest of the start-up goes on
    write("ravn2022.lsp", "(setq order (cons \"2022\" order))\n(car 5)\n");
    write("ravndoc.lsp",
          "(setq order (cons \"doc\" order))\n"
          "(defun s::startup () (setq order (cons \"startup\" order)))\n");
    // the automatic load list lives for the process: its file is a fixture
    // that only touches ORDER
    const std::string listed = std::string(RAVN_TEST_DATA) + "/lisp/fixtures/load/autolist.lsp";
    ASSERT_TRUE(fs::exists(listed));
    ASSERT_TRUE(ZnLspEnv::GetWhiteBoard()->AppendAutoLoadFileName(JdString::fromUtf8(listed.c_str())));

    ZnLspEnv::GetWhiteBoard()->setFirstRun(true);
    env->setFileLoaded(false);
    znDocumentStartup(*env);
    // ORDER is built with cons, so it reads newest first: ravn2022.lsp, then ravndoc.lsp, then the
    // listed fixture, and S::STARTUP last.
    EXPECT_EQ(eval("order"), "(\"startup\" \"auto\" \"doc\" \"2022\")");
    EXPECT_EQ(out, "\n; 错误: 参数类型错误: consp 5\n; 位置: " + path("ravn2022.lsp") + " 第 2 行\n");
    // The start-up clears the first-run flag and marks the drawing's files as loaded.
    EXPECT_FALSE(ZnLspEnv::GetWhiteBoard()->getFirstRun());
    EXPECT_TRUE(env->getFileLoaded());

    // a later drawing: no ravn2022.lsp
    ZnLspDocEnv* later = new ZnLspDocEnv();
    later->InitEnv(nullptr);
    out.clear();
    znDocumentStartup(*later);
    // The first-run flag is now clear, so the later drawing skips ravn2022.lsp. Nothing fails, so
    // nothing is printed.
    EXPECT_EQ(eval(*later, "order"), "(\"startup\" \"auto\" \"doc\")");
    EXPECT_EQ(out, "");

    // G::STARTUP runs the loading again, without S::STARTUP
    EXPECT_EQ(eval(*later, "(g::startup)"), "<no value>");
    // G::STARTUP puts "doc" and "auto" in front of the earlier list, and S::STARTUP does not run
    // again.
    EXPECT_EQ(eval(*later, "order"), "(\"auto\" \"doc\" \"startup\" \"auto\" \"doc\")");
    later->Release();
}

TEST_F(Loading, AcadLspAsDocKeepsRavnLspOutOfLaterDrawings) {
    write("ravn.lsp", "(setq ravn-loaded t)");
    ZnLspEnv::GetWhiteBoard()->setFirstRun(false);
    // Outside the first run, loading RAVN.lsp in any letter case returns nil and runs nothing.
    EXPECT_EQ(eval("(load \"RAVN.lsp\")"), "nil");
    EXPECT_EQ(eval("ravn-loaded"), "nil");
    EXPECT_EQ(eval("(load \"ravn.ile\" 'absent)"), "nil");   // not even looked for

    resbuf on{};
    on.restype = JdRtShort;
    on.resval.rint = 1;
    // With ACADLSPASDOC set to 1 the file loads, and LOAD returns the value of its last form.
    ASSERT_EQ(jdhostSetVarForce(L"ACADLSPASDOC", &on), JdNormal);
    EXPECT_EQ(eval("(load \"ravn.lsp\")"), "T");
    jdhostResetSysVars();

    eval("(setq ravn-loaded nil)");
    env->setFileLoaded(true);   // past the drawing's start-up
    EXPECT_EQ(eval("(load \"ravn\")"), "T");
}

// Commands typed at the console: the host's command path (execCommand)
// loads an autoloaded LISP file or host module on the first use.
TEST_F(Loading, AutoloadedCommandsTypedAtTheConsole) {
    // The console program and the sample module are looked for next to the test executable.
    const std::string ravn = jdhostExecutableDir() + "/ravn";
    if (!fs::exists(ravn) || !fs::exists(jdhostExecutableDir() + "/libravnsample.so"))
        GTEST_SKIP() << "the console or the sample module is not built";
    write("typed.lsp", "(defun c:typed () (princ \"typed ran\") (princ))\n");
    write("input",
          "(autoload \"typed\" '(\"typed\"))\n"
          "(autoarxload \"libravnsample.so\" '(\"ravnsample\"))\n"
          "typed\ntyped\nravnsample\nravnsample\n(arx)\n"
          "(autoarxload \"libravnsample.so\" '(\"notinsample\"))\nnotinsample\nnotinsample\n");
    // Runs the console from the temporary folder with the command lines on its input, and stdout
    // and stderr both go to one file.
    const std::string cmd = "cd '" + dir.string() + "' && '" + ravn + "' <input >output 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // An exit status of 1 reflects the failing NOTINSAMPLE commands.
    EXPECT_EQ(WEXITSTATUS(status), 1);   // the undefined command failed
    std::ifstream in(dir / "output");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string output = ss.str();
    auto count = [&output](const std::string& what) {
        size_t n = 0;
        // Searching again from at + 1 also counts occurrences that overlap.
        for (size_t at = output.find(what); at != std::string::npos; at = output.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("typed ran"), 2u) << output;
    EXPECT_EQ(count("ravn sample command"), 2u) << output;
    // (arx) lists the module once, even though both commands were registered from it.
    EXPECT_EQ(count("(\"libravnsample.so\")"), 1u) << output;   // loaded once
    // a command the loaded module does not define: the same message each time
    EXPECT_EQ(count("; 错误: no function definition: C:NOTINSAMPLE\n"), 2u) << output;
    // The two NOTINSAMPLE failures are the only error messages in the whole output.
    EXPECT_EQ(count("错误"), 2u) << output;
}

// --- Host services ----------------------------------------------------------------------

TEST_F(Loading, StartAppPassesWordsWithoutAShell) {
    // Each name holds a character a shell would act on. The words are separated by two spaces and
    // by a tab.
    const std::string a = path("a;b"), b = path("c$HOME"), c = path("`d`");
    const JdString args = JdString::fromUtf8((a + "  " + b + "\t" + c).c_str());
    // A positive result means the program was started. The test does not wait for it to finish.
    EXPECT_GT(jdedStartApp(L"touch", args.c_str()), 0);
    // the program runs on its own: wait (boundedly) for its files
    for (int i = 0; i < 1000 && !(fs::exists(a) && fs::exists(b) && fs::exists(c)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    EXPECT_TRUE(fs::exists(c));
    // An unknown program, an empty name and a null name all return 0.
    EXPECT_EQ(jdedStartApp(L"ravn-no-such-program", nullptr), 0);
    EXPECT_EQ(jdedStartApp(L"", nullptr), 0);
    EXPECT_EQ(jdedStartApp(nullptr, nullptr), 0);
}

TEST_F(Loading, InitDiaSetsTheHostsDialogFlag) {
    const struct {
        const char* text;
        int flag;
    } cases[] = {
        {"(initdia 0)", 0}, {"(initdia)", 1}, {"(initdia nil)", 0}, {"(initdia 1)", 1},
        {"(initdia nil)", 0}, {"(initdia 0.0)", 1}, {"(initdia 0)", 0}, {"(initdia \"x\" 0)", 1},
    };
    // The cases run in order against the one host flag, so each expectation is the state its own
    // case leaves behind. A real 0.0 and a string argument both set the flag to 1.
    for (const auto& c : cases) {
        EXPECT_EQ(eval(c.text), "nil") << c.text;
        EXPECT_EQ(jdhostInitDialogFlag(), c.flag) << c.text;
    }
}

}  // namespace
