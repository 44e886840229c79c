// A bone's displays: which sprite frame and texture data a display name
// finds, switching by index, visibility, particle and nested-armature
// displays, hit testing and the skin's place in a texture atlas.

#include "engine/particles/ParticleSystemQuad.h"
#include "engine/renderer/TextureAtlas.h"
#include "tests/engine/editor/armature/ArmatureRuntimeSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace editor {
namespace armaturetest {
namespace {

// Registers an armature with the single bone "b" and a looping "idle" movement, then creates it by
// name. The records have to be in the manager before the create call, which is given nothing but
// the name.
Armature* oneBone(ArmatureRuntimeTest* test, const std::string& name,
                  std::initializer_list<DisplayData*> displays, float x = 0.0f, float y = 0.0f) {
    Rig rig;
    rig.name = name;
    rig.bones = {boneRecord("b", "", x, y, displays)};
    rig.movements = {movementRecord("idle", 10, 0, true, {track("b", {keyFrame(0, 0.0f)})})};
    rig.registerWith(test->manager());
    return Armature::create(name);
}

class DisplayTest : public ArmatureRuntimeTest {
protected:
    Armature* make(const std::string& name, std::initializer_list<DisplayData*> displays, float x = 0.0f,
                   float y = 0.0f) {
        return oneBone(this, name, displays, x, y);
    }
};

TEST_F(DisplayTest, DisplayNamesFindTheirPngFrameAndTextureData) {
    addFrame("arm.png", engine::Color4B(255, 255, 255, 255));
    // The texture record is filed as "arm", without a suffix. Its uneven pivots and its contour
    // are marks by which a skin that found it can be recognised.
    auto* texture = made<TextureData>();
    texture->name = "arm";
    texture->pivotX = 0.25f;
    texture->pivotY = 0.75f;
    auto* contour = made<ContourData>();
    contour->addVertex(engine::Vec2(0.0f, 0.0f));
    contour->addVertex(engine::Vec2(4.0f, 0.0f));
    contour->addVertex(engine::Vec2(0.0f, 4.0f));
    texture->addContourData(contour);
    manager()->addTextureData("arm", texture);

    struct Case {
        const char* displayName;
        bool found;
        const char* frameName;
    };
    // The suffix of a display name does not matter: "arm.jpg", "arm" and "arm.png" all lead to the
    // frame "arm.png" and the record "arm". A name whose frame is missing gives no display, while
    // a display without a name still gets a skin.
    const Case cases[] = {{"arm.jpg", true, "arm.png"}, {"arm", true, "arm.png"}, {"arm.png", true, "arm.png"},
                          {"leg.png", false, ""}, {"", true, ""}};
    int n = 0;
    for (const Case& c : cases) {
        // Records are looked up by armature name, so the counter gives a fresh one to each case
        // and no case meets the records of the one before.
        Armature* armature = make("names" + std::to_string(n++), {spriteDisplay(c.displayName)});
        ASSERT_NE(armature, nullptr) << c.displayName;
        // The decorative display exists even where its name finds no frame; only the display
        // inside it is null.
        DecorativeDisplay* deco = armature->getBone("b")->getDisplayManager()->getDecorativeDisplayByIndex(0);
        ASSERT_NE(deco, nullptr);
        auto* skin = dynamic_cast<Skin*>(deco->getDisplay());
        EXPECT_EQ(skin != nullptr, c.found) << c.displayName;
        if (!skin) {
            EXPECT_EQ(armature->getBone("b")->getDisplayRenderNode(), nullptr);
            continue;
        }
        EXPECT_EQ(skin->getDisplayName(), c.frameName) << c.displayName;
        // The anchor comes from the texture record's pivot, 0.25, and otherwise stays at the
        // middle, 0.5. The collider detector likewise appears only with the record that has a
        // contour.
        const bool textured = std::string(c.frameName) == "arm.png";
        EXPECT_FLOAT_EQ(skin->getAnchorPoint().x, textured ? 0.25f : 0.5f) << c.displayName;
        EXPECT_EQ(deco->getColliderDetector() != nullptr, textured) << c.displayName;
        if (!textured) {
            EXPECT_FLOAT_EQ(skin->getContentSize().width, 0.0f);
        }
    }
}

TEST_F(DisplayTest, SwitchingByIndex) {
    Armature* armature = make("switch", {spriteDisplay(""), spriteDisplay("")});
    DisplayManager* displays = armature->getBone("b")->getDisplayManager();
    ASSERT_EQ(displays->getCurrentDisplayIndex(), 0);
    engine::Node* first = displays->getDisplayRenderNode();
    ASSERT_NE(first, nullptr);

    struct Step {
        int index;
        bool force;
        int shownIndex;
        bool shown;
    };
    // The steps build on one another, since each starts from the display left by the one before.
    // Index 2 is past the two displays, so the -1 set earlier stays, but the force flag is still
    // taken from the call.
    const Step steps[] = {
        {0, true, 0, true},    // the index shown again: only the force flag
        {1, false, 1, true},   // the other display
        {-1, false, -1, false}, // nothing
        {-1, true, -1, false}, // nothing again: only the force flag
        {2, false, -1, false}, // past the end: no change
        {0, false, 0, true},
    };
    for (const Step& s : steps) {
        displays->changeDisplayWithIndex(s.index, s.force);
        EXPECT_EQ(displays->getCurrentDisplayIndex(), s.shownIndex) << s.index;
        EXPECT_EQ(displays->isForceChangeDisplay(), s.force) << s.index;
        EXPECT_EQ(displays->getDisplayRenderNode() != nullptr, s.shown) << s.index;
        // The type follows what is shown: 0 for the sprite displays here and 3 while there is no
        // node.
        EXPECT_EQ(displays->getDisplayRenderNodeType(), s.shown ? 0 : 3) << s.index;
    }
    // Coming back to index 0 brings back the very same node, so displays are kept while hidden and
    // not built anew.
    EXPECT_EQ(displays->getDisplayRenderNode(), first);
    EXPECT_EQ(displays->getDecorativeDisplayByIndex(2), nullptr);
}

TEST_F(DisplayTest, ForcedDisplayIsKeptByKeyFrames) {
    Rig rig;
    rig.name = "forced";
    rig.bones = {boneRecord("b", "", 0.0f, 0.0f, {spriteDisplay(""), spriteDisplay("")})};
    rig.movements = {movementRecord("idle", 10, 0, true, {track("b", {keyFrame(0, 0.0f, 0.0f, 0)})})};
    Armature* armature = build(rig);
    DisplayManager* displays = armature->getBone("b")->getDisplayManager();
    // The forced change is made before play, so the flag is already set when the movement's key
    // frame is applied. Three steps later the bone must still show display 1.
    displays->changeDisplayWithIndex(1, true);
    armature->getAnimation()->play("idle");
    step(armature, 3);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 1);
}

TEST_F(DisplayTest, VisibilityOfAManagerShowingNothingDoesNotStick) {
    Armature* armature = make("visible", {spriteDisplay("")});
    DisplayManager* displays = armature->getBone("b")->getDisplayManager();
    displays->changeDisplayWithIndex(-1, false);
    // With index -1 there is no node to hide, so the call leaves no trace: the manager still
    // reports visible, and display 0 comes up visible afterwards. Once a node is shown, the same
    // call does hide it.
    displays->setVisible(false);
    EXPECT_TRUE(displays->isVisible());
    displays->changeDisplayWithIndex(0, false);
    EXPECT_TRUE(displays->getDisplayRenderNode()->isVisible());
    displays->setVisible(false);
    EXPECT_FALSE(displays->getDisplayRenderNode()->isVisible());
}

TEST_F(DisplayTest, ParticleDisplayRestartsWheneverSelected) {
    const std::string list = std::string(PARTICLE_ASSETS_DIR) + "/fountain.plist";
    // The sprite display comes first, so the particle display can be left and selected again. The
    // bone stands at (5, 6), the place the particle system has to take over.
    Armature* armature = make("sparks", {spriteDisplay(""), particleDisplay(list)}, 5.0f, 6.0f);
    Bone* bone = armature->getBone("b");
    bone->changeDisplayWithIndex(1, false);
    auto* system = dynamic_cast<engine::ParticleSystemQuad*>(bone->getDisplayRenderNode());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getParent(), armature);
    // The armature is the system's parent but does not hold it in its list of children, so code
    // that walks that list will not meet the system.
    EXPECT_EQ(armature->getChildren().getIndex(system), -1);
    bone->setTransformDirty(true);
    step(armature, 10);
    EXPECT_FLOAT_EQ(system->getPositionX(), 5.0f);
    EXPECT_FLOAT_EQ(system->getPositionY(), 6.0f);
    EXPECT_GT(system->getParticleCount(), 0);

