#pragma once

#include "engine/foundation/Types.h"
#include "engine/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

class GLProgramState;
class Texture2D;

// Textured triangles that the renderer merges with neighbouring commands of
// the same material (program state, texture, blend function) into one draw
// call. The command points at its owner's vertex and index arrays; it copies
// neither. They must be filled before the command is queued (the renderer
// may take its copy then) and stay unchanged until the frame has been rendered.
class TrianglesCommand : public RenderCommand {
public:
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    // The index count is shortened to a multiple of 3 (negative counts count
    // as 0). The material id is only recomputed when the texture, the blend
    // function or the program state changed since the previous init.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              const Triangles& triangles, const Mat4& mv, uint32_t flags);
    // The same with the texture's name; also keeps its alpha texture's name.
    void init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
              const BlendFunc& blendType, const Triangles& triangles, const Mat4& mv, uint32_t flags);

    // Texture on unit 0 (and the alpha texture on unit 1), blend function,
    // then the program state with the model-view matrix.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLuint getAlphaTextureID() const { return _alphaTextureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const Triangles& getTriangles() const { return _triangles; }
    int getVertexCount() const { return _triangles.vertCount; }
    int getIndexCount() const { return _triangles.indexCount; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    const Mat4& getModelView() const { return _mv; }

    // True for quad commands: quad q uses vertices 4q .. 4q + 3 with the
    // pattern 0, 1, 2, 3, 2, 1, so the renderer can index any number of quads
    // without reading the shared index array.
    bool hasQuadIndices() const { return _quadIndices; }

protected:
    void generateMaterialID();

    uint32_t _materialID = 0;
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    Triangles _triangles;
    Mat4 _mv;
    GLuint _alphaTextureID = 0;
    bool _quadIndices = false;
};

} // namespace engine
