// Mesh data, meshes, skins, built-in materials and 3-D sprites on the
// off-screen context: what loading builds, and pixels read back.

#include "engine/foundation/Configuration.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/renderer/VertexIndexData.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/three-d/Animate3D.h"
#include "engine/three-d/Light.h"
#include "engine/three-d/Mesh.h"
#include "engine/three-d/MeshSkin.h"
#include "engine/three-d/MeshVertexIndexData.h"
#include "engine/three-d/Skeleton3D.h"
#include "engine/three-d/Sprite3D.h"
#include "engine/three-d/Sprite3DMaterial.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"
#include "tests/support/ImageFixtures.h"
#include "tools/models/DemoModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

namespace mw = tools::models;
using rendertest::GLRenderFixture;
using rendertest::readPixel;
using MaterialType = Sprite3DMaterial::MaterialType;

// Writes small models into a scratch resource folder, loads them as sprites, and checks both the
// objects that loading builds and the colours they leave in a small render target. The usual path
// is writeModel, Sprite3D::create, drawScene, then a look at single pixels; expected positions
// follow from the orthographic range set by project. Tests of mesh data, skins and left-out nodes
// skip the files and pass records straight in. Lighting tests must call runScene first, because a
// sprite finds its lights through the running scene.
constexpr float kQuarterTurn = 1.5707963f;

::testing::AssertionResult colourNear(int x, int y, const Color4B& expected, int tolerance) {
    // The channels are bytes but are subtracted as ints, so 0 - 255 gives -255 and does not wrap.
    // Alpha is not compared; the tolerance absorbs rounding in blending and lighting.
    const Color4B got = readPixel(x, y);
    const int diffs[3] = {got.r - expected.r, got.g - expected.g, got.b - expected.b};
    for (int d : diffs) {
        if (std::abs(d) > tolerance) {
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", "
                                                 << int(got.g) << ", " << int(got.b) << "), expected ("
                                                 << int(expected.r) << ", " << int(expected.g) << ", "
                                                 << int(expected.b) << ") within " << tolerance;
        }
    }
    return ::testing::AssertionSuccess();
}

// An 8 x 8 picture in four 4 x 4 quadrants: red, green on top, blue, white below.
fixtures::Bytes quadrantsPng() {
    // Pixels are appended row by row from the top of the picture, so y below 4 is the upper half:
    // (5, 1) is green and (1, 5) is blue.
    fixtures::Bytes rgba;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool right = x >= 4;
            const bool bottom = y >= 4;
            const Color4B c = !bottom ? (right ? Color4B(0, 255, 0, 255) : Color4B(255, 0, 0, 255))
                                      : (right ? Color4B(255, 255, 255, 255) : Color4B(0, 0, 255, 255));
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return fixtures::encodeRgbaPng(8, 8, rgba);
}

fixtures::Bytes whitePng() {
    // White passes light and tint colours through unchanged, so a pixel can be compared with the
    // light's own value.
    return fixtures::encodeRgbaPng(8, 8, fixtures::Bytes(8 * 8 * 4, 255));
}

class Sprite3DTest : public GLRenderFixture {
protected:
    void SetUp() override {
        GLRenderFixture::SetUp();
        // A failed or skipped base set-up returns here like any other call, so this function has
        // to stop by itself before it uses the renderer.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The instance is dropped before the root changes, so that nothing it looked up under the
        // earlier root carries over.
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath(tree.resources());
        // With no visiting camera the projection loaded below is the one that counts, and no
        // sprite is culled unless a test sets a camera.
        Camera::setVisitingCamera(nullptr);
        project(-2, 2, -2, 2);
    }

    void TearDown() override {
        // The prototypes hold this context's programs.
        Sprite3DMaterial::releaseBuiltInMaterial();
        GLRenderFixture::TearDown();
        // The scratch folder goes away with the fixture, so the root is reset and the instance
        // dropped to keep later tests from searching there.
        FileUtils::setResourceRootPath("");
        FileUtils::destroyInstance();
    }

    // Replaces the current projection, so a test can override the range from SetUp. On the 64
    // pixel target a range of -2 to 2 gives 16 pixels a unit, and -1 to 1 gives 32.
    void project(float left, float right, float bottom, float top) {
        Mat4 projection;
        Mat4::createOrthographicOffCenter(left, right, bottom, top, -10, 10, &projection);
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    }

    // Writes the model (binary unless asked) with its texture files; returns
    // its absolute path, unique to this test.
    std::string writeModel(const mw::ModelDescription& model, const std::string& name,
                           const fixtures::Bytes& texture = quadrantsPng()) {
        // Every texture the materials name gets the same picture, written before the model is
        // loaded, since the loader looks for these files.
        for (const MaterialSourceData& material : model.materials) {
            for (const TextureSourceData& entry : material.textures) {
                tree.writeFile("res/" + entry.filename, std::string(texture.begin(), texture.end()));
            }
        }
        // The length check keeps the substr offset from going below zero on short names. The
        // comparison is case sensitive, so a name such as "upper.M3B" or "other.dae" gets binary
        // content.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".m3t") {
            // A version after those that drop a single node's transform.
            return tree.writeFile("res/" + name, mw::writeText(model, "0.7"));
        }
        const std::vector<uint8_t> bytes = mw::writeBinary(model, 0, 6);
        // Built from a byte range and not from a C string, because the binary format contains zero
        // bytes.
        return tree.writeFile("res/" + name, std::string(bytes.begin(), bytes.end()));
    }

    void drawScene(Node* node) {
        // Depth is cleared along with colour; otherwise what an earlier draw left in the depth
        // buffer could hide this one.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The visit merely queues commands; no pixel changes until the renderer runs the queue.
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }

    // A running scene, so that sprites see its lights.
    Scene* runScene() {
        Scene* scene = Scene::create();
        director->runWithScene(scene);
        // No main loop runs here to make the switch, so the scene is made current by hand.
        director->setNextScene();
        return scene;
    }

    // The first and last columns of row y whose red, green or blue exceeds 64.
    static std::pair<int, int> litColumns(int y) {
        // Both ends are inclusive, and (-1, -1) means that the row is dark, which callers must
        // check before using the columns.
        int first = -1;
        int last = -1;
        for (int x = 0; x < rendertest::kTargetSize; ++x) {
            const Color4B c = readPixel(x, y);
            if (c.r > 64 || c.g > 64 || c.b > 64) {
                if (first < 0) {
                    first = x;
                }
                last = x;
            }
        }
        return {first, last};
    }

    // Files written under "res/" are the ones found below tree.resources().
    testsupport::ScratchTree tree;
};

// --- mesh data --------------------------------------------------------------

