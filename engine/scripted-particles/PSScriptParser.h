#pragma once
// The second stage of the script language: the token list of one file
// becomes a tree of concrete nodes, one per significant token, nested the way
// statements and braces nest. A malformed statement prints a message and the
// parse goes on; only braces nested deeper than the engine's limit
// (engine/foundation/NestingLimit.h) stop it, with the engine's refusal line,
// so that the later recursive stages cannot run out of stack.
// Depends on: PSScriptLexer, the nesting limit.

#include "engine/scripted-particles/PSScriptLexer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class PSConcreteNodeType {
    VARIABLE = 0,
    VARIABLE_ASSIGN,
    WORD,
    IMPORT,
    QUOTE,
    LBRACE,
    RBRACE,
    COLON,
};

struct PSConcreteNode {
    PSConcreteNode() = default;
    PSConcreteNode(const PSConcreteNode&) = delete;
    PSConcreteNode& operator=(const PSConcreteNode&) = delete;
    // Deletes the children first.
    ~PSConcreteNode();

    std::string token;
    std::string file;
    uint32_t line = 0;
    PSConcreteNodeType type = PSConcreteNodeType::WORD;
    std::vector<PSConcreteNode*> children;
    PSConcreteNode* parent = nullptr;
};

using PSConcreteNodeList = std::vector<PSConcreteNode*>;

class PSScriptParser {
public:
    // Appends the top-level nodes of tokens to nodes; the caller owns them.
    void parse(PSConcreteNodeList& nodes, const PSScriptTokenList& tokens);

    // Whether the last parse stopped at a brace nested deeper than kMaxNesting.
    bool nestingExceeded() const { return _nestingExceeded; }

private:
    bool _nestingExceeded = false;
};

} // namespace engine
