/*
 * Moves the data of a character-map label between its stored forms and a TextAtlas widget: project
 * XML is written to a flatbuffer table, and tables, JSON and binary JSON are applied to the
 * widget. In each of the three loading routes, the text, image, cell size and first character
 * reach the widget through a single setProperty call, so they are gathered beforehand and set
 * together or not at all. Only an image of resource type 0 leads to that call.
 */
#include "engine/editor/readers/TextAtlasReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/TextAtlas.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace editor {

namespace {

const engine::ObjectFactory::TypeInfo registration("TextAtlasReader", &TextAtlasReader::createInstance);

} // namespace

TextAtlasReader* TextAtlasReader::getInstance() {
    return readerInstance<TextAtlasReader>();
}

engine::Ref* TextAtlasReader::createInstance() {
    return getInstance();
}

uint32_t TextAtlasReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                               flatbuffers::FlatBufferBuilder* builder) {
    auto common =
        flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));
    // The ten digits are the text of a label without a "LabelText" attribute. An attribute that is
    // present but empty replaces them with empty text.
    std::string stringValue = "0123456789", startChar;
    int itemWidth = 0, itemHeight = 0;
    ResourceElement image;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const char* value = attribute->Value();
        if (key == "LabelText") {
            stringValue = value;
        } else if (key == "CharWidth") {
            itemWidth = xmlInt(value);
        } else if (key == "CharHeight") {
            itemHeight = xmlInt(value);
        } else if (key == "StartChar") {
            startChar = value;
        }
    }
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // Other children are ignored, and the last element of this name wins if there are several.
        if (std::string(child->Name()) == "LabelAtlasFileImage_CNB") {
            image = readResourceElement(child);
        }
    }
    // The type is written as 0 whatever the element says, which is the one type that
    // setPropsWithFlatBuffers accepts for the map.
    auto file = flatbuffers::Offset<flat::FileData>(writeResource(builder, image.path, image.plist, 0));
    auto stringOffset = builder->CreateString(stringValue);
    auto startOffset = builder->CreateString(startChar);
    return flat::CreateTextAtlasOptions(*builder, common, file, stringOffset, startOffset, itemWidth, itemHeight).o;
}

// Sets the character map, then the common options, and the size rule last. That order matters,
// because each later step may override what an earlier one did.
void TextAtlasReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::TextAtlasOptions>(table, "TextAtlasReader");
    auto* atlas = dynamic_cast<engine::ui::TextAtlas*>(node);
    if (!atlas || !options) {
        return;
    }
    const flat::FileData* file = options->charMapFileData();
    // When the image is of another type or its path comes out empty, the text and cell size are
    // skipped along with it. The widget then keeps its previous content, but still receives the
    // common options.
    if (file && file->resourceType() == 0) {
        const std::string path = confinedFilePath(text(file->path()));
        if (!path.empty()) {
            atlas->setProperty(text(options->stringValue()), path, options->itemWidth(), options->itemHeight(),
                               text(options->startCharMap()));
        }
    }
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        atlas, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
    // The atlas always takes the size of its text.
    atlas->setIgnoreSize(true);
}

// The result of create is returned even if the options turn out to be unusable, in which case it
// has no character map from them.
engine::Node* TextAtlasReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::ui::TextAtlas* atlas = engine::ui::TextAtlas::create();
    if (atlas) {
        setPropsWithFlatBuffers(atlas, options);
    }
    return atlas;
}

// The common properties go first and reach any widget, even one that isn't an atlas. The colour
// properties go last and are set for an atlas only.
void TextAtlasReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* atlas = dynamic_cast<engine::ui::TextAtlas*>(widget);
    if (!atlas) {
        return;
    }
    const rapidjson::Value& image = json().getMember(options, "charMapFileData");
    const int type = json().getIntValue(image, "resourceType", 0);
    if (type == 0) {
        const std::string path = getResourcePathFromJson(image, "path", type);
        // Missing keys fall back to "12345678" and cells of 24 by 32. The XML route has other
        // fallbacks, the ten digits and 0 by 0, so the same omission gives different labels in the
        // two forms.
        atlas->setProperty(json().getStringValue(options, "stringValue", "12345678"), path,
                           json().getIntValue(options, "itemWidth", 24), json().getIntValue(options, "itemHeight", 32),
                           json().getStringValue(options, "startCharMap", ""));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

// Walks the keys once, storing the atlas values in locals, and sets them after the walk. The null
// checks come before startBinaryWidgetProperties, so each start is matched by the finish at the
// end.
void TextAtlasReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                         const BinaryJsonNode* options) {
    auto* atlas = dynamic_cast<engine::ui::TextAtlas*>(widget);
    if (!atlas || !loader || !options) {
        return;
    }
    startBinaryWidgetProperties(atlas);
    // Held until all keys have been seen, because the file may list them in any order while
    // setProperty wants all five values at once.
    std::string stringValue, path, startChar;
    int type = 0;
    float itemWidth = 0.0f, itemHeight = 0.0f;
    walkBinaryKeys(atlas, loader, options,
                   [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                       if (key == "stringValue") {
                           stringValue = value;
                       } else if (key == "charMapFileData") {
                           std::string read;
                           int readType = 0;
                           // Path and type are replaced together and only after a successful read,
                           // so a failed one can't leave a new path with an old type.
                           if (readBinaryResource(loader, child, &read, &readType)) {
                               path = read;
                               type = readType;
                           }
                       } else if (key == "itemWidth") {
                           itemWidth = floatFromString(value);
                       } else if (key == "itemHeight") {
                           itemHeight = floatFromString(value);
                       } else if (key == "startCharMap") {
                           startChar = value;
                       }
                   });
    // The sizes stay floats during the walk and become ints only here, as setProperty takes whole
    // cell sizes.
    if (type == 0) {
        atlas->setProperty(stringValue, path, truncatedInt(itemWidth), truncatedInt(itemHeight), startChar);
    }
    finishBinaryWidgetProperties(atlas);
}

} // namespace editor
