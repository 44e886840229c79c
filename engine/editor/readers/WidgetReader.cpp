/*
 * Reads the properties that widgets of different kinds share and gives the specialised readers the
 * helpers they build on. JSON and scene-file values are written to the widget directly. Binary
 * values come one key at a time, so two-part values such as position, size and anchor point are
 * collected in member fields and written together at the end. Those fields belong to the reader
 * object, not to the widget, so the start, keys and finish of one widget must not be interleaved
 * with another's on the same reader. Resource paths from JSON and binary are checked here before
 * they are used.
 */
#include "engine/editor/readers/WidgetReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/GUIReader.h"
#include "engine/editor/readers/FileEnums.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/platform/FileUtils.h"
#include "engine/foundation/Utils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/Widget.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace editor {

namespace {

const engine::ObjectFactory::TypeInfo registration("WidgetReader", &WidgetReader::createInstance);

// Resource paths of the older export come from files: none may lead out of
// the resource folders.
bool refusedPath(const char* path) {
    // The path is judged as it stands in the file, before GUIReader's file path is put in front.
    // Both path functions below turn a refusal into an empty string, which the font readers take
    // as no font.
    if (!engine::FileUtils::leavesResourceRoot(path)) {
        return false;
    }
    engine::log("editor file: resource path \"%s\" leaves the resource folders; not loaded", path);
    return true;
}

} // namespace

WidgetReader* WidgetReader::getInstance() {
    return readerInstance<WidgetReader>();
}

engine::Ref* WidgetReader::createInstance() {
    return getInstance();
}

WidgetReader::WidgetReader() {
    // atoi reads the leading digits and gives 0 when there are none: "12px" is 12 and "abc" is 0.
    intFromString = [](const std::string& s) { return std::atoi(s.c_str()); };
    // Text counts as true when its number is exactly 1: "1" and "01" do, while "2" and "true"
    // (read as 0) do not. The lambda holds this, so it follows a later change of intFromString,
    // and a copy of it in another reader would still call this one.
    boolFromString = [this](const std::string& s) { return intFromString(s) == 1; };
    floatFromString = [](const std::string& s) { return float(engine::utils::atof(s.c_str())); };
}

WidgetReader::~WidgetReader() = default;

