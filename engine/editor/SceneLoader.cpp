/*
 * Turns verified scene bytes into a node tree and picks the loader or timeline reader for a file
 * by its suffix. A file passes through loadEsbFile to loadEsbBytes, which checks nesting and
 * structure, loads the listed sprite sheets and starts the recursive walk in nodeWithFlatBuffers.
 * The walk builds each record through a registered reader, an embedded file or an audio node, then
 * attaches the children. Embedded files re-enter loadEsbBytes, so the nesting depth, the paths
 * being loaded and the stack of callback handlers are shared across files. Pushes and pops on
 * those stacks have to stay paired around each load.
 */
#include "engine/editor/SceneLoader.h"

#include "engine/editor/ComAudio.h"
#include "engine/editor/readers/ButtonReader.h"
#include "engine/editor/readers/CheckBoxReader.h"
#include "engine/editor/readers/ComAudioReader.h"
#include "engine/editor/readers/ImageViewReader.h"
#include "engine/editor/readers/LoadingBarReader.h"
#include "engine/editor/readers/SliderReader.h"
#include "engine/editor/readers/TextAtlasReader.h"
#include "engine/editor/readers/TextBMFontReader.h"
#include "engine/editor/readers/TextFieldReader.h"
#include "engine/editor/readers/TextReader.h"
#include "engine/editor/readers/ArmatureNodeReader.h"
#include "engine/editor/readers/BoneNodeReader.h"
#include "engine/editor/readers/GameMapReader.h"
#include "engine/editor/readers/GameNode3DReader.h"
#include "engine/editor/readers/Node3DReader.h"
#include "engine/editor/readers/NodeReader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/editor/readers/ParticleReader.h"
#include "engine/editor/readers/SingleNodeReader.h"
#include "engine/editor/readers/SpriteReader.h"
#include "engine/editor/readers/TabControlReader.h"
#include "engine/editor/readers/WidgetReader.h"
#include "engine/editor/readers/LayoutReader.h"
#include "engine/editor/readers/ListViewReader.h"
#include "engine/editor/readers/PageViewReader.h"
#include "engine/editor/readers/ScrollViewReader.h"
#include "engine/editor/timeline/TimelineActionCache.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NestingLimit.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"

#include <algorithm>

