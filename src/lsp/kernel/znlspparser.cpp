// The reader (narrow and wide forms share this one implementation).
#include "znlspparser.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "znlspboard.h"
#include "znlspenv.h"
#include "znlsperror.h"
#include "znlsplist.h"

namespace {
// Character classes of the narrow bytes: bit 1 white space, bit 2 a
// delimiter (white space, '"', '\'', '(' and ')').
struct CharClasses {
    // Reads Lisp source text into nodes through one template, ZnLspReaderImpl, which is
    // instantiated for char and for wchar_t. Each reader instance is a short-lived view that keeps
    // all cursor state in the ZnLspParser it wraps: position, line, column, token columns and
    // fault line. Because of this, successive calls continue where the last one stopped. readAll
    // first preprocesses a copy of the text, blanking comments and counting parentheses and
    // strings, then reads forms from that copy with readNext until it yields null. readOne builds
    // lists and quotes on an explicit frame stack, and a process-wide registry numbers source
    // paths for the position records.
    unsigned char bits[256] = {};
    constexpr CharClasses() {
        // White space gets both bits (3) and the other four delimiters get 2, so isDelimiter is
        // also true for white space.
        for (unsigned char c : {'\t', ' ', '\f', '\r', '\n'}) bits[c] = 3;
        for (unsigned char c : {'"', '\'', '(', ')'}) bits[c] = 2;
    }
};
constexpr CharClasses kClasses;

template <class Ch>
bool isWhite(Ch c) {
    // The cast to unsigned char keeps bytes above 127 from indexing below the table when char is
    // signed.
    if constexpr (sizeof(Ch) == 1) return kClasses.bits[static_cast<unsigned char>(c)] & 1;
    return c == Ch('\t') || c == Ch(' ') || c == Ch('\f') || c == Ch('\r') || c == Ch('\n');
}
template <class Ch>
bool isDelimiter(Ch c) {
    if constexpr (sizeof(Ch) == 1) return kClasses.bits[static_cast<unsigned char>(c)] & 2;
    return isWhite(c) || c == Ch('"') || c == Ch('\'') || c == Ch('(') || c == Ch(')');
}
template <class Ch>
bool isDigit(Ch c) {
    return c >= Ch('0') && c <= Ch('9');
}
}  // namespace

template <class Ch>
struct ZnLspReaderImpl {
    ZnLspParser& p;
    const Ch* text;

    // The reader keeps no position of its own: every advance writes into the parser, so a reader
    // built for a later call starts where the previous one left off.
    explicit ZnLspReaderImpl(ZnLspParser& parser) : p(parser), text(textOf(parser)) {}

    static const Ch* textOf(ZnLspParser& parser) {
        if constexpr (sizeof(Ch) == 1) return parser.m_text;
        else return parser.m_wtext;
    }

    bool end() const { return p.m_pos >= p.m_len; }
    // Past the end this returns 0, so lookahead tests such as peek(1) == '+' are simply false near
    // the end of the text.
    Ch peek(size_t ahead = 0) const { return p.m_pos + ahead < p.m_len ? text[p.m_pos + ahead] : Ch(0); }
    bool hasAhead(size_t ahead) const { return p.m_pos + ahead < p.m_len; }

    // Advances one character, keeping line and column: a line ends at LF
    // (a CR LF pair counts once).
    void advance() {
        // Only LF increments the line. CR counts as a column, which is why a CR LF pair ends one
        // line and a lone CR ends none.
        Ch c = text[p.m_pos++];
        if (c == Ch('\n')) {
            ++p.m_line;
            p.m_col = 0;
        } else {
            ++p.m_col;
        }
    }

    void skipWhite() {
        while (!end() && isWhite(peek())) advance();
    }

    // Skips a line comment when one starts here.
    void skipComment() {
        // The scan stops before the line break and leaves it to skipWhite, so line counting stays
        // in advance.
        if (!end() && peek() == Ch(';')) {
            while (!end() && peek() != Ch('\n') && peek() != Ch('\r')) advance();
        }
    }

