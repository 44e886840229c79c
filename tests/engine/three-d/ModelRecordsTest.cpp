/*
 * Checks two things about model loading: how Bundle3D turns words from model files into codes, and
 * how the plain records that hold loaded data count, number and reset themselves. The parsers are
 * run over tables of words that include near misses, so the fallback values are covered too. The
 * records are then filled by hand and emptied with resetData, which has to leave lists empty and
 * counts at their starting values. Nodes and list records own raw pointers, so a reset also has to
 * free what it drops, exactly once and with null entries tolerated.
 */
#include "engine/three-d/Bundle3D.h"
#include "engine/three-d/Bundle3DData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(ModelRecordsTest, WordsOfModelFilesMapToTheirCodesAndUnknownWordsToTheFallback) {
    struct GLCase {
        const char* word;
        uint32_t code;
    };
    // Matching is exact. A different letter case, a trailing space and the empty word all end at
    // 0, a value that none of the listed words uses, so a caller can tell an unknown word from a
    // known one.
    for (const GLCase& c : std::vector<GLCase>{{"GL_BYTE", 5120},
                                               {"GL_UNSIGNED_BYTE", 5121},
                                               {"GL_SHORT", 5122},
                                               {"GL_UNSIGNED_SHORT", 5123},
                                               {"GL_INT", 5124},
                                               {"GL_UNSIGNED_INT", 5125},
                                               {"GL_FLOAT", 5126},
                                               {"REPEAT", 10497},
                                               {"CLAMP", 33071},
                                               {"gl_float", 0},
                                               {"GL_FLOAT ", 0},
                                               {"", 0}}) {
        EXPECT_EQ(Bundle3D::parseGLType(c.word), c.code) << '"' << c.word << '"';
    }
    struct AttributeCase {
        const char* word;
        int32_t index;
    };
    // The fallback here is -1 because 0 is already the index of the position attribute.
    // "VERTEX_ATTRIB_POSITIONS" begins with a valid word, so comparing prefixes would wrongly give
    // 0.
    for (const AttributeCase& c : std::vector<AttributeCase>{{"VERTEX_ATTRIB_POSITION", 0},
                                                             {"VERTEX_ATTRIB_COLOR", 1},
                                                             {"VERTEX_ATTRIB_TEX_COORD", 2},
                                                             {"VERTEX_ATTRIB_TEX_COORD1", 3},
                                                             {"VERTEX_ATTRIB_TEX_COORD2", 4},
                                                             {"VERTEX_ATTRIB_TEX_COORD3", 5},
                                                             {"VERTEX_ATTRIB_NORMAL", 6},
                                                             {"VERTEX_ATTRIB_BLEND_WEIGHT", 7},
                                                             {"VERTEX_ATTRIB_BLEND_INDEX", 8},
                                                             {"VERTEX_ATTRIB_TANGENT", 9},
                                                             {"VERTEX_ATTRIB_BINORMAL", 10},
                                                             {"VERTEX_ATTRIB_POSITIONS", -1},
                                                             {"a_position", -1}}) {
        EXPECT_EQ(Bundle3D::parseAttribIndex(c.word), c.index) << c.word;
    }
    struct UsageCase {
        const char* word;
        TextureUsage usage;
    };
    // None and Unknown are different answers: "NONE" is a recognised word, while "Diffuse" in
    // mixed case and "GLOSS" are not recognised and give Unknown.
    for (const UsageCase& c : std::vector<UsageCase>{{"NONE", TextureUsage::None},
                                                     {"DIFFUSE", TextureUsage::Diffuse},
                                                     {"EMISSIVE", TextureUsage::Emissive},
                                                     {"AMBIENT", TextureUsage::Ambient},
                                                     {"SPECULAR", TextureUsage::Specular},
                                                     {"SHININESS", TextureUsage::Shininess},
                                                     {"NORMAL", TextureUsage::Normal},
                                                     {"BUMP", TextureUsage::Bump},
                                                     {"TRANSPARENCY", TextureUsage::Transparency},
                                                     {"REFLECTION", TextureUsage::Reflection},
                                                     {"Diffuse", TextureUsage::Unknown},
                                                     {"GLOSS", TextureUsage::Unknown}}) {
        EXPECT_EQ(Bundle3D::parseTextureUsage(c.word), c.usage) << c.word;
    }
}

TEST(ModelRecordsTest, VertexByteSizeCountsFourBytesPerComponentWhateverTheType) {
    MeshSourceData mesh;
    // The fields are component count, type code, attribute index and byte size, the last being
    // four times the component count even for bytes and shorts.
    mesh.attributes.push_back({3, Bundle3D::parseGLType("GL_FLOAT"), 0, 12});
    mesh.attributes.push_back({4, Bundle3D::parseGLType("GL_UNSIGNED_BYTE"), 1, 16});
    mesh.attributes.push_back({2, Bundle3D::parseGLType("GL_SHORT"), 2, 8});
    // Nine components at four bytes make 36. Sizing by the real type would give 12 + 4 + 4 = 20,
    // so the vertex stride of a model does not shrink when it names smaller types.
    EXPECT_EQ(mesh.getVertexByteSize(), 36);
    mesh.resetData();
    EXPECT_EQ(mesh.getVertexByteSize(), 0);
}

