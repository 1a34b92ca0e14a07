// Protected source files.
//
// A protected file starts with one of four signatures (the product and
// vendor names are this module's settings, below):
//   "RAVN PROTECTED LISP file\r\n" 0x1A          (the one the encoder writes)
//   "RAVN LT PROTECTED LISP file\r\n" 0x1A
//   "RAVN PRO PROTECTED LISP file\r\n" V          (V: a version byte, must be 1)
//   "RAVN WORKS LISP PROTECTION v1\r\n" 0x1A      (32 bytes, the vendor line)
// and continues, whatever the signature, with the body (integers little
// endian):
//   version    1 byte    1
//   flags      1 byte    0 (reserved: any other value is refused)
//   salt       16 bytes  random, new for every file
//   textLen    8 bytes   length of the source text (at most 256 MiB)
//   cipherLen  8 bytes   length of the ciphertext; it must fill the file up
//                        to the tag exactly
//   cipher     cipherLen bytes: the zlib stream of the source text,
//                        enciphered with ChaCha20 (key encKey, nonce 0,
//                        block counter from 0)
//   tag        32 bytes  HMAC-SHA-256 under macKey of every byte before it,
//                        signature included
// Keys: master = the key setting's bytes (RAVN_PROTECT_KEY, else the
// default key kDefaultKey below, which is public and only keeps the text
// from being read at a glance); prk = HMAC-SHA-256(key "RAVN protected
// source v1", message master); encKey = HMAC-SHA-256(prk, salt || 0x01);
// macKey = HMAC-SHA-256(prk, salt || 0x02).
//
// Decoding checks, in order: the signature, the header's length, version
// and flags, the declared text length against the limit, the ciphertext
// length against the file's size, the tag (in constant time); only then is
// the ciphertext deciphered and inflated, in chunks, stopping as soon as the
// output would pass the declared length. The text must come out with
// exactly the declared length and the zlib stream must end exactly at the
// end of the ciphertext. So a truncated, altered or hostile file yields a
// status and never a partial text.
#include "znlspprotect.h"

#include <dlfcn.h>
#include <sys/random.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "znlspcrypto.h"

namespace {

// --- Settings -----------------------------------------------------------------------------

constexpr std::string_view kProductName = "RAVN";
constexpr std::string_view kProductNameLt = "RAVN LT";
constexpr std::string_view kProductNamePro = "RAVN PRO";
constexpr std::string_view kVendorLine = "RAVN WORKS LISP PROTECTION v1\r\n\x1A";
constexpr std::string_view kLineTail = " PROTECTED LISP file\r\n";
constexpr char kEndOfText = '\x1A';
constexpr const char* kKeyVariable = "RAVN_PROTECT_KEY";
constexpr std::string_view kDefaultKey = "ravn-lisp default protection key 1";
constexpr std::string_view kKeySalt = "RAVN protected source v1";

static_assert(kVendorLine.size() == 32, "the vendor signature line is 32 bytes");

constexpr uint8_t kVersion = 1;
constexpr size_t kSaltSize = 16;
constexpr size_t kHeaderSize = 1 + 1 + kSaltSize + 8 + 8;
constexpr size_t kTagSize = 32;

std::string productLine(std::string_view product) {
    std::string line(product);
    line += kLineTail;
    return line;
}

// The signature at the start of `file`: its length, and the version byte it
// carries (0 when its form has none).
size_t matchSignature(std::string_view file, uint8_t& version) {
    version = 0;
    for (std::string_view product : {kProductName, kProductNameLt}) {
        const std::string line = productLine(product) + kEndOfText;
        if (file.substr(0, line.size()) == line) return line.size();
    }
    const std::string pro = productLine(kProductNamePro);
    if (file.size() > pro.size() && file.substr(0, pro.size()) == pro) {
        version = uint8_t(file[pro.size()]);
        return pro.size() + 1;
    }
    if (file.substr(0, kVendorLine.size()) == kVendorLine) return kVendorLine.size();
    return 0;
}

uint64_t loadLe64(const char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | uint8_t(p[i]);
    return v;
}

void appendLe64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += char(uint8_t(v >> (8 * i)));
}

struct Keys {
    zncrypto::Digest enc, mac;
};