// Writes most properties whether or not the export has them, so values set on the widget
// beforehand are overwritten. The exceptions are ignoreSize, visible and the layout parameter,
// which stay as they are when absent.
void WidgetReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    if (!widget) {
        return;
    }
    using engine::ui::Widget;
    if (json().hasMember(options, "ignoreSize")) {
        widget->setIgnoreSize(json().getBoolValue(options, "ignoreSize"));
    }
    widget->setSizeType(enumFromFile(json().getIntValue(options, "sizeType"), Widget::SizeType::ABSOLUTE,
                                     "WidgetReader", "sizeType"));
    widget->setPositionType(enumFromFile(json().getIntValue(options, "positionType"),
                                         Widget::PositionType::ABSOLUTE, "WidgetReader", "positionType"));
    widget->setSizePercent(engine::Vec2(json().getFloatValue(options, "sizePercentX"),
                                        json().getFloatValue(options, "sizePercentY")));
    widget->setPositionPercent(engine::Vec2(json().getFloatValue(options, "positionPercentX"),
                                            json().getFloatValue(options, "positionPercentY")));
    // A widget that adapts to the screen takes the window size, and its stored width and height
    // are not read.
    if (json().getBoolValue(options, "adaptScreen")) {
        widget->setContentSize(engine::services().winSize);
    } else {
        widget->setContentSize(
            engine::Size(json().getFloatValue(options, "width"), json().getFloatValue(options, "height")));
    }
    widget->setTag(json().getIntValue(options, "tag"));
    widget->setActionTag(json().getIntValue(options, "actiontag"));
    widget->setTouchEnabled(json().getBoolValue(options, "touchAble"));
    widget->setName(json().getStringValue(options, "name", "default"));
    widget->setPosition(engine::Vec2(json().getFloatValue(options, "x"), json().getFloatValue(options, "y")));
    // Scale falls back to 1, so an export that omits it keeps the widget at its natural size.
    widget->setScaleX(json().getFloatValue(options, "scaleX", 1.0f));
    widget->setScaleY(json().getFloatValue(options, "scaleY", 1.0f));
    widget->setRotation(json().getFloatValue(options, "rotation"));
    if (json().hasMember(options, "visible")) {
        widget->setVisible(json().getBoolValue(options, "visible"));
    }
    widget->setLocalZOrder(json().getIntValue(options, "ZOrder"));

    const rapidjson::Value& layout = json().getMember(options, "layoutParameter");
    // Everything from here on concerns the layout parameter. Properties added below this return
    // would be lost for widgets without one.
    if (!json().isValid(layout)) {
        return;
    }
    using LinearGravity = engine::ui::LinearLayoutParameter::LinearGravity;
    using RelativeAlign = engine::ui::RelativeLayoutParameter::RelativeAlign;
    engine::ui::LayoutParameter* parameter = nullptr;
    // Type 1 builds a linear parameter and type 2 a relative one; any other number leaves the
    // widget's present parameter in place.
    switch (json().getIntValue(layout, "type")) {
    case 1: {
        auto* linear = engine::ui::LinearLayoutParameter::create();
        if (linear) {
            linear->setGravity(enumFromFile(json().getIntValue(layout, "gravity"), LinearGravity::NONE,
                                            "WidgetReader", "gravity"));
        }
        parameter = linear;
        break;
    }
    case 2: {
        auto* relative = engine::ui::RelativeLayoutParameter::create();
        if (relative) {
            // A name the export leaves out reads as empty.
            relative->setRelativeName(json().getStringValue(layout, "relativeName", ""));
            relative->setRelativeToWidgetName(json().getStringValue(layout, "relativeToName", ""));
            relative->setAlign(enumFromFile(json().getIntValue(layout, "align"), RelativeAlign::NONE,
                                            "WidgetReader", "align"));
        }
        parameter = relative;
        break;
    }
    default:
        return;
    }
    // Both kinds share the margins, so these are set once here. The pointer is null if create()
    // failed, and the widget then keeps what it had.
    if (parameter) {
        parameter->setMargin(engine::ui::Margin(
            json().getFloatValue(layout, "marginLeft"), json().getFloatValue(layout, "marginTop"),
            json().getFloatValue(layout, "marginRight"), json().getFloatValue(layout, "marginDown")));
        widget->setLayoutParameter(parameter);
    }
}

// Kept apart from setPropsFromJsonDictionary, which does not call it; the text readers call it as
// their last step.
void WidgetReader::setColorPropsFromJsonDictionary(engine::ui::Widget* widget,
                                                   const rapidjson::Value& options) {
    if (!widget) {
        return;
    }
    if (json().hasMember(options, "opacity")) {
        widget->setOpacity(uint8_t(json().getIntValue(options, "opacity")));
    }
    // A missing channel counts as 255, so an export that holds nothing but a colorR of 0 gives (0,
    // 255, 255), and one without colour keys gives white.
    widget->setColor(engine::Color3B(uint8_t(json().getIntValue(options, "colorR", 255)),
                                     uint8_t(json().getIntValue(options, "colorG", 255)),
                                     uint8_t(json().getIntValue(options, "colorB", 255))));
    setAnchorPointFromJsonDictionary(widget, options);
    widget->setFlippedX(json().getBoolValue(options, "flipX"));
    widget->setFlippedY(json().getBoolValue(options, "flipY"));
}