    void skipWhiteAndComment() {
        skipWhite();
        // Only one comment is skipped per call. Text read through readAll has already had its
        // comments blanked by preprocess.
        if (!end() && peek() == Ch(';')) {
            skipComment();
            skipWhite();
        }
    }

    // The token spans from startCol up to the current column, which is one past its last
    // character.
    void markToken(int startCol) {
        p.m_tokStart = startCol;
        p.m_tokEnd = p.m_col;
    }

    void setAtomPos(ZnLspNode* node) {
        // Interned symbols and nil are shared by every occurrence: they keep
        // no position of any one of them.
        if (node->IsSymbolNode() || node->IsNil()) return;
        // The line recorded is the current line, and the source file number goes into extra.
        ZnLspSrcPos pos;
        pos.line = p.m_line;
        pos.startCol = p.m_tokStart;
        pos.endCol = p.m_tokEnd;
        pos.extra = p.m_sourceFile;
        node->setPos(0, pos);
    }

    // --- strings ---
    ZnLspNode* readString(int& err) {
        int startCol = p.m_col;
        advance();  // the opening quote
        std::basic_string<Ch> out;
        for (;;) {
            if (end()) {
                err = RD_UNCLOSED_STRING;
                return nullptr;
            }
            Ch c = peek();
            if (c == Ch('"')) {
                advance();
                break;
            }
            if (c != Ch('\\')) {
                out += c;
                advance();
                continue;
            }
            advance();  // the backslash
            if (end()) {
                err = RD_UNCLOSED_STRING;
                return nullptr;
            }
            Ch e = peek();
            // Up to three octal digits are read, and the value is taken modulo 256. For example,
            // "\101" gives 65, and "\777" gives 511 % 256 = 255. A following non-octal character
            // is read on the next round.
            if (e >= Ch('0') && e <= Ch('7')) {
                unsigned v = 0;
                int digits = 0;
                while (digits < 3 && !end() && peek() >= Ch('0') && peek() <= Ch('7')) {
                    v = v * 8 + unsigned(peek() - Ch('0'));
                    advance();
                    ++digits;
                }
                if (end()) {
                    // Text may not end inside an octal escape.
                    err = RD_UNCLOSED_STRING;
                    return nullptr;
                }
                out += Ch(v % 256);
                continue;
            }
            // Only "U+" or "u+" followed by exactly four hex digits matches. The six characters
            // are copied unchanged, so "\U+00E9" stays the seven-character text \U+00E9.
            if ((e == Ch('U') || e == Ch('u')) && peek(1) == Ch('+') && isHex(peek(2)) && isHex(peek(3)) &&
                isHex(peek(4)) && isHex(peek(5))) {
                // Left for the host to resolve, backslash included.
                out += Ch('\\');
                for (int k = 0; k < 6; ++k) {
                    out += peek();
                    advance();
                }
                continue;
            }
            switch (e) {
            // Any other escaped character stands for itself: "\\" gives a backslash, and "\""
            // gives a quote.
            case Ch('n'): out += Ch('\n'); break;
            case Ch('r'): out += Ch('\r'); break;
            case Ch('t'): out += Ch('\t'); break;
            case Ch('e'): out += Ch(27); break;
            default: out += e; break;
            }
            advance();
        }
        markToken(startCol);
        ZnLspNode* node;
        // The narrow reader makes an engine string from the bytes, while the wide reader makes a
        // host string.
        if constexpr (sizeof(Ch) == 1) node = ZnLspNode::createSourceStringNode(std::move(out));
        else node = ZnLspNode::createSourceCADStringNode(JdString(std::wstring(std::move(out))));
        setAtomPos(node);
        return node;
    }

    static bool isHex(Ch c) {
        return (c >= Ch('0') && c <= Ch('9')) || (c >= Ch('a') && c <= Ch('f')) || (c >= Ch('A') && c <= Ch('F'));
    }

