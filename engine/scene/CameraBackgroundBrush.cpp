/*
 * Prepares the buffers at the start of a camera's pass, either by writing one depth value through
 * a full-viewport quad or by drawing a cube-mapped sky that turns with the camera. Both of these
 * brushes need a current GL context and a built-in program; without them init fails and create
 * returns null. init uploads the fixed geometry and records its layout in a vertex array where
 * supported; otherwise each draw binds the buffers by hand. The depth brush puts back the masks
 * and depth settings it changes, while the sky box leaves its settings in force and notes them in
 * the default state block.
 */
#include "engine/scene/CameraBackgroundBrush.h"

#include "engine/foundation/Configuration.h"
#include "engine/scene/Camera.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCube.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/GLContextQueries.h"

#include <GLES2/gl2ext.h>

#include <cstddef>
#include <new>

namespace engine {

namespace {

// Vertex arrays need both the configuration's consent and the extension functions. The draw
// methods do not ask again: they test _vao, where 0 means that the buffers are bound by hand.
bool supportsVAO() {
    return Configuration::getInstance()->supportsShareableVAO() && glext::hasVertexArrayObjects();
}

GLuint genVertexArray() {
    // Preset to 0 so that a call that yields no name sends the draw methods down the path without
    // a vertex array.
    GLuint name = 0;
    glext::genVertexArrays(1, &name);
    return name;
}

void deleteVertexArray(GLuint* name) {
    if (*name == 0) {
        return;
    }
    if (GLStateCache::getBoundVAO() == *name) {
        // Unbound through the cache first, so that its record does not go on naming a deleted
        // array, whose number GL may hand out again.
        GLStateCache::bindVAO(0);
    }
    glext::deleteVertexArrays(1, name);
    *name = 0;
}

// Mirrors a fixed-function change into the record of what GL has.
RenderState::StateBlock* defaultState() {
    // Can be null, so callers test it before each use.
    return RenderState::StateBlock::_defaultState;
}

} // namespace

// ---------------------------------------------------------------------------
// The plain brush

CameraBackgroundBrush::CameraBackgroundBrush() = default;

CameraBackgroundBrush::~CameraBackgroundBrush() {
    if (_glProgramState) {
        _glProgramState->release();
        _glProgramState = nullptr;
    }
}

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush() {
    auto* brush = new (std::nothrow) CameraBackgroundBrush();
    if (!brush) {
        return nullptr;
    }
    brush->init();
    brush->autorelease();
    return brush;
}

CameraBackgroundBrush* CameraBackgroundBrush::createDepthBrush(float depth) {
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundBrush*
CameraBackgroundBrush::createSkyboxBrush(const std::string& positive_x, const std::string& negative_x,
                                         const std::string& positive_y, const std::string& negative_y,
                                         const std::string& positive_z, const std::string& negative_z) {
    TextureCube* texture =
        TextureCube::create(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z);
    if (!texture) {
        return nullptr;
    }
    Texture2D::TexParams params;
    params.minFilter = GL_LINEAR;
    params.magFilter = GL_LINEAR;
    // Clamping stops filtering at the border of a face from wrapping round to its opposite edge,
    // which would show as seams in the sky.
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    texture->setTexParameters(params);

    CameraBackgroundSkyBoxBrush* brush = CameraBackgroundSkyBoxBrush::create();
    if (!brush) {
        return nullptr;
    }
    // The brush takes its own reference to the texture and releases it in its destructor.
    brush->setTexture(texture);
    return brush;
}

// ---------------------------------------------------------------------------
// The depth brush

CameraBackgroundDepthBrush::CameraBackgroundDepthBrush() = default;

CameraBackgroundDepthBrush::~CameraBackgroundDepthBrush() {
    if (_vertexBuffer) {
        glDeleteBuffers(1, &_vertexBuffer);
        _vertexBuffer = 0;
    }
    if (_indexBuffer) {
        glDeleteBuffers(1, &_indexBuffer);
        _indexBuffer = 0;
    }
    deleteVertexArray(&_vao);
}

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth) {
    auto* brush = new (std::nothrow) CameraBackgroundDepthBrush();
    if (!brush) {
        return nullptr;
    }
    if (!brush->init()) {
        // The brush is not in the autorelease pool yet, so it is deleted directly; its destructor
        // frees whatever init had already made.
        delete brush;
        return nullptr;
    }
    brush->_depth = depth;
    brush->autorelease();
    return brush;
}

bool CameraBackgroundDepthBrush::init() {
    // The brushes build GL objects and need the built-in programs, which can
    // only be had with a context current.
    if (!hasCurrentGLContext()) {
        return false;
    }
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_CAMERA_CLEAR);
    GLProgramState* state = program ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr;
    // Without its program (no GL context, or the built-in failed to build)
    // the brush could not draw anything.
    if (!state) {
        return false;
    }
    // Balanced by the release in the base class destructor.
    state->retain();
    _glProgramState = state;

