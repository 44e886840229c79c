#pragma once

// Model-file tests write their files with the model writer (binary and text)
// or by hand (.obj) into a scratch resource folder, and read them through a
// bundle.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/three-d/Bundle3D.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tools/models/ModelWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace modeltest {

namespace mw = tools::models;

struct BundleDeleter {
    void operator()(Bundle3D* bundle) const { Bundle3D::destroyBundle(bundle); }
};
using BundlePtr = std::unique_ptr<Bundle3D, BundleDeleter>;

inline BundlePtr makeBundle() {
    return BundlePtr(Bundle3D::createBundle());
}

class ModelFixture : public ::testing::Test {
protected:
    ModelFixture() {
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath(tree.resources());
    }
    ~ModelFixture() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::setResourceRootPath("");
        FileUtils::destroyInstance();
    }

    // Writes a file below the resource folder; returns its absolute path.
    std::string write(const std::string& relative, const std::string& content) const {
        return tree.writeFile("res/" + relative, content);
    }
    std::string write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        return write(relative, std::string(bytes.begin(), bytes.end()));
    }
    std::string folder() const { return tree.resources(); }

    testsupport::ScratchTree tree;
};

inline Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

inline MeshAttribute attribute(int32_t components, int32_t index) {
    return MeshAttribute{components, 5126, index, components * 4};
}

// A quad of four vertices (position and texture coordinate) in two parts
// whose stored boxes differ from the computed ones, so that a test can tell
// which it got.
inline MeshSourceData quadMesh() {
    MeshSourceData mesh;
    mesh.attributes = {attribute(3, 0), attribute(2, 2)};
    mesh.vertices = {0, 0, 0, 0, 0, /**/ 2, 0, 0, 1, 0, /**/ 2, 3, 0, 1, 1, /**/ 0, 3, -1, 0, 1};
    mesh.partIndices = {{0, 1, 2}, {0, 2, 3}};
    mesh.partIds = {"lower", "upper"};
    mesh.partBoxes = {AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)), AABB(Vec3(-2, -2, -2), Vec3(2, 2, 2))};
    return mesh;
}

inline MaterialSourceData material(const std::string& id, const std::string& texture) {
    MaterialSourceData result;
    result.id = id;
    TextureSourceData entry;
    entry.id = id + "-diffuse";
    entry.filename = texture;
    entry.usage = TextureUsage::Diffuse;
    entry.wrapS = 10497;
    entry.wrapT = 33071;
    result.textures.push_back(entry);
    return result;
}

inline ModelData part(const std::string& meshPart, const std::string& material,
                      const std::vector<std::string>& bones = {}) {
    ModelData result;
    result.meshPartId = meshPart;
    result.materialId = material;
    result.bones = bones;
    for (size_t i = 0; i < bones.size(); ++i) {
        result.inverseBindPoses.push_back(translation(0, -static_cast<float>(i), 0));
    }
    return result;
}

// Two skin bones "hip" and "knee" below the root "hip", and a node bone
// "toe" below "knee".
inline mw::WriterSkin legSkin() {
    mw::WriterSkin skin;
    skin.bones = {{"hip", translation(0, -1, 0)}, {"knee", translation(0, -2, 0)}};
    skin.rootName = "hip";
    skin.rootTransform = translation(0, 1, 0);
    skin.links = {{"knee", "hip", translation(0, 1, 0)}, {"toe", "knee", translation(0, 0.5f, 0)}};
    return skin;
}

// A clip of the two skin bones: rotation keys on "hip", translation keys on
// "knee", scale keys only on "toe".
inline mw::WriterClip clip(const std::string& id, float length, float knee) {
    mw::WriterClip clip;
    clip.id = id;
    clip.keys.totalTime = length;
    clip.keys.rotationKeys["hip"] = {{0.0f, Quaternion(0, 0, 0, 1)}, {1.0f, Quaternion(0, 0, 1, 0)}};
    clip.keys.translationKeys["knee"] = {{0.0f, Vec3(0, 0, 0)}, {0.5f, Vec3(0, knee, 0)}, {1.0f, Vec3(0, 0, 0)}};
    clip.keys.scaleKeys["toe"] = {{0.25f, Vec3(2, 2, 2)}};
    return clip;
}

// The quad with one material, a root node holding the lower part and a
// moved child holding the upper part, the leg skin and two clips.
inline mw::ModelDescription sampleModel() {
    mw::ModelDescription model;
    model.meshes.push_back(quadMesh());
    model.materials.push_back(material("paint", "tex/paint.png"));
    mw::WriterNode root;
    root.id = "root";
    root.transform = translation(5, 0, 0);
    root.parts.push_back(part("lower", "paint"));
    mw::WriterNode child;
    child.id = "child";
    child.transform = translation(1, 2, 3);
    child.parts.push_back(part("upper", "paint"));
    root.children.push_back(child);
    model.nodes.push_back(root);
    model.hasSkin = true;
    model.skin = legSkin();
    model.clips = {clip("walk", 2.0f, 1.0f), clip("run", 1.0f, 3.0f)};
    return model;
}

// The ids of a node list, "<null>" for null entries.
inline std::vector<std::string> idsOf(const std::vector<NodeData*>& nodes) {
    std::vector<std::string> ids;
    for (const NodeData* node : nodes) {
        ids.push_back(node ? node->id : "<null>");
    }
    return ids;
}

inline void expectBox(const AABB& box, const AABB& expected, const std::string& what) {
    EXPECT_EQ(box.min, expected.min) << what;
    EXPECT_EQ(box.max, expected.max) << what;
}

} // namespace modeltest
} // namespace engine