    // --- numbers: null (and the position unchanged) when the token is not one ---
    ZnLspNode* readNumber() {
        // The scan uses the local index i, and the cursor moves only once the token is accepted as
        // a number.
        size_t i = p.m_pos;
        size_t n = p.m_len;
        bool neg = false;
        if (i < n && (text[i] == Ch('+') || text[i] == Ch('-'))) {
            neg = text[i] == Ch('-');
            ++i;
        }
        size_t intStart = i;
        while (i < n && isDigit(text[i])) ++i;
        size_t intDigits = i - intStart;
        size_t fracDigits = 0;
        bool hasPoint = false, hasExp = false;
        if (i < n && text[i] == Ch('.')) {
            hasPoint = true;
            ++i;
            size_t f = i;
            while (i < n && isDigit(text[i])) ++i;
            fracDigits = i - f;
        }
        // A token with no digits on either side of the point, such as "+.", is not a number.
        if (intDigits + fracDigits == 0) return nullptr;
        if (i < n && (text[i] == Ch('e') || text[i] == Ch('E'))) {
            hasExp = true;
            ++i;
            if (i < n && (text[i] == Ch('+') || text[i] == Ch('-'))) ++i;
            size_t e = i;
            while (i < n && isDigit(text[i])) ++i;
            // An exponent marker with no digits, as in "1e" or "1e+", makes the token not a
            // number, so readAtom reads it as a symbol.
            if (i == e) return nullptr;
        }
        // The number must end at a delimiter or at the end of the text, so "12abc" is read as a
        // symbol.
        if (i < n && !isDelimiter(text[i])) return nullptr;

        int startCol = p.m_col;
        ZnLspNode* node;
        if (!hasPoint && !hasExp) {
            // Accumulated in 64 bits, wrapping silently on overflow.
            uint64_t v = 0;
            for (size_t k = intStart; k < intStart + intDigits; ++k) v = v * 10 + uint64_t(text[k] - Ch('0'));
            // The magnitude is negated in unsigned arithmetic before the cast: for "-5", v is 5, 0
            // - 5 wraps to 2^64 - 5, and the cast gives -5.
            int64_t sv = neg ? int64_t(0 - v) : int64_t(v);
            node = ZnLspNode::createSourceNumberNode(sv);
        } else {
            // strtod parses a narrow copy of the token. The wide reader's digits, signs, point and
            // exponent letter are ASCII, so the char cast keeps them. For example, "-.5" gives
            // -0.5 and "1.5e3" gives 1500.0.
            std::string narrow;
            narrow.reserve(i - p.m_pos);
            for (size_t k = p.m_pos; k < i; ++k) narrow += char(text[k]);
            node = ZnLspNode::createSourceRealNode(std::strtod(narrow.c_str(), nullptr));
        }
        while (p.m_pos < i) advance();
        markToken(startCol);
        setAtomPos(node);
        return node;
    }

    // --- symbols: the name is the part of the token before its first '.' ---
    ZnLspNode* readSymbol() {
        int startCol = p.m_col;
        if constexpr (sizeof(Ch) == 1) {
            // The name is interned straight from the text: a token holds no
            // line break, so the column moves by its length.
            const size_t start = p.m_pos;
            // The whole token is consumed, but only the part before its first '.' is interned. For
            // example, "A.B" consumes three characters and interns "A".
            size_t i = start, nameEnd = 0;
            bool dotSeen = false;
            while (i < p.m_len && !isDelimiter(text[i])) {
                if (text[i] == '.' && !dotSeen) {
                    dotSeen = true;
                    nameEnd = i;
                }
                ++i;
            }
            if (!dotSeen) nameEnd = i;
            p.m_col += int(i - start);
            p.m_pos = i;
            markToken(startCol);
            ZnLspNode* node = ZnLspNode::createSymbolNode(p.m_board, text + start, nameEnd - start);
            setAtomPos(node);
            return node;
        }
        // The wide reader builds the name as UTF-8 one character at a time, with the same dot
        // rule.
        std::string name;
        bool inName = true;
        while (!end() && !isDelimiter(peek())) {
            Ch c = peek();
            if (c == Ch('.')) inName = false;
            if (inName) appendUtf8(name, c);
            advance();
        }
        markToken(startCol);
        ZnLspNode* node = ZnLspNode::createSymbolNode(p.m_board, name.data(), name.size());
        setAtomPos(node);
        return node;
    }

