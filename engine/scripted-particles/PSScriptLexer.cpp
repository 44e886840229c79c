/*
 * Splits script text into typed tokens in one pass over its bytes. tokenize keeps a state, the
 * text gathered so far and the previous byte, and hands each finished piece to setToken, which
 * picks the kind from the text alone and appends a heap token to the caller's list. Because the
 * kind depends only on the text, quoted strings must keep their quotation marks until then.
 * Comments never reach setToken.
 */
#include "engine/scripted-particles/PSScriptLexer.h"

#include <cstdio>
#include <new>

namespace engine {

namespace {

enum class LexState { Ready, LineComment, BlockComment, Word, Quote, Variable, PossibleComment };

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isSeparatorByte(char c) {
    return c == ':' || c == '{' || c == '}';
}

} // namespace

// Comment openers are looked for only where a token could start, so "a//b" stays one word. The
// gathered text is not cleared after a token is emitted; each start of a token overwrites it
// instead.
void PSScriptLexer::tokenize(const std::string& text, const std::string& source, PSScriptTokenList& tokens) {
    LexState state = LexState::Ready;
    uint32_t line = 1;
    std::string lexeme;
    char last = 0;

    // Words and variables share their rules; each stays in its own state.
    auto wordRules = [&](char c) {
        if (isBlank(c)) {
            setToken(lexeme, line, source, tokens);
            state = LexState::Ready;
        } else if (isLineBreak(c) || isSeparatorByte(c)) {
            setToken(lexeme, line, source, tokens);
            // The byte that ends the word is a token too: "a{" gives "a" and then "{", without a
            // blank between them. A blank ends a word and leaves nothing behind.
            setToken(std::string(1, c), line, source, tokens);
            state = LexState::Ready;
        } else {
            lexeme += c;
        }
    };

    for (char c : text) {
        switch (state) {
        case LexState::Ready:
            if (last == '/' && c == '/') {
                lexeme.clear();
                state = LexState::LineComment;
            } else if (last == '/' && c == '*') {
                lexeme.clear();
                state = LexState::BlockComment;
            } else if (c == '"') {
                lexeme.assign(1, c);
                state = LexState::Quote;
            } else if (isBlank(c)) {
                // nothing
            } else if (isLineBreak(c)) {
                lexeme.assign(1, c);
                setToken(lexeme, line, source, tokens);
            } else if (c == '$') {
                lexeme.assign(1, c);
                state = LexState::Variable;
            } else {
                // A brace or colon met between tokens also starts out as a word. In "{ " the blank
                // then ends it, and setToken recognises the one-byte text as a brace.
                lexeme.assign(1, c);
                state = c == '/' ? LexState::PossibleComment : LexState::Word;
            }
            break;
        case LexState::LineComment:
            if (isLineBreak(c)) {
                state = LexState::Ready;
            }
            break;
        case LexState::BlockComment:
            if (c == '/' && last == '*') {
                state = LexState::Ready;
            }
            break;
        case LexState::Quote:
            if (c == '\\') {
                // dropped: it escapes the byte after it
            } else if (last == '\\' && c == '"') {
                // An escaped quotation mark joins the text without closing the string, and its
                // backslash is gone by now.
                lexeme += c;
            } else if (c == '"') {
                lexeme += c;
                setToken(lexeme, line, source, tokens);
                state = LexState::Ready;
            } else if (last == '\\') {
                // Before any other byte the dropped backslash is put back, so a backslash followed
                // by n stays two characters and is not turned into a line break.
                lexeme += '\\';
                lexeme += c;
            } else {
                lexeme += c;
            }
            break;
        case LexState::PossibleComment:
            if (c == '/') {
                lexeme.clear();
                state = LexState::LineComment;
            } else if (c == '*') {
                lexeme.clear();
                state = LexState::BlockComment;
            } else {
                // The slash was an ordinary first character. It is already in the lexeme, and the
                // current byte still has to pass the word rules: "/a" goes on as a word, while "/
                // " ends at once as the word "/".
                state = LexState::Word;
                wordRules(c);
            }
            break;
        case LexState::Word:
        case LexState::Variable:
            wordRules(c);
            break;
        }
        if (c == '\r' || (c == '\n' && last != '\r')) {
            ++line;
        }
        last = c;
    }

    // A last word with no blank or line break after it is emitted here. The state has to be
    // tested, not just the text: after "a " the state is Ready but the lexeme still holds "a",
    // which would otherwise be emitted twice.
    if ((state == LexState::Word || state == LexState::Variable) && !lexeme.empty()) {
        setToken(lexeme, line, source, tokens);
    } else if (state == LexState::Quote) {
        std::printf("Exception\n");
    }
}

void PSScriptLexer::setToken(const std::string& lexeme, uint32_t line, const std::string& source,
                             PSScriptTokenList& tokens) {
    auto* token = new (std::nothrow) PSScriptToken();
    // When memory runs out this one token is skipped and the scan carries on.
    if (token == nullptr) {
        return;
    }
    token->lexeme = lexeme;
    token->file = source;
    token->line = line;
    if (lexeme.size() == 1 && isLineBreak(lexeme[0])) {
        token->type = PSScriptTokenType::NEWLINE;
        // Runs of blank lines give one newline token.
        if (!tokens.empty() && tokens.back()->type == PSScriptTokenType::NEWLINE) {
            delete token;
            return;
        }
    } else if (lexeme == "{") {
        token->type = PSScriptTokenType::LBRACE;
    } else if (lexeme == "}") {
        token->type = PSScriptTokenType::RBRACE;
    } else if (lexeme == ":") {
        token->type = PSScriptTokenType::COLON;
    } else if (!lexeme.empty() && lexeme[0] == '$') {
        token->type = PSScriptTokenType::VARIABLE;
    } else if (lexeme.size() > 1 && lexeme.front() == '"' && lexeme.back() == '"') {
        // The marks are still part of the text, so a quoted brace is three characters long and
        // cannot match the brace tests above. The empty string "" has size 2 and still counts as a
        // quote.
        token->type = PSScriptTokenType::QUOTE;
    } else {
        token->type = PSScriptTokenType::WORD;
    }
    tokens.push_back(token);
}

} // namespace engine
