/*
 * Turns a list view element into a ListViewOptions table, applies such a table to a live ListView,
 * and applies the older JSON and binary forms directly. The table path stands by itself: it feeds
 * the shared panel helpers through a PanelView and leaves the common fields to WidgetReader, while
 * the two older paths let ScrollViewReader run first and then set what is particular to a list.
 * Direction and alignment travel as words in the table and as numbers in the older forms, so the
 * two are decoded by separate code. The reader keeps no state between calls; what it reads goes to
 * the builder or the widget.
 */
#include "engine/editor/readers/ListViewReader.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/readers/FileEnums.h"
#include "engine/editor/readers/PanelOptions.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/ListView.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace editor {

namespace {

// A namespace-scope object, so its constructor runs during static initialisation and pairs the
// name with createInstance.
const engine::ObjectFactory::TypeInfo registration("ListViewReader", &ListViewReader::createInstance);

using engine::ui::ListView;
using Gravity = engine::ui::ListView::Gravity;
using Direction = engine::ui::ScrollView::Direction;

// Copies the panel fields of the table into the neutral PanelView, so that the applyPanel helpers
// need not know ListViewOptions. Table and struct fields come out of FlatBuffers as pointers into
// the buffer, so the view must not outlive the table. The caller checks for null first; o is used
// here without a test.
PanelView listPanelView(const flat::ListViewOptions* o) {
    PanelView v;
    v.common = o->widgetOptions();
    v.image = o->backGroundImageData();
    v.clip = o->clipAble();
    v.bgColor = o->bgColor();
    v.startColor = o->bgStartColor();
    v.endColor = o->bgEndColor();
    v.colorType = o->colorType();
    v.opacity = o->bgColorOpacity();
    v.colorVector = o->colorVector();
    v.capInsets = o->capInsets();
    v.scale9Size = o->scale9Size();
    v.scale9 = o->backGroundScale9Enable();
    return v;
}

// The stored direction and alignment words: no direction word is a
// horizontal list aligned by its vertical word, "Vertical" a vertical list
// aligned by its horizontal word; an alignment word the editor does not
// write leaves the gravity alone, another direction word both.
void applyDirectionWords(ListView* list, const std::string& direction, const std::string& horizontal,
                         const std::string& vertical) {
    // An absent DirectionType is stored as an empty string and lands here. With vertical
    // "Align_Bottom" the list becomes HORIZONTAL with gravity BOTTOM, and the horizontal word is
    // not looked at.
    if (direction.empty()) {
        list->setDirection(Direction::HORIZONTAL);
        if (vertical.empty()) {
            list->setGravity(Gravity::TOP);
        } else if (vertical == "Align_Bottom") {
            list->setGravity(Gravity::BOTTOM);
        } else if (vertical == "Align_VerticalCenter") {
            list->setGravity(Gravity::CENTER_VERTICAL);
        }
    } else if (direction == "Vertical") {
        // The words are compared exactly, case included. "Vertical" with horizontal "Align_Right"
        // gives a VERTICAL list with gravity RIGHT; with no horizontal word it gives LEFT.
        list->setDirection(Direction::VERTICAL);
        if (horizontal.empty()) {
            list->setGravity(Gravity::LEFT);
        } else if (horizontal == "Align_Right") {
            list->setGravity(Gravity::RIGHT);
        } else if (horizontal == "Align_HorizontalCenter") {
            list->setGravity(Gravity::CENTER_HORIZONTAL);
        }
    }
}

} // namespace

ListViewReader* ListViewReader::getInstance() {
    return readerInstance<ListViewReader>();
}

// Hands the factory the instance getInstance returns, so a caller must not treat the result as an
// object of its own.
engine::Ref* ListViewReader::createInstance() {
    return getInstance();
}