void WidgetReader::setAnchorPointFromJsonDictionary(engine::ui::Widget* widget,
                                                    const rapidjson::Value& options) {
    const bool hasX = json().hasMember(options, "anchorPointX");
    const bool hasY = json().hasMember(options, "anchorPointY");
    if (!widget || (!hasX && !hasY)) {
        return;
    }
    // Starting from the present anchor lets one coordinate be given alone: a widget at (0.5, 0.5)
    // with an anchorPointY of 1 ends at (0.5, 1).
    engine::Vec2 anchor = widget->getAnchorPoint();
    if (hasX) {
        anchor.x = json().getFloatValue(options, "anchorPointX", anchor.x);
    }
    if (hasY) {
        anchor.y = json().getFloatValue(options, "anchorPointY", anchor.y);
    }
    widget->setAnchorPoint(anchor);
}

// Must run before the first key of a widget is handled; the widget must not be null, which the
// callers check. Position, opacity and anchor point start from the widget's own values, so keys
// missing from the tree leave them unchanged.
void WidgetReader::startBinaryWidgetProperties(engine::ui::Widget* widget) {
    // Nothing of the previous widget may carry over: the staged size,
    // percents and adapt flag start cleared.
    _sizePercent = engine::Vec2::ZERO;
    _positionPercent = engine::Vec2::ZERO;
    _width = _height = 0.0f;
    _adaptScreen = false;
    _position = widget->getPosition();
    _opacity = widget->getOpacity();
    _anchorPoint = widget->getAnchorPoint();
    // Unlike opacity, the colour does not start from the widget: a tree without colour keys ends
    // in white.
    _color = engine::Color3B(255, 255, 255);
    widget->setColor(_color);
}

// Writes the collected values to the widget and is the counterpart of startBinaryWidgetProperties.
// It has to run after the last key, since a key handled later would change the staged fields but
// not the widget.
void WidgetReader::finishBinaryWidgetProperties(engine::ui::Widget* widget) {
    widget->setPositionPercent(_positionPercent);
    widget->setSizePercent(_sizePercent);
    if (_adaptScreen) {
        _width = engine::services().winSize.width;
        _height = engine::services().winSize.height;
    }
    widget->setColor(_color);
    widget->setOpacity(_opacity);
    // The ignoreSize key was applied to the widget during the walk, so the answer is settled by
    // now wherever the key stood in the tree. A widget that ignores its size drops the staged one;
    // for the others a missing width or height counts as 0.
    if (!widget->isIgnoreSize()) {
        widget->setContentSize(engine::Size(_width, _height));
    }
    widget->setPosition(_position);
    widget->setAnchorPoint(_anchorPoint);
}

// Returns true when the key was one of its own, which tells walkBinaryKeys to stop looking. The
// flips act on the widget at once, while opacity, colour and anchor point wait for
// finishBinaryWidgetProperties.
bool WidgetReader::setColorPropFromBinaryKey(engine::ui::Widget* widget, const std::string& key,
                                             const char* value) {
    if (key == "opacity") {
        _opacity = uint8_t(intFromString(value));
    } else if (key == "colorR") {
        _color.r = uint8_t(intFromString(value));
    } else if (key == "colorG") {
        _color.g = uint8_t(intFromString(value));
    } else if (key == "colorB") {
        _color.b = uint8_t(intFromString(value));
    } else if (key == "flipX") {
        widget->setFlippedX(boolFromString(value));
    } else if (key == "flipY") {
        widget->setFlippedY(boolFromString(value));
    } else if (key == "anchorPointX") {
        _anchorPoint.x = floatFromString(value);
    } else if (key == "anchorPointY") {
        _anchorPoint.y = floatFromString(value);
    } else {
        return false;
    }
    return true;
}