MeshSourceData twoPartRecord() {
    MeshSourceData record;
    // Each entry gives component count, type, vertex attribute and size in bytes. Offsets are the
    // running sum of the sizes: 0, 12 and 24, for a vertex of 32 bytes.
    record.attributes = {{3, GL_FLOAT, 0, 12}, {3, GL_FLOAT, 6, 12}, {2, GL_FLOAT, 2, 8}};
    // Three vertices of eight floats: x runs 0, 1, 2 and y 0, 10, 20.
    for (int i = 0; i < 3; ++i) {
        record.vertices.insert(record.vertices.end(), {float(i), float(10 * i), 0, 0, 0, 1, 0, 0});
    }
    // The parts share vertex 1, and there are two parts but a single id, which lets the tests see
    // what a part without an id gets.
    record.partIndices = {{0, 1}, {1, 2}};
    record.partIds = {"first"};
    return record;
}

// Attributes are looked up by their number, not by their place in the list: attribute 6 is second,
// so it starts after the 12 bytes of the first.
TEST_F(Sprite3DTest, MeshDataStreamsEachAttributeAtItsOffset) {
    MeshVertexData* data = MeshVertexData::create(twoPartRecord());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getSizePerVertex(), 32);
    EXPECT_EQ(data->getVertexBuffer()->getVertexNumber(), 3);
    struct Case {
        int semantic;
        int offset;
        int size;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 3}, {6, 12, 3}, {2, 24, 2}}) {
        const VertexStreamAttribute* stream = data->getVertexData()->getStreamAttribute(c.semantic);
        ASSERT_NE(stream, nullptr) << c.semantic;
        EXPECT_EQ(stream->_offset, c.offset) << c.semantic;
        EXPECT_EQ(stream->_size, c.size) << c.semantic;
    }
    EXPECT_TRUE(data->hasVertexAttrib(6));
    EXPECT_FALSE(data->hasVertexAttrib(7));
}

TEST_F(Sprite3DTest, MeshDataPartsTakeIdsAndBoxes) {
    MeshSourceData record = twoPartRecord();
    MeshVertexData* computed = MeshVertexData::create(record);
    ASSERT_EQ(computed->getMeshIndexDataCount(), 2);
    EXPECT_EQ(computed->getMeshIndexDataByIndex(1)->getId(), "") << "a part beyond the ids has the empty id";
    EXPECT_EQ(computed->getMeshIndexDataById("first"), computed->getMeshIndexDataByIndex(0));
    EXPECT_EQ(computed->getMeshIndexDataById("absent"), nullptr);
    EXPECT_EQ(computed->getMeshIndexDataById(""), computed->getMeshIndexDataByIndex(1));
    // The second part names vertices 1 and 2, at (1, 10, 0) and (2, 20, 0), so vertex 0 must not
    // widen its box.
    const AABB& box = computed->getMeshIndexDataByIndex(1)->getAABB();
    EXPECT_EQ(box.min, Vec3(1, 10, 0)) << "computed from the vertices the part names";
    EXPECT_EQ(box.max, Vec3(2, 20, 0));
    EXPECT_EQ(computed->getMeshIndexDataByIndex(0)->getPrimitiveType(), static_cast<GLenum>(GL_TRIANGLES));

    // These boxes fit none of the vertices, so they can only show up below if they were taken from
    // the record.
    record.partBoxes = {AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)), AABB(Vec3(5, 5, 5), Vec3(6, 6, 6))};
    MeshVertexData* stored = MeshVertexData::create(record);
    EXPECT_EQ(stored->getMeshIndexDataByIndex(1)->getAABB().min, Vec3(5, 5, 5)) << "one box per part: kept";
    // One box is left for two parts. The stored boxes are then ignored altogether, even for the
    // first part: its maximum is the computed (1, 10, 0), not the stored (1, 1, 1).
    record.partBoxes.pop_back();
    MeshVertexData* mismatched = MeshVertexData::create(record);
    EXPECT_EQ(mismatched->getMeshIndexDataByIndex(0)->getAABB().max, Vec3(1, 10, 0)) << "too few boxes: computed";
}

// The middle attribute has the number -1 and gets no stream. Its 12 bytes still sit in each
// vertex, so the next attribute starts at 24; skipping them would shift the texture coordinates.
TEST_F(Sprite3DTest, AnAttributeOutsideTheRenderersTableIsNotStreamed) {
    MeshSourceData record = twoPartRecord();
    record.attributes = {{3, GL_FLOAT, 0, 12}, {3, GL_FLOAT, -1, 12}, {2, GL_FLOAT, 2, 8}};
    MeshVertexData* data = MeshVertexData::create(record);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getVertexData()->getVertexStreamCount(), 2u);
    EXPECT_EQ(data->getVertexData()->getStreamAttribute(2)->_offset, 24) << "its bytes still count";
}

// --- meshes and skins ---------------------------------------------------------

TEST_F(Sprite3DTest, ANullTextureStandsAsTheSharedTransparentPixel) {
    MeshVertexData* data = MeshVertexData::create(twoPartRecord());
    Mesh* mesh = Mesh::create(data->getMeshIndexDataByIndex(0), nullptr);
    // The cast picks the texture overload; setTexture also takes a file name.
    mesh->setTexture(static_cast<Texture2D*>(nullptr));
    Texture2D* dummy = director->getTextureCache()->getTextureForKey(Mesh::kDummyTextureKey);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(mesh->getTexture(), dummy);
    EXPECT_EQ(dummy->getPixelsWide(), 1);
    Mesh* other = Mesh::create(data->getMeshIndexDataByIndex(1), nullptr);
    // A file that cannot be loaded ends in the same shared pixel as a null texture, so a mesh has
    // a texture to bind either way.
    other->setTexture(std::string("missing.png"));
    EXPECT_EQ(other->getTexture(), dummy);
}

