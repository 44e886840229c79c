/*
 * Feeds hand-written node trees to the binary decoder and checks the records that come out. Each
 * test writes a tree as JSON text, binaryOf turns it into bytes, decode runs them through the
 * reader, and the lookups fetch the result from the process-wide data manager. The order of
 * members in these texts matters, because parts of a node are found by position. Tests that loop
 * over cases reuse one record name, so they unload after each case.
 */
#include "tests/engine/editor/armature/ArmatureTestSupport.h"
#include "tools/editor_files/EditorFileWriter.h"

namespace editor {
namespace armaturetest {
namespace {

// Slack for the skew that has a whole turn subtracted in float arithmetic.
constexpr float kBinaryTolerance = 1e-4f;

// The binary tree of a JSON text (members keep their order: some nodes are
// read by position).
std::string binaryOf(const std::string& json) {
    const std::vector<uint8_t> bytes = editor_files::binaryJsonFromText(json, false);
    // Non-fatal, since gtest's ASSERT macros need a function returning void; after a failure the
    // empty string still goes to the decoder.
    EXPECT_FALSE(bytes.empty()) << json;
    // Built from the iterator range because the bytes may include zeros, which would end a C
    // string early.
    return std::string(bytes.begin(), bytes.end());
}

// An armature node: its first child is not read, then version, name and bones.
std::string armatureNode(const std::string& name, const std::string& version, const std::string& bones) {
    // The pieces go in unescaped: version and name are quoted here, while bones must already be
    // comma-separated objects, or empty for none.
    return R"({"kind":"armature","version":")" + version + R"(","name":")" + name + R"(","bone_data":[)" + bones +
           "]}";
}

TEST_F(ArmatureDataTest, BinaryContentScaleAppliesOnlyToRecordsAfterIt) {
    decode(Format::Binary,
           binaryOf(R"({"armature_data":[)" + armatureNode("Before", "1.0", R"({"name":"b","x":"10","y":"4"})") +
                    R"(],"content_scale":"0.5","texture_data":[{"name":"t"}],"animation_data":[{"name":"After","mov_data":[
                      {"name":"m","mov_bone_data":[{"name":"b","frame_data":[{"x":"10","y":"4"}]}]}]}]})"));
    BoneData* bone = armature("Before")->getBoneData("b");
    EXPECT_FLOAT_EQ(bone->x, 10);
    EXPECT_FLOAT_EQ(bone->y, 4);
    FrameData* frame = movementBone("After", "m", "b")->getFrameData(0);
    EXPECT_FLOAT_EQ(frame->x, 5);
    EXPECT_FLOAT_EQ(frame->y, 2);
}

// Of the lp texts given, 1 loops while true and 0 do not, and a missing lp falls back to looping.
TEST_F(ArmatureDataTest, BinaryLoopIsOnlyForOne) {
    decode(Format::Binary, binaryOf(R"({"armature_data":[)" + armatureNode("L", "1.0", "") +
                                    R"(],"animation_data":[{"name":"L","mov_data":[
        {"name":"one","lp":"1","dr":"12","to":"3","drTW":"4","twE":"2","sc":"1.5"},{"name":"true","lp":"true"},
        {"name":"zero","lp":"0"},{"name":"absent"}]}]})"));
    AnimationData* data = animation("L");
    EXPECT_TRUE(data->getMovement("one")->loop);
    EXPECT_FALSE(data->getMovement("true")->loop);
    EXPECT_FALSE(data->getMovement("zero")->loop);
    EXPECT_TRUE(data->getMovement("absent")->loop);
    MovementData* one = data->getMovement("one");
    EXPECT_EQ(one->duration, 12);
    EXPECT_EQ(one->durationTo, 3);
    EXPECT_EQ(one->durationTween, 4);
    EXPECT_EQ(one->tweenEasing, 2);
    EXPECT_FLOAT_EQ(one->scale, 1.5f);
}

