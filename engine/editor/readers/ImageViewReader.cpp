/*
 * Moves an image widget's settings from editor XML into a FlatBuffers table, and from that table,
 * or from the older JSON and binary exports, onto a live image view. Each path leaves the common
 * widget part to WidgetReader and adds the texture and the nine-patch settings itself. The paths
 * differ in order: the table path loads the texture before the common part, the other two after
 * it. In the table and JSON paths the content size is set before the cap insets, and the binary
 * path likewise holds the insets back until its walk is done.
 */
#include "engine/editor/readers/ImageViewReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/ImageView.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <cstdlib>

namespace editor {

namespace {

// Exists for its constructor, which gives the object factory the name and creation function of
// this reader.
const engine::ObjectFactory::TypeInfo registration("ImageViewReader", &ImageViewReader::createInstance);

using TextureResType = engine::ui::Widget::TextureResType;

} // namespace

ImageViewReader* ImageViewReader::getInstance() {
    return readerInstance<ImageViewReader>();
}

engine::Ref* ImageViewReader::createInstance() {
    return getInstance();
}

// The common part is written first, as a finished table, because FlatBuffers cannot nest one
// table's building inside another's. A null element gives a table of defaults.
uint32_t ImageViewReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                               flatbuffers::FlatBufferBuilder* builder) {
    auto common =
        flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));
    bool scale9 = false;
    // FlatBuffers structs are stored inline in their table, so these locals can be filled field by
    // field and passed by address at the end.
    flat::CapInsetsStruct capInsets(0, 0, 0, 0);
    flat::FlatSize scale9Size(0, 0);
    ResourceElement image;
    int type = 0;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        if (key == "Scale9Enable") {
            scale9 = xmlBool(attribute->Value());
        } else if (key == "Scale9OriginX") {
            capInsets.mutate_x(xmlFloat(attribute->Value()));
        } else if (key == "Scale9OriginY") {
            capInsets.mutate_y(xmlFloat(attribute->Value()));
        } else if (key == "Scale9Width") {
            capInsets.mutate_width(xmlFloat(attribute->Value()));
        } else if (key == "Scale9Height") {
            capInsets.mutate_height(xmlFloat(attribute->Value()));
        }
    }
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        // The size is kept for nine-patch images alone and otherwise stays 0 by 0. This test needs
        // the attribute loop to have finished, since that is where scale9 gets its final value.
        if (name == "Size" && scale9) {
            scale9Size.mutate_width(xmlFloat(child->Attribute("X")));
            scale9Size.mutate_height(xmlFloat(child->Attribute("Y")));
        } else if (name == "FileData") {
            image = readResourceElement(child);
            // An element that names no type counts as 0. With several FileData children the last
            // one decides both image and type.
            type = image.type.empty() ? 0 : resourceTypeFromXml(image.type);
            if (type == 1) {
                // For type 1 the plist name is also added to the serializer's shared list. What is
                // stored is an offset into this builder, so it has meaning only together with this
                // builder's buffer. No check for duplicates is made here, so two images from one
                // plist add two entries.
                SceneXmlSerializer::getInstance()->spriteSheetNames.push_back(
                    builder->CreateString(image.plist).o);
            }
        }
    }
    // Runs even without a FileData child, so the table then holds a reference built from a default
    // ResourceElement and type 0.
    auto file = flatbuffers::Offset<flat::FileData>(writeResource(builder, image.path, image.plist, type));
    return flat::CreateImageViewOptions(*builder, common, file, &capInsets, &scale9Size, scale9).o;
}

// Nothing is touched unless the node is an image view and the table passes verification.
void ImageViewReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::ImageViewOptions>(table, "ImageViewReader");
    auto* imageView = dynamic_cast<engine::ui::ImageView*>(node);
    if (!imageView || !options) {
        return;
    }
    // applyImage works out the name and type from the stored reference; the lambda just hands them
    // to this image view.
    applyImage(options->fileData(), ImageRule::FileThenFrame, [&](const std::string& name, int type) {
        imageView->loadTexture(name, TextureResType(type));
    });
    const bool scale9 = options->scale9Enabled();
    imageView->setScale9Enabled(scale9);
    // May be null, which the cast below preserves, so it is tested again before its size is read.
    const flat::NodeOptions* common = options->widgetOptions();
    // The shared WidgetReader instance applies the common part here, whereas the JSON and binary
    // paths run the base class code on this object.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(imageView,
                                                         reinterpret_cast<const flatbuffers::Table*>(common));
    // A plain image takes its size from the common options. It is set again after the common part
    // so that the stored size has the last word, and the function ends before any nine-patch
    // setting.
    if (!scale9) {
        if (common && common->size()) {
            imageView->setContentSize(engine::Size(common->size()->width(), common->size()->height()));
        }
        return;
    }
    // Content size before the cap insets: the reverse of the button's order.
    imageView->setUnifySizeEnabled(false);
    imageView->setIgnoreSize(false);
    // Both structs are optional in the table. Without a size the view keeps the one it has by now,
    // and without insets its current insets stay.
    if (const auto* size = options->scale9Size()) {
        imageView->setContentSize(engine::Size(size->width(), size->height()));
    }
    if (const auto* insets = options->capInsets()) {
        imageView->setCapInsets(engine::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
    }
}

