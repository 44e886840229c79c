/*
 * Builds the common-options table from a project file's XML, puts its layout and extension-data
 * parts onto live nodes, and remembers which scene file is being walked. buildCommonOptions
 * collects attributes and child elements into locals, then writes them out innermost first;
 * applyLayoutComponent and replaceExtensionData later read such values back. The scene files sit
 * on one shared stack that SceneBytesScope pushes and pops and verifiedOptions consults through
 * currentSceneBytes.
 */
#include "engine/editor/readers/OptionsTables.h"

#include "engine/editor/ComExtensionData.h"
#include "engine/editor/LocalizationManager.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Node.h"
#include "engine/ui/LayoutComponent.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace editor {

namespace {

// One stack for the whole process, created on first use and not locked, so the scopes and the
// readers that consult them have to stay on one thread.
std::vector<std::pair<const uint8_t*, size_t>>& scopes() {
    static std::vector<std::pair<const uint8_t*, size_t>> stack;
    return stack;
}

} // namespace

// Stores the pointer, not a copy: the bytes must stay alive and unmoved until the scope ends.
SceneBytesScope::SceneBytesScope(const uint8_t* data, size_t size) {
    scopes().emplace_back(data, size);
}

// Removes whatever entry is on top, so scopes must end in the reverse order of their creation, as
// local variables do.
SceneBytesScope::~SceneBytesScope() {
    scopes().pop_back();
}

// While an embedded file's scope is alive, a table of the outer file lies outside the reported
// bytes and verifiedOptions refuses it; the outer file counts again once the inner scope ends. On
// false the two outputs are left untouched.
bool currentSceneBytes(const uint8_t** data, size_t* size) {
    if (scopes().empty()) {
        return false;
    }
    *data = scopes().back().first;
    *size = scopes().back().second;
    return true;
}

// A null element returns start unchanged. The cast keeps the low 8 bits, so "300" gives 44 and
// "-1" gives 255.
flat::FlatColor xmlColor(const tinyxml2::XMLElement* element, flat::FlatColor start, bool readsAlpha) {
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const auto value = uint8_t(std::atoi(attribute->Value()));
        if (key == "A" && readsAlpha) {
            start.mutate_a(value);
        } else if (key == "R") {
            start.mutate_r(value);
        } else if (key == "G") {
            start.mutate_g(value);
        } else if (key == "B") {
            start.mutate_b(value);
        }
    }
    return start;
}

std::string localizedText(const std::string& text, bool localized) {
    return localized ? LocalizationSelector::getCurrentManager()->getText(text) : text;
}

// Defined here so that the verifiedOptions template can log without its header pulling in the log
// header.
void logRefusedOptions(const char* reader) {
    engine::log("%s: options table refused: it does not verify against its scene file", reader);
}

