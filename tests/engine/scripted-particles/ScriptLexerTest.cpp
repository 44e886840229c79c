/*
 * Checks how the script lexer splits text into tokens, and which line each one carries. Every
 * snippet goes through lex(), which copies the tokens into plain values, and describe() then
 * flattens both actual and expected lists into one string for comparison. The table covers line
 * breaks, comments, quotes and word boundaries, and a last test covers a string left open.
 */
#include "engine/scripted-particles/PSScriptLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using TT = PSScriptTokenType;

// Holds a token's type, text and line by value, for expected tokens and for copies of the real
// ones.
struct Expected {
    TT type;
    std::string lexeme;
    uint32_t line;
};

std::vector<Expected> lex(const std::string& text) {
    PSScriptTokenList tokens;
    PSScriptLexer().tokenize(text, "a/scripts/x.pss", tokens);
    std::vector<Expected> out;
    // The lexer fills the list with heap tokens that the caller must delete, so each is copied
    // first and freed in the same pass.
    for (PSScriptToken* token : tokens) {
        EXPECT_EQ(token->file, "a/scripts/x.pss");
        out.push_back({token->type, token->lexeme, token->line});
        delete token;
    }
    return out;
}

std::string describe(const std::vector<Expected>& tokens) {
    std::string text;
    for (const Expected& token : tokens) {
        text += std::to_string(static_cast<int>(token.type)) + ":" + token.lexeme + "@" +
                std::to_string(token.line) + " ";
    }
    return text;
}

TEST(ScriptLexerTest, SnippetsGiveTheirTokensWithLines) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> tokens;
    };
    const Case cases[] = {
        {"blank lines collapse",
         "system a\n\n\n{",
         {{TT::WORD, "system", 1}, {TT::WORD, "a", 1}, {TT::NEWLINE, "\n", 1}, {TT::LBRACE, "{", 4}}},
        {"a leading blank line", "\nx", {{TT::NEWLINE, "\n", 1}, {TT::WORD, "x", 2}}},
        {"a line comment joins the next line",
         "rate 5 // fast\nspeed 2",
         {{TT::WORD, "rate", 1}, {TT::WORD, "5", 1}, {TT::WORD, "speed", 2}, {TT::WORD, "2", 2}}},
        {"a block comment over two lines", "/* one\ntwo */x", {{TT::WORD, "x", 2}}},
        {"slash star slash is a whole block comment", "/*/x", {{TT::WORD, "x", 1}}},
        {"a slash after a block comment opens a line comment", "/* c *//x\ny", {{TT::WORD, "y", 2}}},
        {"an escaped quote stays in the string",
         "\"a\\\"b\" c",
         {{TT::QUOTE, "\"a\"b\"", 1}, {TT::WORD, "c", 1}}},
        {"a backslash before another letter is kept", "\"a\\nb\"", {{TT::QUOTE, "\"a\\nb\"", 1}}},
        {"two backslashes escape the quote after them", "\"a\\\\\" b\"", {{TT::QUOTE, "\"a\" b\"", 1}}},
        {"a quote inside a word opens nothing", "ab\"c d", {{TT::WORD, "ab\"c", 1}, {TT::WORD, "d", 1}}},
        {"slashes after a word belong to it", "ab//c d", {{TT::WORD, "ab//c", 1}, {TT::WORD, "d", 1}}},
        {"a word then a brace", "technique{", {{TT::WORD, "technique", 1}, {TT::LBRACE, "{", 1}}},
        {"a brace then letters is one word", "{abc }", {{TT::WORD, "{abc", 1}, {TT::RBRACE, "}", 1}}},
        {"a brace and a word", "{ abc", {{TT::LBRACE, "{", 1}, {TT::WORD, "abc", 1}}},
        {"a variable then a colon",
         "$v:base",
         {{TT::VARIABLE, "$v", 1}, {TT::COLON, ":", 1}, {TT::WORD, "base", 1}}},
        {"a lone dollar sign", "$ x", {{TT::VARIABLE, "$", 1}, {TT::WORD, "x", 1}}},
        {"CRLF counts one line", "a\r\nb", {{TT::WORD, "a", 1}, {TT::NEWLINE, "\r", 1}, {TT::WORD, "b", 2}}},
        {"LF CR counts two lines",
         "a\n\rb",
         {{TT::WORD, "a", 1}, {TT::NEWLINE, "\n", 1}, {TT::WORD, "b", 3}}},
        {"a word at the end of the text", "x y", {{TT::WORD, "x", 1}, {TT::WORD, "y", 1}}},
        {"a lone slash at the end is dropped", "x /", {{TT::WORD, "x", 1}}},
        {"a string carries the line it ends on",
         "\"a\nb\" c",
         {{TT::QUOTE, "\"a\nb\"", 2}, {TT::WORD, "c", 2}}},
        {"empty text", "", {}},
        {"comments only", "// nothing here", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps whatever the lexer prints out of the test output. The capture must be ended in
        // each round, as GoogleTest allows one stdout capture at a time.
        testing::internal::CaptureStdout();
        std::vector<Expected> tokens = lex(c.text);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(describe(tokens), describe(c.tokens));
    }
}

TEST(ScriptLexerTest, AnUnterminatedStringPrintsExceptionAndIsLost) {
    testing::internal::CaptureStdout();
    // The open string runs across the line break to the end of the text, so "more" and the break
    // are lost with it. The word before it survives, and tokenize returns normally after printing.
    std::vector<Expected> tokens = lex("a \"open text\nmore");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Exception\n");
    EXPECT_EQ(describe(tokens), describe({{TT::WORD, "a", 1}}));
}

} // namespace
} // namespace engine