// A mesh counts as transparent when it is flagged or when its colour's alpha is below 1. It then
// blends, skips batching and gives up its global order for 0. Forcing depth writes changes just
// that one state: the forced case still blends.
TEST_F(Sprite3DTest, TransparencyDecidesDepthWritesBlendingAndOrder) {
    struct Case {
        const char* name;
        bool transparentFlag;
        float alpha;
        bool forceDepthWrite;
        bool transparent;
        bool depthWrite;
    };
    const std::vector<Case> cases = {
        {"opaque", false, 1.0f, false, false, true},
        {"half alpha", false, 0.5f, false, true, false},
        {"half alpha forced", false, 0.5f, true, true, true},
        {"flagged", true, 1.0f, false, true, false},
    };
    MeshVertexData* data = MeshVertexData::create(twoPartRecord());
    for (const Case& c : cases) {
        Mesh* mesh = Mesh::create(data->getMeshIndexDataByIndex(0), nullptr);
        mesh->setMaterial(Sprite3DMaterial::createBuiltInMaterial(MaterialType::Unlit, false));
        mesh->setTransparent(c.transparentFlag);
        // The 7 is the global order that an opaque mesh has to pass on to its command. Alpha
        // arrives through the colour and not through the material.
        mesh->draw(renderer, 7.0f, Mat4::IDENTITY, 0, 0xffffffffu, Vec4(1, 1, 1, c.alpha), c.forceDepthWrite);
        const MeshCommand& command = mesh->getMeshCommand();
        EXPECT_EQ(command.isTransparent(), c.transparent) << c.name;
        EXPECT_EQ(command.isSkipBatching(), c.transparent) << c.name;
        EXPECT_EQ(command.getGlobalOrder(), c.transparent ? 0.0f : 7.0f) << c.name;
        EXPECT_EQ(mesh->getMaterial()->getStateBlock()->isDepthWrite(), c.depthWrite) << c.name;
        EXPECT_EQ(mesh->getMaterial()->getStateBlock()->isBlend(), c.transparent) << c.name;
        // The commands are thrown away undrawn, so that they do not stay in the queue for the next
        // case.
        renderer->clean();
    }
}

TEST_F(Sprite3DTest, SkinsPairBonesWithTheirOwnPosesAndFillThePalette) {
    NodeDatas records;
    auto* root = new NodeData();
    root->id = "root";
    Mat4::createTranslation(1, 2, 3, &root->transform);
    auto* tip = new NodeData();
    tip->id = "tip";
    Mat4::createTranslation(0, 1, 0, &tip->transform);
    root->children.push_back(tip);
    records.skeleton.push_back(root);
    Skeleton3D* skeleton = Skeleton3D::create(records.skeleton);
    // The palette is made from the bones' world matrices, so these are brought up to date first:
    // root at (1, 2, 3), tip at (1, 3, 3).
    skeleton->updateBoneWorldMatrix();

    Mat4 rootPose;
    Mat4::createTranslation(-1, -2, -3, &rootPose);
    Mat4 ghostPose;
    // A scale of 5 is easy to tell from the other two poses. If the missing bone were dropped
    // without its pose, tip would move up to this one and the check below would fail.
    Mat4::createScale(5, 5, 5, &ghostPose);
    Mat4 tipPose;
    Mat4::createTranslation(0, 0, 10, &tipPose);
    // The name the skeleton lacks takes its own pose out with it.
    MeshSkin* skin = MeshSkin::create(skeleton, {"root", "ghost", "tip"}, {rootPose, ghostPose, tipPose});
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->getBoneCount(), 2);
    EXPECT_EQ(skin->getInvBindPose(skeleton->getBoneByName("tip")), tipPose);
    // A bone that is not part of the skin gets the identity instead of an error.
    EXPECT_EQ(skin->getInvBindPose(Bone3D::create("stranger")), Mat4::IDENTITY);

    // Each bone takes three Vec4 rows, so two bones take six. A row holds three matrix elements
    // and the translation in w; the constant last row (0, 0, 0, 1) is left out.
    ASSERT_EQ(skin->getMatrixPaletteSize(), 6);
    const Vec4* palette = skin->getMatrixPalette();
    // root: world (1, 2, 3) x pose (-1, -2, -3) = identity; tip: world (1, 3, 3) x (0, 0, 10).
    const std::vector<Vec4> expected = {Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0),
                                        Vec4(1, 0, 0, 1), Vec4(0, 1, 0, 3), Vec4(0, 0, 1, 13)};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(palette[i], expected[i]) << "row " << i;
    }
}

// Tries both sides of the limit: 61 bones are refused with null, 60 are accepted.
TEST_F(Sprite3DTest, ASkinOfMoreBonesThanThePaletteHoldsIsRefused) {
    NodeDatas records;
    std::vector<std::string> names;
    for (int i = 0; i < 61; ++i) {
        auto* bone = new NodeData();
        bone->id = "b" + std::to_string(i);
        records.skeleton.push_back(bone);
        names.push_back(bone->id);
    }
    Skeleton3D* skeleton = Skeleton3D::create(records.skeleton);
    // One pose is passed for each name, so the count of bones is the sole reason for a refusal.
    EXPECT_EQ(MeshSkin::create(skeleton, names, std::vector<Mat4>(61)), nullptr);
    names.pop_back();
    EXPECT_NE(MeshSkin::create(skeleton, names, std::vector<Mat4>(60)), nullptr);
}

// --- built-in materials ---------------------------------------------------------

TEST_F(Sprite3DTest, BuiltInMaterialsAreClonesOfTheirKindsPrototype) {
    GLProgramCache* programs = GLProgramCache::getInstance();
    struct Case {
        MaterialType type;
        bool skinned;
        const char* program;
    };
    // The two kinds without a texture are asked for with skinned set and still get the plain
    // program: the flag makes no difference to them.
    const std::vector<Case> cases = {
        {MaterialType::Unlit, false, GLProgram::SHADER_3D_POSITION_TEXTURE},
        {MaterialType::Unlit, true, GLProgram::SHADER_3D_SKINPOSITION_TEXTURE},
        {MaterialType::UnlitNoTexture, true, GLProgram::SHADER_3D_POSITION},
        {MaterialType::Diffuse, false, GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE},
        {MaterialType::Diffuse, true, GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE},
        {MaterialType::DiffuseNoTexture, true, GLProgram::SHADER_3D_POSITION_NORMAL},
        {MaterialType::BumpedDiffuse, false, GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE},
        {MaterialType::BumpedDiffuse, true, GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE},
    };
    for (const Case& c : cases) {
        Sprite3DMaterial* first = Sprite3DMaterial::createBuiltInMaterial(c.type, c.skinned);
        Sprite3DMaterial* second = Sprite3DMaterial::createBuiltInMaterial(c.type, c.skinned);
        ASSERT_NE(first, nullptr) << c.program;
        EXPECT_NE(first, second) << c.program;
        EXPECT_EQ(first->getMaterialType(), c.type) << c.program;
        EXPECT_EQ(first->getTechnique()->getPassByIndex(0)->getGLProgramState()->getGLProgram(),
                  programs->getGLProgram(c.program))
            << c.program;
        // Both clones are written before the first is read. If they shared a state block, the
        // second write would turn the first one's value to false.
        first->getStateBlock()->setDepthWrite(true);
        second->getStateBlock()->setDepthWrite(false);
        EXPECT_TRUE(first->getStateBlock()->isDepthWrite()) << "clones have their own state";
        // A clone of a clone keeps the material type and the technique's name, not merely the
        // passes.
        Sprite3DMaterial* clone = first->clone();
        EXPECT_EQ(clone->getMaterialType(), c.type);
        EXPECT_EQ(clone->getTechnique()->getName(), first->getTechnique()->getName());
    }
    // No material is built for the values 2 and 6; asking for them gives null.
    EXPECT_EQ(Sprite3DMaterial::createBuiltInMaterial(static_cast<MaterialType>(2), false), nullptr);
    EXPECT_EQ(Sprite3DMaterial::createBuiltInMaterial(static_cast<MaterialType>(6), false), nullptr);
}