    // A quad over the whole of clip space; the program puts it at the brush's depth.
    _quad.tl.vertices = Vec3(-1, 1, 0);
    _quad.bl.vertices = Vec3(-1, -1, 0);
    _quad.tr.vertices = Vec3(1, 1, 0);
    _quad.br.vertices = Vec3(1, -1, 0);
    const Color4B black(0, 0, 0, 255);
    // This colour reaches the screen only when _clearColor lets the draw write colour.
    _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = black;
    _quad.tl.texCoords = Tex2F(0, 1);
    _quad.bl.texCoords = Tex2F(0, 0);
    _quad.tr.texCoords = Tex2F(1, 1);
    _quad.br.texCoords = Tex2F(1, 0);

    const bool useVAO = supportsVAO();
    if (useVAO) {
        _vao = genVertexArray();
        // Bound before the buffers are set up, because the vertex array records the index buffer
        // binding and the attribute pointers made from here on.
        GLStateCache::bindVAO(_vao);
    }

    glGenBuffers(1, &_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quad), &_quad, GL_STATIC_DRAW);

    // Two triangles that share corners 1 and 2; the numbers count the vertices in the order they
    // lie in _quad.
    static const GLushort indices[6] = {0, 1, 2, 3, 2, 1};
    glGenBuffers(1, &_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);

    if (useVAO) {
        const GLsizei stride = sizeof(V3F_C4B_T2F);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        // Normalised, so a byte of 255 reaches the shader as 1.0.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
        // The vertex array is unbound before the buffers. In the other order, unbinding the index
        // buffer would erase the binding recorded in the array, and the later draw would have no
        // indices.
        GLStateCache::bindVAO(0);
    }

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void CameraBackgroundDepthBrush::drawBackground(Camera* camera) {
    (void)camera;
    if (!_glProgramState) {
        return;
    }

    // Everything changed here is put back as it was found, so the brush is
    // invisible to the render-state bookkeeping and to stencil users.
    GLboolean oldColorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, oldColorMask);
    GLint oldStencilMask = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &oldStencilMask);
    const GLboolean oldDepthTest = glIsEnabled(GL_DEPTH_TEST);
    GLint oldDepthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &oldDepthFunc);
    GLboolean oldDepthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);

    // All four channels follow _clearColor; when it is false the quad changes depth alone.
    glColorMask(_clearColor, _clearColor, _clearColor, _clearColor);
    // Bars the quad from writing stencil bits, whatever stencil operation is in force.
    glStencilMask(0);
    glDepthMask(GL_TRUE);
    // GL writes depth only while the depth test is enabled, so the test is switched on and made to
    // pass for every fragment. Disabling it instead would leave the old depth values in place.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);

    // Set on every draw, so that each one carries this brush's own depth.
    _glProgramState->setUniformFloat("depth", _depth);
    // The corners are already in clip space, so no transform is wanted.
    _glProgramState->apply(Mat4::IDENTITY);

    if (_vao) {
        GLStateCache::bindVAO(_vao);
        // With an index buffer bound, the null pointer means offset 0 in that buffer.
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        GLStateCache::bindVAO(0);
    } else {
        const GLsizei stride = sizeof(V3F_C4B_T2F);
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        // Without a vertex array nothing remembers the layout, so the attributes are set again for
        // each draw while the vertex buffer is bound.
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        // Left bound, these buffers would make later code that passes client-memory pointers have
        // them read as buffer offsets.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // The test was switched on above, so only a caller that had it off needs a change; the depth
    // mask below works the same way.
    if (!oldDepthTest) {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthFunc(static_cast<GLenum>(oldDepthFunc));
    if (!oldDepthMask) {
        glDepthMask(GL_FALSE);
    }
    glStencilMask(static_cast<GLuint>(oldStencilMask));
    glColorMask(oldColorMask[0], oldColorMask[1], oldColorMask[2], oldColorMask[3]);
}

// ---------------------------------------------------------------------------
// The sky-box brush

CameraBackgroundSkyBoxBrush::CameraBackgroundSkyBoxBrush() = default;

CameraBackgroundSkyBoxBrush::~CameraBackgroundSkyBoxBrush() {
    if (_vertexBuffer) {
        glDeleteBuffers(1, &_vertexBuffer);
        _vertexBuffer = 0;
    }
    if (_indexBuffer) {
        glDeleteBuffers(1, &_indexBuffer);
        _indexBuffer = 0;
    }
    deleteVertexArray(&_vao);
    if (_texture) {
        _texture->release();
        _texture = nullptr;
    }
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create() {
    auto* brush = new (std::nothrow) CameraBackgroundSkyBoxBrush();
    if (!brush) {
        return nullptr;
    }
    if (!brush->init()) {
        // As with the depth brush, a brush that failed init has not been autoreleased and is
        // deleted directly.
        delete brush;
        return nullptr;
    }
    brush->autorelease();
    return brush;
}

bool CameraBackgroundSkyBoxBrush::init() {
    if (!hasCurrentGLContext()) {
        return false;
    }
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_SKYBOX);
    // Made with create, where the depth brush uses getOrCreateWithGLProgram; this state goes on to
    // hold the brush's attribute pointer and cube map.
    GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
    if (!state) {
        return false;
    }
    // The vertices are bare positions, so the stride is one Vec3 and the null pointer stands for
    // offset 0 in the vertex buffer.
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3),
                                  nullptr);
    state->retain();
    _glProgramState = state;

    // Must follow the assignment of _glProgramState, which initBuffer uses without a test when it
    // fills the vertex array.
    initBuffer();
    return true;
}

