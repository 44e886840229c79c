#pragma once

// The reader of 2-D particle systems: a system loaded from a particle
// property list, with the common node options and a blend function. A
// missing list gives a plain node with the common options, so the scene
// keeps its structure.

#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"

namespace editor {

class ParticleReader : public engine::Ref, public NodeReaderProtocol {
public:
    static ParticleReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // A particle system (positions grouped), or a plain node when the list
    // is missing, is not a plain file or leaves the resource folders; null
    // when the list does not load.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