// --- loading -------------------------------------------------------------------

TEST_F(Sprite3DTest, TheSuffixChoosesTheLoaderWhateverItsCase) {
    const mw::DemoModel cube = mw::crateCube();
    // The suffix is in capitals, but the content is ordinary binary, because writeModel looks for
    // the lower-case text suffix.
    writeModel(cube.model, "upper.M3B");
    EXPECT_NE(Sprite3D::create(tree.resources() + "upper.M3B"), nullptr);
    writeModel(cube.model, "plain.m3t");
    EXPECT_NE(Sprite3D::create(tree.resources() + "plain.m3t"), nullptr);
    // The content is a valid binary model, so it is the suffix alone that makes the load fail.
    writeModel(cube.model, "other.dae");
    EXPECT_EQ(Sprite3D::create(tree.resources() + "other.dae"), nullptr);
    EXPECT_EQ(Sprite3D::create(tree.resources() + "missing.m3b"), nullptr);
}

TEST_F(Sprite3DTest, SpritesOfOneFileShareItsGPUData) {
    const std::string path = writeModel(mw::crateCube().model, "shared.m3b");
    Sprite3D* first = Sprite3D::create(path);
    ASSERT_NE(first, nullptr);
    // The file goes: the second sprite must come from the cache.
    std::remove(path.c_str());
    Sprite3D* second = Sprite3D::create(path);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->getMeshVertexDatas().size(), 1);
    // Vertex data is the same object in both sprites, while the materials compared below must
    // differ, so that changing the state of one sprite leaves the other alone.
    EXPECT_EQ(first->getMeshVertexDatas().at(0), second->getMeshVertexDatas().at(0));
    ASSERT_EQ(second->getMeshCount(), 1);
    EXPECT_NE(second->getMeshByIndex(0)->getMaterial(), first->getMeshByIndex(0)->getMaterial());
    EXPECT_NE(second->getMeshByIndex(0)->getGLProgramState(), nullptr);
}

// The lone node is folded into the sprite itself: its mesh, name and transform land there and no
// child is made.
TEST_F(Sprite3DTest, AOneNodeModelIsASingleSpriteWithTheNodesNameAndTransform) {
    mw::DemoModel cube = mw::crateCube();
    Mat4::createTranslation(0.5f, 0.25f, 0, &cube.model.nodes[0].transform);
    Sprite3D* sprite = Sprite3D::create(writeModel(cube.model, "single.m3t"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getName(), "cube");
    EXPECT_EQ(sprite->getPosition3D(), Vec3(0.5f, 0.25f, 0));
    EXPECT_EQ(sprite->getMeshCount(), 1);
    EXPECT_EQ(sprite->getChildrenCount(), 0);
    ASSERT_NE(sprite->getMeshByIndex(0)->getTexture(), nullptr);
    EXPECT_EQ(sprite->getMeshByIndex(0)->getTexture()->getPixelsWide(), 8);
}

TEST_F(Sprite3DTest, FurtherNodesBecomeChildSpritesAndPlainNodes) {
    mw::DemoModel sword = mw::sword();
    // This node has no mesh parts, which is why it must turn into a plain node and not a sprite.
    mw::WriterNode empty;
    empty.id = "marker";
    Mat4::createTranslation(0, 3, 0, &empty.transform);
    sword.model.nodes.push_back(empty);
    Sprite3D* sprite = Sprite3D::create(writeModel(sword.model, "tree.m3b"));
    ASSERT_NE(sprite, nullptr);
    // With more than one node the sprite is just a parent: the meshes belong to its children,
    // which follow the order of the model.
    EXPECT_EQ(sprite->getMeshCount(), 0);
    ASSERT_EQ(sprite->getChildrenCount(), 3);
    auto* blade = dynamic_cast<Sprite3D*>(sprite->getChildren().at(0));
    auto* hilt = dynamic_cast<Sprite3D*>(sprite->getChildren().at(1));
    ASSERT_NE(blade, nullptr);
    ASSERT_NE(hilt, nullptr);
    EXPECT_EQ(blade->getName(), "sword");
    // The mesh ids tell the sword's two parts apart and show that the blade comes first.
    EXPECT_EQ(blade->getMeshByIndex(0)->getMeshIndexData()->getId(), "blade");
    EXPECT_EQ(hilt->getMeshByIndex(0)->getMeshIndexData()->getId(), "hilt");
    Node* marker = sprite->getChildren().at(2);
    EXPECT_EQ(dynamic_cast<Sprite3D*>(marker), nullptr);
    EXPECT_EQ(marker->getName(), "marker");
    EXPECT_EQ(marker->getPosition3D(), Vec3(0, 3, 0));
}

// A sprite built straight from records.
class RecordSprite : public Sprite3D {
public:
    // Runs init and then initFrom itself, with no file or cache involved, so a test can pass in
    // records with null entries. Autorelease comes last, once the sprite is complete.
    static RecordSprite* build(const NodeDatas& nodes, const MeshSourceDatas& meshes,
                               const MaterialSourceDatas& materials) {
        auto* sprite = new RecordSprite();
        sprite->init();
        sprite->initFrom(nodes, meshes, materials);
        sprite->autorelease();
        return sprite;
    }
};

TEST_F(Sprite3DTest, ANodeRecordThatFailedToReadIsLeftOut) {
    MeshSourceDatas meshes;
    meshes.meshDatas.push_back(new MeshSourceData(twoPartRecord()));
    MaterialSourceDatas materials;
    NodeDatas nodes;
    // Two good nodes are used because a lone node would be folded into the sprite. Each has a null
    // entry in front of its real child, and the top list ends in a null, so both levels are tried.
    for (const char* id : {"a", "b"}) {
        auto* node = new NodeData();
        node->id = id;
        node->children.push_back(nullptr);
        auto* child = new NodeData();
        child->id = std::string(id) + "-child";
        node->children.push_back(child);
        nodes.nodes.push_back(node);
    }
    nodes.nodes.push_back(nullptr);
    RecordSprite* sprite = RecordSprite::build(nodes, meshes, materials);
    ASSERT_EQ(sprite->getChildrenCount(), 2);
    EXPECT_EQ(sprite->getChildren().at(0)->getName(), "a");
    ASSERT_EQ(sprite->getChildren().at(0)->getChildrenCount(), 1);
    EXPECT_EQ(sprite->getChildren().at(0)->getChildren().at(0)->getName(), "a-child");
}

// A bone name gives one attach node that is reused on later calls. An unknown bone, or a sprite
// without a skeleton, gives null.
TEST_F(Sprite3DTest, AttachNodesFollowTheirBones) {
    Sprite3D* sprite = Sprite3D::create(writeModel(mw::jointedCharacter().model, "character.m3b"));
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getSkeleton(), nullptr);
    EXPECT_EQ(sprite->getMeshCount(), 1);
    ASSERT_NE(sprite->getMeshByIndex(0)->getSkin(), nullptr);
    AttachNode* hand = sprite->getAttachNode("arm_r");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(sprite->getAttachNode("arm_r"), hand);
    EXPECT_EQ(sprite->getAttachNode("tail"), nullptr);
    EXPECT_EQ(Sprite3D::create()->getAttachNode("arm_r"), nullptr);

    Bone3D* arm = sprite->getSkeleton()->getBoneByName("arm_r");
    // The bone's world matrix must be current before it is compared with the node's transform.
    sprite->getSkeleton()->updateBoneWorldMatrix();
    hand->setPosition3D(Vec3(0, -0.5f, 0));
    // The node's transform to its parent is the bone's world matrix followed by its own offset.
    // The test expects the offset of -0.5 to go straight onto y.
    const Mat4 toParent = hand->getNodeToParentTransform();
    EXPECT_FLOAT_EQ(toParent.m[12], arm->getWorldMat().m[12]);
    EXPECT_FLOAT_EQ(toParent.m[13], arm->getWorldMat().m[13] - 0.5f);
    // World to node undoes node to world.
    const Mat4 roundTrip = hand->getWorldToNodeTransform() * hand->getNodeToWorldTransform();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(roundTrip.m[i], Mat4::IDENTITY.m[i], 1e-5f) << i;
    }
}

