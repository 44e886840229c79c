/*
 * Converts text input fields from project XML to TextFieldOptions tables and fills
 * engine::ui::TextField widgets from those tables, from the JSON export or from its binary tree.
 * Each path lets WidgetReader handle the properties common to widgets and adds placeholder, text,
 * font, length limit and password style. Order matters most in the scene-file path, where the base
 * call comes before the field's own size settings. The binary path stages values in the base class
 * between startBinaryWidgetProperties and finishBinaryWidgetProperties, so one field must be
 * finished before another is started.
 */
#include "engine/editor/readers/TextFieldReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/GUIReader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/text/Label.h"
#include "engine/ui/UITextField.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace editor {

namespace {

const engine::ObjectFactory::TypeInfo registration("TextFieldReader", &TextFieldReader::createInstance);

} // namespace

TextFieldReader* TextFieldReader::getInstance() {
    return readerInstance<TextFieldReader>();
}

engine::Ref* TextFieldReader::createInstance() {
    return getInstance();
}

uint32_t TextFieldReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                               flatbuffers::FlatBufferBuilder* builder) {
    auto common =
        flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));

    // These values stand in for attributes the project file leaves out. An element with none of
    // them gives the placeholder "Text Field", an empty text, font size 20, a maximum length of 10
    // with the limit off, and "*" as the password style.
    std::string placeHolder = "Text Field", text, fontName, passwordStyle = "*";
    bool localized = false, maxLengthEnabled = false, password = false, customSize = false;
    int fontSize = 20, maxLength = 10;
    ResourceElement font;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const char* value = attribute->Value();
        if (key == "PlaceHolderText") {
            placeHolder = value;
        } else if (key == "LabelText") {
            text = value;
        } else if (key == "IsLocalized") {
            localized = xmlBool(value);
        } else if (key == "FontSize") {
            fontSize = xmlInt(value);
        } else if (key == "FontName") {
            fontName = value;
        } else if (key == "MaxLengthEnable") {
            maxLengthEnabled = xmlBool(value);
        } else if (key == "MaxLengthText") {
            maxLength = xmlInt(value);
        } else if (key == "PasswordEnable") {
            password = xmlBool(value);
        } else if (key == "PasswordStyleText") {
            passwordStyle = value;
        } else if (key == "IsCustomSize") {
            customSize = xmlBool(value);
        }
    }
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (std::string(child->Name()) == "FontResource") {
            font = readResourceElement(child);
        }
    }

    auto fontFile = flatbuffers::Offset<flat::FileData>(writeResource(builder, font.path, font.plist, 0));
    // The strings are written before the table is begun, since FlatBuffers cannot nest them inside
    // a table under construction.
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);
    auto placeHolderOffset = builder->CreateString(placeHolder);
    auto passwordOffset = builder->CreateString(passwordStyle);
    // Arguments are positional and neighbours often share a type, such as customSize and
    // localized, so two swapped ones would still compile. Keep the order in step with the schema.
    return flat::CreateTextFieldOptions(*builder, common, fontFile, fontNameOffset, fontSize, textOffset,
                                        placeHolderOffset, password, passwordOffset, maxLengthEnabled, maxLength,
                                        customSize, localized)
        .o;
}

// Changes nothing unless the node is a TextField and the table passes verification. The field's
// own properties come first, then the base's common ones, then the size, which has the last word.
void TextFieldReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::TextFieldOptions>(table, "TextFieldReader");
    auto* field = dynamic_cast<engine::ui::TextField*>(node);
    if (!field || !options) {
        return;
    }
    field->setPlaceHolder(text(options->placeHolder()));
    std::string shown = text(options->text());
    if (options->isLocalized()) {
        // A field holds one line: a localised text keeps its first.
        shown = localizedText(shown, true);
        // Without a line break find gives npos and the whole text stays; "Name\nHint" becomes
        // "Name".
        shown = shown.substr(0, shown.find('\n'));
    }
    field->setString(shown);
    field->setFontSize(options->fontSize());
    // A font file that exists overrides the name below; the name is then not
    // set first (a system font would render the placeholder once for nothing).
    const std::string fontPath =
        options->fontResource() ? confinedFilePath(text(options->fontResource()->path())) : std::string();
    if (fontPath.empty()) {
        field->setFontName(confinedFontName(text(options->fontName())));
    }
    field->setMaxLengthEnabled(options->maxLengthEnabled());
    // The length is passed on when the limit is enabled; otherwise the field keeps the one it has.
    // The password style below follows the same pattern.
    if (options->maxLengthEnabled()) {
        field->setMaxLength(options->maxLength());
    }
    field->setPasswordEnabled(options->passwordEnabled());
    if (options->passwordEnabled()) {
        field->setPasswordStyleText(text(options->passwordStyleText()));
    }
    if (!fontPath.empty()) {
        field->setFontName(fontPath);
    }
    const flat::NodeOptions* common = options->nodeOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(field, reinterpret_cast<const flatbuffers::Table*>(common));
    // A field loaded from a scene file always keeps a size of its own.
    field->setUnifySizeEnabled(false);
    field->setIgnoreSize(false);
    // Its label breaks lines after any character, not at word ends.
    if (auto* label = dynamic_cast<engine::Label*>(field->getVirtualRenderer())) {
        label->setLineBreakWithoutSpace(true);
    }
    // The base has already applied this size. Setting it again as the last step means the field
    // ends with the stored size whatever the calls in between did to it.
    if (common && common->size()) {
        field->setContentSize(engine::Size(common->size()->width(), common->size()->height()));
    }
}