// Handles the common keys and passes over the rest. Readers with keys of their own use
// walkBinaryKeys instead, which tries the colour keys too.
void WidgetReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                      const BinaryJsonNode* options) {
    if (!widget || !loader || !options) {
        return;
    }
    startBinaryWidgetProperties(widget);
    const BinaryJsonNode* children = options->getChildren(loader);
    // Without children the count is 0 and the loop is skipped, but finishBinaryWidgetProperties
    // still runs and writes the starting values.
    const int count = children ? options->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        // A node's children lie side by side in memory, so adding the index reaches each one.
        setCommonPropFromBinaryKey(widget, loader, children + i);
    }
    finishBinaryWidgetProperties(widget);
}

// Takes one child node and returns false if its name is not a common property. The caller must
// have staged the widget first, because sizes, percents and positions are stored in the reader's
// fields and not yet on the widget.
bool WidgetReader::setCommonPropFromBinaryKey(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                              const BinaryJsonNode* child) {
    using engine::ui::Widget;
    {
        const std::string key = child->getName(loader);
        const char* value = child->getValue(loader);
        if (key == "ignoreSize") {
            widget->setIgnoreSize(boolFromString(value));
        } else if (key == "sizeType") {
            widget->setSizeType(
                enumFromFile(intFromString(value), Widget::SizeType::ABSOLUTE, "WidgetReader", "sizeType"));
        } else if (key == "positionType") {
            widget->setPositionType(enumFromFile(intFromString(value), Widget::PositionType::ABSOLUTE,
                                                 "WidgetReader", "positionType"));
        } else if (key == "sizePercentX") {
            _sizePercent.x = floatFromString(value);
        } else if (key == "sizePercentY") {
            _sizePercent.y = floatFromString(value);
        } else if (key == "positionPercentX") {
            _positionPercent.x = floatFromString(value);
        } else if (key == "positionPercentY") {
            _positionPercent.y = floatFromString(value);
        } else if (key == "width") {
            _width = floatFromString(value);
        } else if (key == "height") {
            _height = floatFromString(value);
        } else if (key == "tag") {
            widget->setTag(intFromString(value));
        } else if (key == "actiontag") {
            widget->setActionTag(intFromString(value));
        } else if (key == "touchAble") {
            widget->setTouchEnabled(boolFromString(value));
        } else if (key == "name") {
            // An empty name becomes "default", the same name the JSON path gives to a widget
            // without one. The value is dereferenced, so it must not be null.
            widget->setName(*value ? value : "default");
        } else if (key == "x") {
            _position.x = floatFromString(value);
        } else if (key == "y") {
            _position.y = floatFromString(value);
        } else if (key == "scaleX") {
            widget->setScaleX(floatFromString(value));
        } else if (key == "scaleY") {
            widget->setScaleY(floatFromString(value));
        } else if (key == "rotation") {
            widget->setRotation(floatFromString(value));
        } else if (key == "visible") {
            widget->setVisible(boolFromString(value));
        } else if (key == "ZOrder") {
            widget->setLocalZOrder(intFromString(value));
        } else if (key == "layoutParameter") {
            using LinearGravity = engine::ui::LinearLayoutParameter::LinearGravity;
            using RelativeAlign = engine::ui::RelativeLayoutParameter::RelativeAlign;
            // Both kinds are created up front because the type field may come after the gravity,
            // align or name fields. Each field goes to the kind it belongs to, and the type picks
            // one at the end.
            auto* linear = engine::ui::LinearLayoutParameter::create();
            auto* relative = engine::ui::RelativeLayoutParameter::create();
            // Matches neither 1 nor 2, so a layout parameter without a type field leaves the
            // widget's own in place.
            int type = -1;
            engine::ui::Margin margin;
            const BinaryJsonNode* fields = child->getChildren(loader);
            const int fieldCount = fields ? child->getChildCount() : 0;
            for (int j = 0; j < fieldCount; ++j) {
                const std::string field = fields[j].getName(loader);
                const char* text = fields[j].getValue(loader);
                if (field == "type") {
                    type = intFromString(text);
                } else if (field == "gravity" && linear) {
                    linear->setGravity(
                        enumFromFile(intFromString(text), LinearGravity::NONE, "WidgetReader", "gravity"));
                } else if (field == "relativeName" && relative) {
                    relative->setRelativeName(text);
                } else if (field == "relativeToName" && relative) {
                    relative->setRelativeToWidgetName(text);
                } else if (field == "align" && relative) {
                    relative->setAlign(
                        enumFromFile(intFromString(text), RelativeAlign::NONE, "WidgetReader", "align"));
                } else if (field == "marginLeft") {
                    margin.left = floatFromString(text);
                } else if (field == "marginTop") {
                    margin.top = floatFromString(text);
                } else if (field == "marginRight") {
                    margin.right = floatFromString(text);
                } else if (field == "marginDown") {
                    margin.bottom = floatFromString(text);
                }
            }
            // Margins do not depend on the kind, so they are gathered in one local and given to
            // both; the one that is not picked never reaches the widget.
            if (linear) linear->setMargin(margin);
            if (relative) relative->setMargin(margin);
            if (type == 1 && linear) {
                widget->setLayoutParameter(linear);
            } else if (type == 2 && relative) {
                widget->setLayoutParameter(relative);
            }
        } else {
            // Reached for unknown names alone. A layoutParameter with an unusable type still
            // counts as handled and is not offered to the reader's own callback.
            return false;
        }
    }
    return true;
}