    static void appendUtf8(std::string& out, Ch c) {
        if constexpr (sizeof(Ch) == 1) {
            out += c;
        } else {
            wchar_t w[2] = {wchar_t(c), 0};
            out += JdString(w, 1).toUtf8();
        }
    }

    // Reads an atom at the cursor (the first character is not white space,
    // '(', ')', '\'' or end).
    ZnLspNode* readAtom(int& err) {
        Ch c = peek();
        if (c == Ch('"')) return readString(err);
        if (c == Ch('+') || c == Ch('-')) {
            // A lone "+" or "-" followed by a delimiter or the end is a symbol. A signed token
            // that fails as a number, such as "-x", is also a symbol.
            if (!hasAhead(1) || isDelimiter(peek(1))) return readSymbol();
            if (ZnLspNode* n = readNumber()) return n;
            return readSymbol();
        }
        // A '.' that starts an atom is misplaced here. The dot of a dotted list is handled in
        // readOne before readAtom is reached.
        if (c == Ch('.')) {
            err = RD_MISPLACED_DOT;
            return nullptr;
        }
        if (isDigit(c)) {
            if (ZnLspNode* n = readNumber()) return n;
            return readSymbol();
        }
        return readSymbol();
    }

    // --- the datum reader with an explicit stack of open lists and quotes ---
    struct Frame {
        // A quote frame (isList false) waits for one datum to wrap. dotState becomes 2 once the
        // cdr of a dotted list is stored.
        bool isList;
        ZnLspNodePtrArray* items;   // lists only
        int line, startCol;         // lists only
        int dotState;               // 0 elements, 1 expecting the cdr
    };

    // This releases what the open list frames hold; quote frames hold null.
    void freeFrames(std::vector<Frame>& frames) {
        for (Frame& f : frames)
            if (f.items) ZnLspNodePtrArray::FreeNodesArray(f.items);
        frames.clear();
    }

    // The QUOTE symbol and the new list both take the position of the quoted datum.
    ZnLspNode* makeQuote(ZnLspNode* datum) {
        ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
        a->resize(2);
        ZnLspNode* q = ZnLspNode::createSymbolNode(p.m_board, "QUOTE", 5);
        ZnLspSrcPos pos = datum->getPos(0);
        q->setPos(0, pos);
        a->SetItem(0, q);
        a->SetItem(1, datum);
        ZnLspNode* list = ZnLspNode::createSourceListNode(a);
        list->setPos(0, pos);
        return list;
    }

    // Closes the list of the top frame; null with err on failure.
    ZnLspNode* closeList(Frame& f, int& err) {
        // The column of the ')' is taken before advancing, so the list's end column is the ')'
        // itself.
        p.m_lastCloseCol = p.m_col;
        advance();  // ')'
        // This pops the offset pushed when readOne met the matching '('.
        if (!p.m_openParens.empty()) p.m_openParens.pop_back();
        ZnLspNodePtrArray* items = f.items;
        f.items = nullptr;
        // "()" reads as nil.
        if (items->isEmpty()) {
            delete items;
            return ZnLspNode::quickCreateNilNode();
        }
        // A nonzero code from LxxCheckArray frees the elements and fails the read. An array that
        // the check leaves empty also yields nil.
        int code = LxxCheckArray(items);
        if (code) {
            ZnLspNodePtrArray::FreeNodesArray(items);
            err = code;
            return nullptr;
        }
        if (items->isEmpty()) {
            delete items;
            return ZnLspNode::quickCreateNilNode();
        }
        auto* list = static_cast<ZnLspListNode*>(ZnLspNode::createSourceListNode(items));
        ZnLspSrcPos pos;
        pos.line = f.line;
        pos.startCol = f.startCol;
        pos.endCol = p.m_lastCloseCol;
        pos.extra = p.m_sourceFile;
        list->setPos(0, pos);
        list->reCalLineCol();
        list->pinElements();
        return list;
    }

