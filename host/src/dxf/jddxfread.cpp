// Reading ASCII drawing files into sections of records.
#include "jddxf.h"
#include "jddxftext.h"

#include "jdstring.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <iterator>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A group as it stands in the file: the code and the raw value line.
struct RawTag {
    int code = 0;
    // The value views into the caller's buffer, so it is valid only while that buffer lives.
    std::string_view value;
    size_t line = 0;   // line of the code; the value is on the next one
};

// Thrown inside the reader only; turned into JdDxfError at its entry.
struct ReadFault {
    // This is the line reported to the user: the code line, or the one after it for value faults.
    size_t line;
    std::wstring message;
};

std::wstring widen(std::string_view s) {
    // Quoted file text in messages: cut long values, bytes shown as Latin-1.
    std::wstring w;
    const size_t n = std::min<size_t>(s.size(), 40);
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // For example, a 50-byte value shows its first 40 bytes followed by "..."; bytes below
        // 0x20 appear as '?'.
        w.push_back(c < 0x20 ? L'?' : static_cast<wchar_t>(c));
    }
    if (s.size() > n) w += L"...";
    return w;
}

// Only spaces and tabs are removed; the line reader has already stripped a trailing CR.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The lines of the buffer, each without its LF or CRLF, and the groups they
// form, with one group of look-ahead.
class Tagger {
public:
    // The tagger only points into the buffer; it neither copies nor owns it.
    Tagger(const char* data, size_t size) : m_p(data), m_end(data + size) {}

    size_t line() const { return m_line; }

    // The next group; false at the end of the text (a code without a value
    // is a fault).
    bool next(RawTag& tag) {
        // A group taken by peek is handed out here first, so peek followed by next yields the same
        // group.
        if (m_hasPeek) {
            tag = m_peek;
            m_hasPeek = false;
            return true;
        }
        // The loop repeats only to pass over comment groups.
        for (;;) {
            std::string_view codeLine;
            if (!nextLine(codeLine)) return false;
            tag.line = m_line;
            const std::string_view c = trim(codeLine);
            int code = 0;
            const auto [ptr, ec] = std::from_chars(c.data(), c.data() + c.size(), code);
            // std::from_chars takes no leading '+', so "+10" is refused, as are "10x" and a blank
            // line.
            if (c.empty() || ec != std::errc() || ptr != c.data() + c.size())
                throw ReadFault{m_line, L"group code \"" + widen(codeLine) + L"\" is not a number"};
            if (!nextLine(tag.value))
                throw ReadFault{m_line, L"group code " + std::to_wstring(code) +
                                            L" has no value: the file ends after it"};
            tag.code = code;
            // Comments must be skipped before classifying, because jdDxfCodeSlot gives None for
            // 999 and that would raise the fault below.
            if (code == 999) continue;   // comments
            if (jdDxfCodeSlot(code) == JdRbSlot::None)
                throw ReadFault{tag.line, L"unknown group code " + std::to_wstring(code)};
            return true;
        }
    }

    bool peek(RawTag& tag) {
        if (!m_hasPeek) {
            // At the end of the text nothing is buffered and false is returned.
            if (!next(m_peek)) return false;
            m_hasPeek = true;
        }
        tag = m_peek;
        return true;
    }

    // This discards the group buffered by a successful peek, so the next call to next reads on
    // from the file.
    void skipPeeked() { m_hasPeek = false; }

private:
    bool nextLine(std::string_view& out) {
        if (m_p >= m_end) return false;
        const char* nl = static_cast<const char*>(std::memchr(m_p, '\n', size_t(m_end - m_p)));
        const char* stop = nl ? nl : m_end;
        // The count rises before the length test, so a too-long line is reported by its own
        // number.
        ++m_line;
        // The length measured includes a CR before the LF.
        if (size_t(stop - m_p) > kJdDxfMaxLine)
            throw ReadFault{m_line, L"line longer than " + std::to_wstring(kJdDxfMaxLine) + L" bytes"};
        const char* e = stop;
        // Only one CR is dropped, so "\r\r\n" keeps one CR in the line.
        if (e > m_p && e[-1] == '\r') --e;
        out = std::string_view(m_p, size_t(e - m_p));
        // A final LF leaves m_p at m_end, so a trailing newline yields no extra empty line.
        m_p = nl ? nl + 1 : m_end;
        return true;
    }

