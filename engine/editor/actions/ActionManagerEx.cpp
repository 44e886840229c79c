/*
 * Turns action lists, given as JSON text or as a binary tree, into ActionObjects and stores them
 * in one map under the file's base name. Each load function checks its document before anything is
 * built, then passes it to the matching init function, which fills a fresh list and puts it in the
 * map in one step. Lookups shorten the file name in the same way, so a different path with the
 * same last part reaches the same list. The editor version kept here is shared state: ActionNode
 * reads it back while a JSON list is being read.
 */
#include "engine/editor/actions/ActionManagerEx.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NestingLimit.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <new>

namespace editor {

namespace {

// Only '/' separates directories: "ui/menu/start.json" gives "start.json", and a name without a
// slash is returned whole. Two files of the same name in different directories share one key, so
// the later load replaces the earlier.
std::string baseName(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// Whether member key of v is absent or null, or passes is.
template <class Is> bool memberIs(const rapidjson::Value& v, const char* key, Is is) {
    // v must be an object, because FindMember asserts on other types. Callers test IsObject first
    // or pass items that arrayOfObjects has already tested.
    auto member = v.FindMember(key);
    return member == v.MemberEnd() || member->value.IsNull() || is(member->value);
}

bool isNumber(const rapidjson::Value& v) {
    return v.IsNumber();
}

// Absent or null, or an array of objects each passing check.
template <class Check> bool arrayOfObjects(const rapidjson::Value& v, const char* key, Check check) {
    return memberIs(v, key, [&](const rapidjson::Value& array) {
        if (!array.IsArray()) {
            return false;
        }
        for (const rapidjson::Value& item : array.GetArray()) {
            if (!item.IsObject() || !check(item)) {
                return false;
            }
        }
        return true;
    });
}

// The members tested here are the ones ActionNode::initWithDictionary reads from a frame, so a
// member newly read there needs an entry here too. Only the type is tested, not the range.
bool validFrame(const rapidjson::Value& frame) {
    for (const char* key : {"frameid", "tweenType", "positionx", "positiony", "scalex", "scaley", "rotation",
                            "opacity", "colorr", "colorg", "colorb"}) {
        if (!memberIs(frame, key, isNumber)) {
            return false;
        }
    }
    return memberIs(frame, "tweenParameter", [](const rapidjson::Value& parameters) {
        if (!parameters.IsArray()) {
            return false;
        }
        for (const rapidjson::Value& p : parameters.GetArray()) {
            if (!p.IsNumber() && !p.IsNull()) {
                return false;
            }
        }
        return true;
    });
}

bool validNode(const rapidjson::Value& node) {
    return memberIs(node, "ActionTag", isNumber) && arrayOfObjects(node, "actionframelist", validFrame);
}

// The checks nest: an animation checks its nodes and a node checks its frames, so one bad frame
// refuses the whole document.
bool validAnimation(const rapidjson::Value& animation) {
    return memberIs(animation, "name", [](const rapidjson::Value& v) { return v.IsString(); }) &&
           memberIs(animation, "loop", [](const rapidjson::Value& v) { return v.IsBool(); }) &&
           memberIs(animation, "unittime", isNumber) && arrayOfObjects(animation, "actionnodelist", validNode);
}

} // namespace

ActionManagerEx* ActionManagerEx::getInstance() {
    // The object is made on the first call and never deleted, so no destructor runs at program
    // exit. The manager's hold on an action ends when its list is replaced or releaseActions is
    // called.
    static ActionManagerEx* manager = new ActionManagerEx();
    return manager;
}

void ActionManagerEx::initWithDictionary(const std::string& fileName, const rapidjson::Value& dictionary,
                                         engine::Ref* root, int version) {
    // Set before the loop, because each node asks the manager for this version while it is read
    // and shifts its positions when it is 1599 or lower.
    _editorVersion = version;
    JsonValueHelper& json = *JsonValueHelper::getInstance();
    engine::Vector<ActionObject*> list;
    const int count = json.getArrayCount(dictionary, "actionlist", 0);
    for (int i = 0; i < count; ++i) {
        ActionObject* action = new (std::nothrow) ActionObject();
        if (!action) {
            continue;
        }
        action->initWithDictionary(json.getArrayItemOfMember(dictionary, "actionlist", i), root);
        list.pushBack(action);
        // The list holds its own reference, so the one from new is given up here.
        action->release();
    }
    _actionLists[baseName(fileName)] = list;
}

void ActionManagerEx::initWithBinary(const std::string& fileName, engine::Ref* root, BinaryJsonLoader* loader,
                                     const BinaryJsonNode* node) {
    engine::Vector<ActionObject*> list;
    const BinaryJsonNode* children = node ? node->getChildren(loader) : nullptr;
    const int count = children ? node->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        // The name is copied into a string to compare text; comparing the pointers would not do.
        if (std::string(children[i].getName(loader)) != "actionlist") {
            continue;
        }
        const BinaryJsonNode* items = children[i].getChildren(loader);
        const int itemCount = items ? children[i].getChildCount() : 0;
        for (int j = 0; j < itemCount; ++j) {
            ActionObject* action = new (std::nothrow) ActionObject();
            if (!action) {
                continue;
            }
            action->initWithBinary(loader, items + j, root);
            list.pushBack(action);
            action->release();
        }
        break;
    }
    _actionLists[baseName(fileName)] = list;
}

bool ActionManagerEx::loadJsonActionList(const std::string& fileName, const std::string& text, engine::Ref* root) {
    // RapidJSON's parse recurses once a level.
    if (!engine::jsonNestingAllowed("action list", fileName, text.data(), text.size())) {
        return false;
    }
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError()) {
        engine::log("action list %s: not JSON (%s at %u); nothing loaded", fileName.c_str(),
                    rapidjson::GetParseError_En(document.GetParseError()), unsigned(document.GetErrorOffset()));
        return false;
    }
    // IsObject comes first because arrayOfObjects looks up a member. An object without
    // "actionlist" passes this test and is not an error.
    if (!document.IsObject() || !arrayOfObjects(document, "actionlist", validAnimation)) {
        engine::log("action list %s: a member has the wrong type; nothing loaded", fileName.c_str());
        return false;
    }
    // Our documents are written by the current editor version.
    initWithDictionary(fileName, document, root, 1600);
    return true;
}

