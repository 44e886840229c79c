#pragma once

// The reader of text labels in all four of the editor's forms: project
// files (converted to options tables), scene files, and the older JSON
// export with its binary tree. The text-field, char-map and bitmap-font
// readers follow the same pattern.

#include "engine/editor/readers/WidgetReader.h"

namespace editor {

class TextReader : public WidgetReader {
public:
    static TextReader* getInstance();
    static engine::Ref* createInstance();

    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                            const BinaryJsonNode* options) override;
    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    // Absent strings read as empty; an absent colour switches its effect off.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
