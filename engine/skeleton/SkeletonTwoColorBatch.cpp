/*
 * Draws skeleton triangles that carry a light and a dark colour, merging consecutive commands of
 * the same material into one draw call. While nodes are visited, callers take frame memory and
 * queue commands; later the renderer runs each command's callback, which passes it to batch. There
 * the vertices are transformed on the CPU and staged until the material changes, the buffers fill
 * up or a command asks for a flush. The singleton also owns the shader program and the GL buffers,
 * which it drops and rebuilds across a director reset.
 */
#include "engine/skeleton/SkeletonTwoColorBatch.h"

#include "engine/skeleton/BatchSupport.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/EngineServices.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstddef>
#include <cstring>

namespace skeleton {

namespace {

// Positions arrive in world space: only the projection is applied.
const char* const kTwoColorVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec4 a_color2;
attribute vec2 a_texCoords;

varying lowp vec4 v_light;
varying lowp vec4 v_dark;
varying mediump vec2 v_texCoord;

void main()
{
    v_light = a_color;
    v_dark = a_color2;
    v_texCoord = a_texCoords;
    gl_Position = ENG_PMatrix * a_position;
}
)";

// The texel's dark parts take on the dark colour, its light parts the light one.
const char* const kTwoColorFragmentShader = R"(
varying lowp vec4 v_light;
varying lowp vec4 v_dark;
varying mediump vec2 v_texCoord;

void main()
{
    vec4 texel = texture2D(ENG_Texture0, v_texCoord);
    float alpha = texel.a * v_light.a;
    gl_FragColor.a = alpha;
    gl_FragColor.rgb = (1.0 - texel.rgb) * v_dark.rgb * alpha + texel.rgb * v_light.rgb;
}
)";

constexpr GLsizei kStride = sizeof(V3F_C4B_C4B_T2F);

SkeletonTwoColorBatch* s_instance = nullptr;

} // namespace

// --- TwoColorTrianglesCommand -------------------------------------------

TwoColorTrianglesCommand::TwoColorTrianglesCommand() {
    // The callback captures this, so a command has to stay at its address for as long as it is
    // queued.
    drawCallback = [this] { SkeletonTwoColorBatch::getInstance()->batch(this); };
}

void TwoColorTrianglesCommand::init(float globalOrder, GLuint textureID, engine::GLProgramState* glProgramState,
                                    engine::BlendFunc blendType, const Triangles& triangles,
                                    const engine::Mat4& mv, uint32_t flags) {
    CustomCommand::init(globalOrder, mv, flags);
    // Copies the pointers and counts, not the vertices, so the arrays must stay valid until the
    // command is drawn.
    _triangles = triangles;
    if (_triangles.vertCount < 0) {
        _triangles.vertCount = 0;
    }
    if (_triangles.indexCount < 0) {
        _triangles.indexCount = 0;
    }
    // Drops a trailing incomplete triangle, 8 indices becoming 6. Otherwise the leftovers would
    // join up with the next command's indices in the shared staging buffer.
    _triangles.indexCount -= _triangles.indexCount % 3;
    _mv = mv;
    engine::GLProgram* program = glProgramState ? glProgramState->getGLProgram() : nullptr;
    // Pooled commands are reused and often meet the same material again, in which case the id is
    // kept. The program is compared separately because the same state object may have come to hold
    // another one.
    if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState ||
        _glProgram != program) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        _glProgram = program;
        generateMaterialID();
    }
}

void TwoColorTrianglesCommand::generateMaterialID() {
    // A program state with uniforms of its own is drawn alone.
    if (_glProgramState && _glProgramState->getUniformCount() > 0) {
        // The skip flag is what keeps this command apart, not the id: 0 is also a possible hash,
        // so batch checks both.
        _materialID = 0;
        setSkipBatching(true);
        return;
    }
    setSkipBatching(false);
    // Hashed rather than added up, so that no two materials share an id by chance of their numbers.
    uint32_t block[4] = {_glProgram ? _glProgram->getProgram() : 0u, _textureID, _blendType.src, _blendType.dst};
    // Four 32-bit values leave no padding in the block, so equal materials hash equal bytes.
    _materialID = XXH32(block, sizeof block, 0);
}

