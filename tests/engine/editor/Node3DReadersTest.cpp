// The 3-D readers from project-file XML through the serializer's tables to
// nodes: plain 3-D nodes, models, lights, scripted particle systems, the
// scene root with its sky box and the user cameras.

#include "engine/actions/ActionManager.h"
#include "engine/editor/SceneLoader.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/editor/readers/GameNode3DReader.h"
#include "engine/editor/readers/Node3DReader.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CameraBackgroundBrush.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/three-d/Light.h"
#include "engine/three-d/Sprite3D.h"
#include "engine/three-d/Sprite3DMaterial.h"

#include "tests/engine/editor/EditorTestSupport.h"
#include "tools/models/DemoModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace editor {
namespace {

using namespace testing_editor;
namespace mw = tools::models;

// Builds nodes from XML through the readers and supplies the models and sky images they refer to.
// The scene's sky-box brush is kept by GameNode3DReader outside any node, so it is cleared around
// every test.
class Node3DReadersTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // A brush left from another test would be handed to the next camera without a sky box of
        // its own.
        GameNode3DReader::clearSceneBrush();
    }
    void TearDown() override {
        GameNode3DReader::clearSceneBrush();
        // The built-in materials are shared and outlive the sprites, so they are released here,
        // before the base class takes down its own set-up.
        engine::Sprite3DMaterial::releaseBuiltInMaterial();
        EditorFixture::TearDown();
    }

    // Converts the XML and creates the node in one step. Each call gets its own builder, kept in
    // the fixture, so the options table stays valid until the test ends. The node comes back as
    // the base type, and tests cast it and check for null.
    template <class Options, class Reader> engine::Node* fromXml(Reader* reader, const char* xml) {
        builders.emplace_back(new flatbuffers::FlatBufferBuilder());
        const Options* options = tableFromXml<Options>(reader, xml, builders.back().get());
        return reader->createNodeWithFlatBuffers(asTable(options));
    }

    // A model written under the resource folder with white textures.
    void writeModel(const mw::DemoModel& demo, const std::string& name) {
        // Writes a small image for every texture the materials name, so that the model finds its
        // textures when it loads.
        for (const engine::MaterialSourceData& material : demo.model.materials) {
            for (const engine::TextureSourceData& entry : material.textures) {
                writePng(entry.filename, 8, 8);
            }
        }
        const std::vector<uint8_t> bytes = mw::writeBinary(demo.model, 0, 6);
        tree.writeFile("res/" + name, std::string(bytes.begin(), bytes.end()));
    }

    // Writes the first count images in the order of the list. A count of 5 therefore leaves out
    // back.png and gives an incomplete sky box.
    void writeFaces(const std::string& folder, int count = 6) {
        const char* names[6] = {"left", "right", "up", "down", "forward", "back"};
        for (int i = 0; i < count; ++i) {
            writePng(folder + "/" + names[i] + ".png", 8, 8);
        }
    }

    // Names all six faces whether or not their files exist. Together with writeFaces and a count
    // of 5 it makes XML that refers to a missing image. The order of the two lists must match,
    // since element i is given file i.
    static std::string faces(const std::string& folder) {
        std::string xml;
        const char* elements[6] = {"LeftImage", "RightImage", "UpImage", "DownImage", "ForwardImage", "BackImage"};
        const char* names[6] = {"left", "right", "up", "down", "forward", "back"};
        for (int i = 0; i < 6; ++i) {
            xml += std::string("<") + elements[i] + " Type=\"Normal\" Path=\"" + folder + "/" + names[i] + ".png\"/>";
        }
        return xml;
    }

    // Holds the builders by pointer, so a builder stays at its address when the vector grows and
    // tables made earlier are not disturbed.
    std::vector<std::unique_ptr<flatbuffers::FlatBufferBuilder>> builders;
};

// --- plain 3-D nodes ------------------------------------------------------------