// Lighting alone moves the cube from Unlit to Diffuse, as its vertices have normals; two further
// vertex attributes turn the lit kind into BumpedDiffuse.
TEST_F(Sprite3DTest, MaterialKindsFollowTheVertexLayoutAndTheLighting) {
    Sprite3D* cube = Sprite3D::create(writeModel(mw::crateCube().model, "kinds.m3b"));
    ASSERT_NE(cube, nullptr);
    auto kind = [](Sprite3D* sprite) {
        return static_cast<Sprite3DMaterial*>(sprite->getMeshByIndex(0)->getMaterial())->getMaterialType();
    };
    EXPECT_EQ(kind(cube), MaterialType::Unlit);
    cube->genMaterial(true);
    EXPECT_EQ(kind(cube), MaterialType::Diffuse);

    mw::ModelDescription bumped = mw::crateCube().model;
    MeshSourceData& mesh = bumped.meshes[0];
    // A cube vertex is eight floats: three of position, three of normal and two of texture
    // coordinates.
    const size_t vertices = mesh.vertices.size() / 8;
    std::vector<float> widened;
    // Each vertex grows from 8 to 14 floats, with the two new vectors (1, 0, 0) and (0, 1, 0) at
    // its end. The attributes are appended in the same order below, since offsets follow from that
    // order: the new ones start at bytes 32 and 44.
    for (size_t v = 0; v < vertices; ++v) {
        widened.insert(widened.end(), mesh.vertices.begin() + long(v * 8), mesh.vertices.begin() + long(v * 8 + 8));
        widened.insert(widened.end(), {1, 0, 0, 0, 1, 0});
    }
    mesh.vertices = widened;
    mesh.attributes.push_back({3, GL_FLOAT, 9, 12});
    mesh.attributes.push_back({3, GL_FLOAT, 10, 12});
    Sprite3D* bumpedSprite = Sprite3D::create(writeModel(bumped, "bumped.m3b"));
    ASSERT_NE(bumpedSprite, nullptr);
    // The materials are made again with lighting on; loading alone gave the unlit kind, as with
    // the plain cube above.
    bumpedSprite->genMaterial(true);
    EXPECT_EQ(kind(bumpedSprite), MaterialType::BumpedDiffuse);
}

// The empty box starts with its minimum at 99999 and its maximum at -99999, so that any real point
// would shrink it. With no mesh it stays inside out, and the size is -99999 - 99999 = -199998.
TEST_F(Sprite3DTest, ASpriteWithoutMeshesKeepsTheSentinelBox) {
    Sprite3D* sprite = Sprite3D::create();
    const Rect box = sprite->getBoundingBox();
    EXPECT_EQ(box.origin, Vec2(99999, 99999));
    EXPECT_EQ(box.size, Size(-199998, -199998));
}

// The cube reaches 0.5 to each side of its origin. Moving it to x = 2 must move the box as well: 2
// - 0.5 = 1.5. The content size is the box's width and height, 1 by 1.
TEST_F(Sprite3DTest, TheBoxFollowsTheSprite) {
    Sprite3D* cube = Sprite3D::create(writeModel(mw::crateCube().model, "box.m3b"));
    EXPECT_EQ(cube->getAABB().min, Vec3(-0.5f, -0.5f, -0.5f));
    cube->setPosition3D(Vec3(2, 0, 0));
    EXPECT_EQ(cube->getAABB().min, Vec3(1.5f, -0.5f, -0.5f));
    EXPECT_EQ(cube->getContentSize(), Size(1, 1));
}

// --- pixels -----------------------------------------------------------------------

TEST_F(Sprite3DTest, TheTexturedCubeShowsItsPictureUprightFromEveryFormat) {
    project(-1, 1, -1, 1);
    const mw::ModelDescription model = mw::crateCube().model;
    for (const std::string name : {"upright.m3b", "upright.m3t", "upright.obj"}) {
        SCOPED_TRACE(name);
        // For the obj case this call is made for its side effect of writing the texture files; the
        // path it returns is replaced below.
        std::string path = writeModel(model, name == "upright.obj" ? "textures-only.m3b" : name);
        if (name == "upright.obj") {
            std::string obj;
            std::string mtl;
            mw::writeObj(model, "upright.mtl", &obj, &mtl);
            // The material file goes in before the sprite is made, since the obj file refers to it
            // by name.
            tree.writeFile("res/upright.mtl", mtl);
            path = tree.writeFile("res/upright.obj", obj);
        }
        Sprite3D* cube = Sprite3D::create(path);
        ASSERT_NE(cube, nullptr);
        drawScene(cube);
        // The face toward the view spans pixels 16 to 48, y counted up from
        // the bottom: the picture's top row is at the top of the face.
        EXPECT_TRUE(colourNear(24, 40, Color4B(255, 0, 0, 255), 2)) << "picture's top left";
        EXPECT_TRUE(colourNear(40, 40, Color4B(0, 255, 0, 255), 2)) << "picture's top right";
        EXPECT_TRUE(colourNear(24, 24, Color4B(0, 0, 255, 255), 2)) << "picture's bottom left";
        EXPECT_TRUE(colourNear(40, 24, Color4B(255, 255, 255, 255), 2)) << "picture's bottom right";
        EXPECT_TRUE(colourNear(4, 4, Color4B(0, 0, 0, 255), 0)) << "background";
    }
}

