#pragma once

// The reader of the editor's "SimpleAudio" objects: a sound attached to a
// node as an audio component. Reached through getInstance by the serializer
// and the loader (no object-factory record).

#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"

namespace editor {

class ComAudio;

class ComAudioReader : public engine::Ref, public NodeReaderProtocol {
public:
    static ComAudioReader* getInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    // Applies the common node options of the table to node.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // Null: an audio object is a component, not a node.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // A new autoreleased audio component from the table: its file is the
    // table's plain-file path (a sprite-frame reference, a missing one or a
    // path leaving the resource folders leaves it unset), its loop flag and
    // name the table's. Null only when the table does not verify.
    ComAudio* createAudioComponentWithFlatBuffers(const flatbuffers::Table* options);
};

} // namespace editor