// Each local starts at the value that is stored when its attribute or child is missing, so a null
// element yields a complete table: visible, opaque white, scale 1. An element that repeats a child
// keeps the last value read.
flatbuffers::Offset<flat::NodeOptions> buildCommonOptions(const tinyxml2::XMLElement* element,
                                                          flatbuffers::FlatBufferBuilder* builder,
                                                          bool withCallbacks) {
    std::string name, frameEvent, customProperty, callBackType, callBackName, horizontalEdge, verticalEdge;
    int actionTag = 0, zOrder = 0, tag = 0;
    int alpha = 255;
    bool visible = true, flipX = false, flipY = false, touchEnabled = false;
    bool positionXPercentEnabled = false, positionYPercentEnabled = false;
    bool sizeXPercentEnabled = false, sizeYPercentEnabled = false;
    bool stretchHorizontalEnabled = false, stretchVerticalEnabled = false;
    float leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    flat::FlatRotationSkew skew(0, 0);
    flat::FlatPosition position(0, 0);
    flat::FlatScale scale(1, 1);
    // Without an AnchorPoint child (0, 0) is stored, and as that differs from 0.5 NodeReader sets
    // it on the node explicitly.
    flat::FlatAnchorPoint anchor(0, 0);
    int a = 255, r = 255, g = 255, b = 255;
    flat::FlatSize size(0, 0);
    float positionXPercent = 0, positionYPercent = 0, sizeXPercent = 0, sizeYPercent = 0;

    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const char* value = attribute->Value();
        if (key == "Name") {
            name = value;
        } else if (key == "ActionTag") {
            // Read as a long and then cut to int: where long has 64 bits, "4294967295" ends up as
            // -1.
            actionTag = int(std::atol(value));
        } else if (key == "RotationSkewX") {
            skew.mutate_x(xmlFloat(value));
        } else if (key == "RotationSkewY") {
            skew.mutate_y(xmlFloat(value));
        } else if (key == "FlipX") {
            flipX = xmlBool(value);
        } else if (key == "FlipY") {
            flipY = xmlBool(value);
        } else if (key == "ZOrder") {
            zOrder = xmlInt(value);
        } else if (key == "VisibleForFrame") {
            // xmlBool accepts only "True", so "true" or "1" here hides the node even though the
            // default is visible.
            visible = xmlBool(value);
        } else if (key == "Alpha") {
            alpha = xmlInt(value);
        } else if (key == "Tag") {
            tag = xmlInt(value);
        } else if (key == "TouchEnable") {
            touchEnabled = xmlBool(value);
        } else if (key == "UserData") {
            customProperty = value;
        } else if (key == "FrameEvent") {
            // Without callbacks these two keys match no branch and are dropped like unknown ones.
            frameEvent = value;
        } else if (withCallbacks && key == "CallBackType") {
            callBackType = value;
        } else if (withCallbacks && key == "CallBackName") {
            callBackName = value;
        } else if (key == "PositionPercentXEnabled") {
            positionXPercentEnabled = xmlBool(value);
        } else if (key == "PositionPercentYEnabled") {
            positionYPercentEnabled = xmlBool(value);
        } else if (key == "PercentWidthEnabled") {
            sizeXPercentEnabled = xmlBool(value);
        } else if (key == "PercentHeightEnabled") {
            sizeYPercentEnabled = xmlBool(value);
        } else if (key == "StretchWidthEnable") {
            stretchHorizontalEnabled = xmlBool(value);
        } else if (key == "StretchHeightEnable") {
            stretchVerticalEnabled = xmlBool(value);
        } else if (key == "HorizontalEdge") {
            horizontalEdge = value;
        } else if (key == "VerticalEdge") {
            verticalEdge = value;
        } else if (key == "LeftMargin") {
            leftMargin = xmlFloat(value);
        } else if (key == "RightMargin") {
            rightMargin = xmlFloat(value);
        } else if (key == "TopMargin") {
            topMargin = xmlFloat(value);
        } else if (key == "BottomMargin") {
            bottomMargin = xmlFloat(value);
        }
        // "Visible" and "Rotation" are recognised and ignored, like any other.
    }

    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // The child's name picks the group and the attribute name only the axis or channel, since
        // the same keys recur: "X" is a coordinate under Position but a width under Size. Only
        // direct children are read.
        const std::string childName = child->Name();
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (childName == "Position") {
                if (key == "X") position.mutate_x(xmlFloat(value));
                else if (key == "Y") position.mutate_y(xmlFloat(value));
            } else if (childName == "Scale") {
                if (key == "ScaleX") scale.mutate_x(xmlFloat(value));
                else if (key == "ScaleY") scale.mutate_y(xmlFloat(value));
            } else if (childName == "AnchorPoint") {
                // The anchor's axes are spelled ScaleX and ScaleY in the project file, the same as
                // those of Scale.
                if (key == "ScaleX") anchor.mutate_x(xmlFloat(value));
                else if (key == "ScaleY") anchor.mutate_y(xmlFloat(value));
            } else if (childName == "CColor") {
                if (key == "A") a = xmlInt(value);
                else if (key == "R") r = xmlInt(value);
                else if (key == "G") g = xmlInt(value);
                else if (key == "B") b = xmlInt(value);
            } else if (childName == "Size") {
                if (key == "X") size.mutate_width(xmlFloat(value));
                else if (key == "Y") size.mutate_height(xmlFloat(value));
            } else if (childName == "PrePosition") {
                // The percentages are stored as written, with no scaling. Their switches are
                // attributes of the element itself, so a value can be stored while its switch is
                // off.
                if (key == "X") positionXPercent = xmlFloat(value);
                else if (key == "Y") positionYPercent = xmlFloat(value);
            } else if (childName == "PreSize") {
                if (key == "X") sizeXPercent = xmlFloat(value);
                else if (key == "Y") sizeYPercent = xmlFloat(value);
            }
        }
    }

    // The stored order is alpha first, whereas the engine's colours take it last. Each channel
    // keeps its low 8 bits, so 256 becomes 0.
    flat::FlatColor color{uint8_t(a), uint8_t(r), uint8_t(g), uint8_t(b)};
    // FlatBuffers does not allow a string or table to be started inside an unfinished table, so
    // strings come before the layout table, and both before the node table. For the same reason
    // the caller must not have a table open in builder.
    auto horizontal = builder->CreateString(horizontalEdge);
    auto vertical = builder->CreateString(verticalEdge);
    // Written even when no layout attribute was found, so applying a table built here binds a
    // layout component to the node.
    auto layout = flat::CreateLayoutComponentOptions(
        *builder, positionXPercentEnabled, positionYPercentEnabled, positionXPercent, positionYPercent,
        sizeXPercentEnabled, sizeYPercentEnabled, sizeXPercent, sizeYPercent, stretchHorizontalEnabled,
        stretchVerticalEnabled, horizontal, vertical, leftMargin, rightMargin, topMargin, bottomMargin);
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customPropertyOffset = builder->CreateString(customProperty);
    // A null offset makes FlatBuffers leave the field out; text() later reads it as "".
    flatbuffers::Offset<flatbuffers::String> typeOffset, callbackOffset;
    if (withCallbacks) {
        typeOffset = builder->CreateString(callBackType);
        callbackOffset = builder->CreateString(callBackName);
    }
    // The structs are copied into the table, so pointers to locals are enough here. The literal
    // false fills a field that no attribute sets, and alpha is cut to 8 bits like the colour
    // channels.
    return flat::CreateNodeOptions(*builder, nameOffset, actionTag, &skew, zOrder, visible, uint8_t(alpha), tag,
                                   &position, &scale, &anchor, &color, &size, flipX, flipY, false, touchEnabled,
                                   frameEventOffset, customPropertyOffset, typeOffset, callbackOffset, layout);
}

