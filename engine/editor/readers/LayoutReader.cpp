/*
 * Moves a panel's settings from editor XML into a FlatBuffers table, and from that table, or from
 * the older JSON and binary exports, onto a live layout. The XML and table paths lean on the panel
 * helpers, PanelXml for gathering and PanelView for applying, while the JSON and binary paths set
 * each property here. In each path the common widget part goes through WidgetReader. The two older
 * forms do not share their fallbacks: JSON picks colours by widget class, while binary starts from
 * black. The binary path also uses fields of the reader object, so its state is not confined to
 * one call's locals.
 */
#include "engine/editor/readers/LayoutReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/readers/FileEnums.h"
#include "engine/editor/readers/PanelOptions.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/renderer/EngineServices.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace editor {

namespace {

// Exists for its constructor, which gives the object factory the name and creation function of
// this reader.
const engine::ObjectFactory::TypeInfo registration("LayoutReader", &LayoutReader::createInstance);

using engine::ui::Layout;

// Holds just the solid colour and the gradient's end, since the gradient's start falls back to
// white for every class.
struct ColorDefaults {
    engine::Color3B solid;
    engine::Color3B end;
};

// The export's background colours default by the widget's class, the most
// derived first.
ColorDefaults colorDefaultsFor(engine::ui::Widget* widget) {
    // The order of these tests decides the result. A list view is also a scroll view, so asking
    // for ScrollView earlier would give it 255, 150, 100 instead of 150, 150, 255.
    if (dynamic_cast<engine::ui::PageView*>(widget)) {
        return {engine::Color3B(150, 150, 100), engine::Color3B(255, 150, 100)};
    }
    if (dynamic_cast<engine::ui::ListView*>(widget)) {
        return {engine::Color3B(150, 150, 255), engine::Color3B(150, 150, 255)};
    }
    if (dynamic_cast<engine::ui::ScrollView*>(widget)) {
        return {engine::Color3B(255, 150, 100), engine::Color3B(255, 150, 100)};
    }
    // Reached by a plain panel, and by any other widget that none of the tests above match.
    return {engine::Color3B(150, 200, 255), engine::Color3B(150, 200, 255)};
}

// Each channel falls back on its own: with just bgColorR 10 stored, a plain panel gets 10, 200,
// 255. Channels are expected within 0 to 255, as the cast keeps the low eight bits and 300 would
// become 44.
engine::Color3B jsonColor(const rapidjson::Value& options, const char* r, const char* g, const char* b,
                          const engine::Color3B& fallback) {
    return engine::Color3B(uint8_t(json().getIntValue(options, r, fallback.r)),
                           uint8_t(json().getIntValue(options, g, fallback.g)),
                           uint8_t(json().getIntValue(options, b, fallback.b)));
}

} // namespace

LayoutReader* LayoutReader::getInstance() {
    return readerInstance<LayoutReader>();
}

engine::Ref* LayoutReader::createInstance() {
    return getInstance();
}

// The common table is finished first and the panel's own is begun last, because FlatBuffers cannot
// build one inside the other. A null element skips both loops and stores what a fresh PanelXml
// holds.
uint32_t LayoutReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                            flatbuffers::FlatBufferBuilder* builder) {
    auto common = flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));
    PanelXml panel;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        panel.readAttribute(attribute->Name(), attribute->Value());
    }
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // Takes the builder as well, so anything it writes there still falls before the panel's
        // own table is begun.
        panel.readChild(child, builder);
    }
    // Has to follow the child loop, which supplies the image, and precede the creation of the
    // table that refers to it.
    auto image = panel.imageOffset(builder);
    // The colours, vector, insets and size are passed by address and copied into the table, so the
    // local panel may go out of scope afterwards.
    return flat::CreateLayoutOptions(*builder, common, image, panel.clip, &panel.bgColor, &panel.startColor,
                                     &panel.endColor, panel.colorType, panel.opacity, &panel.colorVector,
                                     &panel.capInsets, &panel.scale9Size, panel.scale9)
        .o;
}

void LayoutReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    // A page view's table has the panel's layout, so either reads here.
    const auto* options = verifiedOptions<flat::LayoutOptions>(table, "LayoutReader");
    auto* panel = dynamic_cast<Layout*>(node);
    if (!panel || !options) {
        return;
    }
    // Gathers the verified options into one view, which the helpers below share instead of each
    // reading the table.
    const PanelView view = panelView(options);
    applyPanelBackground(panel, view);
    applyPanelNodeColor(panel, view);
    WidgetReader::getInstance()->setPropsWithFlatBuffers(panel,
                                                         reinterpret_cast<const flatbuffers::Table*>(view.common));
    // Comes after the common part, so the panel's own size rule has the last word over a size set
    // there.
    applyPanelSize(panel, view);
}