    const char* m_p;
    const char* m_end;
    size_t m_line = 0;
    RawTag m_peek;
    bool m_hasPeek = false;
};

// An empty string passes, so an empty handle value is accepted.
bool isHex(std::string_view s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

double parseReal(const RawTag& t, std::string_view raw) {
    std::string_view s = trim(raw);
    // The '+' is removed because std::from_chars does not accept it.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The isfinite test rejects "inf" and "nan", which std::from_chars would parse.
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v))
        throw ReadFault{t.line + 1, L"value \"" + widen(raw) + L"\" of group code " + std::to_wstring(t.code) +
                                        L" is not a number"};
    return v;
}

int64_t parseInteger(const RawTag& t, JdRbSlot slot) {
    std::string_view s = trim(t.value);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The fallback to a double lets "1.0" become 1, while "1.5" or "1e20" is a fault. The 9.0e15
    // bound keeps the cast to int64_t within range.
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) {
        // Some writers put integral reals ("1.0") into integer groups.
        double d = 0;
        const auto [dp, dec] = std::from_chars(s.data(), s.data() + s.size(), d);
        if (s.empty() || dec != std::errc() || dp != s.data() + s.size() || d != std::floor(d) ||
            std::fabs(d) > 9.0e15)
            throw ReadFault{t.line + 1, L"value \"" + widen(t.value) + L"\" of group code " +
                                            std::to_wstring(t.code) + L" is not an integer"};
        v = static_cast<int64_t>(d);
    }
    // Shorts and longs also take their unsigned readings (flags written as
    // unsigned by some programs).
    int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    // Shorts accept -32768 to 65535, so both -1 and 65535 pass for the same flag.
    if (slot == JdRbSlot::Short) { lo = -32768; hi = 65535; }
    // Longs accept the signed 32-bit minimum up to 4294967295. Int64 values are checked only by
    // the parse itself.
    if (slot == JdRbSlot::Long) { lo = std::numeric_limits<int32_t>::min(); hi = 4294967295LL; }
    if (v < lo || v > hi)
        throw ReadFault{t.line + 1, L"value " + std::to_wstring(v) + L" of group code " + std::to_wstring(t.code) +
                                        L" is out of range"};
    return v;
}

class Reader {
public:
    Reader(const char* data, size_t size) : m_data(data), m_size(size), m_tags(data, size) {}

