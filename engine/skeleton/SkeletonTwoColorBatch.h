#pragma once

#include "engine/skeleton/BatchSupport.h"
#include "engine/math/Mat4.h"
#include "engine/foundation/Types.h"
#include "engine/math/Vec3.h"
#include "engine/renderer/CustomCommand.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {
class EventListenerCustom;
class GLProgram;
class GLProgramState;
class Renderer;
} // namespace engine

namespace skeleton {

// A vertex with a second, dark colour: the texel's dark parts take it on.
struct V3F_C4B_C4B_T2F {
    engine::Vec3 position;
    engine::Color4B color;
    engine::Color4B color2;
    engine::Tex2F texCoords;
};
static_assert(sizeof(V3F_C4B_C4B_T2F) == 28, "two-colour vertices are 28 bytes");

// Two-colour triangles, drawn by the two-colour batch when the renderer reaches them.
class TwoColorTrianglesCommand : public engine::CustomCommand {
public:
    struct Triangles {
        V3F_C4B_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    TwoColorTrianglesCommand();

    // The index count is shortened to a multiple of 3. The material is
    // recomputed only when texture, blend, program state or its program
    // changed since the previous init.
    void init(float globalOrder, GLuint textureID, engine::GLProgramState* glProgramState,
              engine::BlendFunc blendType, const Triangles& triangles, const engine::Mat4& mv, uint32_t flags);

    // Texture on unit 0, blend function, program state with the model-view.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    engine::GLProgramState* getGLProgramState() const { return _glProgramState; }
    const engine::BlendFunc& getBlendType() const { return _blendType; }
    const Triangles& getTriangles() const { return _triangles; }
    int getVertexCount() const { return _triangles.vertCount; }
    int getIndexCount() const { return _triangles.indexCount; }
    const V3F_C4B_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    const engine::Mat4& getModelView() const { return _mv; }

    // A command marked so draws what is staged as soon as it is staged.
    void setForceFlush(bool forceFlush) { _forceFlush = forceFlush; }
    bool isForceFlush() const { return _forceFlush; }

    // The frame memory its triangles point into moved (see FrameMemory).
    void relocateVertices(uintptr_t from, uintptr_t to, size_t bytes) { relocate(&_triangles.verts, from, to, bytes); }
    void relocateIndices(uintptr_t from, uintptr_t to, size_t bytes) { relocate(&_triangles.indices, from, to, bytes); }

private:
    friend class SkeletonTwoColorBatch;

    void generateMaterialID();

    uint32_t _materialID = 0;
    GLuint _textureID = 0;
    engine::GLProgramState* _glProgramState = nullptr;
    engine::GLProgram* _glProgram = nullptr;
    engine::BlendFunc _blendType = engine::BlendFunc::DISABLE;
    Triangles _triangles;
    engine::Mat4 _mv;
    bool _forceFlush = false;
};

// The frame's memory for skeletons drawn with two colours, like
// SkeletonBatch, plus the program that draws them and the staging buffers in
// which consecutive commands of one material are gathered into one draw.
// Staged vertices are already in world space. Everything staged is drawn
// when the material changes, when the staging buffers would reach 64,000
// entries, or after a command marked to force a flush; a command that
// alone would not fit is drawn on its own.
//
// Process-wide, created by the first skeleton draw; it follows the director
// (and remakes its GL objects) across a reset. Main thread only, with the GL
// context current.
class SkeletonTwoColorBatch {
public:
    static constexpr int kInitialCommands = 10000;
    static constexpr int kMaxStaged = 64000;

    static SkeletonTwoColorBatch* getInstance();

    V3F_C4B_C4B_T2F* allocateVertices(uint32_t numVertices);
    void deallocateVertices(uint32_t numVertices);
    unsigned short* allocateIndices(uint32_t numIndices);
    TwoColorTrianglesCommand* addCommand(engine::Renderer* renderer, float globalOrder, GLuint textureID,
                                         engine::GLProgramState* glProgramState, engine::BlendFunc blendType,
                                         const TwoColorTrianglesCommand::Triangles& triangles,
                                         const engine::Mat4& mv, uint32_t flags);

    // The program state that makes a skeleton node draw with two colours;
    // null when the program could not be built.
    engine::GLProgramState* getTwoColorGLProgramState() const { return _twoColorProgramState; }

    // Called by the renderer through the command: stages it, drawing what
    // must be drawn first.
    void batch(TwoColorTrianglesCommand* command);
    // Draws what is staged with the command's material.
    void flush(TwoColorTrianglesCommand* materialCommand);

    size_t getCommandPoolSize() const { return _memory.commandPoolSize(); }
    size_t getCommandsInUse() const { return _memory.commandsInUse(); }
    size_t getVertexCapacity() const { return _memory.vertexCapacity(); }
    size_t getVertexCount() const { return _memory.vertexCount(); }
    int getIndexCapacity() const { return _memory.indexCapacity(); }
    int getIndexCount() const { return _memory.indexCount(); }
    int getStagedVertexCount() const { return _numVerticesBuffer; }
    int getStagedIndexCount() const { return _numIndicesBuffer; }
    // Draw calls made since the process started.
    size_t getFlushCount() const { return _flushCount; }

private:
    SkeletonTwoColorBatch();
    ~SkeletonTwoColorBatch();
    SkeletonTwoColorBatch(const SkeletonTwoColorBatch&) = delete;
    SkeletonTwoColorBatch& operator=(const SkeletonTwoColorBatch&) = delete;

    void attach();
    void reset();
    // GL objects of the current context.
    void createGLObjects();
    void releaseGLObjects();
    void draw(const V3F_C4B_C4B_T2F* vertices, int vertexCount, const unsigned short* indices, int indexCount,
              const TwoColorTrianglesCommand* materialCommand);
    void drawAlone(TwoColorTrianglesCommand* command);

    FrameMemory<V3F_C4B_C4B_T2F, TwoColorTrianglesCommand> _memory;

    engine::GLProgram* _program = nullptr;
    engine::GLProgramState* _twoColorProgramState = nullptr;
    GLuint _vertexBufferHandle = 0;
    GLuint _indexBufferHandle = 0;
    std::vector<V3F_C4B_C4B_T2F> _vertexBuffer;
    // World-space copy of a command drawn on its own.
    std::vector<V3F_C4B_C4B_T2F> _aloneVertices;
    std::vector<unsigned short> _indexBuffer;
    int _numVerticesBuffer = 0;
    int _numIndicesBuffer = 0;
    TwoColorTrianglesCommand* _lastCommand = nullptr;
    GLint _positionAttributeLocation = -1;
    GLint _colorAttributeLocation = -1;
    GLint _color2AttributeLocation = -1;
    GLint _texCoordsAttributeLocation = -1;
    size_t _flushCount = 0;
    // Whether the GL objects were attempted since the last director reset.
    bool _glObjectsTried = false;

    engine::EventListenerCustom* _afterDrawListener = nullptr;
    engine::EventListenerCustom* _resetListener = nullptr;
};

} // namespace skeleton
