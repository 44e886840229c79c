#pragma once

// The neutral in-memory form of a 3-D model as the model loaders read it
// (text and binary model files, Wavefront .obj): plain values only, no GPU
// objects and no reference counting. The 3-D sprite turns them into meshes,
// materials and a node tree; skeletons and clips read the skin and key records.

#include "engine/math/AABB.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vec3.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

// One vertex attribute of a mesh layout.
struct MeshAttribute {
    int32_t componentCount = 0;
    // GL component type code (Bundle3D::parseGLType).
    uint32_t glType = 0;
    // Engine vertex attribute index 0 to 10; -1 for a word the engine does not know.
    int32_t attribIndex = 0;
    // Always componentCount * 4: vertices are stored as floats whatever glType says.
    int32_t byteSize = 0;
};

// One mesh: interleaved float vertices and triangle-list parts.
struct MeshSourceData {
    // Largest vertex count a mesh may have: parts index it with 16 bits.
    static constexpr size_t kMaxVertexCount = 65536;

    std::vector<float> vertices;
    // The float count as the file states it; 0 on the .obj path.
    int32_t vertexFloatCount = 0;
    // partIndices, partIds and partBoxes are parallel (partIds may be empty
    // for formats that carry no part ids).
    std::vector<std::vector<uint16_t>> partIndices;
    std::vector<std::string> partIds;
    std::vector<AABB> partBoxes;
    int32_t partCount = 0;
    std::vector<MeshAttribute> attributes;
    int32_t attributeCount = 0;

    // Sum of the attributes' byte sizes.
    int32_t getVertexByteSize() const;
    void resetData();
};

// Owns its meshes.
struct MeshSourceDatas {
    MeshSourceDatas() = default;
    MeshSourceDatas(const MeshSourceDatas&) = delete;
    MeshSourceDatas& operator=(const MeshSourceDatas&) = delete;
    ~MeshSourceDatas() { resetData(); }

    void resetData();

    std::vector<MeshSourceData*> meshDatas;
};

enum class TextureUsage : int32_t {
    Unknown = 0,
    None = 1,
    Diffuse = 2,
    Emissive = 3,
    Ambient = 4,
    Specular = 5,
    Shininess = 6,
    Normal = 7,
    Bump = 8,
    Transparency = 9,
    Reflection = 10,
};

struct TextureSourceData {
    std::string id;
    // Model folder joined with the file's name; empty when the file names none.
    std::string filename;
    TextureUsage usage = TextureUsage::Unknown;
    // GL wrap modes; formats without them leave clamp-to-edge.
    uint32_t wrapS = 33071;
    uint32_t wrapT = 33071;
};

struct MaterialSourceData {
    std::vector<TextureSourceData> textures;
    std::string id;
};

struct MaterialSourceDatas {
    void resetData() { materials.clear(); }

    std::vector<MaterialSourceData> materials;
};

// One drawable part of a node: a mesh part with its material and, when
// skinned, the bones (ids of skeleton nodes) with their inverse bind poses.
class ModelData {
public:
    virtual ~ModelData() = default;
    virtual void resetData();

    std::string meshPartId;
    std::string materialId;
    std::vector<std::string> bones;
    std::vector<Mat4> inverseBindPoses;
};

// A node of the model tree; owns its parts and children. A child entry may
// be null (a node that failed to read); deletion skips nulls.
class NodeData {
public:
    NodeData() = default;
    NodeData(const NodeData&) = delete;
    NodeData& operator=(const NodeData&) = delete;
    virtual ~NodeData();
    virtual void resetData();

    std::string id;
    Mat4 transform;
    std::vector<ModelData*> modelParts;
    std::vector<NodeData*> children;
};

// The roots of the bone hierarchies and the drawable and plain nodes; owns both.
class NodeDatas {
public:
    NodeDatas() = default;
    NodeDatas(const NodeDatas&) = delete;
    NodeDatas& operator=(const NodeDatas&) = delete;
    virtual ~NodeDatas();
    void resetData();

    std::vector<NodeData*> skeleton;
    std::vector<NodeData*> nodes;
};

// A skin and its bone hierarchy. Bones are numbered skin bones first
// (0 .. S-1 in skinBoneNames order), then node bones (S .. S+N-1).
struct SkinSourceData {
    std::vector<std::string> skinBoneNames;
    std::vector<std::string> nodeBoneNames;
    std::vector<Mat4> inverseBindPoses;
    std::vector<Mat4> skinBoneOrigins;
    std::vector<Mat4> nodeBoneOrigins;
    std::map<int32_t, std::vector<int32_t>> boneChildren;
    int32_t rootBoneIndex = -1;

    int32_t getSkinBoneIndex(const std::string& name) const;
    int32_t getBoneIndex(const std::string& name) const;
    void addSkinBoneName(const std::string& name);
    void addNodeBoneName(const std::string& name);
    void resetData();
};

struct Vec3KeyFrame {
    float time = 0.0f;
    Vec3 value;
};

struct QuatKeyFrame {
    float time = 0.0f;
    Quaternion value;
};

// Key frames of one clip per bone. Key times are fractions of the clip
// (0 at its start, 1 at its end); totalTime is its length in seconds.
struct AnimationSourceData {
    std::map<std::string, std::vector<Vec3KeyFrame>> translationKeys;
    std::map<std::string, std::vector<QuatKeyFrame>> rotationKeys;
    std::map<std::string, std::vector<Vec3KeyFrame>> scaleKeys;
    float totalTime = 0.0f;

    void resetData();
};

} // namespace engine
