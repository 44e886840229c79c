// The scene loader's json path, kept apart from the binary scene walk in
// SceneLoader.cpp (which was getting too big): json scene exports, their
// node loaders by class name and their component loaders by type.

#include "engine/editor/SceneLoader.h"

#include "engine/editor/ComAudio.h"
#include "engine/editor/ComExtensionData.h"
#include "engine/editor/GUIReader.h"
#include "engine/editor/JsonDocument.h"
#include "engine/editor/WidgetPropertiesReader.h"
#include "engine/editor/readers/WidgetReader.h"
#include "engine/editor/timeline/TimelineActionCache.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NestingLimit.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace engine {

namespace {

using editor::json;

// The widget classes of json scenes, kept as the editor writes them.
const char* const kWidgetClassNames[] = {
    "LabelAtlas", "LabelBMFont", "Panel",    "Button", "CheckBox",   "ImageView", "TextAtlas", "TextBMFont", "Text",
    "LoadingBar", "TextField",   "Slider",   "Layout", "ScrollView", "ListView",  "PageView",  "Widget",     "Label",
};

// A path from a json scene may be used: not empty and inside the resource
// folders.
bool usablePath(const std::string& path, const char* what) {
    // An empty path is turned away without a log line, while a path outside the folders is logged
    // with "what" as its label. Callers that want a message for a missing path must log it
    // themselves.
    if (path.empty()) {
        return false;
    }
    if (FileUtils::leavesResourceRoot(path)) {
        log("json scene: %s \"%s\" leaves the resource folders; not loaded", what, path.c_str());
        return false;
    }
    return true;
}

// A missing member comes back as null, and building a std::string from null is undefined, hence
// the test. The result is that callers cannot tell a missing text from an empty one.
std::string stringOf(const rapidjson::Value& value, const char* key) {
    const char* text = json().getStringValue(value, key, nullptr);
    return text ? std::string(text) : std::string();
}

// Restores the json state a nested load replaces.
class JsonStateScope {
public:
    // Copies the folder and version and keeps the pointers for writing them back, so both strings
    // must outlive the scope. The GUI reader's folder is saved too, because createNodeFromJsonFile
    // changes it together with _jsonPath; restoring one without the other would leave the two
    // disagreeing about where resources lie.
    JsonStateScope(std::string* path, std::string* version)
        : _path(path), _version(version), _savedPath(*path), _savedVersion(*version) {
        if (editor::GUIReader* gui = editor::GUIReader::getInstance()) {
            _savedGuiPath = gui->getFilePath();
        }
    }
    // Runs on every way out of the enclosing block, so the early return for a failed sub-graph in
    // loadSubGraphFromJson restores the state as well.
    ~JsonStateScope() {
        *_path = _savedPath;
        *_version = _savedVersion;
        if (editor::GUIReader* gui = editor::GUIReader::getInstance()) {
            gui->setFilePath(_savedGuiPath);
        }
    }

private:
    // Not owned: they point at the loader's _jsonPath and _editorVersion.
    std::string* _path;
    std::string* _version;
    std::string _savedPath;
    std::string _savedVersion;
    std::string _savedGuiPath;
};

} // namespace

// Fills the two tables that steer the walk: node loaders by "classname" and component loaders by
// "componentType". emplace keeps an entry that is already there, so running this again changes
// nothing. The stored closures hold this and must not be called once the loader is gone.
void SceneLoader::init() {
    // Binds a member function to this loader, giving the node loaders one shape: the options
    // object goes in, a node comes out, and null tells loadNodeFromJson to skip the node.
    auto node = [this](Node* (SceneLoader::*loader)(const rapidjson::Value&)) {
        return [this, loader](const rapidjson::Value& options) { return (this->*loader)(options); };
    };
    _jsonLoaders.emplace("Node", node(&SceneLoader::loadPlainNodeFromJson));
    _jsonLoaders.emplace("SubGraph", node(&SceneLoader::loadSubGraphFromJson));
    _jsonLoaders.emplace("Sprite", node(&SceneLoader::loadSpriteFromJson));
    _jsonLoaders.emplace("Particle", node(&SceneLoader::loadParticleFromJson));
    _jsonLoaders.emplace("TMXTiledMap", node(&SceneLoader::loadTiledMapFromJson));
    // The widget names share one loader, which reads the class a second time from the options to
    // decide what to create.
    for (const char* name : kWidgetClassNames) {
        _jsonLoaders.emplace(name, node(&SceneLoader::loadWidgetFromJson));
    }
    _componentLoaders.emplace("ComAudio", [this](const rapidjson::Value& component) {
        return loadAudioComponentFromJson(component);
    });
}

