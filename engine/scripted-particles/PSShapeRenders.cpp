/*
 * Turns a system's active particles into solid shapes each time it is drawn. The model renderer
 * makes its sprites on the first visible frame, then gives the nth active particle to the nth
 * sprite and visits it through its holder. The box and sphere renderers size their buffers for the
 * capped quota, write indices only when the index buffer is made, then rewrite the live particles'
 * vertices and submit just those. A slot keeps its indices from then on, so vertices must be laid
 * out slot by slot in the order the indices expect.
 */
#include "engine/scripted-particles/PSShapeRenders.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Camera.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/three-d/Sprite3D.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {

namespace {

// The visit flags a pooled sprite is drawn with: transform and content size dirty.
constexpr uint32_t kSpriteVisitFlags = 3;

// The camera's backward axis, column 2 of its world matrix; +z without a camera.
Vec3 cameraBackward() {
    Mat4 world;
    if (const Camera* camera = Camera::getVisitingCamera()) {
        world = camera->getNodeToWorldTransform();
    }
    return Vec3(world.m[8], world.m[9], world.m[10]);
}

// (x, y) of the texture coordinate (s, t) turned about (0, 0) by the rotation.
Vec2 turnedUV(const Mat4& rotation, float s, float t) {
    // The z the turn may produce is dropped. A half turn about z takes (0.5, 0.25) to (-0.5,
    // -0.25), so the result can leave 0 to 1 and the texture's wrap mode then decides what is
    // sampled.
    Vec3 turned;
    rotation.transformVector(Vec3(s, t, 0.0f), &turned);
    return Vec2(turned.x, turned.y);
}

// The quota the renderer can address, with one log line the first time it is cut.
unsigned int cappedQuota(unsigned int quota, unsigned int most, const char* kind, bool* reported) {
    if (quota <= most) {
        return quota;
    }
    // The flag belongs to the calling renderer, so each renderer object logs once instead of on
    // every frame. A quota of 5000 boxes against 1820 returns 1820 each time but is logged only
    // the first.
    if (!*reported) {
        log("%s: a quota of %u particles is more than 16-bit indices address; %u are drawn", kind, quota, most);
        *reported = true;
    }
    return most;
}

// Cuts the fraction off instead of rounding: 1.0 gives 255 and 0.5 gives 127 (from 127.5).
// Components are expected in the range 0 to 1.
uint8_t colourByte(float component) {
    return static_cast<uint8_t>(static_cast<int>(component * 255.0f));
}

} // namespace

// ---------------------------------------------------------------------------
// Models

PSParticle3DModelRender::PSParticle3DModelRender() {
    _followsSystemRotation = true;
}

// Gives back the references makeSprites took, which would otherwise keep the sprites and holders
// alive after the renderer.
PSParticle3DModelRender::~PSParticle3DModelRender() {
    releaseSprites();
}

PSParticle3DModelRender* PSParticle3DModelRender::create(const std::string& modelFile,
                                                         const std::string& textureFile) {
    // Only the names are stored here, so a wrong model name does not show until makeSprites loads
    // it on the first drawn frame.
    return autoreleasedIfInitialised(new (std::nothrow) PSParticle3DModelRender(),
                                     [&](PSParticle3DModelRender* render) {
                                         render->_modelFile = modelFile;
                                         render->_textureFile = textureFile;
                                         return true;
                                     });
}

// The copy starts without sprites and makes its own pool when it is first drawn.
PSParticle3DModelRender* PSParticle3DModelRender::clone() {
    PSParticle3DModelRender* copy = create(_modelFile, _textureFile);
    if (copy) {
        copyAttributesTo(copy);
    }
    return copy;
}

// Undoes the two retains of makeSprites. Both lists are emptied together, so they stay paired and
// a second call does nothing.
void PSParticle3DModelRender::releaseSprites() {
    for (Node* holder : _holders) {
        holder->release();
    }
    _holders.clear();
    for (Sprite3D* sprite : _sprites) {
        sprite->release();
    }
    _sprites.clear();
}

// An empty sprite list is what makes render call makeSprites again, so a changed quota or blend
// function reaches the pool only after this.
void PSParticle3DModelRender::reset() {
    releaseSprites();
}

