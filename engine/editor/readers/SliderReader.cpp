/*
 * Carries slider data along three routes. Project XML becomes a flatbuffer options table, a stored
 * table becomes a live Slider, and the two older forms, JSON and binary JSON, are applied straight
 * to an existing widget. One table of five images serves all the routes, pairing the key or
 * element name of each image with the Slider method that loads it. The routes differ in when the
 * percent, the images and the common widget options are applied, so a change of order in one
 * should not be copied blindly into another.
 */
#include "engine/editor/readers/SliderReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/Slider.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace editor {

namespace {

// An object at namespace scope, so its constructor runs during static initialization without a
// call from elsewhere. It pairs the reader's name with createInstance, which hands out the result
// of getInstance instead of building a reader of its own.
const engine::ObjectFactory::TypeInfo registration("SliderReader", &SliderReader::createInstance);

using TextureResType = engine::ui::Widget::TextureResType;
using engine::ui::Slider;

// The slider's five images in the order of its options table.
using ImageLoader = void (Slider::*)(const std::string&, TextureResType);
// One row ties an image's two names to its setter. The setter is a pointer to member, so it has to
// be called on a slider, as in (slider->*image.load)(path, type).
struct SliderImage {
    const char* key;     // older export key
    const char* element; // project-file element
    ImageLoader load;
};
// The position is part of the contract: index i here is also index i of the files arrays in
// createOptionsWithXml and setPropsWithFlatBuffers, and the JSON route takes index 0 to be the
// bar. Moving a row means changing those places too.
const SliderImage kImages[5] = {
    {"barFileNameData", "BackGroundData", &Slider::loadBarTexture},
    {"ballNormalData", "BallNormalData", &Slider::loadSlidBallTextureNormal},
    {"ballPressedData", "BallPressedData", &Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", "BallDisabledData", &Slider::loadSlidBallTextureDisabled},
    {"progressBarData", "ProgressBarData", &Slider::loadProgressBarTexture},
};

// The resource type is used twice, first to resolve the path and then to tell the slider how to
// read it, so both come from the same value. An entry without a type counts as type 0.
void loadJsonImage(SliderReader* reader, Slider* slider, const rapidjson::Value& options, const SliderImage& image) {
    const rapidjson::Value& data = json().getMember(options, image.key);
    const int type = json().getIntValue(data, "resourceType", 0);
    (slider->*image.load)(reader->getResourcePathFromJson(data, "path", type), TextureResType(type));
}

} // namespace

SliderReader* SliderReader::getInstance() {
    return readerInstance<SliderReader>();
}

engine::Ref* SliderReader::createInstance() {
    return getInstance();
}

uint32_t SliderReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                            flatbuffers::FlatBufferBuilder* builder) {
    // The common table has to be complete before the slider's own table is begun, because a
    // flatbuffer builder can't nest one table inside another.
    auto common =
        flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));
    // A missing "PercentInfo" stores 0, which is not the table's default.
    int percent = 0;
    bool displayState = true;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        if (key == "PercentInfo") {
            percent = xmlInt(attribute->Value());
        } else if (key == "DisplayState") {
            displayState = xmlBool(attribute->Value());
        }
    }
    flatbuffers::Offset<flat::FileData> files[5];
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        // The loop doesn't stop the outer scan, so if an element occurs twice, the later one
        // replaces the offset of the earlier.
        for (int i = 0; i < 5; ++i) {
            if (name == kImages[i].element) {
                files[i] = flatbuffers::Offset<flat::FileData>(createResourceWithXml(child, builder));
            }
        }
    }
    // An offset still null here means that the project file had no such element. It gets an empty
    // reference of type 0, so the finished table holds all five images.
    for (auto& file : files) {
        if (file.IsNull()) {
            file = flatbuffers::Offset<flat::FileData>(writeResource(builder, "", "", 0));
        }
    }
    // From here to Finish only fields may be added: the strings and tables they refer to were all
    // written above.
    flat::SliderOptionsBuilder table(*builder);
    table.add_widgetOptions(common);
    table.add_barFileNameData(files[0]);
    table.add_ballNormalData(files[1]);
    table.add_ballPressedData(files[2]);
    table.add_ballDisabledData(files[3]);
    table.add_progressBarData(files[4]);
    table.add_displayState(displayState);
    table.add_percent(percent);
    return table.Finish().o;
}

