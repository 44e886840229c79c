#pragma once

// Readers of two wrappers around the common options: plain "SingleNode"
// objects, and the project nodes by which one editor file embeds another
// (the loader loads the embedded file itself).

#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"

#include <string>

namespace editor {

class SingleNodeReader : public engine::Ref, public NodeReaderProtocol {
public:
    static SingleNodeReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

// Reached through getInstance only: no object-factory record.
class ProjectNodeReader : public engine::Ref, public NodeReaderProtocol {
public:
    static ProjectNodeReader* getInstance();

    // The embedded file's path gets ".esb" in place of the extension of its
    // last segment (a path without one gets it appended).
    static std::string esbFileName(const std::string& path);

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // Null: the loader makes project nodes from the file they name.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
