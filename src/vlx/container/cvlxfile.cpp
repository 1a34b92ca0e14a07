// The bundle container (see cvlxfile.h): bounded reading, checking of
// member names before anything is written, writing and unpacking.
#include "cvlxfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

// The eight signature bytes every container starts with; read compares them with memcmp, so there
// is no terminating NUL.
const char kSignature[8] = {'V', 'R', 'T', 'L', 'I', 'B', '-', '1'};
constexpr size_t kHeaderSize = 12;
// 4 + 2 + 1 bytes, so a record length below this cannot hold its own header and read refuses it.
constexpr size_t kRecordHeader = 7;   // length, type, name length

uint32_t readU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Loops because write may take fewer bytes than asked; EINTR retries, and a zero return counts as
// failure so the loop cannot spin.
bool writeAll(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

std::string joinPath(const std::string& directory, const std::string& file) {
    // Avoids a doubled slash for directories given with a trailing '/', such as those
    // znVlxMakeUnpackDir returns.
    if (!directory.empty() && directory.back() == '/') return directory + file;
    return directory + "/" + file;
}

}  // namespace

const char* CVlxFile::extensionOf(uint16_t type) {
    switch (type) {
    case kVlxTypeLsp: return "LSP";
    case kVlxTypePrv: return "prv";
    case kVlxTypeFas: return "FAS";
    case kVlxTypeTxt: return "TXT";
    case kVlxTypeDvb: return "dvb";
    case kVlxTypeDcl: return "DCL";
    default: return "---";
    }
}

namespace {
// The longest file name the file systems we unpack to take (NAME_MAX).
constexpr size_t kMaxFileName = 255;
}  // namespace

// Refuses separators of both styles, an embedded NUL and any ".." run, even inside a longer name
// such as "a..b"; an empty name passes, as memberFileName then uses the index.
bool CVlxFile::isSafeMemberName(std::string_view name) {
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    return name.find("..") == std::string_view::npos;
}

std::string CVlxFile::memberFileName(size_t index) const {
    const CVlxMember& m = m_members[index];
    // Example: member 3 with an empty name and type kVlxTypeFas becomes "3.FAS"; named "main" with
    // type kVlxTypeLsp it becomes "main.LSP".
    const std::string stem = m.name.empty() ? std::to_string(index) : m.name;
    return stem + "." + extensionOf(m.type);
}

