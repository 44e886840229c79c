#pragma once

// The reader of plain nodes and of the options every editor node shares;
// the other readers apply their field 0 through it.

#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"

namespace editor {

class NodeReader : public engine::Ref, public NodeReaderProtocol {
public:
    // The one instance (null only when it cannot be allocated; the next call
    // tries again).
    static NodeReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    // options: a common-options table; null applies nothing. Absent fields
    // read as empty or zero, and a step whose struct is absent is skipped.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