    void read(JdDxfDocument& doc) {
        // The encoding must be set before the first decodeText call, which decodes the section
        // name below.
        chooseEncoding();
        RawTag t;
        for (;;) {
            // Running out of groups before EOF is a fault, even when the last section was closed.
            if (!m_tags.next(t))
                throw ReadFault{m_tags.line(), L"the file ends without EOF"};
            if (t.code != 0)
                throw ReadFault{t.line, L"group code " + std::to_wstring(t.code) + L" outside of any section"};
            const std::string_view kw = trim(t.value);
            if (kw == "EOF") return;
            if (kw != "SECTION")
                throw ReadFault{t.line, L"\"" + widen(t.value) + L"\" where SECTION or EOF was expected"};
            RawTag nameTag;
            if (!m_tags.next(nameTag) || nameTag.code != 2)
                throw ReadFault{t.line, L"SECTION without its name (group 2)"};
            // The section is added before its body is read; on a fault jdDxfReadBuffer clears
            // every section.
            JdDxfSection& s = doc.sections.emplace_back();
            decodeText(trim(nameTag.value), s.name);
            s.kind = kindOf(s.name);
            // This is remembered only for the "without ENDSEC" message.
            m_sectionLine = t.line;
            switch (s.kind) {
            case JdDxfSectionKind::Header:
                if (m_sawHeader) throw ReadFault{t.line, L"a second HEADER section"};
                m_sawHeader = true;
                readHeader(s);
                break;
            case JdDxfSectionKind::Tables: readTables(s); break;
            case JdDxfSectionKind::Other: readRaw(s); break;
            // CLASSES, BLOCKS, ENTITIES and OBJECTS are all read as flat lists of records.
            default: readRecords(s, s.records, s.recordLines, false); break;
            }
        }
    }

private:
    // The match is exact and case-sensitive, so "header" is treated as Other and read raw.
    static JdDxfSectionKind kindOf(const std::wstring& name) {
        if (name == L"HEADER") return JdDxfSectionKind::Header;
        if (name == L"CLASSES") return JdDxfSectionKind::Classes;
        if (name == L"TABLES") return JdDxfSectionKind::Tables;
        if (name == L"BLOCKS") return JdDxfSectionKind::Blocks;
        if (name == L"ENTITIES") return JdDxfSectionKind::Entities;
        if (name == L"OBJECTS") return JdDxfSectionKind::Objects;
        return JdDxfSectionKind::Other;
    }

    // The version and code page come from the header, before any text of the
    // file is decoded: a look at the groups up to the first ENDSEC.
    void chooseEncoding() {
        // These views point into m_data, so they need no decoding and outlive the scan.
        std::string_view version, codePage;
        bool sawHeader = false;
        try {
            // A separate tagger keeps the main reader at the start of the text.
            Tagger scan(m_data, m_size);
            RawTag t, v;
            // The scan stops at the first ENDSEC of any section, or after 20000 groups.
            for (int n = 0; n < 20000 && scan.next(t); ++n) {
                if (t.code == 0 && trim(t.value) == "ENDSEC") break;
                if (t.code == 2 && trim(t.value) == "HEADER") sawHeader = true;
                if (t.code != 9) continue;
                const std::string_view name = trim(t.value);
                // The variable's value is simply the next group, whatever its code.
                if ((name == "$ACADVER" || name == "$DWGCODEPAGE") && scan.next(v))
                    (name == "$ACADVER" ? version : codePage) = trim(v.value);
            }
        } catch (const ReadFault&) {
            // The read itself reports it, at its place.
        }
        if (!version.empty()) {
            // The comparison is lexicographic: "AC1024" selects UTF-8, while "AC1015" uses the
            // code page, or ANSI_1252 when none is given.
            if (version >= std::string_view("AC1021"))
                m_text.setUtf8();
            else
                m_text.setCodePage(codePage.empty() ? std::string_view("ANSI_1252") : codePage);
        } else if (!sawHeader && jdDxfIsUtf8(std::string_view(m_data, m_size))) {
            m_text.setUtf8();
        } else {
            m_text.setCodePage(codePage.empty() ? std::string_view("ANSI_1252") : codePage);
        }
    }

    void decodeText(std::string_view raw, std::wstring& out) const { m_text.decode(raw, out); }

