#pragma once

// The reader of the properties every editor widget shares, and the base of
// the widget readers. It serves the editor's older JSON export (through the
// JSON accessors), that export's binary tree, the editor's project files
// (converted to options tables) and the binary scene files. Not reentrant:
// one binary read's working state lives between its start and finish steps.

#include "engine/editor/JsonValueHelper.h"
#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"
#include "engine/math/Vec2.h"

#include <functional>
#include <string>

namespace engine {
namespace ui {
class Widget;
}
} // namespace engine

namespace editor {

class BinaryJsonLoader;
struct BinaryJsonNode;

// The widget readers' interface to the older export.
class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                    const BinaryJsonNode* options) = 0;
};

class WidgetReader : public engine::Ref, public WidgetReaderProtocol, public NodeReaderProtocol {
public:
    static WidgetReader* getInstance();
    static engine::Ref* createInstance();

    WidgetReader();
    ~WidgetReader() override;

    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void setColorPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options);
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                            const BinaryJsonNode* options) override;
    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    // options: a common-options table. Absent fields read as empty or zero
    // (visible and alpha as their defaults); a step whose struct is absent is
    // skipped.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    void setAnchorPointFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options);
    void startBinaryWidgetProperties(engine::ui::Widget* widget);
    void finishBinaryWidgetProperties(engine::ui::Widget* widget);
    // For derived readers' key loops: the eight keys they read before their
    // own ("opacity", "colorR", "colorG", "colorB", "flipX", "flipY",
    // "anchorPointX", "anchorPointY"); false for any other key.
    bool setColorPropFromBinaryKey(engine::ui::Widget* widget, const std::string& key, const char* value);
    // The common keys of the binary pass, one key node at a time (between
    // the start and finish steps); false for any other key.
    bool setCommonPropFromBinaryKey(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                    const BinaryJsonNode* child);
    // The key loop of a derived reader's binary pass (between the start and
    // finish steps): the eight colour keys and the common keys apply to
    // widget; every other key node goes to other(key node, key, value), in
    // stored order.
    void
    walkBinaryKeys(engine::ui::Widget* widget, BinaryJsonLoader* loader, const BinaryJsonNode* options,
                   const std::function<void(const BinaryJsonNode*, const std::string&, const char*)>& other);

    // A resource path of the JSON export: type 0 prefixed with the export's
    // folder, type 1 unchanged; "" for other types or a missing value.
    std::string getResourcePathFromJson(const rapidjson::Value& options, const char* key, int resourceType);
    // The same from a binary resource node (its first child's value); a
    // stored text under three characters gives "".
    std::string getResourcePathFromBinary(BinaryJsonLoader* loader, const BinaryJsonNode* resource,
                                          int resourceType);

    // A binary image reference: its resource type (the third child's value)
    // and its path. False when it has fewer than three children: such a
    // reference counts as absent.
    bool readBinaryResource(BinaryJsonLoader* loader, const BinaryJsonNode* resource, std::string* path,
                            int* resourceType);

    std::function<int(const std::string&)> intFromString;
    std::function<bool(const std::string&)> boolFromString;
    std::function<float(const std::string&)> floatFromString;

protected:
    // The working state of one binary read.
    engine::Vec2 _sizePercent;
    engine::Vec2 _positionPercent;
    float _width = 0.0f;
    float _height = 0.0f;
    engine::Color3B _color;
    uint8_t _opacity = 255;
    engine::Vec2 _position;
    engine::Vec2 _anchorPoint;
    bool _adaptScreen = false;
};

} // namespace editor
