/*
 * Queues one mesh part for drawing and keeps its material in step with its textures, blend
 * function, geometry and skin. Setters retain what they store, and a new diffuse texture, blend
 * function, material or geometry ends in bindMeshCommand, which renews the command's material id.
 * Because a material may arrive after the textures and the blend function, setMaterial applies the
 * stored ones again. draw fills the one command the mesh owns, writes the colour, bone palette and
 * light uniforms of each pass that has a program state, and hands the command to the renderer.
 */
#include "engine/three-d/Mesh.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/platform/Image.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/VertexAttribBinding.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/scene/Scene.h"
#include "engine/three-d/Light.h"
#include "engine/three-d/MeshSkin.h"
#include "engine/three-d/MeshVertexIndexData.h"
#include "engine/three-d/Skeleton3D.h"

#include <algorithm>
#include <new>

namespace engine {

namespace {

// Bit 3 of the draw flags; draw adds it for transparent meshes only.
constexpr uint32_t kRender3DFlag = 8;

// Uniform names made once: names this long would be built on the heap at
// every draw.
const std::string& ambientLightSourceColorUniform() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the functions below work the same way.
    static const std::string name("u_AmbientLightSourceColor");
    return name;
}
const std::string& dirLightSourceColorUniform() {
    static const std::string name("u_DirLightSourceColor");
    return name;
}
const std::string& dirLightSourceDirectionUniform() {
    static const std::string name("u_DirLightSourceDirection");
    return name;
}
const std::string& pointLightSourceColorUniform() {
    static const std::string name("u_PointLightSourceColor");
    return name;
}
const std::string& pointLightSourcePositionUniform() {
    static const std::string name("u_PointLightSourcePosition");
    return name;
}
const std::string& pointLightSourceRangeInverseUniform() {
    static const std::string name("u_PointLightSourceRangeInverse");
    return name;
}
const std::string& spotLightSourceColorUniform() {
    static const std::string name("u_SpotLightSourceColor");
    return name;
}
const std::string& spotLightSourceDirectionUniform() {
    static const std::string name("u_SpotLightSourceDirection");
    return name;
}
const std::string& spotLightSourceInnerAngleCosUniform() {
    static const std::string name("u_SpotLightSourceInnerAngleCos");
    return name;
}
const std::string& spotLightSourceOuterAngleCosUniform() {
    static const std::string name("u_SpotLightSourceOuterAngleCos");
    return name;
}
const std::string& spotLightSourcePositionUniform() {
    static const std::string name("u_SpotLightSourcePosition");
    return name;
}
const std::string& spotLightSourceRangeInverseUniform() {
    static const std::string name("u_SpotLightSourceRangeInverse");
    return name;
}
const std::string& colorUniform() {
    static const std::string name("u_color");
    return name;
}
const std::string& matrixPaletteUniform() {
    static const std::string name("u_matrixPalette");
    return name;
}

// A light's colour as the programs take it: 0-1 per channel times its intensity.
Vec3 lightColor(const BaseLight* light) {
    // The displayed colour is used, and the product is not clamped: channels 255, 51, 0 at
    // intensity 2 give 2.0, 0.4, 0.0.
    const Color3B& c = light->getDisplayedColor();
    return Vec3(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f) * light->getIntensity();
}

// One shared bit is enough: LIGHT2 is 4, so a mask of 5 is lit by it (4 & 5 = 4) and a mask of 3
// is not (4 & 3 = 0). A mask of 0 takes no light, ambient ones included.
bool lightsMesh(const BaseLight* light, uint32_t lightMask) {
    return light->isEnabled() && (static_cast<uint32_t>(light->getLightFlag()) & lightMask) != 0;
}

// The first call makes a 1x1 image and puts it in the texture cache under the dummy key; later
// calls find it there while the cache keeps it. The result is null when the image cannot be made
// or the cache returns none, so setTexture checks it again.
Texture2D* dummyTexture() {
    TextureCache* cache = services().textureCache;
    Texture2D* texture = cache->getTextureForKey(Mesh::kDummyTextureKey);
    if (!texture) {
        static const unsigned char kTransparentBlack[4] = {0, 0, 0, 0};
        auto* image = new (std::nothrow) Image();
        if (image && image->initWithRawData(kTransparentBlack, sizeof(kTransparentBlack), 1, 1, 1, false)) {
            texture = cache->addImage(image, Mesh::kDummyTextureKey);
        }
        if (image) {
            // The reference from new belongs to this function, so it is given up whether or not
            // the image reached the cache.
            image->release();
        }
    }
    return texture;
}

} // namespace