Keys deriveKeys(std::string_view key, std::string_view salt) {
    const zncrypto::Digest prk = zncrypto::hmacSha256(kKeySalt, key);
    const std::string_view prkView(reinterpret_cast<const char*>(prk.data()), prk.size());
    std::string message(salt);
    message += '\x01';
    Keys keys;
    keys.enc = zncrypto::hmacSha256(prkView, message);
    message.back() = '\x02';
    keys.mac = zncrypto::hmacSha256(prkView, message);
    return keys;
}

void encipher(const Keys& keys, std::string& data) {
    static const uint8_t nonce[12] = {};
    zncrypto::chacha20Xor(keys.enc.data(), nonce, 0, reinterpret_cast<uint8_t*>(data.data()), data.size());
}

zncrypto::Digest tagOf(const Keys& keys, std::string_view signedBytes) {
    const std::string_view macKey(reinterpret_cast<const char*>(keys.mac.data()), keys.mac.size());
    return zncrypto::hmacSha256(macKey, signedBytes);
}

bool randomBytes(char* out, size_t length) {
    while (length) {
        const ssize_t n = getrandom(out, length, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out += n;
        length -= size_t(n);
    }
    return true;
}

// The compression library, loaded when a protected file is first read or
// written: most sessions never touch one, and a library loaded with the
// program costs every start-up its mapping and relocation. Null when it
// cannot be loaded (the codec then fails cleanly). Loaded once per process
// and kept.
struct Zlib {
    decltype(&::inflateInit_) inflateInit_;
    decltype(&::inflate) inflate;
    decltype(&::inflateEnd) inflateEnd;
    decltype(&::compress2) compress2;
    decltype(&::compressBound) compressBound;
};

template <typename Fn>
bool bind(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}

const Zlib* zlib() {
    static const Zlib* const loaded = []() -> const Zlib* {
        // The library's run-time name (its ABI has been stable under it).
        void* lib = dlopen("libz.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (!lib) return nullptr;
        static Zlib z;
        if (bind(lib, "inflateInit_", z.inflateInit_) && bind(lib, "inflate", z.inflate) &&
            bind(lib, "inflateEnd", z.inflateEnd) && bind(lib, "compress2", z.compress2) &&
            bind(lib, "compressBound", z.compressBound))
            return &z;
        dlclose(lib);
        return nullptr;
    }();
    return loaded;
}

// Inflates `compressed` into `text`, which must come out exactly `expected`
// bytes long; output is produced in chunks and stops past that length.
ZnProtectStatus inflateExactly(const Zlib& z, const std::string& compressed, size_t expected, std::string& text) {
    z_stream zs{};
    if (z.inflateInit_(&zs, ZLIB_VERSION, int(sizeof(z_stream))) != Z_OK) return ZnProtectStatus::Failed;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = uInt(compressed.size());
    constexpr size_t kChunk = 64 * 1024;
    char chunk[kChunk];
    ZnProtectStatus status = ZnProtectStatus::Ok;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = uInt(kChunk);
        const int rc = z.inflate(&zs, Z_NO_FLUSH);
        const size_t produced = kChunk - zs.avail_out;
        if (text.size() + produced > expected) {
            status = ZnProtectStatus::Corrupt;
            break;
        }
        text.append(chunk, produced);
        if (rc == Z_STREAM_END) {
            if (zs.avail_in != 0 || text.size() != expected) status = ZnProtectStatus::Corrupt;
            break;
        }
        if (rc != Z_OK || (produced == 0 && zs.avail_in == 0)) {
            status = ZnProtectStatus::Corrupt;
            break;
        }
    }
    z.inflateEnd(&zs);
    if (status != ZnProtectStatus::Ok) text.clear();
    return status;
}

}  // namespace

size_t znProtectSignatureLength(std::string_view file) {
    uint8_t version;
    return matchSignature(file, version);
}

std::string znProtectKey() {
    const char* value = std::getenv(kKeyVariable);
    return value && *value ? std::string(value) : std::string(kDefaultKey);
}

