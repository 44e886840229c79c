/*
 * Converts a tab control between project XML and flatbuffer tables, and builds the live control
 * from them. Writing goes from the control to its tab items, each of which gets a header table and
 * a node tree for its panel; the panel is handed to the scene serializer. Loading runs the other
 * way: the control's reader makes a header through the header reader and a panel through the scene
 * loader, then inserts the pair as one tab. Writing panels depends on the serializer's shared
 * builder pointer, which is switched for the duration of the call and put back.
 */
#include "engine/editor/readers/TabControlReader.h"

#include "engine/editor/SceneLoader.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/editor/readers/FileEnums.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/editor/readers/WidgetReader.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TabControl.h"

#include <tinyxml2.h>

#include <cstdlib>

namespace flat = editor::flat;
using editor::readerInstance;
using editor::text;

namespace {

const engine::ObjectFactory::TypeInfo registration("TabControlReader", &TabControlReader::createInstance);

using TextureResType = engine::ui::Widget::TextureResType;
using engine::ui::AbstractCheckButton;

// Generated table classes derive privately from flatbuffers::Table, so an ordinary upcast isn't
// available to callers. Taking a void pointer lets the one helper serve node and header options
// alike, and null stays null.
const flatbuffers::Table* asTable(const void* table) {
    return reinterpret_cast<const flatbuffers::Table*>(table);
}

} // namespace

// --- the control -----------------------------------------------------------

TabControlReader* TabControlReader::getInstance() {
    return readerInstance<TabControlReader>();
}

engine::Ref* TabControlReader::createInstance() {
    return getInstance();
}

// Writes the common options, then the tab items, and the control's own table last, because
// flatbuffer tables can't be nested while being built.
uint32_t TabControlReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                                flatbuffers::FlatBufferBuilder* builder) {
    auto common = flatbuffers::Offset<flat::NodeOptions>(
        editor::WidgetReader::getInstance()->createOptionsWithXml(element, builder));
    // Values for attributes that the element lacks: a header of 50 by 20 at place 0, no zoom, and
    // the first tab selected.
    int place = 0, width = 50, height = 20, index = 0;
    float zoom = 0.0f;
    bool ignoreTextureSize = true;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const std::string value = attribute->Value();
        if (key == "HeaderPlace") {
            // The position in this list is the stored number, so "BOTTOM" is written as 2. An
            // unknown word changes nothing, which leaves place 0 unless an earlier attribute set
            // it. setPropsWithFlatBuffers turns the number back into a Dock value, so the order
            // must match that enum.
            static const char* const kPlaces[4] = {"TOP", "LEFT", "BOTTOM", "RIGHT"};
            for (int i = 0; i < 4; ++i) {
                if (value == kPlaces[i]) {
                    place = i;
                }
            }
        } else if (key == "HeaderWidth") {
            width = std::atoi(value.c_str());
        } else if (key == "HeaderHeight") {
            height = std::atoi(value.c_str());
        } else if (key == "SelectedTabZoom") {
            zoom = float(std::atof(value.c_str()));
        } else if (key == "SelectedTabIndex") {
            index = std::atoi(value.c_str());
        } else if (key == "IgnoreHeaderTextureSize") {
            ignoreTextureSize = editor::xmlBool(value.c_str());
        }
    }
    std::vector<flatbuffers::Offset<flat::TabItemOptions>> items;
    if (const tinyxml2::XMLElement* list = element ? element->FirstChildElement("Children") : nullptr) {
        for (const tinyxml2::XMLElement* child = list->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            const char* type = child->Attribute("ctype");
            // A child without a class is passed over, while one of another class ends the list
            // below. For tab, unnamed, tab, panel, tab, two items are written.
            if (!type) {
                continue;
            }
            if (std::string(type) != "TabItemObjectData") {
                // The tabs end at the first element of another class.
                break;
            }
            if (TabItemReader* itemReader = TabItemReader::getInstance()) {
                items.emplace_back(itemReader->createTabItemOptionsWithXml(child, builder));
            }
        }
    }
    // Created even when there are no tabs, so the table then holds an empty vector. The items must
    // be finished first, as the vector stores only their offsets.
    auto itemVector = builder->CreateVector(items);
    return flat::CreateTabControlOptions(*builder, common, place, width, height, zoom, index,
                                         ignoreTextureSize, itemVector)
        .o;
}