// Indexed by the numeric value of a TextureUsage, so the order of the entries must follow that
// enum. setTexture looks up the entry for the Normal usage only.
const std::array<std::string, 11>& Mesh::samplerUniformNames() {
    static const std::array<std::string, 11> names = {"", "", "", "", "", "", "", "u_normalTex", "", "", ""};
    return names;
}

Mesh* Mesh::create(MeshIndexData* indexData, MeshSkin* skin) {
    return autoreleasedIfInitialised(new (std::nothrow) Mesh(), [&](Mesh* mesh) {
        // Has no effect yet, as a new mesh has neither material nor index data. The mesh stays
        // undrawable until setMaterial supplies a material, since draw returns without one.
        mesh->bindMeshCommand();
        mesh->setMeshIndexData(indexData);
        mesh->setSkin(skin);
        return true;
    });
}

Mesh::Mesh() = default;

Mesh::~Mesh() {
    // The map holds plain pointers that setTexture retained, so each is released by hand. An entry
    // may be null if even the dummy texture could not be made.
    for (auto& entry : _textures) {
        if (entry.second) {
            entry.second->release();
        }
    }
    _textures.clear();
    replaceRetained(_skin, static_cast<MeshSkin*>(nullptr));
    replaceRetained(_meshIndexData, static_cast<MeshIndexData*>(nullptr));
    replaceRetained(_material, static_cast<Material*>(nullptr));
}

void Mesh::setMeshIndexData(MeshIndexData* indexData) {
    if (_meshIndexData == indexData) {
        return;
    }
    replaceRetained(_meshIndexData, indexData);
    // The box comes from the index data and the command's material id from its buffers, so both
    // are renewed after the swap. With null data both calls return early and the previous box
    // stays.
    calculateAABB();
    bindMeshCommand();
}

void Mesh::setSkin(MeshSkin* skin) {
    if (_skin == skin) {
        return;
    }
    replaceRetained(_skin, skin);
    // The box depends on the skin's root bone, so another skin moves it even though the geometry
    // is the same.
    calculateAABB();
}

void Mesh::setTexture(const std::string& texPath) {
    setTexture(services().textureCache->addImage(texPath), TextureUsage::Diffuse);
}

void Mesh::setTexture(Texture2D* texture) {
    setTexture(texture, TextureUsage::Diffuse);
}

// Stores the texture under its usage, then passes it to the passes of the material's current
// technique. Normal goes in as a sampler uniform and Diffuse as the pass texture; other usages are
// only stored. Without a material nothing is passed on, and setMaterial does it later from the
// map.
void Mesh::setTexture(Texture2D* texture, TextureUsage usage) {
    if (!texture) {
        texture = dummyTexture();
    }
    if (texture) {
        // Retained before the old entry is released: when the same texture is set again, releasing
        // first could destroy it while it is still needed.
        texture->retain();
    }
    auto found = _textures.find(usage);
    if (found != _textures.end() && found->second) {
        found->second->release();
    }
    _textures[usage] = texture;

    Technique* technique = _material ? _material->getTechnique() : nullptr;
    if (usage == TextureUsage::Normal) {
        if (technique) {
            for (Pass* pass : technique->getPasses()) {
                if (GLProgramState* state = pass->getGLProgramState()) {
                    state->setUniformTexture(samplerUniformNames()[static_cast<size_t>(usage)], texture);
                }
            }
        }
    } else if (usage == TextureUsage::Diffuse) {
        if (technique) {
            for (Pass* pass : technique->getPasses()) {
                pass->setTexture(texture);
            }
        }
        // The texture's name is part of the command's material id, so the id has to be made again.
        // A normal map is not part of it and needs no rebind.
        bindMeshCommand();
    }
}