void TwoColorTrianglesCommand::useMaterial() const {
    engine::GLStateCache::bindTexture2D(_textureID);
    engine::GLStateCache::setBlendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) {
        _glProgramState->apply(_mv);
    }
}

// --- SkeletonTwoColorBatch ----------------------------------------------

SkeletonTwoColorBatch* SkeletonTwoColorBatch::getInstance() {
    if (!s_instance) {
        s_instance = new SkeletonTwoColorBatch();
    }
    s_instance->attach();
    return s_instance;
}

SkeletonTwoColorBatch::SkeletonTwoColorBatch() : _memory(kInitialCommands) {}

SkeletonTwoColorBatch::~SkeletonTwoColorBatch() {
    detachFrameListeners(&_afterDrawListener, &_resetListener);
    releaseGLObjects();
}

// Two separate steps: listeners are registered when there are none, and GL objects are created
// once per context. The tried flag is set before the attempt, so a shader that fails to build is
// not compiled again on every draw.
void SkeletonTwoColorBatch::attach() {
    if (!_afterDrawListener) {
        attachFrameListeners(&_afterDrawListener, &_resetListener, [this] { reset(); },
                             [this] {
                                 // The next director may come with another GL context.
                                 reset();
                                 releaseGLObjects();
                                 // Lets the next getInstance call build the GL objects anew.
                                 _glObjectsTried = false;
                             });
    }
    if (!_glObjectsTried) {
        _glObjectsTried = true;
        createGLObjects();
    }
}

// _lastCommand points into the command pool and the counts describe staged data from this frame,
// so all of them are cleared together with the memory.
void SkeletonTwoColorBatch::reset() {
    _memory.reset();
    _numVerticesBuffer = 0;
    _numIndicesBuffer = 0;
    _lastCommand = nullptr;
}

// If the program cannot be built, the state stays null and the buffer handles stay 0. draw checks
// for these before it issues any GL call.
void SkeletonTwoColorBatch::createGLObjects() {
    _program = engine::GLProgram::createWithByteArrays(kTwoColorVertexShader, kTwoColorFragmentShader);
    if (!_program) {
        return;
    }
    // The references taken on the program and its state are given back in releaseGLObjects.
    _program->retain();
    _twoColorProgramState = engine::GLProgramState::getOrCreateWithGLProgram(_program);
    if (_twoColorProgramState) {
        _twoColorProgramState->retain();
    }
    _positionAttributeLocation = _program->getAttribLocation("a_position");
    _colorAttributeLocation = _program->getAttribLocation("a_color");
    _color2AttributeLocation = _program->getAttribLocation("a_color2");
    _texCoordsAttributeLocation = _program->getAttribLocation("a_texCoords");
    glGenBuffers(1, &_vertexBufferHandle);
    glGenBuffers(1, &_indexBufferHandle);
}

// Handles and pointers are cleared as they are released, so a second call, such as the
// destructor's after a director reset, finds nothing left to do.
void SkeletonTwoColorBatch::releaseGLObjects() {
    if (_vertexBufferHandle) {
        glDeleteBuffers(1, &_vertexBufferHandle);
        _vertexBufferHandle = 0;
    }
    if (_indexBufferHandle) {
        glDeleteBuffers(1, &_indexBufferHandle);
        _indexBufferHandle = 0;
    }
    if (_twoColorProgramState) {
        _twoColorProgramState->release();
        _twoColorProgramState = nullptr;
    }
    if (_program) {
        _program->release();
        _program = nullptr;
    }
}

V3F_C4B_C4B_T2F* SkeletonTwoColorBatch::allocateVertices(uint32_t numVertices) {
    return _memory.allocateVertices(numVertices);
}

void SkeletonTwoColorBatch::deallocateVertices(uint32_t numVertices) {
    _memory.deallocateVertices(numVertices);
}

