/*
 * Checks that one model description survives being written to different file formats and loaded
 * again. Each demo model is written as text and as binary, loadAll turns each file into a Records,
 * and the two are compared part by part, with the vertices also held against the description
 * itself. Models without a skin take a second route through an OBJ file and its material file, and
 * are compared with the description by counts and boxes.
 */
#include "ModelTestSupport.h"

#include "tools/models/DemoModels.h"

#include <set>
#include <string>
#include <vector>

namespace engine {
namespace modeltest {
namespace {

class DemoModelsTest : public ModelFixture {};

// What a loaded model holds, in a form two formats can be compared in
// (texture ids left out: the text format carries none).
struct Records {
    MeshSourceDatas meshes;
    MaterialSourceDatas materials;
    NodeDatas nodes;
    // Kept in the order the names were asked for, so the clips of two Records line up by index.
    std::vector<std::pair<std::string, AnimationSourceData>> clips;
};

// Stops at the first part that fails to load and leaves in out whatever was read before it, so out
// is complete only when this returns true. The caller supplies the clip names because clips are
// loaded one at a time by name.
bool loadAll(const std::string& path, const std::vector<std::string>& clipNames, Records* out) {
    BundlePtr bundle = makeBundle();
    if (!bundle->load(path) || !bundle->loadMeshes(out->meshes) || !bundle->loadMaterials(out->materials) ||
        !bundle->loadNodes(out->nodes)) {
        return false;
    }
    for (const std::string& name : clipNames) {
        // A new object for each clip keeps the keys of one clip from mixing with those of the one
        // before.
        AnimationSourceData keys;
        if (!bundle->loadAnimation(name, &keys)) {
            return false;
        }
        out->clips.emplace_back(name, keys);
    }
    return true;
}

// Walks both trees in step, parents before children. A failed ASSERT only returns from the current
// call, so a mismatch ends the comparison of that subtree while its siblings are still compared.
// The path in where grows by one id a level: a child of "top" under "nodes" is reported from
// "nodes/top".
void expectSameNodes(const NodeData* a, const NodeData* b, const std::string& where) {
    // Once this holds, both pointers are null or neither is, so testing a alone is enough below.
    ASSERT_EQ(a == nullptr, b == nullptr) << where;
    if (!a) {
        return;
    }
    EXPECT_EQ(a->id, b->id) << where;
    EXPECT_EQ(a->transform, b->transform) << where << "/" << a->id;
    ASSERT_EQ(a->modelParts.size(), b->modelParts.size()) << where << "/" << a->id;
    for (size_t i = 0; i < a->modelParts.size(); ++i) {
        EXPECT_EQ(a->modelParts[i]->meshPartId, b->modelParts[i]->meshPartId);
        EXPECT_EQ(a->modelParts[i]->materialId, b->modelParts[i]->materialId);
        EXPECT_EQ(a->modelParts[i]->bones, b->modelParts[i]->bones);
        EXPECT_EQ(a->modelParts[i]->inverseBindPoses, b->modelParts[i]->inverseBindPoses);
    }
    ASSERT_EQ(a->children.size(), b->children.size()) << where << "/" << a->id;
    for (size_t i = 0; i < a->children.size(); ++i) {
        expectSameNodes(a->children[i], b->children[i], where + "/" + a->id);
    }
}

// Works for rotation and translation keys alike, since it needs nothing from a key but its time.
template <class Key> std::vector<float> timesOf(const std::vector<Key>& keys) {
    std::vector<float> times;
    for (const Key& key : keys) {
        times.push_back(key.time);
    }
    return times;
}

TEST_F(DemoModelsTest, EachDemoModelLoadsAlikeFromItsTextAndBinaryTwins) {
    for (const mw::DemoModel& demo : mw::demoModels()) {
        SCOPED_TRACE(demo.name);
        std::vector<std::string> clipNames;
        for (const mw::WriterClip& clip : demo.model.clips) {
            clipNames.push_back(clip.id);
        }
        Records text;
        Records binary;
        // Both writers are given version 0.6, one as a string and the other as two numbers, so the
        // twins differ in form and not in version.
        ASSERT_TRUE(loadAll(write(demo.name + ".m3t", mw::writeText(demo.model, "0.6")), clipNames, &text));
        ASSERT_TRUE(loadAll(write(demo.name + ".m3b", mw::writeBinary(demo.model, 0, 6)), clipNames, &binary));

        // Sizes are asserted before each loop that indexes both sides with one counter; an EXPECT
        // would carry on and could read past the end of the shorter list.
        ASSERT_EQ(text.meshes.meshDatas.size(), binary.meshes.meshDatas.size());
        for (size_t m = 0; m < text.meshes.meshDatas.size(); ++m) {
            const MeshSourceData& a = *text.meshes.meshDatas[m];
            const MeshSourceData& b = *binary.meshes.meshDatas[m];
            EXPECT_EQ(a.vertices, b.vertices);
            // Comparing the twins with each other would miss a change that both forms share, so
            // the text result is also held against the source. The order of the meshes must
            // survive loading for index m to match.
            EXPECT_EQ(a.vertices, demo.model.meshes[m].vertices);
            EXPECT_EQ(a.partIndices, b.partIndices);
            EXPECT_EQ(a.partIds, b.partIds);
            ASSERT_EQ(a.partBoxes.size(), b.partBoxes.size());
            for (size_t p = 0; p < a.partBoxes.size(); ++p) {
                expectBox(a.partBoxes[p], b.partBoxes[p], a.partIds[p]);
            }
            ASSERT_EQ(a.attributes.size(), b.attributes.size());
            for (size_t i = 0; i < a.attributes.size(); ++i) {
                EXPECT_EQ(a.attributes[i].attribIndex, b.attributes[i].attribIndex);
                EXPECT_EQ(a.attributes[i].byteSize, b.attributes[i].byteSize);
            }
        }
        ASSERT_EQ(text.materials.materials.size(), binary.materials.materials.size());
        for (size_t i = 0; i < text.materials.materials.size(); ++i) {
            EXPECT_EQ(text.materials.materials[i].id, binary.materials.materials[i].id);
            // Reads the first texture of each material, so a demo material needs at least one.
            EXPECT_EQ(text.materials.materials[i].textures.at(0).filename,
                      binary.materials.materials[i].textures.at(0).filename);
        }
        ASSERT_EQ(text.nodes.skeleton.size(), binary.nodes.skeleton.size());
        ASSERT_EQ(text.nodes.nodes.size(), binary.nodes.nodes.size());
        for (size_t i = 0; i < text.nodes.skeleton.size(); ++i) {
            expectSameNodes(text.nodes.skeleton[i], binary.nodes.skeleton[i], "skeleton");
        }
        for (size_t i = 0; i < text.nodes.nodes.size(); ++i) {
            expectSameNodes(text.nodes.nodes[i], binary.nodes.nodes[i], "nodes");
        }
        ASSERT_EQ(text.clips.size(), binary.clips.size());
        for (size_t c = 0; c < text.clips.size(); ++c) {
            const AnimationSourceData& a = text.clips[c].second;
            const AnimationSourceData& b = binary.clips[c].second;
            EXPECT_EQ(a.totalTime, b.totalTime);
            // The binary clip is looked up by the text clip's key, and at throws when the entry is
            // missing, which ends the test as a failure.
            for (const auto& entry : a.rotationKeys) {
                EXPECT_EQ(timesOf(entry.second), timesOf(b.rotationKeys.at(entry.first))) << entry.first;
            }
            for (const auto& entry : a.translationKeys) {
                EXPECT_EQ(timesOf(entry.second), timesOf(b.translationKeys.at(entry.first))) << entry.first;
            }
        }
    }
}

TEST_F(DemoModelsTest, ModelsWithoutSkinsReadBackFromTheirObjFormWithTheSameGeometry) {
    for (const mw::DemoModel& demo : mw::demoModels()) {
        // OBJ has no place for bones or weights, so a skinned model could not come back whole.
        if (demo.model.hasSkin) {
            continue;
        }
        SCOPED_TRACE(demo.name);
        std::string obj;
        std::string mtl;
        mw::writeObj(demo.model, demo.name + ".mtl", &obj, &mtl);
        // The OBJ text refers to its material file by name, so that file has to be in place, under
        // the name given to writeObj, before the load.
        write(demo.name + ".mtl", mtl);
        MeshSourceDatas meshes;
        MaterialSourceDatas materials;
        NodeDatas nodes;
        ASSERT_TRUE(Bundle3D::loadObjFile(meshes, materials, nodes, write(demo.name + ".obj", obj)));
        EXPECT_EQ(materials.materials.size(), demo.model.materials.size());
        // The geometry comes back as a single mesh, which is why the first mesh of the description
        // is the one compared.
        ASSERT_EQ(meshes.meshDatas.size(), 1u);
        const MeshSourceData& read = *meshes.meshDatas[0];
        const MeshSourceData& written = demo.model.meshes[0];
        ASSERT_EQ(read.partIndices.size(), written.partIndices.size());
        for (size_t p = 0; p < read.partIndices.size(); ++p) {
            // The number of indices in a part stays the same even if vertices are renumbered on
            // the way through OBJ, so counts and boxes are compared rather than the index values.
            EXPECT_EQ(read.partIndices[p].size(), written.partIndices[p].size());
            expectBox(read.partBoxes[p], written.partBoxes[p], written.partIds[p]);
        }
    }
}

} // namespace
} // namespace modeltest
} // namespace engine
