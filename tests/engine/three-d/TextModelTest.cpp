/*
 * Writes model files in text (.m3t) and binary (.m3b) form, loads them through a bundle and
 * compares what its readers return with the description or JSON that was written. A load has to
 * come first, because the mesh, material, node, skin and animation readers draw on the document it
 * left in the bundle. Loading and reading are judged apart: a file can load and still make one
 * reader return false while another succeeds. Expected values come from the in-memory description,
 * from a binary file of the same model or from hand-written tables.
 */
#include "ModelTestSupport.h"

#include "tools/models/DemoModels.h"

#include <string>
#include <vector>

namespace engine {
namespace modeltest {
namespace {

// Adds shortcuts for the two recurring steps, loading a text that must load and wrapping one JSON
// value into a complete file. Writing files and making bundles come from ModelFixture.
class TextModelTest : public ModelFixture {
protected:
    // Uses EXPECT_TRUE because the ASSERT macros of GoogleTest cannot be used in a function that
    // returns a value. A failed load is therefore recorded under the file's name, the bundle is
    // still returned and the calling test goes on with it.
    BundlePtr loaded(const std::string& name, const std::string& text) {
        const std::string path = write(name, text);
        BundlePtr bundle = makeBundle();
        EXPECT_TRUE(bundle->load(path)) << name;
        return bundle;
    }
    // A current-version file around one top-level key's value.
    static std::string file(const std::string& key, const std::string& value, const std::string& version = "0.7") {
        // The value is pasted in unquoted and unchecked, so callers pass JSON text and may pass a
        // wrong type on purpose: file("nodes", "7") gives {"version": "0.7", "nodes": 7}.
        return "{\"version\": \"" + version + "\", \"" + key + "\": " + value + "}";
    }
};

TEST_F(TextModelTest, TheSuffixIsComparedLowerCasedAndOtherSuffixesFail) {
    const std::string text = mw::writeText(sampleModel(), "0.7");
    struct Case {
        const char* name;
        bool loads;
        bool binary;
    };
    for (const Case& c : std::vector<Case>{{"model.m3t", true, false},
                                            {"MODEL.M3T", true, false},
                                            {"model.json", false, false},
                                            {"model.m3t.bak", false, false},
                                            {"model", false, false}}) {
        const std::string path = write(c.name, text);
        BundlePtr bundle = makeBundle();
        EXPECT_EQ(bundle->load(path), c.loads) << c.name;
        // A refused file must leave the loaded path empty, not set to the path that was tried.
        EXPECT_EQ(bundle->getLoadedPath(), c.loads ? path : "") << c.name;
        EXPECT_EQ(bundle->isBinary(), c.binary) << c.name;
    }
    BundlePtr bundle = makeBundle();
    // An empty path has no suffix to compare and has to return false like the other refused names.
    EXPECT_FALSE(bundle->load(""));
}

TEST_F(TextModelTest, LoadingTheSamePathAgainReadsNothing) {
    const std::string path = write("once.m3t", mw::writeText(sampleModel(), "0.7"));
    BundlePtr bundle = makeBundle();
    ASSERT_TRUE(bundle->load(path));
    // Overwrite the file with something unreadable: the second load must not see it.
    write("once.m3t", "not JSON");
    // True is only possible here if the path is recognised as the one already loaded, since
    // parsing the new content would fail.
    EXPECT_TRUE(bundle->load(path));
    MeshSourceDatas meshes;
    // The document parsed by the first load must still be there in full, not merely the remembered
    // path.
    EXPECT_TRUE(bundle->loadMeshes(meshes));
    EXPECT_EQ(meshes.meshDatas.size(), 1u);
}

// Runs all four pairings of a good and a broken file in text and binary form, each with a new
// bundle, because the two formats keep different state that the failed load has to drop.
TEST_F(TextModelTest, AFailedLoadLeavesNothingForTheReadersToWalk) {
    const std::string text = write("good.m3t", mw::writeText(sampleModel(), "0.7"));
    const std::string binary = write("good.m3b", mw::writeBinary(sampleModel(), 0, 7));
    // The text stops right after the colon, so it fails in the JSON parser. The binary file below
    // has a suffix that is accepted but ends after three bytes.
    const std::string brokenText = write("broken.m3t", "{\"version\": ");
    const std::string brokenBinary = write("broken.m3b", std::string("M3B"));
    for (const std::string& good : {text, binary}) {
        for (const std::string& broken : {brokenText, brokenBinary}) {
            BundlePtr bundle = makeBundle();
            ASSERT_TRUE(bundle->load(good));
            // The broken file has a different path, so this load is really attempted. From here on
            // the earlier good document must be gone too: the readers may not fall back on it.
            EXPECT_FALSE(bundle->load(broken));
            MeshSourceDatas meshes;
            NodeDatas nodes;
            AnimationSourceData keys;
            EXPECT_FALSE(bundle->loadMeshes(meshes)) << good << " then " << broken;
            EXPECT_FALSE(bundle->loadNodes(nodes)) << good << " then " << broken;
            // An empty name takes the first clip of a loaded file, so false here means that no
            // document is left, not that a name went unmatched.
            EXPECT_FALSE(bundle->loadAnimation("", &keys)) << good << " then " << broken;
        }
    }
}

TEST_F(TextModelTest, BundlesAliveTogetherAndOneAfterAnotherEachReadTheirOwnFile) {
    // Bundles hand their parse buffers on when they go: a bundle loaded beside
    // another, a bigger file after a smaller one, a small one after it, and a
    // file of short numbers whose values outgrow the buffers all read back
    // the vertices of their binary twins.
    mw::ModelDescription shortNumbers = mw::skinnedChain(2000, 3, 1.0f);
    // Positive values become 1 and all others 0, so each number takes few characters and the file
    // holds many values for its length.
    for (float& value : shortNumbers.meshes[0].vertices) {
        value = value > 0.0f ? 1.0f : 0.0f;
    }
    const std::vector<std::pair<std::string, mw::ModelDescription>> models = {
        {"small", mw::skinnedChain(8, 2, 1.0f)},
        {"big", mw::skinnedChain(3000, 4, 1.0f)},
        {"short", shortNumbers},
    };
    // Returns a copy, because the mesh data belongs to the local variable and ends with the call.
    // A bundle without meshes gives an empty vector instead of an out-of-range access.
    const auto verticesOf = [](Bundle3D& bundle) {
        MeshSourceDatas meshes;
        EXPECT_TRUE(bundle.loadMeshes(meshes));
        return meshes.meshDatas.empty() ? std::vector<float>() : meshes.meshDatas[0]->vertices;
    };
    std::vector<std::string> texts;
    std::vector<std::vector<float>> expected;
    for (const auto& model : models) {
        texts.push_back(write(model.first + ".m3t", mw::writeText(model.second, "0.7")));
        BundlePtr twin = makeBundle();
        // The expected vertices come from the binary file of the same description, so they do not
        // depend on the text parser under test.
        ASSERT_TRUE(twin->load(write(model.first + ".m3b", mw::writeBinary(model.second, 0, 7))));
        expected.push_back(verticesOf(*twin));
        // Without this check two failed reads would both give empty vectors and the comparisons
        // further down would pass with nothing read.
        ASSERT_FALSE(expected.back().empty());
    }
    // Side by side: each keeps its own document while the other loads.
    BundlePtr first = makeBundle();
    BundlePtr second = makeBundle();
    // Both loads happen before either bundle is read. If the second load reused memory still held
    // by the first, the vertices of the small model would come back wrong.
    ASSERT_TRUE(first->load(texts[0]));
    ASSERT_TRUE(second->load(texts[1]));
    EXPECT_EQ(verticesOf(*first), expected[0]);
    EXPECT_EQ(verticesOf(*second), expected[1]);
    // Both bundles are destroyed now so that the next loop starts with the buffers they handed on.
    first.reset();
    second.reset();
    // One after another, each taking the buffers the last one left.
    for (size_t i : {size_t(0), size_t(1), size_t(0), size_t(2), size_t(1)}) {
        BundlePtr bundle = makeBundle();
        ASSERT_TRUE(bundle->load(texts[i])) << models[i].first;
        EXPECT_EQ(verticesOf(*bundle), expected[i]) << models[i].first;
    }
    // One bundle loading each in turn.
    BundlePtr again = makeBundle();
    // Here the bundle stays alive and replaces its own document. Neighbouring rounds use different
    // paths, so no load is skipped as a repeat of the last one.
    for (size_t i : {size_t(1), size_t(2), size_t(0)}) {
        ASSERT_TRUE(again->load(texts[i])) << models[i].first;
        EXPECT_EQ(verticesOf(*again), expected[i]) << models[i].first;
    }
}

TEST_F(TextModelTest, EachVersionFamilyReadsItsOwnLayout) {
    const mw::ModelDescription model = sampleModel();
    // What a reader should find for one version: the number of index lists, whether part ids
    // exist, the material's id and the ids of the skeleton's top nodes.
    struct Case {
        const char* version;
        const char* expectedVersion;
        size_t parts;
        bool hasIds;
        const char* materialId;
        std::vector<std::string> skeleton;
    };
    // The same model is written four times. In 1.2 and 0.2 it comes back with one part without an
    // id, a material with an empty id and hip as skeleton; in 0.6 and 0.7 it has two named parts,
    // the material id paint and no skeleton node.
    const std::vector<Case> cases = {
        {"1.2", "1.2", 1, false, "", {"hip"}},
        {"0.2", "0.2", 1, false, "", {"hip"}},
        {"0.6", "0.6", 2, true, "paint", {}},
        {"0.7", "0.7", 2, true, "paint", {}},
    };
    for (const Case& c : cases) {
        // Puts the version into the message of each failure in this round, including one raised
        // inside loaded().
        SCOPED_TRACE(c.version);
        BundlePtr bundle = loaded(std::string("family") + c.version + ".m3t", mw::writeText(model, c.version));
        EXPECT_EQ(bundle->getVersion(), c.expectedVersion);
        MeshSourceDatas meshes;
        ASSERT_TRUE(bundle->loadMeshes(meshes));
        ASSERT_EQ(meshes.meshDatas.size(), 1u);
        // The vertices must be the same for all versions, since the layouts differ in how they are
        // arranged around them.
        EXPECT_EQ(meshes.meshDatas[0]->vertices, model.meshes[0].vertices);
        EXPECT_EQ(meshes.meshDatas[0]->partIndices.size(), c.parts);
        // The older layouts leave the id list empty altogether; it does not hold an empty string
        // for the single part.
        EXPECT_EQ(meshes.meshDatas[0]->partIds.empty(), !c.hasIds);
        MaterialSourceDatas materials;
        ASSERT_TRUE(bundle->loadMaterials(materials));
        ASSERT_EQ(materials.materials.size(), 1u);
        EXPECT_EQ(materials.materials[0].id, c.materialId);
        ASSERT_EQ(materials.materials[0].textures.size(), 1u);
        // The texture name is stored relative to the model, and the reader puts the folder of the
        // model file in front of it.
        EXPECT_EQ(materials.materials[0].textures[0].filename, folder() + "tex/paint.png");
        EXPECT_TRUE(materials.materials[0].textures[0].id.empty());
        NodeDatas nodes;
        ASSERT_TRUE(bundle->loadNodes(nodes));
        EXPECT_EQ(idsOf(nodes.skeleton), c.skeleton);
        AnimationSourceData keys;
        ASSERT_TRUE(bundle->loadAnimation("run", &keys));
        EXPECT_EQ(keys.totalTime, 1.0f);
        // Index 1 is the second key of the bone, so this also shows that the keys keep their order
        // in every layout.
        EXPECT_EQ(keys.translationKeys.at("knee")[1].value, Vec3(0, 3, 0));
    }
}

TEST_F(TextModelTest, OldMaterialFormsGiveOneMaterialWithAnEmptyId) {
    struct Case {
        const char* what;
        std::string text;
        bool loads;
        size_t materials;
        size_t textures;
    };
    // A missing key fails in each version, but an empty array does not: 1.2 then gives no
    // material, 0.2 gives one material without textures, and 0.7 gives none. In 0.2 two entries
    // are merged into one material with two textures.
    const std::vector<Case> cases = {
        {"1.2 with a base", R"({"version":[1,2],"material":[{"base":[{"filename":"a.png"}]}]})", true, 1, 1},
        {"1.2 without a base", R"({"version":[1,2],"material":[{}]})", true, 0, 0},
        {"1.2 empty", R"({"version":[1,2],"material":[]})", true, 0, 0},
        {"1.2 missing", R"({"version":[1,2]})", false, 0, 0},
        {"0.2 two names", R"({"version":"0.2","material":[{"textures":"a.png"},{"textures":"b.png"}]})", true, 1, 2},
        {"0.2 empty", R"({"version":"0.2","material":[]})", true, 1, 0},
        {"0.2 missing", R"({"version":"0.2"})", false, 0, 0},
        {"current missing", R"({"version":"0.7"})", false, 0, 0},
        {"current empty", R"({"version":"0.7","materials":[]})", true, 0, 0},
    };
    for (const Case& c : cases) {
        // The reference points into the vector, so subtracting its start gives the row number, and
        // each row gets a file name of its own.
        BundlePtr bundle = loaded(std::string("materials-") + std::to_string(&c - cases.data()) + ".m3t", c.text);
        MaterialSourceDatas materials;
        EXPECT_EQ(bundle->loadMaterials(materials), c.loads) << c.what;
        // Has to stop the test on a wrong count, because the lines below read the first material.
        ASSERT_EQ(materials.materials.size(), c.materials) << c.what;
        if (c.materials > 0) {
            EXPECT_TRUE(materials.materials[0].id.empty()) << c.what;
            EXPECT_EQ(materials.materials[0].textures.size(), c.textures) << c.what;
        }
    }
}

TEST_F(TextModelTest, PartBoxesAreStoredOnlyWithAMeshLevelBoxAndSixNumbers) {
    // The three vertices are (0,0,0), (1,2,3) and (-1,5,0). Their smallest and largest coordinates
    // give the box from (-1,0,0) to (1,5,3) that is expected whenever a box is computed.
    const std::string attributes =
        R"("attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],"vertices":[0,0,0,1,2,3,-1,5,0])";
    struct Case {
        const char* what;
        std::string meshKey;
        std::string partBox;
        AABB box;
    };
    // Deliberately larger than the vertices, so that a box taken from the file cannot be mistaken
    // for a computed one.
    const AABB stored(Vec3(-9, -9, -9), Vec3(9, 9, 9));
    const AABB computed(Vec3(-1, 0, 0), Vec3(1, 5, 3));
    // The mesh-level entry counts by its presence: a plain string is enough in the first row. With
    // five numbers the part's box is ignored and computed, and the mesh still loads.
    const std::vector<Case> cases = {
        {"both", R"("aabb":"anything",)", R"(,"aabb":[-9,-9,-9,9,9,9])", stored},
        {"part only", "", R"(,"aabb":[-9,-9,-9,9,9,9])", computed},
        {"five numbers", R"("aabb":[],)", R"(,"aabb":[-9,-9,-9,9,9])", computed},
        {"none", R"("aabb":[],)", "", computed},
    };
    for (const Case& c : cases) {
        // The mesh key carries its comma at the end and the part box at the start, so leaving
        // either out still gives valid JSON.
        const std::string text = file("meshes", "[{" + c.meshKey + attributes + R"(,"parts":[{"id":"p","indices":[0,1,2])" +
                                                    c.partBox + "}]}]");
        BundlePtr bundle = loaded(std::string("boxes-") + std::to_string(&c - cases.data()) + ".m3t", text);
        MeshSourceDatas meshes;
        ASSERT_TRUE(bundle->loadMeshes(meshes)) << c.what;
        ASSERT_EQ(meshes.meshDatas.at(0)->partBoxes.size(), 1u) << c.what;
        expectBox(meshes.meshDatas[0]->partBoxes[0], c.box, c.what);
    }
}

TEST_F(TextModelTest, NodeTransformsFollowTheIdentityRuleUpToVersionSix) {
    // The translation stands in the last group of four numbers, so this matrix moves by (4,5,6).
    const std::string moved = "[1,0,0,0, 0,1,0,0, 0,0,1,0, 4,5,6,1]";
    const std::string plain = R"({"id":"plain","transform":)" + moved + R"(,"parts":[{"meshpartid":"a","materialid":"m"}]})";
    const std::string skinned = R"({"id":"skinned","transform":)" + moved +
                                R"(,"parts":[{"meshpartid":"a","materialid":"m","bones":[{"node":"hip"}]}]})";
    struct Case {
        const char* version;
        std::string nodes;
        std::vector<bool> identity;
    };
    // In version 0.5 a lone node without bones loses its transform. Next to a skinned node it
    // keeps the move by (4,5,6) and the skinned one gets the identity instead. In 0.7 both keep
    // what the file says.
    const std::vector<Case> cases = {
        {"0.5", "[" + plain + "]", {true}},
        {"0.5", "[" + plain + "," + skinned + "]", {false, true}},
        {"0.7", "[" + plain + "]", {false}},
        {"0.7", "[" + plain + "," + skinned + "]", {false, false}},
    };
    const Mat4 expectedMoved = translation(4, 5, 6);
    for (const Case& c : cases) {
        BundlePtr bundle =
            loaded(std::string("identity-") + std::to_string(&c - cases.data()) + ".m3t", file("nodes", c.nodes, c.version));
        NodeDatas nodes;
        ASSERT_TRUE(bundle->loadNodes(nodes));
        ASSERT_EQ(nodes.nodes.size(), c.identity.size());
        for (size_t i = 0; i < c.identity.size(); ++i) {
            EXPECT_EQ(nodes.nodes[i]->transform, c.identity[i] ? Mat4::IDENTITY : expectedMoved)
                << c.version << " node " << i;
        }
    }
}

TEST_F(TextModelTest, MalformedMeshesAndNodeTreesFailInsteadOfReportingSuccess) {
    const std::string position = R"("attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}])";
    struct Case {
        const char* what;
        std::string text;
        bool meshes;
        bool nodes;
    };
    // The flags give the result of each reader, and a missing key counts differently for the two.
    // A 0.7 file without meshes still gives true from loadMeshes, but one without nodes gives
    // false from loadNodes, while the 0.2 files without nodes give true. In the index row, three
    // floats make one vertex, so index 1 is already out of range.
    const std::vector<Case> cases = {
        {"meshes without vertices", file("meshes", "[{" + position + "}]"), false, false},
        {"a vertex that is a string", file("meshes", "[{" + position + R"(,"vertices":[0,"1",0]}])"), false, false},
        {"an index past the vertices", file("meshes", "[{" + position + R"(,"vertices":[0,0,0],"parts":[{"id":"p","indices":[0,0,1]}]}])"), false, false},
        {"five components", file("meshes", R"([{"attributes":[{"size":5,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],"vertices":[]}])"), false, false},
        {"meshes not an array", file("meshes", "{}"), false, false},
        {"nodes not an array", file("nodes", "7"), true, false},
        {"a transform of 17 numbers", file("nodes", R"([{"id":"n","transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,9]}])"), true, false},
        {"a transform of 15 numbers", file("nodes", R"([{"id":"n","transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0]}])"), true, false},
        {"an id that is a number", file("nodes", R"([{"id":3}])"), true, false},
        {"a skeleton flag that is a string", file("nodes", R"([{"id":"n","skeleton":"yes"}])"), true, false},
        {"a child that is not an object", file("nodes", R"([{"id":"n","children":[1]}])"), true, false},
        {"old mesh with surplus vertices", R"({"version":"0.2","mesh":[{)" + position +
              R"(,"body":[{"vertexsize":3,"vertices":[0,0,0,1],"indexnum":0,"indices":[]}]}]})", false, true},
        {"old mesh with surplus indices", R"({"version":"0.2","mesh":[{)" + position +
              R"(,"body":[{"vertexsize":3,"vertices":[0,0,0],"indexnum":1,"indices":[0,0]}]}]})", false, true},
    };
    for (const Case& c : cases) {
        BundlePtr bundle = loaded(std::string("malformed-") + std::to_string(&c - cases.data()) + ".m3t", c.text);
        MeshSourceDatas meshes;
        NodeDatas nodes;
        EXPECT_EQ(bundle->loadMeshes(meshes), c.meshes) << c.what;
        EXPECT_EQ(bundle->loadNodes(nodes), c.nodes) << c.what;
        // A failed read must hand out nothing, not even the meshes it had finished before the
        // error.
        if (!c.meshes) {
            EXPECT_TRUE(meshes.meshDatas.empty()) << c.what;
        }
    }
    // A file that is no JSON object, or has no usable version, does not load.
    for (const std::string& text : {std::string("[1,2]"), std::string("{\"version\": 3}"), std::string("{"), std::string("")}) {
        // The same file is overwritten in each round. That works because every round has a new
        // bundle, which has no loaded path that could match.
        const std::string path = write("unreadable.m3t", text);
        BundlePtr bundle = makeBundle();
        EXPECT_FALSE(bundle->load(path)) << text;
    }
}

