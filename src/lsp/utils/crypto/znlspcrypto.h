// The cryptographic primitives of protected source files: SHA-256,
// HMAC-SHA-256 and the ChaCha20 stream cipher. Self-contained (no engine
// types), so that the console can use them too: the protect command and the
// batch runner's content hashes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zncrypto {

using Digest = std::array<uint8_t, 32>;

// Incremental SHA-256.
class Sha256 {
public:
    Sha256();
    void update(const void* data, size_t length);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    Digest finish();

private:
    void block(const uint8_t* p);
    uint32_t m_h[8];
    uint8_t m_buf[64];
    size_t m_bufLen = 0;
    uint64_t m_total = 0;
};

Digest sha256(std::string_view bytes);

// Incremental HMAC-SHA-256 with a key of any length.
class HmacSha256 {
public:
    explicit HmacSha256(std::string_view key);
    void update(const void* data, size_t length) { m_inner.update(data, length); }
    void update(std::string_view bytes) { m_inner.update(bytes); }
    Digest finish();

private:
    Sha256 m_inner;
    uint8_t m_outerPad[64];
};

Digest hmacSha256(std::string_view key, std::string_view message);

// Compares two byte ranges in time that does not depend on where they differ.
bool equalConstantTime(const uint8_t* a, const uint8_t* b, size_t length);

// XORs `length` bytes at `data` with the ChaCha20 keystream of a 32-byte key
// and a 12-byte nonce, starting at block `counter` (the 20-round cipher with
// a 32-bit block counter).
void chacha20Xor(const uint8_t key[32], const uint8_t nonce[12], uint32_t counter, uint8_t* data, size_t length);

}  // namespace zncrypto