TEST_F(Node3DReadersTest, ThreeDNodesTakeTheirVectorsMaskAndTheDoublePosition) {
    engine::Node* node = fromXml<flat::Node3DOptions>(
        Node3DReader::getInstance(),
        R"(<O Name="n" Tag="4" CameraFlagMode="2"><Position3D X="1" Y="2" Z="3"/><Rotation3D X="0" Y="90" Z="0"/>
             <Scale3D X="2" Y="3" Z="4"/></O>)");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "n");
    EXPECT_EQ(node->getTag(), 4);
    // The position is applied through the common 2-D options and through the 3-D vector, and both
    // come from Position3D, so the order of the two does not show in the result.
    EXPECT_EQ(node->getPosition3D(), engine::Vec3(1, 2, 3)) << "x and y set twice to the same values";
    EXPECT_FLOAT_EQ(node->getRotation3D().y, 90.0f);
    EXPECT_EQ(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getScaleY(), 3.0f);
    EXPECT_EQ(node->getScaleZ(), 4.0f);
    // CameraFlagMode is a number here and becomes the camera mask as it stands.
    EXPECT_EQ(node->getCameraMask(), 2);
}

// An element without Scale3D stores a scale of 0, and that zero is applied, so the node collapses.
// For this reason the XML in most other tests gives a Scale3D of 1 explicitly.
TEST_F(Node3DReadersTest, WithoutScaleOrMaskTheZeroValuesAreApplied) {
    engine::Node* child = engine::Node::create();
    flatbuffers::FlatBufferBuilder builder;
    const auto* options =
        tableFromXml<flat::Node3DOptions>(Node3DReader::getInstance(), R"(<O><Position3D X="5"/></O>)", &builder);
    ASSERT_NE(options->scale3D(), nullptr);
    EXPECT_EQ(options->scale3D()->x(), 0.0f);
    // The common options hold a scale of their own, which stays 1. The final 0 therefore shows
    // that the 3-D scale is applied after or over the common one.
    EXPECT_EQ(options->nodeOptions()->scale()->x(), 1.0f) << "the common scale stays 1";
    engine::Node* node = engine::Node::create();
    node->setCameraMask(4);
    node->addChild(child);
    // The child starts with the same mask of 4 as its parent, so its later 0 can only come from
    // the reader's mask being passed down.
    child->setCameraMask(4);
    Node3DReader::getInstance()->setPropsWithFlatBuffers(node, asTable(options));
    EXPECT_EQ(node->getScaleX(), 0.0f);
    EXPECT_EQ(node->getScaleZ(), 0.0f);
    EXPECT_EQ(node->getCameraMask(), 0);
    EXPECT_EQ(child->getCameraMask(), 0) << "the mask reaches the children";
    // Only X is in the XML, and the missing Y and Z become 0.
    EXPECT_EQ(node->getPosition3D(), engine::Vec3(5, 0, 0));
}

// A name LIGHTn gives the bit 1 << n for n from 0 to 12, so LIGHT3 is 8 and LIGHT12 is 4096.
// Anything else gives -1: 13 is past the end, and lower case, a missing number, a leading zero or
// trailing letters are refused.
TEST_F(Node3DReadersTest, LightFlagNames) {
    struct Case {
        const char* name;
        int bit;
    };
    for (const Case& c : {Case{"LIGHT0", 1}, Case{"LIGHT3", 8}, Case{"LIGHT12", 4096}, Case{"LIGHT13", -1},
                          Case{"light3", -1}, Case{"LIGHT", -1}, Case{"LIGHT03", -1}, Case{"LIGHT3x", -1}}) {
        EXPECT_EQ(Node3DReader::lightFlagBit(c.name), c.bit) << c.name;
    }
}

// --- models -------------------------------------------------------------------