Texture2D* Mesh::getTexture() const {
    return getTexture(TextureUsage::Diffuse);
}

// The caller gets no reference of its own; the pointer holds as long as the mesh keeps the texture
// or the caller retains it.
Texture2D* Mesh::getTexture(TextureUsage usage) const {
    auto found = _textures.find(usage);
    return found == _textures.end() ? nullptr : found->second;
}

// Takes over the material and brings it up to the mesh's state: vertex bindings first, then the
// stored textures, the blend function and last the command. Setting the same material again is not
// a no-op, because bindings, textures and blend function are all applied anew. A null material
// drops the old one, and draw then does nothing.
void Mesh::setMaterial(Material* material) {
    if (_material != material) {
        replaceRetained(_material, material);
    }
    if (_material) {
        // A binding joins this mesh's vertex data to one program state, so each pass needs its
        // own. All techniques are covered here, so a later switch of technique finds its bindings
        // ready.
        for (Technique* technique : _material->getTechniques()) {
            for (Pass* pass : technique->getPasses()) {
                pass->setVertexAttribBinding(VertexAttribBinding::create(_meshIndexData, pass->getGLProgramState()));
            }
        }
    }
    // Copied first: re-applying a texture replaces its entry in the map.
    const std::map<TextureUsage, Texture2D*> textures = _textures;
    for (const auto& entry : textures) {
        setTexture(entry.second, entry.first);
    }
    // Looks redundant, but setBlendFunc also writes to the state block, and the new material's
    // block has not yet received the mesh's blend function.
    setBlendFunc(_blend);
    bindMeshCommand();
}

void Mesh::setGLProgramState(GLProgramState* glProgramState) {
    Material* material = Material::createWithGLProgramState(glProgramState);
    if (material && _material) {
        // Shared before setMaterial runs, since that call writes the blend function, culling and
        // depth test into whichever block the material then holds.
        material->setStateBlock(_material->getStateBlock());
    }
    setMaterial(material);
}

// Stands for the first pass of the current technique; further passes may have other states. Null
// when there is no material, no technique or no pass.
GLProgramState* Mesh::getGLProgramState() const {
    if (!_material || !_material->getTechnique() || _material->getTechnique()->getPassCount() == 0) {
        return nullptr;
    }
    return _material->getTechnique()->getPassByIndex(0)->getGLProgramState();
}

void Mesh::setBlendFunc(const BlendFunc& blendFunc) {
    if (!(_blend == blendFunc)) {
        _blend = blendFunc;
    }
    // Without a material the value is only remembered, and setMaterial applies it later. The block
    // is written even when the value is unchanged, which setMaterial relies on.
    if (_material) {
        _material->getStateBlock()->setBlendFunc(blendFunc);
        bindMeshCommand();
    }
}

// Takes the box of the index data and, for a skinned mesh, moves it by the root bone. It is a
// snapshot: this file calls it when index data or skin change, not in draw, so bones that move
// later do not alter the box until it is called again.
void Mesh::calculateAABB() {
    if (!_meshIndexData) {
        return;
    }
    _aabb = _meshIndexData->getAABB();
    if (_skin && _skin->getBoneCount() > 0) {
        Bone3D* root = _skin->getBoneByIndex(0);
        // Climbs from the first bone to its topmost ancestor within the skin. For bones listed
        // hand, arm, shoulder, each the child of the next, it goes from hand to shoulder. It stops
        // at a parent outside the skin, for which getInvBindPose would only give the identity.
        while (root->getParentBone() && _skin->getBones().contains(root->getParentBone())) {
            root = root->getParentBone();
        }
        // Read right to left: the inverse bind pose takes the box into the bone's space, then the
        // world matrix places it where the bone is now.
        _aabb.transform(root->getWorldMat() * _skin->getInvBindPose(root));
    }
}

