#pragma once

// The reader of armature nodes: loads the armature data file the options
// name, builds the armature named after the file and starts (or pauses at
// frame 0) its current movement.

#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"

#include <string>

namespace editor {

class ArmatureNodeReader : public engine::Ref, public NodeReaderProtocol {
public:
    static ArmatureNodeReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // The file name without folder and last extension: res/hero/Hero.ExportJson gives Hero.
    static std::string armatureNameFromPath(const std::string& path);
};

} // namespace editor