// Returns without touching the node when it isn't a slider or when verifiedOptions yields no
// table.
void SliderReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::SliderOptions>(table, "SliderReader");
    auto* slider = dynamic_cast<Slider*>(node);
    if (!slider || !options) {
        return;
    }
    const int percent = options->percent();
    const flat::FileData* files[5] = {options->barFileNameData(), options->ballNormalData(),
                                      options->ballPressedData(), options->ballDisabledData(),
                                      options->progressBarData()};
    // The index picks the file and its setter together, which works because both arrays follow the
    // order of the options table.
    for (int i = 0; i < 5; ++i) {
        applyImage(files[i], ImageRule::FileThenFrame,
                   [&](const std::string& name, int type) { (slider->*kImages[i].load)(name, TextureResType(type)); });
    }
    // One stored flag drives both the look and the input state: false gives a slider that is
    // dimmed and disabled. The common options are applied afterwards and so have the last word on
    // anything they also set.
    slider->setBright(options->displayState());
    slider->setEnabled(options->displayState());
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        slider, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
    // After the images and the common options, unlike the older export.
    slider->setPercent(percent);
}

// Options that can't be used don't make this fail: the slider is still returned, with the state
// that create gave it.
engine::Node* SliderReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    Slider* slider = Slider::create();
    if (slider) {
        setPropsWithFlatBuffers(slider, options);
    }
    return slider;
}

// The common properties are applied before the type check, so a widget that isn't a slider still
// receives them.
void SliderReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider) {
        return;
    }
    const bool scale9 = json().getBoolValue(options, "scale9Enable", false);
    slider->setScale9Enabled(scale9);
    // The percent comes before any image here.
    slider->setPercent(json().getIntValue(options, "percent", 0));
    const float length = json().getFloatValue(options, "length", 290.0f);
    // The bar is loaded ahead of the other images because the resize below keeps the height that
    // the slider has after this load. With scale9 on and no "length" key, the size becomes 290 by
    // that height.
    loadJsonImage(this, slider, options, kImages[0]);
    if (scale9) {
        slider->setContentSize(engine::Size(length, slider->getContentSize().height));
    }
    for (int i = 1; i < 5; ++i) {
        loadJsonImage(this, slider, options, kImages[i]);
    }
    setColorPropsFromJsonDictionary(widget, options);
}

// Applies scale9 and the images while walking the keys, but holds back percent and length until
// the walk is over, since the keys come in the order of the file.
void SliderReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                      const BinaryJsonNode* options) {
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider || !loader || !options) {
        return;
    }
    startBinaryWidgetProperties(slider);
    // Starting from the slider's current value means that a file without a "percent" key leaves it
    // unchanged.
    int percent = slider->getPercent();
    float length = 0.0f;
    walkBinaryKeys(slider, loader, options,
                   [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                       if (key == "scale9Enable") {
                           slider->setScale9Enabled(boolFromString(value));
                       } else if (key == "percent") {
                           percent = intFromString(value);
                       } else if (key == "length") {
                           length = floatFromString(value);
                       } else {
                           // The five keys differ, so at most one row matches. A reference that
                           // can't be read leaves that image as it was.
                           for (const SliderImage& image : kImages) {
                               std::string path;
                               int type = 0;
                               if (key == image.key && readBinaryResource(loader, child, &path, &type)) {
                                   (slider->*image.load)(path, TextureResType(type));
                               }
                           }
                       }
                   });
    // Asks the slider and not a local flag, so a scale9 state set before this call counts as well
    // when the file has no "scale9Enable" key.
    if (slider->isScale9Enabled()) {
        slider->setContentSize(engine::Size(length, slider->getContentSize().height));
    }
    slider->setPercent(percent);
    finishBinaryWidgetProperties(slider);
}

} // namespace editor
