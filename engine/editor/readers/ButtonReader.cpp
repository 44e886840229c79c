/*
 * Sets up buttons from flat options tables, JSON dictionaries and binary JSON trees, and writes
 * the flat table from the editor's XML. Each route leaves the shared widget properties to
 * WidgetReader and handles images, title and nine-patch settings itself. The flat route applies
 * the common options late, so that the button's own size and state have the last word, while the
 * JSON and binary routes begin with them. setPropsWithFlatBuffers reads what createOptionsWithXml
 * wrote, so the two have to change together.
 */
#include "engine/editor/readers/ButtonReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/LocalizationManager.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <cstdlib>

namespace editor {

namespace {

const engine::ObjectFactory::TypeInfo registration("ButtonReader", &ButtonReader::createInstance);

using TextureResType = engine::ui::Widget::TextureResType;

} // namespace

ButtonReader* ButtonReader::getInstance() {
    return readerInstance<ButtonReader>();
}

engine::Ref* ButtonReader::createInstance() {
    return getInstance();
}

uint32_t ButtonReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                            flatbuffers::FlatBufferBuilder* builder) {
    // The common table is completed first, since FlatBuffers does not allow one table to be built
    // inside another; just its offset is kept for the final call.
    auto common =
        flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));

    // These values stand in for attributes that are absent, so an empty or null element describes
    // an enabled button with font size 14 and neither outline nor shadow.
    bool scale9 = false, localized = false, displayState = true, outline = false, shadow = false;
    flat::CapInsetsStruct capInsets(0, 0, 0, 0);
    std::string buttonText, fontName;
    int fontSize = 14, outlineSize = 1, blurRadius = 0;
    float shadowX = 2.0f, shadowY = -2.0f;
    flat::FlatSize scale9Size(0, 0);
    flat::FlatColor textColor(255, 255, 255, 255);
    flat::FlatColor outlineColor(255, 0, 0, 0);
    flat::FlatColor shadowColor(255, 0, 0, 0);
    // Slots 0 to 3 are normal, pressed, disabled and font. kImageElements and the arguments of
    // CreateButtonOptions follow the same order, so a new slot has to be added in all of these
    // places.
    ResourceElement images[4];
    int types[4] = {0, 0, 0, 0};

    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const char* value = attribute->Value();
        if (key == "Scale9Enable") {
            scale9 = xmlBool(value);
        } else if (key == "Scale9OriginX") {
            capInsets.mutate_x(xmlFloat(value));
        } else if (key == "Scale9OriginY") {
            capInsets.mutate_y(xmlFloat(value));
        } else if (key == "Scale9Width") {
            capInsets.mutate_width(xmlFloat(value));
        } else if (key == "Scale9Height") {
            capInsets.mutate_height(xmlFloat(value));
        } else if (key == "ButtonText") {
            buttonText = value;
        } else if (key == "IsLocalized") {
            localized = xmlBool(value);
        } else if (key == "FontSize") {
            fontSize = std::atoi(value);
        } else if (key == "FontName") {
            fontName = value;
        } else if (key == "DisplayState") {
            displayState = xmlBool(value);
        } else if (key == "OutlineEnabled") {
            outline = xmlBool(value);
        } else if (key == "OutlineSize") {
            outlineSize = std::atoi(value);
        } else if (key == "ShadowEnabled") {
            shadow = xmlBool(value);
        } else if (key == "ShadowOffsetX") {
            shadowX = xmlFloat(value);
        } else if (key == "ShadowOffsetY") {
            shadowY = xmlFloat(value);
        } else if (key == "ShadowBlurRadius") {
            blurRadius = std::atoi(value);
        }
    }

    static const char* const kImageElements[4] = {"NormalFileData", "PressedFileData", "DisabledFileData",
                                                  "FontResource"};
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "Size") {
            // The size kept here is for nine-patch buttons; a plain button takes its size from the
            // common options when it is loaded. The test can rely on the flag because the
            // attributes were all read before the first child.
            if (scale9) {
                scale9Size.mutate_width(xmlFloat(child->Attribute("X")));
                scale9Size.mutate_height(xmlFloat(child->Attribute("Y")));
            }
        } else if (name == "TextColor") {
            textColor = xmlColor(child, textColor, false);
        } else if (name == "OutlineColor") {
            outlineColor = xmlColor(child, outlineColor, true);
        } else if (name == "ShadowColor") {
            shadowColor = xmlColor(child, shadowColor, true);
        } else {
            for (int i = 0; i < 4; ++i) {
                if (name != kImageElements[i]) {
                    continue;
                }
                images[i] = readResourceElement(child);
                // A resource element without a type counts as type 0.
                types[i] = images[i].type.empty() ? 0 : resourceTypeFromXml(images[i].type);
                // The font is never a sheet's frame for the sheet list.
                if (i < 3 && types[i] == 1) {
                    // The serializer collects the sheet names as raw offsets, which have a meaning
                    // just inside this builder's buffer. A sheet used by two images of the button
                    // is added twice.
                    SceneXmlSerializer::getInstance()->spriteSheetNames.push_back(
                        builder->CreateString(images[i].plist).o);
                }
            }
        }
    }

    flatbuffers::Offset<flat::FileData> files[4];
    for (int i = 0; i < 4; ++i) {
        // All four slots go through writeResource, including those without an element, which still
        // hold their initial values and type 0.
        files[i] = flatbuffers::Offset<flat::FileData>(
            writeResource(builder, images[i].path, images[i].plist, types[i]));
    }
    auto textOffset = builder->CreateString(buttonText);
    auto fontNameOffset = builder->CreateString(fontName);
    // Colours, insets and sizes are FlatBuffers structs and are copied into the table, so pointers
    // to locals are enough. Strings and files are passed as offsets and had to be created
    // beforehand.
    return flat::CreateButtonOptions(*builder, common, files[0], files[1], files[2], files[3], textOffset,
                                     fontNameOffset, fontSize, &textColor, &capInsets, &scale9Size, scale9,
                                     displayState, outline, &outlineColor, outlineSize, shadow, &shadowColor,
                                     shadowX, shadowY, blurRadius, localized)
        .o;
}

void ButtonReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::ButtonOptions>(table, "ButtonReader");
    auto* button = dynamic_cast<engine::ui::Button*>(node);
    // A node that is not a button, or options that fail verification, end the call before anything
    // is changed, the common properties included.
    if (!button || !options) {
        return;
    }
    const bool scale9 = options->scale9Enabled();
    button->setScale9Enabled(scale9);
    // The stored type number becomes a TextureResType by a plain cast, so the numbers written by
    // createOptionsWithXml and the values of that enumeration have to match.
    applyImage(options->normalFile(), ImageRule::FileThenFrame, [&](const std::string& name, int type) {
        button->loadTextureNormal(name, TextureResType(type));
    });
    applyImage(options->pressedFile(), ImageRule::FileOrFrame, [&](const std::string& name, int type) {
        button->loadTexturePressed(name, TextureResType(type));
    });
    applyImage(options->disabledFile(), ImageRule::FileOrFrame, [&](const std::string& name, int type) {
        button->loadTextureDisabled(name, TextureResType(type));
    });

    // For a localized button the stored text is a key, which is looked up in the manager that is
    // current at this moment; otherwise the text is shown as it stands.
    const std::string title = text(options->buttonText());
    button->setTitleText(options->isLocalized() ? LocalizationSelector::getCurrentManager()->getText(title)
                                                : title);
    if (const auto* color = options->textColor()) {
        // The title colour has three channels, so the alpha stored in the table is not used here.
        button->setTitleColor(engine::Color3B(color->r(), color->g(), color->b()));
    }
    button->setTitleFontSize(float(options->fontSize()));
    // The font name is set first and a font file may then replace it. If the file's path is
    // rejected by the confinement, the name set here remains.
    button->setTitleFontName(confinedFontName(text(options->fontName())));
    if (const auto* font = options->fontResource()) {
        // The font's resource type is not consulted: it is always a file.
        const std::string fontPath = confinedFilePath(text(font->path()));
        if (!fontPath.empty()) {
            button->setTitleFontName(fontPath);
        }
    }

    const bool displayState = options->displayState();
    // One stored flag drives both the look and the response to input, so the two cannot differ
    // after loading.
    button->setBright(displayState);
    button->setEnabled(displayState);

    engine::Label* label = button->getTitleRenderer();
    // An effect needs its flag, a stored colour and a title renderer; if one of them is missing,
    // the title stays without it.
    if (label && options->outlineEnabled() && options->outlineColor()) {
        label->enableOutline(colorOf(options->outlineColor()), options->outlineSize());
    }
    if (label && options->shadowEnabled() && options->shadowColor()) {
        label->enableShadow(colorOf(options->shadowColor()),
                            engine::Size(options->shadowOffsetX(), options->shadowOffsetY()),
                            options->shadowBlurRadius());
    }

    // This can be null, in which case it is passed on as null and the size branch below is
    // skipped.
    const flat::NodeOptions* common = options->widgetOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(button,
                                                         reinterpret_cast<const flatbuffers::Table*>(common));

    // The size is set after the common options, so theirs cannot replace it. Automatic sizing is
    // switched off before the content size is given, so that the stored size is the one that
    // counts.
    if (scale9) {
        button->setUnifySizeEnabled(false);
        button->setIgnoreSize(false);
        if (const auto* insets = options->capInsets()) {
            button->setCapInsets(engine::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        }
        if (const auto* size = options->scale9Size()) {
            button->setContentSize(engine::Size(size->width(), size->height()));
        }
    } else if (common && common->size()) {
        // A plain button takes its size straight from the common options, and just when a size was
        // stored there.
        button->setContentSize(engine::Size(common->size()->width(), common->size()->height()));
    }
    // Set a second time because the common options and the size have been applied since the first
    // call, and the stored state should hold at the end.
    button->setBright(displayState);
}

