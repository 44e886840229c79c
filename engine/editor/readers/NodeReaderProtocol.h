#pragma once

// The interface of every editor node reader. Options tables are FlatBuffers
// tables; the library stays in the readers' sources, so its types are only
// declared here.

#include <cstdint>

namespace engine {
class Node;
}
namespace flatbuffers {
class FlatBufferBuilder;
class Table;
} // namespace flatbuffers
namespace tinyxml2 {
class XMLElement;
}

namespace editor {

class NodeReaderProtocol {
public:
    virtual ~NodeReaderProtocol() = default;
    // The reader's options table built from one node element of an editor
    // project file (its attributes and direct children): its offset in builder.
    virtual uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                          flatbuffers::FlatBufferBuilder* builder) = 0;
    // Applies an options table to an existing node.
    virtual void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) = 0;
    // A new autoreleased node with the options applied, or null.
    virtual engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) = 0;
};

} // namespace editor
