// Writing sections of records as ASCII drawing files (AC1027, UTF-8, CRLF),
// to memory or through a temporary file renamed into place.
#include "jddxf.h"
#include "jddxftext.h"

#include "jdatomicfile.h"
#include "jdstring.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// One mebibyte: file output is sent out once the buffer reaches this size at a line ending.
constexpr size_t kFlushAt = size_t(1) << 20;
// Written as $ACADVER whatever the header section holds.
const wchar_t* const kVersion = L"AC1027";

// Thrown by any writing step to abandon the whole document; both public functions catch it and
// report its message.
struct WriteFault {
    std::wstring message;
};

// Buffered output: into a string, or into a file descriptor in blocks.
class Out {
public:
    // Memory output: m_file stays null, so flush does nothing and everything stays in buffer.
    explicit Out(std::string& buffer) : m_buf(buffer) {}
    // File output: buffer is a scratch string that is sent to file in blocks.
    Out(std::string& buffer, jdhost::AtomicFile& file) : m_buf(buffer), m_file(&file) {}

    void code(int c) {
        char tmp[16];
        auto [end, ec] = std::to_chars(tmp, tmp + sizeof tmp, c);
        (void)ec;
        // Group codes are right-aligned in three columns: 0 becomes "  0", 10 becomes " 10", and
        // 1001 keeps its four digits.
        for (size_t w = size_t(end - tmp); w < 3; ++w) m_buf.push_back(' ');
        m_buf.append(tmp, end);
        eol();
    }
    void ascii(std::string_view s) {
        m_buf.append(s);
        eol();
    }
    void integer(int64_t v) {
        char tmp[24];
        auto [end, ec] = std::to_chars(tmp, tmp + sizeof tmp, v);
        (void)ec;
        m_buf.append(tmp, end);
        eol();
    }
    // The shortest text that reads back to the same double, always with a
    // decimal point or an exponent so that it reads as a real everywhere.
    void real(double v) {
        char tmp[40];
        auto [end, ec] = std::to_chars(tmp, tmp + sizeof tmp, v);
        (void)ec;
        const std::string_view s(tmp, size_t(end - tmp));
        m_buf.append(s);
        // to_chars of 2.0 gives "2", which becomes "2.0"; 0.5 and 1e+20 already hold a point or an
        // exponent.
        if (s.find_first_of(".e") == std::string_view::npos) m_buf.append(".0");
        eol();
    }
    void text(const std::wstring& s) {
        // The value is encoded first and then rescanned from start, so only this value is escaped.
        const size_t start = m_buf.size();
        jdDxfAppendUtf8(m_buf, s);
        // Control characters (a line break would split the value over two
        // lines) in caret form, and so a caret itself as "^ ".
        size_t i = start;
        while (i < m_buf.size() && static_cast<unsigned char>(m_buf[i]) >= 0x20 && m_buf[i] != '^') ++i;
        // Only the text from the first caret or control byte on is rebuilt; UTF-8 bytes at 0x80
        // and above pass unchanged. A line feed, 0x0A plus '@', becomes "^J".
        if (i < m_buf.size()) {
            const size_t first = i;
            std::string tail;
            for (; i < m_buf.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(m_buf[i]);
                if (c == '^') tail += "^ ";
                else if (c < 0x20) tail += {'^', static_cast<char>(c + '@')};
                else tail += static_cast<char>(c);
            }
            m_buf.resize(first);
            m_buf += tail;
        }
        eol();
    }

    // Sends the whole buffer to the file and empties it; a failed write becomes a WriteFault
    // carrying the file's message.
    void flush() {
        if (!m_file) return;
        std::wstring error;
        if (!m_file->write(m_buf, error)) throw WriteFault{error};
        m_buf.clear();
    }

private:
    void eol() {
        m_buf.append("\r\n", 2);
        // Checked only at line ends, so each block sent ends on a whole line; the buffer can pass
        // kFlushAt by one line.
        if (m_file && m_buf.size() >= kFlushAt) flush();
    }

    std::string& m_buf;
    jdhost::AtomicFile* m_file = nullptr;
};

