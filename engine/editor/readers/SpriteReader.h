#pragma once

// The reader of plain sprites: the common options through the node reader,
// then the image (a file or a cached sprite frame), blend function, colour
// and flips.

#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"

namespace editor {

class SpriteReader : public engine::Ref, public NodeReaderProtocol {
public:
    static SpriteReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