    // One group as a tag; a point takes its y and z groups from the file.
    void convert(const RawTag& t, JdDbTag& tag) {
        tag.code = t.code;
        if (jdDxfIsPointCode(t.code)) {
            tag.slot = JdRbSlot::Point;
            tag.point[0] = parseReal(t, t.value);
            RawTag y;
            // The y group must follow at once with the code plus 10. For example, 10 pairs with 20
            // and 30, and 1010 with 1020 and 1030.
            if (!m_tags.next(y) || y.code != t.code + 10)
                throw ReadFault{t.line, L"group " + std::to_wstring(t.code) + L" (x) without its y group " +
                                            std::to_wstring(t.code + 10)};
            tag.point[1] = parseReal(y, y.value);
            RawTag z;
            // z is optional. A following group with another code stays buffered for the next read.
            if (m_tags.peek(z) && z.code == t.code + 20) {
                m_tags.skipPeeked();
                tag.point[2] = parseReal(z, z.value);
                tag.dims = 3;
            } else {
                tag.point[2] = 0.0;
                tag.dims = 2;
            }
            return;
        }
        tag.slot = jdDxfCodeSlot(t.code);
        // Dimension styles hold the arrow block's name in group 5 (their
        // handle is group 105).
        if (t.code == 5 && m_inDimStyle) tag.slot = JdRbSlot::String;
        switch (tag.slot) {
        case JdRbSlot::Real: tag.real = parseReal(t, t.value); break;
        case JdRbSlot::Short:
        case JdRbSlot::Long:
        case JdRbSlot::Int64: tag.integer = parseInteger(t, tag.slot); break;
        case JdRbSlot::Handle:
        case JdRbSlot::Name:
        case JdRbSlot::Binary: {
            const std::string_view hex = trim(t.value);
            // Handles and names allow at most 16 hex digits, while binary data has no length
            // limit.
            if (!isHex(hex) || (tag.slot != JdRbSlot::Binary && hex.size() > 16))
                throw ReadFault{t.line + 1, L"value \"" + widen(t.value) + L"\" of group code " +
                                                std::to_wstring(t.code) + L" is not hexadecimal"};
            tag.text.assign(hex.begin(), hex.end());
            // Lower-case digits a to f are raised to upper case (subtract 32), so "1a" is stored
            // as "1A".
            for (wchar_t& c : tag.text)
                if (c >= L'a' && c <= L'f') c = static_cast<wchar_t>(c - 32);
            break;
        }
        default:
            decodeText(t.value, tag.text);
            // Carets are decoded after the character set, so a "^J" in the file becomes a line
            // feed in the wide text.
            decodeCarets(tag.text);
            break;
        }
    }

    // Text values hold control characters in caret form ("^J" a line feed,
    // "^ " a caret itself), as the writer puts them; a caret before any
    // other character stays as it is.
    static void decodeCarets(std::wstring& text) {
        size_t at = text.find(L'^');
        if (at == std::wstring::npos) return;
        // The text before the first caret is copied unchanged.
        std::wstring out(text, 0, at);
        for (size_t i = at; i < text.size(); ++i) {
            const wchar_t c = text[i];
            const wchar_t next = i + 1 < text.size() ? text[i + 1] : 0;
            if (c == L'^' && next == L' ') {
                out += L'^';
                ++i;
            } else if (c == L'^' && next >= L'@' && next <= L'_') {
                // '@' to '_' map to the codes 0 to 31; for example, "A^JB" becomes 'A', LF, 'B',
                // while "^a" stays as written.
                out += static_cast<wchar_t>(next - L'@');
                ++i;
            } else {
                out += c;
            }
        }
        text.swap(out);
    }

    [[noreturn]] void unclosed(const JdDxfSection& s) {
        // The line reported is the last one read, which is the end of the file.
        throw ReadFault{m_tags.line(), L"the file ends inside section " + s.name + L" (opened at line " +
                                           std::to_wstring(m_sectionLine) + L"), without ENDSEC"};
    }

    void readHeader(JdDxfSection& s) {
        RawTag t;
        for (;;) {
            if (!m_tags.next(t)) unclosed(s);
            if (t.code == 0) {
                if (trim(t.value) == "ENDSEC") return;
                throw ReadFault{t.line, L"\"" + widen(t.value) + L"\" inside the HEADER section"};
            }
            if (t.code == 9) {
                // Every 9 group starts a new variable. A repeated name adds a second entry, which
                // headerVar never returns.
                JdDxfHeaderVar& v = s.vars.emplace_back();
                decodeText(trim(t.value), v.name);
                continue;
            }
            if (s.vars.empty())
                throw ReadFault{t.line, L"group code " + std::to_wstring(t.code) + L" before the first header variable"};
            // A point value also consumes its y and z groups here.
            convert(t, s.vars.back().tags.emplace_back());
        }
    }

