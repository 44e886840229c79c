/*
 * Handles scroll views in XML, FlatBuffers, JSON and binary form by adding scroll settings to what
 * panels already read. The XML and FlatBuffers paths use the shared panel steps directly, while
 * the JSON and binary paths run the layout reader first and then add their own values. Defaults
 * differ between the forms: the inner size starts at 200 x 300 in XML, 200 x 200 in JSON and zero
 * in binary, so they cannot be merged without changing how files load.
 */
#include "engine/editor/readers/ScrollViewReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/readers/FileEnums.h"
#include "engine/editor/readers/PanelOptions.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/ScrollView.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace editor {

namespace {

// Constructed during static initialisation, so the name is paired with its creator without an
// explicit call.
const engine::ObjectFactory::TypeInfo registration("ScrollViewReader", &ScrollViewReader::createInstance);

using engine::ui::ScrollView;

} // namespace

ScrollViewReader* ScrollViewReader::getInstance() {
    return readerInstance<ScrollViewReader>();
}

engine::Ref* ScrollViewReader::createInstance() {
    return getInstance();
}

uint32_t ScrollViewReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                                flatbuffers::FlatBufferBuilder* builder) {
    // The common options go into the builder first; every nested table and string has to be
    // finished before the scroll view's own table is started.
    auto common = flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));
    PanelXml panel;
    // Stays 0 when the attribute is absent or its text matches none of the three names below.
    int direction = 0;
    bool bounce = false, barEnabled = true, barAutoHide = true;
    float barAutoHideTime = 0.2f;
    flat::FlatSize innerSize(200.0f, 300.0f);
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string name = attribute->Name();
        const char* value = attribute->Value();
        // The panel gets the first look at every attribute, so a scroll setting must not reuse a
        // name that PanelXml reads.
        if (panel.readAttribute(name, value)) {
            continue;
        }
        if (name == "ScrollDirectionType") {
            const std::string text = value;
            if (text == "Vertical") {
                direction = 1;
            } else if (text == "Horizontal") {
                direction = 2;
            } else if (text == "Vertical_Horizontal") {
                direction = 3;
            }
        } else if (name == "IsBounceEnabled") {
            bounce = xmlBool(value);
        } else if (name == "BarEnabled") {
            barEnabled = xmlBool(value);
        } else if (name == "BarAutoHide") {
            barAutoHide = xmlBool(value);
        } else if (name == "BarAutoHideTime") {
            barAutoHideTime = xmlFloat(value);
        }
    }
    // Children come after the attributes because the panel's "Size" child is kept only if 9-slice
    // was already switched on.
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // The call to readChild does the reading as well as the test, so it must stay on the left,
        // where it runs for every child. Only a child it rejects can be the inner size, which uses
        // "Width" and "Height" rather than the "X" and "Y" of the panel's size.
        if (!panel.readChild(child, builder) && std::string(child->Name()) == "InnerNodeSize") {
            innerSize = flat::FlatSize(xmlFloat(child->Attribute("Width")), xmlFloat(child->Attribute("Height")));
        }
    }
    // Has to precede the call below, as it may still write an empty file reference into the
    // builder.
    auto image = panel.imageOffset(builder);
    return flat::CreateScrollViewOptions(*builder, common, image, panel.clip, &panel.bgColor, &panel.startColor,
                                         &panel.endColor, panel.colorType, panel.opacity, &panel.colorVector,
                                         &panel.capInsets, &panel.scale9Size, panel.scale9, &innerSize, direction,
                                         bounce, barEnabled, barAutoHide, barAutoHideTime)
        .o;
}

void ScrollViewReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::ScrollViewOptions>(table, "ScrollViewReader");
    auto* view = dynamic_cast<ScrollView*>(node);
    // Covers a null node, a node of another type and a table that fails verification; the node is
    // then left untouched.
    if (!view || !options) {
        return;
    }
    const PanelView panel = panelView(options);
    applyPanelBackground(view, panel);
    applyPanelNodeColor(view, panel);
    if (const auto* inner = options->innerSize()) {
        view->setInnerContainerSize(engine::Size(inner->width(), inner->height()));
    }
    view->setDirection(
        enumFromFile(options->direction(), ScrollView::Direction::NONE, "ScrollViewReader", "direction"));
    view->setBounceEnabled(options->bounceEnabled());
    view->setScrollBarEnabled(options->scrollbarEnabled());
    // With the bars switched off, the view's auto-hide settings are left as they are and the
    // values in the table are not used.
    if (options->scrollbarEnabled()) {
        view->setScrollBarAutoHideEnabled(options->scrollbarAutoHide());
        view->setScrollBarAutoHideTime(options->scrollbarAutoHideTime());
    }
    // The common options go straight to the widget reader, because the panel part has been applied
    // above by the shared steps.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(view,
                                                         reinterpret_cast<const flatbuffers::Table*>(panel.common));
    // Kept last because it asks the view whether its size is ignored, which the common options may
    // have changed, and so that its content size is the one that remains.
    applyPanelSize(view, panel);
}

engine::Node* ScrollViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    ScrollView* view = ScrollView::create();
    if (view) {
        // A table that fails verification still yields a view, with its default settings.
        setPropsWithFlatBuffers(view, options);
    }
    return view;
}

void ScrollViewReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    // Runs before the cast, so a widget that is not a scroll view still receives the panel
    // properties.
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    auto* view = dynamic_cast<ScrollView*>(widget);
    if (!view) {
        return;
    }
    view->setInnerContainerSize(engine::Size(json().getFloatValue(options, "innerWidth", 200.0f),
                                             json().getFloatValue(options, "innerHeight", 200.0f)));
    // A missing key reads as 1, the number the XML form writes for "Vertical".
    view->setDirection(enumFromFile(truncatedInt(json().getFloatValue(options, "direction", 1.0f)),
                                    ScrollView::Direction::VERTICAL, "ScrollViewReader", "direction"));
    view->setBounceEnabled(json().getBoolValue(options, "bounceEnable"));
    setColorPropsFromJsonDictionary(widget, options);
}

void ScrollViewReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                          const BinaryJsonNode* options) {
    LayoutReader::setPropsFromBinary(widget, loader, options);
    auto* view = dynamic_cast<ScrollView*>(widget);
    if (!view || !loader || !options) {
        return;
    }
    // Width and height arrive as separate children in any order, so they are gathered here and
    // applied once after the loop. A file with only "innerWidth" of 480 gives 480 x 0.
    engine::Size inner;
    const BinaryJsonNode* children = options->getChildren(loader);
    // A null child list counts as empty: the loop is skipped, but the inner size is still set at
    // the end.
    const int count = children ? options->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        const std::string key = children[i].getName(loader);
        const char* value = children[i].getValue(loader);
        // Direction and bouncing are applied as soon as they are met, so without their keys the
        // view keeps its current values. If a key is repeated, the last one wins.
        if (key == "innerWidth") {
            inner.width = floatFromString(value);
        } else if (key == "innerHeight") {
            inner.height = floatFromString(value);
        } else if (key == "direction") {
            // The older export's default, as in its JSON form.
            view->setDirection(enumFromFile(intFromString(value), ScrollView::Direction::VERTICAL,
                                            "ScrollViewReader", "direction"));
        } else if (key == "bounceEnable") {
            view->setBounceEnabled(boolFromString(value));
        }
    }
    // Also without the keys: the zero size, which the view widens to its own.
    view->setInnerContainerSize(inner);
}

} // namespace editor