uint32_t ListViewReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                              flatbuffers::FlatBufferBuilder* builder) {
    // The common options are finished before anything of the list is written. The call returns a
    // bare number, wrapped here again as a typed offset so that it can be stored as a field.
    auto common = flatbuffers::Offset<flat::NodeOptions>(WidgetReader::createOptionsWithXml(element, builder));
    PanelXml panel;
    // The inner size written when the element has no InnerNodeSize child.
    flat::FlatSize innerSize(200.0f, 300.0f);
    bool bounce = false;
    int itemMargin = 0;
    std::string directionType, horizontalType, verticalType;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string name = attribute->Name();
        const char* value = attribute->Value();
        // The panel sees each attribute first. A name it accepts skips the list's own tests below.
        if (panel.readAttribute(name, value)) {
            continue;
        }
        if (name == "DirectionType") {
            directionType = value;
        } else if (name == "HorizontalType") {
            horizontalType = value;
        } else if (name == "VerticalType") {
            verticalType = value;
        } else if (name == "IsBounceEnabled") {
            bounce = xmlBool(value);
        } else if (name == "ItemMargin") {
            itemMargin = xmlInt(value);
        }
    }
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // The size is tested only for a child the panel has declined. The panel gets the builder
        // because a child may have to be written to the buffer at once, which is possible here as
        // the list's own table is not yet begun.
        if (!panel.readChild(child, builder) && std::string(child->Name()) == "InnerNodeSize") {
            innerSize = flat::FlatSize(xmlFloat(child->Attribute("Width")), xmlFloat(child->Attribute("Height")));
        }
    }
    // FlatBuffers does not allow a string or table to be created while another table is open, so
    // the image and the three words must be finished before the ListViewOptionsBuilder is made.
    auto image = panel.imageOffset(builder);
    auto direction = builder->CreateString(directionType);
    auto horizontal = builder->CreateString(horizontalType);
    auto vertical = builder->CreateString(verticalType);
    flat::ListViewOptionsBuilder table(*builder);
    table.add_widgetOptions(common);
    table.add_backGroundImageData(image);
    table.add_clipAble(panel.clip);
    table.add_bgColor(&panel.bgColor);
    table.add_bgStartColor(&panel.startColor);
    table.add_bgEndColor(&panel.endColor);
    table.add_colorType(panel.colorType);
    table.add_bgColorOpacity(panel.opacity);
    table.add_colorVector(&panel.colorVector);
    table.add_capInsets(&panel.capInsets);
    table.add_scale9Size(&panel.scale9Size);
    table.add_backGroundScale9Enable(panel.scale9);
    table.add_innerSize(&innerSize);
    table.add_bounceEnable(bounce);
    table.add_itemMargin(itemMargin);
    table.add_directionType(direction);
    table.add_horizontalType(horizontal);
    table.add_verticalType(vertical);
    return table.Finish().o;
}

// Applies nothing unless the node is a ListView and its table passes verifiedOptions. The shared
// panel steps come first, then the list's own fields, then the common widget properties, and the
// size at the end.
void ListViewReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::ListViewOptions>(table, "ListViewReader");
    auto* list = dynamic_cast<ListView*>(node);
    if (!list || !options) {
        return;
    }
    const PanelView panel = listPanelView(options);
    applyPanelBackground(list, panel);
    applyPanelNodeColor(list, panel);
    if (const auto* inner = options->innerSize()) {
        list->setInnerContainerSize(engine::Size(inner->width(), inner->height()));
    }
    list->setBounceEnabled(options->bounceEnable());
    applyDirectionWords(list, text(options->directionType()), text(options->horizontalType()),
                        text(options->verticalType()));
    list->setItemsMargin(float(options->itemMargin()));
    // Called on the plain WidgetReader because the nested table holds just the common options; the
    // scroll fields were already read from the list's own table above. The cast is needed as the
    // method takes an untyped table.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(list,
                                                         reinterpret_cast<const flatbuffers::Table*>(panel.common));
    // Comes after the widget pass so that the panel's size has the last word over whatever that
    // pass does to it.
    applyPanelSize(list, panel);
}

engine::Node* ListViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    ListView* list = ListView::create();
    if (list) {
        // When the table is rejected, the new list is still returned, with the settings create
        // gave it.
        setPropsWithFlatBuffers(list, options);
    }
    return list;
}

void ListViewReader::setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) {
    // The inherited pass runs before the cast, so a widget that is not a ListView still gets its
    // scroll view and common properties.
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    auto* list = dynamic_cast<ListView*>(widget);
    if (!list) {
        return;
    }
    // Read as a float and then truncated, so 1.0 and 1.7 both give 1. A missing member gives 2
    // before the conversion to Direction.
    list->setDirection(enumFromFile(truncatedInt(json().getFloatValue(options, "direction", 2.0f)),
                                    Direction::HORIZONTAL, "ListViewReader", "direction"));
    list->setGravity(
        enumFromFile(json().getIntValue(options, "gravity", 3), Gravity::TOP, "ListViewReader", "gravity"));
    list->setItemsMargin(json().getFloatValue(options, "itemMargin", 0.0f));
}

void ListViewReader::setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                                        const BinaryJsonNode* options) {
    ScrollViewReader::setPropsFromBinary(widget, loader, options);
    auto* list = dynamic_cast<ListView*>(widget);
    if (!list || !loader || !options) {
        return;
    }
    // Walks the same children the inherited pass was given, picking out three keys. Unlike the
    // JSON form, a missing key leaves the list's present value, and of a repeated key the last one
    // holds. Without a child array the count is 0 and the loop is skipped.
    const BinaryJsonNode* children = options->getChildren(loader);
    const int count = children ? options->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        const std::string key = children[i].getName(loader);
        const char* value = children[i].getValue(loader);
        if (key == "direction") {
            // The older export's defaults, as in its JSON form.
            list->setDirection(
                enumFromFile(intFromString(value), Direction::HORIZONTAL, "ListViewReader", "direction"));
        } else if (key == "gravity") {
            list->setGravity(enumFromFile(intFromString(value), Gravity::TOP, "ListViewReader", "gravity"));
        } else if (key == "itemMargin") {
            list->setItemsMargin(floatFromString(value));
        }
    }
}

} // namespace editor