// A rejected table still gives an image view, in its default state.
engine::Node* ImageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::ui::ImageView* imageView = engine::ui::ImageView::create();
    if (imageView) {
        setPropsWithFlatBuffers(imageView, options);
    }
    return imageView;
}

// The common properties come first and apply to any widget; one that is not an image view gets
// those and nothing more.
void ImageViewReader::setPropsFromJsonDictionary(engine::ui::Widget* widget,
                                                 const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* imageView = dynamic_cast<engine::ui::ImageView*>(widget);
    if (!imageView) {
        return;
    }
    const rapidjson::Value& image = json().getMember(options, "fileNameData");
    const int type = json().getIntValue(image, "resourceType", 0);
    const char* stored = json().getStringValue(image, "path", nullptr);
    // The stored path is tested before the loadable path is built from it, so a missing or empty
    // entry leaves the current texture alone.
    if (stored && *stored) {
        imageView->loadTexture(getResourcePathFromJson(image, "path", type), TextureResType(type));
    }
    const bool scale9 = json().getBoolValue(options, "scale9Enable", false);
    imageView->setScale9Enabled(scale9);
    if (scale9) {
        // Each number has its own fallback: a file with just scale9Width 120 gives a size of 120
        // by 80 and cap insets of 0, 0, 1, 1.
        imageView->setContentSize(engine::Size(json().getFloatValue(options, "scale9Width", 80.0f),
                                               json().getFloatValue(options, "scale9Height", 80.0f)));
        imageView->setCapInsets(engine::Rect(json().getFloatValue(options, "capInsetsX", 0.0f),
                                             json().getFloatValue(options, "capInsetsY", 0.0f),
                                             json().getFloatValue(options, "capInsetsWidth", 1.0f),
                                             json().getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

// Works through the options key by key in the order they are stored, so no branch may rely on
// another key having been seen. The base class runs before the null checks and therefore has to
// receive the arguments as they come.
void ImageViewReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                         const BinaryJsonNode* options) {
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* imageView = dynamic_cast<engine::ui::ImageView*>(widget);
    if (!imageView || !loader || !options) {
        return;
    }
    startBinaryWidgetProperties(imageView);
    // The four inset keys arrive one at a time, so they are gathered here and applied together
    // after the walk. The 1 by 1 fallback of the JSON path does not apply.
    engine::Rect capInsets;
    walkBinaryKeys(imageView, loader, options,
                   [&](const BinaryJsonNode* child, const std::string& key, const char* value) {
                       if (key == "scale9Enable") {
                           imageView->setScale9Enabled(boolFromString(value));
                       } else if (key == "fileNameData") {
                           std::string path;
                           int type = 0;
                           // An unreadable reference leaves the texture as it is.
                           if (readBinaryResource(loader, child, &path, &type)) {
                               imageView->loadTexture(path, TextureResType(type));
                           }
                       } else if (key == "scale9Width") {
                           // Width and height are separate keys, so each one keeps the other side
                           // of the current size. From 46 by 46, a width of 120 gives 120 by 46,
                           // and a height of 60 then gives 120 by 60; the reverse order ends the
                           // same.
                           imageView->setContentSize(
                               engine::Size(floatFromString(value), imageView->getContentSize().height));
                       } else if (key == "scale9Height") {
                           imageView->setContentSize(
                               engine::Size(imageView->getContentSize().width, floatFromString(value)));
                       } else if (key == "capInsetsX") {
                           capInsets.origin.x = floatFromString(value);
                       } else if (key == "capInsetsY") {
                           capInsets.origin.y = floatFromString(value);
                       } else if (key == "capInsetsWidth") {
                           capInsets.size.width = floatFromString(value);
                       } else if (key == "capInsetsHeight") {
                           capInsets.size.height = floatFromString(value);
                       }
                   });
    // The view is asked after the walk, so the enabling key may come before or after the insets.
    if (imageView->isScale9Enabled()) {
        imageView->setCapInsets(capInsets);
    }
    // Closes what startBinaryWidgetProperties opened, so it has to follow the last property set
    // here.
    finishBinaryWidgetProperties(imageView);
}

} // namespace editor
