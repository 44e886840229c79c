#pragma once

#include "engine/renderer/TrianglesCommand.h"

namespace engine {
class Texture2D;
}

namespace skeleton {

// An attachment's triangles in the engine's vertex format, texture
// coordinates filled in, so that drawing only writes positions and colours.
// Owns its vertices; the indices belong to the attachment (or are the one
// quad list shared by all regions).
class AttachmentVertices {
public:
    AttachmentVertices(engine::Texture2D* texture, int verticesCount, unsigned short* triangles,
                       int trianglesCount);
    virtual ~AttachmentVertices();

    AttachmentVertices(const AttachmentVertices&) = delete;
    AttachmentVertices& operator=(const AttachmentVertices&) = delete;

    // The atlas page's texture: not retained here, the page holds it.
    engine::Texture2D* _texture = nullptr;
    engine::TrianglesCommand::Triangles* _triangles = nullptr;
};

} // namespace skeleton
