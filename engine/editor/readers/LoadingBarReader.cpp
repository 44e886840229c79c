/*
 * Reads loading bars from an XML element into a LoadingBarOptions table, from that table onto a
 * LoadingBar, and from the older JSON and binary forms onto one. In the table pass the texture,
 * direction and percent are set before the common widget properties; in the two older passes the
 * inherited widget pass comes first. The binary pass meets its keys in file order, so it holds
 * back the values that depend on others until the walk is over. The nine-patch settings are read
 * only by the JSON and binary passes.
 */
#include "engine/editor/readers/LoadingBarReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/readers/FileEnums.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/LoadingBar.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace editor {

namespace {

const engine::ObjectFactory::TypeInfo registration("LoadingBarReader", &LoadingBarReader::createInstance);

using TextureResType = engine::ui::Widget::TextureResType;
using Direction = engine::ui::LoadingBar::Direction;

} // namespace

LoadingBarReader* LoadingBarReader::getInstance() {
    return readerInstance<LoadingBarReader>();
}

engine::Ref* LoadingBarReader::createInstance() {
    return getInstance();
}

uint32_t LoadingBarReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                                flatbuffers::FlatBufferBuilder* builder) {
    auto common =
        flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));
    // Stored as they are when the attributes are absent: 80 percent and direction 0. The JSON pass
    // has its own default of 100 percent.
    int percent = 80, direction = 0;
    flatbuffers::Offset<flat::FileData> image;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        if (key == "ProgressType") {
            // "Left_To_Right" is stored as 0 and any other word as 1; setPropsWithFlatBuffers
            // later turns the number into a Direction.
            direction = std::string(attribute->Value()) == "Left_To_Right" ? 0 : 1;
        } else if (key == "ProgressInfo") {
            percent = xmlInt(attribute->Value());
        }
    }
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (std::string(child->Name()) == "ImageFileData") {
            image = flatbuffers::Offset<flat::FileData>(createResourceWithXml(child, builder));
        }
    }
    // Without an ImageFileData child an empty resource is written, so that the table carries an
    // image field in either case. It has to be done before the options table is begun, since
    // FlatBuffers cannot nest one table's construction in another's.
    if (image.IsNull()) {
        image = flatbuffers::Offset<flat::FileData>(writeResource(builder, "", "", 0));
    }
    return flat::CreateLoadingBarOptions(*builder, common, image, percent, direction).o;
}

void LoadingBarReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::LoadingBarOptions>(table, "LoadingBarReader");
    auto* bar = dynamic_cast<engine::ui::LoadingBar*>(node);
    if (!bar || !options) {
        return;
    }
    // The lambda receives the name and type that applyImage settles on under the given rule, and
    // the type travels on to loadTexture so that the name is looked up in the right place.
    applyImage(options->textureData(), ImageRule::FileThenFrame, [&](const std::string& name, int type) {
        bar->loadTexture(name, TextureResType(type));
    });
    bar->setDirection(enumFromFile(options->direction(), Direction::LEFT, "LoadingBarReader", "direction"));
    bar->setPercent(float(options->percent()));
    // The common options are a nested table and go to the plain WidgetReader, after the bar's own
    // fields are in place.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        bar, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

engine::Node* LoadingBarReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::ui::LoadingBar* bar = engine::ui::LoadingBar::create();
    if (bar) {
        setPropsWithFlatBuffers(bar, options);
    }
    return bar;
}

void LoadingBarReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    // The common properties are set even when the widget proves not to be a LoadingBar; the bar's
    // own fields need the cast below.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* bar = dynamic_cast<engine::ui::LoadingBar*>(widget);
    if (!bar) {
        return;
    }
    const rapidjson::Value& image = json().getMember(options, "textureData");
    // The same type is used twice: to turn the stored path into a resource path and to tell
    // loadTexture what kind of name it gets.
    const int type = json().getIntValue(image, "resourceType", 0);
    bar->loadTexture(getResourcePathFromJson(image, "path", type), TextureResType(type));
    const bool scale9 = json().getBoolValue(options, "scale9Enable", false);
    bar->setScale9Enabled(scale9);
    // The cap insets are read only for a nine-patch bar; missing members give the rectangle (0, 0,
    // 1, 1).
    if (scale9) {
        bar->setCapInsets(engine::Rect(json().getFloatValue(options, "capInsetsX", 0.0f),
                                       json().getFloatValue(options, "capInsetsY", 0.0f),
                                       json().getFloatValue(options, "capInsetsWidth", 1.0f),
                                       json().getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    // Set after the texture and the nine-patch switch, so that the file's width and height are
    // what stands.
    bar->setContentSize(
        engine::Size(json().getFloatValue(options, "width"), json().getFloatValue(options, "height")));
    bar->setDirection(enumFromFile(json().getIntValue(options, "direction", 0), Direction::LEFT,
                                   "LoadingBarReader", "direction"));
    bar->setPercent(float(json().getIntValue(options, "percent", 100)));
    setColorPropsFromJsonDictionary(widget, options);
}

void LoadingBarReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                          const BinaryJsonNode* options) {
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* bar = dynamic_cast<engine::ui::LoadingBar*>(widget);
    if (!bar || !loader || !options) {
        return;
    }
    // Opens the pass that finishBinaryWidgetProperties closes. The early return above comes before
    // it, so the two calls stay paired.
    startBinaryWidgetProperties(bar);
    // Starts from the bar's own percent, so a file without the key writes that back as a whole
    // number: 62.5 becomes 62.
    int percent = truncatedInt(bar->getPercent());
    engine::Rect capInsets;
    // The insets and the percent are only collected here, since their keys may come before
    // scale9Enable or textureData. An image is a nested node, so that branch uses child instead of
    // value, and loads nothing when readBinaryResource returns false.
    walkBinaryKeys(bar, loader, options,
                   [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                       if (key == "scale9Enable") {
                           bar->setScale9Enabled(boolFromString(value));
                       } else if (key == "textureData") {
                           std::string path;
                           int type = 0;
                           if (readBinaryResource(loader, child, &path, &type)) {
                               bar->loadTexture(path, TextureResType(type));
                           }
                       } else if (key == "capInsetsX") {
                           capInsets.origin.x = floatFromString(value);
                       } else if (key == "capInsetsY") {
                           capInsets.origin.y = floatFromString(value);
                       } else if (key == "capInsetsWidth") {
                           capInsets.size.width = floatFromString(value);
                       } else if (key == "capInsetsHeight") {
                           capInsets.size.height = floatFromString(value);
                       } else if (key == "direction") {
                           bar->setDirection(enumFromFile(intFromString(value), Direction::LEFT,
                                                          "LoadingBarReader", "direction"));
                       } else if (key == "percent") {
                           percent = intFromString(value);
                       }
                   });
    // Asks the bar and not the file, so a bar that was nine-patch before the walk also takes the
    // collected insets. An inset key that was missing leaves that part of the rectangle as Rect's
    // constructor set it.
    if (bar->isScale9Enabled()) {
        bar->setCapInsets(capInsets);
    }
    bar->setPercent(float(percent));
    finishBinaryWidgetProperties(bar);
}

} // namespace editor
