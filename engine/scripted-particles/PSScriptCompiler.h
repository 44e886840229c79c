#pragma once
// The single entry that turns a particle or material script file into the
// abstract node tree the translators walk: read, tokenize, parse, convert by
// a purely structural rule, and keep the result per file for the life of the
// process. "import", "set", base objects after a colon and "$" variables are
// carried through as ordinary nodes and words: nothing is loaded, inherited
// or substituted.
// Depends on: PSScriptLexer, PSScriptParser, FileUtils.

#include "engine/scripted-particles/PSScriptParser.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

enum class PSAbstractNodeType { ATOM = 0, OBJECT, PROPERTY };

class PSAbstractNode;
using PSAbstractNodeList = std::vector<PSAbstractNode*>;

class PSAbstractNode {
public:
    explicit PSAbstractNode(PSAbstractNode* parentNode, PSAbstractNodeType nodeType)
        : type(nodeType), parent(parentNode) {}
    PSAbstractNode(const PSAbstractNode&) = delete;
    PSAbstractNode& operator=(const PSAbstractNode&) = delete;
    virtual ~PSAbstractNode() = default;

    // A deep copy owned by the caller, with the same parent.
    virtual PSAbstractNode* clone() const = 0;
    // The object's class word, the property's name or the atom's value.
    virtual std::string getValue() const = 0;

    std::string file;
    uint32_t line = 0;
    PSAbstractNodeType type;
    PSAbstractNode* parent = nullptr;
    // The engine object a translator built from this node, for its children to find.
    void* context = nullptr;
};

class PSAtomAbstractNode : public PSAbstractNode {
public:
    explicit PSAtomAbstractNode(PSAbstractNode* parentNode)
        : PSAbstractNode(parentNode, PSAbstractNodeType::ATOM) {}
    PSAbstractNode* clone() const override;
    std::string getValue() const override { return value; }

    std::string value;
};

class PSObjectAbstractNode : public PSAbstractNode {
public:
    explicit PSObjectAbstractNode(PSAbstractNode* parentNode)
        : PSAbstractNode(parentNode, PSAbstractNodeType::OBJECT) {}
    ~PSObjectAbstractNode() override;
    PSAbstractNode* clone() const override;
    std::string getValue() const override { return cls; }

    std::string name;
    std::string cls;
    bool abstract = false;
    PSAbstractNodeList children;
    PSAbstractNodeList values;
};

class PSPropertyAbstractNode : public PSAbstractNode {
public:
    explicit PSPropertyAbstractNode(PSAbstractNode* parentNode)
        : PSAbstractNode(parentNode, PSAbstractNodeType::PROPERTY) {}
    ~PSPropertyAbstractNode() override;
    PSAbstractNode* clone() const override;
    std::string getValue() const override { return name; }

    std::string name;
    PSAbstractNodeList values;
};

class PSScriptCompiler {
public:
    static PSScriptCompiler* getInstance();

    PSScriptCompiler() = default;
    PSScriptCompiler(const PSScriptCompiler&) = delete;
    PSScriptCompiler& operator=(const PSScriptCompiler&) = delete;
    virtual ~PSScriptCompiler();

    // The cached tree of file, or the tree read now; null when the file gives
    // no node (missing, unreadable, empty, or nested too deep) or is larger
    // than PSScriptLimits::kMaxFileBytes (logged, and not read), in which case
    // a later call tries again. isFirstCompile tells whether it was tried now.
    const PSAbstractNodeList* compile(const std::string& file, bool& isFirstCompile);
    // Converts a parsed file into the cache entry of file; false when nodes is empty.
    bool compile(const PSConcreteNodeList& nodes, const std::string& file);

private:
    void visit(const PSConcreteNode* node);

    std::unordered_map<std::string, PSAbstractNodeList> _compiledScripts;
    PSAbstractNode* _current = nullptr;
    PSAbstractNodeList* _nodes = nullptr;
};

} // namespace engine
