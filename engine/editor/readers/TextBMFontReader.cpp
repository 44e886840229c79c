/*
 * Turns bitmap-font label data into options tables and applies it to engine::ui::TextBMFont
 * widgets. Project XML becomes a TextBMFontOptions table in createOptionsWithXml; that table, the
 * JSON export and the binary tree each have a setProps method that fills a label. What a label
 * shares with other widgets goes through the WidgetReader base, so the code here mainly deals with
 * the font file and the text. The binary path uses fields staged in the base class: start, walk
 * and finish must run in that order for one label before the next begins.
 */
#include "engine/editor/readers/TextBMFontReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/ui/TextBMFont.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace editor {

namespace {

// Constructing this object hands the name and the creator to the factory during static
// initialisation; no other code needs to refer to it.
const engine::ObjectFactory::TypeInfo registration("TextBMFontReader", &TextBMFontReader::createInstance);

} // namespace

TextBMFontReader* TextBMFontReader::getInstance() {
    return readerInstance<TextBMFontReader>();
}

engine::Ref* TextBMFontReader::createInstance() {
    return getInstance();
}

uint32_t TextBMFontReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                                flatbuffers::FlatBufferBuilder* builder) {
    // FlatBuffers does not allow a string or table to be built while another table is open, so the
    // common options, the file data and the text are all finished before CreateTextBMFontOptions
    // starts.
    auto common =
        flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));
    std::string labelText = "Fnt Text Label";
    bool localized = false;
    ResourceElement font;
    // A null element skips both loops here, which leaves the text at "Fnt Text Label",
    // localisation off and the font empty.
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        if (key == "LabelText") {
            labelText = attribute->Value();
        } else if (key == "IsLocalized") {
            localized = xmlBool(attribute->Value());
        }
    }
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (std::string(child->Name()) == "LabelBMFontFile_CNB") {
            font = readResourceElement(child);
        }
    }
    auto file = flatbuffers::Offset<flat::FileData>(writeResource(builder, font.path, font.plist, 0));
    auto textOffset = builder->CreateString(labelText);
    return flat::CreateTextBMFontOptions(*builder, common, file, textOffset, localized).o;
}

void TextBMFontReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::TextBMFontOptions>(table, "TextBMFontReader");
    auto* label = dynamic_cast<engine::ui::TextBMFont*>(node);
    if (!label || !options) {
        return;
    }
    const flat::FileData* file = options->fileNameData();
    if (file && file->resourceType() == 0) {
        // A font that does not load keeps the label's previous one.
        const std::string path = confinedFilePath(text(file->path()));
        if (!path.empty() && engine::FontAtlasCache::getFontAtlasFNT(path, engine::Vec2::ZERO)) {
            label->setFntFile(path);
        }
    }
    label->setString(localizedText(text(options->text()), options->isLocalized()));
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        label, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
    // The base method has just switched size-ignoring off, so this line has to stay after that
    // call to turn it on again.
    label->setIgnoreSize(true);
}

// Options that fail verification still give a label, just as create() made it, because
// setPropsWithFlatBuffers then returns early. Null comes back when create() itself fails.
engine::Node* TextBMFontReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::ui::TextBMFont* label = engine::ui::TextBMFont::create();
    if (label) {
        setPropsWithFlatBuffers(label, options);
    }
    return label;
}

void TextBMFontReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* label = dynamic_cast<engine::ui::TextBMFont*>(widget);
    if (!label) {
        return;
    }
    const rapidjson::Value& font = json().getMember(options, "fileNameData");
    // A font without a resourceType counts as type 0, whose path is joined to GUIReader's file
    // path. Other types leave the label's font as it is.
    const int type = json().getIntValue(font, "resourceType", 0);
    if (type == 0) {
        const std::string path = getResourcePathFromJson(font, "path", type);
        if (!path.empty()) {
            label->setFntFile(path);
        }
    }
    label->setString(json().getStringValue(options, "text", "Text Label"));
    setColorPropsFromJsonDictionary(widget, options);
}

void TextBMFontReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                          const BinaryJsonNode* options) {
    auto* label = dynamic_cast<engine::ui::TextBMFont*>(widget);
    if (!label || !loader || !options) {
        return;
    }
    startBinaryWidgetProperties(label);
    // The callback sees the keys that the base's colour and common handlers did not take.
    walkBinaryKeys(label, loader, options,
                   [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                       if (key == "fileNameData") {
                           std::string path;
                           int type = 0;
                           if (readBinaryResource(loader, child, &path, &type) && type == 0 && !path.empty()) {
                               label->setFntFile(path);
                           }
                       } else if (key == "text") {
                           label->setString(value);
                       }
                   });
    finishBinaryWidgetProperties(label);
}

} // namespace editor
