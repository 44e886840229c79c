/*
 * Converts text labels from project XML to TextOptions tables and fills engine::ui::Text widgets
 * from those tables, from the JSON export or from its binary tree. Beyond the common widget
 * properties, left to WidgetReader, it handles font, text area, alignment, outline and shadow. In
 * the scene-file path the base call sits in the middle: the node colour is saved before it and
 * restored after it, and the size mode is decided last. In the binary path the base class holds
 * staged values, so its start and finish calls must enclose the walk over the keys.
 */
#include "engine/editor/readers/TextReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/GUIReader.h"
#include "engine/editor/LocalizationManager.h"
#include "engine/editor/readers/FileEnums.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/Text.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace editor {

namespace {

const engine::ObjectFactory::TypeInfo registration("TextReader", &TextReader::createInstance);

// "HT_Left" 0, "HT_Center" 1, "HT_Right" 2 (or the vertical words); any
// other word keeps current.
int alignmentWord(const std::string& word, const char* const names[3], int current) {
    // The position in names is the result, so the order of the array decides the number that is
    // stored.
    for (int i = 0; i < 3; ++i) {
        if (word == names[i]) {
            return i;
        }
    }
    return current;
}

} // namespace

TextReader* TextReader::getInstance() {
    return readerInstance<TextReader>();
}

engine::Ref* TextReader::createInstance() {
    return getInstance();
}

uint32_t TextReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                          flatbuffers::FlatBufferBuilder* builder) {
    // The index of a word here is the number written to the table, which setPropsWithFlatBuffers
    // later turns into an engine alignment. "VT_Bottom" is stored as 2, for example, so the words
    // must not be reordered.
    static const char* const kHorizontal[3] = {"HT_Left", "HT_Center", "HT_Right"};
    static const char* const kVertical[3] = {"VT_Top", "VT_Center", "VT_Bottom"};
    auto common =
        flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));

    // Values for whatever the element does not mention. Outline and shadow start switched off, yet
    // have a size, an offset and a colour ready, so enabling one without further attributes still
    // gives complete settings.
    bool touchScale = false, localized = false, customSize = false, outline = false, shadow = false;
    std::string text = "Text Label", fontName;
    int fontSize = 20, areaWidth = 0, areaHeight = 0, hAlignment = 0, vAlignment = 0;
    int outlineSize = 1, blurRadius = 0;
    float shadowX = 2.0f, shadowY = -2.0f;
    flat::FlatColor outlineColor(255, 0, 0, 0);
    flat::FlatColor shadowColor(255, 0, 0, 0);
    ResourceElement font;

    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const char* value = attribute->Value();
        if (key == "TouchScaleChangeAble") {
            touchScale = xmlBool(value);
        } else if (key == "LabelText") {
            text = value;
        } else if (key == "IsLocalized") {
            localized = xmlBool(value);
        } else if (key == "FontSize") {
            fontSize = xmlInt(value);
        } else if (key == "FontName") {
            fontName = value;
        } else if (key == "AreaWidth") {
            areaWidth = xmlInt(value);
        } else if (key == "AreaHeight") {
            areaHeight = xmlInt(value);
        } else if (key == "HorizontalAlignmentType") {
            // The current value is passed in as well, so an unknown word leaves the alignment at
            // its starting value of 0.
            hAlignment = alignmentWord(value, kHorizontal, hAlignment);
        } else if (key == "VerticalAlignmentType") {
            vAlignment = alignmentWord(value, kVertical, vAlignment);
        } else if (key == "IsCustomSize") {
            customSize = xmlBool(value);
        } else if (key == "OutlineEnabled") {
            outline = xmlBool(value);
        } else if (key == "OutlineSize") {
            outlineSize = xmlInt(value);
        } else if (key == "ShadowEnabled") {
            shadow = xmlBool(value);
        } else if (key == "ShadowOffsetX") {
            shadowX = xmlFloat(value);
        } else if (key == "ShadowOffsetY") {
            shadowY = xmlFloat(value);
        } else if (key == "ShadowBlurRadius") {
            blurRadius = xmlInt(value);
        }
    }
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "FontResource") {
            font = readResourceElement(child);
        } else if (name == "OutlineColor") {
            outlineColor = xmlColor(child, outlineColor);
        } else if (name == "ShadowColor") {
            shadowColor = xmlColor(child, shadowColor);
        }
    }

    auto fontFile = flatbuffers::Offset<flat::FileData>(writeResource(builder, font.path, font.plist, 0));
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);
    // The two colours are FlatBuffers structs, copied inline into the table. They are therefore
    // passed as pointers to locals, while the strings and sub-tables had to be written beforehand
    // and are passed as offsets.
    return flat::CreateTextOptions(*builder, common, fontFile, fontNameOffset, fontSize, textOffset, areaWidth,
                                   areaHeight, hAlignment, vAlignment, touchScale, customSize, outline,
                                   &outlineColor, outlineSize, shadow, &shadowColor, shadowX, shadowY, blurRadius,
                                   localized)
        .o;
}