namespace engine {

namespace flat = editor::flat;

namespace {

// A name without a dot is returned whole, so a file called just "json" counts as having that
// suffix. "ui/main.v2.esb" gives "esb". The callers compare the result case-sensitively.
std::string suffixOf(const std::string& fileName) {
    size_t dot = fileName.find_last_of('.');
    return dot == std::string::npos ? fileName : fileName.substr(dot + 1);
}

// Whether the node tree of a scene file's bytes, not yet verified, nests
// deeper than `limit` nodes (the root node is level 1). Only the offsets to
// the root node and to each node's children are followed, each read checked
// against the buffer, without recursion; what cannot be followed is left to
// the verifier, which runs next. This tells a file refused for its nesting
// from a damaged one, which the verifier alone cannot: it fails both alike.
bool nodeTreeDeeperThan(const uint8_t* bytes, size_t size, int limit) {
    // Reads a little-endian 32-bit value byte by byte, so neither alignment nor the host's byte
    // order matters. Testing at > size first keeps size - at from wrapping around to a huge
    // number.
    auto read32 = [&](size_t at, uint32_t* out) {
        if (at > size || size - at < 4) return false;
        *out = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
        return true;
    };
    // Where the table at `table` keeps the offset field at vtable slot
    // `slot`, followed to its target; false when absent or out of bounds.
    auto field = [&](size_t table, unsigned slot, size_t* target) {
        uint32_t back = 0;
        if (!read32(table, &back)) return false;
        // A FlatBuffers table starts with the signed distance back to its vtable: a table at 100
        // holding 20 has its vtable at 80, and one holding -20 has it at 120. The sum is done in
        // 64 bits so that a result before the buffer shows up as negative.
        const int64_t vtable = int64_t(table) - int64_t(int32_t(back));
        if (vtable < 0 || uint64_t(vtable) + 4 > size) return false;
        const size_t vt = size_t(vtable);
        const unsigned vtableSize = unsigned(bytes[vt]) | unsigned(bytes[vt + 1]) << 8;
        // A vtable may be shorter than the schema knows, which means the later fields are absent.
        // With a vtable of 8 bytes, slot 6 is still present (6 + 2 is 8) and slot 8 is not.
        if (slot + 2 > vtableSize || vt + slot + 2 > size) return false;
        const unsigned offset = unsigned(bytes[vt + slot]) | unsigned(bytes[vt + slot + 1]) << 8;
        uint32_t relative = 0;
        // An offset of 0 in the vtable marks a field that was not stored. Otherwise the field
        // holds a distance counted from its own position, which the next line adds.
        if (offset == 0 || !read32(table + offset, &relative)) return false;
        *target = table + offset + relative;
        // Only the start of the target is known to lie inside the buffer; whatever is read from it
        // goes through the bounds checks again.
        return *target < size;
    };
    uint32_t rootOffset = 0;
    size_t node = 0;
    // The first four bytes of the buffer give the position of the root table. When the root node
    // cannot be reached, the answer is false and the verifier decides about the file.
    if (!read32(0, &rootOffset) || !field(rootOffset, flat::SceneRoot::VT_NODETREE, &node)) {
        return false;
    }
    struct Pending {
        size_t node;
        int level;
    };
    // An explicit stack replaces recursion, so hostile depth in a file cannot exhaust the call
    // stack. Each entry carries its own level because siblings and descendants are mixed on the
    // stack.
    std::vector<Pending> pending{{node, 1}};
    // Children may be shared: visits are bounded as the verifier bounds tables.
    for (size_t visits = 0; !pending.empty() && visits < editor::kMaxTables; ++visits) {
        const Pending next = pending.back();
        pending.pop_back();
        // Tested when a node is taken off the stack, before its children are read. With a limit of
        // 0, which is what remains for a file embedded at full depth, the root at level 1 is
        // already too deep.
        if (next.level > limit) {
            return true;
        }
        size_t children = 0;
        uint32_t count = 0;
        // A node without a children field is a leaf, and one whose field cannot be followed is
        // treated the same way.
        if (!field(next.node, flat::NodeTree::VT_CHILDREN, &children) || !read32(children, &count)) {
            continue;
        }
        for (uint32_t i = 0; i < count; ++i) {
            // The vector stores its count in four bytes, then one four-byte offset per child, each
            // relative to its own slot. With the vector at 200, child 2 has its slot at 212; a
            // value of 40 there puts the child at 252.
            const size_t slot = children + 4 + size_t(i) * 4;
            uint32_t relative = 0;
            // Also what ends the loop for an absurd count: the slots run past the buffer and the
            // read fails. Children pushed before that are still visited.
            if (!read32(slot, &relative) || slot + relative >= size) {
                break;
            }
            pending.push_back({slot + relative, next.level + 1});
        }
    }
    // Also reached when the visits run out, so false means "not shown to be too deep" and does not
    // replace verification.
    return false;
}

} // namespace

SceneLoader::SceneLoader() {
    // The readers by name, in the editor's order. Registering here also keeps
    // each reader's file (and its own static registration) in the link. A
    // reader still to be written is simply absent: its records are skipped.
    registerReader("NodeReader", &editor::NodeReader::createInstance);
    registerReader("SingleNodeReader", &editor::SingleNodeReader::createInstance);
    registerReader("SpriteReader", &editor::SpriteReader::createInstance);
    registerReader("ParticleReader", &editor::ParticleReader::createInstance);
    registerReader("ButtonReader", &editor::ButtonReader::createInstance);
    registerReader("CheckBoxReader", &editor::CheckBoxReader::createInstance);
    registerReader("ImageViewReader", &editor::ImageViewReader::createInstance);
    registerReader("TextReader", &editor::TextReader::createInstance);
    registerReader("TextFieldReader", &editor::TextFieldReader::createInstance);
    registerReader("TextAtlasReader", &editor::TextAtlasReader::createInstance);
    registerReader("TextBMFontReader", &editor::TextBMFontReader::createInstance);
    registerReader("LoadingBarReader", &editor::LoadingBarReader::createInstance);
    registerReader("SliderReader", &editor::SliderReader::createInstance);
    registerReader("TabControlReader", &TabControlReader::createInstance);
    registerReader("GameMapReader", &editor::GameMapReader::createInstance);
    registerReader("ArmatureNodeReader", &editor::ArmatureNodeReader::createInstance);
    registerReader("BoneNodeReader", &editor::BoneNodeReader::createInstance);
    registerReader("SkeletonNodeReader", &editor::SkeletonNodeReader::createInstance);
    // The 3-D objects.
    registerReader("Node3DReader", &editor::Node3DReader::createInstance);
    registerReader("Sprite3DReader", &editor::Sprite3DReader::createInstance);
    registerReader("Light3DReader", &editor::Light3DReader::createInstance);
    registerReader("Particle3DReader", &editor::Particle3DReader::createInstance);
    registerReader("GameNode3DReader", &editor::GameNode3DReader::createInstance);
    registerReader("UserCameraReader", &editor::UserCameraReader::createInstance);
    // Not among the editor's class names, but a reader of this module all the same.
    registerReader("WidgetReader", &editor::WidgetReader::createInstance);
    // The containers.
    registerReader("LayoutReader", &editor::LayoutReader::createInstance);
    registerReader("ScrollViewReader", &editor::ScrollViewReader::createInstance);
    registerReader("PageViewReader", &editor::PageViewReader::createInstance);
    registerReader("ListViewReader", &editor::ListViewReader::createInstance);
}

// Records the reader in three places: the object factory makes it, _readerNames is the list of
// names createReader accepts, and _readers keeps the creator so that it can be registered again
// after the factory was emptied. A reader registered with the factory alone would be refused by
// createReader.
void SceneLoader::registerReader(const char* name, Ref* (*creator)()) {
    ObjectFactory::getInstance()->registerType(ObjectFactory::TypeInfo(name, creator));
    _readerNames.insert(name);
    _readers.emplace_back(name, creator);
}

SceneLoader* SceneLoader::getInstance() {
    // The initialiser runs once, so init follows the constructor before anyone gets the pointer.
    // init must not call getInstance itself, because re-entering the initialisation of a static is
    // undefined.
    static SceneLoader* instance = [] {
        auto* loader = new SceneLoader();
        loader->init();
        return loader;
    }();
    return instance;
}

// Applied before "Reader" is appended, so a record of class "Panel" asks for "LayoutReader". A
// name outside the list passes through unchanged, which lets a program's own class names work.
std::string SceneLoader::getWidgetClassName(const std::string& name) {
    if (name == "Panel") return "Layout";
    if (name == "TextArea") return "Text";
    if (name == "TextButton") return "Button";
    if (name == "Label") return "Text";
    if (name == "LabelAtlas") return "TextAtlas";
    if (name == "LabelBMFont") return "TextBMFont";
    return name;
}

Node* SceneLoader::createNode(const std::string& fileName) {
    getInstance();
    const std::string suffix = suffixOf(fileName);
    if (suffix == "esb") {
        return createNodeFromEsbFile(fileName);
    }
    if (suffix == "json" || suffix == "ExportJson") {
        return createNodeFromJsonFile(fileName);
    }
    return nullptr;
}

// Works from bytes already in memory, so createProjectNode can build the tree and its timeline
// from a single read of the file. fileName picks the format and is the name handed to the cache.
editor::timeline::ActionTimeline* SceneLoader::createTimeline(const Data& data, const std::string& fileName) {
    const std::string suffix = suffixOf(fileName);
    auto* cache = editor::timeline::TimelineActionCache::getInstance();
    if (suffix == "esb") {
        return cache->createActionWithFlatBuffersFile(data, fileName);
    }
    if (suffix == "json" || suffix == "ExportJson") {
        const auto* bytes = reinterpret_cast<const char*>(data.getBytes());
        // Building a string from a null pointer is undefined, so data without bytes becomes an
        // empty text. The length is passed explicitly because the data need not end in a NUL.
        const std::string content = bytes ? std::string(bytes, size_t(data.getSize())) : std::string();
        return cache->createAction(fileName, content);
    }
    return nullptr;
}

Node* SceneLoader::createNodeFromEsbFile(const std::string& fileName) {
    return createNodeFromEsbFile(fileName, nullptr);
}

// The handler is popped only once the whole tree is built, since the widgets below the root look
// their callbacks up in it. Popping then keeps it from serving files loaded later.
Node* SceneLoader::createNodeFromEsbFile(const std::string& fileName, const NodeLoadCallback& callback) {
    SceneLoader* loader = getInstance();
    Node* node = loader->loadEsbFile(fileName, callback);
    loader->popCallbackHandler(node);
    return node;
}

// These bytes have no path, so nothing is added to _loading and log lines carry an empty name.
// Files embedded by project nodes inside them are still tracked.
Node* SceneLoader::createNodeFromEsbData(const Data& data, const NodeLoadCallback& callback) {
    SceneLoader* loader = getInstance();
    if (data.isNull()) {
        return nullptr;
    }
    Node* node = loader->loadEsbBytes(data.getBytes(), size_t(data.getSize()), callback, std::string());
    loader->popCallbackHandler(node);
    return node;
}

Node* SceneLoader::loadEsbFile(const std::string& fileName, const NodeLoadCallback& callback) {
    // Refused before the name is resolved, so the file is not even looked up.
    if (FileUtils::leavesResourceRoot(fileName)) {
        log("scene file \"%s\" leaves the resource folders; not loaded", fileName.c_str());
        return nullptr;
    }
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (fullPath.empty()) {
        return nullptr;
    }
    Data data = FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.isNull()) {
        return nullptr;
    }
    // Lets createProjectNode recognise a file that embeds itself, directly or through others. The
    // early returns above come before the push, which keeps push and pop paired.
    _loading.push_back(fullPath);
    Node* node = loadEsbBytes(data.getBytes(), size_t(data.getSize()), callback, fileName);
    _loading.pop_back();
    return node;
}

