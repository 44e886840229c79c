/*
 * Runs script text through the lexer and the parser and compares the resulting tree, flattened
 * into one line of text, with an expected string. For the table tests one helper does the whole
 * trip: it tokenizes, parses with standard output captured, checks the parent links while
 * flattening, and frees nodes and tokens, so a row holds nothing but strings. Malformed input is
 * judged by the exact message printed as well as by the tree that is left. The nesting tests drive
 * the parser directly, because they ask the parser object afterwards whether it hit its limit.
 */
#include "engine/scripted-particles/PSScriptParser.h"
#include "tests/support/DeepNesting.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// Braces and the colon are their own names, which is why shape adds no token text to them. The
// switch has no default, so a compiler can warn when a new kind is missing; the "?" is reached
// only by a value without a case.
const char* kindName(PSConcreteNodeType type) {
    switch (type) {
    case PSConcreteNodeType::VARIABLE:
        return "VAR";
    case PSConcreteNodeType::VARIABLE_ASSIGN:
        return "SET";
    case PSConcreteNodeType::WORD:
        return "W";
    case PSConcreteNodeType::IMPORT:
        return "IMPORT";
    case PSConcreteNodeType::QUOTE:
        return "Q";
    case PSConcreteNodeType::LBRACE:
        return "{";
    case PSConcreteNodeType::RBRACE:
        return "}";
    case PSConcreteNodeType::COLON:
        return ":";
    }
    return "?";
}

// W(system)[W(a) {[W(rate)[W(5)]] }] : kinds with text, children in brackets.
std::string shape(const PSConcreteNode* node) {
    std::string text = kindName(node->type);
    if (node->type != PSConcreteNodeType::LBRACE && node->type != PSConcreteNodeType::RBRACE &&
        node->type != PSConcreteNodeType::COLON) {
        text += "(" + node->token + ")";
    }
    if (!node->children.empty()) {
        text += "[";
        for (size_t i = 0; i < node->children.size(); ++i) {
            // Every child must point back to the node that lists it. The check sits in the
            // recursion, so each tree that is flattened has its links tested at all levels.
            EXPECT_EQ(node->children[i]->parent, node);
            text += (i ? " " : "") + shape(node->children[i]);
        }
        text += "]";
    }
    return text;
}

struct Parsed {
    std::string tree;
    std::string printed;
};

Parsed parse(const std::string& text) {
    PSScriptTokenList tokens;
    PSScriptLexer().tokenize(text, "x.pss", tokens);
    PSConcreteNodeList nodes;
    // The parser reports errors on standard output. The capture has to end before the next one
    // starts, as googletest allows one at a time, so it surrounds the parse call alone.
    testing::internal::CaptureStdout();
    PSScriptParser().parse(nodes, tokens);
    Parsed parsed;
    parsed.printed = testing::internal::GetCapturedStdout();
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i]->parent, nullptr);
        parsed.tree += (i ? " " : "") + shape(nodes[i]);
        // The text is taken before the node is deleted. Just the top nodes are deleted here, and
        // the tokens below remain the caller's to free after parsing.
        delete nodes[i];
    }
    for (PSScriptToken* token : tokens) {
        delete token;
    }
    return parsed;
}

TEST(ScriptParserTest, ScriptsGiveTheirTreeShapes) {
    // Four rows share this tree, which shows that line breaks around braces, a closing brace on
    // the last statement's line and CRLF do not change the result. The name hangs below the class
    // word, both braces hang below the name as siblings, and the statements of the body hang below
    // the opening brace.
    const std::string systemTree = "W(system)[W(a) {[W(rate)[W(5)]] }]";
    struct Case {
        const char* name;
        std::string text;
        std::string tree;
    };
    const Case cases[] = {
        {"a body", "system a {\nrate 5\n}\n", systemTree},
        {"the brace on its own line", "system a\n{\nrate 5\n}\n", systemTree},
        {"the closing brace after the last statement", "system a {\nrate 5 }\n", systemTree},
        {"a base after a colon", "emitter Box : base {\n}", "W(emitter)[W(Box) :[W(base)] { }]"},
        {"nested objects", "system s {\ntechnique t {\nemitter Point {\n}\n}\n}",
         "W(system)[W(s) {[W(technique)[W(t) {[W(emitter)[W(Point) { }]] }]] }]"},
        {"import with quotes", "import \"a b\" from \"c.pss\"", "IMPORT(import)[Q(a b) Q(c.pss)]"},
        {"set a variable", "set $speed 20", "SET(set)[VAR($speed) W(20)]"},
        {"a leading quoted string is lost", "\"lost\" word 1", "W(word)[W(1)]"},
        {"a quoted value loses its quotes", "material \"m x\"", "W(material)[Q(m x)]"},
        {"a variable inside a statement", "velocity $v", "W(velocity)[VAR($v)]"},
        {"words after a colon on the next line", "a :\nb c\n", "W(a)[:[W(b) W(c)]]"},
        {"an unmatched closing brace at top level", "}\nx 1", "} W(x)[W(1)]"},
        {"an unclosed brace keeps the rest below it", "a {\nb 1\n", "W(a)[{[W(b)[W(1)]]]"},
        {"a colon and a brace start no statement", ": { x", "W(x)"},
        {"CRLF line ends", "system a\r\n{\r\nrate 5\r\n}\r\n", systemTree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text).tree, c.tree);
    }
}