TEST_F(Node3DReadersTest, SpriteLightMasksAndColours) {
    writeModel(mw::crateCube(), "cube.m3b");
    struct Case {
        const char* attributes;
        unsigned mask;
    };
    // Without the attribute the mask is 1, the bit of LIGHT0. The last case adds an attribute
    // whose name merely begins with LightFlag, and it must not disturb the 8.
    for (const Case& c : {Case{"", 1}, Case{R"(LightFlag="LIGHT0")", 1}, Case{R"(LightFlag="LIGHT1")", 2},
                          Case{R"(LightFlag="LIGHT3")", 8}, Case{R"(LightFlag="LIGHT12")", 4096},
                          Case{R"(LightFlag="LIGHT3" LightFlag2="x")", 8}}) {
        SCOPED_TRACE(c.attributes);
        const std::string xml = std::string("<O ") + c.attributes +
                                R"(><FileData Type="Normal" Path="cube.m3b"/><Scale3D X="1" Y="1" Z="1"/></O>)";
        auto* sprite = dynamic_cast<engine::Sprite3D*>(
            fromXml<flat::Sprite3DOptions>(Sprite3DReader::getInstance(), xml.c_str()));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getLightMask(), c.mask);
        EXPECT_EQ(sprite->getMeshCount(), 1);
    }
    auto* tinted = dynamic_cast<engine::Sprite3D*>(fromXml<flat::Sprite3DOptions>(
        Sprite3DReader::getInstance(),
        R"(<O IsFlipped="True"><CColor A="100" R="255" G="0" B="0"/><FileData Path="cube.m3b"/></O>)"));
    ASSERT_NE(tinted, nullptr);
    // The A value of CColor becomes the opacity, apart from the colour. The FileData here has no
    // Type, and the sprite is created all the same.
    EXPECT_EQ(tinted->getOpacity(), 100);
    EXPECT_EQ(tinted->getColor(), engine::Color3B(255, 0, 0));
}

TEST_F(Node3DReadersTest, ASpriteWithRunActionPlaysItsClipAndAMissingOrEscapingModelStaysEmpty) {
    writeModel(mw::jointedCharacter(), "walker.m3b");
    auto* walker = dynamic_cast<engine::Sprite3D*>(fromXml<flat::Sprite3DOptions>(
        Sprite3DReader::getInstance(), R"(<O RunAction3D="True"><FileData Path="walker.m3b"/></O>)"));
    ASSERT_NE(walker, nullptr);
    // RunAction3D starts the model's clip during creation, which shows as one running action on
    // the sprite.
    EXPECT_EQ(walker->getActionManager()->getNumberOfRunningActionsInTarget(walker), 1);

    // The second path leads back to the walker.m3b written above, so the file exists and it is the
    // "../" that keeps it from loading.
    for (const char* path : {"missing.m3b", "../res/walker.m3b"}) {
        SCOPED_TRACE(path);
        const std::string xml = std::string(R"(<O RunAction3D="True"><FileData Path=")") + path + "\"/></O>";
        auto* sprite = dynamic_cast<engine::Sprite3D*>(
            fromXml<flat::Sprite3DOptions>(Sprite3DReader::getInstance(), xml.c_str()));
        ASSERT_NE(sprite, nullptr);
        // The reader still returns a sprite, only without meshes. With no model there is no clip,
        // so RunAction3D starts nothing.
        EXPECT_EQ(sprite->getMeshCount(), 0);
        EXPECT_EQ(sprite->getActionManager()->getNumberOfRunningActionsInTarget(sprite), 0);
    }
}

// --- lights -------------------------------------------------------------------