    ZnLspNode* readOne(int& err, bool allowCloseParen) {
        // For example, "'(a . b)" pushes a quote frame, then a list frame. b fills the cdr, the
        // list closes, and it is wrapped in QUOTE and returned.
        std::vector<Frame> frames;
        ZnLspNode* node = nullptr;
        // Every failure releases what the open lists hold so far.
        auto fail = [&](int code) -> ZnLspNode* {
            if (code) err = code;
            freeFrames(frames);
            return nullptr;
        };
        for (;;) {
            // Find the next datum (or the end of a list).
            skipWhiteAndComment();
            if (end()) {
                // The frames are scanned from the bottom, so the fault line is that of the
                // outermost open list. Ending inside a list gives RD_MORE_RPARENS; otherwise, with
                // only quotes or nothing open, the code is RD_END_OF_TEXT.
                bool inList = false;
                for (const Frame& f : frames) {
                    if (f.isList && !inList) p.m_faultLine = f.line;   // the outermost list left open
                    inList = inList || f.isList;
                }
                return fail(inList ? RD_MORE_RPARENS : RD_END_OF_TEXT);
            }
            Ch c = peek();
            if (c == Ch('(')) {
                Frame f{true, ZnLspNodePtrArray::alloc_me(), p.m_line, p.m_col, 0};
                p.m_openParens.push_back(p.m_pos);
                advance();
                frames.push_back(f);
                skipWhiteAndComment();
                // A dot right after '(' has no car, so "( . a)" fails at once.
                if (!end() && peek() == Ch('.')) {
                    return fail(RD_MISPLACED_DOT);
                }
                continue;
            }
            if (c == Ch(')')) {
                if (frames.empty()) {
                    // A stray top-level ')' is consumed and returned as the RPAREN marker when the
                    // caller allows it. Otherwise it is an error at the ')' line, with no frames
                    // to free.
                    if (allowCloseParen) {
                        advance();
                        return ZnLspNode::RPAREN;
                    }
                    err = RD_MORE_RPARENS;
                    p.m_faultLine = p.m_line;
                    return nullptr;
                }
                Frame& top = frames.back();
                // A ')' right after a quote, as in "')", leaves nothing to quote.
                if (!top.isList) {
                    return fail(RD_MORE_RPARENS);
                }
                // This is the case of "(a . )".
                if (top.dotState == 1) {
                    // A ')' in the cdr's place.
                    return fail(RD_BAD_DOT_SYNTAX);
                }
                node = closeList(top, err);
                frames.pop_back();
                if (!node) {
                    return fail(0);
                }
            } else if (c == Ch('\'')) {
                advance();
                frames.push_back(Frame{false, nullptr, 0, 0, 0});
                continue;
            } else if (c == Ch('.') && !frames.empty() && frames.back().isList && frames.back().dotState == 0) {
                Frame& top = frames.back();
                // The dot must be followed by white space, so "(a .b)" and "(a .)" are both bad
                // dot syntax.
                if (!hasAhead(1) || !isWhite(peek(1))) {
                    return fail(RD_BAD_DOT_SYNTAX);
                }
                advance();
                top.dotState = 1;
                continue;
            } else {
                node = readAtom(err);
                if (!node) {
                    return fail(0);
                }
            }
            // Deliver the datum upwards through quotes and dotted tails.
            for (;;) {
                if (frames.empty()) return node;
                Frame& top = frames.back();
                // Quote frames wrap and keep delivering upward, so "''a" becomes (QUOTE (QUOTE
                // a)).
                if (!top.isList) {
                    frames.pop_back();
                    node = makeQuote(node);
                    continue;
                }
                if (top.dotState == 1) {
                    // The cdr is stored as a dot marker followed by the datum, so "(a . b)" holds
                    // a, the dot and b.
                    top.items->AddNode(ZnLspNode::quickCreateDotNode());
                    top.items->AddNode(node);
                    top.dotState = 2;
                    skipWhiteAndComment();
                    // Only ')' may follow the cdr. "(a . b c)" is bad dot syntax, and text ending
                    // there gives RD_MORE_RPARENS.
                    if (end() || peek() != Ch(')')) {
                        return fail(end() ? RD_MORE_RPARENS : RD_BAD_DOT_SYNTAX);
                    }
                    node = closeList(top, err);
                    frames.pop_back();
                    if (!node) {
                        return fail(0);
                    }
                    // The closed list is delivered further up, to an enclosing list or quote.
                    continue;
                }
                // An ordinary element is appended, and break returns to the outer loop for the
                // next token.
                top.items->AddNode(node);
                break;
            }
        }
    }