bool PSParticle3DModelRender::makeSprites(unsigned int quota, const BlendFunc& blend) {
    // The model and texture names come from scripts: they stay inside the resource folders.
    if (FileUtils::leavesResourceRoot(_modelFile) || FileUtils::leavesResourceRoot(_textureFile)) {
        log("PSParticle3DModelRender: model %s or texture %s leads outside the resource folders",
            _modelFile.c_str(), _textureFile.c_str());
        return false;
    }
    // A slot whose sprite or holder fails is skipped whole. The two lists may then be shorter than
    // the quota, but entry n of one still belongs to entry n of the other, which render relies on.
    for (unsigned int slot = 0; slot < quota; ++slot) {
        Sprite3D* sprite = Sprite3D::create(_modelFile);
        Node* holder = Node::create();
        if (!sprite || !holder) {
            continue;
        }
        if (!_textureFile.empty()) {
            sprite->setTexture(_textureFile);
        }
        sprite->setBlendFunc(blend);
        sprite->setCullFaceEnabled(false);
        // The lists hold plain pointers to autoreleased nodes, so each entry needs a reference of
        // its own to last beyond this frame.
        sprite->retain();
        _sprites.push_back(sprite);
        holder->addChild(sprite);
        holder->retain();
        _holders.push_back(holder);
    }
    if (_sprites.empty()) {
        log("PSParticle3DModelRender: model %s does not load; nothing is drawn", _modelFile.c_str());
        return false;
    }
    Vec3 corners[8];
    // Measured before any particle's transform reaches the sprite.
    _sprites.front()->getAABB().getCorners(corners);
    // These are opposite corners, so their difference is the extent along x, y and z. One
    // measurement serves the whole pool because the sprites share a model file.
    _spriteSize = corners[3] - corners[6];
    return true;
}

void PSParticle3DModelRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    if (!_isVisible || !particleSystem) {
        return;
    }
    if (_sprites.empty() && !makeSprites(particleSystem->getParticleQuota(), particleSystem->getBlendFunc())) {
        // Hiding the renderer means a model that cannot be used is tried and logged once, not on
        // every frame.
        _isVisible = false;
        return;
    }
    const ParticlePool::List active = particleSystem->getParticlePool().getActiveDataList();
    Quaternion systemRotation;
    // Only the rotation is taken from the system's transform. Its translation and scale do not
    // reach the model, because the holder is visited with an identity parent below.
    transform.decompose(nullptr, &systemRotation, nullptr);
    // A model flat along an axis keeps its size along it instead of dividing by 0.
    auto scaleFor = [](float size, float extent) { return extent != 0.0f ? size / extent : 1.0f; };

    size_t index = 0;
    for (Particle3D* particle : active) {
        // Particles beyond the sprites that loaded are not drawn.
        if (index == _sprites.size()) {
            break;
        }
        Mat4 rotation;
        Mat4::createRotation(systemRotation * particle->orientation, &rotation);
        Mat4 scale;
        // Stretches the model to the particle's size: a width of 2 on a model 4 wide gives 0.5
        // along x. The scale acts before the rotation, along the model's own axes.
        Mat4::createScale(scaleFor(particle->width, _spriteSize.x), scaleFor(particle->height, _spriteSize.y),
                          scaleFor(particle->depth, _spriteSize.z), &scale);
        Mat4 model = rotation * scale;
        // Elements 12 to 14 are the translation. They are written after the product, so the
        // position is neither turned nor scaled.
        model.m[12] = particle->position.x;
        model.m[13] = particle->position.y;
        model.m[14] = particle->position.z;

        Sprite3D* sprite = _sprites[index++];
        if (sprite->getCameraMask() != particleSystem->getCameraMask()) {
            sprite->setCameraMask(particleSystem->getCameraMask(), true);
        }
        const Vec4& colour = particle->colour;
        sprite->setColor(Color3B(colourByte(colour.x), colourByte(colour.y), colourByte(colour.z)));
        sprite->setOpacity(colourByte(colour.w));
        // The index has already moved on, so index - 1 is the slot of the sprite just taken.
        Node* holder = _holders[index - 1];
        holder->setAdditionalTransform(model);
        holder->visit(renderer, Mat4::IDENTITY, kSpriteVisitFlags);
    }
}

// ---------------------------------------------------------------------------
// Boxes

PSParticle3DBoxRender* PSParticle3DBoxRender::create(const std::string& textureFile) {
    return autoreleasedIfInitialised(new (std::nothrow) PSParticle3DBoxRender(),
                                     [&textureFile](PSParticle3DBoxRender* render) {
                                         render->_textureFile = textureFile;
                                         return render->setUpGraphics(textureFile);
                                     });
}

PSParticle3DBoxRender* PSParticle3DBoxRender::clone() {
    // Going through create gives the copy its own graphics set-up, which can fail; hence the null
    // check.
    PSParticle3DBoxRender* copy = create(_textureFile);
    if (copy) {
        copyAttributesTo(copy);
    }
    return copy;
}

