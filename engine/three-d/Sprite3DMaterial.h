#pragma once

// The materials 3-D sprites give their meshes: one prototype per built-in
// kind and skinning variant, made from the built-in 3-D programs on first
// request; every request hands out a fresh clone so that each mesh may change
// its own render state.

#include "engine/renderer/Material.h"

#include <cstdint>

namespace engine {

class Sprite3DMaterial : public Material {
public:
    enum class MaterialType : int32_t {
        Unlit = 0,
        UnlitNoTexture = 1,
        // 2 has no built-in material.
        Diffuse = 3,
        DiffuseNoTexture = 4,
        BumpedDiffuse = 5,
    };

    // A clone of the kind's prototype (the untextured kinds have no skinned
    // variant), or null for a kind without one.
    static Sprite3DMaterial* createBuiltInMaterial(MaterialType type, bool skinned);
    static void buildBuiltInMaterials();
    static void releaseBuiltInMaterial();

    MaterialType getMaterialType() const { return _type; }
    Sprite3DMaterial* clone() const override;

protected:
    Sprite3DMaterial() = default;

    MaterialType _type = MaterialType::Unlit;
};

} // namespace engine
