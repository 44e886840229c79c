/*
 * Builds the GL state and vertex data with which scripted particles are drawn, one mesh command
 * per renderer. Set-up picks a program and makes the command; the GL buffers wait until the first
 * frame that has particles. Each frame the billboard renderer derives quad axes from the camera or
 * the particles, fills the CPU arrays, trims them to what it wrote and submits them. Submission
 * clamps the counts, uploads the arrays and queues the command. A part that could not be made
 * stays null, and the draw is then skipped.
 */
#include "engine/scripted-particles/PSRender.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/scene/Camera.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>

namespace engine {

namespace {

// The visit flag that draws a command with the camera's depth.
constexpr uint32_t kRenderAs3D = 8;

Vec3 cross(const Vec3& a, const Vec3& b) {
    Vec3 product;
    Vec3::cross(a, b, &product);
    return product;
}

// Takes its argument by value, so normalising a particle's direction or a shared vector here
// leaves the stored one unchanged.
Vec3 unit(Vec3 v) {
    v.normalize();
    return v;
}

// The quad's offset from the particle position, in half sizes, per origin.
void originOffsets(PSParticle3DQuadRender::BillboardOrigin origin, float* ox, float* oy) {
    // The rows follow the numeric order of BillboardOrigin, so the two must change together. For
    // TOP_LEFT the row (1, -1) moves the quad half a width right and half a height down, which
    // puts its top left corner on the particle position.
    static const float kOffsets[9][2] = {{1, -1}, {0, -1}, {-1, -1}, {1, 0}, {0, 0},
                                         {-1, 0}, {1, 1},  {0, 1},   {-1, 1}};
    const int index = static_cast<int>(origin);
    // A value outside the enum falls back to row 0, TOP_LEFT, instead of reading past the table.
    const int row = index >= 1 && index <= 8 ? index : 0;
    *ox = kOffsets[row][0];
    *oy = kOffsets[row][1];
}

} // namespace

// ---------------------------------------------------------------------------
// Drawing parts shared with the billboard chains

GLProgramState* createParticleProgramState(const std::string& textureFile, Texture2D** texture) {
    // The colour program is the starting choice and is replaced once a texture has loaded, so an
    // empty name or a failed load still gives a drawable state.
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* program = programs->getGLProgram(GLProgram::SHADER_3D_PARTICLE_COLOR);
    *texture = nullptr;
    if (!textureFile.empty()) {
        const EngineServices& engine = services();
        assert(engine.textureCache && "the director publishes its texture cache");
        *texture = engine.textureCache->addImage(textureFile);
        if (*texture) {
            program = programs->getGLProgram(GLProgram::SHADER_3D_PARTICLE_TEXTURE);
        }
    }
    GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
    if (state) {
        // With a vertex buffer bound, GL reads the attribute pointer as a byte offset into it,
        // hence the cast. Position starts at byte 0, uv at 12 and color at 20, with 36 bytes from
        // one vertex to the next; a change to ParticleVertex has to keep the component counts
        // below in line.
        auto offset = [](size_t bytes) { return reinterpret_cast<GLvoid*>(bytes); };
        const auto stride = static_cast<GLsizei>(sizeof(ParticleVertex));
        state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, stride,
                                      offset(offsetof(ParticleVertex, position)));
        state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(ParticleVertex, uv)));
        state->setVertexAttribPointer("a_color", 4, GL_FLOAT, GL_FALSE, stride, offset(offsetof(ParticleVertex, color)));
    }
    return state;
}

MeshCommand* newParticleMeshCommand() {
    auto* command = new (std::nothrow) MeshCommand();
    if (command) {
        command->setTransparent(true);
        command->setSkipBatching(true);
    }
    return command;
}