Node* SceneLoader::loadEsbBytes(const uint8_t* bytes, size_t size, const NodeLoadCallback& callback,
                                const std::string& fileName) {
    if (!bytes || size < kMinFileSize) {
        log("scene file refused: %zu bytes is too short", size);
        return nullptr;
    }
    // The file's nodes go below the node embedding it, if any.
    if (nodeTreeDeeperThan(bytes, size, kMaxNesting - _nodeDepth)) {
        logNestingRefused("scene file", fileName);
        return nullptr;
    }
    flatbuffers::Verifier verifier(bytes, size, editor::kMaxTableDepth, editor::kMaxTables);
    // Must succeed before GetSceneRoot's accessors are used, since they follow offsets without
    // checking them.
    if (!flat::VerifySceneRootBuffer(verifier)) {
        log("scene file refused: its tables do not verify");
        return nullptr;
    }
    // Lives until this function returns, so it covers the whole walk. An embedded file opens its
    // own scope inside this one, and the outer scope outlasts it.
    editor::SceneBytesScope scope(bytes, size);
    const flat::SceneRoot* root = flat::GetSceneRoot(bytes);
    // The flag speaks for the file being walked now, so each load starts with it cleared.
    _walkTooDeep = false;
    // The sheets are handed to the cache before the walk, so their frames can be there when a
    // reader asks for one. A null, empty or refused entry costs only that sheet, not the scene.
    if (const auto* textures = root->textures()) {
        for (const flatbuffers::String* texture : *textures) {
            const std::string plist = texture ? texture->str() : std::string();
            if (plist.empty()) {
                continue;
            }
            if (FileUtils::leavesResourceRoot(plist)) {
                log("scene file: sprite sheet \"%s\" leaves the resource folders; skipped", plist.c_str());
                continue;
            }
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
        }
    }
    Node* node = nodeWithFlatBuffers(root->nodeTree(), callback);
    if (_walkTooDeep) {
        // Tab controls hold records of their own, which the probe above does
        // not follow. Only this file is refused: one embedding it goes on.
        _walkTooDeep = false;
        // The discarded root may have been pushed as callback handler. The callers get null from
        // here and so cannot pop it themselves.
        popCallbackHandler(node);
        logNestingRefused("scene file", fileName);
        return nullptr;
    }
    return node;
}

