#pragma once

// The reader of bitmap-font texts in all four of the editor's forms:
// project files (converted to options tables), scene files, and the older
// JSON export with its binary tree.

#include "engine/editor/readers/WidgetReader.h"

namespace editor {

class TextBMFontReader : public WidgetReader {
public:
    static TextBMFontReader* getInstance();
    static engine::Ref* createInstance();

    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryJsonLoader* loader,
                            const BinaryJsonNode* options) override;
    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    // Absent strings and resource tables read as empty.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