// Makes the command's material id from the first pass and the two buffers. Must run again after
// any of these change; it quietly does nothing while the material, index data or passes are
// missing, so setters may call it in any order.
void Mesh::bindMeshCommand() {
    if (!_material || !_meshIndexData) {
        return;
    }
    Technique* technique = _material->getTechnique();
    if (!technique || technique->getPassCount() == 0) {
        return;
    }
    Pass* pass = technique->getPassByIndex(0);
    Texture2D* texture = pass->getTexture();
    _meshCommand.genMaterialID(texture ? texture->getName() : 0, pass->getGLProgramState(),
                               _meshIndexData->getVertexBuffer()->getVBO(),
                               _meshIndexData->getIndexBuffer()->getVBO(), BlendFunc::ALPHA_PREMULTIPLIED);
    // Written into the material's state block at every bind, so culling or depth testing turned
    // off by hand comes back on after the next setMaterial, setBlendFunc or diffuse setTexture.
    _material->getStateBlock()->setCullFace(true);
    _material->getStateBlock()->setDepthTest(true);
}

// Fills the mesh's own command and the uniforms of the current technique, then queues the command.
// It changes the material's state block and program states, so meshes that share these overwrite
// each other's values.
void Mesh::draw(Renderer* renderer, float globalZ, const Mat4& transform, uint32_t flags, uint32_t lightMask,
                const Vec4& color, bool forceDepthWrite) {
    if (!_meshIndexData || !_material) {
        return;
    }
    // A mesh marked opaque still counts as transparent when its colour is. With alpha 0.5 and
    // globalZ 3 it is queued at global order 0, blended, unbatched and without depth writes unless
    // forceDepthWrite is set.
    const bool isTransparent = _isTransparent || color.w < 1.0f;
    const float globalZOrder = isTransparent ? 0.0f : globalZ;
    _meshCommand.init(globalZOrder, _material, _meshIndexData->getVertexBuffer()->getVBO(),
                      _meshIndexData->getIndexBuffer()->getVBO(), _meshIndexData->getPrimitiveType(),
                      GL_UNSIGNED_SHORT, _meshIndexData->getIndexBuffer()->getIndexNumber(), transform,
                      isTransparent ? (flags | kRender3DFlag) : flags);
    // The index type passed above is fixed at 16 bits, so index buffers given to a mesh must hold
    // 16-bit indices, as those made by MeshVertexData::create do.
    RenderState::StateBlock* block = _material->getStateBlock();
    block->setDepthWrite(!isTransparent || forceDepthWrite);
    _meshCommand.setTransparent(isTransparent);
    _meshCommand.setSkipBatching(isTransparent);
    _meshCommand.set3D(true);
    block->setBlend(isTransparent);

    // Lights come from the running scene. With no engine services, no running scene or an empty
    // light list, the light uniforms are not written at all.
    Scene* scene = hasEngineServices() ? services().runningScene : nullptr;
    const bool lit = scene && !scene->getLights().empty();
    if (Technique* technique = _material->getTechnique()) {
        for (Pass* pass : technique->getPasses()) {
            GLProgramState* state = pass->getGLProgramState();
            if (!state) {
                continue;
            }
            state->setUniformVec4(colorUniform(), color);
            if (_skin) {
                // getMatrixPalette recomputes the rows from the bones' present world matrices, so
                // the bones must be posed before draw. The count is in Vec4 rows: 20 bones give
                // 60.
                state->setUniformVec4v(matrixPaletteUniform(), _skin->getMatrixPaletteSize(), _skin->getMatrixPalette());
            }
            if (lit) {
                // Comes after the plain colour was set, because for a mesh without normals this
                // call may replace u_color with one tinted by ambient light.
                setLightUniforms(pass, scene, color, lightMask);
            }
        }
    }
    // The queued pointer is to a member of the mesh, so drawing the mesh twice refills the same
    // command instead of making a second one.
    renderer->addCommand(&_meshCommand);
}

