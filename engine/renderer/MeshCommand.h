#pragma once

#include "engine/math/Mat4.h"
#include "engine/foundation/Types.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/RenderState.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

class Renderer;

class GLProgramState;
class Material;

// Draws an indexed mesh from its own GL buffers, either through the passes
// of a material's current technique or with one program state, one texture
// and one state block. The renderer batches consecutive commands of equal
// material ids: the first one's vertex set-up serves the whole run. The
// command retains nothing; what it points at must outlive the frame.
class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    // Deletes the vertex array object.
    ~MeshCommand() override;

    // Material form; the command is 3-D whatever the flags say.
    void init(float globalZOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
              GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);
    // State-block form: the texture goes on unit 0.
    void init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
              RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);

    // XXH32 of the texture, program state, buffers and blend function; the
    // owner calls it when one of them changes.
    void genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                       const BlendFunc& blend);
    uint32_t getMaterialID() const { return _materialID; }

    // Called by the renderer: a command that skips batching is executed;
    // otherwise a run of equal ids gets one pre-batch draw, a batch draw per
    // command and one post-batch draw.
    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();
    void execute();
    // The same, counting the draw calls on the renderer that calls them; the
    // forms without one count on the published renderer.
    void batchDraw(Renderer& renderer);
    void execute(Renderer& renderer);

    // Carried for the owner; the command does not read them.
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    const Vec4& getDisplayColor() const { return _displayColor; }
    void setMatrixPalette(const Vec4* matrixPalette) { _matrixPalette = matrixPalette; }
    void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }

    const Mat4& getModelView() const { return _mv; }
    Material* getMaterial() const { return _material; }
    // 0 until a pre-batch draw with vertex array objects has built one.
    GLuint getVAO() const { return _vao; }

protected:
    void buildVAO();
    void releaseVAO();
    // Each pass of the current technique: bound, drawn, unbound.
    void drawPasses(Renderer& renderer);
    void drawElements(Renderer& renderer);
    // Whether the command has what its mode needs to draw; says once why not.
    bool isDrawable();

    Vec4 _displayColor{1.0f, 1.0f, 1.0f, 1.0f};
    const Vec4* _matrixPalette = nullptr;
    int _matrixPaletteSize = 0;
    uint32_t _materialID = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    ssize_t _indexCount = 0;
    Mat4 _mv;
    Material* _material = nullptr;
    GLProgramState* _glProgramState = nullptr;
    RenderState::StateBlock* _stateBlock = nullptr;
    GLuint _textureID = 0;
    bool _reportedUndrawable = false;
};

} // namespace engine