// Can run again on the same brush: old buffers and the old vertex array are deleted before new
// ones are made.
void CameraBackgroundSkyBoxBrush::initBuffer() {
    if (_vertexBuffer) {
        glDeleteBuffers(1, &_vertexBuffer);
        _vertexBuffer = 0;
    }
    if (_indexBuffer) {
        glDeleteBuffers(1, &_indexBuffer);
        _indexBuffer = 0;
    }
    const bool useVAO = supportsVAO();
    if (useVAO) {
        GLStateCache::bindVAO(0);
        deleteVertexArray(&_vao);
        _vao = genVertexArray();
        GLStateCache::bindVAO(_vao);
    }

    // The corners of the cube around the eye.
    static const Vec3 vertices[8] = {Vec3(1, -1, 1),  Vec3(1, 1, 1),  Vec3(-1, 1, 1),  Vec3(-1, -1, 1),
                                     Vec3(1, -1, -1), Vec3(1, 1, -1), Vec3(-1, 1, -1), Vec3(-1, -1, -1)};
    glGenBuffers(1, &_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);

    // Two triangles per face, wound so that the inside faces the eye.
    static const GLubyte indices[36] = {
        2, 1, 0, 3, 2, 0, // z = 1
        1, 5, 4, 1, 4, 0, // x = 1
        4, 5, 6, 4, 6, 7, // z = -1
        7, 6, 2, 7, 2, 3, // x = -1
        2, 6, 5, 2, 5, 1, // y = 1
        3, 0, 4, 3, 4, 7, // y = -1
    };
    glGenBuffers(1, &_indexBuffer);
    // Recorded in the vertex array when one is bound. Eight corners fit byte indices, and the type
    // must match the GL_UNSIGNED_BYTE passed when drawing.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);

    if (useVAO) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        // Applied while both the vertex array and the vertex buffer are bound, because an
        // attribute pointer captures the buffer bound at the time of the call.
        _glProgramState->applyAttributes(false);
        // Unbound before the index buffer, so that the array keeps its index binding.
        GLStateCache::bindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void CameraBackgroundSkyBoxBrush::setTexture(TextureCube* texture) {
    // Retained before the old one is released, so setting the same texture again cannot destroy
    // it.
    if (texture) {
        texture->retain();
    }
    if (_texture) {
        _texture->release();
    }
    _texture = texture;
    if (_glProgramState) {
        _glProgramState->setUniformTexture("u_Env", _texture);
    }
}

void CameraBackgroundSkyBoxBrush::drawBackground(Camera* camera) {
    if (!_actived || !_glProgramState || !camera) {
        return;
    }

    // Only the camera's turn matters: the sky is infinitely far away.
    Mat4 cameraModelMat = camera->getNodeToWorldTransform();
    // Elements 12 to 14 hold the translation. Clearing them in this local copy leaves the rotation
    // and does not move the camera.
    cameraModelMat.m[12] = 0.0f;
    cameraModelMat.m[13] = 0.0f;
    cameraModelMat.m[14] = 0.0f;

    _glProgramState->setUniformVec4("u_color", Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    _glProgramState->setUniformMat4("u_cameraRot", cameraModelMat);
    _glProgramState->apply(Mat4::IDENTITY);

    // Each GL setting below is also written to the state block. Otherwise its record would differ
    // from GL, and a later change could be skipped as already made.
    RenderState::StateBlock* state = defaultState();
    glEnable(GL_DEPTH_TEST);
    if (state) {
        state->setDepthTest(true);
    }
    glDepthMask(GL_TRUE);
    if (state) {
        state->setDepthWrite(true);
    }
    // Every fragment passes and depth is written, so the sky replaces old colour and depth alike
    // and can serve as the pass's clear.
    glDepthFunc(GL_ALWAYS);
    if (state) {
        state->setDepthFunction(GL_ALWAYS);
    }
    glEnable(GL_CULL_FACE);
    if (state) {
        state->setCullFace(true);
    }
    // The triangles face inwards: corners 2, 1, 0 of the z = 1 face give a normal along negative
    // z, towards the centre. Seen from inside the cube they are front faces and survive the
    // culling.
    glCullFace(GL_BACK);
    if (state) {
        state->setCullFaceSide(GL_BACK);
    }
    // The sky must overwrite what is there, not mix with it.
    glDisable(GL_BLEND);
    if (state) {
        state->setBlend(false);
    }

    if (_vao) {
        GLStateCache::bindVAO(_vao);
    } else {
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION);
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3),
                              nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }

    // Six faces of two triangles, three indices each, make 36.
    glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_BYTE, nullptr);

    // The clean-up mirrors the set-up: the vertex array carries its own buffer bindings, while the
    // other path has to unbind both buffers itself.
    if (_vao) {
        GLStateCache::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // A brush may clear without a director (drawing off-screen): then no
    // statistics are kept.
    if (hasEngineServices()) {
        Renderer* renderer = services().renderer;
        renderer->addDrawCalls(1);
        // Counts the 8 distinct corners, not the 36 indices.
        renderer->addDrawnVertices(8);
    }
}

} // namespace engine