// Does nothing unless the node is a Text and the table passes verification. The steps after the
// base call correct what that call has just set, so they cannot be moved above it.
void TextReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::TextOptions>(table, "TextReader");
    auto* label = dynamic_cast<engine::ui::Text*>(node);
    if (!label || !options) {
        return;
    }
    label->setTouchScaleChangeEnabled(options->touchScaleEnable());
    label->setFontSize(float(options->fontSize()));
    // An area of 0 by 0, which is what createOptionsWithXml writes by default, leaves the label's
    // text area alone. One non-zero side is enough to apply both, so 200 by 0 is passed on as it
    // is.
    if (options->areaWidth() != 0 || options->areaHeight() != 0) {
        label->setTextAreaSize(engine::Size(float(options->areaWidth()), float(options->areaHeight())));
    }
    const std::string fontPath =
        options->fontResource() ? confinedFilePath(text(options->fontResource()->path())) : std::string();
    // A usable font file wins over the font name; the name is looked at when there is no font
    // resource or its path comes back empty.
    label->setFontName(fontPath.empty() ? confinedFontName(text(options->fontName())) : fontPath);
    label->setTextHorizontalAlignment(
        enumFromFile(options->hAlignment(), engine::TextHAlignment::LEFT, "TextReader", "hAlignment"));
    label->setTextVerticalAlignment(
        enumFromFile(options->vAlignment(), engine::TextVAlignment::TOP, "TextReader", "vAlignment"));
    // createOptionsWithXml writes both colours in any case, so for its tables the enabled flag
    // alone decides. The colour check covers tables that lack one.
    if (options->outlineEnabled() && options->outlineColor()) {
        label->enableOutline(colorOf(options->outlineColor()), options->outlineSize());
    }
    if (options->shadowEnabled() && options->shadowColor()) {
        label->enableShadow(colorOf(options->shadowColor()),
                            engine::Size(options->shadowOffsetX(), options->shadowOffsetY()),
                            options->shadowBlurRadius());
    }
    label->setString(localizedText(text(options->text()), options->isLocalized()));

    // The stored node colour tints the text only: the node keeps its own.
    const engine::Color3B nodeColor = label->getColor();
    const flat::NodeOptions* common = options->nodeOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(label, reinterpret_cast<const flatbuffers::Table*>(common));
    // Takes back the colour the base call has just put on the node, which is why nodeColor had to
    // be read before it. With a stored red, the node returns to its earlier colour and the text
    // becomes red.
    label->setColor(nodeColor);
    if (common && common->color()) {
        label->setTextColor(colorOf(common->color()));
    }

    label->setUnifySizeEnabled(false);
    // The base call left size-ignoring off for the label. A label without a custom size turns it
    // on again here and skips the stored size; one with a custom size keeps it off and gets the
    // stored size once more.
    label->setIgnoreSize(!options->isCustomSize());
    if (!label->isIgnoreSize() && common && common->size()) {
        label->setContentSize(engine::Size(common->size()->width(), common->size()->height()));
    }
}

