#pragma once

// The readers of the editor's 3-D objects: a plain node placed in 3-D, a
// model (optionally playing its clip), a light of one of four kinds and a
// scripted particle system. The node reader carries the common 3-D part;
// the other three embed its table as their first field and hand it over.
// Depends on: NodeReader (common options), the 3-D sprite, lights and clips,
// the scripted particle system.

#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"

#include <string>

namespace editor {

class Node3DReader : public engine::Ref, public NodeReaderProtocol {
public:
    static Node3DReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // "LIGHT0" to "LIGHT12" as their bit (1 to 4096); -1 for any other text.
    static int lightFlagBit(const std::string& name);
};

class Sprite3DReader : public engine::Ref, public NodeReaderProtocol {
public:
    static Sprite3DReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

class Light3DReader : public engine::Ref, public NodeReaderProtocol {
public:
    static Light3DReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // A node holding the light as its child; the node takes the 3-D and
    // common properties.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

class Particle3DReader : public engine::Ref, public NodeReaderProtocol {
public:
    static Particle3DReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // The system built from its script, started.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