    ZnLspNode* readNext(int& err) {
        err = 0;
        skipWhiteAndComment();
        // A null result with err 0 marks the end of the text; callers use this to tell the end
        // apart from an error.
        if (end()) return nullptr;
        ZnLspNode* node = readOne(err, false);
        if (!node) return nullptr;
        skipWhiteAndComment();
        return node;
    }

    // Blanks comments (keeping line breaks) and counts parentheses.
    int preprocess(std::basic_string<Ch>& out) {
        // The copy keeps the original length, and blanking never touches line breaks, so offsets,
        // lines and columns match the original text.
        out.assign(text, p.m_len);
        long depthOpen = 0, depthClose = 0;
        bool openString = false;
        size_t n = out.size();
        for (size_t i = 0; i < n; ++i) {
            Ch c = out[i];
            if (c == Ch('"')) {
                // String contents are skipped, and a backslash skips the next character, so "\""
                // does not end the string and parentheses inside strings are not counted.
                for (++i; i < n && out[i] != Ch('"'); ++i)
                    if (out[i] == Ch('\\')) ++i;
                if (i >= n) openString = true;
                continue;
            }
            if (c == Ch(';')) {
                // ";|" opens a block comment that ends after "|;". The j > i + 1 test keeps ";|;"
                // from closing on its own bar. An unclosed block comment runs to the end of the
                // text.
                if (i + 1 < n && out[i + 1] == Ch('|')) {
                    size_t j = i;
                    for (; j < n; ++j) {
                        if (out[j] == Ch('|') && j + 1 < n && out[j + 1] == Ch(';') && j > i + 1) {
                            j += 2;
                            break;
                        }
                    }
                    if (j > n) j = n;
                    for (size_t k = i; k < j; ++k)
                        if (out[k] != Ch('\n') && out[k] != Ch('\r')) out[k] = Ch(' ');
                    // Setting i to j - 1 lets the loop's ++i land just after the comment.
                    i = j - 1;
                    continue;
                }
                size_t j = i;
                while (j < n && out[j] != Ch('\n') && out[j] != Ch('\r')) out[j++] = Ch(' ');
                i = j - 1;
                continue;
            }
            if (c == Ch('(')) ++depthOpen;
            else if (c == Ch(')')) ++depthClose;
        }
        // A text that ends inside a string needs more input, like an open list.
        if (openString) return RD_UNCLOSED_STRING;
        // Only totals are compared, so ")(" gives 1 and 1 and returns 0 here; reading then reports
        // the stray ')'.
        if (depthOpen > depthClose) return RD_MORE_LPARENS;
        if (depthClose > depthOpen) return RD_MORE_RPARENS;
        return 0;
    }
};

// This resets the cursor and fault state and binds the board. A text must still be given through
// setText or setTextW.
void ZnLspParser::init(ZnLspBoard& board) {
    m_board = &board;
    m_line = 1;
    m_col = 0;
    m_tokStart = m_tokEnd = 0;
    // -1 means no ')' has been closed yet.
    m_lastCloseCol = -1;
    m_faultLine = 0;
    m_openParens.clear();
}

void ZnLspParser::init(ZnLspEnv& env) { init(static_cast<ZnLspBoard&>(env)); }

void ZnLspParser::setText(const char* text, size_t length) {
    m_wide = false;
    m_text = text;
    m_wtext = nullptr;
    // A null text is read as empty.
    startText(text ? length : 0);
}

void ZnLspParser::setTextW(const wchar_t* text, size_t length) {
    m_wide = true;
    m_wtext = text;
    m_text = nullptr;
    startText(text ? length : 0);
}

// This restarts the cursor but keeps the fault line and the open-parenthesis offsets.
void ZnLspParser::startText(size_t length) {
    m_len = length;
    m_pos = 0;
    m_line = 1;
    m_col = 0;
}