// The cube is drawn by itself and is not a child of the scene; the lights reach it because the
// scene is running.
TEST_F(Sprite3DTest, TheFaceTowardADirectionLightIsBrighterByItsShare) {
    Scene* scene = runScene();
    // The light travels toward -x and -z. After the turn the +z face's normal is (0.707, 0,
    // 0.707), exactly against the light, for a share of 1. The -x face's normal is (-0.707, 0,
    // 0.707), at a right angle to it, for a share of 0.
    scene->addChild(DirectionLight::create(Vec3(-0.70710678f, 0, -0.70710678f), Color3B(128, 128, 128)));
    scene->addChild(AmbientLight::create(Color3B(64, 64, 64)));
    Sprite3D* cube = Sprite3D::create(writeModel(mw::crateCube().model, "lit.m3b", whitePng()));
    ASSERT_NE(cube, nullptr);
    // Turned 45 degrees about y: the +z face shows on the right, lit straight
    // on; the -x face on the left, grazed.
    cube->setRotationQuat(Quaternion(Vec3(0, 1, 0), 0.78539816f));
    drawScene(cube);
    EXPECT_EQ(static_cast<Sprite3DMaterial*>(cube->getMeshByIndex(0)->getMaterial())->getMaterialType(),
              MaterialType::Diffuse);
    // The cube's near edge is at column 32 and its sides reach about 11 pixels from there, so
    // columns 38 and 26 lie well inside one face each.
    EXPECT_TRUE(colourNear(38, 32, Color4B(192, 192, 192, 255), 3)) << "ambient 64 + direction 128";
    EXPECT_TRUE(colourNear(26, 32, Color4B(64, 64, 64, 255), 3)) << "ambient only";

    // A light whose flag the sprite's mask leaves out: back to unlit.
    cube->setLightMask(0);
    drawScene(cube);
    EXPECT_EQ(static_cast<Sprite3DMaterial*>(cube->getMeshByIndex(0)->getMaterial())->getMaterialType(),
              MaterialType::Unlit);
    EXPECT_TRUE(colourNear(26, 32, Color4B(255, 255, 255, 255), 2));
}