// The match is exact and case-sensitive: "Button" is known, "button" is not. loadWidgetFromJson
// uses the answer to tell the editor's own widgets from registered custom classes.
bool SceneLoader::isWidgetClassName(const std::string& name) {
    return std::any_of(std::begin(kWidgetClassNames), std::end(kWidgetClassNames),
                       [&](const char* known) { return name == known; });
}

// Sets the folder that relative resource names are joined to, then loads the file. The refusals
// come before any state is changed, so a refused call leaves the folder as it was. A successful
// one does not put the old folder back; for sub-graphs JsonStateScope does that.
Node* SceneLoader::createNodeFromJsonFile(const std::string& fileName) {
    SceneLoader* loader = getInstance();
    if (FileUtils::leavesResourceRoot(fileName)) {
        log("json scene \"%s\" leaves the resource folders; not loaded", fileName.c_str());
        return nullptr;
    }
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (fullPath.empty()) {
        log("json scene \"%s\" not found", fileName.c_str());
        return nullptr;
    }
    // The list holds the full paths of the files now being loaded, outermost first. If a.json
    // embeds b.json and that embeds a.json again, the third call finds a.json in the list and
    // returns null instead of recursing without end. Full paths are compared so that two spellings
    // of one file still match.
    std::vector<std::string>& loading = loader->_jsonLoading;
    if (std::find(loading.begin(), loading.end(), fullPath) != loading.end()) {
        log("json scene \"%s\" loads itself; refused", fileName.c_str());
        return nullptr;
    }
    // The slash stays on the folder because names are appended to it directly: "ui/menu/main.json"
    // gives "ui/menu/", and "main.json" gives an empty folder.
    const size_t slash = fileName.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    if (editor::GUIReader* gui = editor::GUIReader::getInstance()) {
        gui->setFilePath(directory);
    }
    loader->_jsonPath = directory;
    // Push and pop must stay paired around the load. Once popped, the file may be loaded again, so
    // one scene can embed the same sub-graph twice side by side.
    loading.push_back(fullPath);
    Node* node = loader->loadSceneFromJsonFile(fileName);
    loading.pop_back();
    return node;
}

// Reads the text and hands it on; _jsonPath must be set already, as createNodeFromJsonFile does. A
// file that is not found and one that reads as empty end in the same log line and a null result.
Node* SceneLoader::loadSceneFromJsonFile(const std::string& fileName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    const std::string content = fullPath.empty() ? std::string() : FileUtils::getInstance()->getStringFromFile(fullPath);
    if (content.empty()) {
        log("json scene \"%s\" could not be read", fileName.c_str());
        return nullptr;
    }
    Node* root = loadSceneFromJsonContent(content, fileName);
    if (root) {
        // Only a document that parsed: the action reader parses it again.
        editor::timeline::TimelineActionCache::getInstance()->loadActionWithContent(fileName, content);
    }
    return root;
}