bool ActionManagerEx::loadBinaryActionList(const std::string& fileName, const uint8_t* bytes, size_t size,
                                           engine::Ref* root) {
    BinaryJsonLoader loader;
    if (!loader.parseBinary(reinterpret_cast<const char*>(bytes), size, fileName) || !loader.getRootNode()) {
        engine::log("action list %s: not a binary tree; nothing loaded", fileName.c_str());
        return false;
    }
    // Every value of the tree is text: only its shape can be wrong, and the
    // loader has checked that.
    initWithBinary(fileName, root, &loader, loader.getRootNode());
    return true;
}

ActionObject* ActionManagerEx::getActionByName(const std::string& fileName, const std::string& name) const {
    const engine::Vector<ActionObject*>* list = getActionList(fileName);
    if (!list) {
        return nullptr;
    }
    for (ActionObject* action : *list) {
        // When two animations of a file share a name, the one read first is returned.
        if (action->getName() == name) {
            return action;
        }
    }
    return nullptr;
}

const engine::Vector<ActionObject*>* ActionManagerEx::getActionList(const std::string& fileName) const {
    auto found = _actionLists.find(baseName(fileName));
    // The pointer stays valid while other files are loaded, since unordered_map does not move its
    // elements. Loading the same base name again changes the list behind it, and releaseActions
    // ends it.
    return found == _actionLists.end() ? nullptr : &found->second;
}

void ActionManagerEx::releaseActions() {
    _actionLists.clear();
}

} // namespace editor