void queueParticleMesh(Renderer* renderer, const ParticleMeshDraw& draw, const std::vector<ParticleVertex>& vertices,
                       size_t vertexCount, const std::vector<uint16_t>& indices, size_t indexCount,
                       const Mat4& transform, const BlendFunc& blend) {
    // An incomplete set of parts or an empty mesh draws nothing and touches no buffer. Both counts
    // must fit the arrays as well as the GL buffers, since neither is checked here; submit clamps
    // them to the arrays.
    if (vertexCount == 0 || indexCount == 0 || !draw.command || !draw.programState || !draw.vertexBuffer ||
        !draw.indexBuffer || !draw.stateBlock) {
        return;
    }
    draw.vertexBuffer->updateVertices(vertices.data(), static_cast<int>(vertexCount), 0);
    draw.indexBuffer->updateIndices(indices.data(), static_cast<int>(indexCount), 0);
    draw.stateBlock->setBlendFunc(blend);
    const GLuint textureID = draw.texture ? draw.texture->getName() : 0;
    draw.command->init(0.0f, textureID, draw.programState, draw.stateBlock, draw.vertexBuffer->getVBO(),
                       draw.indexBuffer->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
                       static_cast<ssize_t>(indexCount), transform, kRenderAs3D);
    // Set again after init, so that both flags hold for this draw whatever init leaves in them.
    draw.command->setTransparent(true);
    draw.command->setSkipBatching(true);
    draw.programState->setUniformVec4("u_color", Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    renderer->addCommand(draw.command);
}

// ---------------------------------------------------------------------------
// Base

void PSRender::copyAttributesTo(PSRender* render) const {
    Particle3DRender::copyAttributesTo(render);
    if (render) {
        render->_typeName = _typeName;
    }
}

// ---------------------------------------------------------------------------
// Renderers with their own vertices

PSParticle3DEntityRender::PSParticle3DEntityRender() {
    // The block is retained here and released in the destructor. Its culling and depth values last
    // until setUpGraphics replaces them, while blending is not touched there and stays on.
    _drawStateBlock = RenderState::StateBlock::create();
    if (_drawStateBlock) {
        _drawStateBlock->retain();
        _drawStateBlock->setCullFace(false);
        _drawStateBlock->setCullFaceSide(GL_BACK);
        _drawStateBlock->setDepthTest(false);
        _drawStateBlock->setDepthWrite(false);
        _drawStateBlock->setBlend(true);
    }
}

PSParticle3DEntityRender::~PSParticle3DEntityRender() {
    delete _meshCommand;
    // The texture is not in this list because the class takes no reference of its own to it. The
    // mesh command comes from plain new and is therefore deleted, not released.
    for (Ref* owned : std::initializer_list<Ref*>{_drawStateBlock, _glProgramState, _vertexBuffer, _indexBuffer}) {
        if (owned) {
            owned->release();
        }
    }
}

// Renews the program state, the command and the drawing state. The GL buffers and the CPU arrays
// stay as they are.
void PSParticle3DEntityRender::reset() {
    setUpGraphics(_textureFile);
}

// The old command is destroyed here, so this must not run while that command is still queued for
// drawing. _texture is rewritten along with the program state and becomes null when no texture
// loads.
bool PSParticle3DEntityRender::setUpGraphics(const std::string& textureFile) {
    replaceRetained(_glProgramState, createParticleProgramState(textureFile, &_texture));
    delete _meshCommand;
    _meshCommand = newParticleMeshCommand();
    if (_drawStateBlock) {
        _drawStateBlock->setDepthTest(_depthTest);
        _drawStateBlock->setDepthWrite(_depthWrite);
        _drawStateBlock->setCullFaceSide(GL_BACK);
        // Culling is switched on for every kind of renderer, so a billboard type that needs it off
        // has to be set after this call.
        _drawStateBlock->setCullFace(true);
    }
    return true;
}

// The quota counts only when a buffer is made: 100 particles give room for 400 vertices and 600
// indices. An existing buffer is kept at its size even when a later call passes another quota.
bool PSParticle3DEntityRender::ensureBuffers(unsigned int quota) {
    if (!_vertexBuffer) {
        replaceRetained(_vertexBuffer, VertexBuffer::create(sizeof(ParticleVertex), static_cast<int>(4 * quota),
                                                            GL_STATIC_DRAW));
        if (!_vertexBuffer) {
            return false;
        }
    }
    if (!_indexBuffer) {
        replaceRetained(_indexBuffer,
                        IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, static_cast<int>(6 * quota),
                                            GL_STATIC_DRAW));
        if (!_indexBuffer) {
            return false;
        }
    }
    return true;
}