Node* SceneLoader::nodeWithFlatBuffers(const flat::NodeTree* tree) {
    return nodeWithFlatBuffers(tree, nullptr);
}

// Builds the record's node first and then recurses into its children. A record that yields no node
// is dropped together with everything below it, while its siblings are still built.
Node* SceneLoader::nodeWithFlatBuffers(const flat::NodeTree* tree, const NodeLoadCallback& callback) {
    if (!tree) {
        return nullptr;
    }
    // Files nested too deep are refused before their walk, but for the
    // records inside tab controls' options: past the limit the walk stops
    // and the file being loaded is refused.
    const NestingLevel level(_nodeDepth);
    if (level.tooDeep()) {
        _walkTooDeep = true;
    }
    // Once the flag is set, the remaining records of this file also give null, so the walk ends
    // quickly and loadEsbBytes can refuse the file.
    if (_walkTooDeep) {
        return nullptr;
    }
    std::string className = editor::text(tree->classname());
    Node* node = nullptr;
    if (className == "ProjectNode") {
        node = createProjectNode(tree, callback);
    } else if (className == "SimpleAudio") {
        node = createAudioNode(tree);
    } else {
        node = createReaderNode(tree, className);
    }
    if (!node) {
        return nullptr;
    }
    if (const auto* children = tree->children()) {
        // The kind of container is settled once, before the loop. The page view is tested first,
        // so a node that is both kinds is filled as a page view.
        auto* pageView = dynamic_cast<ui::PageView*>(node);
        auto* listView = pageView ? nullptr : dynamic_cast<ui::ListView*>(node);
        for (const flat::NodeTree* record : *children) {
            Node* child = nodeWithFlatBuffers(record, callback);
            if (!child) {
                continue;
            }
            if (pageView) {
                // A page view takes layouts only, and the list view below takes widgets only. A
                // child of another kind is built but not attached.
                if (auto* layout = dynamic_cast<ui::Layout*>(child)) {
                    pageView->addPage(layout);
                }
            } else if (listView) {
                if (auto* widget = dynamic_cast<ui::Widget*>(child)) {
                    listView->pushBackCustomItem(widget);
                }
            } else {
                node->addChild(child);
            }
            // Runs after the child's own subtree is complete, and also for a child that its page
            // or list view did not take.
            if (callback) {
                callback(child);
            }
        }
    }
    return node;
}