TEST_F(Sprite3DTest, WithoutNormalsOnlyAmbientLightsTintTheColour) {
    project(-1, 1, -1, 1);
    // A square of positions and texture coordinates only, facing the viewer.
    mw::ModelDescription model;
    MeshSourceData mesh;
    // There is no normal in this layout: a vertex is five floats, three of position and two of
    // texture coordinates.
    mesh.attributes = {{3, GL_FLOAT, 0, 12}, {2, GL_FLOAT, 2, 8}};
    mesh.vertices = {-0.5f, -0.5f, 0, 0, 1, 0.5f, -0.5f, 0, 1, 1, 0.5f, 0.5f, 0, 1, 0, -0.5f, 0.5f, 0, 0, 0};
    // Two triangles over four shared corners, wound counterclockwise as the viewer sees them.
    mesh.partIndices = {{0, 1, 2, 0, 2, 3}};
    mesh.partIds = {"square"};
    model.meshes.push_back(mesh);
    MaterialSourceData material;
    material.id = "paint";
    TextureSourceData texture;
    texture.filename = "white.png";
    texture.usage = TextureUsage::Diffuse;
    material.textures.push_back(texture);
    model.materials.push_back(material);
    mw::WriterNode node;
    node.id = "square";
    // The part ties the node to its mesh and paint by id, so these strings must match the ids
    // given above.
    ModelData part;
    part.meshPartId = "square";
    part.materialId = "paint";
    node.parts.push_back(part);
    model.nodes.push_back(node);

    Scene* scene = runScene();
    AmbientLight* ambient = AmbientLight::create(Color3B(255, 128, 0));
    // The light gets a flag of its own so that the second case can shut it out by mask while the
    // light stays in the scene.
    ambient->setLightFlag(LightFlag::LIGHT1);
    scene->addChild(ambient);
    // A direction light has no effect without normals.
    scene->addChild(DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255)));
    Sprite3D* square = Sprite3D::create(writeModel(model, "square.m3b", whitePng()));
    ASSERT_NE(square, nullptr);
    struct Case {
        unsigned int lightMask;
        Color4B colour;
    };
    // White times the ambient colour gives (255, 128, 0). With a mask of LIGHT0 the ambient light
    // is left out and the texture's white comes through; adding the direction light's white would
    // have spoilt the first case's zero blue.
    const std::vector<Case> cases = {
        {0xffffffffu, Color4B(255, 128, 0, 255)},
        {static_cast<unsigned int>(LightFlag::LIGHT0), Color4B(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        square->setLightMask(c.lightMask);
        drawScene(square);
        EXPECT_TRUE(colourNear(32, 32, c.colour, 2)) << "mask " << c.lightMask;
    }
}

TEST_F(Sprite3DTest, TheSkinnedStripBendsWithItsClip) {
    // 16 pixels a unit; row 32 is y = 1.5, inside the strip's upper bone.
    project(-2, 2, -0.5f, 3.5f);
    const mw::DemoModel strip = mw::bendingStrip();
    const std::string path = writeModel(strip.model, "strip.m3b");
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    // The clip is read from the same file as the mesh, so its bone names match those of the
    // sprite's skeleton.
    Animation3D* clip = Animation3D::create(path, "walk");
    ASSERT_NE(clip, nullptr);
    Animate3D* action = Animate3D::create(clip);
    action->setQuality(Animate3DQuality::QualityHigh);
    // No action manager runs in this test: the action is bound to the sprite here and moved on by
    // calling update directly.
    action->startWithTarget(sprite);

    struct Case {
        float time;
        float centreX; // the strip's centre line at y = 1.5
    };
    // At 0.25 the tip bone turns 30 degrees about z at its joint, which the
    // base has lifted by 0.05: x = -(1.5 - 1.05) tan 30.
    const std::vector<Case> cases = {{0.0f, 0.0f}, {0.25f, -0.45f * std::tan(0.52359878f)}};
    for (const Case& c : cases) {
        // Sets the bones' values for this time; the draw that follows turns them into the matrices
        // that bend the strip.
        action->update(c.time);
        drawScene(sprite);
        const std::pair<int, int> lit = litColumns(32);
        ASSERT_GE(lit.first, 0) << c.time;
        // The last lit column is inclusive, so 1 is added to reach its right edge: columns 28 to
        // 35 give 32.
        const float centre = (lit.first + lit.second + 1) / 2.0f;
        EXPECT_NEAR(centre, 32.0f + c.centreX * 16.0f, 1.0f) << "time " << c.time;
    }
    // The action was started by hand, so it is also stopped by hand.
    action->stop();
}

// An opacity of 128 makes about half: red and green come to 255 * 128 / 255 = 128, while blue is
// full in both the cube and the background and stays at 255.
TEST_F(Sprite3DTest, ATransparentMeshBlendsOverTheBackground) {
    project(-1, 1, -1, 1);
    Sprite3D* cube = Sprite3D::create(writeModel(mw::crateCube().model, "glass.m3b", whitePng()));
    ASSERT_NE(cube, nullptr);
    cube->setOpacity(128);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cube->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    EXPECT_TRUE(colourNear(32, 32, Color4B(128, 128, 255, 255), 3));
    EXPECT_TRUE(colourNear(4, 4, Color4B(0, 0, 255, 255), 0));
}


// --- light slots and masks ------------------------------------------------------

struct LightSpec {
    LightType type;
    // One value for red, green and blue, so that the shares of several lights add up as plain
    // numbers.
    GLubyte grey;
    LightFlag flag;
    bool enabled;
};

// LIGHT0 is the flag that the slot test's mask lets through.
LightSpec lit(LightType type, GLubyte grey) {
    return {type, grey, LightFlag::LIGHT0, true};
}

// LIGHT1 is not in that mask, so the light stays in the scene but must not count.
LightSpec outsideMask(LightType type, GLubyte grey) {
    return {type, grey, LightFlag::LIGHT1, true};
}

// The flag fits the mask here, so it is the enabled switch alone that rules the light out.
LightSpec disabled(LightType type, GLubyte grey) {
    return {type, grey, LightFlag::LIGHT0, false};
}

// Every kind placed to light the face toward the viewer (+z) straight on;
// the point and spot lights reach so far that they barely fade.
BaseLight* makeLight(const LightSpec& spec) {
    const Color3B colour(spec.grey, spec.grey, spec.grey);
    // The cube's face is at z = 0.5, so the light is 5 units in front of it, tiny against the
    // reach of 1000.
    const Vec3 front(0, 0, 5.5f);
    // A new light type needs a case of its own in this switch, because the pointer is used below
    // it whatever the type was.
    BaseLight* light = nullptr;
    switch (spec.type) {
    case LightType::DIRECTIONAL:
        light = DirectionLight::create(Vec3(0, 0, -1), colour);
        break;
    case LightType::POINT:
        light = PointLight::create(front, colour, 1000.0f);
        break;
    case LightType::SPOT:
        light = SpotLight::create(Vec3(0, 0, -1), front, colour, 0.3f, 0.6f, 1000.0f);
        break;
    case LightType::AMBIENT:
        light = AmbientLight::create(colour);
        break;
    }
    light->setLightFlag(spec.flag);
    light->setEnabled(spec.enabled);
    return light;
}

// Slots are given out in the scene's order among lights that are enabled and inside the mask. A
// light past the limit is dropped, and one that does not count must not use up a slot that a later
// light needs.
TEST_F(Sprite3DTest, EachLightKindFillsItsOwnSlotsAndTheMaskChoosesWhichLightsCount) {
    const Configuration* configuration = Configuration::getInstance();
    // With a larger limit a second light of a kind would count as well, and the expected greys
    // would be wrong; the test stops here in that case.
    ASSERT_EQ(configuration->getMaxDirectionalLightNum(), 1) << "the cases expect one slot of each kind";
    ASSERT_EQ(configuration->getMaxPointLightNum(), 1);
    ASSERT_EQ(configuration->getMaxSpotLightNum(), 1);

    project(-1, 1, -1, 1);
    Scene* scene = runScene();
    Sprite3D* cube = Sprite3D::create(writeModel(mw::crateCube().model, "slots.m3b", whitePng()));
    ASSERT_NE(cube, nullptr);
    cube->setLightMask(static_cast<unsigned int>(LightFlag::LIGHT0));

    using T = LightType;
    struct Case {
        const char* what;
        std::vector<LightSpec> lights; // in the scene's order
        // The sum of the lights that count, since the texture is white and the face is lit
        // straight on: 32 + 32 + 64 = 128, with the direction light of 160 left out.
        int grey;                      // of the face toward the viewer
    };
    // The ambient cases come after the others: each draw must start from
    // empty slots, not from the lights of the draw before.
    const std::vector<Case> cases = {
        {"one of each kind", {lit(T::DIRECTIONAL, 48), lit(T::POINT, 48), lit(T::SPOT, 48), lit(T::AMBIENT, 48)}, 192},
        {"a second direction light finds no slot", {lit(T::DIRECTIONAL, 96), lit(T::DIRECTIONAL, 160)}, 96},
        {"a second point light finds no slot", {lit(T::POINT, 96), lit(T::POINT, 160)}, 96},
        {"a second spot light finds no slot", {lit(T::SPOT, 96), lit(T::SPOT, 160)}, 96},
        {"other kinds do not use up the direction slot",
         {lit(T::POINT, 32), lit(T::SPOT, 32), lit(T::DIRECTIONAL, 64), lit(T::DIRECTIONAL, 160)},
         128},
        {"a direction light outside the mask takes no slot",
         {outsideMask(T::DIRECTIONAL, 96), lit(T::DIRECTIONAL, 160)},
         160},
        {"a point light outside the mask takes no slot", {outsideMask(T::POINT, 96), lit(T::POINT, 160)}, 160},
        {"a spot light outside the mask takes no slot", {outsideMask(T::SPOT, 96), lit(T::SPOT, 160)}, 160},
        {"a disabled light takes no slot", {disabled(T::DIRECTIONAL, 96), lit(T::DIRECTIONAL, 160)}, 160},
        {"ambient lights only: they add up", {lit(T::AMBIENT, 64), lit(T::AMBIENT, 32)}, 96},
        {"an ambient light outside the mask adds nothing", {outsideMask(T::AMBIENT, 64), lit(T::AMBIENT, 32)}, 32},
    };
    for (const Case& c : cases) {
        // Remembers this case's lights so that they can be taken out again; the scene keeps them
        // alive until then.
        std::vector<BaseLight*> added;
        for (const LightSpec& spec : c.lights) {
            added.push_back(makeLight(spec));
            scene->addChild(added.back());
        }
        drawScene(cube);
        // The cube has normals, so a single ambient light is enough to choose the lit material.
        EXPECT_EQ(static_cast<Sprite3DMaterial*>(cube->getMeshByIndex(0)->getMaterial())->getMaterialType(),
                  MaterialType::Diffuse)
            << c.what;
        EXPECT_TRUE(colourNear(32, 32, Color4B(c.grey, c.grey, c.grey, 255), 3)) << c.what;
        for (BaseLight* light : added) {
            // Removed so that the next case sees its own lights alone. The pointers are not used
            // after this.
            scene->removeChild(light);
        }
    }
}

// --- culling and visiting order -----------------------------------------------

TEST_F(Sprite3DTest, OnlyASpriteWithoutChildrenIsCulledByTheCamerasFrustum) {
    const std::string path = writeModel(mw::crateCube().model, "culled.m3b", whitePng());
    // At z = 0 the camera sees x within about 5.8 of the centre.
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setPosition3D(Vec3(0, 0, 10));
    camera->lookAt(Vec3(0, 0, 0));
    // The sprite is visited with an identity transform, so the camera's view has to be part of the
    // projection that is loaded.
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, camera->getViewProjectionMatrix());

    struct Case {
        const char* what;
        float x;
        bool withChildAtCentre;
        size_t drawCalls;
        bool centreShows;
    };
    // At x = 8 the cube's near side is at 7.5, clear of the visible 5.8. The third case expects
    // two draw calls: the child in view and the parent that is not.
    const std::vector<Case> cases = {
        {"in view, no children", 0, false, 1, true},
        {"out of view, no children: nothing queued", 8, false, 0, false},
        {"out of view with a child in view: both drawn", 8, true, 2, true},
    };
    for (const Case& c : cases) {
        Sprite3D* sprite = Sprite3D::create(path);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition3D(Vec3(c.x, 0, 0));
        if (c.withChildAtCentre) {
            Sprite3D* child = Sprite3D::create(path);
            // The position is relative to the parent, so -8 cancels the parent's 8 and puts the
            // child at the centre.
            child->setPosition3D(Vec3(-c.x, 0, 0));
            sprite->addChild(child);
        }
        // Starts the count from zero so that the draw calls of earlier cases do not add up.
        renderer->resetDrawStats();
        // Culling asks the visiting camera, so it is set just for this draw and taken away
        // afterwards.
        Camera::setVisitingCamera(camera);
        drawScene(sprite);
        Camera::setVisitingCamera(nullptr);
        EXPECT_EQ(renderer->getDrawCalls(), c.drawCalls) << c.what;
        EXPECT_TRUE(colourNear(32, 32, c.centreShows ? Color4B(255, 255, 255, 255) : Color4B(0, 0, 0, 255), 2))
            << c.what;
    }
}