bool PSParticle3DEntityRender::ensureSizedBuffers(size_t vertexCount, size_t indexCount, bool* indexBufferMade) {
    *indexBufferMade = false;
    if (!_vertexBuffer) {
        replaceRetained(_vertexBuffer,
                        VertexBuffer::create(sizeof(ParticleVertex), static_cast<int>(vertexCount), GL_STATIC_DRAW));
        if (!_vertexBuffer) {
            return false;
        }
        // The array is sized only once its GL buffer exists. Its length then equals the buffer's,
        // and the clamp in submit keeps uploads within both.
        _vertices.resize(vertexCount);
    }
    if (!_indexBuffer) {
        replaceRetained(_indexBuffer, IndexBuffer::create(IndexBuffer::IndexType::SHORT_16,
                                                          static_cast<int>(indexCount), GL_STATIC_DRAW));
        if (!_indexBuffer) {
            return false;
        }
        // The new indices are all zero, so the caller has to fill them when *indexBufferMade comes
        // back true.
        _indices.resize(indexCount);
        *indexBufferMade = true;
    }
    return true;
}

void PSParticle3DEntityRender::submit(Renderer* renderer, const Mat4& transform, const BlendFunc& blend,
                                      size_t vertexCount, size_t indexCount) {
    ParticleMeshDraw draw;
    draw.command = _meshCommand;
    draw.programState = _glProgramState;
    draw.stateBlock = _drawStateBlock;
    draw.texture = _texture;
    draw.vertexBuffer = _vertexBuffer;
    draw.indexBuffer = _indexBuffer;
    // The default counts of SIZE_MAX shrink here to the array lengths, and a count that is too
    // large cannot read past an array.
    queueParticleMesh(renderer, draw, _vertices, std::min(vertexCount, _vertices.size()), _indices,
                      std::min(indexCount, _indices.size()), transform, blend);
}

// ---------------------------------------------------------------------------
// Billboards

PSParticle3DQuadRender* PSParticle3DQuadRender::create(const std::string& texFile) {
    return autoreleasedIfInitialised(new (std::nothrow) PSParticle3DQuadRender(),
                                     [&texFile](PSParticle3DQuadRender* render) {
                                         // A texture that fails to load does not make creation
                                         // fail: the renderer then draws with the colour program.
                                         // The name is kept so that reset can try the same file
                                         // again.
                                         render->setUpGraphics(texFile);
                                         render->_textureFile = texFile;
                                         return true;
                                     });
}

PSParticle3DQuadRender* PSParticle3DQuadRender::clone() {
    // The copy gets its own program state and mesh command from create. Buffers and vertices are
    // not copied; it makes its own when it first renders particles.
    PSParticle3DQuadRender* copy = create(_textureFile);
    if (!copy) {
        return nullptr;
    }
    copyAttributesTo(copy);
    // The type is copied as a value: the copy's culling stays as its set-up left it.
    copy->_billboardType = _billboardType;
    copy->_origin = _origin;
    copy->_rotationType = _rotationType;
    copy->_commonDirection = _commonDirection;
    copy->_commonUpVector = _commonUpVector;
    copy->_textureCoordsRows = _textureCoordsRows;
    copy->_textureCoordsColumns = _textureCoordsColumns;
    copy->_rowStep = _rowStep;
    copy->_columnStep = _columnStep;
    return copy;
}

void PSParticle3DQuadRender::setBillboardType(BillboardType type) {
    _billboardType = type;
    if (_drawStateBlock) {
        // A perpendicular quad keeps its plane wherever the camera goes, so it can be seen from
        // behind and needs both sides drawn. The other types are built from the camera's axes.
        _drawStateBlock->setCullFace(type != BillboardType::PERPENDICULAR_COMMON &&
                                     type != BillboardType::PERPENDICULAR_SELF);
    }
}

void PSParticle3DQuadRender::setTextureCoordsRows(unsigned short rows) {
    _textureCoordsRows = std::max<unsigned short>(rows, 1);
    // The step is stored beside the count and must change with it, as computeTextureCell uses
    // both: 4 rows give a step of 0.25.
    _rowStep = 1.0f / static_cast<float>(_textureCoordsRows);
}

