/*
 * Finds material scripts, compiles them and fills a shared library of PSMaterial objects with the
 * render state they describe. A folder is first checked against the resource roots, then walked
 * for files, and the sorted files are loaded one by one. Each compiled tree goes to the
 * translators, which descend from material to technique, pass and texture unit. The material
 * travels down in the nodes' context pointers, so a parent must set its context before its
 * children are translated. All levels write into that one material, so where several passes set
 * the same property, the last one wins.
 */
#include "engine/scripted-particles/PSMaterial.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scripted-particles/PSScriptTokens.h"
#include "engine/scripted-particles/PSTranslateManager.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ftw.h>
#include <new>
#include <sys/stat.h>

#ifndef GL_MIRRORED_REPEAT
#define GL_MIRRORED_REPEAT 0x8370
#endif

namespace engine {

PSMaterial* PSMaterial::create() {
    // A material has no setup step that could fail, hence the initialiser that just returns true.
    // The result is autoreleased: whoever wants to keep it must retain it, as addMaterial does.
    return autoreleasedIfInitialised(new (std::nothrow) PSMaterial(), [](PSMaterial*) { return true; });
}

PSMaterialLibrary* PSMaterialLibrary::getInstance() {
    // A function-local static is built on the first call and destroyed at program exit, which is
    // when the destructor below gives up the materials.
    static PSMaterialLibrary library;
    return &library;
}

PSMaterialLibrary::~PSMaterialLibrary() {
    // Balances the retain in addMaterial, one release for each stored pointer.
    for (PSMaterial* material : _materials) {
        material->release();
    }
}

namespace {

// The walk's callback takes no user data: the collection in progress.
struct WalkState {
    std::vector<std::string> files;
    size_t entries = 0;
    // Set when any of the three limits cuts the walk short, so that the loader can log that the
    // result is partial.
    bool truncated = false;
};
// Points to a local of loadMaterialsFromSearchPath and is non-null only during the nftw call.
// There is one pointer for all walks, so two of them must not overlap.
WalkState* s_walk = nullptr;

// Called by nftw for each entry it meets. The return value steers the walk: go on, skip this
// folder's contents, or stop altogether.
int collectMaterialFile(const char* path, const struct stat* /*info*/, int flag, struct FTW* where) {
    WalkState& walk = *s_walk;
    // Counts folders and files of every kind, including the starting folder, so a huge tree
    // without any materials is bounded as well.
    if (++walk.entries > PSMaterialLibrary::kMaxWalkedEntries) {
        walk.truncated = true;
        return FTW_STOP;
    }
    // The starting folder has level 0. With a limit of 2, folders at levels 0 and 1 would be
    // entered and the files directly in them read, while a folder at level 2 would be skipped and
    // the walk would go on beside it.
    if (flag == FTW_D && where->level >= PSMaterialLibrary::kMaxFolderDepth) {
        walk.truncated = true;
        return FTW_SKIP_SUBTREE;
    }
    if (flag == FTW_F && FileUtils::getInstance()->getFileExtension(path) == ".material") {
        // Tested before adding, so the list never grows past the limit; exactly as many files as
        // the limit allows don't count as truncated.
        if (walk.files.size() >= PSMaterialLibrary::kMaxMaterialFiles) {
            walk.truncated = true;
            return FTW_STOP;
        }
        walk.files.emplace_back(path);
    }
    return FTW_CONTINUE;
}

// Gives the absolute path with links and dot segments worked out, or an empty string if realpath
// fails, for instance because the path does not exist.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) {
        return std::string();
    }
    return buffer;
}

// Expects two resolved paths, since it compares text only. Empty ones, meaning that resolving
// failed, never match; the early return also keeps folder.back() from being called on an empty
// string.
bool isSameOrInside(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) {
        return false;
    }
    if (path == folder) {
        return true;
    }
    // The closing slash makes the match end at a folder boundary: /data/res contains /data/res/fx
    // but not /data/resources. The root folder already ends in a slash and gets no second one.
    std::string base = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, base.size(), base) == 0;
}

