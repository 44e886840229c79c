#pragma once

// The animations of the editor's older UI exports, kept per file base name
// (directories ignored) so a loaded UI's animations can be found by file
// and name. Action-list documents are outside input: one that does not
// parse, or whose members have the wrong type, gives no list and a log line.
// Main thread only.

#include "engine/editor/actions/ActionObject.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace editor {

class ActionManagerEx : public engine::Ref {
public:
    // The one manager, kept for the run.
    static ActionManagerEx* getInstance();

    // Reads the "actionlist" array of dictionary (animations bound to the
    // widgets of root) under fileName's base name, replacing what was there.
    void initWithDictionary(const std::string& fileName, const rapidjson::Value& dictionary, engine::Ref* root,
                            int version);
    // The same from the binary tree: the first "actionlist" child of node.
    void initWithBinary(const std::string& fileName, engine::Ref* root, BinaryJsonLoader* loader,
                        const BinaryJsonNode* node);
    // Action-list documents of our own, {"actionlist": [...]} as JSON text
    // or as its binary tree. False, with a log line and nothing stored, when
    // the document does not parse or a member has the wrong type.
    bool loadJsonActionList(const std::string& fileName, const std::string& text, engine::Ref* root);
    bool loadBinaryActionList(const std::string& fileName, const uint8_t* bytes, size_t size, engine::Ref* root);

    int getEditorVersion() const { return _editorVersion; }
    // The animation of that name loaded from fileName (its base name), or null.
    ActionObject* getActionByName(const std::string& fileName, const std::string& name) const;
    // The animations stored under fileName's base name, or null.
    const engine::Vector<ActionObject*>* getActionList(const std::string& fileName) const;
    // Drops every stored list.
    void releaseActions();

private:
    ActionManagerEx() = default;

    std::unordered_map<std::string, engine::Vector<ActionObject*>> _actionLists;
    int _editorVersion = 0;
};

} // namespace editor