CVlxFile::Status CVlxFile::read(const unsigned char* bytes, size_t size) {
    // Cleared first so every failing return leaves the list empty; members are gathered locally
    // and moved in only when the whole area parses.
    m_members.clear();
    if (size < 16) return Status::TooShort;
    if (std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return Status::Bad;
    const uint64_t areaEnd = readU32(bytes + 8);
    if (areaEnd >= size) return Status::Bad;

    std::vector<CVlxMember> members;
    size_t pos = kHeaderSize;
    uint64_t total = 0;
    // total counts record bytes after the 12-byte header. Example: image() of one member "A" with
    // 3 data bytes is 28 bytes, area end 24; its record length 11 pads to 12, so 12 + 12 < 24 then
    // fails.
    while (total + kHeaderSize < areaEnd) {
        if (size - pos < 4) return Status::Bad;
        const int32_t length = int32_t(readU32(bytes + pos));
        if (length == 0) break;
        if (length < 0) return Status::Bad;
        // A length of 1 to 3 adds to total but leaves pos unchanged, so the same field is read
        // again until total reaches the area end.
        if (length < 4) {
            total += uint64_t(length);
            continue;
        }
        const size_t r = size_t(length);
        if (r < kRecordHeader || r > size - pos) return Status::Bad;
        const size_t nameLength = bytes[pos + 6];
        // The name length byte may claim up to 255 bytes; they must lie inside the record, leaving
        // r - 7 - n data bytes, possibly none.
        if (kRecordHeader + nameLength > r) return Status::Bad;
        CVlxMember m;
        m.type = uint16_t(bytes[pos + 4] | bytes[pos + 5] << 8);
        m.name.assign(reinterpret_cast<const char*>(bytes + pos + kRecordHeader), nameLength);
        if (!isSafeMemberName(m.name)) return Status::Bad;
        m.data.assign(bytes + pos + kRecordHeader + nameLength, bytes + pos + r);
        members.push_back(std::move(m));
        const size_t padded = (r + 3) & ~size_t(3);
        total += padded;
        // Padding may run past the buffer; pos is then clamped to size, and if the loop goes on
        // the size - pos < 4 test refuses it.
        pos = padded >= size - pos ? size : pos + padded;
    }
    m_members = std::move(members);
    // Two members written to one file would silently replace each other,
    // and a file name longer than the file system takes could not be
    // unpacked at all.
    std::set<std::string> files;
    for (size_t i = 0; i < m_members.size(); ++i) {
        const std::string file = memberFileName(i);
        // insert fails for a taken name, e.g. an empty-named member 0 and a member named "0" of
        // the same type.
        if (file.size() > kMaxFileName || !files.insert(file).second) {
            m_members.clear();
            return Status::Bad;
        }
    }
    return Status::Ok;
}

CVlxFile::Status CVlxFile::readFile(const std::string& path) {
    m_members.clear();
    Fd in;
    // O_NONBLOCK keeps opening a FIFO from blocking before fstat can refuse anything that is not a
    // regular file.
    in.fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (in.fd < 0) return Status::Bad;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return Status::Bad;
    if (uint64_t(st.st_size) > kVlxMaxFileSize) return Status::Bad;
    std::vector<unsigned char> bytes(size_t(st.st_size) + 1);
    size_t have = 0;
    // One byte more than the stated size is asked for, so that a file that
    // grew meanwhile is refused rather than read in part.
    while (have < bytes.size()) {
        const ssize_t n = ::read(in.fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Status::Bad;
        if (n == 0) break;
        have += size_t(n);
    }
    if (have > size_t(st.st_size)) return Status::Bad;
    return read(bytes.data(), have);
}

void CVlxFile::addMember(uint16_t type, std::string name, std::vector<unsigned char> data) {
    m_members.push_back(CVlxMember{type, std::move(name), std::move(data)});
}

std::vector<unsigned char> CVlxFile::image() const {
    std::vector<unsigned char> out(kSignature, kSignature + sizeof kSignature);
    putU32(out, 0);   // the length, filled in below
    for (const CVlxMember& m : m_members) {
        // Names over 255 bytes are cut to fit the one-byte length field; read returns the cut
        // name.
        const size_t nameLength = m.name.size() < 256 ? m.name.size() : 255;
        const uint32_t r = uint32_t(kRecordHeader + nameLength + m.data.size());
        putU32(out, r);
        out.push_back(static_cast<unsigned char>(m.type & 0xFF));
        out.push_back(static_cast<unsigned char>(m.type >> 8));
        out.push_back(static_cast<unsigned char>(nameLength));
        out.insert(out.end(), m.name.begin(), m.name.begin() + long(nameLength));
        out.insert(out.end(), m.data.begin(), m.data.end());
        while (out.size() % 4) out.push_back(0);
    }
    // A closing record length of 0, so the record area ends below the size.
    putU32(out, 0);
    // The area ends before the closing zero length. With no members the image is 16 bytes with
    // area end 12, which read takes as an empty container.
    const uint32_t areaEnd = uint32_t(out.size() - 4);
    for (int i = 0; i < 4; ++i) out[8 + size_t(i)] = static_cast<unsigned char>(areaEnd >> (8 * i));
    return out;
}

bool CVlxFile::writeMembers(const std::string& directory) const {
    std::vector<std::string> written;
    auto undo = [&written]() {
        for (const std::string& p : written) ::unlink(p.c_str());
        return false;
    };
    for (size_t i = 0; i < m_members.size(); ++i) {
        // Checked again because members added through addMember never passed read's checks.
        if (!isSafeMemberName(m_members[i].name)) return undo();
        const std::string path = joinPath(directory, memberFileName(i));
        Fd out;
        // O_EXCL makes a file already at the path fail the open, and O_NOFOLLOW refuses a symbolic
        // link there.
        out.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out.fd < 0) return undo();
        // Recorded right after creation, so a failed write still removes the partly written file.
        written.push_back(path);
        const std::vector<unsigned char>& d = m_members[i].data;
        if (!writeAll(out.fd, d.data(), d.size())) return undo();
    }
    return true;
}

int Fas_Jet_Execute_Explore_Vlx(const char* bundlePath, const char* directory) {
    if (!bundlePath || !directory) return 0;
    CVlxFile file;
    switch (file.readFile(bundlePath)) {
    case CVlxFile::Status::TooShort: return 2;
    case CVlxFile::Status::Bad: return 0;
    case CVlxFile::Status::Ok: break;
    }
    return file.writeMembers(directory) ? 1 : 0;
}

std::string znVlxMakeUnpackDir(const std::string& tempRoot) {
    std::string tmpl = joinPath(tempRoot.empty() ? std::string("/tmp") : tempRoot, "VLX-XXXXXX");
    // mkdtemp rewrites the six X characters in place, so it needs a writable NUL-terminated
    // buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // mkdtemp makes the directory with mode 0700.
    if (!::mkdtemp(buf.data())) return std::string();
    return std::string(buf.data()) + "/";
}

void znVlxRemoveUnpackDir(const std::string& directory) {
    if (directory.empty()) return;
    std::error_code ec;
    // The error_code overload reports failure in ec instead of throwing; the result is not
    // checked.
    std::filesystem::remove_all(std::filesystem::path(directory), ec);
}
