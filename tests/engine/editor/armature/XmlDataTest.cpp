/*
 * Feeds XML text to the decoder and checks the records it leaves in the manager, mainly where the
 * XML form needs converting: degrees become radians, the y axis and the second skew change sign,
 * easings are renumbered, and child frames are made relative to their parent bone's. Most texts
 * come from one document builder, which puts a test's movements and atlas entries around the fixed
 * armature "Hero". Animations refer back to that armature, so its bones decide which tracks can be
 * placed.
 */
#include "tests/engine/editor/armature/ArmatureTestSupport.h"

namespace editor {
namespace armaturetest {
namespace {

// Leaves room for the rounding of the degree conversion and for expected values written to four
// decimals.
constexpr float kXmlTolerance = 1e-4f;

// A document of armature "Hero" (bones "body" and "arm", the arm a child of
// the body), its animation with the given movements, and the given atlas.
std::string document(const std::string& version, const std::string& movements, const std::string& atlas = "") {
    // An empty version leaves the attribute out altogether, which is how a test gets a document
    // with no version at all.
    return "<skeleton" + (version.empty() ? std::string() : " version=\"" + version + "\"") +
           R"(><armatures><armature name="Hero">
             <b name="body" z="2"><d name="body.png"/><d name="Hat" isArmature="1"/><d name="x.png" isArmature="0"/></b>
             <b name="arm" parent="body"/></armature></armatures>
           <animations><animation name="Hero">)" +
           movements + "</animation></animations><TextureAtlas>" + atlas + "</TextureAtlas></skeleton>";
}

// Looks only in a movement called "m" of "Hero", so a test has to use that name. The result is
// null if the bone has no track there, and the frame still belongs to the records, so it is gone
// after forgetAll.
FrameData* firstFrame(ArmatureRecords& records, const char* bone = "body") {
    MovementBoneData* data = records.movementBone("Hero", "m", bone);
    return data ? data->getFrameData(0) : nullptr;
}

TEST_F(ArmatureDataTest, XmlBonesAndDisplays) {
    decode(Format::Xml, document("", ""));
    ArmatureData* hero = armature("Hero");
    ASSERT_NE(hero, nullptr);
    BoneData* body = hero->getBoneData("body");
    EXPECT_EQ(body->zOrder, 2);
    EXPECT_EQ(body->parentName, "");
    // The value of "isArmature" counts, not its presence: "1" gives a nested armature, while "0"
    // and a missing attribute both give a sprite.
    ASSERT_EQ(body->displayDataList.size(), 3);
    EXPECT_EQ(body->getDisplayData(0)->displayType, CS_DISPLAY_SPRITE);
    EXPECT_EQ(body->getDisplayData(1)->displayType, CS_DISPLAY_ARMATURE);
    EXPECT_EQ(body->getDisplayData(1)->displayName, "Hat");
    EXPECT_EQ(body->getDisplayData(2)->displayType, CS_DISPLAY_SPRITE);
    EXPECT_EQ(hero->getBoneData("arm")->parentName, "body");
}

TEST_F(ArmatureDataTest, XmlFramesTurnDegreesToRadiansAndFlipY) {
    // One frame carries nearly all the attributes, with values that differ enough to show a
    // mix-up. The two skews are both 90 degrees on purpose, as they must come out with opposite
    // signs: 1.5708 and -1.5708.
    decode(Format::Xml, document("", R"(<mov name="m"><b name="body"><f x="3" y="10" kX="90" kY="90" cX="2" cY="0.5"
        dr="4" dI="1" z="3" twR="1.5" tweenFrame="false" evt="hit" mov="run" sd="s.wav" sdE="e.wav"/></b></mov>)"));
    FrameData* frame = firstFrame(*this);
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->x, 3);
    EXPECT_FLOAT_EQ(frame->y, -10);
    EXPECT_NEAR(frame->skewX, 1.5708f, kXmlTolerance);
    EXPECT_NEAR(frame->skewY, -1.5708f, kXmlTolerance);
    EXPECT_FLOAT_EQ(frame->scaleX, 2);
    EXPECT_FLOAT_EQ(frame->scaleY, 0.5f);
    EXPECT_EQ(frame->duration, 4);
    EXPECT_EQ(frame->displayIndex, 1);
    EXPECT_EQ(frame->zOrder, 3);
    EXPECT_FLOAT_EQ(frame->tweenRotate, 1.5f);
    EXPECT_FALSE(frame->isTween);
    EXPECT_EQ(frame->eventName, "hit");
    EXPECT_EQ(frame->movementName, "run");
    EXPECT_EQ(frame->soundName, "s.wav");
    EXPECT_EQ(frame->soundEffectName, "e.wav");
    // Without a colorTransform element the frame has no colour of its own.
    EXPECT_FALSE(frame->hasColor);
}

TEST_F(ArmatureDataTest, XmlToolVersionChoosesTheCoordinateAttributes) {
    struct Case {
        const char* version;
        float x, y, pivotX;
    };
    // From 2.0 on the engine_ attributes are used: x 7, y -8 and a pivot of 20 / 40 = 0.5. In 1.5,
    // or without a version, the plain ones count, giving 1, -2 and 10 / 40 = 0.25.
    const Case cases[] = {{"2.0", 7, -8, 0.5f}, {"2.5", 7, -8, 0.5f}, {"1.5", 1, -2, 0.25f}, {"", 1, -2, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        decode(Format::Xml,
               document(c.version, R"(<mov name="m"><b name="body"><f x="1" y="2" engine_x="7" engine_y="8"/></b></mov>)",
                        R"(<SubTexture name="t" pX="10" engine_pX="20" width="40" height="40"/>)"));
        FrameData* frame = firstFrame(*this);
        ASSERT_NE(frame, nullptr);
        EXPECT_FLOAT_EQ(frame->x, c.x);
        EXPECT_FLOAT_EQ(frame->y, c.y);
        EXPECT_FLOAT_EQ(texture("t")->pivotX, c.pivotX);
        // Every case loads "Hero" and "t" again, so the old records must go before the next one.
        forgetAll();
    }
}

TEST_F(ArmatureDataTest, XmlEasingsAreRemappedForMovementsAndFrames) {
    struct Case {
        const char* text;
        int expected;
    };
    // Only 2 is renumbered, to 3. "NaN" and text that is no number become 0, while 5 and -1 pass
    // through as they are.
    const Case cases[] = {{"2", 3}, {"NaN", 0}, {"5", 5}, {"-1", -1}, {"soft", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string twE = std::string("twE=\"") + c.text + "\"";
        // The same attribute goes on the movement and on its frame, so both places are held to one
        // mapping.
        decode(Format::Xml, document("", "<mov name=\"m\" " + twE + "><b name=\"body\"><f " + twE + "/></b></mov>"));
        EXPECT_EQ(animation("Hero")->getMovement("m")->tweenEasing, c.expected);
        EXPECT_EQ(firstFrame(*this)->tweenEasing, c.expected);
        forgetAll();
    }
}

TEST_F(ArmatureDataTest, XmlBlendKinds) {
    struct Case {
        int kind;
        engine::BlendFunc expected;
    };
    // The file holds one number for the kind of blending, while the record holds a source and a
    // destination factor. Kind 4 gives 1 and 0x303, which is 771, the same pair a JSON frame gets
    // when it names no factors.
    const Case cases[] = {{3, {0x306u, 0x303u}}, {5, {1u, 0x301u}}, {8, {0x302u, 1u}}, {4, {1u, 0x303u}}};
    for (const Case& c : cases) {
        decode(Format::Xml, document("", "<mov name=\"m\"><b name=\"body\"><f bd=\"" + std::to_string(c.kind) +
                                             "\"/></b></mov>"));
        EXPECT_EQ(firstFrame(*this)->blendFunc, c.expected) << c.kind;
        forgetAll();
    }
}

TEST_F(ArmatureDataTest, XmlColourTransformsCombinePercentAndOffset) {
    // The alpha fits 50 percent of 255, which is 127.5, plus 100, cut to 227. So a missing offset
    // counts as 100 and a missing percentage as 0, which is why the other channels are 100. The
    // second transform, with both alpha values at zero, does not pull the result down.
    decode(Format::Xml, document("", R"(<mov name="m"><b name="body"><f><colorTransform aM="50"/>
        <colorTransform aM="0" a="0"/></f></b></mov>)"));
    FrameData* frame = firstFrame(*this);
    EXPECT_TRUE(frame->hasColor);
    EXPECT_EQ(frame->a, 227);
    EXPECT_EQ(frame->r, 100);
    EXPECT_EQ(frame->g, 100);
    EXPECT_EQ(frame->b, 100);
}

TEST_F(ArmatureDataTest, XmlSubTexturePivotsAndContours) {
    decode(Format::Xml, document("", "",
                                 R"(<SubTexture name="arm.png" pX="10" pY="30" width="40" height="120">
                                      <con><con_vt x="1" y="2"/><con_vt x="3" y="-4"/></con><con/></SubTexture>
                                    <SubTexture name="flat.png" pX="10" pY="30" width="0" height="0"/>)"));
    TextureData* arm = texture("arm.png");
    ASSERT_NE(arm, nullptr);
    // Pivots are written in pixels and stored as a share of the size: 10 / 40 = 0.25 and 30 / 120
    // = 0.75.
    EXPECT_FLOAT_EQ(arm->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(arm->pivotY, 0.75f);
    // The size in the file serves only to work out the pivot; the record's width stays 0, unlike
    // in the JSON form.
    EXPECT_FLOAT_EQ(arm->width, 0);
    ASSERT_EQ(arm->contourDataList.size(), 2);
    // The vertices keep their order here and only their y changes sign, so 2 becomes -2 and -4
    // becomes 4.
    EXPECT_EQ(arm->getContourData(0)->vertexList, (std::vector<engine::Vec2>{{1, -2}, {3, 4}}));
    EXPECT_TRUE(arm->getContourData(1)->vertexList.empty());
    // No extent, no pivot on that axis.
    EXPECT_FLOAT_EQ(texture("flat.png")->pivotX, 0);
    EXPECT_FLOAT_EQ(texture("flat.png")->pivotY, 0);
}

TEST_F(ArmatureDataTest, XmlMovementBonesDelaysDuplicatesAndClosingFrames) {
    // The second track for "body" would bring one frame of duration 100. The checks on four frames
    // and a length of 9 show that the first track wins and the repeated one is dropped whole.
    decode(Format::Xml, document("", R"(<mov name="m" dr="9" to="2" drTW="3" lp="0">
          <b name="body" dl="0.5" sc="2"><f dr="2" x="1"/><f dr="3"/><f dr="4" x="9"/></b>
          <b name="body" dl="0"><f dr="100"/></b>
          <b name="arm" dl="0"><f dr="9"/></b></mov>)"));
    MovementData* movement = animation("Hero")->getMovement("m");
    EXPECT_EQ(movement->duration, 9);
    EXPECT_EQ(movement->durationTo, 2);
    EXPECT_EQ(movement->durationTween, 3);
    EXPECT_FALSE(movement->loop);
    MovementBoneData* body = movement->getMovementBoneData("body");
    // A written delay of 0.5 is stored as -0.5, while the 0 of the arm's track stays 0.
    EXPECT_FLOAT_EQ(body->delay, -0.5f);
    EXPECT_FLOAT_EQ(body->scale, 2.0f);
    ASSERT_EQ(body->frameList.size(), 4);
    // Indexes are the running sums of the durations 2, 3 and 4, and the closing frame at 9 repeats
    // the last frame's x of 9.
    const int indexes[] = {0, 2, 5, 9};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(body->getFrameData(i)->frameIndex, indexes[i]);
    }
    EXPECT_FLOAT_EQ(body->duration, 9);
    EXPECT_FLOAT_EQ(body->getFrameData(3)->x, 9);
    EXPECT_FLOAT_EQ(movement->getMovementBoneData("arm")->delay, 0.0f);
}

TEST_F(ArmatureDataTest, XmlChildFramesBecomeRelativeToTheParentFrameCoveringThem) {
    // The body moves to (10, 0) for two frames, then to (20, 0) for two; the
    // arm's frames sit at x 15 at frames 0, 1 and 3.
    decode(Format::Xml, document("", R"(<mov name="m">
          <b name="arm"><f dr="1" x="15"/><f dr="2" x="15"/><f dr="1" x="15"/></b>
          <b name="body"><f dr="2" x="10"/><f dr="2" x="20"/></b></mov>)"));
    // The arm's track stands before the body's in the text, so the result must not depend on the
    // parent having been read first. Frames 0 and 1 fall in the body's first frame, 15 - 10 = 5,
    // and frame 3 in its second, 15 - 20 = -5.
    MovementBoneData* arm = movementBone("Hero", "m", "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_NEAR(arm->getFrameData(0)->x, 5, kXmlTolerance);
    EXPECT_NEAR(arm->getFrameData(1)->x, 5, kXmlTolerance);
    EXPECT_NEAR(arm->getFrameData(2)->x, -5, kXmlTolerance);
    // The parent's own frames stay as read.
    EXPECT_NEAR(movementBone("Hero", "m", "body")->getFrameData(1)->x, 20, kXmlTolerance);
}

TEST_F(ArmatureDataTest, XmlElementsItCannotPlaceAreSkipped) {
    // Elements without a name are mixed with ones that refer to nothing known: an animation whose
    // armature does not exist and a track for a bone "ghost" that "Hero" lacks. Good elements
    // stand beside them, to show that one bad entry does not stop the rest.
    decode(Format::Xml, R"(<skeleton><armatures><armature><b name="lost"/></armature>
        <armature name="Hero"><b name="body"/><b/></armature></armatures>
        <animations><animation name="Nobody"><mov name="m"/></animation><animation>
        </animation><animation name="Hero"><mov><b name="body"><f/></b></mov>
          <mov name="m"><b name="ghost"><f/></b><b name="body"/><b><f/></b></mov></animation></animations></skeleton>)");
    EXPECT_EQ(manager()->getArmatureDatas().size(), 1);
    EXPECT_EQ(armature("Hero")->boneDataMap.size(), 1);
    EXPECT_EQ(manager()->getAnimationDatas().size(), 1);
    AnimationData* hero = animation("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->movementNames, std::vector<std::string>{"m"});
    // The movement "m" is kept though none of its tracks are. "body" is a known bone, but its
    // track has no frames and so is left out as well.
    EXPECT_TRUE(hero->getMovement("m")->movementBoneDataMap.empty());
}

TEST_F(ArmatureDataTest, XmlThatDoesNotParseLoadsNothing) {
    // The cases are no text, an element left open, plain words, and a declaration with no root
    // element after it.
    for (const char* text : {"", "<skeleton>", "not xml", "<?xml version=\"1.0\"?>"}) {
        decode(Format::Xml, text);
        EXPECT_TRUE(manager()->getArmatureDatas().empty()) << text;
    }
}

} // namespace
} // namespace armaturetest
} // namespace editor