void PSParticle3DBoxRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    if (!_isVisible || !particleSystem) {
        return;
    }
    const ParticlePool::List& active = particleSystem->getParticlePool().getActiveDataList();
    if (active.empty()) {
        return;
    }
    const Vec3 backward = cameraBackward();
    const unsigned int quota =
        cappedQuota(particleSystem->getParticleQuota(), kMaxBoxes, "PSParticle3DBoxRender", &_reportedQuota);
    bool indexBufferMade = false;
    // Room for the whole capped quota, at 8 corners and 36 indices a box, lets the number of live
    // particles vary without new buffers.
    if (!ensureSizedBuffers(8 * static_cast<size_t>(quota), 36 * static_cast<size_t>(quota), &indexBufferMade)) {
        return;
    }
    if (indexBufferMade) {
        static const uint16_t kFaces[36] = {0, 2, 3, 0, 1, 2, 1, 7, 2, 1, 4, 7, 4, 6, 7, 4, 5, 6,
                                            5, 3, 6, 5, 0, 3, 3, 7, 6, 3, 2, 7, 5, 1, 0, 5, 4, 1};
        // Fills every slot of the quota, not just the live ones, because later frames skip this
        // step. Box 1 starts at vertex 8, so its first triangle 0, 2, 3 becomes 8, 10, 11. With
        // 1820 boxes the highest vertex number is 14559, well within 16 bits.
        for (size_t box = 0; box < quota; ++box) {
            for (size_t i = 0; i < 36; ++i) {
                _indices[36 * box + i] = static_cast<uint16_t>(8 * box + kFaces[i]);
            }
        }
    }
    // The buffers keep the size of their first frame.
    const size_t capacity = std::min(_vertices.size() / 8, _indices.size() / 36);
    // Corners 0 to 3 are the +z side and 4 to 7 the -z side. kFaces and kUVs use the same
    // numbering, so the three tables have to change together.
    static const float kCorners[8][3] = {{-1, -1, 1}, {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                         {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}};
    static const float kUVs[8][2] = {{0, 0.75f}, {0, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.75f},
                                     {0, 0},     {0, 1},     {0.5f, 1},     {0.5f, 0}};
    size_t count = 0;
    for (Particle3D* item : active) {
        if (count == capacity) {
            break;
        }
        auto* particle = static_cast<PSParticle3D*>(item);
        const Vec3 half(particle->width * 0.5f, particle->height * 0.5f, particle->depth * 0.5f);
        Mat4 turn;
        // zRotation turns the texture coordinates only; the box itself stays aligned with the
        // axes.
        Mat4::createRotation(backward, particle->zRotation, &turn);
        for (size_t n = 0; n < 8; ++n) {
            ParticleVertex& vertex = _vertices[8 * count + n];
            vertex.position = particle->position +
                              Vec3(kCorners[n][0] * half.x, kCorners[n][1] * half.y, kCorners[n][2] * half.z);
            vertex.uv = turnedUV(turn, kUVs[n][0], kUVs[n][1]);
            vertex.color = particle->colour;
        }
        ++count;
    }
    const BlendFunc blend = _particleSystem ? _particleSystem->getBlendFunc() : particleSystem->getBlendFunc();
    // Submits only the part filled this frame: 3 particles give 24 vertices and 108 indices. What
    // lies behind it may be left from earlier frames.
    submit(renderer, transform, blend, 8 * count, 36 * count);
}

// ---------------------------------------------------------------------------
// Spheres

PSSphereRender* PSSphereRender::create(const std::string& textureFile) {
    return autoreleasedIfInitialised(new (std::nothrow) PSSphereRender(), [&textureFile](PSSphereRender* render) {
        render->_textureFile = textureFile;
        return render->setUpGraphics(textureFile);
    });
}

PSSphereRender* PSSphereRender::clone() {
    PSSphereRender* copy = create(_textureFile);
    if (copy) {
        copyAttributesTo(copy);
        // These counts fix the vertex and index layout, so the copy needs them before its first
        // frame, when it builds its own template.
        copy->_ringCount = _ringCount;
        copy->_segmentCount = _segmentCount;
    }
    return copy;
}

