/*
 * Opens a model file by its suffix and passes each later request for meshes, materials, nodes,
 * skin or animation to the reader that fits the file's kind and version. load() has to succeed
 * first: it sets _isBinary, _modelDir and _loadedPath, and an empty _loadedPath makes the other
 * load methods refuse. Requests empty the caller's record before reading, and the meshes and key
 * times that come back are checked here, once for all readers. For the oldest versions the node
 * tree is built from the skin instead of being read. The texture helpers and word tables that the
 * readers share are here too.
 */
#include "engine/three-d/Bundle3D.h"

#include "engine/platform/FileUtils.h"

#include <new>
#include <unordered_map>

namespace engine {

Bundle3D* Bundle3D::createBundle() {
    return new (std::nothrow) Bundle3D();
}

void Bundle3D::destroyBundle(Bundle3D* bundle) {
    delete bundle;
}

// A suffix other than the two known ones runs no reader and counts as a failure.
bool Bundle3D::load(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // The exact string is compared, so a file that changed on disk is not read again under the
    // same path.
    if (path == _loadedPath) {
        return true;
    }
    // The slash stays in the folder because texture names are appended directly: "models/hero.m3b"
    // gives "models/", and "hero.m3b" gives an empty folder.
    const size_t slash = path.rfind('/');
    _modelDir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

    const std::string suffix = FileUtils::getInstance()->getFileExtension(path);
    bool loaded = false;
    if (suffix == ".m3t") {
        _isBinary = false;
        loaded = loadJson(path);
    } else if (suffix == ".m3b") {
        _isBinary = true;
        loaded = loadBinary(path);
    }
    // A failure forgets the earlier path too, so the load methods refuse from here on and the same
    // path can be tried again.
    _loadedPath = loaded ? path : std::string();
    return loaded;
}

namespace {

bool isOldTextVersion(const std::string& version) {
    return version == "1.2" || version == "0.2";
}

bool isOldBinaryVersion(const std::string& version) {
    return version == "0.1" || version == "0.2";
}

// loadNodes tests this before the file kind, so these versions go to loadNodesFromSkin whether the
// file is text or binary.
bool nodesComeFromSkin(const std::string& version) {
    return version == "0.1" || version == "1.2" || version == "0.2";
}

// The order is strict: times 0, 0.5, 1 pass, while 0, 0.5, 0.5 are refused at the third key. Lists
// of no key or one key pass, as there is no pair to compare.
template <class Key> bool timesAscend(const std::vector<Key>& keys) {
    for (size_t i = 1; i < keys.size(); ++i) {
        // Written so that a NaN time refuses the list as well.
        if (!(keys[i].time > keys[i - 1].time)) {
            return false;
        }
    }
    return true;
}

template <class Map> bool everyListAscends(const Map& map) {
    for (const auto& entry : map) {
        if (!timesAscend(entry.second)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Runs the reader, then holds each mesh to isMeshUsable, whichever reader built it. One bad mesh
// refuses the whole set, so the caller gets either all meshes or an empty record.
bool Bundle3D::loadMeshes(MeshSourceDatas& meshdatas) {
    meshdatas.resetData();
    if (_loadedPath.empty()) {
        return false;
    }
    bool read = false;
    if (_isBinary) {
        read = isOldBinaryVersion(_version) ? loadMeshDatasBinary_0_1(meshdatas) : loadMeshDatasBinary(meshdatas);
    } else {
        read = isOldTextVersion(_version) ? loadMeshDataJson_0_1(meshdatas) : loadMeshDatasJson(meshdatas);
    }
    if (read) {
        for (const MeshSourceData* mesh : meshdatas.meshDatas) {
            if (!isMeshUsable(*mesh)) {
                read = false;
                break;
            }
        }
    }
    if (!read) {
        meshdatas.resetData();
    }
    return read;
}

// Version "0.2" has a material layout of its own in both file kinds, unlike the meshes, where it
// shares a reader with the other old version.
bool Bundle3D::loadMaterials(MaterialSourceDatas& materialdatas) {
    materialdatas.resetData();
    if (_loadedPath.empty()) {
        return false;
    }
    if (_isBinary) {
        if (_version == "0.1") {
            return loadMaterialsBinary_0_1(materialdatas);
        }
        if (_version == "0.2") {
            return loadMaterialsBinary_0_2(materialdatas);
        }
        return loadMaterialsBinary(materialdatas);
    }
    if (_version == "1.2") {
        return loadMaterialDataJson_0_1(materialdatas);
    }
    if (_version == "0.2") {
        return loadMaterialDataJson_0_2(materialdatas);
    }
    return loadMaterialsJson(materialdatas);
}

bool Bundle3D::loadNodes(NodeDatas& nodedatas) {
    nodedatas.resetData();
    if (_loadedPath.empty()) {
        return false;
    }
    if (nodesComeFromSkin(_version)) {
        return loadNodesFromSkin(nodedatas);
    }
    return _isBinary ? loadNodesBinary(nodedatas) : loadNodesJson(nodedatas);
}

bool Bundle3D::loadSkin(const std::string& /*id*/, SkinSourceData* skindata) {
    if (!skindata) {
        return false;
    }
    // Emptied before the loaded check, so a refused call leaves no bones of an earlier skin
    // behind.
    skindata->resetData();
    if (_loadedPath.empty()) {
        return false;
    }
    return _isBinary ? loadSkinDataBinary(skindata) : loadSkinDataJson(skindata);
}

bool Bundle3D::loadAnimation(const std::string& id, AnimationSourceData* animationdata) {
    if (!animationdata) {
        return false;
    }
    animationdata->resetData();
    // After a failed load the buffers the readers would walk are gone.
    if (_loadedPath.empty()) {
        return false;
    }
    const bool read =
        _isBinary ? loadAnimationDataBinary(id, animationdata) : loadAnimationDataJson(id, animationdata);
    if (!read) {
        return false;
    }
    // Curves find their key interval by a binary search and divide by its
    // length: refuse times that repeat or go backwards here, once.
    if (!everyListAscends(animationdata->translationKeys) || !everyListAscends(animationdata->rotationKeys) ||
        !everyListAscends(animationdata->scaleKeys)) {
        // The keys are already in the record at this point, so a refusal has to empty it again.
        animationdata->resetData();
        return false;
    }
    return true;
}

bool Bundle3D::versionDropsNodeTransforms() const {
    return _version == "0.1" || _version == "0.2" || _version == "0.3" || _version == "0.4" ||
           _version == "0.5" || _version == "0.6";
}

// An empty name succeeds with an empty file name, so a reader that needs a texture has to test the
// name first, as the binary readers do.
bool Bundle3D::textureFilename(const std::string& name, std::string* filename) const {
    if (name.empty()) {
        filename->clear();
        return true;
    }
    // The name is tested as the file gives it, before the model folder is put in front. On refusal
    // *filename keeps its old value.
    if (FileUtils::leavesResourceRoot(name)) {
        return false;
    }
    *filename = _modelDir + name;
    return true;
}

bool Bundle3D::addDiffuseTexture(const std::string& name, MaterialSourceData* material) const {
    TextureSourceData texture;
    if (!textureFilename(name, &texture.filename)) {
        return false;
    }
    texture.usage = TextureUsage::Diffuse;
    material->textures.push_back(texture);
    return true;
}

// One table serves both attribute types and texture wrap words. An unknown word is no failure
// here: loadMeshDatasBinary and loadMaterialsBinary store the 0 as it is.
uint32_t Bundle3D::parseGLType(const std::string& word) {
    static const std::unordered_map<std::string, uint32_t> codes = {
        {"GL_BYTE", 5120},         {"GL_UNSIGNED_BYTE", 5121}, {"GL_SHORT", 5122}, {"GL_UNSIGNED_SHORT", 5123},
        {"GL_INT", 5124},          {"GL_UNSIGNED_INT", 5125},  {"GL_FLOAT", 5126}, {"REPEAT", 10497},
        {"CLAMP", 33071},
    };
    const auto found = codes.find(word);
    return found == codes.end() ? 0 : found->second;
}

// The records share this numbering: isMeshUsable looks for index 0 as the position, and
// attribIndexOfOldUsage maps the old codes onto the same numbers.
int32_t Bundle3D::parseAttribIndex(const std::string& word) {
    static const std::unordered_map<std::string, int32_t> indices = {
        {"VERTEX_ATTRIB_POSITION", 0},    {"VERTEX_ATTRIB_COLOR", 1},        {"VERTEX_ATTRIB_TEX_COORD", 2},
        {"VERTEX_ATTRIB_TEX_COORD1", 3},  {"VERTEX_ATTRIB_TEX_COORD2", 4},   {"VERTEX_ATTRIB_TEX_COORD3", 5},
        {"VERTEX_ATTRIB_NORMAL", 6},      {"VERTEX_ATTRIB_BLEND_WEIGHT", 7}, {"VERTEX_ATTRIB_BLEND_INDEX", 8},
        {"VERTEX_ATTRIB_TANGENT", 9},     {"VERTEX_ATTRIB_BINORMAL", 10},
    };
    const auto found = indices.find(word);
    return found == indices.end() ? -1 : found->second;
}

// Words match exactly, capitals included: "DIFFUSE" is found, "Diffuse" gives Unknown.
TextureUsage Bundle3D::parseTextureUsage(const std::string& word) {
    static const std::unordered_map<std::string, TextureUsage> usages = {
        {"NONE", TextureUsage::None},
        {"DIFFUSE", TextureUsage::Diffuse},
        {"EMISSIVE", TextureUsage::Emissive},
        {"AMBIENT", TextureUsage::Ambient},
        {"SPECULAR", TextureUsage::Specular},
        {"SHININESS", TextureUsage::Shininess},
        {"NORMAL", TextureUsage::Normal},
        {"BUMP", TextureUsage::Bump},
        {"TRANSPARENCY", TextureUsage::Transparency},
        {"REFLECTION", TextureUsage::Reflection},
    };
    const auto found = usages.find(word);
    return found == usages.end() ? TextureUsage::Unknown : found->second;
}

// Runs while a mesh is still being read, before isMeshUsable has checked its indices, which is why
// it has to tolerate indices past the end. Vertices that no index names do not widen the box.
AABB Bundle3D::computeAABB(const std::vector<float>& vertices, int32_t vertexByteSize,
                           const std::vector<uint16_t>& indices) {
    AABB box;
    // Turns bytes into floats: a 32-byte vertex gives a stride of 8, so index 2 starts at float 16
    // and its point is floats 16 to 18.
    const size_t stride = vertexByteSize > 0 ? static_cast<size_t>(vertexByteSize / 4) : 0;
    for (uint16_t index : indices) {
        const size_t first = stride * index;
        if (first + 3 > vertices.size()) {
            continue;
        }
        const Vec3 point(vertices[first], vertices[first + 1], vertices[first + 2]);
        box.updateMinMax(&point, 1);
    }
    return box;
}

bool Bundle3D::isMeshUsable(const MeshSourceData& mesh) {
    bool hasPosition = false;
    for (const MeshAttribute& attribute : mesh.attributes) {
        if (attribute.componentCount < 1 || attribute.componentCount > 4) {
            return false;
        }
        hasPosition = hasPosition || attribute.attribIndex == 0;
    }
    const int32_t byteSize = mesh.getVertexByteSize();
    // Three position floats take 12 bytes. The test also keeps the stride below at 3 or more, so
    // neither the modulo nor the division meets a zero.
    if (!hasPosition || byteSize < 12) {
        return false;
    }
    const size_t stride = static_cast<size_t>(byteSize / 4);
    // With a stride of 8, 240 floats make 30 vertices, while 241 are refused.
    if (mesh.vertices.size() % stride != 0) {
        return false;
    }
    const size_t vertexCount = mesh.vertices.size() / stride;
    if (vertexCount > MeshSourceData::kMaxVertexCount) {
        return false;
    }
    // The id list may be empty because the oldest layout names no parts: loadMeshDatasBinary_0_1
    // fills only boxes and indices.
    if (mesh.partBoxes.size() != mesh.partIndices.size() ||
        (!mesh.partIds.empty() && mesh.partIds.size() != mesh.partIndices.size())) {
        return false;
    }
    for (const std::vector<uint16_t>& part : mesh.partIndices) {
        for (uint16_t index : part) {
            if (index >= vertexCount) {
                return false;
            }
        }
    }
    return true;
}

bool Bundle3D::loadNodesFromSkin(NodeDatas& nodedatas) {
    SkinSourceData skin;
    // A missing skin is no failure: the result is then one node with one blank part. A skin that
    // fails to read ends up here as well.
    if (!loadSkin(std::string(), &skin)) {
        NodeData* node = new NodeData();
        node->modelParts.push_back(new ModelData());
        nodedatas.nodes.push_back(node);
        return true;
    }
    const size_t skinCount = skin.skinBoneNames.size();
    const size_t boneCount = skinCount + skin.nodeBoneNames.size();
    // Bone indices run through the skin bones first and the node bones after them: with 3 skin
    // bones and 2 node bones, index 4 is nodeBoneNames[1]. Root and origin lists are checked
    // before anything is indexed by them.
    if (skin.rootBoneIndex < 0 || static_cast<size_t>(skin.rootBoneIndex) >= boneCount ||
        skin.nodeBoneOrigins.size() < skin.nodeBoneNames.size() || skin.skinBoneOrigins.size() < skinCount) {
        return false;
    }
    // These pointers own the bones until the tree is complete, so the early returns below free
    // them all.
    std::vector<std::unique_ptr<NodeData>> bones(boneCount);
    for (size_t i = 0; i < boneCount; ++i) {
        bones[i].reset(new NodeData());
        if (i < skinCount) {
            bones[i]->id = skin.skinBoneNames[i];
            bones[i]->transform = skin.skinBoneOrigins[i];
        } else {
            bones[i]->id = skin.nodeBoneNames[i - skinCount];
            bones[i]->transform = skin.nodeBoneOrigins[i - skinCount];
        }
    }
    // Each bone hangs under one parent at most, and never the root: the
    // links then form a tree below the root (plus, perhaps, pieces the root
    // does not reach, which are left out).
    const size_t root = static_cast<size_t>(skin.rootBoneIndex);
    std::vector<int32_t> parentOf(boneCount, -1);
    for (const auto& entry : skin.boneChildren) {
        if (entry.first < 0 || static_cast<size_t>(entry.first) >= boneCount) {
            return false;
        }
        for (int32_t child : entry.second) {
            if (child < 0 || static_cast<size_t>(child) >= boneCount || static_cast<size_t>(child) == root ||
                parentOf[static_cast<size_t>(child)] >= 0 || child == entry.first) {
                return false;
            }
            parentOf[static_cast<size_t>(child)] = entry.first;
        }
    }
    // Which bones the root reaches, walking down the links.
    std::vector<bool> reached(boneCount, false);
    std::vector<size_t> pending{root};
    reached[root] = true;
    // No bone has two parents and the root has none, so each bone is pushed at most once and the
    // walk ends, even when unreached bones link in a ring.
    while (!pending.empty()) {
        const size_t bone = pending.back();
        pending.pop_back();
        const auto children = skin.boneChildren.find(static_cast<int32_t>(bone));
        if (children == skin.boneChildren.end()) {
            continue;
        }
        for (int32_t child : children->second) {
            reached[static_cast<size_t>(child)] = true;
            pending.push_back(static_cast<size_t>(child));
        }
    }
    // Attach only reached bones: each then has one owner, its parent, and
    // the unreached ones are freed with `bones`.
    for (const auto& entry : skin.boneChildren) {
        if (!reached[static_cast<size_t>(entry.first)]) {
            continue;
        }
        for (int32_t child : entry.second) {
            bones[static_cast<size_t>(entry.first)]->children.push_back(bones[static_cast<size_t>(child)].get());
        }
    }
    NodeData* rootNode = bones[root].get();
    // Reached bones now belong to their parents, and the root goes to the skeleton list, so
    // `bones` has to let go of them or they would be deleted twice.
    for (size_t i = 0; i < boneCount; ++i) {
        if (reached[i]) {
            bones[i].release();
        }
    }
    nodedatas.skeleton.push_back(rootNode);

    NodeData* skinned = new NodeData();
    ModelData* part = new ModelData();
    // Names and inverse bind poses cover the skin bones only; node bones appear just in the
    // skeleton.
    part->bones = skin.skinBoneNames;
    part->inverseBindPoses = skin.inverseBindPoses;
    skinned->modelParts.push_back(part);
    nodedatas.nodes.push_back(skinned);
    return true;
}

} // namespace engine
