/*
 * Turns class names found in files into objects, through a list of names it registers with the
 * shared object factory. Construction registers the built-in readers and widgets, and
 * registerTypeAndCallback adds custom classes by the same route. createObject refuses names
 * outside that list before it asks the factory. Design sizes and custom property parsers are kept
 * in maps beside it, keyed by file name and class name.
 */
#include "engine/editor/GUIReader.h"

#include "engine/editor/readers/ButtonReader.h"
#include "engine/editor/readers/CheckBoxReader.h"
#include "engine/editor/readers/ImageViewReader.h"
#include "engine/editor/readers/LayoutReader.h"
#include "engine/editor/readers/ListViewReader.h"
#include "engine/editor/readers/LoadingBarReader.h"
#include "engine/editor/readers/PageViewReader.h"
#include "engine/editor/readers/ScrollViewReader.h"
#include "engine/editor/readers/SliderReader.h"
#include "engine/editor/readers/TextAtlasReader.h"
#include "engine/editor/readers/TextBMFontReader.h"
#include "engine/editor/readers/TextFieldReader.h"
#include "engine/editor/readers/TextReader.h"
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

#include <new>

namespace editor {

namespace {

// Gives the widget classes one creator signature returning engine::Ref*, so that each can be
// stored as a factory creator; W must derive from engine::Ref.
template <class W> engine::Ref* createWidget() {
    return W::create();
}

} // namespace

GUIReader* GUIReader::getInstance() {
    // A plain pointer rather than a static object, so a failed allocation leaves it null and the
    // next call retries.
    static GUIReader* instance = nullptr;
    if (!instance) {
        instance = new (std::nothrow) GUIReader();
    }
    return instance;
}

GUIReader::GUIReader() {
    // The export's readers, then its widget classes, in the editor's order.
    registerEntry("ButtonReader", &ButtonReader::createInstance);
    registerEntry("CheckBoxReader", &CheckBoxReader::createInstance);
    registerEntry("SliderReader", &SliderReader::createInstance);
    registerEntry("ImageViewReader", &ImageViewReader::createInstance);
    registerEntry("LoadingBarReader", &LoadingBarReader::createInstance);
    registerEntry("TextAtlasReader", &TextAtlasReader::createInstance);
    registerEntry("TextReader", &TextReader::createInstance);
    registerEntry("TextBMFontReader", &TextBMFontReader::createInstance);
    registerEntry("TextFieldReader", &TextFieldReader::createInstance);
    registerEntry("LayoutReader", &LayoutReader::createInstance);
    registerEntry("PageViewReader", &PageViewReader::createInstance);
    registerEntry("ScrollViewReader", &ScrollViewReader::createInstance);
    registerEntry("ListViewReader", &ListViewReader::createInstance);
    registerEntry("Button", &createWidget<engine::ui::Button>);
    registerEntry("CheckBox", &createWidget<engine::ui::CheckBox>);
    registerEntry("ImageView", &createWidget<engine::ui::ImageView>);
    registerEntry("Text", &createWidget<engine::ui::Text>);
    registerEntry("TextAtlas", &createWidget<engine::ui::TextAtlas>);
    registerEntry("TextBMFont", &createWidget<engine::ui::TextBMFont>);
    registerEntry("LoadingBar", &createWidget<engine::ui::LoadingBar>);
    registerEntry("Slider", &createWidget<engine::ui::Slider>);
    registerEntry("TextField", &createWidget<engine::ui::TextField>);
    registerEntry("Layout", &createWidget<engine::ui::Layout>);
    registerEntry("ListView", &createWidget<engine::ui::ListView>);
    registerEntry("PageView", &createWidget<engine::ui::PageView>);
    registerEntry("ScrollView", &createWidget<engine::ui::ScrollView>);
    // The widget reader base: the reader of custom classes built on no
    // class the export knows.
    registerEntry("WidgetReader", &WidgetReader::createInstance);
}

// Records an entry in three places: the factory makes the object, _names decides whether a name is
// allowed, and _entries keeps the creator so that createObject can register it again. Adding a
// class to the factory alone would leave createObject refusing it.
void GUIReader::registerEntry(const std::string& name, engine::ObjectFactory::Instance creator) {
    engine::ObjectFactory::getInstance()->registerType(engine::ObjectFactory::TypeInfo(name, creator));
    _names.insert(name);
    _entries.emplace_back(name, creator);
}

engine::Ref* GUIReader::createObject(const std::string& name) {
    if (!isRegisteredName(name)) {
        return nullptr;
    }
    // A null result is taken as a sign that the factory has lost its entries, though a creator
    // that returns null leads here too. The retry happens once, so the result can still be null.
    engine::Ref* made = engine::ObjectFactory::getInstance()->createObject(name);
    if (!made) {
        // The director's purge empties the object factory: register again.
        for (const auto& entry : _entries) {
            // Replays the entries in the order they were first added, so a name registered twice
            // ends up as it did before.
            engine::ObjectFactory::getInstance()->registerType(
                engine::ObjectFactory::TypeInfo(entry.first, entry.second));
        }
        made = engine::ObjectFactory::getInstance()->createObject(name);
    }
    return made;
}

void GUIReader::recordDesignSize(const std::string& fileName, const engine::Size& size) {
    // For "menu.json" the keys are "menu.jsonwidth" and "menu.jsonheight". Recording the same file
    // again replaces both values, and getDesignSize must build its keys the same way.
    _designSizes[fileName + "width"] = engine::Value(size.width);
    _designSizes[fileName + "height"] = engine::Value(size.height);
}

engine::Size GUIReader::getDesignSize(const std::string& fileName) const {
    const auto width = _designSizes.find(fileName + "width");
    const auto height = _designSizes.find(fileName + "height");
    // Both halves must be present; a lone width or height counts as no size.
    if (width == _designSizes.end() || height == _designSizes.end()) {
        return engine::Size::ZERO;
    }
    return engine::Size(width->second.asFloat(), height->second.asFloat());
}

void GUIReader::registerTypeAndCallback(const std::string& className, engine::ObjectFactory::Instance creator,
                                        engine::Ref* target, CustomParse callback) {
    // Without a creator only the parser is stored: the name does not become creatable unless it
    // was registered some other way.
    if (creator) {
        registerEntry(className, creator);
    }
    // A later call for the same class replaces both target and callback, and a null in either
    // switches custom parsing off. The target is held as a bare pointer, so it has to stay alive
    // while it is listed here, and the callback must be a member of the target's actual class,
    // because it is invoked through engine::Ref.
    _customTargets[className] = target;
    _customParsers[className] = callback;
}

void GUIReader::applyCustomProperties(const std::string& className, engine::ui::Widget* widget,
                                      const rapidjson::Value& customProperties) const {
    const auto target = _customTargets.find(className);
    const auto parser = _customParsers.find(className);
    if (target == _customTargets.end() || parser == _customParsers.end() || !target->second || !parser->second) {
        return;
    }
    (target->second->*(parser->second))(className, widget, customProperties);
}

} // namespace editor
