/*
 * Feeds JSON text straight to the decoder and compares the armature, animation and texture records
 * it leaves in the manager. The texts leave fields out, give them the wrong type or change the
 * file's version, so the tests also fix the defaults and the points at which the reading rules
 * change. JSON positions are scaled but keep their sign, and angles stay in radians. Records are
 * shared between decode calls, so a test that loads one name repeatedly forgets them in between.
 */
#include "tests/engine/editor/armature/ArmatureTestSupport.h"

#include <cmath>

namespace editor {
namespace armaturetest {
namespace {

constexpr float kJsonTolerance = 1e-4f;

// One armature "Hero" of the given version with a bone "arm", and a movement
// "walk" whose "arm" frames carry both durations (2, 3, 4) and indexes (1, 3, 6),
// turning from 3 to -3 radians.
std::string versionedFile(const std::string& version) {
    // The version goes in without quotes and so arrives as a number; a quoted version would read
    // as the default.
    return R"({"armature_data":[{"name":"Hero","version":)" + version +
           R"(,"bone_data":[{"name":"arm","x":4,"color":{"a":128}}]}],
      "animation_data":[{"name":"Hero","mov_data":[{"name":"walk","dr":9,"mov_bone_data":[{"name":"arm","dl":0.5,
        "frame_data":[{"dr":2,"fi":1,"kX":3.0,"color":{"r":10}},{"dr":3,"fi":3,"kX":-3.0},{"dr":4,"fi":6,"kX":-3.0,"evt":"step"}]}]}]}]})";
}

// What one file version should give. A bone duration of 0 marks the versions that take frame
// indexes from the file, so neither a running total nor a closing frame is made.
struct VersionCase {
    const char* version;
    std::vector<int> indexes;
    float boneDuration;
    bool unwrapped;
    bool colour;
};

TEST_F(ArmatureDataTest, JsonVersionsSwitchIndexesClosingFramesUnwrappingAndColour) {
    // The oldest version ignores "fi" and adds up the durations 2, 3 and 4 to 0, 2, 5 and a
    // closing 9. At 0.5 the written indexes 1, 3, 6 count, at 1.0 the skews are no longer
    // unwrapped, and at 1.1 colours are read.
    const VersionCase cases[] = {
        {"0.2", {0, 2, 5, 9}, 9.0f, true, false},
        {"0.5", {1, 3, 6}, 0.0f, true, false},
        {"1.0", {1, 3, 6}, 0.0f, false, false},
        {"1.1", {1, 3, 6}, 0.0f, false, true},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        const DataLoadContext context = decode(Format::Json, versionedFile(c.version));
        // The version is kept both in the load context and in the armature's own record.
        EXPECT_FLOAT_EQ(context.dataVersion, std::stof(c.version));
        ASSERT_NE(armature("Hero"), nullptr);
        EXPECT_FLOAT_EQ(armature("Hero")->dataVersion, std::stof(c.version));

        MovementBoneData* bone = movementBone("Hero", "walk", "arm");
        ASSERT_NE(bone, nullptr);
        EXPECT_FLOAT_EQ(bone->delay, 0.5f);
        ASSERT_EQ(bone->frameList.size(), ssize_t(c.indexes.size()));
        for (size_t i = 0; i < c.indexes.size(); ++i) {
            EXPECT_EQ(bone->getFrameData(int(i))->frameIndex, c.indexes[i]) << i;
        }
        EXPECT_FLOAT_EQ(bone->duration, c.boneDuration);
        // Unwrapped, the first skew becomes 3 - 6.283 = -3.283, next to the -3 that follows it;
        // otherwise it stays at 3.
        EXPECT_NEAR(bone->getFrameData(0)->skewX, c.unwrapped ? 3.0f - 6.2831855f : 3.0f, kJsonTolerance);
        // Where indexes come from the file, the written duration 2 is not read and the frame keeps
        // the default of 1.
        EXPECT_EQ(bone->getFrameData(0)->duration, c.boneDuration > 0 ? 2 : 1);
        if (c.indexes.size() == 4) {
            // The closing frame is a separate copy of the last.
            FrameData* closing = bone->getFrameData(3);
            EXPECT_NE(closing, bone->getFrameData(2));
            EXPECT_EQ(closing->duration, 4);
            // The event "step" stays with the last real frame, so the closing copy does not carry
            // it a second time.
            EXPECT_EQ(closing->eventName, "");
            EXPECT_NEAR(closing->skewX, -3.0f, kJsonTolerance);
        }

        BoneData* arm = armature("Hero")->getBoneData("arm");
        // The file gives only the bone's alpha. When colour is read the missing red is 255, and in
        // older versions the whole colour is passed over, leaving alpha at 255 too.
        EXPECT_EQ(arm->hasColor, c.colour);
        EXPECT_EQ(arm->a, c.colour ? 128 : 255);
        EXPECT_EQ(arm->r, 255);
        EXPECT_EQ(bone->getFrameData(0)->hasColor, c.colour);
        EXPECT_EQ(bone->getFrameData(0)->r, c.colour ? 10 : 255);
        // All cases load the same "Hero", so without this a case could pass on the records of the
        // one before.
        forgetAll();
    }
}

TEST_F(ArmatureDataTest, JsonByteOrderMarkIsSkipped) {
    const std::string text = R"({"armature_data":[{"name":"Marked","bone_data":[{"name":"a"}]}]})";
    decode(Format::Json, "\xEF\xBB\xBF" + text);
    ASSERT_NE(armature("Marked"), nullptr);
    EXPECT_NE(armature("Marked")->getBoneData("a"), nullptr);
}

TEST_F(ArmatureDataTest, JsonContentScaleScalesPositionsOnlyAndKeepsRadiansAndY) {
    // The scale 0.5 halves the positions of bones, skins and frames: 10 becomes 5, and the skin's
    // -6 becomes -3. The skew of 1 radian and the scale factor of 2 must come through untouched.
    decode(Format::Json, R"({"content_scale":0.5,
      "armature_data":[{"name":"S","version":1.0,"bone_data":[{"name":"b","x":10,"y":20,"kX":1.0,"cX":2,
        "display_data":[{"displayType":0,"name":"b.png","skin_data":[{"x":8,"y":-6,"kY":0.25}]}]}]}],
      "animation_data":[{"name":"S","mov_data":[{"name":"m","mov_bone_data":[{"name":"b","frame_data":[{"x":4,"y":2}]}]}]}]})");
    BoneData* bone = armature("S")->getBoneData("b");
    EXPECT_FLOAT_EQ(bone->x, 5);
    EXPECT_FLOAT_EQ(bone->y, 10);
    EXPECT_FLOAT_EQ(bone->skewX, 1.0f);
    EXPECT_FLOAT_EQ(bone->scaleX, 2.0f);
    // A scale missing from the file reads as 1, so the bone keeps its size.
    EXPECT_FLOAT_EQ(bone->scaleY, 1.0f);
    auto* sprite = dynamic_cast<SpriteDisplayData*>(bone->getDisplayData(0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->displayName, "b.png");
    EXPECT_FLOAT_EQ(sprite->skinData.x, 4);
    EXPECT_FLOAT_EQ(sprite->skinData.y, -3);
    // The format's default for a skin's missing skew is 1, not 0.
    EXPECT_FLOAT_EQ(sprite->skinData.skewX, 1.0f);
    EXPECT_FLOAT_EQ(sprite->skinData.skewY, 0.25f);
    FrameData* frame = movementBone("S", "m", "b")->getFrameData(0);
    EXPECT_FLOAT_EQ(frame->x, 2);
    EXPECT_FLOAT_EQ(frame->y, 1);
}

TEST_F(ArmatureDataTest, JsonMovementScaleIsReadOnlyBesideADuration) {
    // Both movements ask for scale 2, but only the second has a duration beside it; the first
    // stays at 1.
    decode(Format::Json, R"({"armature_data":[{"name":"M","version":1.0}],"animation_data":[{"name":"M","mov_data":[
        {"name":"noDuration","sc":2},{"name":"withDuration","dr":4,"sc":2,"lp":false,"to":3,"drTW":5,"twE":2}]}]})");
    EXPECT_FLOAT_EQ(animation("M")->getMovement("noDuration")->scale, 1.0f);
    // A movement that says nothing about looping loops.
    EXPECT_TRUE(animation("M")->getMovement("noDuration")->loop);
    MovementData* movement = animation("M")->getMovement("withDuration");
    EXPECT_FLOAT_EQ(movement->scale, 2.0f);
    EXPECT_EQ(movement->duration, 4);
    EXPECT_FALSE(movement->loop);
    EXPECT_EQ(movement->durationTo, 3);
    EXPECT_EQ(movement->durationTween, 5);
    EXPECT_EQ(movement->tweenEasing, 2);
    // Names are listed in the order of the file.
    EXPECT_EQ(animation("M")->movementNames, (std::vector<std::string>{"noDuration", "withDuration"}));
}

