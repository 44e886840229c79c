/*
 * Checks what the bundle reader returns for binary model files of layout versions from 0.1 to 1.0.
 * The usual path is to describe a model in memory, let mw::writeBinary encode it for a chosen
 * version, write the bytes to the fixture's folder, load them and compare a section reader's
 * output with the description. load has to succeed before a reader is called, and damage inside a
 * section is expected to surface in that section's reader, not in load. Other tests feed cut,
 * patched or inconsistent data and check that it is refused, often also that no half-read result
 * is left behind.
 */
#include "ModelTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace engine {
namespace modeltest {
namespace {

class BinaryModelTest : public ModelFixture {
protected:
    // A failed load is recorded but the bundle is still returned, so the test goes on. Files that
    // load itself should reject are therefore loaded without this helper.
    BundlePtr loaded(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = write(name, bytes);
        BundlePtr bundle = makeBundle();
        EXPECT_TRUE(bundle->load(path)) << name;
        return bundle;
    }
};

struct Version {
    int major;
    int minor;
    // Same "major.minor" form as getVersion returns, so it serves for comparison as well as for
    // file names and traces.
    std::string text() const { return std::to_string(major) + "." + std::to_string(minor); }
};

const std::vector<Version> kVersions = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {1, 0}};

// The major number has to be tested too: 1.0 has minor 0 and would otherwise count as old.
bool isOld(const Version& v) {
    return v.major == 0 && v.minor <= 2;
}

TEST_F(BinaryModelTest, MeshesOfEveryVersionComeBackWithPartBoxesWhereTheLayoutHasThem) {
    const mw::ModelDescription model = sampleModel();
    const MeshSourceData& quad = model.meshes[0];
    for (const Version& v : kVersions) {
        SCOPED_TRACE(v.text());
        BundlePtr bundle = loaded("quad" + v.text() + ".m3b", mw::writeBinary(model, v.major, v.minor));
        EXPECT_EQ(bundle->getVersion(), v.text());
        MeshSourceDatas meshes;
        ASSERT_TRUE(bundle->loadMeshes(meshes));
        ASSERT_EQ(meshes.meshDatas.size(), 1u);
        const MeshSourceData& mesh = *meshes.meshDatas[0];
        EXPECT_EQ(mesh.vertices, quad.vertices);
        // The count is in floats for the whole mesh, while getVertexByteSize below is in bytes for
        // one vertex. 20 bytes are five 4-byte floats, so 20 floats make four vertices.
        EXPECT_EQ(mesh.vertexFloatCount, 20);
        ASSERT_EQ(mesh.attributes.size(), 2u);
        EXPECT_EQ(mesh.attributes[1].attribIndex, 2);
        EXPECT_EQ(mesh.attributes[1].glType, 5126u);
        EXPECT_EQ(mesh.getVertexByteSize(), 20);
        const AABB computedLower(Vec3(0, 0, 0), Vec3(2, 3, 0));
        if (isOld(v)) {
            // One part, no ids, a computed box.
            EXPECT_EQ(mesh.partIndices, std::vector<std::vector<uint16_t>>{quad.partIndices[0]});
            EXPECT_TRUE(mesh.partIds.empty());
            // The old layouts leave attributeCount at 0 although two attributes were read, so
            // there the size of the vector is the number to go by.
            EXPECT_EQ(mesh.attributeCount, 0);
            ASSERT_EQ(mesh.partBoxes.size(), 1u);
            expectBox(mesh.partBoxes[0], computedLower, "computed");
            continue;
        }
        EXPECT_EQ(mesh.partIndices, quad.partIndices);
        EXPECT_EQ(mesh.partIds, quad.partIds);
        EXPECT_EQ(mesh.partCount, 2);
        EXPECT_EQ(mesh.attributeCount, 2);
        ASSERT_EQ(mesh.partBoxes.size(), 2u);
        // Boxes come from the file in 0.6, 0.7 and 1.0. Versions 0.3 to 0.5 have parts and ids but
        // no boxes, so the expected box is the one computed from the vertices.
        const bool stored = !(v.major == 0 && v.minor >= 3 && v.minor <= 5);
        expectBox(mesh.partBoxes[0], stored ? quad.partBoxes[0] : computedLower, stored ? "stored" : "computed");
    }
}

TEST_F(BinaryModelTest, MaterialsOfEachLayoutFamily) {
    mw::ModelDescription model = sampleModel();
    // A second material shows how many each layout yields: 0.1 gives back one, the later versions
    // both.
    model.materials.push_back(material("steel", "steel.png"));
    for (const Version& v : kVersions) {
        SCOPED_TRACE(v.text());
        BundlePtr bundle = loaded("m/model.m3b", mw::writeBinary(model, v.major, v.minor));
        MaterialSourceDatas materials;
        ASSERT_TRUE(bundle->loadMaterials(materials));
        const size_t expected = v.major == 0 && v.minor == 1 ? 1u : 2u;
        ASSERT_EQ(materials.materials.size(), expected);
        const MaterialSourceData& first = materials.materials[0];
        ASSERT_EQ(first.textures.size(), 1u);
        // The texture name is joined to the model file's own folder: tex/paint.png named in
        // m/model.m3b becomes m/tex/paint.png under folder().
        EXPECT_EQ(first.textures[0].filename, folder() + "m/tex/paint.png");
        EXPECT_EQ(first.textures[0].usage, TextureUsage::Diffuse);
        if (isOld(v)) {
            EXPECT_TRUE(first.id.empty());
            EXPECT_TRUE(first.textures[0].id.empty());
        } else {
            EXPECT_EQ(first.id, "paint");
            EXPECT_EQ(first.textures[0].id, "paint-diffuse");
            EXPECT_EQ(first.textures[0].wrapS, 10497u);
            EXPECT_EQ(first.textures[0].wrapT, 33071u);
        }
        // The bundle goes first, so that none for this path is alive while its file is emptied and
        // then written again for the next version.
        bundle.reset();
        tree.writeFile("res/m/model.m3b", ""); // the next version's file replaces it
    }
}

TEST_F(BinaryModelTest, TextureNamesThatLeaveTheResourceFoldersRefuseTheMaterials) {
    // A climb out of the folder, an absolute path, and a name that enters one folder but climbs
    // two.
    for (const std::string& name : {"../secret.png", "/etc/passwd", "tex/../../up.png"}) {
        mw::ModelDescription model = sampleModel();
        model.materials[0].textures[0].filename = name;
        for (const Version& v : {Version{0, 1}, Version{0, 2}, Version{0, 6}}) {
            BundlePtr bundle = loaded("escape" + v.text() + ".m3b", mw::writeBinary(model, v.major, v.minor));
            MaterialSourceDatas materials;
            // load has already accepted the file at this point. The refusal comes from
            // loadMaterials, which must also leave the list empty.
            EXPECT_FALSE(bundle->loadMaterials(materials)) << name << " " << v.text();
            EXPECT_TRUE(materials.materials.empty()) << name << " " << v.text();
        }
    }
}

TEST_F(BinaryModelTest, NodeTreesKeepOrDropTransformsByVersionAndSkeletonBytes) {
    // Two top-level nodes: "root" (plain, with a child) and "rig" whose
    // grandchild carries the skeleton byte and whose child is skinned.
    mw::ModelDescription model = sampleModel();
    mw::WriterNode rig;
    rig.id = "rig";
    rig.transform = translation(0, 7, 0);
    mw::WriterNode arm;
    arm.id = "arm";
    arm.transform = translation(0, 8, 0);
    arm.parts.push_back(part("upper", "paint", {"hip", "knee"}));
    mw::WriterNode hand;
    hand.id = "hand";
    // The byte sits two levels below the top, yet the whole tree is expected in nodes.skeleton,
    // starting from its top-level node rig.
    hand.skeleton = true;
    arm.children.push_back(hand);
    rig.children.push_back(arm);
    model.nodes.push_back(rig);
    struct Case {
        Version version;
        bool dropsSkinned;
    };
    // 0.3 and 0.6 must replace the skinned arm's transform with identity, while 0.7 and 1.0 must
    // keep its (0, 8, 0).
    for (const Case& c : std::vector<Case>{{{0, 3}, true}, {{0, 6}, true}, {{0, 7}, false}, {{1, 0}, false}}) {
        SCOPED_TRACE(c.version.text());
        BundlePtr bundle = loaded("tree" + c.version.text() + ".m3b", mw::writeBinary(model, c.version.major, c.version.minor));
        NodeDatas nodes;
        ASSERT_TRUE(bundle->loadNodes(nodes));
        EXPECT_EQ(idsOf(nodes.nodes), std::vector<std::string>{"root"});
        EXPECT_EQ(idsOf(nodes.skeleton), std::vector<std::string>{"rig"});
        const NodeData* root = nodes.nodes[0];
        // Two top-level nodes: a plain node keeps its transform in every version.
        EXPECT_EQ(root->transform, translation(5, 0, 0));
        ASSERT_EQ(root->children.size(), 1u);
        EXPECT_EQ(root->children[0]->modelParts[0]->meshPartId, "upper");
        const NodeData* armNode = nodes.skeleton[0]->children[0];
        EXPECT_EQ(armNode->transform, c.dropsSkinned ? Mat4::IDENTITY : translation(0, 8, 0));
        EXPECT_EQ(armNode->modelParts[0]->bones, (std::vector<std::string>{"hip", "knee"}));
        // Poses pair with bones by position, so index 1 belongs to knee.
        EXPECT_EQ(armNode->modelParts[0]->inverseBindPoses[1], translation(0, -1, 0));
    }

    // A lone top-level node loses its transform up to 0.6.
    mw::ModelDescription single = sampleModel();
    for (const Case& c : std::vector<Case>{{{0, 5}, true}, {{0, 7}, false}}) {
        BundlePtr bundle = loaded("single" + c.version.text() + ".m3b", mw::writeBinary(single, c.version.major, c.version.minor));
        NodeDatas nodes;
        ASSERT_TRUE(bundle->loadNodes(nodes));
        ASSERT_EQ(nodes.nodes.size(), 1u);
        // Here root stands alone at the top: 0.5 gives identity and 0.7 keeps (5, 0, 0). In the
        // tree above the same root kept its transform even in 0.3, because rig stood beside it.
        EXPECT_EQ(nodes.nodes[0]->transform, c.dropsSkinned ? Mat4::IDENTITY : translation(5, 0, 0))
            << c.version.text();
    }
}

TEST_F(BinaryModelTest, APartWithoutIdsDiscardsItsNodeAndLeavesANullInItsPlace) {
    mw::ModelDescription model = sampleModel();
    // Without a material id the part is invalid, and the node that owns it goes with it. loadNodes
    // still returns true, so code that walks children has to expect null entries.
    model.nodes[0].children[0].parts[0].materialId.clear();
    BundlePtr bundle = loaded("hole.m3b", mw::writeBinary(model, 0, 7));
    NodeDatas nodes;
    EXPECT_TRUE(bundle->loadNodes(nodes));
    ASSERT_EQ(nodes.nodes.size(), 1u);
    ASSERT_NE(nodes.nodes[0], nullptr);
    EXPECT_EQ(idsOf(nodes.nodes[0]->children), std::vector<std::string>{"<null>"});
}

TEST_F(BinaryModelTest, OldVersionsBuildTheirNodesFromTheSkin) {
    const mw::ModelDescription model = sampleModel();
    BundlePtr bundle = loaded("old.m3b", mw::writeBinary(model, 0, 2));
    SkinSourceData skin;
    ASSERT_TRUE(bundle->loadSkin("", &skin));
    EXPECT_EQ(skin.skinBoneNames, (std::vector<std::string>{"hip", "knee"}));
    EXPECT_EQ(skin.nodeBoneNames, std::vector<std::string>{"toe"});
    EXPECT_EQ(skin.rootBoneIndex, 0);
    EXPECT_EQ(skin.skinBoneOrigins[1], translation(0, 1, 0));
    EXPECT_EQ(skin.nodeBoneOrigins[0], translation(0, 0.5f, 0));
    // Bone indices count the skin bones first and the node bones after them: hip 0, knee 1, toe 2.
    // boneChildren uses the same numbering, so hip's child is 1 and knee's is 2.
    EXPECT_EQ(skin.boneChildren.at(0), std::vector<int32_t>{1});
    EXPECT_EQ(skin.boneChildren.at(1), std::vector<int32_t>{2});

    NodeDatas nodes;
    ASSERT_TRUE(bundle->loadNodes(nodes));
    ASSERT_EQ(idsOf(nodes.skeleton), std::vector<std::string>{"hip"});
    const NodeData* knee = nodes.skeleton[0]->children.at(0);
    EXPECT_EQ(knee->id, "knee");
    EXPECT_EQ(idsOf(knee->children), std::vector<std::string>{"toe"});
    ASSERT_EQ(nodes.nodes.size(), 1u);
    const ModelData* skinned = nodes.nodes[0]->modelParts.at(0);
    // The old mesh layout stores no part ids, so the part has no name to refer to.
    EXPECT_TRUE(skinned->meshPartId.empty());
    EXPECT_EQ(skinned->bones, (std::vector<std::string>{"hip", "knee"}));

    // Without a skin: one empty node with one empty part.
    mw::ModelDescription bare = sampleModel();
    bare.hasSkin = false;
    BundlePtr noSkin = loaded("bare.m3b", mw::writeBinary(bare, 0, 1));
    // nodes still holds hip from the load above, so the empty skeleton also shows that loadNodes
    // drops earlier results.
    ASSERT_TRUE(noSkin->loadNodes(nodes));
    EXPECT_TRUE(nodes.skeleton.empty());
    ASSERT_EQ(nodes.nodes.size(), 1u);
    EXPECT_EQ(nodes.nodes[0]->modelParts.size(), 1u);
}

TEST_F(BinaryModelTest, SkinLinksThatGiveABoneTwoParentsOrLoopBackToTheRootAreRefused) {
    struct Case {
        const char* what;
        std::vector<mw::WriterSkinLink> links;
        bool loads;
        std::vector<std::string> rootChildren;
    };
    // A link gives the child, then its parent, then a transform. The first case hangs knee under
    // hip and toe under knee, so the root hip has knee as its single direct child.
    const std::vector<Case> cases = {
        {"a tree", {{"knee", "hip", Mat4()}, {"toe", "knee", Mat4()}}, true, {"knee"}},
        {"a second parent", {{"knee", "hip", Mat4()}, {"knee", "toe", Mat4()}}, false, {}},
        {"back to the root", {{"knee", "hip", Mat4()}, {"hip", "knee", Mat4()}}, false, {}},
        {"its own parent", {{"knee", "knee", Mat4()}}, false, {}},
        // A loop the root does not reach is left out and freed.
        {"a loop apart", {{"knee", "toe", Mat4()}, {"toe", "knee", Mat4()}}, true, {}},
    };
    for (const Case& c : cases) {
        mw::ModelDescription model = sampleModel();
        model.skin.links = c.links;
        // c refers to an element inside cases, so the pointer difference is its index and gives
        // each case a file of its own.
        BundlePtr bundle = loaded(std::string("links-") + std::to_string(&c - cases.data()) + ".m3b",
                                  mw::writeBinary(model, 0, 2));
        NodeDatas nodes;
        EXPECT_EQ(bundle->loadNodes(nodes), c.loads) << c.what;
        if (c.loads) {
            ASSERT_EQ(nodes.skeleton.size(), 1u) << c.what;
            EXPECT_EQ(idsOf(nodes.skeleton[0]->children), c.rootChildren) << c.what;
        }
    }
}

TEST_F(BinaryModelTest, ClipsAreFoundByLayoutVersionAndCarryFlagsFromVersionFour) {
    const mw::ModelDescription model = sampleModel();
    struct Case {
        Version version;
        const char* request;
        bool found;
        float knee; // the knee's middle key, which tells the clips apart
    };
    // The y of knee's middle key is 1 in walk and 3 in run. run turns up in 0.3, 0.4 and 0.6 but
    // not in 0.2, and an empty request gives walk.
    const std::vector<Case> cases = {
        {{0, 1}, "", true, 1.0f},   {{0, 2}, "walk", true, 1.0f}, {{0, 2}, "run", false, 0},
        {{0, 3}, "run", true, 3.0f}, {{0, 4}, "run", true, 3.0f}, {{0, 4}, "", true, 1.0f},
        {{0, 4}, "jog", false, 0},   {{0, 6}, "run", true, 3.0f}, {{0, 6}, "", true, 1.0f},
        {{0, 6}, "jog", false, 0},   {{1, 0}, "walk", true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.text() + " " + c.request);
        BundlePtr bundle = loaded("clips" + c.version.text() + ".m3b", mw::writeBinary(model, c.version.major, c.version.minor));
        AnimationSourceData keys;
        ASSERT_EQ(bundle->loadAnimation(c.request, &keys), c.found);
        if (!c.found) {
            EXPECT_TRUE(keys.translationKeys.empty());
            continue;
        }
        const auto& knee = keys.translationKeys.at("knee");
        ASSERT_EQ(knee.size(), 3u);
        EXPECT_EQ(knee[1].value, Vec3(0, c.knee, 0));
        EXPECT_EQ(knee[1].time, 0.5f);
        // at() throws for a missing entry, so with flags a bone without scale keys must still have
        // an empty list under its name. Knee has three translation keys, and without flags these
        // bring three scale keys with them.
        const bool flags = !(c.version.major == 0 && c.version.minor <= 3);
        // With flags a bone holds only the keys it has; without, every key
        // carries all three values.
        EXPECT_EQ(keys.scaleKeys.at("knee").size(), flags ? 0u : 3u);
        EXPECT_EQ(keys.rotationKeys.at("hip").size(), 2u);
        EXPECT_EQ(keys.rotationKeys.at("hip")[1].value, Quaternion(0, 0, 1, 0));
    }
}

TEST_F(BinaryModelTest, TheClipSectionIdMustMatchTheRecordsId) {
    mw::ModelDescription model = sampleModel();
    // Taken before the rename below, so these bytes still say run in both the table and the
    // record.
    const std::vector<uint8_t> good = mw::writeBinary(model, 0, 6);
    model.clips[1].id = "sprint"; // a section "sprintanimation" whose record says "sprint"
    std::vector<uint8_t> bytes = mw::writeBinary(model, 0, 6);
    // Rename the section to "runanimation"'s length-equal twin is not
    // possible, so ask for what the table holds and for what the record holds.
    BundlePtr bundle = loaded("renamed.m3b", bytes);
    AnimationSourceData keys;
    EXPECT_TRUE(bundle->loadAnimation("sprint", &keys));
    EXPECT_FALSE(bundle->loadAnimation("run", &keys));

    // A record id that differs from its section's: patch "run" to "ruX"
    // inside the record (the table's "runanimation" stays).
    std::string text(good.begin(), good.end());
    const size_t table = text.find("runanimation");
    // In the record the id is a four-byte length, low byte first, followed by its letters. The
    // explicit 7 keeps the zero bytes, which would otherwise end the string early. The search
    // starts 12 characters on, the length of "runanimation", to get past the table's entry.
    const size_t record = text.find(std::string("\x03\0\0\0run", 7), table + 12);
    ASSERT_NE(record, std::string::npos);
    // Four length bytes and two letters come before the n, so offset 6 turns run into ruX without
    // moving any other byte.
    text[record + 6] = 'X';
    BundlePtr patched = loaded("patched.m3b", std::vector<uint8_t>(text.begin(), text.end()));
    // The table entry matches but the record's id does not, so run fails, while walk in the same
    // file still loads.
    EXPECT_FALSE(patched->loadAnimation("run", &keys));
    EXPECT_TRUE(patched->loadAnimation("walk", &keys));
}

TEST_F(BinaryModelTest, KeyTimesThatRepeatOrGoBackwardsRefuseTheClip) {
    struct Case {
        const char* what;
        std::vector<float> times;
        bool loads;
    };
    for (const Case& c : std::vector<Case>{{"ascending", {0, 0.5f, 1}, true},
                                            {"repeated", {0, 0.5f, 0.5f}, false},
                                            {"backwards", {0, 1, 0.5f}, false}}) {
        mw::ModelDescription model = sampleModel();
        // Only knee's translation times in the first clip, walk, are changed. c.times needs a
        // value for each of its three keys.
        auto& keys = model.clips[0].keys.translationKeys["knee"];
        for (size_t i = 0; i < keys.size(); ++i) {
            keys[i].time = c.times[i];
        }
        for (const Version& v : {Version{0, 3}, Version{0, 6}}) {
            BundlePtr bundle = loaded(std::string(c.what) + v.text() + ".m3b", mw::writeBinary(model, v.major, v.minor));
            AnimationSourceData data;
            // Times must rise strictly: 0.5 twice is refused just like the step back from 1 to
            // 0.5, both in the layout without key flags (0.3) and in the one with them (0.6).
            EXPECT_EQ(bundle->loadAnimation("walk", &data), c.loads) << c.what << " " << v.text();
        }
    }
}

TEST_F(BinaryModelTest, TheSmallestFileLoadsAndEverySectionReaderThenFails) {
    // Four signature bytes, major 0, minor 9 and a four-byte reference count of zero: a header
    // with an empty table. That is enough for load, but no reader can find its section.
    const std::vector<uint8_t> tenBytes = {'M', '3', 'B', 0, 0, 9, 0, 0, 0, 0};
    BundlePtr bundle = loaded("empty.m3b", tenBytes);
    EXPECT_EQ(bundle->getVersion(), "0.9");
    MeshSourceDatas meshes;
    MaterialSourceDatas materials;
    NodeDatas nodes;
    SkinSourceData skin;
    AnimationSourceData keys;
    EXPECT_FALSE(bundle->loadMeshes(meshes));
    EXPECT_FALSE(bundle->loadMaterials(materials));
    EXPECT_FALSE(bundle->loadNodes(nodes));
    EXPECT_FALSE(bundle->loadSkin("", &skin));
    EXPECT_FALSE(bundle->loadAnimation("", &keys));
}

TEST_F(BinaryModelTest, BrokenHeadersAndTablesFailTheLoad) {
    const std::vector<uint8_t> good = mw::writeBinary(sampleModel(), 0, 6);
    // Overwrites bytes without changing the length, so at plus the size of the patch must stay
    // within good, or the copy would write past the end.
    auto patched = [&good](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> copy = good;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<long>(at));
        return copy;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Bytes 0 to 3 are the signature, 4 and 5 the version, 6 to 9 the reference count and 10 to 13
    // the length of the first reference's id. A cut at 5 keeps the major but loses the minor; a
    // cut at 20 leaves ten bytes of the table.
    const std::vector<Case> cases = {
        {"wrong magic", patched(0, {'M', '3', 'C', 0})},
        {"no zero after the magic", patched(3, {'!'})},
        {"an empty reference id", patched(10, {0, 0, 0, 0})},
        {"a reference count beyond the file", patched(6, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"cut inside the version", std::vector<uint8_t>(good.begin(), good.begin() + 5)},
        {"cut inside the table", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        const std::string path = write(std::string("broken-") + std::to_string(&c - cases.data()) + ".m3b", c.bytes);
        BundlePtr bundle = makeBundle();
        EXPECT_FALSE(bundle->load(path)) << c.what;
        // After a failed load the path must stay empty, or the bundle would name a file it had
        // refused.
        EXPECT_TRUE(bundle->getLoadedPath().empty()) << c.what;
    }
}

TEST_F(BinaryModelTest, TruncationInsideAnySectionFailsThatSectionsReader) {
    mw::ModelDescription model = sampleModel();
    model.meshes.push_back(quadMesh());
    for (const Version& v : {Version{0, 2}, Version{0, 4}, Version{0, 6}}) {
        std::vector<mw::SectionPlace> places;
        const std::vector<uint8_t> whole = mw::writeBinary(model, v.major, v.minor, &places);
        for (const mw::SectionPlace& place : places) {
            // Cuts at the section's first bytes, then every few bytes up to its last.
            for (uint32_t cut = place.offset; cut < place.end; cut += (cut < place.offset + 16 || cut + 1 == place.end) ? 1 : 5) {
                // Near the end the cut is moved to the last byte. In a section of 40 bytes the
                // cuts fall at 0 to 16 one by one, then at 21, 26 and 31, and 36 becomes 39, where
                // just the final byte is lost.
                if (cut + 5 > place.end) {
                    cut = place.end - 1;
                }
                const std::string trace = v.text() + " " + place.id + " cut at " + std::to_string(cut - place.offset);
                const std::string path = write("cut.m3b", std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
                BundlePtr bundle = makeBundle();
                // The cut lies behind the header and table, so load still succeeds and the loss
                // has to show up in the section's own reader.
                ASSERT_TRUE(bundle->load(path)) << trace;
                // Starts as true, so a section type that has no case here fails the check below
                // instead of passing unnoticed.
                bool read = true;
                switch (place.type) {
                case 34: {
                    MeshSourceDatas meshes;
                    read = bundle->loadMeshes(meshes);
                    EXPECT_TRUE(meshes.meshDatas.empty()) << trace;
                    break;
                }
                case 16: {
                    MaterialSourceDatas materials;
                    // Success alone is not enough to count as read: the result must also be
                    // complete. The node, skin and clip cases combine the two in the same way.
                    read = bundle->loadMaterials(materials) && materials.materials.size() == model.materials.size();
                    break;
                }
                case 2: {
                    NodeDatas nodes;
                    read = bundle->loadNodes(nodes) && !nodes.nodes.empty() && nodes.nodes[0] != nullptr;
                    break;
                }
                case 36: {
                    SkinSourceData skin;
                    read = bundle->loadSkin("", &skin) && skin.nodeBoneNames.size() == 1;
                    break;
                }
                case 3: {
                    AnimationSourceData keys;
                    // The section's last clip: "run" where both are in one section.
                    const std::string clipName = place.id == "animations"
                                                     ? (v.minor == 2 ? "" : "run")
                                                     : place.id.substr(0, place.id.size() - 9);
                    // For a clip with its own section, cutting the nine letters of "animation"
                    // turns "runanimation" into "run". The clip counts as read only with all three
                    // of knee's translation keys.
                    read = bundle->loadAnimation(clipName, &keys) &&
                           keys.translationKeys.count("knee") && keys.translationKeys.at("knee").size() == 3;
                    break;
                }
                }
                EXPECT_FALSE(read) << trace;
                // Neighbouring cuts tend to fail together, so the whole test stops at the first
                // failure instead of reporting one for each cut.
                if (::testing::Test::HasFailure()) {
                    return;
                }
            }
        }
    }
}

TEST_F(BinaryModelTest, ATruncatedSecondMeshLeavesTheListEmpty) {
    mw::ModelDescription model = sampleModel();
    model.meshes.push_back(quadMesh());
    std::vector<mw::SectionPlace> places;
    const std::vector<uint8_t> whole = mw::writeBinary(model, 0, 6, &places);
    const uint32_t end = places[0].end; // the mesh section comes first
    // Ten bytes short of the section's end falls within the second mesh and leaves the first one
    // whole. That first mesh must be dropped as well, not handed over as part of a list.
    BundlePtr bundle = loaded("second.m3b", std::vector<uint8_t>(whole.begin(), whole.begin() + end - 10));
    MeshSourceDatas meshes;
    EXPECT_FALSE(bundle->loadMeshes(meshes));
    EXPECT_TRUE(meshes.meshDatas.empty());
}

TEST_F(BinaryModelTest, MeshesBeyondSixteenBitIndicesOrWithStrayIndicesAreRefusedInEveryFormat) {
    struct Case {
        const char* what;
        size_t vertexCount;
        uint16_t lastIndex;
        bool loads;
    };
    // Sixteen-bit indices reach 65535, so 65536 vertices are the most they can address. The second
    // case uses index 0, which is valid, so only its vertex count can cause the refusal. In the
    // third, four vertices allow indices 0 to 3, and 4 is one too far.
    for (const Case& c : std::vector<Case>{{"65536 vertices", 65536, 65535, true},
                                            {"65537 vertices", 65537, 0, false},
                                            {"an index past the vertices", 4, 4, false}}) {
        mw::ModelDescription model;
        MeshSourceData mesh;
        mesh.attributes = {attribute(3, 0)};
        // Three floats per vertex to match the single attribute, so 65536 vertices take 196608
        // floats.
        mesh.vertices.assign(c.vertexCount * 3, 0.5f);
        mesh.partIndices = {{0, 1, c.lastIndex}};
        mesh.partIds = {"all"};
        mesh.partBoxes = {AABB()};
        model.meshes.push_back(mesh);
        for (const Version& v : {Version{0, 2}, Version{0, 6}}) {
            BundlePtr bundle = loaded("big.m3b", mw::writeBinary(model, v.major, v.minor));
            MeshSourceDatas meshes;
            EXPECT_EQ(bundle->loadMeshes(meshes), c.loads) << c.what << " " << v.text();
            // A refused mesh must not leave an entry behind.
            EXPECT_EQ(meshes.meshDatas.size(), c.loads ? 1u : 0u) << c.what;
        }
        // The same in text files, old and current.
        for (const char* version : {"0.2", "0.7"}) {
            // The same description is written as text, so the limits are shown to hold whatever
            // the file format.
            const std::string text = mw::writeText(model, version);
            BundlePtr bundle = loaded("big.m3t", std::vector<uint8_t>(text.begin(), text.end()));
            MeshSourceDatas meshes;
            EXPECT_EQ(bundle->loadMeshes(meshes), c.loads) << c.what << " text " << version;
        }
    }
}

} // namespace
} // namespace modeltest
} // namespace engine
