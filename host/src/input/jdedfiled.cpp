// GETFILED without a dialog: the file name is typed after the title, and
// checked as the dialog would check it (flags in jdeduserinput.h).
#include <filesystem>
#include <string>
#include <system_error>

#include "jdedit.h"
#include "jdedrequest.h"
#include "jdeduserinput.h"
#include "jdstring.h"

namespace {

namespace fs = std::filesystem;

// Flag bits as this code uses them: a new name need not exist, other extensions pass, relative
// names are searched for, and the default names a folder.
constexpr int kNewFile = 1;
constexpr int kAnyExtension = 4;
constexpr int kSearchPath = 8;
constexpr int kDefaultIsFolder = 16;

// Lowers only A to Z, so the extension check ignores case for ASCII letters only.
std::wstring lowered(std::wstring s) {
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

fs::path pathOf(const std::wstring& wide) {
    const std::string utf8 = JdString(wide.c_str()).toUtf8();
    return fs::path(utf8);
}

std::wstring wideOf(const fs::path& p) {
    const std::string utf8 = p.string();
    return JdString::fromUtf8(utf8.data(), utf8.size()).str();
}

}  // namespace

// Asks until a name passes, the read is cancelled, or Enter finds no default file; the answer is a
// one-string list.
int jdedGetFileD(const wchar_t* title, const wchar_t* defaultName, const wchar_t* extension, int flags,
                 resbuf** result) {
    jdinput::takeControl();
    if (!result) return JdError;
    *result = nullptr;
    std::wstring ext = extension ? extension : L"";
    // A leading dot is dropped, so ".dwg" and "dwg" require the same extension.
    if (!ext.empty() && ext[0] == L'.') ext.erase(0, 1);
    const bool anyExt = ext.empty() || ext == L"*";
    const std::wstring def = defaultName ? defaultName : L"";
    std::wstring prompt = title ? title : L"";
    // Only a default file is offered: title "Open" and default "a.dwg" give "Open <a.dwg>: ".
    if (!def.empty() && !(flags & kDefaultIsFolder)) prompt += L" <" + def + L">";
    prompt += L": ";
    fs::path folder;
    if (flags & kDefaultIsFolder) folder = pathOf(def);
    else if (!def.empty()) folder = pathOf(def).parent_path();

    for (;;) {
        std::wstring line;
        if (!jdinput::readAnswer(prompt, line)) return JdCancel;
        std::wstring name = jdinput::trimmed(line);
        // Quotes around the whole name are stripped, so names with spaces can be typed.
        if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"') name = name.substr(1, name.size() - 2);
        if (name.empty()) {
            // JdNone leaves *result null.
            if (def.empty() || (flags & kDefaultIsFolder)) return JdNone;
            name = def;
        }
        fs::path file = pathOf(name);
        const std::wstring typedExt = lowered(wideOf(file.extension()));
        if (!anyExt) {
            if (typedExt.empty()) {
                // A bare name takes the required extension: "plan" with "dwg" becomes "plan.dwg".
                file += "." + JdString(ext.c_str()).toUtf8();
            } else if (typedExt != L"." + lowered(ext) && !(flags & kAnyExtension)) {
                // A different extension is refused unless kAnyExtension is set, and the prompt is
                // asked again.
                jdinput::refuse(JdInputMessage::WrongExtension, prompt);
                continue;
            }
        }
        // Relative names resolve against the default's folder.
        if (file.is_relative() && !folder.empty()) file = folder / file;
        std::error_code ec;
        std::wstring answer;
        if (flags & kNewFile) {
            // A new file is not checked for existence.
            answer = wideOf(fs::absolute(file, ec).lexically_normal());
        } else if (fs::is_regular_file(file, ec)) {
            answer = wideOf(fs::absolute(file, ec).lexically_normal());
        } else if ((flags & kSearchPath) && file.is_relative()) {
            wchar_t found[4096];
            const std::wstring wanted = wideOf(file);
            if (jdedFindFile(wanted.c_str(), found, 4096) != JdNormal) {
                jdinput::refuse(JdInputMessage::NoSuchFile, prompt);
                continue;
            }
            answer = wideOf(file.filename());
        } else {
            jdinput::refuse(JdInputMessage::NoSuchFile, prompt);
            continue;
        }
        *result = jdutBuildList(JdRtString, answer.c_str(), 0);
        // JdError when the list cannot be built.
        return *result ? JdNormal : JdError;
    }
}
