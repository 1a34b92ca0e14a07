// The opcodes of compiled modules (the table is in znfas.h) and the little
// readers and writers of their operands.
#pragma once

#include <cstdint>
#include <string>

enum FasOp : uint8_t {
    // Never in a file (refused there like any unknown byte): appended to
    // each entry's decoded code once verified, it ends the run, so the
    // interpreter's loop needs no end test.
    FAS_RETURN = 0x00,
    FAS_NIL = 0x01,
    FAS_T = 0x02,
    FAS_GETVAR = 0x03,
    FAS_SETVAR = 0x06,
    FAS_POP = 0x0A,
    FAS_DUP = 0x0C,
    FAS_DEFUN = 0x18,
    FAS_EVALNODE = 0x19,
    FAS_SPECIAL = 0x1C,
    FAS_BREAK = 0x21,
    FAS_JERRLIST = 0x22,
    FAS_NOT = 0x23,
    FAS_RPTINIT = 0x24,
    FAS_RPTSTEP = 0x25,
    FAS_FEINIT = 0x26,
    FAS_FENEXT = 0x27,
    FAS_LIST = 0x28,
    FAS_FEEND = 0x2B,
    FAS_CALL = 0x34,
    FAS_CALLSYM = 0x35,
    FAS_FUNCTION = 0x3A,
    FAS_CALLN = 0x51,
    FAS_JMP = 0x57,
    FAS_CONST = 0x5C,
    FAS_JNIL = 0x67,
    FAS_JTRUE = 0x68,
    FAS_JNILKEEP = 0x6A,
    // Never in a file either: made from verified code (see
    // znFasFuseCalls), a CALLSYM together with the pushes of its
    // arguments when each is a variable or a constant.
    FAS_CALLVARS = 0x80,
    // Likewise: SETVAR with the POP after it; GETVAR with the JNIL after it.
    FAS_SETVARPOP = 0x81,
    FAS_GETVARJNIL = 0x82,
};

// Node record tags of the data stream.
enum FasTag : uint8_t {
    FAS_TAG_NIL = 0,
    FAS_TAG_SHORT = 1,
    FAS_TAG_LONG = 2,
    FAS_TAG_INT64 = 3,
    FAS_TAG_REAL = 4,
    FAS_TAG_STRING = 5,
    FAS_TAG_CADSTRING = 6,
    FAS_TAG_SYMBOL = 7,
    FAS_TAG_LIST = 8,
    FAS_TAG_DOT = 9,
};

constexpr uint8_t kFasCodeVersion = 2;

// Little-endian writers.
inline void fasPut8(std::string& out, unsigned v) { out += char(v & 0xFF); }
inline void fasPut16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
inline void fasPut32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
inline void fasPut64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// A bounds-checked little-endian reader over a byte string: every read past
// the end fails (and keeps failing).
class FasCursor {
public:
    FasCursor(const std::string& bytes, size_t pos = 0, size_t end = std::string::npos)
        : m_p(reinterpret_cast<const unsigned char*>(bytes.data())), m_pos(pos),
          m_end(end == std::string::npos ? bytes.size() : end) {}
    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    size_t left() const { return m_ok ? m_end - m_pos : 0; }
    bool atEnd() const { return m_pos >= m_end; }
    uint64_t get(int bytes) {
        if (!m_ok || m_end - m_pos < size_t(bytes)) {
            m_ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(m_p[m_pos + i]) << (8 * i);
        m_pos += size_t(bytes);
        return v;
    }
    uint8_t u8() { return uint8_t(get(1)); }
    uint16_t u16() { return uint16_t(get(2)); }
    int16_t i16() { return int16_t(uint16_t(get(2))); }
    uint32_t u32() { return uint32_t(get(4)); }
    int32_t i32() { return int32_t(uint32_t(get(4))); }
    uint64_t u64() { return get(8); }
    // `n` bytes as a string; fails past the end.
    bool bytes(size_t n, std::string& out) {
        if (!m_ok || m_end - m_pos < n) {
            m_ok = false;
            return false;
        }
        out.assign(reinterpret_cast<const char*>(m_p + m_pos), n);
        m_pos += n;
        return true;
    }
    void fail() { m_ok = false; }
    void skip(size_t n) {
        if (!m_ok || m_end - m_pos < n) m_ok = false;
        else m_pos += n;
    }

private:
    const unsigned char* m_p;
    size_t m_pos;
    size_t m_end;
    bool m_ok = true;
};