namespace {

// The match is exact, including case; an empty or unknown text means no edge, and "BothEdge"
// becomes Center.
engine::ui::LayoutComponent::HorizontalEdge horizontalEdge(const std::string& edge) {
    using Edge = engine::ui::LayoutComponent::HorizontalEdge;
    if (edge == "LeftEdge") return Edge::Left;
    if (edge == "RightEdge") return Edge::Right;
    if (edge == "BothEdge") return Edge::Center;
    return Edge::None;
}

// Top and bottom take the place of left and right: "LeftEdge" here yields None.
engine::ui::LayoutComponent::VerticalEdge verticalEdge(const std::string& edge) {
    using Edge = engine::ui::LayoutComponent::VerticalEdge;
    if (edge == "TopEdge") return Edge::Top;
    if (edge == "BottomEdge") return Edge::Bottom;
    if (edge == "BothEdge") return Edge::Center;
    return Edge::None;
}

} // namespace

void applyLayoutComponent(engine::Node* node, const flat::LayoutComponentOptions* layout) {
    // A table without layout options leaves the node without a call to bindLayoutComponent.
    if (!node || !layout) {
        return;
    }
    auto* component = engine::ui::LayoutComponent::bindLayoutComponent(node);
    if (!component) {
        return;
    }
    // Unlike the node properties, these are set even at their default values, so settings from an
    // earlier table are overwritten rather than kept.
    component->setPositionPercentXEnabled(layout->positionXPercentEnabled());
    component->setPositionPercentYEnabled(layout->positionYPercentEnabled());
    component->setPositionPercentX(layout->positionXPercent());
    component->setPositionPercentY(layout->positionYPercent());
    component->setPercentWidthEnabled(layout->sizeXPercentEnabled());
    component->setPercentHeightEnabled(layout->sizeYPercentEnabled());
    component->setPercentWidth(layout->sizeXPercent());
    component->setPercentHeight(layout->sizeYPercent());
    component->setStretchWidthEnabled(layout->stretchHorizontalEnabled());
    component->setStretchHeightEnabled(layout->stretchVerticalEnabled());
    // An absent edge string passes through text() as "" and so maps to None.
    component->setHorizontalEdge(horizontalEdge(text(layout->horizontalEdge())));
    component->setVerticalEdge(verticalEdge(text(layout->verticalEdge())));
    component->setTopMargin(layout->topMargin());
    component->setBottomMargin(layout->bottomMargin());
    component->setLeftMargin(layout->leftMargin());
    component->setRightMargin(layout->rightMargin());
}

// node must not be null; it is used without a check.
void replaceExtensionData(engine::Node* node, const std::string& customProperty, int actionTag) {
    ComExtensionData* data = ComExtensionData::create();
    // The new component is created before the old one is touched, so a failed creation leaves the
    // node's former data in place.
    if (!data) {
        return;
    }
    data->setCustomProperty(customProperty);
    data->setActionTag(actionTag);
    // The former component goes first, so a later lookup cannot return the previous custom
    // property and action tag.
    if (node->getComponent(ComExtensionData::kComponentName)) {
        node->removeComponentByName(ComExtensionData::kComponentName);
    }
    node->addComponent(data);
}

} // namespace editor