// Sets the header fields, adds the tabs and then selects one. The common widget options are left
// out here and applied by createNodeWithFlatBuffers, so a caller that uses this method alone has
// to apply them itself.
void TabControlReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = editor::verifiedOptions<flat::TabControlOptions>(table, "TabControlReader");
    auto* control = dynamic_cast<engine::ui::TabControl*>(node);
    if (!control || !options) {
        return;
    }
    // The header settings come before the loop, so they are already in place when insertTab is
    // called for the first tab.
    control->setIgnoreHeadersTextureSize(options->ignoreHeaderTextureSize());
    control->setHeaderDockPlace(editor::enumFromFile(
        options->headerPlace(), engine::ui::TabControl::Dock::TOP, "TabControlReader", "headerPlace"));
    control->setHeaderWidth(float(options->headerWidth()));
    control->setHeaderHeight(float(options->headerHeight()));
    control->setHeaderSelectedZoom(options->selectedTabZoom());
    if (const auto* items = options->tabItems()) {
        TabHeaderReader* headerReader = TabHeaderReader::getInstance();
        for (flatbuffers::uoffset_t i = 0; i < items->size(); ++i) {
            const flat::TabItemOptions* item = items->Get(i);
            engine::Node* made =
                headerReader ? headerReader->createNodeWithFlatBuffers(asTable(item->header())) : nullptr;
            auto* header = dynamic_cast<engine::ui::TabHeader*>(made);
            // Covers a missing header reader as well as a node that isn't a TabHeader. The tab is
            // still inserted, with a header in its default state.
            if (!header) {
                header = engine::ui::TabHeader::create();
            }
            engine::SceneLoader* loader = engine::SceneLoader::getInstance();
            engine::Node* container = loader->nodeWithFlatBuffers(item->container());
            if (!container) {
                // No panel (or no reader for the panel's class): a plain
                // panel still holds the tab's content.
                auto* panel = engine::ui::Layout::create();
                // The panel's own options are not applied in this fallback: only its child records
                // are built and added to the plain panel. Records that yield no node are skipped,
                // and a tab with no container leaves the panel empty.
                const auto* records = item->container() ? item->container()->children() : nullptr;
                for (flatbuffers::uoffset_t r = 0; panel && records && r < records->size(); ++r) {
                    if (engine::Node* child = loader->nodeWithFlatBuffers(records->Get(r))) {
                        panel->addChild(child);
                    }
                }
                container = panel;
            }
            // Each pass inserts one tab, so i is both the item's place in the file and the next
            // free position in the control.
            control->insertTab(int(i), header, container);
        }
    }
    // Has to follow the loop, because the index refers to tabs that don't exist until they are
    // inserted.
    control->setSelectTab(options->selectedTabIndex());
}

// Applies the tab control's fields first and the common widget options second, so the common ones
// prevail where both touch the same property. The control is returned even when its options can't
// be used.
engine::Node* TabControlReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    engine::ui::TabControl* control = engine::ui::TabControl::create();
    if (!control) {
        return nullptr;
    }
    setPropsWithFlatBuffers(control, table);
    // The table is checked again because setPropsWithFlatBuffers doesn't report its outcome. If it
    // fails, the widget reader is given null.
    const auto* options = editor::verifiedOptions<flat::TabControlOptions>(table, "TabControlReader");
    editor::WidgetReader::getInstance()->setPropsWithFlatBuffers(
        control, asTable(options ? options->widgetOptions() : nullptr));
    return control;
}

// --- one tab ---------------------------------------------------------------

TabItemReader* TabItemReader::getInstance() {
    return readerInstance<TabItemReader>();
}

