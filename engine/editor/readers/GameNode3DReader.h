#pragma once

// The readers of a 3-D scene's root and of its cameras. The root carries
// the scene's name, custom data and an optional sky box; the sky box it
// builds becomes the scene brush, which every camera read after it without
// a sky box of its own takes.
// Depends on: Node3DReader (a camera's 3-D part), the camera and its
// background brushes.

#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"

namespace engine {
class CameraBackgroundBrush;
}

namespace editor {

class GameNode3DReader : public engine::Ref, public NodeReaderProtocol {
public:
    static GameNode3DReader* getInstance();
    static engine::Ref* createInstance();

    // The sky box of the latest scene read, or null. The reader holds a
    // reference until the next scene replaces or clears it.
    static engine::CameraBackgroundBrush* getSceneBrush();
    // Forgets the scene brush (releasing the reader's reference).
    static void clearSceneBrush();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

class UserCameraReader : public engine::Ref, public NodeReaderProtocol {
public:
    static UserCameraReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // A perspective camera for the window's aspect ratio.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
