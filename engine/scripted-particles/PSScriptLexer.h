#pragma once
// The first stage of the particle and material script language: the whole
// text of one file becomes a flat list of tokens, each with its text, kind,
// source file and line. A hand-written character state machine with one
// character of look-behind; it never stops early.
// Depends on: nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class PSScriptTokenType {
    LBRACE = 0,
    RBRACE,
    COLON,
    VARIABLE,
    WORD,
    QUOTE,
    NEWLINE,
};

struct PSScriptToken {
    // The text as read: a quoted string keeps its quotes, a variable its
    // dollar sign, a line break is its single byte.
    std::string lexeme;
    std::string file;
    PSScriptTokenType type = PSScriptTokenType::WORD;
    uint32_t line = 0;
};

// Raw pointers: whoever made the list deletes the tokens.
using PSScriptTokenList = std::vector<PSScriptToken*>;

class PSScriptLexer {
public:
    PSScriptLexer() = default;
    ~PSScriptLexer() = default;

    // Appends the tokens of text to tokens, each naming source as its file.
    // An unterminated quoted string prints "Exception" and is dropped.
    void tokenize(const std::string& text, const std::string& source, PSScriptTokenList& tokens);

private:
    void setToken(const std::string& lexeme, uint32_t line, const std::string& source,
                  PSScriptTokenList& tokens);
};

} // namespace engine