void Mesh::resetLightUniformValues() {
    Configuration* conf = Configuration::getInstance();
    // Clamped at zero before the cast, as a negative count would turn into a huge size_t.
    const size_t dirCount = static_cast<size_t>(std::max(0, conf->getMaxDirectionalLightNum()));
    const size_t pointCount = static_cast<size_t>(std::max(0, conf->getMaxPointLightNum()));
    const size_t spotCount = static_cast<size_t>(std::max(0, conf->getMaxSpotLightNum()));
    // Sets every slot back to a default, with black as the colour, so that slots no light fills
    // carry nothing over from the last pass. While the counts stay the same, assign reuses the
    // storage and the pointers already given to uniforms remain good.
    _dirLightUniformColorValues.assign(dirCount, Vec3());
    _dirLightUniformDirValues.assign(dirCount, Vec3());
    _pointLightUniformColorValues.assign(pointCount, Vec3());
    _pointLightUniformPositionValues.assign(pointCount, Vec3());
    _pointLightUniformRangeInverseValues.assign(pointCount, 0.0f);
    _spotLightUniformColorValues.assign(spotCount, Vec3());
    _spotLightUniformPositionValues.assign(spotCount, Vec3());
    _spotLightUniformDirValues.assign(spotCount, Vec3());
    _spotLightUniformInnerAngleCosValues.assign(spotCount, 1.0f);
    _spotLightUniformOuterAngleCosValues.assign(spotCount, 0.0f);
    _spotLightUniformRangeInverseValues.assign(spotCount, 0.0f);
}

