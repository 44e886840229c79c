#pragma once

// Writes model files from records: binary ".m3b" files of every layout
// version the loader reads, and text ".m3t" files. The tests, the fuzzers'
// seeds, the benchmark and the demo's model generator share it.

#include "engine/three-d/Bundle3DData.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {
namespace models {

struct WriterNode {
    std::string id;
    // Marks the top-level node above it as a skeleton root.
    bool skeleton = false;
    engine::Mat4 transform;
    std::vector<engine::ModelData> parts;
    std::vector<WriterNode> children;
};

// One link of the bone hierarchy: a bone, its parent, its local transform.
struct WriterSkinLink {
    std::string bone;
    std::string parent;
    engine::Mat4 transform;
};

struct WriterSkin {
    std::string id = "skin";
    engine::Mat4 bindShape;
    // Skin bones and their inverse bind poses, in palette order.
    std::vector<std::pair<std::string, engine::Mat4>> bones;
    std::string rootName;
    engine::Mat4 rootTransform;
    // Parents before children.
    std::vector<WriterSkinLink> links;
};

struct WriterClip {
    std::string id;
    engine::AnimationSourceData keys;
};

struct ModelDescription {
    // Part ids, boxes and the attribute layout are written as given.
    std::vector<engine::MeshSourceData> meshes;
    // Texture file names as the file stores them (relative to the model).
    std::vector<engine::MaterialSourceData> materials;
    std::vector<WriterNode> nodes;
    bool hasSkin = false;
    WriterSkin skin;
    std::vector<WriterClip> clips;
};

// Where a section of a written binary file lies: [offset, end).
struct SectionPlace {
    uint32_t type = 0;
    std::string id;
    uint32_t offset = 0;
    uint32_t end = 0;
};

// The binary layout of version major.minor: old meshes and materials for
// 0.1 and 0.2, no part boxes for 0.3 to 0.5, an animation count for 0.3 and
// 0.4, key flags from 0.4, one section per clip ("<clip>animation") from 0.5.
std::vector<uint8_t> writeBinary(const ModelDescription& model, int major, int minor,
                                 std::vector<SectionPlace>* places = nullptr);

// The text layout of a version: "1.2" (written as an array) and "0.2" use
// the old mesh, material and animation keys; others the current ones.
std::string writeText(const ModelDescription& model, const std::string& version);

// The words files use for codes, the inverse of the loader's tables.
std::string glTypeWord(uint32_t code);
std::string attributeWord(int32_t index);
std::string usageWord(engine::TextureUsage usage);

} // namespace models
} // namespace tools