// Works in a fixed order: check nesting, parse, take the version, load sprite sheets, then walk
// the tree. The sheets come before the walk because loadSpriteFromJson looks its frames up in the
// cache they fill. They stay in the cache even when the tree is then refused.
Node* SceneLoader::loadSceneFromJsonContent(const std::string& content, const std::string& fileName) {
    // Checked on the raw text, so that a document nested too deeply does not reach the parser at
    // all.
    if (!jsonNestingAllowed("json scene", fileName, content.data(), content.size())) {
        return nullptr;
    }
    rapidjson::Document document;
    if (!editor::parseJsonText("json scene", fileName, content.data(), content.size(), &document) ||
        !document.IsObject()) {
        log("json scene refused: it is no JSON object");
        return nullptr;
    }
    // attachJsonChild reads this during the walk. A document without the field gives an empty
    // version, which counts as an older export there.
    _editorVersion = stringOf(document, "engineVersion");
    const int textures = json().getArrayCount(document, "textures", 0);
    const int images = json().getArrayCount(document, "texturesPng", 0);
    for (int i = 0; i < textures; ++i) {
        const char* plist = json().getStringValueFromArray(document, "textures", i, nullptr);
        // The two arrays are paired by index. With three entries in "textures" and two in
        // "texturesPng", sheets 0 and 1 load, and sheet 2 has no image and is skipped; the rest of
        // the scene still loads.
        const char* image = i < images ? json().getStringValueFromArray(document, "texturesPng", i, nullptr) : nullptr;
        if (!plist || !image) {
            log("json scene: sprite sheet %d has no plist or image text; skipped", i);
            continue;
        }
        const std::string plistPath = _jsonPath + plist;
        const std::string imagePath = _jsonPath + image;
        if (usablePath(plistPath, "sprite sheet") && usablePath(imagePath, "sprite sheet image")) {
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
        }
    }
    const rapidjson::Value& tree = json().getMember(document, "nodeTree");
    if (!tree.IsObject()) {
        log("json scene refused: it has no node tree");
        return nullptr;
    }
    // The walk goes on counting from the node embedding this file, if any.
    _walkTooDeep = false;
    Node* root = loadNodeFromJson(tree);
    // The flag is tested rather than the root, because a walk that went too deep can still return
    // a root that lacks its deepest nodes. Such a partial tree is not handed out.
    if (_walkTooDeep) {
        // Only this file is refused: the one embedding it goes on without it.
        _walkTooDeep = false;
        logNestingRefused("json scene", fileName);
        return nullptr;
    }
    return root;
}

// Builds one node and, depth first, everything below it. Components are read from the options,
// children from the node object itself. A child that fails is left out and its parent kept, while
// a node that fails takes its whole subtree with it, since its children are not visited.
Node* SceneLoader::loadNodeFromJson(const rapidjson::Value& value) {
    // A file's own nodes nest at most half the limit deep (each takes an
    // object and a children array); files embedded by sub-graphs add theirs.
    const NestingLevel level(_nodeDepth);
    if (level.tooDeep()) {
        _walkTooDeep = true;
    }
    // Once the flag is set, each further call returns here, so the rest of the walk ends quickly
    // without creating more nodes.
    if (_walkTooDeep) {
        return nullptr;
    }
    const std::string className = stringOf(value, "classname");
    const auto loader = _jsonLoaders.find(className);
    if (loader == _jsonLoaders.end()) {
        log("json scene: no loader for class \"%s\"; node skipped", className.c_str());
        return nullptr;
    }
    const rapidjson::Value& options = json().getMember(value, "options");
    if (!options.IsObject()) {
        log("json scene: a \"%s\" node without options; skipped", className.c_str());
        return nullptr;
    }
    // The loader applies the options before any child is attached, so attachJsonChild can rely on
    // the parent's size and anchor being set.
    Node* node = loader->second(options);
    if (!node) {
        log("json scene: a \"%s\" node gave nothing; skipped", className.c_str());
        return nullptr;
    }
    const int components = json().getArrayCount(options, "components", 0);
    for (int i = 0; i < components; ++i) {
        if (Component* component = loadComponentFromJson(json().getArrayItemOfMember(options, "components", i))) {
            // A second component of a name is not added.
            node->addComponent(component);
        }
    }
    const int children = json().getArrayCount(value, "children", 0);
    for (int i = 0; i < children; ++i) {
        Node* child = loadNodeFromJson(json().getArrayItemOfMember(value, "children", i));
        if (child) {
            attachJsonChild(node, child);
        }
    }
    return node;
}