engine::Node* ButtonReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::ui::Button* button = engine::ui::Button::create();
    // Options that cannot be verified still yield a button, with the state create gave it. Null is
    // returned just when create itself fails.
    if (button) {
        setPropsWithFlatBuffers(button, options);
    }
    return button;
}

void ButtonReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    // The shared properties come first, so the button's own values below override them where both
    // set the same thing.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* button = dynamic_cast<engine::ui::Button*>(widget);
    if (!button) {
        return;
    }
    const bool scale9 = json().getBoolValue(options, "scale9Enable", false);
    button->setScale9Enabled(scale9);

    static const char* const kImageKeys[3] = {"normalData", "pressedData", "disabledData"};
    for (int i = 0; i < 3; ++i) {
        const rapidjson::Value& image = json().getMember(options, kImageKeys[i]);
        // The type is read before the path because getResourcePathFromJson needs it to work out
        // the path. A missing type counts as 0.
        const int type = json().getIntValue(image, "resourceType", 0);
        const std::string path = getResourcePathFromJson(image, "path", type);
        // The loop index picks the setter, so the cases have to keep the order of kImageKeys; the
        // default branch is the disabled image.
        switch (i) {
        case 0:
            button->loadTextureNormal(path, TextureResType(type));
            break;
        case 1:
            button->loadTexturePressed(path, TextureResType(type));
            break;
        default:
            button->loadTextureDisabled(path, TextureResType(type));
            break;
        }
    }
    if (scale9) {
        button->setCapInsets(engine::Rect(json().getFloatValue(options, "capInsetsX"),
                                          json().getFloatValue(options, "capInsetsY"),
                                          json().getFloatValue(options, "capInsetsWidth"),
                                          json().getFloatValue(options, "capInsetsHeight")));
        // Both sides are required: with just one of them present the button keeps the size it got
        // from the common properties.
        if (json().hasMember(options, "scale9Width") && json().hasMember(options, "scale9Height")) {
            button->setContentSize(engine::Size(json().getFloatValue(options, "scale9Width"),
                                                json().getFloatValue(options, "scale9Height")));
        }
    }
    // Null as the default tells a missing title from an empty one: a missing one leaves the title
    // alone, an empty one clears it.
    if (const char* title = json().getStringValue(options, "text", nullptr)) {
        button->setTitleText(title);
    }
    // A missing channel counts as 255, so a dictionary without colours gives a white title. The
    // cast keeps the low eight bits, so 256 would become 0.
    button->setTitleColor(engine::Color3B(uint8_t(json().getIntValue(options, "textColorR", 255)),
                                          uint8_t(json().getIntValue(options, "textColorG", 255)),
                                          uint8_t(json().getIntValue(options, "textColorB", 255))));
    button->setTitleFontSize(float(json().getIntValue(options, "fontSize", 14)));
    button->setTitleFontName(confinedFontName(json().getStringValue(options, "fontName", "")));
    setColorPropsFromJsonDictionary(widget, options);
}

void ButtonReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                      const BinaryJsonNode* options) {
    // The base class makes its own pass over the same options, so keys that are not handled in the
    // walk below are simply passed over.
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* button = dynamic_cast<engine::ui::Button*>(widget);
    if (!button || !loader || !options) {
        return;
    }
    startBinaryWidgetProperties(button);
    // Keys arrive one at a time in the order of the file, so values that belong together, such as
    // the four inset numbers, are collected here and applied after the walk.
    engine::Rect capInsets;
    engine::Size scale9Size;
    engine::Color3B titleColor(255, 255, 255);

    walkBinaryKeys(button, loader, options,
                   [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                       // Fresh for each key, so that a path or type from one image cannot carry
                       // over to the next.
                       std::string path;
                       int type = 0;
                       if (key == "scale9Enable") {
                           button->setScale9Enabled(boolFromString(value));
                       } else if (key == "normalData") {
                           // An image that cannot be read leaves the button's present texture in
                           // place; the same goes for the pressed and disabled ones.
                           if (readBinaryResource(loader, child, &path, &type)) {
                               button->loadTextureNormal(path, TextureResType(type));
                           }
                       } else if (key == "pressedData") {
                           if (readBinaryResource(loader, child, &path, &type)) {
                               button->loadTexturePressed(path, TextureResType(type));
                           }
                       } else if (key == "disabledData") {
                           if (readBinaryResource(loader, child, &path, &type)) {
                               button->loadTextureDisabled(path, TextureResType(type));
                           }
                       } else if (key == "text") {
                           button->setTitleText(value);
                       } else if (key == "capInsetsX") {
                           capInsets.origin.x = floatFromString(value);
                       } else if (key == "capInsetsY") {
                           capInsets.origin.y = floatFromString(value);
                       } else if (key == "capInsetsWidth") {
                           capInsets.size.width = floatFromString(value);
                       } else if (key == "capInsetsHeight") {
                           capInsets.size.height = floatFromString(value);
                       } else if (key == "scale9Width") {
                           scale9Size.width = floatFromString(value);
                       } else if (key == "scale9Height") {
                           scale9Size.height = floatFromString(value);
                       } else if (key == "textColorR") {
                           // Each channel replaces its share of the white default: a file that
                           // holds just textColorR with 0 gives 0, 255, 255.
                           titleColor.r = uint8_t(intFromString(value));
                       } else if (key == "textColorG") {
                           titleColor.g = uint8_t(intFromString(value));
                       } else if (key == "textColorB") {
                           titleColor.b = uint8_t(intFromString(value));
                       } else if (key == "fontSize") {
                           // Applied as a float, so a fraction such as 14.5 is kept, while the
                           // JSON route reads the size as an integer.
                           button->setTitleFontSize(floatFromString(value));
                       } else if (key == "fontName") {
                           button->setTitleFontName(confinedFontName(value));
                       }
                   });
    finishBinaryWidgetProperties(button);
    // The button is asked instead of a local flag, because the scale9Enable key may come before or
    // after the numbers it governs. Without nine-patch the collected insets and size are dropped.
    if (button->isScale9Enabled()) {
        button->setCapInsets(capInsets);
        button->setContentSize(scale9Size);
    }
    // Set even when the file holds no colour keys, which makes the title white.
    button->setTitleColor(titleColor);
}

} // namespace editor
