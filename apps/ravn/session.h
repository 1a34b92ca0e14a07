// Typed input for the console: from the terminal (prompt, line editing,
// history) or from a non-terminal standard input (line by line, silently).
#pragma once

class CommandLine;

// Reads and runs typed lines until Ctrl-D or a command that leaves (QUIT); Ctrl-C abandons the line being
// typed. The history is kept in ~/.ravn_history.
void runInteractive(CommandLine& commandLine, bool showBanner);

// Reads and runs the lines of standard input until it ends or a command
// leaves.
void runPiped(CommandLine& commandLine);