// A rejected table still gives a panel, in its default state.
engine::Node* LayoutReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    Layout* panel = Layout::create();
    if (panel) {
        setPropsWithFlatBuffers(panel, options);
    }
    return panel;
}

// The common properties apply to any widget; one that is not a layout gets those and nothing more.
void LayoutReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* panel = dynamic_cast<Layout*>(widget);
    if (!panel) {
        return;
    }
    // With adaptScreen set, the panel takes the window's size at the moment of reading and the
    // stored width and height are ignored.
    if (json().getBoolValue(options, "adaptScreen")) {
        panel->setContentSize(engine::services().winSize);
    } else {
        panel->setContentSize(
            engine::Size(json().getFloatValue(options, "width"), json().getFloatValue(options, "height")));
    }
    panel->setClippingEnabled(json().getBoolValue(options, "clipAble"));
    // Kept in a local because the cap insets further down are applied on the same condition.
    const bool scale9 = json().getBoolValue(options, "backGroundScale9Enable");
    panel->setBackGroundImageScale9Enabled(scale9);

    // Depends on the live widget's class, not on anything in the file, so the same JSON can give a
    // list view and a plain panel different colours.
    const ColorDefaults defaults = colorDefaultsFor(panel);
    const engine::Color3B solid = jsonColor(options, "bgColorR", "bgColorG", "bgColorB", defaults.solid);
    const engine::Color3B start =
        jsonColor(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", engine::Color3B(255, 255, 255));
    const engine::Color3B end = jsonColor(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", defaults.end);
    // Each component has its own fallback, so a file with just vectorX 1 gives the vector 1, -0.5.
    panel->setBackGroundColorVector(
        engine::Vec2(json().getFloatValue(options, "vectorX", 0.0f), json().getFloatValue(options, "vectorY", -0.5f)));
    const int opacity = json().getIntValue(options, "bgColorOpacity", 100);
    // A missing colorType reads as 1.
    panel->setBackGroundColorType(enumFromFile(json().getIntValue(options, "colorType", 1),
                                               Layout::BackGroundColorType::SOLID, "LayoutReader",
                                               "colorType"));
    // Two overloads: the pair sets the gradient's ends, the single colour the solid fill. Both are
    // set whatever the colour type is, so each holds the file's value.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(solid);
    panel->setBackGroundColorOpacity(uint8_t(opacity));

    const rapidjson::Value& image = json().getMember(options, "backGroundImageData");
    const int type = json().getIntValue(image, "resourceType", 0);
    panel->setBackGroundImage(getResourcePathFromJson(image, "path", type),
                              engine::ui::Widget::TextureResType(type));
    // The insets follow the image and matter for a nine-patch background alone; without stored
    // values they are 0, 0, 1, 1.
    if (scale9) {
        panel->setBackGroundImageCapInsets(engine::Rect(json().getFloatValue(options, "capInsetsX", 0.0f),
                                                        json().getFloatValue(options, "capInsetsY", 0.0f),
                                                        json().getFloatValue(options, "capInsetsWidth", 1.0f),
                                                        json().getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    // Set only when the file names it, so an older file leaves the panel's current arrangement
    // alone. The binary path differs, as it sets a type in any case.
    if (json().hasMember(options, "layoutType")) {
        panel->setLayoutType(enumFromFile(json().getIntValue(options, "layoutType"), Layout::Type::ABSOLUTE,
                                          "LayoutReader", "layoutType"));
    }
    // These are the keys without the bg prefix, and they tint the background image rather than the
    // fill. Without them the image is drawn untinted and opaque.
    panel->setBackGroundImageColor(jsonColor(options, "colorR", "colorG", "colorB", engine::Color3B(255, 255, 255)));
    panel->setBackGroundImageOpacity(uint8_t(json().getIntValue(options, "opacity", 255)));
    setColorPropsFromJsonDictionary(widget, options);
}

// The base class runs first, before the null checks, so it has to receive the arguments as they
// come. After that, settings held by one key are applied during the walk, while those spread over
// several keys are gathered and applied once it ends.
void LayoutReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                      const BinaryJsonNode* options) {
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* panel = dynamic_cast<Layout*>(widget);
    if (!panel || !loader || !options) {
        return;
    }
    startBinaryWidgetProperties(panel);
    // Channels come one key at a time, so they are gathered here. Neither the class colours nor
    // the white start of the JSON path apply: a file with just bgColorR 200 gives a solid colour
    // of 200, 0, 0.
    engine::Color3B solid(0, 0, 0), start(0, 0, 0), end(0, 0, 0);
    engine::Vec2 vector;
    engine::Rect capInsets;
    Layout::Type layoutType = Layout::Type::ABSOLUTE;
    // Starts from the panel's present value, so a file without the key writes the same opacity
    // back.
    int opacity = panel->getBackGroundColorOpacity();
    walkBinaryKeys(panel, loader, options, [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
        if (key == "adaptScreen") {
            // Goes into a field of the reader instead of a local, and this function sets no
            // content size from it.
            _adaptScreen = boolFromString(value);
        } else if (key == "clipAble") {
            panel->setClippingEnabled(boolFromString(value));
        } else if (key == "backGroundScale9Enable") {
            panel->setBackGroundImageScale9Enabled(boolFromString(value));
        } else if (key == "colorType") {
            // The older export's default, as in its JSON form.
            panel->setBackGroundColorType(enumFromFile(
                intFromString(value), Layout::BackGroundColorType::SOLID, "LayoutReader", "colorType"));
        } else if (key == "bgColorR") {
            solid.r = uint8_t(intFromString(value));
        } else if (key == "bgColorG") {
            solid.g = uint8_t(intFromString(value));
        } else if (key == "bgColorB") {
            solid.b = uint8_t(intFromString(value));
        } else if (key == "bgStartColorR") {
            start.r = uint8_t(intFromString(value));
        } else if (key == "bgStartColorG") {
            start.g = uint8_t(intFromString(value));
        } else if (key == "bgStartColorB") {
            start.b = uint8_t(intFromString(value));
        } else if (key == "bgEndColorR") {
            end.r = uint8_t(intFromString(value));
        } else if (key == "bgEndColorG") {
            end.g = uint8_t(intFromString(value));
        } else if (key == "bgEndColorB") {
            end.b = uint8_t(intFromString(value));
        } else if (key == "vectorX") {
            vector.x = floatFromString(value);
        } else if (key == "vectorY") {
            vector.y = floatFromString(value);
        } else if (key == "bgColorOpacity") {
            opacity = intFromString(value);
        } else if (key == "capInsetsX") {
            capInsets.origin.x = floatFromString(value);
        } else if (key == "capInsetsY") {
            capInsets.origin.y = floatFromString(value);
        } else if (key == "capInsetsWidth") {
            capInsets.size.width = floatFromString(value);
        } else if (key == "capInsetsHeight") {
            capInsets.size.height = floatFromString(value);
        } else if (key == "layoutType") {
            // Held in a local until the walk is over, so the arrangement is set once even if the
            // key is repeated, with the last value counting.
            layoutType =
                enumFromFile(intFromString(value), Layout::Type::ABSOLUTE, "LayoutReader", "layoutType");
        } else if (key == "backGroundImageData") {
            // A reference of fewer than three children counts as absent.
            std::string path;
            int type = 0;
            if (readBinaryResource(loader, child, &path, &type)) {
                panel->setBackGroundImage(path, engine::ui::Widget::TextureResType(type));
            }
        }
    });
    // From here on the gathered values are applied, which makes the result independent of the
    // order of their keys in the file.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(solid);
    panel->setBackGroundColorVector(vector);
    panel->setBackGroundColorOpacity(uint8_t(opacity));
    // The image's tint and opacity come from fields of the reader that this function does not fill
    // itself, so they are read after the base class and the walk have run.
    panel->setBackGroundImageColor(_color);
    panel->setBackGroundImageOpacity(_opacity);
    // The panel is asked, not a local, because the enabling key was applied during the walk and
    // may have come after the insets.
    if (panel->isBackGroundImageScale9Enabled()) {
        panel->setBackGroundImageCapInsets(capInsets);
    }
    // Without a layoutType key this sets ABSOLUTE, replacing whatever type the panel had.
    panel->setLayoutType(layoutType);
    // Closes what startBinaryWidgetProperties opened, so it must stay behind the last property set
    // here.
    finishBinaryWidgetProperties(panel);
}

} // namespace editor
