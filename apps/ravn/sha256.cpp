// Hex digests of files and texts (see sha256.h), over the protected-file
// codec's SHA-256.
#include "sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// Hashes a file's content with zncrypto::Sha256, reading it in 65536-byte chunks, and writes
// digests as lower-case hex, two digits per byte with the high nibble first; sha256File passes its
// finished digest to sha256Hex.
std::string sha256Hex(const zncrypto::Digest& digest) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(2 * digest.size());
    for (uint8_t b : digest) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

bool sha256File(const std::string& path, std::string& hex) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    zncrypto::Sha256 h;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // An interrupted read is retried; any other read error closes the descriptor and returns
        // false.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        h.update(buf, size_t(n));
    }
    ::close(fd);
    // `hex` is assigned only here, so on any failure the caller's value stays as it was.
    hex = sha256Hex(h.finish());
    return true;
}