TEST_F(ArmatureDataTest, JsonFrameFieldsAndEasingParameters) {
    // The null inside "twEP" keeps its place as 0, so the count stays 3 and the 2 behind it
    // remains the third parameter. Dropping it would shift the later values.
    decode(Format::Json, R"({"armature_data":[{"name":"F","version":1.0}],"animation_data":[{"name":"F","mov_data":[
        {"name":"m","mov_bone_data":[{"name":"b","frame_data":[
          {"fi":2,"twE":5,"dI":1,"bd_src":770,"bd_dst":1,"tweenFrame":false,"evt":"hit","twEP":[0.5,null,2]},
          {}]}]}]}]})");
    MovementBoneData* bone = movementBone("F", "m", "b");
    ASSERT_EQ(bone->frameList.size(), 2);
    FrameData* frame = bone->getFrameData(0);
    EXPECT_EQ(frame->frameIndex, 2);
    EXPECT_EQ(frame->tweenEasing, 5);
    EXPECT_EQ(frame->displayIndex, 1);
    EXPECT_EQ(frame->blendFunc, (engine::BlendFunc{770u, 1u}));
    EXPECT_FALSE(frame->isTween);
    EXPECT_EQ(frame->eventName, "hit");
    ASSERT_EQ(frame->easingParamCount, 3);
    EXPECT_FLOAT_EQ(frame->easingParams[0], 0.5f);
    EXPECT_FLOAT_EQ(frame->easingParams[1], 0.0f);
    EXPECT_FLOAT_EQ(frame->easingParams[2], 2.0f);
    FrameData* plain = bone->getFrameData(1);
    // A frame that names no blend factors gets the pair 1 and 771, and it is tweened unless the
    // file says otherwise.
    EXPECT_EQ(plain->blendFunc, (engine::BlendFunc{1u, 771u}));
    EXPECT_TRUE(plain->isTween);
    // Without a parameter list the pointer is null, so code that reads the parameters has to check
    // it first.
    EXPECT_EQ(plain->easingParams, nullptr);
}

