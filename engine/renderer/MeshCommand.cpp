/*
 * Draws an indexed mesh in one of two modes, chosen by whether a material is set. A material
 * command loops over the passes of its current technique, and each pass binds and undoes its own
 * state. A command without a material applies its program state, texture and state block itself.
 * In a batch, preBatchDraw sets up the vertices, batchDraw draws and postBatchDraw undoes the
 * set-up; execute does its own set-up and draws alone. Both ways end in drawElements, which also
 * does the counting.
 */
#include "engine/renderer/MeshCommand.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/EngineServices.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstring>

namespace engine {

MeshCommand::MeshCommand() {
    _type = Type::MESH_COMMAND;
}

MeshCommand::~MeshCommand() {
    releaseVAO();
}

void MeshCommand::init(float globalZOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv,
                       uint32_t flags) {
    RenderCommand::init(globalZOrder, mv, flags);
    _globalOrder = globalZOrder;
    _material = material;
    // A command can be initialised again in the other mode, so the fields of the state-block form
    // are cleared here.
    _glProgramState = nullptr;
    _stateBlock = nullptr;
    _textureID = 0;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
    _is3D = true;
}

void MeshCommand::init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
                       RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv,
                       uint32_t flags) {
    // This must come first: it sets the texture, program state and state block to nothing, and
    // would wipe them if it ran after the assignments below.
    init(globalZOrder, nullptr, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, mv, flags);
    _textureID = textureID;
    _glProgramState = glProgramState;
    _stateBlock = stateBlock;
}

void MeshCommand::genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                                const BlendFunc& blend) {
    // Seven 32-bit words; the program state's address takes words 1 and 2.
    unsigned char block[28];
    const uint32_t texture = texID;
    // Widened to 64 bits so that the layout is the same with 32-bit pointers, whose upper four
    // bytes are then zero.
    const uint64_t programState = reinterpret_cast<uintptr_t>(glProgramState);
    const uint32_t vertices = vertexBuffer;
    const uint32_t indices = indexBuffer;
    const uint32_t src = blend.src;
    const uint32_t dst = blend.dst;
    // The copies cover 4 + 8 + 4 + 4 + 4 + 4 = 28 bytes, so the hash reads no uninitialised byte.
    std::memcpy(block, &texture, 4);
    std::memcpy(block + 4, &programState, 8);
    std::memcpy(block + 12, &vertices, 4);
    std::memcpy(block + 16, &indices, 4);
    std::memcpy(block + 20, &src, 4);
    std::memcpy(block + 24, &dst, 4);
    _materialID = XXH32(block, sizeof block, 0);
}

bool MeshCommand::isDrawable() {
    const char* missing = nullptr;
    // A material decides the mode alone: the program state and state block are not looked at when
    // one is set.
    if (_material) {
        if (!_material->getTechnique()) {
            missing = "its material has no current technique";
        }
    } else if (!_glProgramState || !_stateBlock) {
        missing = "it has neither a material nor both a program state and a state block";
    }
    if (!missing) {
        return true;
    }
    // Owners queue the command every frame: one line says it.
    if (!_reportedUndrawable) {
        _reportedUndrawable = true;
        log("MeshCommand: not drawn: %s", missing);
    }
    return false;
}

void MeshCommand::preBatchDraw() {
    // Each pass binds its own attributes.
    if (_material || !isDrawable()) {
        return;
    }
    // The vertex array object is built at the first batch that needs it and kept for later frames.
    if (_vao == 0 && glext::vertexArraysInUse()) {
        buildVAO();
    }
    if (_vao != 0) {
        GLStateCache::bindVAO(_vao);
        return;
    }
    // The vertex buffer has to be bound before the attributes are applied, because GL attribute
    // pointers refer to the array buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    _glProgramState->applyAttributes(true);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
}

void MeshCommand::batchDraw() {
    batchDraw(*services().renderer);
}

void MeshCommand::batchDraw(Renderer& renderer) {
    if (!isDrawable()) {
        return;
    }
    if (_material) {
        drawPasses(renderer);
        return;
    }
    // The user uniforms wait for execute: a run shares the first command's set-up.
    _glProgramState->applyGLProgram(_mv);
    GLStateCache::bindTexture2D(_textureID);
    // The state block and the model-view matrix are not part of the material id, so each command
    // of a run applies its own.
    _stateBlock->bind();
    drawElements(renderer);
}

void MeshCommand::postBatchDraw() {
    if (_material) {
        return;
    }
    // This undoes the branch preBatchDraw took, which depends on _vao, so both calls belong on the
    // same command.
    if (_vao != 0) {
        GLStateCache::bindVAO(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    RenderState::StateBlock::restore(0);
}

void MeshCommand::execute() {
    execute(*services().renderer);
}

void MeshCommand::execute(Renderer& renderer) {
    if (!isDrawable()) {
        return;
    }
    // The index buffer binding below must not land in some other object.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    if (_material) {
        drawPasses(renderer);
    } else {
        // Nothing is shared with other commands here, so the whole program state is applied, user
        // uniforms included.
        _glProgramState->apply(_mv);
        GLStateCache::bindTexture2D(_textureID);
        _stateBlock->bind();
        drawElements(renderer);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void MeshCommand::drawPasses(Renderer& renderer) {
    for (Pass* pass : _material->getTechnique()->getPasses()) {
        // A pass that fails to bind is skipped without an unbind, since it has bound nothing; the
        // remaining passes still draw.
        if (pass->bind(_mv, true)) {
            drawElements(renderer);
            pass->unbind();
        }
    }
}

void MeshCommand::drawElements(Renderer& renderer) {
    if (_indexCount <= 0) {
        return;
    }
    // The null pointer is byte offset 0 in the bound element buffer, so drawing starts at the
    // first index. Without a bound buffer GL would take it as a client memory address.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    renderer.addDrawCalls(1);
    // Indices are counted, not distinct vertices: a quad of 4 vertices and 6 indices adds 6, and
    // drawn by two passes it adds 12 and two draw calls.
    renderer.addDrawnVertices(static_cast<size_t>(_indexCount));
}

void MeshCommand::buildVAO() {
    // Any earlier object is deleted first, as genVertexArrays overwrites its name in _vao.
    releaseVAO();
    glext::genVertexArrays(1, &_vao);
    GLStateCache::bindVAO(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    GLStateCache::enableVertexAttribsOfBoundVAO(_glProgramState->getVertexAttribsFlags());
    _glProgramState->applyAttributes(false);
    // The element buffer binding is stored in the bound vertex array object, so preBatchDraw later
    // needs only to bind that object.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The object is unbound before the buffers; the other way round, clearing the element buffer
    // would be recorded in it.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    if (_vao != 0) {
        glext::deleteVertexArrays(1, &_vao);
        _vao = 0;
        // GL falls back to object 0 when the bound one is deleted, and this call brings the state
        // cache to the same value.
        GLStateCache::bindVAO(0);
    }
}

} // namespace engine