void PSParticle3DQuadRender::setTextureCoordsColumns(unsigned short columns) {
    _textureCoordsColumns = std::max<unsigned short>(columns, 1);
    _columnStep = 1.0f / static_cast<float>(_textureCoordsColumns);
}

void PSParticle3DQuadRender::computeTextureCell(PSParticle3D* particle) const {
    // With a single cell the particle keeps the texture coordinates it already has.
    if (_textureCoordsRows == 1 && _textureCoordsColumns == 1) {
        return;
    }
    // Cells are numbered along the rows, and row 0 takes the highest v. With 2 rows and 4 columns,
    // index 5 is row 1, column 1; flipped is 0, so the cell runs from (0.25, 0) to (0.5, 0.5). The
    // index must be below rows times columns, because flipped is unsigned and would wrap.
    const unsigned int index = particle->textureCoordIndex;
    const unsigned int row = index / _textureCoordsColumns;
    const unsigned int column = index - row * _textureCoordsColumns;
    const auto flipped = static_cast<uint16_t>(_textureCoordsRows - row - 1);
    particle->lowerLeftUV = Vec2(_columnStep * static_cast<float>(column), _rowStep * static_cast<float>(flipped));
    particle->upperRightUV = Vec2(particle->lowerLeftUV.x + _columnStep, particle->lowerLeftUV.y + _rowStep);
}

