#pragma once
// Materials of particle renderers: a texture file plus lighting colours,
// blending and depth settings, described in ".material" scripts in a
// "materials" folder beside the particle scripts. The library is the
// process-wide list of materials loaded from such folders, first of a name
// wins; the four translators turn a compiled material script into records.
// Depends on: PSScriptTranslator, PSScriptCompiler, PSTranslateManager, FileUtils.

#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"
#include "engine/math/Vec4.h"
#include "engine/scripted-particles/PSScriptTranslator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class PSMaterial : public Ref {
public:
    // A new autoreleased material with its defaults.
    static PSMaterial* create();

    std::string fileName;
    std::string name;
    bool lightingEnabled = true;
    Vec4 ambientColour{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 diffuseColour{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 specularColour{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 emissiveColour{0.0f, 0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    BlendFunc blendFunc = BlendFunc::DISABLE;
    bool depthTest = true;
    bool depthWrite = true;
    std::string textureFile;
    // GL_CLAMP_TO_EDGE
    uint32_t wrapMode = 0x812F;
};

class PSMaterialLibrary {
public:
    // A folder walk stops descending below this many levels and stops reading
    // after this many material files: folders come from outside data.
    static constexpr int kMaxFolderDepth = 16;
    static constexpr size_t kMaxMaterialFiles = 1024;
    static constexpr size_t kMaxWalkedEntries = 20000;

    static PSMaterialLibrary* getInstance();

    PSMaterialLibrary() = default;
    PSMaterialLibrary(const PSMaterialLibrary&) = delete;
    PSMaterialLibrary& operator=(const PSMaterialLibrary&) = delete;
    ~PSMaterialLibrary();

    // Loads every ".material" file (extension in any case) of folder and the
    // folders below it, in name order, links not followed. A folder outside
    // the resource roots is refused with a log line.
    void loadMaterialsFromSearchPath(const std::string& folder);
    // False when the file compiles to nothing. A file compiled before is not
    // translated again.
    bool loadMaterials(const std::string& file);
    // Held materials keep their place: a second material of a name is dropped.
    void addMaterial(PSMaterial* material);
    PSMaterial* getMaterial(const std::string& name) const;

private:
    std::vector<PSMaterial*> _materials;
};

class PSMaterialTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    void setMaterialLibrary(PSMaterialLibrary* library) { _materialLibrary = library; }

private:
    PSMaterial* _material = nullptr;
    PSMaterialLibrary* _materialLibrary = nullptr;
};

class PSMaterialTechniqueTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSMaterialPassTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSMaterialTextureUnitTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

} // namespace engine
