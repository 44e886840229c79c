#pragma once

// The reader of scroll views: a panel's properties (the layout reader's)
// plus the inner container size, the scroll direction, bouncing and the
// scroll bars, in all four of the editor's forms. The list view reader
// builds on it.

#include "engine/editor/readers/LayoutReader.h"

namespace editor {

class ScrollViewReader : public LayoutReader {
public:
    static ScrollViewReader* getInstance();
    static engine::Ref* createInstance();

    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                            const BinaryJsonNode* options) override;
    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    // A table without its inner size keeps the view's inner container.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