// Whether folder, links and ".." followed, lies in the resource folder or in
// one of the absolute search paths.
bool insideResourceRoots(const std::string& folder) {
    const std::string real = resolved(folder);
    if (real.empty()) {
        return false;
    }
    if (isSameOrInside(real, resolved(FileUtils::getResourceRootPath()))) {
        return true;
    }
    for (const std::string& searchPath : FileUtils::getInstance()->getSearchPaths()) {
        // Relative search paths are passed over because realpath would resolve them against the
        // process's working directory.
        if (!searchPath.empty() && searchPath[0] == '/' && isSameOrInside(real, resolved(searchPath))) {
            return true;
        }
    }
    return false;
}

} // namespace

// Collects first and loads afterwards, so no script is compiled while the walk is running and the
// files can be sorted in between. A folder cut short by a limit still has the files found so far
// loaded.
void PSMaterialLibrary::loadMaterialsFromSearchPath(const std::string& folder) {
    if (!insideResourceRoots(folder)) {
        log("PSMaterialLibrary: %s is missing or outside the resource folders; no materials read",
            folder.c_str());
        return;
    }
    WalkState walk;
    // Must be set before nftw starts, as the callback dereferences it without a test.
    s_walk = &walk;
    // At most 500 folders open at once; links are not followed.
    ::nftw(folder.c_str(), collectMaterialFile, 500, FTW_PHYS | FTW_ACTIONRETVAL);
    s_walk = nullptr;
    if (walk.truncated) {
        log("PSMaterialLibrary: %s is too deep or too large; only part of it was read", folder.c_str());
    }
    // Name order makes the first of two materials of one name independent of
    // the file system's listing order.
    std::sort(walk.files.begin(), walk.files.end());
    for (const std::string& file : walk.files) {
        loadMaterials(file);
    }
}

// True means that the file compiled to at least one node, not that materials were added: a
// repeated load also returns true.
bool PSMaterialLibrary::loadMaterials(const std::string& file) {
    bool isFirstCompile = false;
    const PSAbstractNodeList* nodes = PSScriptCompiler::getInstance()->compile(file, isFirstCompile);
    if (nodes == nullptr || nodes->empty()) {
        return false;
    }
    // The nodes of a file compiled earlier are not translated again, which would build a second
    // set of materials only for addMaterial to turn them away.
    if (isFirstCompile) {
        PSTranslateManager::getInstance()->translateMaterialSystem(this, nodes);
    }
    return true;
}

// The first material of a name stays; a later one of the same name is dropped without a message.
// The name must therefore be set before this call, as PSMaterialTranslator does.
void PSMaterialLibrary::addMaterial(PSMaterial* material) {
    if (material == nullptr || getMaterial(material->name) != nullptr) {
        return;
    }
    material->retain();
    _materials.push_back(material);
}

// A linear search that returns a borrowed pointer, or null for an unknown name. The library keeps
// its own reference, so a caller that needs the material longer should retain it.
PSMaterial* PSMaterialLibrary::getMaterial(const std::string& name) const {
    for (PSMaterial* material : _materials) {
        if (material->name == name) {
            return material;
        }
    }
    return nullptr;
}