ZnProtectStatus znProtectDecode(std::string_view file, std::string& text, std::string_view key) {
    text.clear();
    uint8_t signatureVersion;
    const size_t sigLen = matchSignature(file, signatureVersion);
    if (!sigLen) return ZnProtectStatus::NotProtected;
    if (signatureVersion != 0 && signatureVersion != kVersion) return ZnProtectStatus::Unsupported;
    if (file.size() < sigLen + kHeaderSize + kTagSize) return ZnProtectStatus::Truncated;
    const char* header = file.data() + sigLen;
    if (uint8_t(header[0]) != kVersion || header[1] != 0) return ZnProtectStatus::Unsupported;
    const std::string_view salt(header + 2, kSaltSize);
    const uint64_t textLen = loadLe64(header + 2 + kSaltSize);
    const uint64_t cipherLen = loadLe64(header + 2 + kSaltSize + 8);
    const Zlib* z = zlib();
    if (!z) return ZnProtectStatus::Failed;
    if (textLen > kZnProtectMaxText || cipherLen > z->compressBound(uLong(kZnProtectMaxText)))
        return ZnProtectStatus::TooLarge;
    const size_t room = file.size() - sigLen - kHeaderSize - kTagSize;
    if (cipherLen > room) return ZnProtectStatus::Truncated;
    if (cipherLen < room) return ZnProtectStatus::Corrupt;

    const Keys keys = deriveKeys(key, salt);
    const size_t signedLen = file.size() - kTagSize;
    const zncrypto::Digest tag = tagOf(keys, file.substr(0, signedLen));
    if (!zncrypto::equalConstantTime(tag.data(), reinterpret_cast<const uint8_t*>(file.data() + signedLen), kTagSize))
        return ZnProtectStatus::BadTag;

    std::string compressed(file.substr(sigLen + kHeaderSize, size_t(cipherLen)));
    encipher(keys, compressed);
    return inflateExactly(*z, compressed, size_t(textLen), text);
}

ZnProtectStatus znProtectEncode(std::string_view text, std::string& file, std::string_view key) {
    file.clear();
    if (text.size() > kZnProtectMaxText) return ZnProtectStatus::TooLarge;
    const Zlib* z = zlib();
    if (!z) return ZnProtectStatus::Failed;
    uLongf compressedLen = z->compressBound(uLong(text.size()));
    std::string compressed(compressedLen, '\0');
    if (z->compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedLen,
                  reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), Z_BEST_COMPRESSION) != Z_OK)
        return ZnProtectStatus::Failed;
    compressed.resize(compressedLen);

    char salt[kSaltSize];
    if (!randomBytes(salt, sizeof salt)) return ZnProtectStatus::Failed;
    const Keys keys = deriveKeys(key, std::string_view(salt, sizeof salt));
    encipher(keys, compressed);

    std::string out = productLine(kProductName) + kEndOfText;
    out += char(kVersion);
    out += '\0';
    out.append(salt, sizeof salt);
    appendLe64(out, text.size());
    appendLe64(out, compressed.size());
    out += compressed;
    const zncrypto::Digest tag = tagOf(keys, out);
    out.append(reinterpret_cast<const char*>(tag.data()), tag.size());
    file = std::move(out);
    return ZnProtectStatus::Ok;
}

namespace {
// The catalogue's texts, indexed as the engine's message ids are. This
// library is shared with the console and does not link the engine, so it
// reads the catalogue file itself.
struct Catalogue {
    enum Id : int {
#define ZN_MESSAGE(name, msg) name,
#include "znlsperrors.def"
#undef ZN_MESSAGE
    };
    static constexpr const char* kTexts[] = {
#define ZN_MESSAGE(name, msg) msg,
#include "znlsperrors.def"
#undef ZN_MESSAGE
    };
};
}  // namespace

const char* znProtectStatusText(ZnProtectStatus status) {
    switch (status) {
    case ZnProtectStatus::Ok: return "";
    case ZnProtectStatus::NotProtected: return Catalogue::kTexts[Catalogue::MSG_PROTECT_NOT_PROTECTED];
    case ZnProtectStatus::Truncated: return Catalogue::kTexts[Catalogue::MSG_PROTECT_TRUNCATED];
    case ZnProtectStatus::Unsupported: return Catalogue::kTexts[Catalogue::MSG_PROTECT_UNSUPPORTED];
    case ZnProtectStatus::BadTag: return Catalogue::kTexts[Catalogue::MSG_PROTECT_BAD_TAG];
    case ZnProtectStatus::Corrupt: return Catalogue::kTexts[Catalogue::MSG_PROTECT_CORRUPT];
    case ZnProtectStatus::TooLarge: return Catalogue::kTexts[Catalogue::MSG_PROTECT_TOO_LARGE];
    case ZnProtectStatus::Failed: return Catalogue::kTexts[Catalogue::MSG_PROTECT_FAILED];
    }
    return "";
}