    // Records of a section (or of a table when `inTable`) up to ENDSEC
    // (ENDTAB); the closing group is consumed. A record's tags gather in a
    // scratch list and move into one allocation of the exact size.
    void readRecords(JdDxfSection& s, std::vector<JdDbTags>& records, std::vector<size_t>& lines, bool inTable) {
        RawTag t;
        bool started = false;
        // m_scratch is shared by every call and keeps its capacity between records.
        m_scratch.clear();
        auto finish = [&] {
            // No record is added until a 0 group has started one, so an empty section yields no
            // records.
            if (started)
                records.emplace_back(std::make_move_iterator(m_scratch.begin()), std::make_move_iterator(m_scratch.end()));
            m_scratch.clear();
        };
        for (;;) {
            if (!m_tags.next(t)) unclosed(s);
            if (t.code == 0) {
                const std::string_view kw = trim(t.value);
                if ((inTable && kw == "ENDTAB") || (!inTable && kw == "ENDSEC")) {
                    finish();
                    return;
                }
                // Inside a table, ENDSEC means ENDTAB was left out.
                if (kw == "ENDSEC") throw ReadFault{t.line, L"ENDSEC inside a table: ENDTAB is missing"};
                if (kw == "SECTION" || kw == "EOF" || (inTable && kw == "TABLE"))
                    throw ReadFault{t.line, L"\"" + std::wstring(kw.begin(), kw.end()) + L"\" inside section " +
                                                s.name + L": " + (inTable ? L"ENDTAB" : L"ENDSEC") + L" is missing"};
                // The fault names the value line, the one that is empty.
                if (kw.empty()) throw ReadFault{t.line + 1, L"a record without a type (empty group 0)"};
                finish();
                started = true;
                // Lines are added when a record starts and records when it ends, so lines[i]
                // belongs to records[i].
                lines.push_back(t.line);
                // The flag holds for every group of this record until the next 0 group.
                m_inDimStyle = kw == "DIMSTYLE";
                // Structural keywords compare trimmed; the type is kept so.
                JdDbTag& type = m_scratch.emplace_back();
                type.code = 0;
                type.slot = JdRbSlot::String;
                decodeText(kw, type.text);
                continue;
            }
            if (!started)
                throw ReadFault{t.line, L"group code " + std::to_wstring(t.code) + L" before the first record of section " + s.name};
            convert(t, m_scratch.emplace_back());
        }
    }

    void readTables(JdDxfSection& s) {
        RawTag t;
        for (;;) {
            if (!m_tags.next(t)) unclosed(s);
            // A group with a non-zero code gets an empty keyword, so it fails the TABLE check with
            // its own message.
            const std::string_view kw = t.code == 0 ? trim(t.value) : std::string_view();
            if (kw == "ENDSEC") return;
            if (kw != "TABLE")
                throw ReadFault{t.line, t.code == 0 ? L"\"" + widen(t.value) + L"\" where TABLE was expected"
                                                    : L"group code " + std::to_wstring(t.code) + L" outside of any table"};
            JdDxfTable& table = s.tables.emplace_back();
            table.headLine = t.line;
            // The head begins with a TABLE tag built from a literal, not from the decoded file
            // text.
            table.head.push_back(JdDbTag::str(0, L"TABLE"));
            RawTag h;
            // Peeking leaves the first 0 group of the table for readRecords to take.
            while (m_tags.peek(h) && h.code != 0) {
                m_tags.skipPeeked();
                convert(h, table.head.emplace_back());
            }
            readRecords(s, table.records, table.recordLines, true);
            // The flag is cleared so a DIMSTYLE record that ends the table does not carry into the
            // next one.
            m_inDimStyle = false;
        }
    }