// Makes a reader by name, trying a second time after registering the readers again. The result can
// still be null, which callers have to check.
Ref* SceneLoader::createReader(const std::string& readerName) {
    if (!isReaderName(readerName)) {
        // Also the guard against names from files reaching any other class
        // the object factory can create.
        return nullptr;
    }
    Ref* made = ObjectFactory::getInstance()->createObject(readerName);
    if (!made) {
        // The director's purge empties the object factory: register again.
        for (const auto& entry : _readers) {
            ObjectFactory::getInstance()->registerType(ObjectFactory::TypeInfo(entry.first, entry.second));
        }
        made = ObjectFactory::getInstance()->createObject(readerName);
    }
    return made;
}

// Builds a node through the reader named by its class, binds its callback, and may make it the
// handler for the records that follow. Children are attached by the caller, so a handler node is
// already current when they are built.
Node* SceneLoader::createReaderNode(const flat::NodeTree* tree, const std::string& recordClassName) {
    std::string className = recordClassName;
    const std::string custom = editor::text(tree->customClassName());
    // A custom class name replaces the record's own. If no reader is registered for it, the record
    // is skipped; there is no fallback to the original class.
    if (!custom.empty()) {
        className = custom;
    }
    // The cast also turns down a registered object that does not implement the reader protocol,
    // and it passes a null from createReader through as null.
    auto* reader =
        dynamic_cast<editor::NodeReaderProtocol*>(createReader(getWidgetClassName(className) + "Reader"));
    if (!reader) {
        return nullptr;
    }
    const flatbuffers::Table* options = nullptr;
    if (const auto* wrapper = tree->options()) {
        // Only a reinterpretation: the type of the options depends on the reader, which has to
        // verify the table itself. A record without options passes null.
        options = reinterpret_cast<const flatbuffers::Table*>(wrapper->data());
    }
    Node* node = reader->createNodeWithFlatBuffers(options);
    if (!node) {
        return nullptr;
    }
    // Bound before this node can become the handler below, so a widget that is itself a handler
    // gets its own callback from the enclosing handler. The result is ignored, as a widget without
    // a callback is normal.
    if (auto* widget = dynamic_cast<ui::Widget*>(node)) {
        bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _callbackHandler);
    }
    // Records built after this one, its children first, look their callbacks up here.
    // popCallbackHandler undoes the push when the node is the root of a loaded file.
    if (dynamic_cast<editor::WidgetCallBackHandlerProtocol*>(node)) {
        _callbackHandlers.pushBack(node);
        _callbackHandler = node;
    }
    return node;
}