// Collects the three parts of a tab in any order, then writes the header and the panel tree as two
// separate offsets. A part that is absent leaves a null offset, for which the control's reader
// substitutes an empty header or panel on loading.
uint32_t TabItemReader::createTabItemOptionsWithXml(const tinyxml2::XMLElement* element,
                                                    flatbuffers::FlatBufferBuilder* builder) {
    flatbuffers::Offset<flat::TabHeaderOptions> header;
    const tinyxml2::XMLElement* containerElement = nullptr;
    const tinyxml2::XMLElement* childrenElement = nullptr;
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "Header") {
            if (TabHeaderReader* headerReader = TabHeaderReader::getInstance()) {
                header = flatbuffers::Offset<flat::TabHeaderOptions>(
                    headerReader->createOptionsWithXml(child, builder));
            }
        } else if (name == "Container") {
            containerElement = child;
        } else if (name == "Children") {
            childrenElement = child;
        }
    }
    flatbuffers::Offset<flat::NodeTree> container;
    if (containerElement || childrenElement) {
        // The tab's content belongs inside its panel: a copy of the panel
        // with the item's "Children" moved to its end (a tab without a panel
        // element gets an empty one).
        tinyxml2::XMLDocument scratch;
        // The clone belongs to the scratch document, so the project's own tree stays unmodified.
        // It also means that the panel is valid only inside this block, and the node tree has to
        // be built before the block ends.
        tinyxml2::XMLNode* panel =
            containerElement ? containerElement->DeepClone(&scratch) : scratch.NewElement("Container");
        // Links the panel into the document before anything is added to it. Both nodes come from
        // the same document, which tinyxml2 requires for an insertion.
        scratch.InsertEndChild(panel);
        if (childrenElement) {
            panel->InsertEndChild(childrenElement->DeepClone(&scratch));
        }
        editor::SceneXmlSerializer* serializer = editor::SceneXmlSerializer::getInstance();
        // buildNodeTree takes no builder argument, so the shared pointer is aimed at the caller's
        // builder for this call. The resulting offset is then valid in the same buffer as the tab
        // item that refers to it. The earlier pointer is saved and restored, so the serializer's
        // state outlives the call.
        flatbuffers::FlatBufferBuilder* outer = serializer->builder;
        serializer->builder = builder;
        // The class is passed explicitly because a "Container" element made above carries no
        // attributes that could tell it.
        container = flatbuffers::Offset<flat::NodeTree>(
            serializer->buildNodeTree(panel->ToElement(), "PanelObjectData"));
        serializer->builder = outer;
    }
    return flat::CreateTabItemOptions(*builder, header, container).o;
}

// --- one header ------------------------------------------------------------

namespace {

// The five images of a header in the order of its table, with their project
// file elements and loaders.
struct HeaderImage {
    // The load pointers are of AbstractCheckButton type and are called on a TabHeader, so they
    // rely on the header deriving from that class.
    const char* xmlElement;
    void (AbstractCheckButton::*load)(const std::string&, TextureResType);
};
// The index is shared: row i goes with resources[i] and images[i] when writing and with files[i]
// when loading. A new row or a changed order must be carried through all of them, and through the
// font's index, which follows the last image.
const HeaderImage kHeaderImages[5] = {
    {"NormalBackFileData", &AbstractCheckButton::loadTextureBackGround},
    {"PressedBackFileData", &AbstractCheckButton::loadTextureBackGroundSelected},
    {"DisableBackFileData", &AbstractCheckButton::loadTextureBackGroundDisabled},
    {"NodeNormalFileData", &AbstractCheckButton::loadTextureFrontCross},
    {"NodeDisableFileData", &AbstractCheckButton::loadTextureFrontCrossDisabled},
};

} // namespace

TabHeaderReader* TabHeaderReader::getInstance() {
    return readerInstance<TabHeaderReader>();
}

