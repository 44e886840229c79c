#pragma once

// Loads the editor's binary scene files into live node trees: the sprite
// sheets a file lists go to the sprite-frame cache, then each node record is
// built by the reader registered under its class name followed by "Reader",
// children depth first in stored order. Project nodes embed other files.
// Scene files are outside input: a buffer is verified before anything is
// read, each reader verifies its own options table, and damage gives null
// with a log line. Nodes nest at most the engine's limit deep
// (engine/foundation/NestingLimit.h), counted across the files that project
// nodes and sub-graphs embed: a file that would go deeper is refused (an
// embedded one leaves its project node empty). Engine thread only; loading
// is not reentrant.
// Json scene exports ("json", "ExportJson") are read too: sprite sheets,
// then a tree of node objects built by loaders chosen by class name (plain
// nodes, sub-graphs, sprites, particle systems, tile maps and the older
// export's widgets), with their components. They are outside input: every
// value is type-checked, a node the loader cannot use is skipped with a log
// line, nesting is bounded as above and a sub-graph may not load itself.
// Depends on the widgets row (widget callbacks, page and list views).

#include "engine/editor/JsonValueHelper.h"
#include "engine/foundation/Data.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace editor {

namespace flat {
struct NodeTree;
}
namespace timeline {
class ActionTimeline;
}

// Implemented by a program's own node class to supply widget callbacks by
// name; an empty function means it has no callback of that name.
class WidgetCallBackHandlerProtocol {
public:
    virtual ~WidgetCallBackHandlerProtocol() = default;
    virtual engine::ui::Widget::ccWidgetTouchCallback lookupTouchCallback(const std::string& name) = 0;
    virtual engine::ui::Widget::ccWidgetClickCallback lookupClickCallback(const std::string& name) = 0;
    virtual engine::ui::Widget::ccWidgetEventCallback lookupEventCallback(const std::string& name) = 0;
};

} // namespace editor

namespace engine {

class Component;

class SceneLoader {
public:
    // Called for every child node a walk builds, after it was offered to its
    // parent (not for the root of the file being loaded).
    using NodeLoadCallback = std::function<void(Ref*)>;

    // Scene files shorter than this are refused.
    static constexpr size_t kMinFileSize = 4;

    static SceneLoader* getInstance();

    // By the text after the last ".": "esb" loads a scene file, "json" and
    // "ExportJson" a json scene; any other suffix gives null.
    static Node* createNode(const std::string& fileName);
    static Node* createNodeFromEsbFile(const std::string& fileName);
    static Node* createNodeFromEsbFile(const std::string& fileName, const NodeLoadCallback& callback);
    static Node* createNodeFromEsbData(const Data& data, const NodeLoadCallback& callback = nullptr);

    // The timeline action of a file, by the text after the last ".": a fresh
    // clone of the action cached under fileName, read from data (the whole
    // file) when none is; "esb" reads a scene file, "json" and "ExportJson"
    // JSON text. Null for other suffixes and for files without an action.
    static editor::timeline::ActionTimeline* createTimeline(const Data& data, const std::string& fileName);

    // The node of one record of the file being loaded, with its children.
    Node* nodeWithFlatBuffers(const editor::flat::NodeTree* tree, const NodeLoadCallback& callback);
    Node* nodeWithFlatBuffers(const editor::flat::NodeTree* tree);

    // Binds the widget's callback of that type ("Click", "Touch", "Event")
    // and name from handler; false when nothing was bound.
    bool bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* widget,
                      Node* handler);

    // The current class name of an older widget class name.
    static std::string getWidgetClassName(const std::string& name);

    // The current callback handler (the last on the stack), or null.
    Node* getCallbackHandler() const { return _callbackHandler; }
    size_t getCallbackHandlerCount() const { return _callbackHandlers.size(); }

    // Whether readerName is an editor reader the loader may ask the object
    // factory for: names from files can reach no other class.
    bool isReaderName(const std::string& readerName) const { return _readerNames.count(readerName) != 0; }