void PSParticle3DQuadRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    if (!_isVisible || !particleSystem) {
        return;
    }
    const ParticlePool::List& active = particleSystem->getParticlePool().getActiveDataList();
    if (active.empty()) {
        return;
    }
    unsigned int quota = particleSystem->getParticleQuota();
    // At the limit of 10922 quads there are 43688 vertices, so the highest index, 43687, still
    // fits 16 bits. The log is written once per renderer, not every frame.
    if (quota > kMaxQuads) {
        if (!_reportedQuota) {
            log("PSParticle3DQuadRender: a quota of %u particles is more than 16-bit indices address; "
                "%u are drawn",
                quota, kMaxQuads);
            _reportedQuota = true;
        }
        quota = kMaxQuads;
    }
    if (!ensureBuffers(quota)) {
        return;
    }
    // The buffers keep the size of the first frame: a quota changed later
    // draws no more than they hold.
    const size_t capacity = static_cast<size_t>(_indexBuffer->getIndexNumber() / 6);
    // Particles beyond the capacity are left out in list order: with 600 indices in the buffer and
    // 140 live particles, the first 100 are drawn.
    const size_t count = std::min(active.size(), capacity);
    // The arrays were trimmed to the last frame's quads, so they grow again when more particles
    // are live. Both are always resized together, 4 vertices to 6 indices.
    if (_vertices.size() < 4 * count) {
        _vertices.resize(4 * count);
        _indices.resize(6 * count);
    }

    Mat4 cameraWorld;
    if (const Camera* camera = Camera::getVisitingCamera()) {
        cameraWorld = camera->getNodeToWorldTransform();
    }
    // The matrix is read by columns: the first three hold the camera's axes in world space. POINT
    // billboards use them unchanged.
    const float* m = cameraWorld.m;
    Vec3 right(m[0], m[1], m[2]);
    Vec3 up(m[4], m[5], m[6]);
    Vec3 backward(m[8], m[9], m[10]);
    float ox;
    float oy;
    originOffsets(_origin, &ox, &oy);
    // The common types have the same axes for every particle, so they are worked out once, before
    // the loop. ORIENTED_COMMON turns the quad about the common direction toward the camera.
    if (_billboardType == BillboardType::ORIENTED_COMMON) {
        up = unit(_commonDirection);
        right = unit(cross(up, backward));
    } else if (_billboardType == BillboardType::PERPENDICULAR_COMMON) {
        up = unit(_commonUpVector);
        // With the default vectors, up (0, 1, 0) and direction (0, 0, 1) give right (1, 0, 0). The
        // two must not be parallel, or their cross product is zero and the quad has no width.
        right = unit(cross(up, _commonDirection));
        backward = _commonDirection;
    }

    size_t place = 0;
    for (Particle3D* item : active) {
        if (place == count) {
            break;
        }
        // The cast is unchecked: the system's pool has to hold PSParticle3D objects.
        auto* particle = static_cast<PSParticle3D*>(item);
        // Has to come before the texture coordinates are read below, since it writes them into the
        // particle.
        computeTextureCell(particle);
        switch (_billboardType) {
        case BillboardType::ORIENTED_SELF:
            up = unit(particle->direction);
            right = unit(cross(particle->direction, backward));
            break;
        case BillboardType::PERPENDICULAR_SELF: {
            const Vec3 d = unit(particle->direction);
            right = unit(cross(_commonUpVector, d));
            // Up is derived again from d and right, so the quad stands square to the direction
            // even when the common up vector leans toward it. Making d the backward axis lets
            // vertex rotation spin the quad about its own direction.
            up = unit(cross(d, right));
            backward = d;
            break;
        }
        case BillboardType::ORIENTED_SHAPE:
            up = unit(Vec3(particle->orientation.x, particle->orientation.y, particle->orientation.z));
            right = unit(cross(up, backward));
            break;
        default:
            break;
        }
        const Vec3 hw = right * (particle->width * 0.5f);
        const Vec3 hh = up * (particle->height * 0.5f);
        const Vec3 offset = hw * ox + hh * oy;
        const Vec3& p = particle->position;
        const float ul = particle->lowerLeftUV.x;
        const float vl = particle->lowerLeftUV.y;
        const float uh = particle->upperRightUV.x;
        const float vh = particle->upperRightUV.y;
        // The corners run lower left, lower right, upper left, upper right. The uvs below and the
        // triangle indices rely on this order.
        const Vec3 corners[4] = {-hw - hh + offset, hw - hh + offset, -hw + hh + offset, hw + hh + offset};
        const Vec2 uvs[4] = {Vec2(ul, vl), Vec2(uh, vl), Vec2(ul, vh), Vec2(uh, vh)};
        const size_t b = 4 * place;
        if (_rotationType == BillboardRotationType::VERTEX) {
            Mat4 rotation;
            // The corners are turned before the position is added and already include the origin
            // offset, so the quad swings around the particle position, not around its own centre.
            Mat4::createRotation(backward, -particle->zRotation, &rotation);
            for (size_t n = 0; n < 4; ++n) {
                Vec3 turned;
                rotation.transformVector(corners[n], &turned);
                _vertices[b + n].position = p + turned;
                _vertices[b + n].uv = uvs[n];
            }
        } else {
            // Here the quad stays still and the texture turns about the middle of its cell. For a
            // cell from 0 to 1 and a quarter turn, c is 0 and s is -1, so the corner at (0, 0)
            // samples (0, 1).
            const float cu = (ul + uh) * 0.5f;
            const float cv = (vl + vh) * 0.5f;
            const float c = std::cos(particle->zRotation);
            const float s = std::sin(-particle->zRotation);
            for (size_t n = 0; n < 4; ++n) {
                const float du = uvs[n].x - cu;
                const float dv = uvs[n].y - cv;
                _vertices[b + n].position = p + corners[n];
                _vertices[b + n].uv = Vec2(cu + c * du - s * dv, cv + s * du + c * dv);
            }
        }
        for (size_t n = 0; n < 4; ++n) {
            _vertices[b + n].color = particle->colour;
        }
        const size_t k = 6 * place;
        const auto base = static_cast<uint16_t>(b);
        // Both triangles wind counter-clockwise seen from the backward side, which back-face
        // culling depends on. The third quad has base 8 and gives 8, 9, 11 and 8, 11, 10.
        const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3),
                                  base, static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2)};
        std::copy(quad, quad + 6, _indices.begin() + static_cast<std::ptrdiff_t>(k));
        ++place;
    }
    // Drops quads left over from a fuller frame; submit takes its counts from the array lengths
    // and would otherwise draw them again.
    _vertices.resize(4 * place);
    _indices.resize(6 * place);
    submit(renderer, transform, particleSystem->getBlendFunc());
}

} // namespace engine