// Reads all attributes and child elements first and writes only afterwards, so that the strings
// and file tables are finished before the header's own table is created.
uint32_t TabHeaderReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                               flatbuffers::FlatBufferBuilder* builder) {
    auto common = flatbuffers::Offset<flat::NodeOptions>(
        editor::WidgetReader::getInstance()->createOptionsWithXml(element, builder));
    int fontSize = 12;
    std::string title;
    // Opaque white, with each channel replaced only if its attribute is present. Alpha isn't read
    // from the element and stays 255.
    flat::FlatColor color(255, 255, 255, 255);
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        if (key == "FontSize") {
            fontSize = std::atoi(attribute->Value());
        } else if (key == "TitleText") {
            title = attribute->Value();
        }
    }
    // Index 5 is the font.
    editor::ResourceElement resources[6];
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "TextColor") {
            if (const char* r = child->Attribute("R")) color.mutate_r(uint8_t(std::atoi(r)));
            if (const char* g = child->Attribute("G")) color.mutate_g(uint8_t(std::atoi(g)));
            if (const char* b = child->Attribute("B")) color.mutate_b(uint8_t(std::atoi(b)));
            // A text colour is no resource, so the name comparison below is skipped for it.
            continue;
        }
        // Five passes compare the image names and the sixth the font's. When an element is
        // repeated, the later one replaces the earlier.
        for (int i = 0; i < 6; ++i) {
            if (name == (i < 5 ? kHeaderImages[i].xmlElement : "FontResource")) {
                resources[i] = editor::readResourceElement(child);
            }
        }
    }
    // Writes one resource as a file table. An element that was absent still has empty fields, so
    // it becomes an empty reference of type 0 and the header's table holds all six resources.
    auto write = [&](int i) {
        const editor::ResourceElement& r = resources[i];
        const int type = r.type.empty() ? 0 : editor::resourceTypeFromXml(r.type);
        // Every sheet reference lists its sheet, the title font's as well.
        if (type == 1) {
            // The list keeps raw string offsets, which have meaning only in the buffer they were
            // made in, so builder must be the one the serializer finishes with. Names aren't
            // compared here: three images from one sheet add three entries.
            editor::SceneXmlSerializer::getInstance()->spriteSheetNames.push_back(
                builder->CreateString(r.plist).o);
        }
        return flatbuffers::Offset<flat::FileData>(editor::writeResource(builder, r.path, r.plist, type));
    };
    auto font = write(5);
    auto titleOffset = builder->CreateString(title);
    flatbuffers::Offset<flat::FileData> images[5];
    for (int i = 0; i < 5; ++i) {
        images[i] = write(i);
    }
    return flat::CreateTabHeaderOptions(*builder, common, font, fontSize, titleOffset, &color, images[0],
                                        images[1], images[2], images[3], images[4])
        .o;
}

// Applies the title, font and images, but not the common widget options, which
// createNodeWithFlatBuffers adds.
void TabHeaderReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = editor::verifiedOptions<flat::TabHeaderOptions>(table, "TabHeaderReader");
    auto* header = dynamic_cast<engine::ui::TabHeader*>(node);
    if (!header || !options) {
        return;
    }
    header->setTitleFontSize(float(options->fontSize()));
    header->setTitleText(text(options->titleText()));
    if (const auto* color = options->textColor()) {
        header->setTitleColor(engine::Color4B(color->r(), color->g(), color->b(), color->a()));
    }
    if (const auto* font = options->fontResource()) {
        const std::string fontPath = editor::confinedFilePath(text(font->path()));
        // An empty result means there is no usable font path, and the header then keeps its
        // current font.
        if (!fontPath.empty()) {
            header->setTitleFontName(fontPath);
        }
    }
    // Listed in the order of kHeaderImages, not in the order of loading: the loop below visits the
    // indices as 0, 1, 3, 2, 4, so the front cross is loaded before the disabled background.
    const flat::FileData* files[5] = {options->normalBackFile(), options->pressedBackFile(),
                                      options->disableBackFile(), options->nodeNormalFile(),
                                      options->nodeDisableFile()};
    // Backgrounds and the cross in the order the check button takes them.
    for (int i : {0, 1, 3, 2, 4}) {
        editor::applyImage(files[i], editor::ImageRule::FileOrFrame, [&](const std::string& name, int type) {
            (header->*kHeaderImages[i].load)(name, TextureResType(type));
        });
    }
}

// Follows the same two steps as the control: the header's own fields, then the common widget
// options. Bad options still give a header, so the null return is reserved for a failed create.
engine::Node* TabHeaderReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    engine::ui::TabHeader* header = engine::ui::TabHeader::create();
    if (!header) {
        return nullptr;
    }
    setPropsWithFlatBuffers(header, table);
    const auto* options = editor::verifiedOptions<flat::TabHeaderOptions>(table, "TabHeaderReader");
    editor::WidgetReader::getInstance()->setPropsWithFlatBuffers(
        header, asTable(options ? options->widgetOptions() : nullptr));
    return header;
}
