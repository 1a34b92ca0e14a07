// Where the console sends the command line: standard output as raw UTF-8
// bytes (whatever the locale), or a capture buffer while the console probes
// the engine.
#pragma once

#include <string>

// Sends command-line output to standard output.
void consoleOutputToStdout();

// Whether the last byte written ended a line (true before any output).
bool consoleAtLineStart();
// Ends the current output line unless it has ended already.
void consoleEndLine();
// Interactive use: the user's Enter has already moved to a new line, so a
// line break that begins the next output is dropped.
void consoleSkipNextLeadingNewline();

// Captures command-line output until the object goes; stdout afterwards.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};