namespace {

// The type is tested first because the cast to an object node is valid for that type alone.
bool isObjectOf(const PSAbstractNode* node, size_t token) {
    return node->type == PSAbstractNodeType::OBJECT &&
           static_cast<const PSObjectAbstractNode*>(node)->cls == PSMaterialTokens[token];
}

// "on" and "off" set the flag; any other word leaves it.
void readOnOff(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property, bool& flag) {
    std::string word;
    if (!PSScriptTranslator::readWord(compiler, property, &word)) {
        return;
    }
    if (word == PSMaterialTokens[MAT_TOKEN_ON]) {
        flag = true;
    } else if (word == PSMaterialTokens[MAT_TOKEN_OFF]) {
        flag = false;
    }
}

// The first four numbers are the colour and the fifth is the shininess: 1 0.5 0.5 1 20 gives the
// colour (1, 0.5, 0.5, 1) and shininess 20. Missing or unreadable values count as 0 and both
// fields are overwritten in any case; values after the fifth are ignored.
void readSpecular(const PSPropertyAbstractNode* property, PSMaterial* material) {
    float items[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < property->values.size() && i < 5; ++i) {
        float value = 0.0f;
        if (PSScriptTranslator::getFloat(property->values[i], &value)) {
            items[i] = value;
        }
    }
    material->specularColour = Vec4(items[0], items[1], items[2], items[3]);
    material->shininess = items[4];
}

// The first word either names a complete blend or picks the source factor; a second word then
// replaces the destination factor. For example, MAT_TOKEN_SRC_COLOUR followed by MAT_TOKEN_ONE
// ends as GL_SRC_COLOR, GL_ONE.
void readSceneBlend(const PSPropertyAbstractNode* property, PSMaterial* material) {
    std::string first;
    if (property->values.empty() || !PSScriptTranslator::getString(property->values[0], &first)) {
        return;
    }
    BlendFunc& blend = material->blendFunc;
    if (first == PSMaterialTokens[MAT_TOKEN_ADD]) {
        blend = {GL_ONE, GL_ONE};
    } else if (first == PSMaterialTokens[MAT_TOKEN_ALPHA_BLEND]) {
        // With a source alpha of 0.25 the result is a quarter of the new colour plus three
        // quarters of what is already there.
        blend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    } else if (first == PSMaterialTokens[MAT_TOKEN_COLOUR_BLEND]) {
        blend = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR};
    } else if (first == PSMaterialTokens[MAT_TOKEN_MODULATE]) {
        // Multiplies the new colour with the one already there: 0.5 over 0.8 leaves 0.4.
        blend = {GL_DST_COLOR, GL_ZERO};
    } else if (first == PSMaterialTokens[MAT_TOKEN_REPLACE]) {
        blend = {GL_ONE, GL_ZERO};
    } else if (first == PSMaterialTokens[MAT_TOKEN_SRC_COLOUR]) {
        blend.src = GL_SRC_COLOR;
    } else if (first == PSMaterialTokens[MAT_TOKEN_DEST_COLOUR]) {
        blend.src = GL_DST_COLOR;
    }
    std::string second;
    // The second word is read only when there are exactly two values; otherwise the destination
    // factor stays as the first word left it.
    if (property->values.size() != 2 || !PSScriptTranslator::getString(property->values[1], &second)) {
        return;
    }
    if (second == PSMaterialTokens[MAT_TOKEN_ONE]) {
        blend.dst = GL_ONE;
    } else if (second == PSMaterialTokens[MAT_TOKEN_ZERO]) {
        blend.dst = GL_ZERO;
    } else if (second == PSMaterialTokens[MAT_TOKEN_SRC_COLOUR]) {
        blend.dst = GL_SRC_COLOR;
    } else if (second == PSMaterialTokens[MAT_TOKEN_DEST_COLOUR]) {
        blend.dst = GL_DST_COLOR;
    }
}

} // namespace

void PSMaterialTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    if (node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    _material = PSMaterial::create();
    if (_material == nullptr) {
        return;
    }
    _material->fileName = object->file;
    _material->name = object->name;
    // The material is registered before its children are read; the library stores the pointer, so
    // what they fill in later shows up there. If the name is already taken, this material is still
    // filled in, but lookups go on returning the earlier one.
    if (_materialLibrary != nullptr) {
        _materialLibrary->addMaterial(_material);
    }
    // From here on the child translators reach the material through this pointer, so it has to be
    // set before the loop.
    object->context = _material;
    for (PSAbstractNode* child : object->children) {
        if (isObjectOf(child, MAT_TOKEN_TECHNIQUE)) {
            PSMaterialTechniqueTranslator technique;
            technique.translate(compiler, child);
        }
    }
}

// A technique stores nothing itself; it hands its parent's context on to its passes. The caller
// must have made sure that the node is an object, as the cast here is unchecked.
void PSMaterialTechniqueTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    if (object->parent != nullptr) {
        object->context = object->parent->context;
    }
    for (PSAbstractNode* child : object->children) {
        if (isObjectOf(child, MAT_TOKEN_PASS)) {
            PSMaterialPassTranslator pass;
            pass.translate(compiler, child);
        }
    }
}

void PSMaterialPassTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    if (object->parent != nullptr) {
        object->context = object->parent->context;
    }
    // The cast relies on the ancestors' contexts holding a PSMaterial and nothing else. It is null
    // when the pass has no parent or the parent has no context, and the pass is then skipped.
    auto* material = static_cast<PSMaterial*>(object->context);
    if (material == nullptr) {
        return;
    }
    // Texture units and properties may be mixed in any order. Names that match none of the
    // branches are passed over, leaving the material's current values in place.
    for (PSAbstractNode* child : object->children) {
        if (isObjectOf(child, MAT_TOKEN_TEXTURE_UNIT)) {
            PSMaterialTextureUnitTranslator unit;
            unit.translate(compiler, child);
            continue;
        }
        if (child->type != PSAbstractNodeType::PROPERTY) {
            continue;
        }
        auto* property = static_cast<PSPropertyAbstractNode*>(child);
        const std::string& name = property->name;
        if (name == PSMaterialTokens[MAT_TOKEN_LIGHTING]) {
            readOnOff(compiler, property, material->lightingEnabled);
        } else if (name == PSMaterialTokens[MAT_TOKEN_AMBIENT]) {
            PSScriptTranslator::readVector4(compiler, property, &material->ambientColour);
        } else if (name == PSMaterialTokens[MAT_TOKEN_DIFFUSE]) {
            PSScriptTranslator::readVector4(compiler, property, &material->diffuseColour);
        } else if (name == PSMaterialTokens[MAT_TOKEN_SPECULAR]) {
            readSpecular(property, material);
        } else if (name == PSMaterialTokens[MAT_TOKEN_EMISSIVE]) {
            PSScriptTranslator::readVector4(compiler, property, &material->emissiveColour);
        } else if (name == PSMaterialTokens[MAT_TOKEN_SCENE_BLEND]) {
            readSceneBlend(property, material);
        } else if (name == PSMaterialTokens[MAT_TOKEN_DEPTH_CHECK]) {
            readOnOff(compiler, property, material->depthTest);
        } else if (name == PSMaterialTokens[MAT_TOKEN_DEPTH_WRITE]) {
            readOnOff(compiler, property, material->depthWrite);
        }
    }
}

void PSMaterialTextureUnitTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    // Reads the pass's context directly instead of copying it into its own node, since a texture
    // unit has no child translators to pass it to.
    auto* material = object->parent != nullptr ? static_cast<PSMaterial*>(object->parent->context) : nullptr;
    if (material == nullptr) {
        return;
    }
    for (PSAbstractNode* child : object->children) {
        if (child->type != PSAbstractNodeType::PROPERTY) {
            continue;
        }
        auto* property = static_cast<PSPropertyAbstractNode*>(child);
        if (property->name == PSMaterialTokens[MAT_TOKEN_TEXTURE]) {
            std::string file;
            // The check for values comes first because values[0] must not be touched on an empty
            // list. A material holds one texture file, so a later texture line or unit replaces
            // it.
            if (PSScriptTranslator::passValidatePropertyHasValues(compiler, property, property->name) &&
                PSScriptTranslator::getString(property->values[0], &file)) {
                material->textureFile = file;
            }
        } else if (property->name == PSMaterialTokens[MAT_TOKEN_TEX_ADDRESS_MODE]) {
            std::string word;
            if (!PSScriptTranslator::readWord(compiler, property, &word)) {
                continue;
            }
            // One word sets the single wrap mode; an unknown word leaves the mode as it was.
            if (word == PSMaterialTokens[MAT_TOKEN_CLAMP]) {
                material->wrapMode = GL_CLAMP_TO_EDGE;
            } else if (word == PSMaterialTokens[MAT_TOKEN_REPEAT]) {
                material->wrapMode = GL_REPEAT;
            } else if (word == PSMaterialTokens[MAT_TOKEN_MIRROR]) {
                material->wrapMode = GL_MIRRORED_REPEAT;
            }
        }
    }
}

} // namespace engine
