/*
 * Builds a tree of live widgets from one exported UI document. widgetFromFile reads the bytes, and
 * widgetFromBytes sets the GUI reader's folder, tells JSON from the binary tree by the first
 * character and starts a fresh walker. The walker's build method handles the document-level parts
 * (sprite sheets, design size, root widget, actions), while its node method calls itself for every
 * nested widget. Both formats share the same helpers for names, readers and attaching, so a rule
 * changed there changes both. The widget count is the state shared across one walk, and each build
 * resets it.
 */
#include "engine/editor/WidgetPropertiesReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/GUIReader.h"
#include "engine/editor/JsonDocument.h"
#include "engine/editor/JsonValueHelper.h"
#include "engine/editor/actions/ActionManagerEx.h"
#include "engine/editor/readers/WidgetReader.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Utils.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/UITextField.h"

#include <rapidjson/document.h>

#include <cctype>
#include <cstring>

namespace editor {

namespace {

// The version the older action lists of these documents are read as.
constexpr int kActionVersion = 1600;

// The editor's older widget names, kept as the export writes them.
const char* const kAliases[][2] = {
    {"Panel", "Layout"},    {"TextArea", "Text"},         {"TextButton", "Button"},
    {"Label", "Text"},      {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"},
};

// Gets the path ready to use. The JSON walk has already put the document's folder before the name,
// so the check below sees the joined path; the binary walk passes the name as it is stored.
void addSpriteSheet(const std::string& plist) {
    if (plist.empty()) {
        return;
    }
    if (engine::FileUtils::leavesResourceRoot(plist)) {
        engine::log("UI export: sprite sheet \"%s\" leaves the resource folders; skipped", plist.c_str());
        return;
    }
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
}

void recordDesignSize(const std::string& fileName, float width, float height) {
    // One missing side discards both: 960 by 0 records the window size, not 960 by the window's
    // height.
    if (width <= 0.0f || height <= 0.0f) {
        GUIReader::getInstance()->recordDesignSize(fileName, engine::services().winSize);
    } else {
        GUIReader::getInstance()->recordDesignSize(fileName, engine::Size(width, height));
    }
}

// A zero-sized root takes the design size as read, when it is a panel.
void sizeRoot(engine::ui::Widget* root, float width, float height) {
    // Works with the values as read, not with the window size recordDesignSize falls back to, so a
    // document with no design size leaves a zero-sized panel at zero.
    if (!root || !root->getContentSize().equals(engine::Size::ZERO)) {
        return;
    }
    if (auto* panel = dynamic_cast<engine::ui::Layout*>(root)) {
        panel->setContentSize(engine::Size(width, height));
    }
}

// A null text is passed on with length 0, because strlen must not be given null.
void parseCustomProperties(const char* text, rapidjson::Document* document) {
    // Parsed as JSON data only; a parse error leaves a null value.
    parseJsonText("UI export's custom property", "", text, text ? std::strlen(text) : 0, document);
}

// Counts one widget for the walk's cap. Nesting needs no count here: the
// parse or the binary tree's check has refused documents nested deeper than
// the engine's limit, and a binary tree's nodes cannot loop.
class WalkGuard {
public:
    // Adds one before comparing, so the 100000th node is still allowed and the 100001st is
    // refused. Nothing lowers the count again: it is a total for the document, not a depth, and it
    // includes nodes that are skipped later. A binary node reached through two parents counts
    // twice, as it would make two widgets.
    explicit WalkGuard(int* widgets) : _allowed(++*widgets <= WidgetPropertiesReader::kMaxWidgets) {}
    bool allowed() const { return _allowed; }

private:
    bool _allowed = false;
};

} // namespace

// The match is exact and case-sensitive, and the result is not looked up again. A name outside the
// table comes back unchanged, so current names and an application's own classes pass straight
// through.
std::string WidgetPropertiesReader::resolveClassAlias(const std::string& className) {
    for (const auto& alias : kAliases) {
        if (className == alias[0]) {
            return alias[1];
        }
    }
    return className;
}

// "LabelAtlas" becomes "TextAtlas" and then "TextAtlasReader". The name is only composed here;
// findReaderProtocol finds out whether such a reader exists.
std::string WidgetPropertiesReader::readerNameForClass(const std::string& className) {
    return resolveClassAlias(className) + "Reader";
}

// dynamic_cast also accepts derived classes and the first match wins, so a class has to be tested
// before any class it derives from. A type without a line of its own, such as PageView, gets the
// reader of the first listed class it derives from, or the plain WidgetReader.
std::string WidgetPropertiesReader::readerNameForWidget(engine::ui::Widget* widget) {
    using namespace engine::ui;
    if (!widget) return "";
    if (dynamic_cast<Button*>(widget)) return "ButtonReader";
    if (dynamic_cast<CheckBox*>(widget)) return "CheckBoxReader";
    if (dynamic_cast<ImageView*>(widget)) return "ImageViewReader";
    if (dynamic_cast<TextAtlas*>(widget)) return "TextAtlasReader";
    if (dynamic_cast<TextBMFont*>(widget)) return "TextBMFontReader";
    if (dynamic_cast<Text*>(widget)) return "TextReader";
    if (dynamic_cast<LoadingBar*>(widget)) return "LoadingBarReader";
    if (dynamic_cast<Slider*>(widget)) return "SliderReader";
    if (dynamic_cast<TextField*>(widget)) return "TextFieldReader";
    if (dynamic_cast<ListView*>(widget)) return "ListViewReader";
    if (dynamic_cast<ScrollView*>(widget)) return "ScrollViewReader";
    if (dynamic_cast<Layout*>(widget)) return "LayoutReader";
    return "WidgetReader";
}

// Resolves the alias itself, so callers pass the class name as the document has it. The cast turns
// an object that is no widget into null, which the walks treat as an unknown class.
engine::ui::Widget* WidgetPropertiesReader::createWidgetByClassName(const std::string& className) {
    GUIReader* reader = GUIReader::getInstance();
    return reader ? dynamic_cast<engine::ui::Widget*>(reader->createObject(resolveClassAlias(className))) : nullptr;
}

// Readers come from the same factory as widgets, by name. The null for an object of another type
// is what lets the walks try a second reader name.
WidgetReaderProtocol* WidgetPropertiesReader::findReaderProtocol(const std::string& readerName) {
    GUIReader* reader = GUIReader::getInstance();
    return reader ? dynamic_cast<WidgetReaderProtocol*>(reader->createObject(readerName)) : nullptr;
}

// Both pointers must be set. The parent's options have to be applied first, because the last
// branch reads its anchor; both walks do so before they go down to the children.
void WidgetPropertiesReader::attachChild(engine::ui::Widget* parent, engine::ui::Widget* child) {
    using namespace engine::ui;
    // The page view and list view tests stand before the panel test, so that either is filled
    // through its own call even when it also counts as a Layout.
    if (auto* pageView = dynamic_cast<PageView*>(parent)) {
        // Only a panel can be a page.
        if (dynamic_cast<Layout*>(child)) {
            pageView->addPage(child);
        } else {
            engine::log("UI export: a page view's child \"%s\" is no panel; skipped", child->getName().c_str());
        }
        return;
    }
    if (auto* listView = dynamic_cast<ListView*>(parent)) {
        listView->pushBackCustomItem(child);
        return;
    }
    // A panel's child is added at the position its options gave it, without the shift below.
    if (dynamic_cast<Layout*>(parent)) {
        parent->addChild(child);
        return;
    }
    // The export placed the child against the parent's anchor; nodes place
    // children against the parent's origin.
    if (child->getPositionType() == Widget::PositionType::PERCENT) {
        // With a parent anchor of (0.5, 0.5), a child at (0.1, 0) percent moves to (0.6, 0.5).
        child->setPositionPercent(child->getPositionPercent() + parent->getAnchorPoint());
    }
    // Done for percent children too. With a parent anchor at (100, 50) in points, a child at (-20,
    // 10) ends at (80, 60).
    child->setPosition(child->getPosition() + parent->getAnchorPointInPoints());
    parent->addChild(child);
}

// --- JSON ----------------------------------------------------------------

engine::ui::Widget* WidgetPropertiesReader0300::buildFromJson(const rapidjson::Value& root,
                                                              const std::string& filePath,
                                                              const std::string& fileName) {
    _filePath = filePath;
    // The count belongs to one document, so a walker used again starts from zero.
    _widgets = 0;
    // Sheets are loaded before the tree is walked, so their frames are in the cache by the time a
    // widget's options are applied.
    const int textures = json().getArrayCount(root, "textures", 0);
    for (int i = 0; i < textures; ++i) {
        const char* plist = json().getStringValueFromArray(root, "textures", i, nullptr);
        // The null default tells an entry without a usable string from a real name; such an entry
        // is passed over and the rest still load.
        if (plist) {
            addSpriteSheet(filePath + plist);
        }
    }
    const float width = json().getFloatValue(root, "designWidth", 0.0f);
    const float height = json().getFloatValue(root, "designHeight", 0.0f);
    recordDesignSize(fileName, width, height);
    const rapidjson::Value& tree = json().getMember(root, "widgetTree");
    engine::ui::Widget* widget = nullptr;
    if (tree.IsObject()) {
        widget = widgetFromJsonNode(tree);
    } else {
        engine::log("UI export \"%s\": no widget tree", fileName.c_str());
    }
    sizeRoot(widget, width, height);
    // Comes last because the actions are given the finished root. The call is made even when no
    // root was built, and the widget is then null.
    ActionManagerEx::getInstance()->initWithDictionary(fileName, json().getMember(root, "animation"), widget,
                                                       kActionVersion);
    return widget;
}

// Creates the widget, applies its options, then builds and attaches its children depth first. Null
// means that this node and everything below it is dropped; the caller carries on with the next
// sibling.
engine::ui::Widget* WidgetPropertiesReader0300::widgetFromJsonNode(const rapidjson::Value& node) {
    WalkGuard guard(&_widgets);
    if (!guard.allowed()) {
        engine::log("UI export: widget tree too large; the rest is skipped");
        return nullptr;
    }
    const char* name = json().getStringValue(node, "classname", nullptr);
    const rapidjson::Value& options = json().getMember(node, "options");
    if (!name || !options.IsObject()) {
        engine::log("UI export: a widget node without class name or options; skipped");
        return nullptr;
    }
    const std::string className = name;
    engine::ui::Widget* widget = createWidgetByClassName(className);
    if (!widget) {
        engine::log("UI export: no widget class \"%s\"; skipped", className.c_str());
        return nullptr;
    }
    // A reader named after the class wins, and then no custom properties are applied. Otherwise
    // the reader is chosen by the widget's actual type: a registered class "Foo" derived from
    // Button finds no "FooReader" and gets "ButtonReader", followed by its custom properties. With
    // neither reader the widget stays as created and still receives its children.
    if (WidgetReaderProtocol* reader = findReaderProtocol(readerNameForClass(className))) {
        applyJsonProperties(reader, widget, options);
    } else if (WidgetReaderProtocol* byWidget = findReaderProtocol(readerNameForWidget(widget))) {
        applyJsonProperties(byWidget, widget, options);
        rapidjson::Document custom;
        // The custom properties are a JSON text held inside a string, hence the second parse. The
        // call after it is made even if that text does not parse, with a null value.
        parseCustomProperties(json().getStringValue(options, "customProperty", ""), &custom);
        applyCustomJsonProperties(className, widget, custom);
    }
    const int count = json().getArrayCount(node, "children", 0);
    for (int i = 0; i < count; ++i) {
        engine::ui::Widget* child = widgetFromJsonNode(json().getArrayItemOfMember(node, "children", i));
        if (child) {
            attachChild(widget, child);
        }
    }
    return widget;
}

void WidgetPropertiesReader0300::applyJsonProperties(WidgetReaderProtocol* reader, engine::ui::Widget* widget,
                                                     const rapidjson::Value& options) {
    reader->setPropsFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::applyCustomJsonProperties(const std::string& className, engine::ui::Widget* widget,
                                                           const rapidjson::Value& customProperties) {
    // className is the name from the document, before any alias is resolved.
    if (GUIReader* reader = GUIReader::getInstance()) {
        reader->applyCustomProperties(className, widget, customProperties);
    }
}

// --- binary tree -----------------------------------------------------------

engine::ui::Widget* WidgetPropertiesReader0300::buildFromBinary(BinaryJsonLoader* loader,
                                                                const BinaryJsonNode* root,
                                                                const std::string& fileName) {
    // Takes the root's fields in one pass, in stored order. Sheets and both design sizes therefore
    // count for the tree only if they stand before "widgetTree"; the JSON walk looks its members
    // up by name and has no such condition.
    _widgets = 0;
    if (!loader || !root) {
        return nullptr;
    }
    float width = 0.0f, height = 0.0f;
    engine::ui::Widget* widget = nullptr;
    const BinaryJsonNode* children = root->getChildren(loader);
    const int count = children ? root->getChildCount() : 0;
    const BinaryJsonNode* animation = nullptr;
    for (int i = 0; i < count; ++i) {
        const BinaryJsonNode* child = children + i;
        const std::string key = child->getName(loader);
        if (key == "textures") {
            const BinaryJsonNode* sheets = child->getChildren(loader);
            const int sheetCount = sheets ? child->getChildCount() : 0;
            for (int j = 0; j < sheetCount; ++j) {
                addSpriteSheet(sheets[j].getValue(loader));
            }
        } else if (key == "designWidth") {
            // The binary tree hands values out as text, so numbers are converted here.
            width = float(engine::utils::atof(child->getValue(loader)));
        } else if (key == "designHeight") {
            height = float(engine::utils::atof(child->getValue(loader)));
        } else if (key == "widgetTree") {
            recordDesignSize(fileName, width, height);
            // The walk builds widgets only from nodes of type 3, here and among the children; with
            // another type the root stays null.
            if (child->getType(loader) == 3) {
                widget = widgetFromBinaryNode(loader, child);
            }
            sizeRoot(widget, width, height);
        } else if (key == "animation" && !animation) {
            // Only remembered here, since this field may come before the tree and the actions need
            // the finished root. The first such field is used.
            animation = child;
        }
    }
    // Unlike the JSON walk, this one leaves the action manager alone when the document has no
    // animation field.
    if (animation) {
        ActionManagerEx::getInstance()->initWithBinary(fileName, widget, loader, animation);
    }
    return widget;
}

engine::ui::Widget* WidgetPropertiesReader0300::widgetFromBinaryNode(BinaryJsonLoader* loader,
                                                                     const BinaryJsonNode* node) {
    WalkGuard guard(&_widgets);
    if (!guard.allowed()) {
        engine::log("UI export: widget tree too large; the rest is skipped");
        return nullptr;
    }
    std::string className;
    engine::ui::Widget* widget = nullptr;
    const BinaryJsonNode* childList = nullptr;
    const BinaryJsonNode* options = nullptr;
    // A null node has no fields and ends in the skip below. The loop first collects the three
    // fields, so their order within the node does not matter.
    const BinaryJsonNode* fields = node ? node->getChildren(loader) : nullptr;
    const int count = fields ? node->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        const BinaryJsonNode* field = fields + i;
        const std::string key = field->getName(loader);
        if (key == "classname") {
            const char* value = field->getValue(loader);
            // An empty class name creates nothing, so the node is skipped after the loop.
            if (*value) {
                className = value;
                widget = createWidgetByClassName(className);
            }
        } else if (key == "children") {
            childList = field;
        } else if (key == "options") {
            options = field;
        }
    }
    if (!widget || !options) {
        engine::log("UI export: widget node \"%s\" without a known class or options; skipped", className.c_str());
        return nullptr;
    }
    // The same choice of reader as in widgetFromJsonNode; keep the two in step.
    if (WidgetReaderProtocol* reader = findReaderProtocol(readerNameForClass(className))) {
        applyBinaryProperties(reader, widget, loader, options);
    } else if (WidgetReaderProtocol* byWidget = findReaderProtocol(readerNameForWidget(widget))) {
        applyBinaryProperties(byWidget, widget, loader, options);
        const char* text = "";
        const BinaryJsonNode* keys = options->getChildren(loader);
        const int keyCount = keys ? options->getChildCount() : 0;
        // Options are a plain list here, so the key is searched for by name and the first match is
        // taken.
        for (int i = 0; i < keyCount; ++i) {
            if (std::strcmp(keys[i].getName(loader), "customProperty") == 0) {
                text = keys[i].getValue(loader);
                break;
            }
        }
        rapidjson::Document custom;
        parseCustomProperties(text, &custom);
        applyCustomJsonProperties(className, widget, custom);
    }
    // The list itself must be of type 4 and each item of type 3; other items are passed over
    // without ending the loop.
    if (childList && childList->getType(loader) == 4) {
        const BinaryJsonNode* items = childList->getChildren(loader);
        const int itemCount = items ? childList->getChildCount() : 0;
        for (int i = 0; i < itemCount; ++i) {
            if (items[i].getType(loader) != 3) {
                continue;
            }
            engine::ui::Widget* child = widgetFromBinaryNode(loader, items + i);
            if (child) {
                attachChild(widget, child);
            }
        }
    }
    return widget;
}

void WidgetPropertiesReader0300::applyBinaryProperties(WidgetReaderProtocol* reader, engine::ui::Widget* widget,
                                                       BinaryJsonLoader* loader, const BinaryJsonNode* options) {
    reader->setPropsFromBinary(widget, loader, options);
}

// --- files -----------------------------------------------------------------

engine::ui::Widget* WidgetPropertiesReader0300::widgetFromFile(const std::string& fileName) {
    if (engine::FileUtils::leavesResourceRoot(fileName)) {
        engine::log("UI export \"%s\" leaves the resource folders; not loaded", fileName.c_str());
        return nullptr;
    }
    const std::string fullPath = engine::FileUtils::getInstance()->fullPathForFilename(fileName);
    // A name that was not found becomes empty data, so it shares the log line and the null result
    // of a file that could not be read.
    engine::Data data = fullPath.empty() ? engine::Data() : engine::FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.isNull()) {
        engine::log("UI export \"%s\" could not be read", fileName.c_str());
        return nullptr;
    }
    return widgetFromBytes(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()), fileName);
}