// Gives back the label even if its options are refused; the result is null when create() fails.
engine::Node* TextReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::ui::Text* label = engine::ui::Text::create();
    if (label) {
        setPropsWithFlatBuffers(label, options);
    }
    return label;
}

void TextReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* label = dynamic_cast<engine::ui::Text*>(widget);
    if (!label) {
        return;
    }
    label->setTouchScaleChangeEnabled(json().getBoolValue(options, "touchScaleEnable"));
    label->setString(json().getStringValue(options, "text", "Text Label"));
    label->setFontSize(float(json().getIntValue(options, "fontSize", 20)));
    label->setFontName(exportFontName(GUIReader::getInstance()->getFilePath(),
                                      json().getStringValue(options, "fontName", "")));
    // The area is set when both sides are present; one alone is ignored.
    if (json().hasMember(options, "areaWidth") && json().hasMember(options, "areaHeight")) {
        label->setTextAreaSize(engine::Size(json().getFloatValue(options, "areaWidth"),
                                            json().getFloatValue(options, "areaHeight")));
    }
    // Without the key the label keeps the alignment it already has, and the same goes for
    // vAlignment.
    if (json().hasMember(options, "hAlignment")) {
        label->setTextHorizontalAlignment(enumFromFile(json().getIntValue(options, "hAlignment"),
                                                       engine::TextHAlignment::LEFT, "TextReader",
                                                       "hAlignment"));
    }
    if (json().hasMember(options, "vAlignment")) {
        label->setTextVerticalAlignment(enumFromFile(json().getIntValue(options, "vAlignment"),
                                                     engine::TextVAlignment::TOP, "TextReader",
                                                     "vAlignment"));
    }
    // In this form the colour goes to the widget through setColor, not to setTextColor as in the
    // scene-file path.
    setColorPropsFromJsonDictionary(widget, options);
}

// The walk offers each key to the base handlers first, so the lambda below deals with what is
// particular to a text label. A null loader or options, or a widget of another kind, leaves
// everything untouched.
void TextReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                    const BinaryJsonNode* options) {
    auto* label = dynamic_cast<engine::ui::Text*>(widget);
    if (!label || !loader || !options) {
        return;
    }
    startBinaryWidgetProperties(label);
    walkBinaryKeys(label, loader, options, [&](const BinaryJsonNode*, const std::string& key, const char* value) {
        if (key == "touchScaleEnable") {
            label->setTouchScaleChangeEnabled(boolFromString(value));
        } else if (key == "text") {
            label->setString(value);
        } else if (key == "fontSize") {
            // The size is parsed as a whole number and then widened, so "24.5" gives 24.
            label->setFontSize(float(intFromString(value)));
        } else if (key == "fontName") {
            label->setFontName(exportFontName(GUIReader::getInstance()->getFilePath(), value));
        } else if (key == "areaWidth") {
            // Each side arrives under its own key and is combined with the label's present other
            // side, so the two may come in either order.
            label->setTextAreaSize(engine::Size(floatFromString(value), label->getTextAreaSize().height));
        } else if (key == "areaHeight") {
            label->setTextAreaSize(engine::Size(label->getTextAreaSize().width, floatFromString(value)));
        } else if (key == "hAlignment") {
            label->setTextHorizontalAlignment(
                enumFromFile(intFromString(value), engine::TextHAlignment::LEFT, "TextReader", "hAlignment"));
        } else if (key == "vAlignment") {
            label->setTextVerticalAlignment(
                enumFromFile(intFromString(value), engine::TextVAlignment::TOP, "TextReader", "vAlignment"));
        }
    });
    // Writes the values the base collected during the walk; without it the label would keep its
    // old position, opacity and size.
    finishBinaryWidgetProperties(label);
}

} // namespace editor
