// The console's command-line sink: raw UTF-8 bytes to standard output.
#include "output.h"

#include "jdhost.h"

#include <cstdio>

namespace {

bool g_atLineStart = true;
bool g_skipNewline = false;

// A pending skip drops just one leading newline, and it is cleared by whatever the next write
// carries. Each write is flushed immediately so output appears at once.
void writeStdout(const char* utf8, size_t length) {
    if (length > 0 && g_skipNewline && utf8[0] == '\n') {
        ++utf8;
        --length;
    }
    g_skipNewline = false;
    if (length == 0) return;
    std::fwrite(utf8, 1, length, stdout);
    std::fflush(stdout);
    // Updated only for non-empty writes, so a write that shrank to nothing leaves the line state
    // unchanged.
    g_atLineStart = utf8[length - 1] == '\n';
}

}  // namespace

void consoleOutputToStdout() { jdhostSetOutputSink(writeStdout); }

bool consoleAtLineStart() { return g_atLineStart; }

void consoleEndLine() {
    if (!g_atLineStart) writeStdout("\n", 1);
}

void consoleSkipNextLeadingNewline() {
    g_skipNewline = true;
    g_atLineStart = true;
}

OutputCapture::OutputCapture() {
    // The sink captures this, so the object must stay in place until its destructor runs.
    jdhostSetOutputSink([this](const char* utf8, size_t length) { m_text.append(utf8, length); });
}

// Restores standard output rather than whatever sink was active before the capture.
OutputCapture::~OutputCapture() { consoleOutputToStdout(); }
