#pragma once
// A "renderer" object inside a technique becomes the technique's renderer:
// the type word picks the kind, the body sets its options, and the
// technique's material supplies the texture (from the "textures" folder
// beside the scripts' folder), the depth settings and the blend function.
// The type words are "Billboard", "Entity", "Box", "Sphere", "Beam" and
// "RibbonTrail"; other words make nothing.
// Depends on: PSScriptTranslator, PSRender, PSMaterial, PSParticleSystem3D.

#include "engine/scripted-particles/PSScriptTranslator.h"

namespace engine {

class PSRender;

class PSRendererTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    // The texture file of a material's texture for a script at scriptFile:
    // the "textures/" folder beside the script's folder.
    static std::string textureFileFor(const std::string& scriptFile, const std::string& materialTexture);

    // The model file of an "Entity" mesh name: the name up to its last "."
    // followed by "m3b" (ship.mesh gives ship.m3b).
    static std::string modelFileFor(const std::string& meshName);

    // Null outside one translate.
    PSRender* renderer = nullptr;
};

} // namespace engine
