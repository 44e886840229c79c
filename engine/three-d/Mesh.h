#pragma once

// The drawable unit of a 3-D sprite: one mesh part drawn with one material,
// its textures, an optional skin, a blend function and the scene's lights.
// Each draw refills the embedded mesh command, sets the per-draw uniforms of
// every pass and queues the command.

#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"
#include "engine/math/AABB.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/three-d/Bundle3DData.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

class GLProgramState;
class Material;
class MeshIndexData;
class MeshSkin;
class Pass;
class Renderer;
class Scene;
class Texture2D;

class Mesh : public Ref {
public:
    // Sampler uniforms by texture usage: only the normal map has one.
    static const std::array<std::string, 11>& samplerUniformNames();
    // The key of the one transparent black pixel that stands in for a texture
    // that could not be had.
    static constexpr const char* kDummyTextureKey = "/dummyTexture";

    static Mesh* create(MeshIndexData* indexData, MeshSkin* skin);

    void setMeshIndexData(MeshIndexData* indexData);
    MeshIndexData* getMeshIndexData() const { return _meshIndexData; }
    void setSkin(MeshSkin* skin);
    MeshSkin* getSkin() const { return _skin; }

    // The cache's texture for the path (the dummy when it does not load) as diffuse texture.
    void setTexture(const std::string& texPath);
    void setTexture(Texture2D* texture);
    // A null texture stands as the dummy texture.
    void setTexture(Texture2D* texture, TextureUsage usage);
    // The diffuse texture, or null before one was set.
    Texture2D* getTexture() const;
    Texture2D* getTexture(TextureUsage usage) const;

    void setMaterial(Material* material);
    Material* getMaterial() const { return _material; }
    // Wraps the state in a new material that shares the old material's state block.
    void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const;

    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const { return _blend; }

    void setTransparent(bool transparent) { _isTransparent = transparent; }
    bool isTransparent() const { return _isTransparent; }

    const AABB& getAABB() const { return _aabb; }
    void calculateAABB();

    void draw(Renderer* renderer, float globalZ, const Mat4& transform, uint32_t flags, uint32_t lightMask,
              const Vec4& color, bool forceDepthWrite);

    const MeshCommand& getMeshCommand() const { return _meshCommand; }

    ~Mesh() override;

protected:
    Mesh();

    void bindMeshCommand();
    void setLightUniforms(Pass* pass, Scene* scene, const Vec4& color, uint32_t lightMask);
    void resetLightUniformValues();

    std::map<TextureUsage, Texture2D*> _textures;
    MeshSkin* _skin = nullptr;
    bool _isTransparent = false;
    MeshCommand _meshCommand;
    MeshIndexData* _meshIndexData = nullptr;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Material* _material = nullptr;
    AABB _aabb;

    // Light uniform arrays: the uniforms point at them until the frame is drawn.
    std::vector<Vec3> _dirLightUniformColorValues;
    std::vector<Vec3> _dirLightUniformDirValues;
    std::vector<Vec3> _pointLightUniformColorValues;
    std::vector<Vec3> _pointLightUniformPositionValues;
    std::vector<float> _pointLightUniformRangeInverseValues;
    std::vector<Vec3> _spotLightUniformColorValues;
    std::vector<Vec3> _spotLightUniformPositionValues;
    std::vector<Vec3> _spotLightUniformDirValues;
    std::vector<float> _spotLightUniformInnerAngleCosValues;
    std::vector<float> _spotLightUniformOuterAngleCosValues;
    std::vector<float> _spotLightUniformRangeInverseValues;
};

} // namespace engine
