/*
 * Frees and clears the plain records that the model loaders fill, and numbers the bones of a skin.
 * Clearing runs down the ownership tree: a NodeDatas deletes its root nodes, and a node's
 * destructor deletes its parts and children in turn. A skin's two name lists form one index space,
 * so its skin bones must be complete before a node bone's index is stored.
 */
#include "engine/three-d/Bundle3DData.h"

#include <algorithm>

namespace engine {

int32_t MeshSourceData::getVertexByteSize() const {
    int32_t size = 0;
    for (const MeshAttribute& attribute : attributes) {
        size += attribute.byteSize;
    }
    return size;
}

void MeshSourceData::resetData() {
    vertices.clear();
    partIndices.clear();
    // The part lists stay parallel: ids go with the parts they name.
    partIds.clear();
    partBoxes.clear();
    attributes.clear();
    vertexFloatCount = 0;
    partCount = 0;
    attributeCount = 0;
}

void MeshSourceDatas::resetData() {
    for (MeshSourceData* mesh : meshDatas) {
        delete mesh;
    }
    meshDatas.clear();
}

void ModelData::resetData() {
    bones.clear();
    inverseBindPoses.clear();
}

NodeData::~NodeData() {
    NodeData::resetData();
}

void NodeData::resetData() {
    id.clear();
    transform = Mat4::IDENTITY;
    // Each child's destructor clears its own subtree, so the recursion goes as deep as the tree.
    for (NodeData* child : children) {
        delete child;
    }
    children.clear();
    for (ModelData* part : modelParts) {
        delete part;
    }
    modelParts.clear();
}

NodeDatas::~NodeDatas() {
    resetData();
}

void NodeDatas::resetData() {
    for (NodeData* node : skeleton) {
        delete node;
    }
    skeleton.clear();
    for (NodeData* node : nodes) {
        delete node;
    }
    nodes.clear();
}

int32_t SkinSourceData::getSkinBoneIndex(const std::string& name) const {
    const auto found = std::find(skinBoneNames.begin(), skinBoneNames.end(), name);
    return found == skinBoneNames.end() ? -1 : static_cast<int32_t>(found - skinBoneNames.begin());
}

// A name in both lists gets its skin index. With 3 skin bones, the node bone at position 1 gets 3
// + 1 = 4; an unknown name gives -1.
int32_t SkinSourceData::getBoneIndex(const std::string& name) const {
    const int32_t skinIndex = getSkinBoneIndex(name);
    if (skinIndex >= 0) {
        return skinIndex;
    }
    const auto found = std::find(nodeBoneNames.begin(), nodeBoneNames.end(), name);
    if (found == nodeBoneNames.end()) {
        return -1;
    }
    return static_cast<int32_t>(skinBoneNames.size() + (found - nodeBoneNames.begin()));
}

// A repeated name keeps its first index. A new one shifts all node bone indices up by one, which
// would leave boneChildren and rootBoneIndex stale if they were already filled.
void SkinSourceData::addSkinBoneName(const std::string& name) {
    if (std::find(skinBoneNames.begin(), skinBoneNames.end(), name) == skinBoneNames.end()) {
        skinBoneNames.push_back(name);
    }
}

void SkinSourceData::addNodeBoneName(const std::string& name) {
    if (std::find(nodeBoneNames.begin(), nodeBoneNames.end(), name) == nodeBoneNames.end()) {
        nodeBoneNames.push_back(name);
    }
}

void SkinSourceData::resetData() {
    skinBoneNames.clear();
    nodeBoneNames.clear();
    inverseBindPoses.clear();
    skinBoneOrigins.clear();
    nodeBoneOrigins.clear();
    boneChildren.clear();
    // Negative means no root yet: the skin reader takes the first bone it meets as the root.
    rootBoneIndex = -1;
}

void AnimationSourceData::resetData() {
    translationKeys.clear();
    rotationKeys.clear();
    scaleKeys.clear();
    totalTime = 0.0f;
}

} // namespace engine
