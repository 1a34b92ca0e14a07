// The batch runner's JSON (see json.h).
#include "json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0.
size_t utf8Length(const std::string& s, size_t i) {
    // Returns 1 for ASCII. For a lead byte it sets the sequence length, the smallest code point
    // that length may carry, and the payload bits, then folds in six bits per continuation byte.
    // For C3 A9, cp starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80,
    // so the result is 2.
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned min;
    unsigned cp;
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) n = 2, min = 0x80, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) n = 3, min = 0x800, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) n = 4, min = 0x10000, cp = b & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF, and the
    // UTF-16 surrogate range, so only well-formed scalar values count as valid.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Encodes cp as one to four UTF-8 bytes; for example, 0xE9 becomes C3 A9. The caller chooses cp,
// so values are not range-checked here.
void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A recursive-descent reader over a borrowed string, so the text must outlive the parser. m_i is
// the single cursor that every step advances.
class Parser {
public:
    explicit Parser(const std::string& t) : m_t(t) {}

    // Succeeds only when one value is followed by nothing but blanks, so a torn or doubled line
    // fails.
    bool document(JsonValue& v) {
        if (!value(v, 0)) return false;
        blanks();
        return m_i == m_t.size();
    }

private:
    static constexpr int kMaxDepth = 64;

    void blanks() {
        while (m_i < m_t.size() && (m_t[m_i] == ' ' || m_t[m_i] == '\t' || m_t[m_i] == '\r' || m_t[m_i] == '\n')) ++m_i;
    }
    bool literal(const char* word) {
        const std::string w(word);
        // Compares at most w.size() characters from m_i, so a word cut off by the end of the text
        // simply fails to match.
        if (m_t.compare(m_i, w.size(), w) != 0) return false;
        m_i += w.size();
        return true;
    }
    // Reads exactly four hex digits of either case; fewer than four remaining characters, or any
    // non-digit, fails.
    bool hex4(unsigned& cp) {
        if (m_i + 4 > m_t.size()) return false;
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_t[m_i++];
            cp <<= 4;
            if (c >= '0' && c <= '9') cp |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') cp |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') cp |= unsigned(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    bool string(std::string& out) {
        if (m_i >= m_t.size() || m_t[m_i] != '"') return false;
        ++m_i;
        while (m_i < m_t.size()) {
            const char c = m_t[m_i++];
            if (c == '"') return true;
            // Raw control bytes inside a string are invalid JSON. Bytes from 0x80 upward are
            // copied unchanged, so multi-byte UTF-8 passes through.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_i >= m_t.size()) return false;
            const char e = m_t[m_i++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp;
                if (!hex4(cp)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF && m_t.compare(m_i, 2, "\\u") == 0) {
                    m_i += 2;
                    unsigned low;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    bool value(JsonValue& v, int depth) {
        // Bounds recursion: values nested at depth 0 to 64 are read, and a 65th level fails the
        // whole parse.
        if (depth > kMaxDepth) return false;
        blanks();
        // start is taken after the leading blanks, so raw holds the value's own text without
        // surrounding whitespace.
        const size_t start = m_i;
        if (m_i >= m_t.size()) return false;
        const char c = m_t[m_i];
        bool ok;
        if (c == '{') ok = object(v, depth);
        else if (c == '[') ok = array(v, depth);
        else if (c == '"') v.kind = JsonValue::String, ok = string(v.string);
        else if (literal("true")) v.kind = JsonValue::Bool, v.boolean = true, ok = true;
        else if (literal("false")) v.kind = JsonValue::Bool, ok = true;
        else if (literal("null")) v.kind = JsonValue::Null, ok = true;
        else ok = number(v);
        if (ok) v.raw = m_t.substr(start, m_i - start);
        return ok;
    }
    bool number(JsonValue& v) {
        const char* begin = m_t.c_str() + m_i;
        char* end = nullptr;
        v.number = std::strtod(begin, &end);
        // strtod must consume at least one character, and infinities or NaN are refused because
        // JSON cannot hold them.
        if (end == begin || !std::isfinite(v.number)) return false;
        m_i += size_t(end - begin);
        v.kind = JsonValue::Number;
        return true;
    }
    bool object(JsonValue& v, int depth) {
        v.kind = JsonValue::Object;
        ++m_i;
        blanks();
        if (m_i < m_t.size() && m_t[m_i] == '}') return ++m_i, true;
        for (;;) {
            blanks();
            std::string key;
            if (!string(key)) return false;
            blanks();
            if (m_i >= m_t.size() || m_t[m_i++] != ':') return false;
            auto member = std::make_shared<JsonValue>();
            if (!value(*member, depth + 1)) return false;
            // A repeated key replaces the earlier member, so the last occurrence wins.
            v.members[key] = member;
            blanks();
            if (m_i >= m_t.size()) return false;
            const char c = m_t[m_i++];
            if (c == '}') return true;
            if (c != ',') return false;
        }
    }
    bool array(JsonValue& v, int depth) {
        v.kind = JsonValue::Array;
        ++m_i;
        blanks();
        if (m_i < m_t.size() && m_t[m_i] == ']') return ++m_i, true;
        for (;;) {
            // Each element is parsed only to validate it and move past it; arrays keep no items,
            // only their kind and raw text.
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            blanks();
            if (m_i >= m_t.size()) return false;
            const char c = m_t[m_i++];
            if (c == ']') return true;
            if (c != ',') return false;
        }
    }

    const std::string& m_t;
    size_t m_i = 0;
};

}  // namespace

// Bytes of 0x80 and above are checked as whole UTF-8 sequences. A byte that does not start a valid
// sequence becomes the three bytes of U+FFFD, and scanning resumes at the very next byte.
std::string jsonQuote(const std::string& s) {
    std::string out = "\"";
    out.reserve(s.size() + 2);
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80) {
            const size_t n = utf8Length(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(s, i, n);
                i += n;
            }
            continue;
        }
        switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", b);
                out += buf;
            } else {
                out += char(b);
            }
        }
        ++i;
    }
    out += '"';
    return out;
}