// The root of the embedded file becomes the project node itself, not a child of it. The node's own
// properties go on after loading, and the timeline is started last.
Node* SceneLoader::createProjectNode(const flat::NodeTree* tree, const NodeLoadCallback& callback) {
    editor::ProjectNodeReader* reader = editor::ProjectNodeReader::getInstance();
    const flatbuffers::Table* table = nullptr;
    if (const auto* wrapper = tree->options()) {
        table = reinterpret_cast<const flatbuffers::Table*>(wrapper->data());
    }
    // Options that are absent or fail verification give null, hence an empty file name and an
    // empty node in place of the embedded scene.
    const auto* options = editor::verifiedOptions<flat::ProjectNodeOptions>(table, "ProjectNodeReader");
    const std::string fileName = options ? editor::text(options->fileName()) : std::string();
    Node* node = nullptr;
    editor::timeline::ActionTimeline* action = nullptr;
    if (!fileName.empty() && !FileUtils::leavesResourceRoot(fileName)) {
        const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
        if (!fullPath.empty()) {
            // Resolved paths are compared, so two spellings that resolve to one path match. If
            // a.esb embeds b.esb and b.esb embeds a.esb, the list holds both when a.esb comes up
            // again, and that node stays empty. Embedding one file twice side by side is fine,
            // since its path is popped in between.
            if (std::find(_loading.begin(), _loading.end(), fullPath) != _loading.end()) {
                log("project node: \"%s\" embeds itself; left empty", fileName.c_str());
            } else {
                // A file nested too deep below this node is refused (with a
                // log line) and leaves it empty.
                Data data = FileUtils::getInstance()->getDataFromFile(fullPath);
                if (!data.isNull()) {
                    _loading.push_back(fullPath);
                    node = loadEsbBytes(data.getBytes(), size_t(data.getSize()), callback, fileName);
                    _loading.pop_back();
                    // Makes the outer file's handler current again before its remaining records
                    // are built; otherwise they would bind to the embedded file's root.
                    popCallbackHandler(node);
                    if (node) {
                        action = createTimeline(data, fileName);
                    }
                }
            }
        }
    } else if (!fileName.empty()) {
        log("project node: \"%s\" leaves the resource folders; left empty", fileName.c_str());
    }
    if (!node) {
        // No file, a missing one, or one that yields no node: an empty node
        // with the project node's own properties.
        node = Node::create();
        if (!node) {
            return nullptr;
        }
    }
    // Comes after loading, so the project node's properties are set over those the embedded root
    // brought along, and on an empty node just the same.
    if (reader) {
        reader->setPropsWithFlatBuffers(node, table);
    }
    if (action) {
        // The embedded animation stands still at frame 0 (starting takes the
        // node's tag) until an inner-action key frame of the outer timeline
        // plays it.
        action->setTimeSpeed(options ? options->innerActionSpeed() : 0.0f);
        node->runAction(action);
        action->pauseAtFrame(0);
    }
    return node;
}