TEST(ScriptParserTest, MalformedStatementsPrintTheirMessages) {
    struct Case {
        const char* name;
        std::string text;
        std::string tree;
        std::string printed;
    };
    // Messages are compared whole, including whether they end in a line break, which differs
    // between them. A message does not always mean an empty tree: "import { x y" complains about
    // the target, yet leaves an import with an empty quote and y, while x, standing where "from"
    // would, is dropped.
    const Case cases[] = {
        {"import as the last token", "import", "",
         "Except,expected import target at line :1,ScriptParser::parse"},
        {"import cut off before its source", "import a from", "",
         "expected import source at line :1,ScriptParser::parse"},
        {"import of a brace", "import { x y", "IMPORT(import)[Q() W(y)]",
         "Except,expected import target at line :1,ScriptParser::parse"},
        {"set without a variable", "set x 1", "SET(set)[VAR(x) W(1)]", "Exception"},
        {"set cut off before its value", "set $v", "",
         "expected variable value at line 1 ScriptParser::parse\n"},
        {"a colon with nothing after it", "a b :", "W(a)[W(b) :]",
         "expected object identifier at line 1 ScriptParser::parse\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed parsed = parse(c.text);
        EXPECT_EQ(parsed.tree, c.tree);
        EXPECT_EQ(parsed.printed, c.printed);
    }
}

TEST(ScriptParserTest, BracesNestedTooDeepStopTheParse) {
    std::string deep;
    // One opening more than the limit, with no closing braces at all: the depth is what stops the
    // parse.
    for (int i = 0; i < kMaxNesting + 1; ++i) {
        deep += "a {\n";
    }
    PSScriptTokenList tokens;
    PSScriptLexer().tokenize(deep, "deep.pss", tokens);
    PSConcreteNodeList nodes;
    PSScriptParser parser;
    testing::internal::CaptureStdout();
    parser.parse(nodes, tokens);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(parser.nestingExceeded());
    EXPECT_TRUE(deepnesting::holdsRefusal(printed, "particle script", "deep.pss"));

    PSConcreteNodeList shallow;
    // Removes one "a {" with its line break, four characters, which leaves exactly kMaxNesting
    // openings.
    deep.erase(0, 4);
    PSScriptTokenList fewer;
    PSScriptLexer().tokenize(deep, "deep.pss", fewer);
    // The same parser is used again on purpose: the flag raised by the refused parse must be
    // cleared by the next one.
    parser.parse(shallow, fewer);
    EXPECT_FALSE(parser.nestingExceeded()) << "exactly the limit is still read";

    // The refused parse may leave part of a tree in its list, so both lists are freed alike.
    for (auto* list : {&nodes, &shallow}) {
        for (PSConcreteNode* node : *list)
            delete node;
    }
    for (auto* list : {&tokens, &fewer}) {
        for (PSScriptToken* token : *list)
            delete token;
    }
}

TEST(ScriptParserTest, AMillionNestedObjectsStopTheParseAtTheLimit) {
    PSScriptTokenList tokens;
    PSScriptLexer().tokenize(deepnesting::nested(deepnesting::kMillion, "a{", "", ""), "deep.pss", tokens);
    PSConcreteNodeList nodes;
    PSScriptParser parser;
    // The lists and the parser live outside the lambda, so the flag can be read and the memory
    // freed after the log has been collected.
    const std::string logged = deepnesting::logOf([&] { parser.parse(nodes, tokens); });
    EXPECT_TRUE(parser.nestingExceeded());
    EXPECT_TRUE(deepnesting::holdsRefusal(logged, "particle script", "deep.pss"));
    for (PSConcreteNode* node : nodes)
        delete node;
    for (PSScriptToken* token : tokens)
        delete token;
}

} // namespace
} // namespace engine
