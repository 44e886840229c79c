#pragma once

// Readers of the bones and skeleton roots of the editor's skeletal
// animations: a skeleton is read exactly like a bone, only the node made
// differs. The bone's own options (rack length, blend function) are applied
// before the common ones.

#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"

namespace editor {

class BoneNodeReader : public engine::Ref, public NodeReaderProtocol {
public:
    static BoneNodeReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    // Rack length (0 when absent) and, when stored, the blend function; the
    // common options are left alone.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

protected:
    // The bone's own options, then the common ones, on a made node.
    engine::Node* fill(engine::Node* node, const flatbuffers::Table* options);
};

class SkeletonNodeReader : public BoneNodeReader {
public:
    static SkeletonNodeReader* getInstance();
    static engine::Ref* createInstance();

    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
