/*
 * Converts armature nodes from the editor's XML into a flat options table and builds live
 * armatures from such a table. Creation makes an empty armature, then setPropsWithFlatBuffers
 * checks the data file's path, registers its folder, loads the data, initialises the armature by
 * name and starts the movement. Each of these steps depends on the one before it, and the first
 * failure ends the sequence with the node left as far as it got. The common node options are
 * applied last, whether or not the armature could be loaded.
 */
#include "engine/editor/readers/ArmatureNodeReader.h"

#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureAnimation.h"
#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/readers/NodeReader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/editor/readers/ResourceReferences.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/platform/FileUtils.h"

#include <tinyxml2.h>

namespace editor {

namespace {

// Registers the creation function under the class name during static initialisation, so that the
// factory can make the reader from a string.
const engine::ObjectFactory::TypeInfo registration("ArmatureNodeReader", &ArmatureNodeReader::createInstance);

// Whether a folder lies inside the resource root or one of the search paths.
bool insideResourceFolders(const std::string& folder) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The slash lets a folder match a root that is written with one: "res/hero" becomes
    // "res/hero/" and so matches the root "res/hero/".
    const std::string withSlash = folder + "/";
    std::vector<std::string> roots = files->getSearchPaths();
    roots.push_back(engine::FileUtils::getResourceRootPath());
    for (const std::string& root : roots) {
        // An empty root is skipped because it is a prefix of every path and would let any folder
        // pass.
        if (!root.empty() && withSlash.compare(0, root.size(), root) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

ArmatureNodeReader* ArmatureNodeReader::getInstance() {
    return readerInstance<ArmatureNodeReader>();
}

engine::Ref* ArmatureNodeReader::createInstance() {
    return getInstance();
}

std::string ArmatureNodeReader::armatureNameFromPath(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    const size_t start = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot = path.find_last_of('.');
    // A dot in front of the name belongs to a folder and does not end the name: "res.v2/Hero"
    // gives Hero. With several dots the last one counts, so "a/Hero.v2.json" gives Hero.v2.
    const size_t end = dot == std::string::npos || dot < start ? path.size() : dot;
    return path.substr(start, end - start);
}

uint32_t ArmatureNodeReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                                  flatbuffers::FlatBufferBuilder* builder) {
    NodeReader* nodeReader = NodeReader::getInstance();
    // FlatBuffers does not allow a string or table to be created while another table is being
    // built, so the common options, the file data and the strings are all finished before the
    // final call.
    flatbuffers::Offset<flat::NodeOptions> common(nodeReader ? nodeReader->createOptionsWithXml(element, builder)
                                                             : 0);
    bool isLoop = false;
    bool isAutoPlay = false;
    std::string currentAnimationName;
    std::string path;
    if (element) {
        for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            const std::string name = attribute->Name();
            if (name == "IsLoop") {
                isLoop = xmlBool(attribute->Value());
            } else if (name == "IsAutoPlay") {
                isAutoPlay = xmlBool(attribute->Value());
            } else if (name == "CurrentAnimationName") {
                currentAnimationName = attribute->Value();
            }
        }
        if (const tinyxml2::XMLElement* file = element->FirstChildElement("FileData")) {
            if (const char* value = file->Attribute("Path")) {
                path = value;
            }
        }
    }
    auto pathString = builder->CreateString(path);
    auto fileData = flat::CreateArmatureFileData(*builder, 0, pathString);
    auto movement = builder->CreateString(currentAnimationName);
    // Both flags default to true in the table: only false is written.
    return flat::CreateArmatureNodeOptions(*builder, common, fileData, isLoop, isAutoPlay, movement).o;
}

void ArmatureNodeReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::ArmatureNodeOptions>(table, "ArmatureNodeReader");
    auto* armature = dynamic_cast<Armature*>(node);
    // Options without file data leave the armature as created, since there is nothing to load it
    // from.
    if (!armature || !options || !options->fileData()) {
        return;
    }
    const std::string path = text(options->fileData()->path());
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // A path from the file may not lead out of the resource folders.
    const std::string fullPath = confinedFilePath(path);
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        return;
    }
    const size_t slash = fullPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? fullPath : fullPath.substr(0, slash);
    if (insideResourceFolders(folder)) {
        files->addSearchPath(folder, false);
    } else {
        engine::log("ArmatureNodeReader: the folder of \"%s\" is outside the resource folders; not searched",
                    path.c_str());
    }
    // Loaded by its name inside the resource folders, so that the sprite
    // sheets it lists next to it pass the same confinement.
    ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
    // The armature is looked up under the file's base name, so the file name and the name of the
    // armature inside it have to agree. After a failure the animation is not touched.
    if (!armature->init(armatureNameFromPath(path))) {
        return;
    }

    const std::string name = text(options->currentAnimationName());
    ArmatureAnimation* animation = armature->getAnimation();
    if (!options->isAutoPlay()) {
        // play comes first because it selects the movement that gotoAndPause then holds at frame
        // 0. The stored loop flag is not used on this branch.
        animation->play(name, -1, -1);
        animation->gotoAndPause(0);
    } else {
        animation->play(name, -1, options->isLoop() ? 1 : 0);
    }
}

engine::Node* ArmatureNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    Armature* armature = Armature::create();
    if (!armature) {
        return nullptr;
    }
    setPropsWithFlatBuffers(armature, table);
    // Options that fail verification are null here; the common reader then receives null, and the
    // caller still gets an armature.
    const auto* options = verifiedOptions<flat::ArmatureNodeOptions>(table, "ArmatureNodeReader");
    if (NodeReader* nodeReader = NodeReader::getInstance()) {
        nodeReader->setPropsWithFlatBuffers(
            armature, options ? reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()) : nullptr);
    }
    return armature;
}

} // namespace editor