engine::ui::Widget* WidgetPropertiesReader0300::widgetFromBytes(const char* bytes, size_t size,
                                                                const std::string& fileName) {
    GUIReader* gui = GUIReader::getInstance();
    if (!gui || !bytes || size == 0) {
        return nullptr;
    }
    const size_t slash = fileName.find_last_of('/');
    // "ui/main.json" gives "ui/" and "main.json" gives an empty folder. The slash is kept so that
    // a name can be appended directly.
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    // Set before anything is parsed, and it stays set after the return, also when the document is
    // refused.
    gui->setFilePath(folder);
    size_t first = 0;
    // The cast is needed because isspace is undefined for negative values, which bytes from 0x80
    // up can be as plain char.
    while (first < size && std::isspace(static_cast<unsigned char>(bytes[first]))) {
        ++first;
    }
    WidgetPropertiesReader0300 walker;
    // The position found serves only this choice; both parsers get the whole buffer. Text that
    // starts with "[" or a UTF-8 byte order mark goes to the binary loader.
    if (first < size && bytes[first] == '{') {
        rapidjson::Document document;
        // Checked on the raw bytes before the parse. The walk calls itself once per nested widget,
        // so this limit also bounds its stack use.
        if (!engine::jsonNestingAllowed("UI export", fileName, bytes, size)) {
            return nullptr;
        }
        if (!parseJsonText("UI export", fileName, bytes, size, &document) || !document.IsObject()) {
            engine::log("UI export \"%s\" is no JSON document", fileName.c_str());
            return nullptr;
        }
        return walker.buildFromJson(document, folder, fileName);
    }
    // The loader has to outlive the walk, as every node is read through it.
    BinaryJsonLoader loader;
    if (!loader.parseBinary(bytes, size, fileName)) {
        return nullptr;
    }
    return walker.buildFromBinary(&loader, loader.getRootNode(), fileName);
}

} // namespace editor