// The returned number is a bare offset without its type. The derived readers wrap it as an Offset
// to flat::NodeOptions again, and it has a meaning only within the same builder.
uint32_t WidgetReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                            flatbuffers::FlatBufferBuilder* builder) {
    return buildCommonOptions(element, builder, true).o;
}

// Applies the common part of a scene file. The text readers pass their nested nodeOptions table
// here, so a null or unverifiable table ends this step without touching the widget. Size,
// position, scale, skew, colour and anchor point are optional structs, and a null pointer means
// the file has none.
void WidgetReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::NodeOptions>(table, "WidgetReader");
    auto* widget = dynamic_cast<engine::ui::Widget*>(node);
    if (!widget || !options) {
        return;
    }
    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    // The anchor for files that store none; a stored anchorPoint replaces it further down.
    widget->setAnchorPoint(engine::Vec2::ZERO);

    widget->setUnifySizeEnabled(true);
    widget->setIgnoreSize(options->ignoreSize());
    widget->setUnifySizeEnabled(false);
    widget->setLayoutComponentEnabled(true);
    // Whatever flag the file stores, the widget leaves this block with size-ignoring off, ready
    // for the size below. A reader that wants it on, such as the one for bitmap fonts, must set it
    // after this method returns.
    widget->setIgnoreSize(false);

    if (const auto* size = options->size()) {
        widget->setContentSize(engine::Size(size->width(), size->height()));
    }
    widget->setTag(options->tag());
    widget->setActionTag(options->actionTag());
    replaceExtensionData(widget, text(options->customProperty()), options->actionTag());

    widget->setTouchEnabled(options->touchEnabled());
    widget->setName(text(options->name()));
    if (const auto* position = options->position()) {
        widget->setPosition(engine::Vec2(position->x(), position->y()));
    }
    if (const auto* scale = options->scale()) {
        widget->setScaleX(scale->x());
        widget->setScaleY(scale->y());
    }
    if (const auto* skew = options->rotationSkew()) {
        widget->setRotationSkewX(skew->x());
        widget->setRotationSkewY(skew->y());
    }
    widget->setVisible(options->visible());
    widget->setLocalZOrder(options->zOrder());

    if (const auto* color = options->color()) {
        widget->setColor(engine::Color3B(color->r(), color->g(), color->b()));
    }
    // Opacity has a field of its own, separate from the colour struct, so it is set even when no
    // colour is stored.
    widget->setOpacity(options->alpha());
    if (const auto* anchor = options->anchorPoint()) {
        widget->setAnchorPoint(engine::Vec2(anchor->x(), anchor->y()));
    }
    widget->setFlippedX(options->flipX());
    widget->setFlippedY(options->flipY());

    widget->setCallbackType(text(options->callBackType()));
    widget->setCallbackName(text(options->callBackName()));

    // Comes last, when size, position, scale and anchor point already hold the file's values.
    applyLayoutComponent(widget, options->layoutComponent());
}

