/*
 * Keeps a table of prototype materials, one per built-in program, and hands out copies of them.
 * The first request fills the whole table from a list that pairs slot, program and material type;
 * later requests pick a slot by type and skinning and clone it. Releasing the table empties it,
 * and the next request builds it again.
 */
#include "engine/three-d/Sprite3DMaterial.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"

#include <new>

namespace engine {

namespace {

// Indexes into s_prototypes, separate from the MaterialType values. kPrototypeCount must stay last
// because it sizes the table.
enum Prototype {
    kUnlitSkin,
    kDiffuseSkin,
    kDiffuse,
    kUnlit,
    kUnlitNoTexture,
    kDiffuseNoTexture,
    kBumpedDiffuse,
    kBumpedDiffuseSkin,
    kPrototypeCount,
};

// Program-wide: built on the first request, kept for the program's life.
Sprite3DMaterial* s_prototypes[kPrototypeCount] = {};

} // namespace

// Drops the table's own references. Each slot is set back to null so that a second call does
// nothing and createBuiltInMaterial sees that it must rebuild.
void Sprite3DMaterial::releaseBuiltInMaterial() {
    for (Sprite3DMaterial*& prototype : s_prototypes) {
        if (prototype) {
            prototype->release();
            prototype = nullptr;
        }
    }
}

void Sprite3DMaterial::buildBuiltInMaterials() {
    // Without this, a repeated build would overwrite the slots and leak the materials they hold.
    releaseBuiltInMaterial();
    struct Row {
        Prototype slot;
        const char* program;
        MaterialType type;
    };
    // Each row names its slot, so the row order is free. Both bumped rows carry the same type: a
    // material's type does not tell whether it is skinned.
    static const Row rows[] = {
        {kUnlitSkin, GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, MaterialType::Unlit},
        {kDiffuseSkin, GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, MaterialType::Diffuse},
        {kDiffuse, GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, MaterialType::Diffuse},
        {kUnlit, GLProgram::SHADER_3D_POSITION_TEXTURE, MaterialType::Unlit},
        {kUnlitNoTexture, GLProgram::SHADER_3D_POSITION, MaterialType::UnlitNoTexture},
        {kDiffuseNoTexture, GLProgram::SHADER_3D_POSITION_NORMAL, MaterialType::DiffuseNoTexture},
        {kBumpedDiffuse, GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE, MaterialType::BumpedDiffuse},
        {kBumpedDiffuseSkin, GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE, MaterialType::BumpedDiffuse},
    };
    for (const Row& row : rows) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(row.program);
        GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
        auto* material = new (std::nothrow) Sprite3DMaterial();
        if (material && state && material->initWithGLProgramState(state)) {
            material->_type = row.type;
        }
        s_prototypes[row.slot] = material;
    }
}

Sprite3DMaterial* Sprite3DMaterial::createBuiltInMaterial(MaterialType type, bool skinned) {
    // One slot stands for the whole table, since the build fills all of them in one go.
    if (!s_prototypes[kDiffuse]) {
        buildBuiltInMaterials();
    }
    Sprite3DMaterial* prototype = nullptr;
    // A value without a case, such as 2, leaves prototype null, and the caller gets null.
    switch (type) {
    case MaterialType::Unlit:
        prototype = s_prototypes[skinned ? kUnlitSkin : kUnlit];
        break;
    case MaterialType::UnlitNoTexture:
        prototype = s_prototypes[kUnlitNoTexture];
        break;
    case MaterialType::Diffuse:
        prototype = s_prototypes[skinned ? kDiffuseSkin : kDiffuse];
        break;
    case MaterialType::DiffuseNoTexture:
        prototype = s_prototypes[kDiffuseNoTexture];
        break;
    case MaterialType::BumpedDiffuse:
        prototype = s_prototypes[skinned ? kBumpedDiffuseSkin : kBumpedDiffuse];
        break;
    }
    return prototype ? prototype->clone() : nullptr;
}

Sprite3DMaterial* Sprite3DMaterial::clone() const {
    auto* material = new (std::nothrow) Sprite3DMaterial();
    if (!material) {
        return nullptr;
    }
    copyContentsInto(material);
    material->_type = _type;
    // The clone is autoreleased, unlike the prototypes, so a caller must retain it to keep it.
    material->autorelease();
    return material;
}

} // namespace engine