bool textSlot(JdRbSlot s) {
    return s == JdRbSlot::String || s == JdRbSlot::Handle || s == JdRbSlot::Name || s == JdRbSlot::Binary;
}

// Names a slot for error messages only; every slot not listed counts as text.
const wchar_t* slotName(JdRbSlot s) {
    switch (s) {
    case JdRbSlot::Real: return L"real";
    case JdRbSlot::Point: return L"point";
    case JdRbSlot::Short: case JdRbSlot::Long: case JdRbSlot::Int64: return L"integer";
    case JdRbSlot::None: return L"empty";
    default: return L"text";
    }
}

void writeTag(Out& out, const JdDbTag& t) {
    // The tag's own slot must agree with the slot jdDxfCodeSlot gives the code; text slots stand
    // in for one another, and any integer slot fits any integer code.
    const JdRbSlot want = jdDxfCodeSlot(t.code);
    if (want == JdRbSlot::None)
        throw WriteFault{L"group code " + std::to_wstring(t.code) + L" cannot be written to a drawing file"};
    const bool fits = jdDxfIsPointCode(t.code) ? t.slot == JdRbSlot::Point
                      : textSlot(want)         ? textSlot(t.slot)
                      : want == JdRbSlot::Real ? t.slot == JdRbSlot::Real
                                               : (t.slot == JdRbSlot::Short || t.slot == JdRbSlot::Long ||
                                                  t.slot == JdRbSlot::Int64);
    if (!fits)
        throw WriteFault{L"group code " + std::to_wstring(t.code) + L" cannot hold a " + slotName(t.slot) +
                         L" value"};
    switch (want) {
    case JdRbSlot::Point:
        // A point writes its code and then code+10 and code+20 for y and z; a 2D point stops after
        // y. Code 10 gives groups 10, 20, 30.
        for (int i = 0; i < (t.dims == 2 ? 2 : 3); ++i) {
            if (!std::isfinite(t.point[i]))
                throw WriteFault{L"group code " + std::to_wstring(t.code + 10 * i) + L" holds no finite number"};
            out.code(t.code + 10 * i);
            out.real(t.point[i]);
        }
        return;
    case JdRbSlot::Real:
        if (!std::isfinite(t.real))
            throw WriteFault{L"group code " + std::to_wstring(t.code) + L" holds no finite number"};
        out.code(t.code);
        out.real(t.real);
        return;
    case JdRbSlot::Short:
    case JdRbSlot::Long:
    case JdRbSlot::Int64:
        out.code(t.code);
        out.integer(t.integer);
        return;
    case JdRbSlot::Handle:
    case JdRbSlot::Name:
    case JdRbSlot::Binary:
        // Text the reader found in a handle group (group 5 of a dimension
        // style) goes back as it came.
        if (t.code == 5 && t.slot == JdRbSlot::String) {
            out.code(t.code);
            out.text(t.text);
            return;
        }
        // Other handle, name and binary values must consist of hex digits in either case; an empty
        // value passes.
        for (wchar_t c : t.text)
            if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f')))
                throw WriteFault{L"group code " + std::to_wstring(t.code) + L" holds \"" + t.text +
                                 L"\", which is not hexadecimal"};
        // Valid hex falls through to the plain text writer.
        [[fallthrough]];
    default:
        out.code(t.code);
        out.text(t.text);
        return;
    }
}

void writeTags(Out& out, const JdDbTags& tags) {
    for (const JdDbTag& t : tags) writeTag(out, t);
}

void writeHeader(Out& out, const JdDxfSection* header) {
    out.code(0);
    out.ascii("SECTION");
    out.code(2);
    out.ascii("HEADER");
    // The version leads: readers choose the text encoding from it.
    out.code(9);
    out.ascii("$ACADVER");
    out.code(1);
    out.text(kVersion);
    if (header) {
        for (const JdDxfHeaderVar& v : header->vars) {
            // The version was already written first, so a $ACADVER in the section is dropped
            // rather than written twice.
            if (v.name == L"$ACADVER") continue;
            out.code(9);
            out.text(v.name);
            writeTags(out, v.tags);
        }
    }
    out.code(0);
    out.ascii("ENDSEC");
}

