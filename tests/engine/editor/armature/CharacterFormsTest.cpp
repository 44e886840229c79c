/*
 * Decodes one generated character from JSON, XML, a binary tree and a compressed binary tree, and
 * checks that the records agree. The forms use the same names in a process-wide manager, so load
 * decodes one form, retains its records and empties the manager before the next form comes in. The
 * records live on in Loaded until the test body ends. JSON is the reference: compare holds the
 * binary forms to the same values and XML to looser rules.
 */
#include "tests/engine/editor/armature/ArmatureTestSupport.h"
#include "tools/armature/ArmatureWriter.h"

#include <cmath>

namespace editor {
namespace armaturetest {
namespace {

// Slack for values that went through the XML conversions, and for the whole-turn angle check in
// every form.
constexpr float kFormsTolerance = 2e-3f;

// The records one form of the character gave, held past its unloading.
struct Loaded {
    ArmatureData* armature = nullptr;
    AnimationData* animation = nullptr;
    // Kept in the order of characterParts, which lets compare pair textures by index.
    std::vector<TextureData*> textures;

    ~Loaded() {
        for (engine::Ref* record : std::vector<engine::Ref*>{armature, animation}) {
            if (record) record->release();
        }
        for (TextureData* texture : textures) texture->release();
    }
};

class CharacterFormsTest : public ArmatureDataTest {
protected:
    // A failed ASSERT in here ends only this method, not the calling test, which is why the
    // comparing test looks at HasFailure afterwards.
    void load(Format format, const std::string& text, Loaded* loaded) {
        decode(format, text, "pip/character");
        loaded->armature = armature(armature_files::kArmatureName);
        loaded->animation = animation(armature_files::kArmatureName);
        ASSERT_NE(loaded->armature, nullptr);
        ASSERT_NE(loaded->animation, nullptr);
        // The references must be taken before forgetAll, which unloads the records from the
        // manager and clears the autorelease pool; without them the stored pointers could dangle.
        loaded->armature->retain();
        loaded->animation->retain();
        for (const armature_files::Part& part : armature_files::characterParts()) {
            TextureData* data = texture(part.name);
            ASSERT_NE(data, nullptr) << part.name;
            data->retain();
            loaded->textures.push_back(data);
        }
        // Empties the manager so that the next form, decoded under the same names, cannot be
        // answered with records of this one.
        forgetAll();
    }
};

// Angles equal up to whole turns.
void expectSameAngle(float a, float b, const char* what) {
    const double turn = 2.0 * 3.141592653589793;
    // fmod keeps the sign of the difference and leaves it within one turn either way; the two
    // steps below fold it to at most half a turn. For example, 6.2830 passes through fmod
    // unchanged and folds to about -0.0002, which counts as equal.
    double difference = std::fmod(double(a) - double(b), turn);
    if (difference > turn / 2) difference -= turn;
    if (difference < -turn / 2) difference += turn;
    EXPECT_NEAR(difference, 0.0, kFormsTolerance) << what << ": " << a << " vs " << b;
}

// exact: the two forms carry the same values (json and its binary tree, whose
// number texts are read to seven decimals); otherwise the XML conversions
// apply (see each field).
void compare(const Loaded& expected, const Loaded& actual, bool exact) {
    const float tolerance = exact ? 1e-6f : kFormsTolerance;
    // Equal sizes, together with finding each expected name below, prove that both maps hold the
    // same bones, although only the expected one is walked. The same pattern serves the movement
    // bones.
    ASSERT_EQ(actual.armature->boneDataMap.size(), expected.armature->boneDataMap.size());
    for (const auto& entry : expected.armature->boneDataMap) {
        SCOPED_TRACE(entry.first);
        const BoneData* want = entry.second;
        const BoneData* got = actual.armature->getBoneData(entry.first);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->parentName, want->parentName);
        EXPECT_EQ(got->zOrder, want->zOrder);
        ASSERT_EQ(got->displayDataList.size(), want->displayDataList.size());
        for (ssize_t i = 0; i < want->displayDataList.size(); ++i) {
            EXPECT_EQ(got->getDisplayData(int(i))->displayName, want->getDisplayData(int(i))->displayName);
            EXPECT_EQ(got->getDisplayData(int(i))->displayType, want->getDisplayData(int(i))->displayType);
        }
    }