engine::Node* WidgetReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::ui::Widget* widget = engine::ui::Widget::create();
    if (widget) {
        setPropsWithFlatBuffers(widget, options);
    }
    return widget;
}

// Builds the path to load, or an empty string when the key is missing, the path is refused or the
// type is neither 0 nor 1. The null fallback is what tells a missing key from a stored path.
std::string WidgetReader::getResourcePathFromJson(const rapidjson::Value& options, const char* key,
                                                  int resourceType) {
    const char* path = json().getStringValue(options, key, nullptr);
    if (!path || refusedPath(path)) {
        return "";
    }
    if (resourceType == 0) {
        // The two parts are joined without a separator, so the file path has to bring its own:
        // "ui/" and "a.fnt" give "ui/a.fnt". Type 1 returns the path as stored.
        return GUIReader::getInstance()->getFilePath() + path;
    }
    return resourceType == 1 ? std::string(path) : std::string();
}

// Does for a binary resource node what getResourcePathFromJson does for JSON, with the path taken
// from the first child, whatever its name.
std::string WidgetReader::getResourcePathFromBinary(BinaryJsonLoader* loader, const BinaryJsonNode* resource,
                                                    int resourceType) {
    const BinaryJsonNode* first = resource ? resource->getChildren(loader) : nullptr;
    if (!first || resource->getChildCount() < 1) {
        return "";
    }
    const char* path = first->getValue(loader);
    // Fewer than three characters count as no path: "ab" is dropped, while "a.b" goes on to the
    // next check.
    if (std::strlen(path) < 3 || refusedPath(path)) {
        return "";
    }
    if (resourceType == 0) {
        return GUIReader::getInstance()->getFilePath() + path;
    }
    return resourceType == 1 ? std::string(path) : std::string();
}

// Callers must have checked the pointers and called startBinaryWidgetProperties. The finish call
// is left to them too, so they can still act between the walk and the final writes.
void WidgetReader::walkBinaryKeys(
    engine::ui::Widget* widget, BinaryJsonLoader* loader, const BinaryJsonNode* options,
    const std::function<void(const BinaryJsonNode*, const std::string&, const char*)>& other) {
    const BinaryJsonNode* children = options->getChildren(loader);
    const int count = children ? options->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        const BinaryJsonNode* child = children + i;
        const std::string key = child->getName(loader);
        const char* value = child->getValue(loader);
        // Colour keys are tried first, then common ones, and the first handler to accept ends the
        // search. A reader therefore cannot redefine a key such as "width" through its callback.
        if (!setColorPropFromBinaryKey(widget, key, value) &&
            !setCommonPropFromBinaryKey(widget, loader, child)) {
            other(child, key, value);
        }
    }
}

bool WidgetReader::readBinaryResource(BinaryJsonLoader* loader, const BinaryJsonNode* resource,
                                      std::string* path, int* resourceType) {
    const BinaryJsonNode* children = resource ? resource->getChildren(loader) : nullptr;
    // The path is read from the first child and the type from the third, so fewer than three
    // children cannot be used; both outputs then keep the caller's values.
    if (!children || resource->getChildCount() < 3) {
        return false;
    }
    *resourceType = intFromString(children[2].getValue(loader));
    *path = getResourcePathFromBinary(loader, resource, *resourceType);
    // True means the node had the right shape, not that it can be loaded: the path may still be
    // empty, so callers have to test it as well.
    return true;
}

} // namespace editor
