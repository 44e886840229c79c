#pragma once

// Private to the container readers' sources (never included by a header):
// what panels, scroll views, page views and list views share in the
// editor's project files and scene files. Their options tables repeat the
// panel's twelve fields under their own generated types, so the shared
// steps work on a plain view of those fields.

#include "engine/editor/readers/OptionsTables.h"

namespace engine {
namespace ui {
class Layout;
}
} // namespace engine

namespace editor {

// The panel's part of one project-file element, at the converter's start
// values; filled by the attribute and child-element readers below.
struct PanelXml {
    bool clip = false;
    int colorType = 0;
    uint8_t opacity = 255;
    bool scale9 = false;
    flat::CapInsetsStruct capInsets{0.0f, 0.0f, 0.0f, 0.0f};
    flat::FlatSize scale9Size{0.0f, 0.0f};
    flat::FlatColor bgColor{255, 0, 0, 0};
    flat::FlatColor startColor{255, 0, 0, 0};
    flat::FlatColor endColor{255, 0, 0, 0};
    flat::FlatVector2 colorVector{0.0f, -0.5f};
    flatbuffers::Offset<flat::FileData> image;

    // One attribute of the element; false for a name the panel does not read.
    bool readAttribute(const std::string& name, const char* value);
    // One child element; false for a name the panel does not read. The
    // "Size" child counts only once "Scale9Enable" was "True".
    bool readChild(const tinyxml2::XMLElement* child, flatbuffers::FlatBufferBuilder* builder);
    // The resource table, an empty file reference when the element had none.
    flatbuffers::Offset<flat::FileData> imageOffset(flatbuffers::FlatBufferBuilder* builder);
};

// The panel's fields of a verified options table, absent ones null.
struct PanelView {
    const flat::NodeOptions* common = nullptr;
    const flat::FileData* image = nullptr;
    bool clip = false;
    const flat::FlatColor* bgColor = nullptr;
    const flat::FlatColor* startColor = nullptr;
    const flat::FlatColor* endColor = nullptr;
    int colorType = 0;
    uint8_t opacity = 255;
    const flat::FlatVector2* colorVector = nullptr;
    const flat::CapInsetsStruct* capInsets = nullptr;
    const flat::FlatSize* scale9Size = nullptr;
    bool scale9 = false;
};

// The view of a table whose fields carry the panel's names.
template <class T> PanelView panelView(const T* o) {
    PanelView v;
    v.common = o->nodeOptions();
    v.image = o->backGroundImageData();
    v.clip = o->clipEnabled();
    v.bgColor = o->bgColor();
    v.startColor = o->bgStartColor();
    v.endColor = o->bgEndColor();
    v.colorType = o->colorType();
    v.opacity = o->bgColorOpacity();
    v.colorVector = o->colorVector();
    v.capInsets = o->capInsets();
    v.scale9Size = o->scale9Size();
    v.scale9 = o->backGroundScale9Enabled();
    return v;
}

// Clipping, the 9-slice flag, the colour vector, type, gradient, solid
// colour and opacity, then the background image (file-or-frame). A colour
// or vector the table lacks leaves the panel's own.
void applyPanelBackground(engine::ui::Layout* panel, const PanelView& v);

// The node colour and opacity of the common options.
void applyPanelNodeColor(engine::ui::Layout* panel, const PanelView& v);

// The size step: with 9-slice, the cap insets and the scale-9 size whatever
// the ignore-size flag says; else, unless size is ignored, the common size.
void applyPanelSize(engine::ui::Layout* panel, const PanelView& v);

} // namespace editor