TEST_F(TextModelTest, DiscardedNodesLeaveNullsAndOtherNodesStay) {
    // One child has an empty meshpartid and another a bone that names no node. Both are invalid in
    // themselves, yet neither makes the whole read fail.
    const std::string text = file("nodes", R"([{"id":"keep","children":[{"id":"bad","parts":[{"meshpartid":"","materialid":"m"}]},
        {"id":"boneless","parts":[{"meshpartid":"a","materialid":"m","bones":[{"transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]}]}]},
        {"id":"good"}]}, {"id":"rig","skeleton":true}])");
    BundlePtr bundle = loaded("discard.m3t", text);
    NodeDatas nodes;
    ASSERT_TRUE(bundle->loadNodes(nodes));
    EXPECT_EQ(idsOf(nodes.nodes), std::vector<std::string>{"keep"});
    EXPECT_EQ(idsOf(nodes.skeleton), std::vector<std::string>{"rig"});
    // Discarded children keep their places as null, so good stays at index 2. Code that walks the
    // children has to test each pointer.
    EXPECT_EQ(idsOf(nodes.nodes[0]->children), (std::vector<std::string>{"<null>", "<null>", "good"}));
}

TEST_F(TextModelTest, TheSkinHierarchyNumbersNodeBonesAfterSkinBones) {
    BundlePtr bundle = loaded("skin.m3t", mw::writeText(sampleModel(), "0.7"));
    SkinSourceData skin;
    // The skin is returned for a name that does not occur in the file, so the name does not select
    // anything.
    ASSERT_TRUE(bundle->loadSkin("ignored", &skin));
    // Bone numbers run through the skin bones first and then through the node bones: hip is 0,
    // knee is 1 and toe, the first node bone, is 2. The child lists below use these numbers, so
    // knee has the child 2.
    EXPECT_EQ(skin.skinBoneNames, (std::vector<std::string>{"hip", "knee"}));
    EXPECT_EQ(skin.nodeBoneNames, std::vector<std::string>{"toe"});
    EXPECT_EQ(skin.nodeBoneOrigins.at(0), translation(0, 0.5f, 0));
    EXPECT_EQ(skin.skinBoneOrigins.at(0), translation(0, 1, 0));
    EXPECT_EQ(skin.inverseBindPoses.at(1), translation(0, -2, 0));
    EXPECT_EQ(skin.rootBoneIndex, 0);
    EXPECT_EQ(skin.boneChildren.at(0), std::vector<int32_t>{1});
    EXPECT_EQ(skin.boneChildren.at(1), std::vector<int32_t>{2});

    // The texts lack, in turn, any entry, the hierarchy after the bones, and the bones list; the
    // last has a tansform of two numbers where a whole matrix is needed.
    for (const std::string& broken : {file("skin", "[]"), file("skin", R"([{"bones":[]}])"),
                                      file("skin", R"([{}, {"id":"hip"}])"),
                                      file("skin", R"([{"bones":[]}, {"id":"hip","tansform":[1,2]}])")}) {
        BundlePtr other = loaded("broken-skin.m3t", broken);
        EXPECT_FALSE(other->loadSkin("", &skin)) << broken;
    }
}

TEST_F(TextModelTest, ClipsAreChosenByIdTheLastMatchWinningAndAnEmptyNameTakesTheFirst) {
    mw::ModelDescription model = sampleModel();
    // Two clips share the name run, with lengths 1 and 4, so the length alone tells which of them
    // was picked.
    model.clips = {clip("walk", 2.0f, 1.0f), clip("run", 1.0f, 3.0f), clip("run", 4.0f, 5.0f)};
    BundlePtr bundle = loaded("clips.m3t", mw::writeText(model, "0.7"));
    struct Case {
        const char* name;
        bool found;
        float length;
    };
    // The name run must give 4, the length of the later clip, and the empty name gives 2 from
    // walk, the first in the file. For jog the result object is new and untouched, so its length
    // stays 0.
    for (const Case& c : std::vector<Case>{{"", true, 2.0f}, {"walk", true, 2.0f}, {"run", true, 4.0f}, {"jog", false, 0}}) {
        AnimationSourceData keys;
        EXPECT_EQ(bundle->loadAnimation(c.name, &keys), c.found) << c.name;
        EXPECT_EQ(keys.totalTime, c.length) << c.name;
    }
    AnimationSourceData keys;
    ASSERT_TRUE(bundle->loadAnimation("walk", &keys));
    // A bone with scale keys only has empty translation and rotation lists.
    EXPECT_TRUE(keys.translationKeys.at("toe").empty());
    EXPECT_EQ(keys.scaleKeys.at("toe").size(), 1u);

    // The broken files have no clip at all, a translation of two numbers, two keys at the same
    // time 0.5, and a length that is a string.
    for (const std::string& broken :
         {file("animations", "[]"), file("animations", R"([{"id":"a","length":1,"bones":[{"boneId":"b","keyframes":[{"keytime":0,"translation":[1,2]}]}]}])"),
          file("animations", R"([{"id":"a","length":1,"bones":[{"boneId":"b","keyframes":[{"keytime":0.5,"scale":[1,1,1]},{"keytime":0.5,"scale":[2,2,2]}]}]}])"),
          file("animations", R"([{"id":"a","length":"long","bones":[]}])")}) {
        BundlePtr other = loaded("broken-clip.m3t", broken);
        EXPECT_FALSE(other->loadAnimation("", &keys)) << broken;
    }
}

TEST_F(TextModelTest, TextureNamesThatLeaveTheResourceFoldersRefuseTheMaterials) {
    // The third name starts inside the folder but climbs out of it: it enters a, goes back and
    // then goes up once more. Looking at the start of a name is therefore not enough.
    for (const std::string& name : {"../up.png", "/abs.png", "a/../../b.png"}) {
        BundlePtr bundle =
            loaded("escape.m3t", file("materials", R"([{"id":"m","textures":[{"filename":")" + name + R"(","type":"DIFFUSE"}]}])"));
        MaterialSourceDatas materials;
        // The file itself loads, and the refusal comes when the materials are read. One bad
        // texture name makes the whole call return false.
        EXPECT_FALSE(bundle->loadMaterials(materials)) << name;
    }
}

} // namespace
} // namespace modeltest
} // namespace engine
