/*
 * Carries check box data from the editor's XML into a flat table, and applies that table, the
 * older JSON export or its binary form to a live CheckBox. The kImages rows tie all four routes
 * together: each row joins an image's two file names to the loader that receives it. The table
 * routes match images by row index, while the JSON and binary routes look them up by key.
 * Properties shared by all widgets are left to the WidgetReader base.
 */
#include "engine/editor/readers/CheckBoxReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/CheckBox.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace editor {

namespace {

// Constructed during static initialisation, so the factory can map the name to createInstance
// before any scene is loaded.
const engine::ObjectFactory::TypeInfo registration("CheckBoxReader", &CheckBoxReader::createInstance);

using TextureResType = engine::ui::Widget::TextureResType;
using engine::ui::AbstractCheckButton;

// The five images in the order of the table's fields 1 to 5, under their
// names in the project files and the older export, with their loaders.
struct CheckBoxImage {
    const char* xmlElement;
    const char* olderKey;
    void (AbstractCheckButton::*load)(const std::string&, TextureResType);
};
// Row order is a contract with the files arrays below. Row 2, for example, is written through
// files[2] into add_nodeNormalFile and read back from nodeNormalFile() into loadTextureFrontCross.
// Moving a row without changing both arrays would send images to the wrong loaders.
const CheckBoxImage kImages[5] = {
    {"NormalBackFileData", "backGroundBoxData", &AbstractCheckButton::loadTextureBackGround},
    {"PressedBackFileData", "backGroundBoxSelectedData", &AbstractCheckButton::loadTextureBackGroundSelected},
    {"NodeNormalFileData", "frontCrossData", &AbstractCheckButton::loadTextureFrontCross},
    {"DisableBackFileData", "backGroundBoxDisabledData", &AbstractCheckButton::loadTextureBackGroundDisabled},
    {"NodeDisableFileData", "frontCrossDisabledData", &AbstractCheckButton::loadTextureFrontCrossDisabled},
};

} // namespace

CheckBoxReader* CheckBoxReader::getInstance() {
    return readerInstance<CheckBoxReader>();
}

engine::Ref* CheckBoxReader::createInstance() {
    return getInstance();
}

int CheckBoxReader::getResourceType(const std::string& type) {
    return resourceTypeFromXml(type);
}

uint32_t CheckBoxReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                              flatbuffers::FlatBufferBuilder* builder) {
    // The base call writes its own table into the builder, so it has to be complete before the
    // check box table is opened.
    auto common =
        flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));
    // These values stand when the attributes are absent: unchecked, and shown as enabled.
    bool checked = false, displayState = true;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        if (key == "CheckedState") {
            checked = xmlBool(attribute->Value());
        } else if (key == "DisplayState") {
            displayState = xmlBool(attribute->Value());
        }
    }
    // An image without an element keeps its empty entry and type 0, and still passes through
    // writeResource below.
    ResourceElement images[5];
    int types[5] = {0, 0, 0, 0, 0};
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        for (int i = 0; i < 5; ++i) {
            if (name != kImages[i].xmlElement) {
                continue;
            }
            // If an element name occurs twice, the later one replaces the earlier.
            images[i] = readResourceElement(child);
            types[i] = images[i].type.empty() ? 0 : getResourceType(images[i].type);
            // Type 1 images also record their plist with the serializer. What is stored is a raw
            // string offset, which has meaning only within this builder's buffer.
            if (types[i] == 1) {
                SceneXmlSerializer::getInstance()->spriteSheetNames.push_back(
                    builder->CreateString(images[i].plist).o);
            }
        }
    }
    flatbuffers::Offset<flat::FileData> files[5];
    for (int i = 0; i < 5; ++i) {
        files[i] = flatbuffers::Offset<flat::FileData>(
            writeResource(builder, images[i].path, images[i].plist, types[i]));
    }
    // FlatBuffers does not allow a string or table to be built while another table is open, so
    // this starts only after every FileData is finished.
    flat::CheckBoxOptionsBuilder table(*builder);
    table.add_widgetOptions(common);
    table.add_normalBackFile(files[0]);
    table.add_pressedBackFile(files[1]);
    table.add_nodeNormalFile(files[2]);
    table.add_disableBackFile(files[3]);
    table.add_nodeDisableFile(files[4]);
    table.add_checkedState(checked);
    table.add_displayState(displayState);
    return table.Finish().o;
}

void CheckBoxReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::CheckBoxOptions>(table, "CheckBoxReader");
    auto* checkBox = dynamic_cast<engine::ui::CheckBox*>(node);
    // A node of another class, or a table that fails verification, leaves the node untouched.
    if (!checkBox || !options) {
        return;
    }
    // Listed in kImages order, because the loop below pairs files[i] with kImages[i].
    const flat::FileData* files[5] = {options->normalBackFile(), options->pressedBackFile(),
                                      options->nodeNormalFile(), options->disableBackFile(),
                                      options->nodeDisableFile()};
    for (int i = 0; i < 5; ++i) {
        applyImage(files[i], ImageRule::FileOrFrame, [&](const std::string& name, int type) {
            (checkBox->*kImages[i].load)(name, TextureResType(type));
        });
    }
    // The display state drives two setters: false both dims the box and disables it. The common
    // widget options follow, so where they touch the same state they have the last word.
    checkBox->setSelected(options->checkedState());
    checkBox->setBright(options->displayState());
    checkBox->setEnabled(options->displayState());
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        checkBox, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

// A table that does not verify still yields a check box, just with no options applied; null comes
// back only when create fails.
engine::Node* CheckBoxReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::ui::CheckBox* checkBox = engine::ui::CheckBox::create();
    if (checkBox) {
        setPropsWithFlatBuffers(checkBox, options);
    }
    return checkBox;
}

// The base options are applied before the cast, so a widget that is not a check box still receives
// those but no images or colours.
void CheckBoxReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* checkBox = dynamic_cast<engine::ui::CheckBox*>(widget);
    if (!checkBox) {
        return;
    }
    for (const CheckBoxImage& image : kImages) {
        const rapidjson::Value& reference = json().getMember(options, image.olderKey);
        // A reference without a resourceType counts as type 0, and the same type steers both the
        // path lookup and the loader.
        const int type = json().getIntValue(reference, "resourceType", 0);
        (checkBox->*image.load)(getResourcePathFromJson(reference, "path", type), TextureResType(type));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void CheckBoxReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                        const BinaryJsonNode* options) {
    auto* checkBox = dynamic_cast<engine::ui::CheckBox*>(widget);
    if (!checkBox || !loader || !options) {
        return;
    }
    // One pass: the common keys and the images between one start and finish.
    startBinaryWidgetProperties(checkBox);
    // For each key the callback tries the rows of kImages; the comparison comes first, so
    // readBinaryResource runs only on a matching key. A reference it cannot read leaves that image
    // as it was.
    walkBinaryKeys(checkBox, loader, options,
                   [&](const BinaryJsonNode* child, const std::string& key, const char*) {
                       for (const CheckBoxImage& image : kImages) {
                           std::string path;
                           int type = 0;
                           if (key == image.olderKey && readBinaryResource(loader, child, &path, &type)) {
                               (checkBox->*image.load)(path, TextureResType(type));
                           }
                       }
                   });
    // The null checks return before the start call, so start and finish stay paired.
    finishBinaryWidgetProperties(checkBox);
}

} // namespace editor