TEST_F(ArmatureDataTest, JsonDisplaysOfEveryKind) {
    // A particle display takes its name from "plist" and ignores "name". The path is joined to the
    // folder of "anim/hero.json", giving "anim/fx/p.plist".
    decode(Format::Json, R"({"armature_data":[{"name":"D","bone_data":[{"name":"b","parent":"root","display_data":[
        {"displayType":1,"name":"Hat"},{"displayType":2,"name":"ignored","plist":"fx/p.plist"},
        {"displayType":2,"plist":"../../outside.plist"},{"displayType":7,"name":"odd"},null]}]}]})",
           "anim/hero.json");
    BoneData* bone = armature("D")->getBoneData("b");
    EXPECT_EQ(bone->parentName, "root");
    // The null entry and the unknown kind keep their places too. Frames choose a display by index,
    // so leaving one out would shift the displays behind it.
    ASSERT_EQ(bone->displayDataList.size(), 5);
    EXPECT_EQ(bone->getDisplayData(0)->displayType, CS_DISPLAY_ARMATURE);
    EXPECT_EQ(bone->getDisplayData(0)->displayName, "Hat");
    EXPECT_NE(dynamic_cast<ParticleDisplayData*>(bone->getDisplayData(1)), nullptr);
    EXPECT_EQ(bone->getDisplayData(1)->displayName, "anim/fx/p.plist");
    // A list that would leave the resource folders is not used.
    EXPECT_EQ(bone->getDisplayData(2)->displayName, "");
    EXPECT_NE(dynamic_cast<SpriteDisplayData*>(bone->getDisplayData(3)), nullptr);
    // The unknown type 7 is kept as written on a sprite record, but the name "odd" is not taken
    // over.
    EXPECT_EQ(bone->getDisplayData(3)->displayType, 7);
    EXPECT_EQ(bone->getDisplayData(3)->displayName, "");
    // A null element is a sprite display with defaults.
    EXPECT_EQ(bone->getDisplayData(4)->displayType, CS_DISPLAY_SPRITE);
}

