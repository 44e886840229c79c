/*
 * Carries the settings shared by panel-like widgets in two separate stages. On conversion, a
 * PanelXml collects values from an element's attributes and then its children, and the caller
 * writes them into its own options table. On loading, the apply functions copy a PanelView onto a
 * live Layout. They are separate steps so that a reader can put its own work between the
 * background, the node colour and the size.
 */
#include "engine/editor/readers/PanelOptions.h"

#include "engine/editor/readers/FileEnums.h"
#include "engine/ui/Layout.h"

#include <tinyxml2.h>

namespace editor {

// The return value says whether the name was consumed, so a caller can try its own names after a
// false.
bool PanelXml::readAttribute(const std::string& name, const char* value) {
    if (name == "ClipAble") {
        clip = xmlBool(value);
    } else if (name == "ComboBoxIndex") {
        colorType = xmlInt(value);
    } else if (name == "BackColorAlpha") {
        opacity = uint8_t(xmlInt(value));
    } else if (name == "Scale9Enable") {
        scale9 = xmlBool(value);
    } else if (name == "Scale9OriginX") {
        capInsets.mutate_x(xmlFloat(value));
    } else if (name == "Scale9OriginY") {
        capInsets.mutate_y(xmlFloat(value));
    } else if (name == "Scale9Width") {
        capInsets.mutate_width(xmlFloat(value));
    } else if (name == "Scale9Height") {
        capInsets.mutate_height(xmlFloat(value));
    } else {
        return false;
    }
    return true;
}

bool PanelXml::readChild(const tinyxml2::XMLElement* child, flatbuffers::FlatBufferBuilder* builder) {
    const std::string name = child->Name();
    if (name == "Size") {
        // The size depends on a flag set by readAttribute, so all attributes must be read before
        // any child. Without 9-slice the child still counts as consumed, but scale9Size stays 0 x
        // 0.
        if (scale9) {
            scale9Size = flat::FlatSize(xmlFloat(child->Attribute("X")), xmlFloat(child->Attribute("Y")));
        }
    } else if (name == "SingleColor") {
        bgColor = xmlColor(child, bgColor, false);
    } else if (name == "FirstColor") {
        startColor = xmlColor(child, startColor, false);
    } else if (name == "EndColor") {
        endColor = xmlColor(child, endColor, false);
    } else if (name == "ColorVector") {
        colorVector = flat::FlatVector2(xmlFloat(child->Attribute("ScaleX")), xmlFloat(child->Attribute("ScaleY")));
    } else if (name == "FileData") {
        // This writes into the builder at once, so it must happen before the caller starts its
        // options table: FlatBuffers does not allow nested table building. A second "FileData"
        // child replaces the offset of the first.
        image = flatbuffers::Offset<flat::FileData>(createResourceWithXml(child, builder));
    } else {
        return false;
    }
    return true;
}

flatbuffers::Offset<flat::FileData> PanelXml::imageOffset(flatbuffers::FlatBufferBuilder* builder) {
    // The offset is kept after the first call, so calling again returns the same table instead of
    // writing another.
    if (image.IsNull()) {
        image = flatbuffers::Offset<flat::FileData>(writeResource(builder, "", "", 0));
    }
    return image;
}

namespace {

engine::Color3B rgb(const flat::FlatColor* color, const engine::Color3B& fallback) {
    return color ? engine::Color3B(color->r(), color->g(), color->b()) : fallback;
}

} // namespace

void applyPanelBackground(engine::ui::Layout* panel, const PanelView& v) {
    using engine::ui::Layout;
    panel->setClippingEnabled(v.clip);
    panel->setBackGroundImageScale9Enabled(v.scale9);
    if (v.colorVector) {
        panel->setBackGroundColorVector(engine::Vec2(v.colorVector->x(), v.colorVector->y()));
    }
    panel->setBackGroundColorType(
        enumFromFile(v.colorType, Layout::BackGroundColorType::NONE, "panel", "colorType"));
    // The two-colour overload sets the gradient and the one-colour overload below sets the solid
    // colour. Each missing colour is replaced by the panel's current one, so a table with only an
    // end colour keeps the start.
    panel->setBackGroundColor(rgb(v.startColor, panel->getBackGroundStartColor()),
                              rgb(v.endColor, panel->getBackGroundEndColor()));
    panel->setBackGroundColor(rgb(v.bgColor, panel->getBackGroundColor()));
    panel->setBackGroundColorOpacity(v.opacity);
    applyImage(v.image, ImageRule::FileOrFrame, [&](const std::string& name, int type) {
        panel->setBackGroundImage(name, engine::ui::Widget::TextureResType(type));
    });
}

void applyPanelNodeColor(engine::ui::Layout* panel, const PanelView& v) {
    if (!v.common) {
        return;
    }
    if (const auto* color = v.common->color()) {
        panel->setColor(engine::Color3B(color->r(), color->g(), color->b()));
    }
    // Opacity is written whenever common options exist, even if they hold no colour.
    panel->setOpacity(v.common->alpha());
}

void applyPanelSize(engine::ui::Layout* panel, const PanelView& v) {
    // A 9-slice panel without a scale-9 size keeps its present size; it does not fall back to the
    // common size.
    if (v.scale9) {
        if (v.capInsets) {
            panel->setBackGroundImageCapInsets(
                engine::Rect(v.capInsets->x(), v.capInsets->y(), v.capInsets->width(), v.capInsets->height()));
        }
        if (v.scale9Size) {
            panel->setContentSize(engine::Size(v.scale9Size->width(), v.scale9Size->height()));
        }
    } else if (!panel->isIgnoreSize() && v.common && v.common->size()) {
        panel->setContentSize(engine::Size(v.common->size()->width(), v.common->size()->height()));
    }
}

} // namespace editor