// Page and list views take children through their own calls, not addChild. A page view accepts
// layouts and a list view accepts widgets; a child of another type is dropped without a log line.
void SceneLoader::attachJsonChild(Node* node, Node* child) {
    if (auto* pageView = dynamic_cast<ui::PageView*>(node)) {
        if (auto* layout = dynamic_cast<ui::Layout*>(child)) {
            pageView->addPage(layout);
        }
        return;
    }
    if (auto* listView = dynamic_cast<ui::ListView*>(node)) {
        if (auto* widget = dynamic_cast<ui::Widget*>(child)) {
            listView->pushBackCustomItem(widget);
        }
        return;
    }
    auto* parent = dynamic_cast<ui::Widget*>(node);
    auto* widget = dynamic_cast<ui::Widget*>(child);
    if (_editorVersion != "3.x" && widget && parent && !dynamic_cast<ui::Layout*>(parent)) {
        // Older exports placed a widget's children against its anchor.
        if (widget->getPositionType() == ui::Widget::PositionType::PERCENT) {
            // With percent placement the parent's anchor is added as a fraction: a child at (0.1,
            // 0.2) under an anchor of (0.5, 0.5) moves to (0.6, 0.7). The position in points is
            // shifted to match.
            widget->setPositionPercent(widget->getPositionPercent() + parent->getAnchorPoint());
            widget->setPosition(widget->getPosition() + parent->getAnchorPointInPoints());
        } else {
            // The same shift in points: under a parent of 200 by 100 with anchor (0.5, 0.5), a
            // child at (10, -20) moves to (110, 30).
            const Size& size = parent->getContentSize();
            widget->setPosition(widget->getPositionX() + size.width * parent->getAnchorPoint().x,
                                widget->getPositionY() + size.height * parent->getAnchorPoint().y);
        }
    }
    node->addChild(child);
}

// An unknown type costs just the component: loadNodeFromJson tests for null and keeps the node.
Component* SceneLoader::loadComponentFromJson(const rapidjson::Value& value) {
    const std::string type = stringOf(value, "componentType");
    const auto loader = _componentLoaders.find(type);
    if (loader == _componentLoaders.end()) {
        log("json scene: no loader for component type \"%s\"; skipped", type.c_str());
        return nullptr;
    }
    return loader->second(value);
}

// Writes a property only where the file differs from the default used here, so what the node
// already has survives. A sprite keeps the size of its image when width and height are 0, and a
// sub-graph's root keeps its own position when the embedding node gives none.
void SceneLoader::applyJsonNodeProperties(Node* node, const rapidjson::Value& value) {
    if (!node) {
        return;
    }
    const float x = json().getFloatValue(value, "x", 0.0f), y = json().getFloatValue(value, "y", 0.0f);
    const float scaleX = json().getFloatValue(value, "scaleX", 1.0f);
    const float scaleY = json().getFloatValue(value, "scaleY", 1.0f);
    const float rotation = json().getFloatValue(value, "rotation", 0.0f);
    const float skewRotationX = json().getFloatValue(value, "rotationSkewX", 0.0f);
    const float skewRotationY = json().getFloatValue(value, "rotationSkewY", 0.0f);
    const float skewX = json().getFloatValue(value, "skewX", 0.0f);
    const float skewY = json().getFloatValue(value, "skewY", 0.0f);
    const float anchorX = json().getFloatValue(value, "anchorPointX", 0.5f);
    const float anchorY = json().getFloatValue(value, "anchorPointY", 0.5f);
    const float width = json().getFloatValue(value, "width", 0.0f);
    const float height = json().getFloatValue(value, "height", 0.0f);
    const int zOrder = json().getIntValue(value, "ZOrder", 0);
    const bool visible = json().getBoolValue(value, "visible", false);
    const uint8_t opacity = uint8_t(json().getIntValue(value, "opacity", 255));
    const Color3B color(uint8_t(json().getIntValue(value, "colorR", 255)),
                        uint8_t(json().getIntValue(value, "colorG", 255)),
                        uint8_t(json().getIntValue(value, "colorB", 255)));
    const int tag = json().getIntValue(value, "tag", 0);
    const int actionTag = json().getIntValue(value, "actionTag", 0);

    if (x != 0.0f || y != 0.0f) node->setPosition(x, y);
    if (scaleX != 1.0f) node->setScaleX(scaleX);
    if (scaleY != 1.0f) node->setScaleY(scaleY);
    if (rotation != 0.0f) node->setRotation(rotation);
    if (skewRotationX != 0.0f) node->setRotationSkewX(skewRotationX);
    if (skewRotationY != 0.0f) node->setRotationSkewY(skewRotationY);
    if (skewX != 0.0f) node->setSkewX(skewX);
    if (skewY != 0.0f) node->setSkewY(skewY);
    if (anchorX != 0.5f || anchorY != 0.5f) node->setAnchorPoint(Vec2(anchorX, anchorY));
    // Either value being set writes both: a width of 100 with no height gives a size of 100 by 0.
    if (width != 0.0f || height != 0.0f) node->setContentSize(Size(width, height));
    if (zOrder != 0) node->setLocalZOrder(zOrder);
    // Hidden unless the file says "visible": true.
    if (!visible) node->setVisible(false);
    if (opacity != 255) node->setOpacity(opacity);
    if (color.r != 255 || color.g != 255 || color.b != 255) node->setColor(color);
    // Unlike the properties above, the tag and the action data are written even at their defaults,
    // so on a sub-graph they replace those its own root had.
    node->setTag(tag);
    node->setUserObject(editor::timeline::ActionTimelineData::create(actionTag));
}