    // Stopping the system by hand makes the restart visible: it can only be active again because
    // it was selected anew.
    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    bone->changeDisplayWithIndex(0, false);
    bone->changeDisplayWithIndex(1, false);
    EXPECT_TRUE(system->isActive());
}

TEST_F(DisplayTest, ParticleListThatCannotBeLoadedShowsNothing) {
    Armature* armature = make("nosparks", {particleDisplay("no/such/list.plist")});
    Bone* bone = armature->getBone("b");
    bone->changeDisplayWithIndex(0, false);
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    // Stepping must also work while the bone has no node to update.
    step(armature, 2);
}

TEST_F(DisplayTest, ContainPointUsesTheChildWithTagZero) {
    addFrame("box.png", engine::Color4B(255, 255, 255, 255), 8);
    Armature* armature = make("hit", {spriteDisplay("box.png")}, 20.0f, 10.0f);
    DisplayManager* displays = armature->getBone("b")->getDisplayManager();
    // The skin is centred on its bone: 16..24 by 6..14.
    struct Case {
        engine::Vec2 point;
        bool hit;
    };
    // The lower left corner (16, 6) counts as inside, so the edges belong to the area. The point
    // at x 24.5 misses the right edge at 24 by half a unit.
    const Case plain[] = {{{20.0f, 10.0f}, true}, {{16.0f, 6.0f}, true}, {{24.5f, 10.0f}, false}};
    for (const Case& c : plain) {
        EXPECT_EQ(displays->containPoint(c.point), c.hit) << c.point.x << ", " << c.point.y;
    }
    // A child tagged 0 takes over the hit area from the skin. It is 2 by 2 at the skin's lower
    // left corner, so it covers 16..18 by 6..8: (17, 7) hits, while the skin's centre (20, 10), a
    // hit before, no longer does.
    engine::Node* handle = engine::Node::create();
    handle->setContentSize(engine::Size(2.0f, 2.0f));
    handle->setTag(0);
    displays->getDisplayRenderNode()->addChild(handle);
    const Case withChild[] = {{{17.0f, 7.0f}, true}, {{20.0f, 10.0f}, false}};
    for (const Case& c : withChild) {
        EXPECT_EQ(displays->containPoint(c.point.x, c.point.y), c.hit) << c.point.x << ", " << c.point.y;
    }
    // A hidden display is not hit, even at a point that hit a moment ago.
    displays->setVisible(false);
    EXPECT_FALSE(displays->containPoint(17.0f, 7.0f));
}

TEST_F(DisplayTest, SkinInAnAtlasRewritesItsOwnQuad) {
    addFrame("box.png", engine::Color4B(255, 255, 255, 255), 8);
    Armature* armature = make("atlas", {spriteDisplay("box.png")});
    auto* skin = static_cast<Skin*>(armature->getBone("b")->getDisplayRenderNode());
    auto* atlas = new engine::TextureAtlas();
    // The atlas has room for 4 quads but is updated 6 times below. If the skin added a quad on
    // each update, the total would grow; rewriting its own keeps it at 1, with index 0.
    ASSERT_TRUE(atlas->initWithTexture(skin->getTexture(), 4));
    skin->setTextureAtlas(atlas);
    for (int i = 0; i < 6; ++i) {
        skin->updateTransform();
        step(armature, 1);
    }
    EXPECT_EQ(atlas->getTotalQuads(), 1);
    EXPECT_EQ(skin->getAtlasIndex(), 0);
    // The skin lets go of the atlas before the test gives up its reference, so it is not left
    // pointing at a destroyed object.
    skin->setTextureAtlas(nullptr);
    atlas->release();
}

} // namespace
} // namespace armaturetest
} // namespace editor
