#pragma once

// The reader of list views: for the older JSON export and its binary tree
// the scroll view reader's passes plus the list's direction, gravity and
// item margin; for project files and scene files its own whole table, with
// direction and gravity stored as words.

#include "engine/editor/readers/ScrollViewReader.h"

namespace editor {

class ListViewReader : public ScrollViewReader {
public:
    static ListViewReader* getInstance();
    static engine::Ref* createInstance();

    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                            const BinaryJsonNode* options) override;
    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    // A table without its inner size keeps the list's inner container.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