// The node is returned even when no component could be made, so the record's children still have a
// parent.
Node* SceneLoader::createAudioNode(const flat::NodeTree* tree) {
    Node* node = Node::create();
    if (!node) {
        return nullptr;
    }
    const flatbuffers::Table* options = nullptr;
    if (const auto* wrapper = tree->options()) {
        options = reinterpret_cast<const flatbuffers::Table*>(wrapper->data());
    }
    editor::ComAudioReader* reader = editor::ComAudioReader::getInstance();
    editor::ComAudio* audio = reader->createAudioComponentWithFlatBuffers(options);
    if (audio) {
        // Filed under the name timelines look a playable component up by,
        // in place of the one the file gave it.
        audio->setName(editor::kPlayableExtensionName);
        node->addComponent(audio);
        reader->setPropsWithFlatBuffers(node, options);
    }
    return node;
}

// Uses the same test as the push in createReaderNode: only a root that implements the protocol was
// pushed, so for other roots, or null, the stack is left alone. With an outer and an inner handler
// stacked, popping the inner one makes the outer current; popping the last leaves null.
void SceneLoader::popCallbackHandler(Node* loaded) {
    if (!loaded || !dynamic_cast<editor::WidgetCallBackHandlerProtocol*>(loaded) ||
        _callbackHandlers.empty()) {
        return;
    }
    _callbackHandlers.popBack();
    _callbackHandler = _callbackHandlers.empty() ? nullptr : _callbackHandlers.back();
}

// The type selects both the lookup on the handler and the listener set on the widget. It has to
// match exactly: "click" binds nothing and gives false.
bool SceneLoader::bindCallback(const std::string& callbackName, const std::string& callbackType,
                               ui::Widget* widget, Node* handler) {
    if (!handler || callbackName.empty() || !widget) {
        return false;
    }
    auto* protocol = dynamic_cast<editor::WidgetCallBackHandlerProtocol*>(handler);
    if (!protocol) {
        return false;
    }
    if (callbackType == "Click") {
        auto callback = protocol->lookupClickCallback(callbackName);
        // An empty function means the handler has no callback of that name. Returning here leaves
        // whatever listener the widget already had; the other two types do the same.
        if (!callback) return false;
        widget->addClickEventListener(callback);
        return true;
    }
    if (callbackType == "Touch") {
        auto callback = protocol->lookupTouchCallback(callbackName);
        if (!callback) return false;
        widget->addTouchEventListener(callback);
        return true;
    }
    if (callbackType == "Event") {
        auto callback = protocol->lookupEventCallback(callbackName);
        if (!callback) return false;
        widget->addEventCallback(callback);
        return true;
    }
    return false;
}

} // namespace engine