    // The reader the object factory makes for readerName, or null when the
    // name is no editor reader's (also the serializer's way to its readers).
    Ref* createReader(const std::string& readerName);

    // Makes a reader (a class deriving from engine::Ref and
    // editor::NodeReaderProtocol) available to files under name, which ends
    // in "Reader": the way a program offers its own classes to the custom
    // class names of its files.
    void registerReader(const char* name, Ref* (*creator)());

    // --- json scenes ---------------------------------------------------------
    using JsonNodeLoader = std::function<Node*(const rapidjson::Value& options)>;
    using JsonComponentLoader = std::function<Component*(const rapidjson::Value& component)>;

    // A particle node asks for at most this many particles.
    static constexpr int kMaxJsonParticles = 10000;

    // The folder of fileName becomes the json folder and the GUI reader's
    // file folder; then the file is loaded. Null, with a log line, for a file
    // already being loaded (a sub-graph loading itself) or nested too deep.
    static Node* createNodeFromJsonFile(const std::string& fileName);
    // The scene of the file; its timeline action is cached under fileName.
    Node* loadSceneFromJsonFile(const std::string& fileName);
    // fileName names the text in log lines only.
    Node* loadSceneFromJsonContent(const std::string& content, const std::string& fileName = std::string());
    Node* loadNodeFromJson(const rapidjson::Value& json);
    Component* loadComponentFromJson(const rapidjson::Value& json);
    void applyJsonNodeProperties(Node* node, const rapidjson::Value& json);
    // The 18 widget class names json scenes build through the older export.
    static bool isWidgetClassName(const std::string& name);

    const std::string& getJsonPath() const { return _jsonPath; }
    const std::string& getEditorVersion() const { return _editorVersion; }

private:
    SceneLoader();
    void init();

    Node* loadPlainNodeFromJson(const rapidjson::Value& json);
    Node* loadSubGraphFromJson(const rapidjson::Value& json);
    Node* loadSpriteFromJson(const rapidjson::Value& json);
    Node* loadParticleFromJson(const rapidjson::Value& json);
    Node* loadTiledMapFromJson(const rapidjson::Value& json);
    Node* loadWidgetFromJson(const rapidjson::Value& json);
    Component* loadAudioComponentFromJson(const rapidjson::Value& json);
    void attachJsonChild(Node* node, Node* child);

    Node* loadEsbFile(const std::string& fileName, const NodeLoadCallback& callback);
    Node* loadEsbBytes(const uint8_t* bytes, size_t size, const NodeLoadCallback& callback,
                       const std::string& fileName);
    Node* createProjectNode(const editor::flat::NodeTree* tree, const NodeLoadCallback& callback);
    // A bare node carrying the record's audio component.
    Node* createAudioNode(const editor::flat::NodeTree* tree);
    Node* createReaderNode(const editor::flat::NodeTree* tree, const std::string& className);
    void popCallbackHandler(Node* loaded);

    Node* _callbackHandler = nullptr;
    Vector<Node*> _callbackHandlers;
    std::set<std::string> _readerNames;
    std::vector<std::pair<std::string, Ref* (*)()>> _readers;
    // Full paths of the files being loaded, outermost first: a project node
    // naming one of them would embed itself.
    std::vector<std::string> _loading;

    std::unordered_map<std::string, JsonNodeLoader> _jsonLoaders;
    std::unordered_map<std::string, JsonComponentLoader> _componentLoaders;
    std::string _jsonPath;
    std::string _editorVersion;
    // Full paths of the json files being loaded, outermost first.
    std::vector<std::string> _jsonLoading;
    // Nodes the walk is inside, across embedded files of either form.
    int _nodeDepth = 0;
    // Set when a walk went past the nesting limit (through embedded files or
    // the records inside tab controls' options): the innermost file being
    // loaded is refused.
    bool _walkTooDeep = false;
};

} // namespace engine