unsigned short* SkeletonTwoColorBatch::allocateIndices(uint32_t numIndices) {
    return _memory.allocateIndices(numIndices);
}

TwoColorTrianglesCommand* SkeletonTwoColorBatch::addCommand(engine::Renderer* renderer, float globalOrder,
                                                            GLuint textureID, engine::GLProgramState* glProgramState,
                                                            engine::BlendFunc blendType,
                                                            const TwoColorTrianglesCommand::Triangles& triangles,
                                                            const engine::Mat4& mv, uint32_t flags) {
    TwoColorTrianglesCommand* command = _memory.nextCommand();
    command->init(globalOrder, textureID, glProgramState, blendType, triangles, mv, flags);
    // A pooled command may still carry the flag from an earlier use, and init does not touch it.
    // SkeletonRenderer::draw sets it again where needed, after this call.
    command->setForceFlush(false);
    if (renderer) {
        renderer->addCommand(command);
    }
    return command;
}

// Stages one command, first flushing whatever cannot share a draw call with it. Commands arrive in
// drawing order, so staged triangles always go out before anything newer. While _lastCommand is
// null nothing is staged.
void SkeletonTwoColorBatch::batch(TwoColorTrianglesCommand* command) {
    const int vertexCount = command->_triangles.vertCount;
    const int indexCount = command->_triangles.indexCount;
    // Too big for the staging buffers. What is staged is drawn first to keep the order, then this
    // command goes out by itself and leaves nothing for a later one to join.
    if (vertexCount >= kMaxStaged || indexCount >= kMaxStaged) {
        flush(_lastCommand);
        drawAlone(command);
        _lastCommand = nullptr;
        return;
    }
    // Staged indices are unsigned short, so kMaxStaged must not exceed 65536, or the rebased
    // values below would wrap.
    if (_numVerticesBuffer + vertexCount >= kMaxStaged || _numIndicesBuffer + indexCount >= kMaxStaged) {
        flush(_lastCommand);
    }
    // The staged triangles are drawn with the previous command's material, not the new one. If the
    // check above has just flushed, this flush finds no indices and draws nothing.
    if (_lastCommand && (_lastCommand->_materialID != command->_materialID || _lastCommand->isSkipBatching() ||
                         command->isSkipBatching())) {
        flush(_lastCommand);
    }

    // The staging buffers take their memory with the first two-colour
    // command drawn: most processes draw none.
    if (_vertexBuffer.empty()) {
        _vertexBuffer.resize(kMaxStaged);
        _indexBuffer.resize(kMaxStaged);
    }
    V3F_C4B_C4B_T2F* staged = _vertexBuffer.data() + _numVerticesBuffer;
    std::memcpy(staged, command->_triangles.verts, sizeof(V3F_C4B_C4B_T2F) * static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        // Applying each command's own matrix here is what lets commands with different transforms
        // share one draw call. The staged copy is changed, not the frame memory.
        command->_mv.transformPoint(&staged[i].position);
    }
    unsigned short* indices = _indexBuffer.data() + _numIndicesBuffer;
    for (int i = 0; i < indexCount; ++i) {
        // Indices count from the command's own first vertex and are shifted by the vertices
        // already staged: with 4 in the buffer, 0, 1, 2 become 4, 5, 6. The counters must
        // therefore be advanced after this loop.
        indices[i] = static_cast<unsigned short>(command->_triangles.indices[i] + _numVerticesBuffer);
    }
    _numVerticesBuffer += vertexCount;
    _numIndicesBuffer += indexCount;

    // Without a flush the triangles wait for a later batch call, which is why a node's last
    // command carries the force flag unless its sibling continues the batch.
    if (command->_forceFlush || command->isSkipBatching()) {
        flush(command);
    }
    _lastCommand = command;
}

