/*
 * Turns a particle script into a tree of atoms, properties and objects, and keeps the tree in a
 * cache by file name. Compiling by file runs the size check, the lexer and the parser, then hands
 * the concrete nodes to the second compile, whose visit builds the abstract tree recursively.
 * While that runs, _nodes is the list that receives the top-level nodes and _current the parent of
 * the node being made, so one compile must not start inside another. The compiler owns the trees:
 * callers get a pointer into the cache and must not delete the nodes.
 */
#include "engine/scripted-particles/PSScriptCompiler.h"

#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scripted-particles/PSScriptLimits.h"

namespace engine {

namespace {

void deleteAll(PSAbstractNodeList& list) {
    for (PSAbstractNode* node : list) {
        delete node;
    }
    list.clear();
}

void cloneInto(const PSAbstractNodeList& from, PSAbstractNodeList& to, PSAbstractNode* newParent) {
    for (const PSAbstractNode* node : from) {
        PSAbstractNode* copy = node->clone();
        // clone gave the copy the original's parent, so it is pointed at its new owner here;
        // without this it would refer back to the source tree.
        copy->parent = newParent;
        to.push_back(copy);
    }
}

} // namespace

PSAbstractNode* PSAtomAbstractNode::clone() const {
    auto* copy = new PSAtomAbstractNode(parent);
    copy->file = file;
    copy->line = line;
    copy->value = value;
    return copy;
}

PSObjectAbstractNode::~PSObjectAbstractNode() {
    deleteAll(children);
    deleteAll(values);
}

PSAbstractNode* PSObjectAbstractNode::clone() const {
    auto* copy = new PSObjectAbstractNode(parent);
    copy->file = file;
    copy->line = line;
    // The context pointer is shared, while children and values are copied deeply. The copy's own
    // parent is still the original's, so whoever inserts it elsewhere has to change it.
    copy->context = context;
    copy->name = name;
    copy->cls = cls;
    copy->abstract = abstract;
    cloneInto(children, copy->children, copy);
    cloneInto(values, copy->values, copy);
    return copy;
}

PSPropertyAbstractNode::~PSPropertyAbstractNode() {
    deleteAll(values);
}

PSAbstractNode* PSPropertyAbstractNode::clone() const {
    auto* copy = new PSPropertyAbstractNode(parent);
    copy->file = file;
    copy->line = line;
    copy->name = name;
    cloneInto(values, copy->values, copy);
    return copy;
}

PSScriptCompiler* PSScriptCompiler::getInstance() {
    static PSScriptCompiler compiler;
    return &compiler;
}

PSScriptCompiler::~PSScriptCompiler() {
    for (auto& entry : _compiledScripts) {
        deleteAll(entry.second);
    }
}

const PSAbstractNodeList* PSScriptCompiler::compile(const std::string& file, bool& isFirstCompile) {
    auto found = _compiledScripts.find(file);
    if (found != _compiledScripts.end()) {
        isFirstCompile = false;
        return &found->second;
    }

    // The size is asked before reading, so that a huge file is not even read,
    // and checked again on what was read, in case the file grew meanwhile.
    FileUtils* files = FileUtils::getInstance();
    const long size = files->getFileSize(file);
    const bool tooLarge = size > 0 && static_cast<size_t>(size) > PSScriptLimits::kMaxFileBytes;
    std::string text = tooLarge ? std::string() : files->getStringFromFile(file);
    if (tooLarge || text.size() > PSScriptLimits::kMaxFileBytes) {
        log("particle script %s: %zu bytes, more than the %zu a script may have; it is not read",
            file.c_str(), tooLarge ? static_cast<size_t>(size) : text.size(), PSScriptLimits::kMaxFileBytes);
        isFirstCompile = true;
        return nullptr;
    }
    PSScriptTokenList tokens;
    PSScriptLexer lexer;
    lexer.tokenize(text, file, tokens);

    PSConcreteNodeList concrete;
    PSScriptParser parser;
    parser.parse(concrete, tokens);

    // A script nested too deep is refused whole rather than half converted.
    bool ok = !parser.nestingExceeded() && compile(concrete, file);

    for (PSConcreteNode* node : concrete) {
        delete node;
    }
    for (PSScriptToken* token : tokens) {
        delete token;
    }

    isFirstCompile = true;
    // A failed compile leaves no cache entry, so the next call for the file reads it again and
    // again reports a first compile.
    if (!ok) {
        return nullptr;
    }
    return &_compiledScripts[file];
}

bool PSScriptCompiler::compile(const PSConcreteNodeList& nodes, const std::string& file) {
    if (nodes.empty()) {
        return false;
    }
    _current = nullptr;
    PSAbstractNodeList fresh;
    _nodes = &fresh;
    for (const PSConcreteNode* node : nodes) {
        visit(node);
    }
    _nodes = nullptr;
    PSAbstractNodeList& entry = _compiledScripts[file];
    // The list holds raw pointers, so the old nodes are deleted before the new list replaces them.
    deleteAll(entry);
    entry = std::move(fresh);
    return true;
}

void PSScriptCompiler::visit(const PSConcreteNode* node) {
    PSAbstractNode* made = nullptr;
    const auto& kids = node->children;
    // The shape of the children decides the kind. No children makes an atom, a brace pair at the
    // end makes an object, and everything else is a property. So mesh_name ship.mesh becomes a
    // property with one value, and a word standing alone becomes an atom even at the top level.
    if (kids.empty()) {
        auto* atom = new PSAtomAbstractNode(_current);
        atom->value = node->token;
        made = atom;
    } else if (kids.size() >= 2 && kids.back()->type == PSConcreteNodeType::RBRACE &&
               kids[kids.size() - 2]->type == PSConcreteNodeType::LBRACE) {
        auto* object = new PSObjectAbstractNode(_current);
        object->cls = node->token;
        object->abstract = false;
        // For emitter Point a b with a body, cls is emitter, name is Point and the values are a
        // and b. If the first child is not a word, the name stays unset and the loop begins with
        // that child.
        size_t index = 0;
        if (kids[0]->type == PSConcreteNodeType::WORD) {
            object->name = kids[0]->token;
            index = 1;
        }
        for (; index < kids.size() && kids[index]->type != PSConcreteNodeType::LBRACE; ++index) {
            // The words below a colon are not carried: the colon stays as ":".
            auto* atom = new PSAtomAbstractNode(object);
            atom->value = kids[index]->token;
            atom->file = kids[index]->file;
            atom->line = kids[index]->line;
            object->values.push_back(atom);
        }
        PSAbstractNode* saved = _current;
        _current = object;
        for (const PSConcreteNode* child : kids[kids.size() - 2]->children) {
            visit(child);
        }
        // Restored before the object is filed below, otherwise it would be added to its own child
        // list.
        _current = saved;
        made = object;
    } else {
        auto* property = new PSPropertyAbstractNode(_current);
        property->name = node->token;
        PSAbstractNode* saved = _current;
        _current = property;
        for (const PSConcreteNode* child : kids) {
            visit(child);
        }
        _current = saved;
        made = property;
    }
    made->file = node->file;
    made->line = node->line;

    // Atoms never become _current, so a parent that is not a property is an object and the last
    // cast holds.
    if (_current == nullptr) {
        _nodes->push_back(made);
    } else if (_current->type == PSAbstractNodeType::PROPERTY) {
        static_cast<PSPropertyAbstractNode*>(_current)->values.push_back(made);
    } else {
        static_cast<PSObjectAbstractNode*>(_current)->children.push_back(made);
    }
}

} // namespace engine