// The version stands on the armature node, yet it changes how the animation's frames are read. At
// 0.2 the fi values 7 and 8 are ignored and indexes add up the durations: 0, then 0 + 2 = 2, with
// a closing frame at 2 + 3 = 5. At 0.5 and 1.0 the indexes stay 7 and 8 and no frame is added.
TEST_F(ArmatureDataTest, BinaryVersionsBelowPointThreeGetRunningIndexesAndAClosingFrame) {
    struct Case {
        const char* version;
        std::vector<int> indexes;
        bool unwrapped;
    };
    const Case cases[] = {{"0.2", {0, 2, 5}, true}, {"0.5", {7, 8}, true}, {"1.0", {7, 8}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        decode(Format::Binary, binaryOf(R"({"armature_data":[)" + armatureNode("V", c.version, "") +
                                        R"(],"animation_data":[{"name":"V","mov_data":[{"name":"m","mov_bone_data":[
            {"name":"b","dl":"0.25","frame_data":[{"dr":"2","fi":"7","kX":"3"},{"dr":"3","fi":"8","kX":"-3","twE":"1","dI":"2",
              "bd_src":"770","bd_dst":"1","tweenFrame":"0","evt":"go","twEP":["0.5","1","1.5"]}]}]}]}]})"));
        MovementBoneData* bone = movementBone("V", "m", "b");
        ASSERT_NE(bone, nullptr);
        EXPECT_FLOAT_EQ(bone->delay, 0.25f);
        // Fatal, because the loop and the lookups below index into this list.
        ASSERT_EQ(bone->frameList.size(), ssize_t(c.indexes.size()));
        for (size_t i = 0; i < c.indexes.size(); ++i) {
            EXPECT_EQ(bone->getFrameData(int(i))->frameIndex, c.indexes[i]);
        }
        // From 3 to -3 is a step of 6, more than half a turn. At 0.2 and 0.5 the first frame is
        // therefore shifted to 3 - 6.2831855, about -3.283, which leaves a step of only 0.283; at
        // 1.0 the file's value stays.
        EXPECT_NEAR(bone->getFrameData(0)->skewX, c.unwrapped ? 3 - 6.2831855f : 3.0f, kBinaryTolerance);
        FrameData* second = bone->getFrameData(1);
        EXPECT_EQ(second->tweenEasing, 1);
        EXPECT_EQ(second->displayIndex, 2);
        EXPECT_EQ(second->blendFunc, (engine::BlendFunc{770u, 1u}));
        EXPECT_FALSE(second->isTween);
        EXPECT_EQ(second->eventName, "go");
        ASSERT_EQ(second->easingParamCount, 3);
        EXPECT_FLOAT_EQ(second->easingParams[2], 1.5f);
        if (c.indexes.size() == 3) {
            EXPECT_FLOAT_EQ(bone->duration, 5);
            // The closing frame is a record of its own that repeats the last frame's duration, not
            // the same pointer listed twice.
            EXPECT_NE(bone->getFrameData(2), second);
            EXPECT_EQ(bone->getFrameData(2)->duration, 3);
        }
        // The cases share the name V, so this keeps the next lookup from finding this case's bone.
        forgetAll();
    }
}

// Version 1.1 finds the colour by name, 1.0 by its place as first child, so a 1.0 node with the
// colour further back has none. When only one channel is given, hasColor is still set but the
// values stay at 255, even the one that was given.
TEST_F(ArmatureDataTest, BinaryColourByVersion) {
    struct Case {
        const char* version;
        const char* bone;
        bool hasColor;
        int a, r;
    };
    const Case cases[] = {
        {"1.1", R"({"name":"b","color":{"a":"10","r":"20","g":"30","b":"40"}})", true, 10, 20},
        {"1.1", R"({"name":"b","color":{"a":"10"}})", true, 255, 255},
        {"1.0", R"({"name":"b","color":{"a":"10","r":"20","g":"30","b":"40"}})", false, 255, 255},
        // Older files keep the colour as the node's first child.
        {"1.0", R"({"c":{"a":"10","r":"20","g":"30","b":"40"},"name":"b"})", true, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bone);
        decode(Format::Binary, binaryOf(R"({"armature_data":[)" + armatureNode("C", c.version, c.bone) + "]}"));
        BoneData* bone = armature("C")->getBoneData("b");
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->hasColor, c.hasColor);
        EXPECT_EQ(bone->a, c.a);
        EXPECT_EQ(bone->r, c.r);
        forgetAll();
    }
}

