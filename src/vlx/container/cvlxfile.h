// The application bundle container: reading, checking, writing and
// unpacking of ".vlx" files.
//
// Design note: the container.
//
// Why. A bundle carries the files of one application (sources, compiled
// modules, dialog and text resources, the project description) in one file
// that LOAD unpacks into a directory of its own and loads from there. The
// file comes from outside, so every byte of it is distrusted: lengths are
// checked against the real size before anything is read or allocated, and
// member names, which become file names, are checked before anything is
// written.
//
// Layout (little-endian): the signature "VRTLIB-1", the 32-bit length L of
// the record area (counted from the start of the file, below the file size),
// then records: a signed 32-bit record length R (from this field on, padding
// excluded), a 16-bit member type, a name length n (one byte), n bytes of
// name, R - n - 7 bytes of data, and padding to the next multiple of 4.
// Records end at a length of 0 or when the running total plus 12 reaches L;
// a length of 1 to 3 only advances the total. L below 13 is an empty
// container.
//
// Safety. A member's file name is its name, ".", and the extension of its
// type (its index when the name is empty). A name holding '/', '\\', ".." or
// a NUL byte is refused and so is a container whose member files would
// collide: the whole container is checked before the first file is written,
// so a refused container writes nothing. Member files are created new
// (O_EXCL, O_NOFOLLOW, mode 0600) in the directory the caller made private
// (znVlxMakeUnpackDir, mode 0700); nothing follows a link placed there.
// There is no scratch copy of the container: it is read once into memory,
// bounded by kVlxMaxFileSize.
//
// Cost. Reading and checking: linear in the file's size, one allocation per
// member of at most its real size. Unpacking: one file write per member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Member type codes.
enum : uint16_t {
    kVlxTypeLsp = 0,
    kVlxTypePrv = 1240,
    kVlxTypeFas = 1330,
    kVlxTypeTxt = 1335,
    kVlxTypeDvb = 1340,
    kVlxTypeDcl = 1350,
};

// The largest bundle read (a guard against devices and runaway files).
constexpr size_t kVlxMaxFileSize = size_t(256) << 20;

struct CVlxMember {
    uint16_t type = 0;
    std::string name;                 // as stored, 8-bit text
    std::vector<unsigned char> data;
};

class CVlxFile {
public:
    enum class Status { Ok, TooShort, Bad };

    // Reads a whole container image; TooShort under 16 bytes, Bad for a
    // wrong signature or length, a record past the end, a refused name or
    // colliding member files. On failure the member list is empty.
    Status read(const unsigned char* bytes, size_t size);
    // Reads the regular file at `path` (bounded by kVlxMaxFileSize).
    Status readFile(const std::string& path);

    const std::vector<CVlxMember>& members() const { return m_members; }
    void addMember(uint16_t type, std::string name, std::vector<unsigned char> data);
    // The container image of the members.
    std::vector<unsigned char> image() const;

    // The file name member `index` is written under.
    std::string memberFileName(size_t index) const;
    // Writes every member into `directory` (which must exist); false when a
    // member file cannot be created or written (the members written by this
    // call are removed again).
    bool writeMembers(const std::string& directory) const;

    // The extension a member of a type is written with ("LSP", "FAS", ...).
    static const char* extensionOf(uint16_t type);
    // Whether a stored name may become a file name.
    static bool isSafeMemberName(std::string_view name);

private:
    std::vector<CVlxMember> m_members;
};

// Unpacks the bundle at `bundlePath` into `directory`: 1 when every member
// was written, 2 when the file is too short to be a container, 0 on any
// other failure (nothing is left written then).
int Fas_Jet_Execute_Explore_Vlx(const char* bundlePath, const char* directory);

// Makes a new private directory "VLX-XXXXXX" (mode 0700) under `tempRoot`;
// the path with a trailing '/', or empty on failure.
std::string znVlxMakeUnpackDir(const std::string& tempRoot);
// Removes an unpack directory and everything in it (links are removed, not
// followed).
void znVlxRemoveUnpackDir(const std::string& directory);
