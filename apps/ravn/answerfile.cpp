// Typed answers read from a file (see answerfile.h).
#include "answerfile.h"

#include <string>

#include "jdads.h"
#include "jdstring.h"

// Returns a callback that owns a share of the stream, so the file stays open as long as any copy
// of the callback lives. Each call decodes the next line as UTF-8 and echoes it after the prompt.
JdHostInputSource answerFile(const std::shared_ptr<std::ifstream>& in) {
    return [in](const std::wstring& prompt, std::wstring& line) {
        std::string bytes;
        if (!std::getline(*in, bytes)) return false;
        if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
        line = JdString::fromUtf8(bytes.data(), bytes.size()).str();
        jdutPrintf(L"%s%s\n", prompt.c_str(), line.c_str());
        return line != L"^C";
    };
}
