// Protected source files: recognising their signatures, decoding them to
// plain text and making them. The format is described at the top of
// znlspprotect.cpp. Self-contained (no engine types): the engine's loader
// and the console's `ravn protect` both use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class ZnProtectStatus {
    Ok,
    NotProtected,   // no signature: the file is plain text
    Truncated,      // shorter than its header or its declared contents
    Unsupported,    // a format version or flag this program does not know
    BadTag,         // the authentication tag does not match: corrupt, or another key
    Corrupt,        // the lengths or the compressed text do not add up
    TooLarge,       // the declared or actual text exceeds the size limit
    Failed,         // the encoder could not compress or find random bytes
};

// The largest source text a protected file may hold (256 MiB).
inline constexpr size_t kZnProtectMaxText = size_t(256) << 20;

// The length of the signature the file starts with, 0 when it has none.
size_t znProtectSignatureLength(std::string_view file);
inline bool znIsProtectedSource(std::string_view file) { return znProtectSignatureLength(file) != 0; }

// The key material: the environment variable RAVN_PROTECT_KEY when set and
// not empty, else the built-in default key (a setting, not a secret).
std::string znProtectKey();

// Decodes a whole protected file to its source text. Anything but Ok leaves
// `text` empty.
ZnProtectStatus znProtectDecode(std::string_view file, std::string& text, std::string_view key);
// Encodes source text into a protected file (written under the first
// product signature).
ZnProtectStatus znProtectEncode(std::string_view text, std::string& file, std::string_view key);

// The message for a status (UTF-8).
const char* znProtectStatusText(ZnProtectStatus status);
