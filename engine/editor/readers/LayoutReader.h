#pragma once

// The reader of panels (engine::ui::Layout) in all four of the editor's
// forms: project files (converted to options tables), scene files, and the
// older JSON export with its binary tree. The scroll view, page view and
// list view readers build on it.

#include "engine/editor/readers/WidgetReader.h"

namespace editor {

class LayoutReader : public WidgetReader {
public:
    static LayoutReader* getInstance();
    static engine::Ref* createInstance();

    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                            const BinaryJsonNode* options) override;
    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    // A colour, vector or resource the table lacks leaves the panel's own.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