TEST_F(ArmatureDataTest, JsonTexturesKeepFractionsAndReverseContours) {
    decode(Format::Json, R"({"texture_data":[{"name":"arm.png","width":40,"height":20,"pX":0.25,"pY":0.75,
        "contour_data":[{"vertex":[{"x":0,"y":0},{"x":1,"y":0},{"x":1,"y":1}]},{}]}]})");
    // Textures are found under the name as written, suffix included.
    TextureData* data = texture("arm.png");
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->width, 40);
    EXPECT_FLOAT_EQ(data->height, 20);
    EXPECT_FLOAT_EQ(data->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(data->pivotY, 0.75f);
    ASSERT_EQ(data->contourDataList.size(), 2);
    // The vertices were written as (0, 0), (1, 0), (1, 1) and come out last first.
    EXPECT_EQ(data->getContourData(0)->vertexList,
              (std::vector<engine::Vec2>{{1, 1}, {1, 0}, {0, 0}}));
    // A contour without vertices is still added, as an empty one.
    EXPECT_TRUE(data->getContourData(1)->vertexList.empty());
}

TEST_F(ArmatureDataTest, JsonThatIsNoObjectLoadsNothing) {
    // The cases fail at different points: no text, an unclosed object, a root that is an array or
    // a string, and a proper object whose armature list is not an array.
    for (const char* text : {"", "{", "[1,2]", "\"armature_data\"", "{\"armature_data\":{\"name\":\"X\"}}"}) {
        decode(Format::Json, text);
        EXPECT_TRUE(manager()->getArmatureDatas().empty()) << text;
    }
}

TEST_F(ArmatureDataTest, JsonWrongTypesReadAsDefaults) {
    // Values of the wrong type are not converted. The name 5 leaves the armature without a name,
    // the version "1.0" in quotes falls back to 0.1, the x of "3" reads as 0 and the null scale as
    // 1.
    decode(Format::Json, R"({"content_scale":"big","armature_data":[{"name":5,"version":"1.0",
        "bone_data":[{"name":"b","x":"3","cX":null,"display_data":"none"}]}]})");
    ArmatureData* unnamed = armature("");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_FLOAT_EQ(unnamed->dataVersion, 0.1f);
    BoneData* bone = unnamed->getBoneData("b");
    EXPECT_FLOAT_EQ(bone->x, 0);
    EXPECT_FLOAT_EQ(bone->scaleX, 1);
    // Text in place of the display list counts as no displays, and the bone itself is still
    // loaded.
    EXPECT_TRUE(bone->displayDataList.empty());
}

} // namespace
} // namespace armaturetest
} // namespace editor