// Writes the same unit sphere once per slot, so a slot's offset in the template equals its offset
// in _vertices. The indices go on counting from sphere to sphere: with 289 vertices each, sphere 1
// starts at vertex 289.
void PSSphereRender::buildTemplate(unsigned int quota) {
    const auto ringStep = static_cast<float>(M_PI / _ringCount);
    const auto segmentStep = static_cast<float>(2.0 * M_PI / _segmentCount);
    _sphereTemplate.clear();
    _sphereTemplate.reserve(verticesPerSphere() * quota);
    size_t indexPosition = 0;
    uint16_t vertexNumber = 0;
    for (unsigned int slot = 0; slot < quota; ++slot) {
        // Both loops run one step past the count. The extra ring is the lower pole; the extra
        // segment repeats the place of segment 0 with u = 1 instead of 0, so the texture meets
        // itself at the seam. By default that makes 17 * 17 = 289 vertices.
        for (unsigned int ring = 0; ring <= _ringCount; ++ring) {
            const float r = std::sin(static_cast<float>(ring) * ringStep);
            const float y = std::cos(static_cast<float>(ring) * ringStep);
            for (unsigned int segment = 0; segment <= _segmentCount; ++segment) {
                const float angle = static_cast<float>(segment) * segmentStep;
                ParticleVertex vertex;
                vertex.position = Vec3(r * std::sin(angle), y, r * std::cos(angle));
                vertex.color = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
                vertex.uv = Vec2(static_cast<float>(segment) / _segmentCount,
                                 1.0f - static_cast<float>(ring) / _ringCount);
                _sphereTemplate.push_back(vertex);
                // The last ring has none below it to join to. The size test keeps the writes
                // inside _indices.
                if (ring != _ringCount && indexPosition + 6 <= _indices.size()) {
                    const uint16_t c = vertexNumber;
                    const uint16_t s = _segmentCount;
                    // A row is s + 1 vertices long, so c + s + 1 lies straight below c. With s =
                    // 16 and c = 1 the triangles are (18, 1, 17) and (18, 2, 1). At each end of a
                    // row one triangle collapses: for c = 0, vertices 0 and 16 share a place, so
                    // it covers no area.
                    const uint16_t six[6] = {static_cast<uint16_t>(c + s + 1), c, static_cast<uint16_t>(c + s),
                                             static_cast<uint16_t>(c + s + 1), static_cast<uint16_t>(c + 1), c};
                    std::copy(six, six + 6, _indices.begin() + static_cast<std::ptrdiff_t>(indexPosition));
                    indexPosition += 6;
                }
                ++vertexNumber;
            }
        }
    }
}

void PSSphereRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    if (!_isVisible || !particleSystem) {
        return;
    }
    const ParticlePool::List& active = particleSystem->getParticlePool().getActiveDataList();
    if (active.empty()) {
        return;
    }
    const Vec3 backward = cameraBackward();
    const size_t perVertices = verticesPerSphere();
    const size_t perIndices = indicesPerSphere();
    const unsigned int quota =
        cappedQuota(particleSystem->getParticleQuota(), kMaxSpheres, "PSSphereRender", &_reportedQuota);
    bool indexBufferMade = false;
    if (!ensureSizedBuffers(perVertices * quota, perIndices * quota, &indexBufferMade)) {
        return;
    }
    if (indexBufferMade) {
        buildTemplate(quota);
    }
    // The template is rebuilt only along with the index buffer, so the smallest of the three sizes
    // limits how many spheres can be written.
    const size_t capacity = std::min({_vertices.size() / perVertices, _indices.size() / perIndices,
                                      _sphereTemplate.size() / perVertices});
    size_t count = 0;
    for (Particle3D* item : active) {
        if (count == capacity) {
            break;
        }
        auto* particle = static_cast<PSParticle3D*>(item);
        Mat4 model;
        Mat4::createRotation(particle->orientation, &model);
        // The template has radius 1, so half the width is the scale; height and depth play no
        // part.
        const float radius = particle->width * 0.5f;
        Mat4 scale;
        Mat4::createScale(radius, radius, radius, &scale);
        model = model * scale;
        model.m[12] = particle->position.x;
        model.m[13] = particle->position.y;
        model.m[14] = particle->position.z;
        Mat4 turn;
        Mat4::createRotation(backward, particle->zRotation, &turn);
        for (size_t i = 0; i < perVertices; ++i) {
            const size_t at = count * perVertices + i;
            const ParticleVertex& unit = _sphereTemplate[at];
            ParticleVertex& vertex = _vertices[at];
            // The w of 1 makes the translation count, which moves the vertex to the particle's
            // position.
            model.transformVector(unit.position.x, unit.position.y, unit.position.z, 1.0f, &vertex.position);
            vertex.uv = turnedUV(turn, unit.uv.x, unit.uv.y);
            vertex.color = particle->colour;
        }
        ++count;
    }
    submit(renderer, transform, particleSystem->getBlendFunc(), perVertices * count, perIndices * count);
}

} // namespace engine