    void readRaw(JdDxfSection& s) {
        RawTag t;
        for (;;) {
            if (!m_tags.next(t)) unclosed(s);
            if (t.code == 0) {
                const std::string_view kw = trim(t.value);
                if (kw == "ENDSEC") return;
                if (kw == "SECTION" || kw == "EOF")
                    throw ReadFault{t.line, L"\"" + std::wstring(kw.begin(), kw.end()) + L"\" inside section " +
                                                s.name + L": ENDSEC is missing"};
            }
            // Every group is kept in one flat list, including 0 groups other than ENDSEC.
            convert(t, s.raw.emplace_back());
        }
    }

    const char* m_data;
    size_t m_size;
    Tagger m_tags;
    JdDxfTextDecoder m_text;
    size_t m_sectionLine = 0;
    bool m_sawHeader = false;
    bool m_inDimStyle = false;
    JdDbTags m_scratch;
};

}  // namespace

bool jdDxfReadBuffer(const char* data, size_t size, const std::wstring& name, JdDxfDocument& doc,
                     JdDxfError& error) {
    doc.sections.clear();
    // The document and error are reset first, so every failure path reports under the given name.
    error = JdDxfError{name, 0, {}};
    // The binary form starts with a sentinel whose bytes 8-21 are these.
    static const char kBinarySentinel[] = "Binary DXF\r\n\x1a";
    // The binary sentinel is checked before the size limit. memcmp covers bytes 8 to 20, and byte
    // 21 must be zero.
    if (size >= 22 && std::memcmp(data + 8, kBinarySentinel, sizeof kBinarySentinel - 1) == 0 && data[21] == 0) {
        error.message = L"binary drawing files are not supported: save it as ASCII DXF";
        return false;
    }
    if (size > kJdDxfMaxFile) {
        error.message = L"the file is larger than " + std::to_wstring(kJdDxfMaxFile >> 20) + L" MB";
        return false;
    }
    // A UTF-8 byte-order mark is dropped so the first code line parses as a number.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    try {
        Reader(data, size).read(doc);
        return true;
    } catch (const ReadFault& f) {
        error.line = f.line;
        error.message = f.message;
    } catch (const std::bad_alloc&) {
        error.message = L"not enough memory to read the file";
    }
    // On failure, sections read so far are dropped and their memory is released.
    doc.sections.clear();
    doc.sections.shrink_to_fit();
    return false;
}

bool jdDxfReadFile(const std::wstring& path, JdDxfDocument& doc, JdDxfError& error) {
    doc.sections.clear();
    error = JdDxfError{path, 0, {}};
    // The wide path is converted to UTF-8 for the POSIX open call.
    const std::string name = JdString(path.c_str()).toUtf8();
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error.message = L"cannot open the file: " + JdString::fromUtf8(std::strerror(errno)).str();
        return false;
    }
    struct stat st {};
    std::string content;
    // When fstat fails, ok stays false and the result is "cannot read the file".
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        ::close(fd);
        error.message = L"not a regular file";
        return false;
    }
    if (ok && size_t(st.st_size) > kJdDxfMaxFile) {
        ::close(fd);
        error.message = L"the file is larger than " + std::to_wstring(kJdDxfMaxFile >> 20) + L" MB";
        return false;
    }
    // Read, not mapped: a file cut short by another program while mapped
    // would end the host with SIGBUS.
    if (ok) {
        content.resize(size_t(st.st_size));
        size_t got = 0;
        // The loop retries after EINTR and keeps going after short reads. An early end of file
        // stops it, leaving ok false.
        while (got < content.size()) {
            const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        ok = got == content.size();
    }
    ::close(fd);
    if (!ok) {
        error.message = L"cannot read the file";
        return false;
    }
    // Only st_size bytes are parsed, so data appended after fstat is ignored.
    return jdDxfReadBuffer(content.data(), content.size(), path, doc, error);
}