// Inserts ", " before every member except the first. Keys are not checked for repeats.
void JsonObject::key(const std::string& k) {
    if (!m_body.empty()) m_body += ", ";
    m_body += jsonQuote(k);
    m_body += ": ";
}

JsonObject& JsonObject::str(const std::string& k, const std::string& value) {
    key(k);
    m_body += jsonQuote(value);
    return *this;
}

JsonObject& JsonObject::num(const std::string& k, double value) {
    key(k);
    char buf[32];
    // Writes three decimals (1.23456 is written as 1.235). A non-finite value is written as 0.000
    // so the line stays valid JSON.
    std::snprintf(buf, sizeof buf, "%.3f", std::isfinite(value) ? value : 0.0);
    m_body += buf;
    return *this;
}

JsonObject& JsonObject::integer(const std::string& k, long long value) {
    key(k);
    m_body += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::boolean(const std::string& k, bool value) {
    key(k);
    m_body += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::null(const std::string& k) {
    key(k);
    m_body += "null";
    return *this;
}

JsonObject& JsonObject::object(const std::string& k, const JsonObject& value) { return raw(k, value.text()); }

// The text is inserted as given, with no check that it is valid JSON.
JsonObject& JsonObject::raw(const std::string& k, const std::string& json) {
    key(k);
    m_body += json;
    return *this;
}

const JsonValue* JsonValue::get(const std::string& key) const {
    auto it = members.find(key);
    // The pointer is owned by the member's shared_ptr, so it is valid only while this value lives.
    return it == members.end() ? nullptr : it->second.get();
}

std::string JsonValue::getString(const std::string& key) const {
    const JsonValue* v = get(key);
    return v && v->kind == String ? v->string : std::string();
}

bool jsonParse(const std::string& text, JsonValue& out) {
    // The output is reset first, so no members from an earlier parse survive. After a failure it
    // may hold a partly read value.
    out = JsonValue{};
    return Parser(text).document(out);
}