Node* SceneLoader::loadPlainNodeFromJson(const rapidjson::Value& value) {
    Node* node = Node::create();
    applyJsonNodeProperties(node, value);
    return node;
}

// The embedded file's root becomes this node, with the outer options applied over it after the
// scope has ended. Without a file name it is an empty node, which can still carry children; a
// named file that fails to load drops the node instead.
Node* SceneLoader::loadSubGraphFromJson(const rapidjson::Value& value) {
    const std::string fileName = stringOf(value, "fileName");
    Node* node = nullptr;
    if (!fileName.empty()) {
        // The inner file's folder and version hold only while it loads: the
        // outer file's later nodes find their resources by its own.
        JsonStateScope scope(&_jsonPath, &_editorVersion);
        node = createNode(fileName);
        if (!node) {
            log("json scene: sub-graph \"%s\" gave nothing; skipped", fileName.c_str());
            return nullptr;
        }
    } else {
        node = Node::create();
    }
    applyJsonNodeProperties(node, value);
    return node;
}

// The name is tried as a frame in the cache first, then as a file in the scene's folder:
// "hero.png" under "ui/" becomes "ui/hero.png". When neither gives a sprite, an empty one stands
// in, so the node's children and components are kept.
Node* SceneLoader::loadSpriteFromJson(const rapidjson::Value& value) {
    Sprite* sprite = nullptr;
    const char* fileName = json().getStringValue(value, "fileName", nullptr);
    if (fileName) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(fileName)) {
            sprite = Sprite::createWithSpriteFrame(frame);
        } else {
            const std::string path = _jsonPath + fileName;
            if (usablePath(path, "sprite image")) {
                sprite = Sprite::create(path);
            }
        }
    }
    if (!sprite) {
        sprite = Sprite::create();
        if (!sprite) {
            return nullptr;
        }
    }
    applyJsonNodeProperties(sprite, value);
    if (json().getBoolValue(value, "flipX", false)) sprite->setFlippedX(true);
    if (json().getBoolValue(value, "flipY", false)) sprite->setFlippedY(true);
    return sprite;
}

Node* SceneLoader::loadParticleFromJson(const rapidjson::Value& value) {
    const std::string plist = stringOf(value, "plistFile");
    if (!usablePath(plist, "particle list")) {
        return nullptr;
    }
    ParticleSystemQuad* particles = ParticleSystemQuad::create(plist);
    if (!particles) {
        log("json scene: particle list \"%s\" could not be read", plist.c_str());
        return nullptr;
    }
    // The scene's count replaces the one from the particle list, and a missing "particleNum" means
    // 0. Counts are clamped before use: -5 becomes 0, and one above kMaxJsonParticles becomes that
    // limit.
    int count = json().getIntValue(value, "particleNum", 0);
    if (count < 0 || count > kMaxJsonParticles) {
        log("json scene: %d particles asked for; held to 0..%d", count, kMaxJsonParticles);
        count = std::min(std::max(count, 0), kMaxJsonParticles);
    }
    particles->setTotalParticles(count);
    applyJsonNodeProperties(particles, value);
    return particles;
}