TEST_F(Node3DReadersTest, LightsByKindWithTheirEnableAndFlagRules) {
    // Each case gives the light's attributes and a check of the result. An ASSERT inside a check
    // leaves only that lambda, so the loop goes on to the next light.
    struct Case {
        const char* attributes;
        std::function<void(engine::BaseLight*)> check;
    };
    const Case cases[] = {
        {R"(Type="SPOT" OuterAngle="30" Range="50" Flag="LIGHT3")",
         [](engine::BaseLight* light) {
             auto* spot = dynamic_cast<engine::SpotLight*>(light);
             ASSERT_NE(spot, nullptr);
             // The XML gives the full cone of 30 degrees. Half of it is 15 degrees, and 15 x pi /
             // 180 is about 0.2618.
             EXPECT_NEAR(spot->getOuterAngle(), 0.2618f, 1e-4f) << "half the angle, in radians";
             EXPECT_EQ(spot->getInnerAngle(), 0.0f);
             EXPECT_EQ(spot->getRange(), 50.0f);
             EXPECT_EQ(static_cast<int>(spot->getLightFlag()), 8);
             // There is no Enable attribute in this case, so a light is on unless the XML says
             // otherwise.
             EXPECT_TRUE(spot->isEnabled());
         }},
        {R"(Type="POINT" Intensity="0.5")",
         [](engine::BaseLight* light) {
             auto* point = dynamic_cast<engine::PointLight*>(light);
             ASSERT_NE(point, nullptr);
             // No Range is given, and the light gets 5.
             EXPECT_EQ(point->getRange(), 5.0f);
             EXPECT_EQ(point->getIntensity(), 0.5f);
             // This differs from a sprite's LightFlag, where a missing attribute gives 1.
             EXPECT_EQ(static_cast<int>(point->getLightFlag()), 0) << "no Flag: 0";
         }},
        {R"(Type="AMBIENT" Enable="False")",
         [](engine::BaseLight* light) {
             EXPECT_NE(dynamic_cast<engine::AmbientLight*>(light), nullptr);
             EXPECT_FALSE(light->isEnabled());
         }},
        {R"(Type="spot" Enable="true" Flag="LIGHT12")",
         [](engine::BaseLight* light) {
             // A kind that matches none of the known names falls back to a directional light, so a
             // misspelt Type still gives a light.
             EXPECT_NE(dynamic_cast<engine::DirectionLight*>(light), nullptr) << "kinds are in capitals";
             // Once Enable is present it must read exactly "True". Here "true" switches the light
             // off, although leaving the attribute out would keep it on.
             EXPECT_FALSE(light->isEnabled()) << "only True enables";
             EXPECT_EQ(static_cast<int>(light->getLightFlag()), 4096);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string xml = std::string("<O Name=\"lamp\" ") + c.attributes +
                                R"(><Position3D X="1" Y="2" Z="3"/><Scale3D X="1" Y="1" Z="1"/></O>)";
        // The reader returns a wrapping node with the light as its only child. Code that needs the
        // light itself has to go one level down.
        engine::Node* node = fromXml<flat::Light3DOptions>(Light3DReader::getInstance(), xml.c_str());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getName(), "lamp") << "the wrapping node takes the properties";
        EXPECT_EQ(node->getPosition3D(), engine::Vec3(1, 2, 3));
        ASSERT_EQ(node->getChildrenCount(), 1);
        auto* light = dynamic_cast<engine::BaseLight*>(node->getChildren().at(0));
        ASSERT_NE(light, nullptr);
        // The position is set on the wrapping node alone. If the light had it too, it would end up
        // at (2, 4, 6).
        EXPECT_EQ(light->getPosition3D(), engine::Vec3(0, 0, 0));
        c.check(light);
    }
}

// --- scripted particles ---------------------------------------------------------

TEST_F(Node3DReadersTest, AParticleSystemIsBuiltFromItsScriptAndStarted) {
    // A minimal script: one system with one technique, which has a renderer and a point emitter.
    // The system's own name, "fire", is there to be replaced.
    tree.writeFile("res/particles/scripts/fire.pss",
                   "system fire {\n technique flame {\n  visual_particle_quota 20\n  renderer Billboard {\n  }\n"
                   "  emitter Point {\n   emission_rate 10\n  }\n }\n}\n");
    auto* system = dynamic_cast<engine::PSParticleSystem3D*>(fromXml<flat::Particle3DOptions>(
        Particle3DReader::getInstance(),
        R"(<O Name="fx"><FileData Type="Normal" Path="particles/scripts/fire.pss"/><Scale3D X="1" Y="1" Z="1"/></O>)"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getName(), "fx") << "the reader's name replaces the script's";
    // The one child is the script's single technique.
    EXPECT_EQ(system->getChildrenCount(), 1);
    EXPECT_EQ(system->getState(), engine::ParticleSystem3D::State::RUNNING);

    // Neither path may load, the first because there is no such file and the second because it
    // climbs out of the resource folder, although the script is there.
    for (const char* path : {"missing.pss", "../res/particles/scripts/fire.pss"}) {
        SCOPED_TRACE(path);
        const std::string xml = std::string(R"(<O><FileData Path=")") + path + "\"/></O>";
        auto* empty = dynamic_cast<engine::PSParticleSystem3D*>(
            fromXml<flat::Particle3DOptions>(Particle3DReader::getInstance(), xml.c_str()));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->getChildrenCount(), 0);
        // Starting does not depend on the script having loaded, so RUNNING does not mean that
        // anything is emitted. The missing children show that.
        EXPECT_EQ(empty->getState(), engine::ParticleSystem3D::State::RUNNING) << "started all the same";
    }
}

// --- scene roots and cameras ------------------------------------------------------

TEST_F(Node3DReadersTest, TheSceneSkyBoxNeedsSixFacesAndASceneWithoutOneClearsIt) {
    writeFaces("sky");
    writeFaces("five", 5);
    flatbuffers::FlatBufferBuilder builder;
    // Reads the table without creating a node, so this step leaves the scene brush alone. A scene
    // element without sky attributes has the mask 1 and no sky box.
    const auto* plain =
        tableFromXml<flat::GameNode3DOptions>(GameNode3DReader::getInstance(), R"(<O Name="s"/>)", &builder);
    EXPECT_EQ(plain->skyBoxMask(), 1);
    EXPECT_FALSE(plain->skyBoxEnabled());

    const std::string sky = R"(<O Name="scene" UserData="u" SkyBoxEnabled="True">)" + faces("sky") + "</O>";
    engine::Node* scene = fromXml<flat::GameNode3DOptions>(GameNode3DReader::getInstance(), sky.c_str());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getName(), "scene");
    // Creating the scene node also sets the brush kept by the reader, which is where cameras look
    // for it later.
    ASSERT_NE(GameNode3DReader::getSceneBrush(), nullptr);
    EXPECT_EQ(GameNode3DReader::getSceneBrush()->getBrushType(), engine::CameraBackgroundBrush::BrushType::SKYBOX);

    const std::string invalid =
        R"(<O SkyBoxEnabled="True" SkyBoxValid="False">)" + faces("sky") + "</O>";
    // The returned node is ignored, as only the effect on the kept brush matters. The six images
    // are the same ones that worked above, so SkyBoxValid="False" alone makes the difference.
    fromXml<flat::GameNode3DOptions>(GameNode3DReader::getInstance(), invalid.c_str());
    EXPECT_EQ(GameNode3DReader::getSceneBrush(), nullptr) << "not valid: no sky box, and the first one cleared";

    const std::string five = R"(<O SkyBoxEnabled="True">)" + faces("five") + "</O>";
    // The XML names six images but back.png was not written, and a sky box is built only when all
    // six faces are there.
    fromXml<flat::GameNode3DOptions>(GameNode3DReader::getInstance(), five.c_str());
    EXPECT_EQ(GameNode3DReader::getSceneBrush(), nullptr);
}

