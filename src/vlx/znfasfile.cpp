// The framing of module files: the header, the two counted streams, the key
// bytes and the trailer, and the enciphering of the streams.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "znfas.h"

namespace {

const char kHeader[] = "\r\nFAS4-FILE ; Do not change it!\r\n";
const char kTrailer[] = "$;A11/2/08";
constexpr size_t kHeaderLength = sizeof kHeader - 1;    // 33
constexpr size_t kTrailerLength = sizeof kTrailer - 1;  // 10
constexpr size_t kKeyLength = 16;

uint64_t fnv1a(const std::string& bytes, uint64_t seed) {
    uint64_t h = seed;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

// The key stream of one stream: a xorshift generator seeded from the key
// bytes and the stream's number. It hides the code from a casual look; the
// key travels in the file.
void applyKeyStream(std::string& bytes, const std::string& key, unsigned streamNumber) {
    // The seed mixes the stream number into the hash of the key, so the code stream (0) and the
    // data stream (1) get different key streams from one key. Because the bytes are XORed, a
    // second call with the same key and number restores them; the reader deciphers this way.
    uint64_t state = fnv1a(key, 0xcbf29ce484222325ULL ^ (uint64_t(streamNumber + 1) * 0x9E3779B97F4A7C15ULL));
    // A zero state would stay zero under the shifts below and give an all-zero key stream.
    if (!state) state = 0x9E3779B97F4A7C15ULL;
    size_t i = 0;
    while (i < bytes.size()) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        uint64_t word = state * 0x2545F4914F6CDD1DULL;
        // Each generated word covers eight bytes, lowest byte first; a last, shorter group uses
        // only the low bytes of its word.
        for (int k = 0; k < 8 && i < bytes.size(); ++k, ++i) {
            bytes[i] = char(static_cast<unsigned char>(bytes[i]) ^ static_cast<unsigned char>(word));
            word >>= 8;
        }
    }
}

void appendCounts(std::string& out, size_t length, uint32_t count) {
    char buf[64];
    // For example, a length of 120 and a count of 3 give "120\r\n3 ", and the caller appends the
    // "$" that readCounts stops at.
    std::snprintf(buf, sizeof buf, "%zu\r\n%u ", length, count);
    out += buf;
}

// Reads the blank-separated decimal numbers of a stream line up to the "$"
// that ends it; false unless there are at least two, each within 32 bits.
bool readCounts(const std::string& in, size_t& pos, uint64_t& length, uint64_t& count) {
    std::vector<uint64_t> numbers;
    while (pos < in.size() && in[pos] != '$') {
        const char c = in[pos];
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            ++pos;
            continue;
        }
        // Any character other than a blank, a line end or a digit fails the line, so a "$" missing
        // before the stream's bytes is caught here or at the end check.
        if (c < '0' || c > '9') return false;
        uint64_t v = 0;
        while (pos < in.size() && in[pos] >= '0' && in[pos] <= '9') {
            v = v * 10 + uint64_t(in[pos] - '0');
            // Checked after every digit, so v never comes near overflowing 64 bits, and the later
            // casts to uint32_t lose nothing.
            if (v > 0xFFFFFFFFULL) return false;
            ++pos;
        }
        // A ninth number fails the line; numbers after the first two are read but not used.
        if (numbers.size() >= 8) return false;
        numbers.push_back(v);
    }
    if (pos >= in.size() || numbers.size() < 2) return false;
    ++pos;   // the "$"
    length = numbers[0];
    count = numbers[1];
    return true;
}

}  // namespace

std::string znFasWriteFile(const FasStreams& streams, bool plain) {
    std::string key(kKeyLength, '\0');
    std::string code = streams.code, data = streams.data;
    if (!plain) {
        // Derived from the plain streams: the same source gives the same file.
        const uint64_t a = fnv1a(code, 0x84222325cbf29ce4ULL) ^ fnv1a(data, 0x100000001b3ULL);
        const uint64_t b = fnv1a(data, 0xcbf29ce484222325ULL) * 31 + fnv1a(code, 0x5bd1e995ULL);
        for (size_t i = 0; i < 8; ++i) {
            key[i] = char((a >> (8 * i)) & 0xFF);
            key[8 + i] = char((b >> (8 * i)) & 0xFF);
        }
        // The reader deciphers only when some key byte is nonzero, so an enciphered file must
        // never carry an all-zero key.
        if (key == std::string(kKeyLength, '\0')) key[0] = 1;
        applyKeyStream(code, key, 0);
        applyKeyStream(data, key, 1);
    }
    // There is no "$" between the data stream and the key: the reader takes the key length byte
    // right after the counted data bytes.
    std::string out(kHeader, kHeaderLength);
    appendCounts(out, code.size(), streams.entryCount);
    out += '$';
    out += code;
    out += '$';
    appendCounts(out, data.size(), streams.nodeCount);
    out += '$';
    out += data;
    // The key length goes in a single byte, so the reader accepts keys of 0 to 255 bytes.
    out += char(kKeyLength);
    out += key;
    out.append(kTrailer, kTrailerLength);
    return out;
}

bool znFasLooksLikeModule(const std::string& bytes) {
    size_t pos = 0;
    while (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n')) ++pos;
    size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    return std::string_view(bytes).substr(pos, end - pos).find("FAS4-FILE") != std::string_view::npos;
}

bool znFasReadFile(const std::string& in, FasStreams& streams, std::string& why) {
    if (!znFasLooksLikeModule(in)) {
        why = "no module header";
        return false;
    }
    // Only CR and LF can come before the first line, so the first "FAS4-FILE" found is the one
    // znFasLooksLikeModule saw.
    size_t pos = in.find("FAS4-FILE");
    pos = in.find("\r\n", pos);
    if (pos == std::string::npos) {
        why = "header line not ended";
        return false;
    }
    pos += 2;
    uint64_t codeLength, entryCount, dataLength, nodeCount;
    if (!readCounts(in, pos, codeLength, entryCount)) {
        why = "bad code stream line";
        return false;
    }
    // The remaining size is compared rather than pos + length, so a huge length cannot wrap
    // around.
    if (codeLength > in.size() - pos) {
        why = "code stream cut short";
        return false;
    }
    streams.code.assign(in, pos, size_t(codeLength));
    pos += size_t(codeLength);
    if (pos >= in.size() || in[pos] != '$') {
        why = "code stream not ended";
        return false;
    }
    ++pos;
    if (!readCounts(in, pos, dataLength, nodeCount)) {
        why = "bad data stream line";
        return false;
    }
    if (dataLength > in.size() - pos) {
        why = "data stream cut short";
        return false;
    }
    streams.data.assign(in, pos, size_t(dataLength));
    pos += size_t(dataLength);
    if (pos >= in.size()) {
        why = "key missing";
        return false;
    }
    const size_t keyLength = static_cast<unsigned char>(in[pos++]);
    if (keyLength > in.size() - pos) {
        why = "key cut short";
        return false;
    }
    const std::string key = in.substr(pos, keyLength);
    pos += keyLength;
    // The trailer must end the file exactly; any bytes after it fail the read.
    if (in.size() - pos != kTrailerLength || in.compare(pos, kTrailerLength, kTrailer) != 0) {
        why = "bad trailer";
        return false;
    }
    // Plain files carry a key of zero bytes, so they are returned as stored.
    if (key.find_first_not_of('\0') != std::string::npos) {
        applyKeyStream(streams.code, key, 0);
        applyKeyStream(streams.data, key, 1);
    }
    streams.entryCount = uint32_t(entryCount);
    streams.nodeCount = uint32_t(nodeCount);
    return true;
}