int ZnLspParser::preprocess(const char* text, size_t length, std::string& out, int& err) {
    setText(text, length);
    // The raw text becomes the parser's current text here; readAll then switches it to the cleaned
    // copy.
    err = ZnLspReaderImpl<char>(*this).preprocess(out);
    return err;
}

int ZnLspParser::preprocessW(const wchar_t* text, size_t length, std::wstring& out, int& err) {
    setTextW(text, length);
    err = ZnLspReaderImpl<wchar_t>(*this).preprocess(out);
    return err;
}

ZnLspNode* ZnLspParser::readNext(int& err) {
    // m_wide chooses the instantiation. A fresh reader per call is enough because all state lives
    // in the parser.
    if (m_wide) return ZnLspReaderImpl<wchar_t>(*this).readNext(err);
    return ZnLspReaderImpl<char>(*this).readNext(err);
}

ZnLspNode* ZnLspParser::readOne(int& err, bool allowCloseParen) {
    err = 0;
    if (m_wide) return ZnLspReaderImpl<wchar_t>(*this).readOne(err, allowCloseParen);
    return ZnLspReaderImpl<char>(*this).readOne(err, allowCloseParen);
}

namespace {
template <class Ch>
int readAll(ZnLspBoard& board, const Ch* text, size_t length, ZnLspNodePtrArray*& forms, int sourceFile = 0,
            int* faultLine = nullptr) {
    // forms stays null until the first form is read, and the array is handed to the caller.
    forms = nullptr;
    ZnLspParser parser;
    parser.init(board);
    parser.setSourceFile(sourceFile);
    std::basic_string<Ch> clean;
    int prep = 0;
    if constexpr (sizeof(Ch) == 1) parser.preprocess(text, length, clean, prep);
    else parser.preprocessW(text, length, clean, prep);
    if constexpr (sizeof(Ch) == 1) parser.setText(clean.data(), clean.size());
    else parser.setTextW(clean.data(), clean.size());
    int err = 0;
    // The loop ends at the end of the text (err 0) or at the first read error; forms read before
    // the error stay in the array.
    for (;;) {
        ZnLspNode* node = parser.readNext(err);
        if (!node) break;
        if (!forms) forms = ZnLspNodePtrArray::alloc_me();
        forms->AddNode(node);
    }
    // The fault line is reported only for a read error; a preprocessing code alone leaves it 0.
    if (faultLine) *faultLine = err ? parser.faultLine() : 0;
    // A read error takes precedence over the preprocessing code.
    return err ? err : prep;
}
}  // namespace

int znReadAllForms(ZnLspBoard& board, const char* text, size_t length, ZnLspNodePtrArray*& forms, int sourceFile,
                   int* faultLine) {
    return readAll(board, text, length, forms, sourceFile, faultLine);
}

// The wide form records no source file and no fault line.
int znReadAllFormsW(ZnLspBoard& board, const wchar_t* text, size_t length, ZnLspNodePtrArray*& forms) {
    return readAll(board, text, length, forms);
}

namespace {
// The source files read so far, numbered from 1 in the order first read;
// kept for the life of the process (forms of a file outlive its load).
struct SourceFiles {
    // names[k] is the path numbered k + 1.
    std::vector<JdString> names;
    std::unordered_map<std::wstring, int> numbers;
};
SourceFiles& sourceFiles() {
    // The registry is allocated once and never deleted, so no destructor runs for it at exit.
    static auto* files = new SourceFiles();
    return *files;
}
}  // namespace

int znSourceFileNumber(const JdString& path) {
    SourceFiles& f = sourceFiles();
    // The lookup uses the exact path string, so paths differing in case or spelling get different
    // numbers.
    auto it = f.numbers.find(path.str());
    if (it != f.numbers.end()) return it->second;
    f.names.push_back(path);
    // The first path gets 1 and the next new path 2, which leaves 0 free for text that is not from
    // a file.
    const int number = int(f.names.size());
    f.numbers.emplace(path.str(), number);
    return number;
}

JdString znSourceFileName(int number) {
    const SourceFiles& f = sourceFiles();
    // 0, negative numbers and numbers beyond the count all give an empty name.
    if (number < 1 || size_t(number) > f.names.size()) return JdString();
    return f.names[size_t(number) - 1];
}