// A sprite that notes its name when it draws.
class LoggingSprite : public Sprite3D {
public:
    static LoggingSprite* create(const std::string& path, const std::string& name, std::vector<std::string>* log) {
        auto* sprite = new LoggingSprite();
        sprite->_log = log;
        if (!sprite->initWithFile(path)) {
            // The sprite is not in the pool yet at this point, so a failed load has to delete it
            // directly.
            delete sprite;
            return nullptr;
        }
        // Loading names the sprite after the model's node.
        sprite->setName(name);
        sprite->autorelease();
        return sprite;
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        // Noted before the base class draws, so the log's order is the order in which the visit
        // reaches the sprites.
        _log->push_back(getName());
        Sprite3D::draw(renderer, transform, flags);
    }

private:
    // Belongs to the test, not to the sprite, and has to outlive its last draw.
    std::vector<std::string>* _log = nullptr;
};

// The sprite itself comes between the children with negative z and the rest. A child at z 0
// belongs to the later group.
TEST_F(Sprite3DTest, ChildrenBelowZeroDrawBeforeTheSpriteAndTheOthersAfter) {
    const std::string path = writeModel(mw::crateCube().model, "order.m3b", whitePng());
    std::vector<std::string> log;
    LoggingSprite* parent = LoggingSprite::create(path, "parent", &log);
    ASSERT_NE(parent, nullptr);
    // Added out of order: the visit sorts them by local z first.
    const std::vector<std::pair<std::string, int>> children = {{"plus1", 1}, {"minus1", -1}, {"zero", 0},
                                                                {"minus2", -2}};
    for (const auto& child : children) {
        parent->addChild(LoggingSprite::create(path, child.first, &log), child.second);
    }
    renderer->resetDrawStats();
    drawScene(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"minus2", "minus1", "parent", "zero", "plus1"}));
    // One call for each of the five cubes: none is dropped and none are merged.
    EXPECT_EQ(renderer->getDrawCalls(), 5u);
}

TEST_F(Sprite3DTest, TheLaterDrawnOfASpriteAndItsChildCoversTheOther) {
    project(-1, 1, -1, 1);
    const std::string path = writeModel(mw::crateCube().model, "cover.m3b", whitePng());
    // Without depth testing the cube drawn last shows where the two overlap.
    auto withoutDepthTest = [](Sprite3D* sprite) {
        // Each sprite has its own clone of the material, so switching the test off here does not
        // affect other sprites of the same file.
        sprite->getMeshByIndex(0)->getMaterial()->getStateBlock()->setDepthTest(false);
        return sprite;
    };
    struct Case {
        int childZ;
        Color4B centre;
    };
    const Color4B red(255, 0, 0, 255);
    const Color4B green(0, 255, 0, 255);
    // Parent and child stand in the same place, so the centre shows whichever came last: the red
    // parent over a child at -1, the green child at 0 and 1.
    for (const Case& c : {Case{-1, red}, Case{0, green}, Case{1, green}}) {
        Sprite3D* parent = withoutDepthTest(Sprite3D::create(path));
        ASSERT_NE(parent, nullptr);
        // The texture is white, so the tint is the colour that ends up on screen.
        parent->setColor(Color3B(255, 0, 0));
        Sprite3D* child = withoutDepthTest(Sprite3D::create(path));
        child->setColor(Color3B(0, 255, 0));
        parent->addChild(child, c.childZ);
        drawScene(parent);
        EXPECT_TRUE(colourNear(32, 32, c.centre, 2)) << "child z " << c.childZ;
    }
}

} // namespace
} // namespace engine