// The field is returned even when the options are refused, and then has the state create() gave
// it.
engine::Node* TextFieldReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::ui::TextField* field = engine::ui::TextField::create();
    if (field) {
        setPropsWithFlatBuffers(field, options);
    }
    return field;
}

void TextFieldReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* field = dynamic_cast<engine::ui::TextField*>(widget);
    if (!field) {
        return;
    }
    // An export without a placeHolder leaves the field's own placeholder in place, whereas text,
    // font size and font name below are set in either case.
    if (json().hasMember(options, "placeHolder")) {
        field->setPlaceHolder(json().getStringValue(options, "placeHolder", "input words here"));
    }
    // "Text Tield" is the export's own default, kept as it is spelt.
    field->setString(json().getStringValue(options, "text", "Text Tield"));
    field->setFontSize(json().getIntValue(options, "fontSize", 20));
    field->setFontName(exportFontName(GUIReader::getInstance()->getFilePath(),
                                      json().getStringValue(options, "fontName", "")));
    // Both halves are needed here: a width without a height changes nothing. The binary path takes
    // each half by itself.
    if (json().hasMember(options, "touchSizeWidth") && json().hasMember(options, "touchSizeHeight")) {
        field->setTouchSize(engine::Size(json().getFloatValue(options, "touchSizeWidth"),
                                         json().getFloatValue(options, "touchSizeHeight")));
    }
    const bool maxLengthEnabled = json().getBoolValue(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled) {
        field->setMaxLength(json().getIntValue(options, "maxLength", 10));
    }
    const bool password = json().getBoolValue(options, "passwordEnable");
    field->setPasswordEnabled(password);
    if (password) {
        field->setPasswordStyleText(json().getStringValue(options, "passwordStyleText", "*"));
    }
    // Opacity, colour, anchor point and flips are not part of the base's
    // setPropsFromJsonDictionary, so they need this second call.
    setColorPropsFromJsonDictionary(widget, options);
}

// Applies the tree's keys in the order they are stored, so no branch may count on another key
// having been seen before it.
void TextFieldReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                         const BinaryJsonNode* options) {
    auto* field = dynamic_cast<engine::ui::TextField*>(widget);
    if (!field || !loader || !options) {
        return;
    }
    startBinaryWidgetProperties(field);
    // Capturing by reference is enough because walkBinaryKeys calls the lambda while it runs and
    // does not keep it.
    walkBinaryKeys(field, loader, options, [&](const BinaryJsonNode*, const std::string& key, const char* value) {
        if (key == "placeHolder") {
            field->setPlaceHolder(value);
        } else if (key == "text") {
            field->setString(value);
        } else if (key == "fontSize") {
            field->setFontSize(intFromString(value));
        } else if (key == "fontName") {
            field->setFontName(confinedFontName(value));
        } else if (key == "touchSizeWidth") {
            // Width and height come as separate keys, so each one keeps the other half as it
            // stands. With 120 and 40 the field goes through (120, old height) to (120, 40), and
            // ends the same if the height comes first.
            field->setTouchSize(engine::Size(floatFromString(value), field->getTouchSize().height));
        } else if (key == "touchSizeHeight") {
            field->setTouchSize(engine::Size(field->getTouchSize().width, floatFromString(value)));
        } else if (key == "maxLengthEnable") {
            field->setMaxLengthEnabled(boolFromString(value));
        } else if (key == "maxLength") {
            // Set whether or not the limit is enabled, because maxLengthEnable may come later in
            // the tree. The password style is treated the same way.
            field->setMaxLength(intFromString(value));
        } else if (key == "passwordEnable") {
            field->setPasswordEnabled(boolFromString(value));
        } else if (key == "passwordStyleText") {
            field->setPasswordStyleText(value);
        }
    });
    // Position, size, colour, opacity and anchor point were held back during the walk and reach
    // the field here.
    finishBinaryWidgetProperties(field);
}

} // namespace editor