    // Compares the order of the names as well as the names themselves.
    EXPECT_EQ(actual.animation->movementNames, expected.animation->movementNames);
    for (const std::string& name : expected.animation->movementNames) {
        SCOPED_TRACE(name);
        const MovementData* want = expected.animation->getMovement(name);
        const MovementData* got = actual.animation->getMovement(name);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->duration, want->duration);
        EXPECT_EQ(got->durationTo, want->durationTo);
        EXPECT_EQ(got->durationTween, want->durationTween);
        EXPECT_EQ(got->loop, want->loop);
        EXPECT_EQ(got->tweenEasing, want->tweenEasing);
        ASSERT_EQ(got->movementBoneDataMap.size(), want->movementBoneDataMap.size());
        for (const auto& entry : want->movementBoneDataMap) {
            SCOPED_TRACE(entry.first);
            const MovementBoneData* wantBone = entry.second;
            const MovementBoneData* gotBone = got->getMovementBoneData(entry.first);
            ASSERT_NE(gotBone, nullptr);
            EXPECT_NEAR(gotBone->delay, wantBone->delay, 1e-6f);
            // The XML form closes every bone with a copy of its last frame at
            // the movement's end; its frames carry their own durations.
            const ssize_t count = wantBone->frameList.size();
            // Fatal, since the frames are then paired by index. A bone with 3 frames in JSON must
            // have 3 in a binary form and 4 in XML.
            ASSERT_EQ(gotBone->frameList.size(), exact ? count : count + 1);
            if (!exact) {
                EXPECT_EQ(gotBone->frameList.back()->frameIndex, want->duration);
            }
            // Runs over the expected frames only, so the extra XML frame is checked by its index
            // above and not field by field.
            for (ssize_t i = 0; i < count; ++i) {
                SCOPED_TRACE(i);
                const FrameData* w = wantBone->getFrameData(int(i));
                const FrameData* g = gotBone->getFrameData(int(i));
                EXPECT_EQ(g->frameIndex, w->frameIndex);
                EXPECT_NEAR(g->x, w->x, tolerance);
                EXPECT_NEAR(g->y, w->y, tolerance);
                // Compared up to whole turns, because the XML form may give the same rotation with
                // a different number of turns.
                expectSameAngle(g->skewX, w->skewX, "skewX");
                expectSameAngle(g->skewY, w->skewY, "skewY");
                EXPECT_NEAR(g->scaleX, w->scaleX, tolerance);
                EXPECT_NEAR(g->scaleY, w->scaleY, tolerance);
                EXPECT_EQ(g->zOrder, w->zOrder);
                EXPECT_EQ(g->displayIndex, w->displayIndex);
                EXPECT_EQ(g->tweenEasing, w->tweenEasing);
                EXPECT_EQ(g->isTween, w->isTween);
                EXPECT_EQ(g->eventName, w->eventName);
                EXPECT_EQ(g->hasColor, w->hasColor);
                EXPECT_EQ(g->a, w->a);
                EXPECT_EQ(g->blendFunc, w->blendFunc);
                // Only forms with the same values must also agree on frame durations and on the
                // skew itself, so a whole turn of difference in skewX fails here even though it
                // passed above.
                if (exact) {
                    EXPECT_EQ(g->duration, w->duration);
                    EXPECT_NEAR(g->skewX, w->skewX, tolerance);
                }
            }
        }
    }

    ASSERT_EQ(actual.textures.size(), expected.textures.size());
    for (size_t i = 0; i < expected.textures.size(); ++i) {
        const TextureData* want = expected.textures[i];
        const TextureData* got = actual.textures[i];
        SCOPED_TRACE(want->name);
        EXPECT_NEAR(got->pivotX, want->pivotX, 1e-5f);
        EXPECT_NEAR(got->pivotY, want->pivotY, 1e-5f);
        // The XML form gives a region's size only to place its pivot.
        EXPECT_FLOAT_EQ(got->width, exact ? want->width : 0.0f);
        ASSERT_EQ(got->contourDataList.size(), want->contourDataList.size());
        // Contours are compared vertex by vertex with no tolerance, in XML too, and in the same
        // order.
        for (ssize_t c = 0; c < want->contourDataList.size(); ++c) {
            EXPECT_EQ(got->getContourData(int(c))->vertexList, want->getContourData(int(c))->vertexList);
        }
    }
}

TEST_F(CharacterFormsTest, TheGeneratorsCharacterReadsTheSameFromEveryForm) {
    const std::vector<uint8_t> binary = armature_files::characterBinary(false);
    const std::vector<uint8_t> compressed = armature_files::characterBinary(false, true);
    Loaded json, xml, tree, packed;
    load(Format::Json, armature_files::characterJson(false), &json);
    load(Format::Xml, armature_files::characterXml(), &xml);
    load(Format::Binary, std::string(binary.begin(), binary.end()), &tree);
    load(Format::Binary, std::string(compressed.begin(), compressed.end()), &packed);
    // Stops before the comparisons if a load failed, since its Loaded may still hold null pointers
    // or too few textures.
    ASSERT_FALSE(HasFailure());

    // Fixed facts about the reference. Without them, four forms that all came out empty would
    // still agree with each other.
    EXPECT_EQ(json.armature->boneDataMap.size(), 20);
    EXPECT_EQ(json.animation->movementNames, (std::vector<std::string>{"walk", "wave", "idle"}));
    EXPECT_FLOAT_EQ(json.armature->dataVersion, 1.1f);
    EXPECT_FLOAT_EQ(tree.armature->dataVersion, 1.1f);
    {
        SCOPED_TRACE("binary");
        // JSON is passed as the expected side each time, so a failure names what the other form
        // got wrong.
        compare(json, tree, true);
    }
    {
        SCOPED_TRACE("compressed binary");
        compare(json, packed, true);
    }
    {
        SCOPED_TRACE("xml");
        compare(json, xml, false);
    }
}

// Gathers the events from every frame of every bone as movement:event. The full list is compared,
// so an event that is missing, or that turns up on a second bone, fails the test.
TEST_F(CharacterFormsTest, TheCharactersMovementsCarryFrameEvents) {
    Loaded json;
    load(Format::Json, armature_files::characterJson(false), &json);
    std::vector<std::string> events;
    for (const std::string& name : json.animation->movementNames) {
        for (const auto& bone : json.animation->getMovement(name)->movementBoneDataMap) {
            for (const FrameData* frame : bone.second->frameList) {
                if (!frame->eventName.empty()) events.push_back(name + ":" + frame->eventName);
            }
        }
    }
    // Sorted so that the result does not depend on the order in which the bone map is walked; this
    // also puts idle ahead of walk, unlike movementNames.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"idle:blink", "walk:step_left", "walk:step_right", "wave:wave"}));
    // load adds one texture per part, so this also fixes the number of parts at 14.
    ASSERT_EQ(json.textures.size(), 14u);
}

} // namespace
} // namespace armaturetest
} // namespace editor
