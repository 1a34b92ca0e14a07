// SHA-256 (FIPS 180-4) for the batch runner's content hashes: a drawing's
// bytes and the program's, so that a re-run recognises work already done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
public:
    Sha256();
    void update(const void* data, size_t size);
    void update(const std::string& s) { update(s.data(), s.size()); }
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string hex();

private:
    void block(const unsigned char* p);
    uint32_t m_h[8];
    unsigned char m_buf[64];
    size_t m_used = 0;
    uint64_t m_bytes = 0;
};

// The hash of a file's content; false when it cannot be read.
bool sha256File(const std::string& path, std::string& hex);