TEST(ModelRecordsTest, BoneIndicesNumberSkinBonesFirstThenNodeBones) {
    SkinSourceData skin;
    skin.addSkinBoneName("hip");
    skin.addSkinBoneName("knee");
    // A repeated name must not take a second slot. If "hip" were stored twice there would be three
    // skin bones, and "toe" would move from index 2 to 3.
    skin.addSkinBoneName("hip");
    skin.addNodeBoneName("toe");
    skin.addNodeBoneName("heel");
    skin.addNodeBoneName("toe");
    struct Case {
        const char* name;
        int32_t skinIndex;
        int32_t boneIndex;
    };
    // Node bones are numbered after the two skin bones: "toe" is 2 + 0 = 2 and "heel" is 2 + 1 =
    // 3. The skin lookup answers -1 for both, and a name in neither list gives -1 from both
    // lookups.
    for (const Case& c : std::vector<Case>{{"hip", 0, 0}, {"knee", 1, 1}, {"toe", -1, 2}, {"heel", -1, 3},
                                            {"ankle", -1, -1}}) {
        EXPECT_EQ(skin.getSkinBoneIndex(c.name), c.skinIndex) << c.name;
        EXPECT_EQ(skin.getBoneIndex(c.name), c.boneIndex) << c.name;
    }
    skin.rootBoneIndex = 1;
    skin.boneChildren[0].push_back(1);
    skin.resetData();
    EXPECT_TRUE(skin.skinBoneNames.empty());
    EXPECT_TRUE(skin.nodeBoneNames.empty());
    EXPECT_TRUE(skin.boneChildren.empty());
    // The root goes back to -1 and not 0, since 0 would name the first skin bone.
    EXPECT_EQ(skin.rootBoneIndex, -1);
}

TEST(ModelRecordsTest, ResettingANodeWithANullChildFreesTheOthers) {
    NodeDatas nodes;
    NodeData* root = new NodeData();
    root->id = "root";
    Mat4::createTranslation(1, 2, 3, &root->transform);
    // The null comes before the real child, so a reset that stopped at the first null would leave
    // the child and its part unfreed.
    root->children.push_back(nullptr);
    NodeData* child = new NodeData();
    child->modelParts.push_back(new ModelData());
    root->children.push_back(child);
    root->modelParts.push_back(new ModelData());
    nodes.nodes.push_back(root);
    nodes.skeleton.push_back(nullptr);

    // Resetting the root frees its children and parts but not the root itself, which the outer
    // record still owns. Its lists must be emptied as well, or the outer reset would free the same
    // child a second time.
    root->resetData();
    EXPECT_TRUE(root->id.empty());
    EXPECT_EQ(root->transform, Mat4::IDENTITY);
    EXPECT_TRUE(root->children.empty());
    EXPECT_TRUE(root->modelParts.empty());
    // The sanitizer's leak check sees anything not freed here or below.
    nodes.resetData();
    EXPECT_TRUE(nodes.nodes.empty());
    EXPECT_TRUE(nodes.skeleton.empty());
}

TEST(ModelRecordsTest, ResettingMeshAndKeyRecordsEmptiesEveryList) {
    MeshSourceDatas meshes;
    MeshSourceData* mesh = new MeshSourceData();
    mesh->vertices = {1, 2, 3};
    mesh->partIndices = {{0}};
    mesh->partIds = {"a"};
    mesh->partBoxes = {AABB()};
    mesh->vertexFloatCount = 3;
    mesh->partCount = 1;
    mesh->attributeCount = 1;
    meshes.meshDatas.push_back(mesh);
    // The record stays in the outer list after its own reset, so its fields can still be read. The
    // outer reset below frees it, and the pointer must not be used after that.
    mesh->resetData();
    EXPECT_TRUE(mesh->vertices.empty());
    EXPECT_TRUE(mesh->partIndices.empty());
    EXPECT_TRUE(mesh->partIds.empty());
    EXPECT_TRUE(mesh->partBoxes.empty());
    EXPECT_EQ(mesh->vertexFloatCount + mesh->partCount + mesh->attributeCount, 0);
    meshes.resetData();
    EXPECT_TRUE(meshes.meshDatas.empty());

    AnimationSourceData keys;
    keys.totalTime = 2;
    // A bone with no keys still makes the map non-empty, so the reset has to drop the bone names
    // and not just the keys under them.
    keys.scaleKeys["toe"] = {};
    keys.rotationKeys["hip"] = {{0.5f, Quaternion()}};
    keys.resetData();
    EXPECT_EQ(keys.totalTime, 0.0f);
    EXPECT_TRUE(keys.scaleKeys.empty());
    EXPECT_TRUE(keys.rotationKeys.empty());
}

} // namespace
} // namespace engine
