// Loading a system from a particle script: the material folder first, then
// the compiled script through the translate manager.
#include "engine/platform/FileUtils.h"
#include "engine/scripted-particles/PSMaterial.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSTranslateManager.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// The sibling "materials" folder of the folder holding the script. A path
// too short to have one looks in the resource folder, never in the working
// directory.
std::string materialFolderFor(const std::string& fullPath) {
    auto slash = fullPath.find_last_of('/');
    if (slash != std::string::npos) {
        std::string folder = fullPath.substr(0, slash);
        auto above = folder.find_last_of('/');
        if (above != std::string::npos) {
            return folder.substr(0, above + 1) + "materials";
        }
    }
    return FileUtils::getResourceRootPath() + "materials";
}

} // namespace

bool PSParticleSystem3D::initWithFilePath(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    const std::string folder = materialFolderFor(fullPath);
    static std::vector<std::string> loadedFolders;
    if (std::find(loadedFolders.begin(), loadedFolders.end(), folder) == loadedFolders.end()) {
        PSMaterialLibrary::getInstance()->loadMaterialsFromSearchPath(folder);
        loadedFolders.push_back(folder);
    }
    return initSystem(fullPath);
}

bool PSParticleSystem3D::initSystem(const std::string& fullPath) {
    bool isFirstCompile = false;
    const PSAbstractNodeList* nodes = PSScriptCompiler::getInstance()->compile(fullPath, isFirstCompile);
    if (nodes == nullptr) {
        return false;
    }
    bool hasObject = std::any_of(nodes->begin(), nodes->end(), [](const PSAbstractNode* node) {
        return node->type == PSAbstractNodeType::OBJECT;
    });
    if (!hasObject) {
        return false;
    }
    PSTranslateManager::getInstance()->translateParticleSystem(this, nodes);
    return true;
}

} // namespace engine