// A null command means nothing has been staged, so returning early loses nothing. The counts go
// back to zero even if draw could not draw.
void SkeletonTwoColorBatch::flush(TwoColorTrianglesCommand* materialCommand) {
    if (!materialCommand) {
        return;
    }
    if (_numIndicesBuffer > 0) {
        draw(_vertexBuffer.data(), _numVerticesBuffer, _indexBuffer.data(), _numIndicesBuffer, materialCommand);
    }
    _numVerticesBuffer = 0;
    _numIndicesBuffer = 0;
}

void SkeletonTwoColorBatch::drawAlone(TwoColorTrianglesCommand* command) {
    const int vertexCount = command->_triangles.vertCount;
    if (vertexCount <= 0 || command->_triangles.indexCount <= 0) {
        return;
    }
    // The buffer grows to the largest such command and is kept for reuse. Indices need no
    // shifting, as the vertices start at 0.
    if (_aloneVertices.size() < static_cast<size_t>(vertexCount)) {
        _aloneVertices.resize(static_cast<size_t>(vertexCount));
    }
    std::memcpy(_aloneVertices.data(), command->_triangles.verts,
                sizeof(V3F_C4B_C4B_T2F) * static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        command->_mv.transformPoint(&_aloneVertices[static_cast<size_t>(i)].position);
    }
    draw(_aloneVertices.data(), vertexCount, command->_triangles.indices, command->_triangles.indexCount, command);
}

void SkeletonTwoColorBatch::draw(const V3F_C4B_C4B_T2F* vertices, int vertexCount, const unsigned short* indices,
                                 int indexCount, const TwoColorTrianglesCommand* materialCommand) {
    if (!_vertexBufferHandle || !_indexBufferHandle || !materialCommand->_glProgramState) {
        return;
    }
    materialCommand->useMaterial();

    const GLint locations[4] = {_positionAttributeLocation, _colorAttributeLocation, _color2AttributeLocation,
                                _texCoordsAttributeLocation};
    uint32_t enabled = 0;
    for (GLint location : locations) {
        // A location is -1 when the program has no such active attribute, and shifting by a
        // negative amount would be undefined.
        if (location >= 0 && location < engine::GLStateCache::kMaxVertexAttribs) {
            enabled |= 1u << location;
        }
    }
    engine::GLStateCache::enableVertexAttribs(enabled);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBufferHandle);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kStride) * vertexCount, vertices, GL_DYNAMIC_DRAW);
    struct Attribute {
        GLint location;
        GLint size;
        GLenum type;
        GLboolean normalized;
        size_t offset;
    };
    // Normalized bytes reach the shader as 0.0 to 1.0, 255 becoming 1.0. The offsets are relative
    // to the buffer bound to GL_ARRAY_BUFFER, so that binding has to come before the pointer
    // calls.
    const Attribute attributes[4] = {
        {_positionAttributeLocation, 3, GL_FLOAT, GL_FALSE, offsetof(V3F_C4B_C4B_T2F, position)},
        {_colorAttributeLocation, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(V3F_C4B_C4B_T2F, color)},
        {_color2AttributeLocation, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(V3F_C4B_C4B_T2F, color2)},
        {_texCoordsAttributeLocation, 2, GL_FLOAT, GL_FALSE, offsetof(V3F_C4B_C4B_T2F, texCoords)},
    };
    for (const Attribute& attribute : attributes) {
        if (attribute.location >= 0) {
            glVertexAttribPointer(static_cast<GLuint>(attribute.location), attribute.size, attribute.type,
                                  attribute.normalized, kStride, reinterpret_cast<const void*>(attribute.offset));
        }
    }

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBufferHandle);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short)) * indexCount, indices,
                 GL_STATIC_DRAW);
    // The null pointer is offset 0 in the bound index buffer.
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    // Unbound again so that later code passing client memory does not have its pointers taken as
    // buffer offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    ++_flushCount;
    engine::Renderer* renderer = engine::services().renderer;
    renderer->addDrawCalls(1);
    // Counts indices rather than distinct vertices: a quad of two triangles adds 6, not 4.
    renderer->addDrawnVertices(static_cast<size_t>(indexCount));
}

} // namespace skeleton
