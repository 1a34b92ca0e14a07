// SHA-256 (FIPS 180-4), HMAC-SHA-256 (RFC 2104) and ChaCha20 (RFC 8439),
// written out plainly; the unit tests check them against the published
// test vectors.
#include "znlspcrypto.h"

#include <algorithm>
#include <cstring>

namespace zncrypto {

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t loadBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint32_t loadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// m_h starts at SHA-256's fixed initial hash words, while m_bufLen and m_total start at zero from
// their member initializers, so every object begins a fresh hash.
Sha256::Sha256()
    : m_h{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

// Compresses one whole 64-byte block into m_h; update and finish pass only full blocks, so no
// padding happens here.
void Sha256::block(const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = loadBe32(p + 4 * i);
    // Expands the 16 big-endian message words into the 64-word schedule, each new word mixing four
    // earlier ones.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4], f = m_h[5], g = m_h[6], h = m_h[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the working variables back into m_h chains this block onto all earlier ones.
    m_h[0] += a; m_h[1] += b; m_h[2] += c; m_h[3] += d;
    m_h[4] += e; m_h[5] += f; m_h[6] += g; m_h[7] += h;
}

// Keeps at most 63 bytes buffered. For example, with 10 bytes buffered, a 100-byte call copies 54
// to fill the buffer, hashes it, and buffers the remaining 46.
void Sha256::update(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_total += length;
    if (m_bufLen) {
        const size_t take = std::min(length, sizeof m_buf - m_bufLen);
        std::memcpy(m_buf + m_bufLen, p, take);
        m_bufLen += take;
        p += take;
        length -= take;
        // A still-partial buffer waits for later input, since block needs all 64 bytes.
        if (m_bufLen < sizeof m_buf) return;
        block(m_buf);
        m_bufLen = 0;
    }
    for (; length >= 64; p += 64, length -= 64) block(p);
    if (length) {
        std::memcpy(m_buf, p, length);
        m_bufLen = length;
    }
}

Digest Sha256::finish() {
    // bits is read before padding because the update calls below add their pad bytes to m_total
    // too.
    const uint64_t bits = m_total * 8;
    const uint8_t pad = 0x80;
    update(&pad, 1);
    const uint8_t zero = 0;
    while (m_bufLen != 56) update(&zero, 1);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (56 - 8 * i));
    update(len, 8);
    Digest out;
    // Each state word is written most significant byte first, giving the standard digest byte
    // order.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) out[size_t(4 * i + j)] = uint8_t(m_h[i] >> (24 - 8 * j));
    return out;
}

Digest sha256(std::string_view bytes) {
    Sha256 h;
    h.update(bytes);
    return h.finish();
}

// A key over 64 bytes is replaced by its 32-byte digest; a shorter or 64-byte key is copied as is.
// Either way the rest of k stays zero.
HmacSha256::HmacSha256(std::string_view key) {
    uint8_t k[64] = {};
    if (key.size() > 64) {
        const Digest d = sha256(key);
        std::memcpy(k, d.data(), d.size());
    } else {
        std::memcpy(k, key.data(), key.size());
    }
    uint8_t innerPad[64];
    for (int i = 0; i < 64; ++i) {
        innerPad[i] = uint8_t(k[i] ^ 0x36);
        m_outerPad[i] = uint8_t(k[i] ^ 0x5c);
    }
    // The inner hash already holds the key block XOR 0x36, so update feeds the message straight
    // after it; the outer pad waits for finish.
    m_inner.update(innerPad, sizeof innerPad);
}

// Produces SHA-256(outer pad || SHA-256(inner pad || message)).
Digest HmacSha256::finish() {
    const Digest inner = m_inner.finish();
    Sha256 outer;
    outer.update(m_outerPad, sizeof m_outerPad);
    outer.update(inner.data(), inner.size());
    return outer.finish();
}

Digest hmacSha256(std::string_view key, std::string_view message) {
    HmacSha256 h(key);
    h.update(message);
    return h.finish();
}

// ORs every byte difference with no early exit; a length of 0 gives true.
bool equalConstantTime(const uint8_t* a, const uint8_t* b, size_t length) {
    uint8_t diff = 0;
    for (size_t i = 0; i < length; ++i) diff = uint8_t(diff | (a[i] ^ b[i]));
    return diff == 0;
}

namespace {

inline void quarterRound(uint32_t* x, int a, int b, int c, int d) {
    x[a] += x[b]; x[d] = rotl(x[d] ^ x[a], 16);
    x[c] += x[d]; x[b] = rotl(x[b] ^ x[c], 12);
    x[a] += x[b]; x[d] = rotl(x[d] ^ x[a], 8);
    x[c] += x[d]; x[b] = rotl(x[b] ^ x[c], 7);
}

}  // namespace

// XOR with the keystream is its own inverse, so the same call enciphers and deciphers.
void chacha20Xor(const uint8_t key[32], const uint8_t nonce[12], uint32_t counter, uint8_t* data, size_t length) {
    uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; ++i) state[4 + i] = loadLe32(key + 4 * i);
    state[12] = counter;
    for (int i = 0; i < 3; ++i) state[13 + i] = loadLe32(nonce + 4 * i);
    while (length) {
        uint32_t x[16];
        std::memcpy(x, state, sizeof x);
        // Each pass does four column quarter rounds, then four diagonal ones; ten passes give the
        // 20 rounds.
        for (int round = 0; round < 10; ++round) {
            quarterRound(x, 0, 4, 8, 12);
            quarterRound(x, 1, 5, 9, 13);
            quarterRound(x, 2, 6, 10, 14);
            quarterRound(x, 3, 7, 11, 15);
            quarterRound(x, 0, 5, 10, 15);
            quarterRound(x, 1, 6, 11, 12);
            quarterRound(x, 2, 7, 8, 13);
            quarterRound(x, 3, 4, 9, 14);
        }
        uint8_t stream[64];
        for (int i = 0; i < 16; ++i) {
            // Adding the input state back to the mixed words gives the keystream, written little
            // endian.
            const uint32_t v = x[i] + state[i];
            for (int j = 0; j < 4; ++j) stream[4 * i + j] = uint8_t(v >> (8 * j));
        }
        // A final partial block uses only its first n keystream bytes. Each 64-byte block takes
        // the next counter value in state[12].
        const size_t n = length < 64 ? length : 64;
        for (size_t i = 0; i < n; ++i) data[i] ^= stream[i];
        data += n;
        length -= n;
        ++state[12];
    }
}

}  // namespace zncrypto
