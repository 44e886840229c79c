/*
 * Allocates and frees an attachment's vertex array and the Triangles struct around it, while the
 * texture and indices are only pointed to.
 */
#include "engine/skeleton/AttachmentVertices.h"

namespace skeleton {

AttachmentVertices::AttachmentVertices(engine::Texture2D* texture, int verticesCount, unsigned short* triangles,
                                       int trianglesCount)
    : _texture(texture), _triangles(new engine::TrianglesCommand::Triangles()) {
    // A negative count becomes zero, since the cast to size_t would make it huge.
    const int count = verticesCount > 0 ? verticesCount : 0;
    _triangles->verts = new engine::V3F_C4B_T2F[static_cast<size_t>(count)]();
    _triangles->vertCount = count;
    _triangles->indices = triangles;
    _triangles->indexCount = trianglesCount;
}

AttachmentVertices::~AttachmentVertices() {
    delete[] _triangles->verts;
    delete _triangles;
}

} // namespace skeleton
