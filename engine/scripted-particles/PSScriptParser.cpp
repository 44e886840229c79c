/*
 * Builds the concrete node tree from the token list in one forward pass, peeking ahead where a
 * statement needs it. Two variables steer parse: inObject tells whether a statement has been
 * opened, and current is the node that new nodes hang under. Between statements current is null or
 * an opening brace node; inside a statement it is the word that began it. For "a b { c d }", b and
 * both braces become children of a, c a child of the opening brace, and d a child of c. Nodes copy
 * their text, file and line from the tokens.
 */
#include "engine/scripted-particles/PSScriptParser.h"

#include "engine/foundation/NestingLimit.h"

#include <cstdio>

namespace engine {

// A node owns its children, while its parent pointer owns nothing. Deleting a top-level node
// therefore frees its whole tree, and a node still in a children list must not be deleted by
// itself.
PSConcreteNode::~PSConcreteNode() {
    for (PSConcreteNode* child : children) {
        delete child;
    }
}

namespace {

using TT = PSScriptTokenType;
using NT = PSConcreteNodeType;

PSConcreteNode* makeNode(const PSScriptToken* token, NT type, const std::string& text) {
    auto* node = new PSConcreteNode();
    node->token = text;
    node->file = token->file;
    node->line = token->line;
    node->type = type;
    return node;
}

// Text shorter than two characters, such as a brace or line break used where a value was expected,
// becomes an empty string, which also keeps the length from wrapping below zero.
std::string withoutEnds(const std::string& text) {
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
}

// A target, source or value: a word stays a word; any other token is taken
// as a quoted value and loses its first and last characters.
PSConcreteNode* makeValueNode(const PSScriptToken* token) {
    if (token->type == TT::WORD) {
        return makeNode(token, NT::WORD, token->lexeme);
    }
    return makeNode(token, NT::QUOTE, withoutEnds(token->lexeme));
}

bool isWordOrQuote(const PSScriptToken* token) {
    return token->type == TT::WORD || token->type == TT::QUOTE;
}

// Counts the node itself and climbs to the root. Only brace nodes count, since the word that opens
// each block adds a level of its own: the second brace of "a { b {" has depth 2, though it sits
// four nodes deep.
int braceDepth(const PSConcreteNode* node) {
    int depth = 0;
    for (; node != nullptr; node = node->parent) {
        if (node->type == NT::LBRACE) {
            ++depth;
        }
    }
    return depth;
}

} // namespace

void PSScriptParser::parse(PSConcreteNodeList& nodes, const PSScriptTokenList& tokens) {
    _nestingExceeded = false;
    bool inObject = false;
    PSConcreteNode* current = nullptr;
    const size_t count = tokens.size();

    // Hangs a node under current, or in the top-level list when there is none. The parent pointer
    // and the children list must always agree: deletion goes down through the list, while closing
    // braces and the depth count climb by the pointer.
    auto attach = [&](PSConcreteNode* node) {
        node->parent = current;
        if (current != nullptr) {
            current->children.push_back(node);
        } else {
            nodes.push_back(node);
        }
    };
    auto appendTo = [&](PSConcreteNode* target, PSConcreteNode* node) {
        node->parent = target;
        if (target != nullptr) {
            target->children.push_back(node);
        } else {
            nodes.push_back(node);
        }
    };

    for (size_t i = 0; i < count; ++i) {
        const PSScriptToken* token = tokens[i];
        if (!inObject) {
            if (token->type == TT::RBRACE) {
                PSConcreteNode* target = current != nullptr ? current->parent : nullptr;
                // The closing brace becomes a sibling of its opening brace, under the word that
                // heads the block. current then moves to what encloses that word, so the next
                // statement lands beside the block. A closing brace with nothing open is kept as a
                // top-level node.
                appendTo(target, makeNode(token, NT::RBRACE, token->lexeme));
                current = target != nullptr ? target->parent : nullptr;
            } else if (token->type == TT::WORD && token->lexeme == "import") {
                // "import" and "set" are special only as the first word of a statement; in
                // "colour_operation set" the second word is a plain value.
                PSConcreteNode* node = makeNode(token, NT::IMPORT, token->lexeme);
                if (i + 1 >= count || !isWordOrQuote(tokens[i + 1])) {
                    // This only reports. A token of the wrong kind is still taken as the target;
                    // the statement is dropped only when the tokens run out.
                    std::printf("Except,expected import target at line :%d,ScriptParser::parse",
                                static_cast<int>(token->line));
                }
                if (i + 1 >= count) {
                    // Cut off by the end of the script: dropped.
                    delete node;
                    break;
                }
                PSConcreteNode* target = makeValueNode(tokens[i + 1]);
                target->parent = node;
                node->children.push_back(target);
                // The connecting word between target and source is not examined.
                if (i + 3 >= count || !isWordOrQuote(tokens[i + 3])) {
                    std::printf("expected import source at line :%d,ScriptParser::parse",
                                static_cast<int>(node->line));
                }
                if (i + 3 >= count) {
                    // The node has not been attached yet, so deleting it leaves no stale pointer
                    // in the tree, and the target goes with it as its child.
                    delete node;
                    break;
                }
                PSConcreteNode* source = makeValueNode(tokens[i + 3]);
                source->parent = node;
                node->children.push_back(source);
                attach(node);
                // Steps over target, connecting word and source; the loop's own increment passes
                // "import" itself. current is unchanged, because the statement is complete.
                i += 3;
            } else if (token->type == TT::WORD && token->lexeme == "set") {
                PSConcreteNode* node = makeNode(token, NT::VARIABLE_ASSIGN, token->lexeme);
                if (i + 1 >= count || tokens[i + 1]->type != TT::VARIABLE) {
                    std::printf("Exception");
                }
                if (i + 1 >= count) {
                    delete node;
                    break;
                }
                PSConcreteNode* variable = makeNode(tokens[i + 1], NT::VARIABLE, tokens[i + 1]->lexeme);
                variable->parent = node;
                node->children.push_back(variable);
                if (i + 2 >= count || !isWordOrQuote(tokens[i + 2])) {
                    std::printf("expected variable value at line %d ScriptParser::parse\n",
                                static_cast<int>(node->line));
                }
                if (i + 2 >= count) {
                    delete node;
                    break;
                }
                PSConcreteNode* value = makeValueNode(tokens[i + 2]);
                value->parent = node;
                node->children.push_back(value);
                attach(node);
                i += 2;
            } else if (token->type == TT::WORD) {
                PSConcreteNode* node = makeNode(token, NT::WORD, token->lexeme);
                attach(node);
                // The first word becomes the parent of everything else in its statement, up to a
                // line break or a brace.
                current = node;
                inObject = true;
            }
            // Braces, colons, variables, quotes and line breaks starting a
            // statement are dropped.
            continue;
        }

        switch (token->type) {
        case TT::LBRACE: {
            PSConcreteNode* node = makeNode(token, NT::LBRACE, token->lexeme);
            attach(node);
            current = node;
            inObject = false;
            // The brace is attached before the depth is checked, so on refusal it already belongs
            // to the tree and the caller frees it with the rest. The nodes built so far stay in
            // the list, and the flag is what tells such a partial tree from a finished one.
            if (braceDepth(node) > kMaxNesting) {
                logNestingRefused("particle script", token->file);
                _nestingExceeded = true;
                return;
            }
            break;
        }
        case TT::RBRACE: {
            PSConcreteNode* target = current != nullptr ? current->parent : nullptr;
            // A statement is still open here, as in "{ c d }" on one line, so its parent is the
            // opening brace and not the header. One more step up puts the closing brace where it
            // would be had a line break ended the statement first.
            if (target != nullptr && target->type == NT::LBRACE && target->parent != nullptr) {
                target = target->parent;
            }
            appendTo(target, makeNode(token, NT::RBRACE, token->lexeme));
            current = target != nullptr ? target->parent : nullptr;
            inObject = false;
            break;
        }
        case TT::COLON: {
            PSConcreteNode* node = makeNode(token, NT::COLON, token->lexeme);
            size_t j = i + 1;
            while (j < count && tokens[j]->type == TT::NEWLINE) {
                ++j;
            }
            if (j >= count || !isWordOrQuote(tokens[j])) {
                std::printf("expected object identifier at line %d ScriptParser::parse\n",
                            static_cast<int>(token->line));
            }
            // All words and quotes after the colon become its own children, which keeps them apart
            // from the words before it. Their text is stored as read, so a quoted one keeps its
            // marks here.
            while (j < count && isWordOrQuote(tokens[j])) {
                NT kind = tokens[j]->type == TT::WORD ? NT::WORD : NT::QUOTE;
                PSConcreteNode* child = makeNode(tokens[j], kind, tokens[j]->lexeme);
                child->parent = node;
                node->children.push_back(child);
                ++j;
            }
            attach(node);
            // Leaves i on the last token used, so that the loop's increment lands on the first one
            // not taken. For "a : b {" with the colon at 1, j stops at 3, i becomes 2 and the
            // brace comes next.
            i = j - 1;
            break;
        }
        case TT::VARIABLE:
            attach(makeNode(token, NT::VARIABLE, token->lexeme));
            break;
        case TT::WORD:
            attach(makeNode(token, NT::WORD, token->lexeme));
            break;
        case TT::QUOTE:
            attach(makeNode(token, NT::QUOTE, withoutEnds(token->lexeme)));
            break;
        case TT::NEWLINE: {
            size_t j = i + 1;
            while (j < count && tokens[j]->type == TT::NEWLINE) {
                ++j;
            }
            if (j < count && tokens[j]->type == TT::LBRACE) {
                // The opening brace of a header may sit on the next line.
                i = j - 1;
            } else {
                // The statement is over: current returns to the enclosing brace, or to null at the
                // top level, ready for the next one.
                inObject = false;
                current = current != nullptr ? current->parent : nullptr;
            }
            break;
        }
        }
    }
}

} // namespace engine