// A display needs its name first and displayType second. Type 9 is kept with its number but gets
// no name, and since the swapped entry is dropped, it moves up from index 4 to 3.
TEST_F(ArmatureDataTest, BinaryDisplaysAreReadByPosition) {
    decode(Format::Binary,
           binaryOf(R"({"armature_data":[)" +
                    armatureNode("D", "1.0",
                                 R"({"name":"b","parent":"root","display_data":[
                          {"name":"arm.png","displayType":"0","skin_data":[{"x":"3","y":"4","kX":"0.5"}]},
                          {"name":"Hat","displayType":"1"},
                          {"name":"p","displayType":"2","plist":"fx/p.plist"},
                          {"displayType":"0","name":"swapped"},
                          {"name":"odd","displayType":"9"}]})") +
                    R"(],"content_scale":"1"})"),
           "anim/hero.esb");
    BoneData* bone = armature("D")->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->parentName, "root");
    // The display whose second child is not its type is dropped.
    ASSERT_EQ(bone->displayDataList.size(), 4);
    auto* sprite = dynamic_cast<SpriteDisplayData*>(bone->getDisplayData(0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->displayName, "arm.png");
    EXPECT_FLOAT_EQ(sprite->skinData.x, 3);
    EXPECT_FLOAT_EQ(sprite->skinData.y, 4);
    EXPECT_FLOAT_EQ(sprite->skinData.skewX, 0.5f);
    // The skin node gives neither skewY nor scaleX, so these two are the defaults.
    EXPECT_FLOAT_EQ(sprite->skinData.skewY, 0.0f);
    EXPECT_FLOAT_EQ(sprite->skinData.scaleX, 1.0f);
    EXPECT_EQ(bone->getDisplayData(1)->displayType, CS_DISPLAY_ARMATURE);
    EXPECT_EQ(bone->getDisplayData(2)->displayType, CS_DISPLAY_PARTICLE);
    // A particle is named by its plist behind the folder of the decoded file: anim/hero.esb gives
    // anim/, then fx/p.plist.
    EXPECT_EQ(bone->getDisplayData(2)->displayName, "anim/fx/p.plist");
    EXPECT_EQ(bone->getDisplayData(3)->displayType, 9);
    EXPECT_EQ(bone->getDisplayData(3)->displayName, "");
}

// Vertices come out in reverse file order. pY is left out, so pivotY shows its default of 0.5, and
// the empty contour node still yields a record, which keeps contour positions in step with the
// file.
TEST_F(ArmatureDataTest, BinaryTexturesAndReversedContours) {
    decode(Format::Binary, binaryOf(R"({"texture_data":[{"name":"arm.png","width":"40","height":"20","pX":"0.25",
        "contour_data":[{"other":[],"vertex":[{"x":"0","y":"0"},{"x":"2","y":"0"},{"x":"2","y":"2"}]},{}]}]})"));
    TextureData* data = texture("arm.png");
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->width, 40);
    EXPECT_FLOAT_EQ(data->height, 20);
    EXPECT_FLOAT_EQ(data->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(data->pivotY, 0.5f);
    ASSERT_EQ(data->contourDataList.size(), 2);
    EXPECT_EQ(data->getContourData(0)->vertexList, (std::vector<engine::Vec2>{{2, 2}, {2, 0}, {0, 0}}));
    EXPECT_TRUE(data->getContourData(1)->vertexList.empty());
}

// Tries an array root, five bytes of plain text, no bytes, and a valid tree cut to half its
// length. Nothing is unloaded in between, so the one check at the end would show an armature left
// by any of them.
TEST_F(ArmatureDataTest, BinaryWithoutAnObjectRootOrHeaderLoadsNothing) {
    decode(Format::Binary, binaryOf("[1, 2]"));
    decode(Format::Binary, std::string("short"));
    decode(Format::Binary, std::string());
    std::string damaged = binaryOf(R"({"armature_data":[)" + armatureNode("X", "1.0", "") + "]}");
    damaged.resize(damaged.size() / 2);
    decode(Format::Binary, damaged);
    EXPECT_TRUE(manager()->getArmatureDatas().empty());
}

} // namespace
} // namespace armaturetest
} // namespace editor