// A map file takes precedence over inline map text. If the file's path is refused, the inline text
// is not tried, and the node is skipped. Inline text needs a resource folder along with it.
Node* SceneLoader::loadTiledMapFromJson(const rapidjson::Value& value) {
    const std::string tmxFile = stringOf(value, "tmxFile");
    if (!tmxFile.empty()) {
        return usablePath(tmxFile, "tile map") ? TMXTiledMap::create(tmxFile) : nullptr;
    }
    const std::string tmxString = stringOf(value, "tmxString");
    const std::string resourcePath = stringOf(value, "resourcePath");
    if (!tmxString.empty() && !resourcePath.empty()) {
        return usablePath(resourcePath, "tile map folder") ? TMXTiledMap::createWithXML(tmxString, resourcePath)
                                                            : nullptr;
    }
    return nullptr;
}

// The class comes from the options, not from the name loadNodeFromJson looked up, so a node listed
// as "Widget" can name a custom class there. A widget whose reader is not found is still returned,
// just without the reader's properties.
Node* SceneLoader::loadWidgetFromJson(const rapidjson::Value& value) {
    const std::string className = stringOf(value, "classname");
    if (className.empty()) {
        return nullptr;
    }
    auto walker = std::make_unique<editor::WidgetPropertiesReader0300>();
    ui::Widget* widget = nullptr;
    if (isWidgetClassName(className)) {
        const std::string guiName = getWidgetClassName(className);
        widget = editor::WidgetPropertiesReader::createWidgetByClassName(guiName);
        // Readers are registered under the mapped class name plus "Reader", so a mapped name of
        // "Button" looks for "ButtonReader".
        editor::WidgetReaderProtocol* reader = editor::WidgetPropertiesReader::findReaderProtocol(guiName + "Reader");
        if (widget && reader) {
            walker->applyJsonProperties(reader, widget, value);
        }
    } else if ((widget = editor::WidgetPropertiesReader::createWidgetByClassName(className)) != nullptr) {
        // A custom class a program registered with the GUI reader.
        editor::WidgetReaderProtocol* reader = editor::WidgetPropertiesReader::findReaderProtocol(
            editor::WidgetPropertiesReader::readerNameForWidget(widget));
        if (reader) {
            walker->applyJsonProperties(reader, widget, value);
            rapidjson::Document custom;
            // The fallback is an empty text rather than null because strlen needs a valid pointer.
            const char* text = json().getStringValue(value, "customProperty", "");
            editor::parseJsonText("json scene's custom property", "", text, std::strlen(text), &custom);
            walker->applyCustomJsonProperties(className, widget, custom);
        }
    }
    if (!widget) {
        return nullptr;
    }
    const float skewRotationX = json().getFloatValue(value, "rotationSkewX", 0.0f);
    const float skewRotationY = json().getFloatValue(value, "rotationSkewY", 0.0f);
    const float skewX = json().getFloatValue(value, "skewX", 0.0f);
    const float skewY = json().getFloatValue(value, "skewY", 0.0f);
    if (skewRotationX != 0.0f) widget->setRotationSkewX(skewRotationX);
    if (skewRotationY != 0.0f) widget->setRotationSkewY(skewRotationY);
    if (skewX != 0.0f) widget->setSkewX(skewX);
    if (skewY != 0.0f) widget->setSkewY(skewY);
    widget->setUserObject(editor::timeline::ActionTimelineData::create(json().getIntValue(value, "actionTag", 0)));
    return widget;
}

// An empty sound path is allowed and skips the folder check, but a missing one refuses the
// component. Without "componentEnabled" in the file the component starts disabled.
Component* SceneLoader::loadAudioComponentFromJson(const rapidjson::Value& value) {
    const char* name = json().getStringValue(value, "componentName", nullptr);
    const char* file = json().getStringValue(value, "comAudioFilePath", nullptr);
    if (!name || !file) {
        log("json scene: an audio component without name or file; skipped");
        return nullptr;
    }
    if (!std::string(file).empty() && FileUtils::leavesResourceRoot(file)) {
        log("json scene: sound \"%s\" leaves the resource folders; component skipped", file);
        return nullptr;
    }
    editor::ComAudio* audio = editor::ComAudio::create();
    if (!audio) {
        return nullptr;
    }
    audio->setName(name);
    audio->setEnabled(json().getBoolValue(value, "componentEnabled", false));
    audio->setFile(file);
    audio->setLoop(json().getBoolValue(value, "comAudioloop", false));
    return audio;
}

} // namespace engine