TEST_F(Node3DReadersTest, CameraFlagsAndClipPlanes) {
    struct Case {
        const char* xml;
        int flag;
        float nearClip, farClip;
    };
    // A CameraFlagData other than 0 wins over the mode name in either attribute order, and 0 lets
    // the name decide. USERn stands for 1 << n, so USER1 is 2 and USER4 is 16, DEFAULT is 1, and
    // the lower-case "user4" matches nothing and gives 0. Without a ClipPlane element the planes
    // are 1 and 1000, but once the element is there, a missing X or Y is 0.
    const Case cases[] = {
        {R"(<O UserCameraFlagMode="USER2" CameraFlagData="8"/>)", 8, 1, 1000},
        {R"(<O CameraFlagData="8" UserCameraFlagMode="USER2"/>)", 8, 1, 1000},
        {R"(<O UserCameraFlagMode="USER1" CameraFlagData="0"/>)", 2, 1, 1000},
        {R"(<O UserCameraFlagMode="DEFAULT"><ClipPlane Y="500"/></O>)", 1, 0, 500},
        {R"(<O UserCameraFlagMode="user4"><ClipPlane X="2" Y="80"/></O>)", 0, 2, 80},
        {R"(<O UserCameraFlagMode="USER4"><ClipPlane/></O>)", 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        flatbuffers::FlatBufferBuilder builder;
        const auto* options = tableFromXml<flat::UserCameraOptions>(UserCameraReader::getInstance(), c.xml, &builder);
        EXPECT_EQ(options->cameraFlag(), c.flag);
        EXPECT_EQ(options->nearClip(), c.nearClip);
        EXPECT_EQ(options->farClip(), c.farClip);
        auto* camera = dynamic_cast<engine::Camera*>(UserCameraReader::getInstance()->createNodeWithFlatBuffers(
            asTable(options)));
        ASSERT_NE(camera, nullptr);
        // The flag goes to the camera unchanged, including the 0 from an unknown name.
        EXPECT_EQ(camera->getCameraFlag(), c.flag);
    }
}

// The scene must be created before the cameras, because a camera picks up the scene's brush at the
// moment it is created.
TEST_F(Node3DReadersTest, ACameraPrefersItsOwnSkyBoxToTheScenes) {
    writeFaces("sky");
    writeFaces("own");
    const std::string sceneXml = R"(<O SkyBoxEnabled="True">)" + faces("sky") + "</O>";
    fromXml<flat::GameNode3DOptions>(GameNode3DReader::getInstance(), sceneXml.c_str());
    // Kept for the comparisons below, which are by pointer: the plain camera has to share this
    // very brush, not own an equal one.
    engine::CameraBackgroundBrush* sceneBrush = GameNode3DReader::getSceneBrush();
    ASSERT_NE(sceneBrush, nullptr);

    auto* plain = dynamic_cast<engine::Camera*>(
        fromXml<flat::UserCameraOptions>(UserCameraReader::getInstance(), R"(<O Fov="45"/>)"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getBackgroundBrush(), sceneBrush);

    const std::string ownXml = R"(<O SkyBoxEnabled="True">)" + faces("own") + "</O>";
    auto* own =
        dynamic_cast<engine::Camera*>(fromXml<flat::UserCameraOptions>(UserCameraReader::getInstance(), ownXml.c_str()));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->getBackgroundBrush(), nullptr);
    // The type alone would not tell the two apart, since both are sky boxes. The differing pointer
    // shows that the camera built its own.
    EXPECT_NE(own->getBackgroundBrush(), sceneBrush);
    EXPECT_EQ(own->getBackgroundBrush()->getBrushType(), engine::CameraBackgroundBrush::BrushType::SKYBOX);

    GameNode3DReader::clearSceneBrush();
    // The brush is cleared from the reader but must live on for the camera, which holds its own
    // reference. The pointer is only compared here, not followed.
    EXPECT_EQ(plain->getBackgroundBrush(), sceneBrush) << "the camera keeps its own reference";
}

// --- a whole document ---------------------------------------------------------------

TEST_F(Node3DReadersTest, AThreeDSceneLoadsFromAProjectDocument) {
    // The models, sky images and script are written first, because they are looked for when the
    // nodes are created, not when the document is converted.
    writeModel(mw::crateCube(), "crate.m3b");
    writeFaces("sky");
    tree.writeFile("res/particles/scripts/spark.pss",
                   "system spark {\n technique t {\n  renderer Box {\n  }\n }\n}\n");
    // The ctype attribute selects the reader for each object. Every child that has other settings
    // worth checking also gives a Scale3D, as leaving it out would scale the node to 0.
    const std::string document = R"(<GameFile><Content><Content>
          <ObjectData Name="world" SkyBoxEnabled="True" ctype="GameNode3DObjectData">)" +
                                 faces("sky") + R"(
            <Children>
              <A Name="cam" Fov="50" UserCameraFlagMode="USER1" ctype="UserCameraObjectData">
                <Position3D X="0" Y="0" Z="10"/><Scale3D X="1" Y="1" Z="1"/>
              </A>
              <B Name="crate" LightFlag="LIGHT1" CameraFlagMode="2" ctype="Sprite3DObjectData">
                <Position3D X="1" Y="2" Z="3"/><Scale3D X="2" Y="2" Z="2"/><FileData Type="Normal" Path="crate.m3b"/>
              </B>
              <C Name="sun" Type="DIRECTIONAL" Flag="LIGHT1" ctype="Light3DObjectData"><Scale3D X="1" Y="1" Z="1"/></C>
              <D Name="sparks" ctype="Particle3DObjectData">
                <FileData Path="particles/scripts/spark.pss"/><Scale3D X="1" Y="1" Z="1"/>
              </D>
              <E Name="holder" ctype="Node3DObjectData"><Scale3D X="1" Y="1" Z="1"/></E>
            </Children>
          </ObjectData>
        </Content></Content></GameFile>)";
    const std::vector<uint8_t> bytes = SceneXmlSerializer::convertDocument(document);
    // An empty result means that the document could not be converted, and loading it would only
    // hide the cause.
    ASSERT_FALSE(bytes.empty());
    engine::Data data;
    data.copy(bytes.data(), ssize_t(bytes.size()));
    engine::Node* world = engine::SceneLoader::createNodeFromEsbData(data);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->getName(), "world");
    // One node for each object under Children. The light and the particle system have children of
    // their own, which do not count here.
    ASSERT_EQ(world->getChildrenCount(), 5);
    auto* camera = dynamic_cast<engine::Camera*>(world->getChildByName("cam"));
    ASSERT_NE(camera, nullptr);
    // USER1 gives the flag 2, the same bit as the crate's camera mask, so this camera is one that
    // sees the crate.
    EXPECT_EQ(camera->getCameraFlag(), 2);
    EXPECT_EQ(camera->getPosition3D(), engine::Vec3(0, 0, 10));
    // The camera's XML has no sky box, so this brush comes from the scene root. It depends on the
    // root's options being applied before its children are created.
    ASSERT_NE(camera->getBackgroundBrush(), nullptr);
    EXPECT_EQ(camera->getBackgroundBrush()->getBrushType(), engine::CameraBackgroundBrush::BrushType::SKYBOX);
    auto* crate = dynamic_cast<engine::Sprite3D*>(world->getChildByName("crate"));
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->getMeshCount(), 1);
    // LIGHT1 is 1 << 1, which is 2. The light "sun" has the same flag, so it is one that lights
    // the crate.
    EXPECT_EQ(crate->getLightMask(), 2u);
    EXPECT_EQ(crate->getCameraMask(), 2);
    EXPECT_EQ(crate->getScaleZ(), 2.0f);
    engine::Node* sun = world->getChildByName("sun");
    ASSERT_NE(sun, nullptr);
    // The node named "sun" is the wrapper, and the directional light is its child.
    EXPECT_NE(dynamic_cast<engine::DirectionLight*>(sun->getChildren().at(0)), nullptr);
    auto* sparks = dynamic_cast<engine::PSParticleSystem3D*>(world->getChildByName("sparks"));
    ASSERT_NE(sparks, nullptr);
    // The child is the technique from spark.pss, so the script was found and read through the
    // whole document route as well.
    EXPECT_EQ(sparks->getChildrenCount(), 1);
    EXPECT_NE(world->getChildByName("holder"), nullptr);
}

} // namespace
} // namespace editor