// Sends the lights that match the mask to one pass. Without normals only ambient light can be
// applied, by tinting the colour; with normals the light arrays are filled and sent whole.
void Mesh::setLightUniforms(Pass* pass, Scene* scene, const Vec4& color, uint32_t lightMask) {
    GLProgramState* state = pass->getGLProgramState();
    VertexAttribBinding* binding = pass->getVertexAttributeBinding();
    // The attribute flags hold one bit per attribute slot, so this tests whether the bound
    // vertices have a normal. A pass without a binding counts as having none.
    const bool hasNormals =
        binding && (binding->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL)) != 0;
    if (!hasNormals) {
        Vec3 ambient;
        bool hasAmbient = false;
        for (const BaseLight* light : scene->getLights()) {
            if (lightsMesh(light, lightMask) && light->getLightType() == LightType::AMBIENT) {
                hasAmbient = true;
                ambient += lightColor(light);
            }
        }
        // Without an ambient light the colour set by draw stays; multiplying by the zero sum would
        // turn the mesh black. A red of 0.8 under ambient 0.5 becomes 0.4, and alpha is kept.
        if (hasAmbient) {
            state->setUniformVec4(colorUniform(), Vec4(color.x * ambient.x, color.y * ambient.y, color.z * ambient.z, color.w));
        }
        return;
    }

    resetLightUniformValues();
    size_t dirIndex = 0;
    size_t pointIndex = 0;
    size_t spotIndex = 0;
    Vec3 ambient;
    for (BaseLight* light : scene->getLights()) {
        if (!lightsMesh(light, lightMask)) {
            continue;
        }
        const Mat4 world = light->getNodeToWorldTransform();
        // Elements 12 to 14 are the translation column of the matrix, which is the light's
        // position in the world.
        const Vec3 position(world.m[12], world.m[13], world.m[14]);
        switch (light->getLightType()) {
        case LightType::DIRECTIONAL:
            // Lights are taken in the order of the scene's list, and those beyond the configured
            // maximum of their kind are left out. The point and spot cases do the same.
            if (dirIndex < _dirLightUniformColorValues.size()) {
                Vec3 direction = static_cast<DirectionLight*>(light)->getDirectionInWorld();
                // The light's axis carries any scale of its node, so it is brought to unit length
                // here.
                direction.normalize();
                _dirLightUniformColorValues[dirIndex] = lightColor(light);
                _dirLightUniformDirValues[dirIndex] = direction;
                ++dirIndex;
            }
            break;
        case LightType::POINT:
            if (pointIndex < _pointLightUniformColorValues.size()) {
                _pointLightUniformColorValues[pointIndex] = lightColor(light);
                _pointLightUniformPositionValues[pointIndex] = position;
                // Stored as the inverse: a range of 200 gives 0.005.
                _pointLightUniformRangeInverseValues[pointIndex] = 1.0f / static_cast<PointLight*>(light)->getRange();
                ++pointIndex;
            }
            break;
        case LightType::SPOT:
            if (spotIndex < _spotLightUniformColorValues.size()) {
                auto* spot = static_cast<SpotLight*>(light);
                Vec3 direction = spot->getDirectionInWorld();
                direction.normalize();
                _spotLightUniformColorValues[spotIndex] = lightColor(light);
                _spotLightUniformPositionValues[spotIndex] = position;
                _spotLightUniformDirValues[spotIndex] = direction;
                _spotLightUniformInnerAngleCosValues[spotIndex] = spot->getCosInnerAngle();
                _spotLightUniformOuterAngleCosValues[spotIndex] = spot->getCosOuterAngle();
                _spotLightUniformRangeInverseValues[spotIndex] = 1.0f / spot->getRange();
                ++spotIndex;
            }
            break;
        case LightType::AMBIENT:
            // Ambient lights need no slots; all that match are summed into one colour.
            ambient += lightColor(light);
            break;
        }
    }
    // The full arrays are sent, unused slots included, so lights that have gone do not linger in
    // the program state. A maximum of 0 leaves an empty array, and its uniforms are skipped.
    if (!_dirLightUniformColorValues.empty()) {
        state->setUniformVec3v(dirLightSourceColorUniform(), static_cast<ssize_t>(_dirLightUniformColorValues.size()),
                               _dirLightUniformColorValues.data());
        state->setUniformVec3v(dirLightSourceDirectionUniform(), static_cast<ssize_t>(_dirLightUniformDirValues.size()),
                               _dirLightUniformDirValues.data());
    }
    if (!_pointLightUniformColorValues.empty()) {
        const auto count = static_cast<ssize_t>(_pointLightUniformColorValues.size());
        state->setUniformVec3v(pointLightSourceColorUniform(), count, _pointLightUniformColorValues.data());
        state->setUniformVec3v(pointLightSourcePositionUniform(), count, _pointLightUniformPositionValues.data());
        state->setUniformFloatv(pointLightSourceRangeInverseUniform(), count, _pointLightUniformRangeInverseValues.data());
    }
    if (!_spotLightUniformColorValues.empty()) {
        const auto count = static_cast<ssize_t>(_spotLightUniformColorValues.size());
        state->setUniformVec3v(spotLightSourceColorUniform(), count, _spotLightUniformColorValues.data());
        state->setUniformVec3v(spotLightSourcePositionUniform(), count, _spotLightUniformPositionValues.data());
        state->setUniformVec3v(spotLightSourceDirectionUniform(), count, _spotLightUniformDirValues.data());
        state->setUniformFloatv(spotLightSourceInnerAngleCosUniform(), count, _spotLightUniformInnerAngleCosValues.data());
        state->setUniformFloatv(spotLightSourceOuterAngleCosUniform(), count, _spotLightUniformOuterAngleCosValues.data());
        state->setUniformFloatv(spotLightSourceRangeInverseUniform(), count, _spotLightUniformRangeInverseValues.data());
    }
    // Sent even when no ambient light matched, which resets the sum of an earlier draw to black.
    state->setUniformVec3(ambientLightSourceColorUniform(), ambient);
}

} // namespace engine
