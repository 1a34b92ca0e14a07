// The reader: turns source text into nodes, one per top-level form, each
// carrying the line and columns of its text. The narrow form reads UTF-8
// text and makes engine strings; the wide form reads host text and makes
// host strings. Both follow the same rules (one implementation serves both).
//
// Lists and quotes are read with an explicit stack, not by recursion, so no
// nesting depth of the input can exhaust the C stack.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "znlspnode.h"

class ZnLspBoard;
class ZnLspEnv;
class ZnLspNodePtrArray;

class ZnLspParser {
public:
    ZnLspParser() = default;
    // Resets positions and binds the parser to the environment's board.
    void init(ZnLspEnv& env);
    void init(ZnLspBoard& board);

    // Comment removal and parenthesis balance: comments become blanks (line
    // breaks kept, so positions refer to the original text); returns and
    // stores in `err` 0, 4116 (more '('), 4117 (more ')') or 4097 (the text
    // ends inside a string).
    int preprocess(const char* text, size_t length, std::string& out, int& err);
    int preprocessW(const wchar_t* text, size_t length, std::wstring& out, int& err);

    // Sets the text that readNext / readOne work on.
    void setText(const char* text, size_t length);
    void setTextW(const wchar_t* text, size_t length);
    bool atEnd() const { return m_pos >= m_len; }
    size_t offset() const { return m_pos; }

    // Skips white space and a comment, reads one form, skips trailing white
    // space and a comment. Null at the end of the text (err 0) or on an error
    // (err set).
    ZnLspNode* readNext(int& err);
    // Reads one datum; with `allowCloseParen` a ')' yields RPAREN.
    ZnLspNode* readOne(int& err, bool allowCloseParen);

    // The number (znSourceFileNumber) written into the position records of
    // what is read; 0 for text that is not from a file.
    void setSourceFile(int number) { m_sourceFile = number; }

    int line() const { return m_line; }
    // The line of a parenthesis fault met while reading: the stray ')', or
    // the '(' of the outermost list left open at the end (0: none).
    int faultLine() const { return m_faultLine; }
    int column() const { return m_col; }

private:
    template <class Ch> friend struct ZnLspReaderImpl;
    // Puts the cursor at the start of a text of `length` characters.
    void startText(size_t length);

    ZnLspBoard* m_board = nullptr;
    bool m_wide = false;
    const char* m_text = nullptr;
    const wchar_t* m_wtext = nullptr;
    size_t m_len = 0;
    size_t m_pos = 0;
    int m_line = 1;
    int m_sourceFile = 0;
    int m_faultLine = 0;
    int m_col = 0;
    int m_tokStart = 0;
    int m_tokEnd = 0;
    int m_lastCloseCol = -1;
    std::vector<size_t> m_openParens;   // offsets of the open parentheses being read
};

// Reads every top-level form of a text into a new array (null when no form
// was read). Returns 0, or the reader's error code: an error met while
// reading takes precedence over the preprocessing code (4116/4117), so text
// whose parentheses balance but which fails to read is never reported as
// read. Forms read before an error stay in the array.
// `sourceFile` numbers the file the text comes from (0: none); `faultLine`,
// when given, receives the line of a parenthesis fault (0: none).
int znReadAllForms(ZnLspBoard& board, const char* text, size_t length, ZnLspNodePtrArray*& forms, int sourceFile = 0,
                   int* faultLine = nullptr);
int znReadAllFormsW(ZnLspBoard& board, const wchar_t* text, size_t length, ZnLspNodePtrArray*& forms);

// Source files are known by a small number, stored in the fourth field of
// the position records of the forms read from them (0: not from a file).
// The number of a path (the same path keeps its number); the path of a
// number (empty for 0 or an unknown number).
int znSourceFileNumber(const JdString& path);
JdString znSourceFileName(int number);