void writeDocument(Out& out, const JdDxfDocument& doc) {
    const JdDxfSection* header = nullptr;
    // The first HEADER section is used wherever it stands and is always written first; with no
    // header, the section still holds $ACADVER.
    for (const JdDxfSection& s : doc.sections)
        if (s.kind == JdDxfSectionKind::Header && !header) header = &s;
    writeHeader(out, header);
    for (const JdDxfSection& s : doc.sections) {
        if (&s == header) continue;
        // Any later HEADER section fails the whole write.
        if (s.kind == JdDxfSectionKind::Header)
            throw WriteFault{L"the drawing has a second HEADER section"};
        out.code(0);
        out.ascii("SECTION");
        out.code(2);
        out.text(s.name);
        switch (s.kind) {
        case JdDxfSectionKind::Tables:
            for (const JdDxfTable& t : s.tables) {
                // Each table's head must start with 0 TABLE; ENDTAB is written here after its
                // records.
                if (t.head.empty() || t.head.front().code != 0 || t.head.front().text != L"TABLE")
                    throw WriteFault{L"a table of the TABLES section does not begin with 0 TABLE"};
                writeTags(out, t.head);
                for (const JdDbTags& r : t.records) {
                    if (r.empty() || r.front().code != 0)
                        throw WriteFault{L"a record of a table does not begin with group 0"};
                    writeTags(out, r);
                }
                out.code(0);
                out.ascii("ENDTAB");
            }
            break;
        case JdDxfSectionKind::Other:
            // Sections of other kinds go out tag by tag as they are held.
            writeTags(out, s.raw);
            break;
        default: {
            auto put = [&](const JdDbTags& r) {
                if (r.empty() || r.front().code != 0)
                    throw WriteFault{L"a record of section " + s.name + L" does not begin with group 0"};
                writeTags(out, r);
            };
            for (const JdDbTags& r : s.records) put(r);
            // Records beyond those in memory come from more in batches; the batch is cleared
            // before each call, and the loop ends when more returns false.
            if (s.more) {
                std::vector<JdDbTags> batch;
                while (batch.clear(), s.more(batch))
                    for (const JdDbTags& r : batch) put(r);
            }
            break;
        }
        }
        out.code(0);
        out.ascii("ENDSEC");
    }
    out.code(0);
    out.ascii("EOF");
}

}  // namespace

bool jdDxfWriteString(const JdDxfDocument& doc, std::string& text, JdDxfError& error) {
    // Both outputs are reset first, so a failed write leaves text empty and error holding only the
    // message.
    error = JdDxfError{};
    text.clear();
    try {
        Out out(text);
        writeDocument(out, doc);
        return true;
    } catch (const WriteFault& f) {
        error.message = f.message;
    } catch (const std::bad_alloc&) {
        // Running out of memory while building the text is reported like any other fault.
        error.message = L"not enough memory to write the drawing";
    }
    text.clear();
    return false;
}

bool jdDxfWriteFile(const JdDxfDocument& doc, const std::wstring& path, JdDxfError& error) {
    // error carries the path from the start, so every failure names the file.
    error = JdDxfError{path, 0, {}};
    jdhost::AtomicFile file;
    if (!file.open(JdString(path.c_str()).toUtf8(), error.message)) return false;
    try {
        std::string buffer;
        // Room for one full block plus slack for the line that crosses the limit.
        buffer.reserve(kFlushAt + 4096);
        Out out(buffer, file);
        writeDocument(out, doc);
        // Sends the last partial block; without it, the tail of the document would stay in the
        // buffer.
        out.flush();
    } catch (const WriteFault& f) {
        error.message = f.message;
        return false;
    } catch (const std::bad_alloc&) {
        error.message = L"not enough memory to write the drawing";
        return false;
    }
    // commit is reached only after the whole document and its last block are written; every fault
    // returns before it.
    return file.commit(error.message);
}
