// The kit's skeletons (assets/art/characters/) loaded through the character
// classes: every name the classes and the tips play or show is there, the
// animations that play together keep to their own bones, every animation
// moves, and what the classes draw reads back as it should. A character
// sheet is written beside the test program for people to look at.

#include "engine/skeleton/runtime/Attachments.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/text/Label.h"
#include "game/levels/characters/CharacterLayer.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/characters/Quill.h"
#include "tests/game/levels/CharacterTestSupport.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

const std::string kBundle = GAME_BUNDLE_DIR;

// Looks in the skeleton's data, whatever is playing, and gives null for an unknown name. keyed()
// dereferences its argument, so a name handed on to it must exist.
skAnimation* findAnimation(SkeletonCharacter* character, const std::string& name) {
    return skSkeletonData_findAnimation(character->getSkeletonAnimation()->getSkeleton()->data, name.c_str());
}

// The bones, or the slots, an animation keys.
std::set<int> keyed(const skAnimation* animation, std::initializer_list<skTimelineType> types) {
    // A timeline's target is a bone index or a slot index depending on its type. The types passed
    // in one call must be of one kind, or two separate numberings would be mixed in one set.
    std::set<int> targets;
    for (const skTimeline& timeline : animation->timelines) {
        if (std::find(types.begin(), types.end(), timeline.type) != types.end()) targets.insert(timeline.target);
    }
    return targets;
}

std::set<int> keyedBones(const skAnimation* animation) {
    return keyed(animation, {SK_TIMELINE_ROTATE, SK_TIMELINE_TRANSLATE, SK_TIMELINE_SCALE});
}

std::set<int> keyedSlots(const skAnimation* animation) {
    return keyed(animation, {SK_TIMELINE_ATTACHMENT, SK_TIMELINE_COLOR, SK_TIMELINE_DARK});
}

// A missing slot gives a negative index, so check the result before using it as a subscript.
int slotIndex(SkeletonCharacter* character, const char* slot) {
    return skSkeletonData_findSlotIndex(character->getSkeletonAnimation()->getSkeleton()->data, slot);
}

} // namespace

class CharacterKit : public charactertest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        start("pad");
        // Points file lookups at the game's own bundle and drops the search paths, so the tests
        // load the kit itself.
        engine::FileUtils::setResourceRootPath(kBundle);
        engine::FileUtils::getInstance()->setSearchPaths({});
    }

    // Uses EXPECT, because a fatal assertion cannot be used in a function that returns a value.
    // The tests therefore follow their loads with ASSERT_FALSE(HasFailure()) before they touch a
    // skeleton.
    template <class T> T* loaded(T* character) {
        EXPECT_TRUE(character->loadCharacter()) << character->getCharacterName();
        return character;
    }

    // The character posed by one animation at a time, nothing else playing.
    static void pose(SkeletonCharacter* character, const skAnimation* animation, float time) {
        // The order matters. Clearing the tracks keeps a later frame from moving the pose on, and
        // the setup pose wipes what the last animation left. It also resets the slots, so the
        // character's own attachments go back on after it. The animation comes next, and the world
        // transforms last, since drawing and attachmentBox() read them. A null animation gives the
        // setup pose with the character's attachments.
        skeleton::SkeletonAnimation* node = character->getSkeletonAnimation();
        node->clearTracks();
        node->setToSetupPose();
        character->applyAttachmentOverrides();
        if (animation) skAnimation_apply(animation, node->getSkeleton(), time);
        node->updateWorldTransform();
    }

    // Draws a frame and keeps its pixels.
    std::vector<uint8_t> drawn() {
        // The frame must be drawn before it is read back. The pixels are returned as a copy, so
        // later frames leave them alone and two results can be compared.
        frame();
        readFrame();
        return lastFrame();
    }

    // Pixels whose colour moved by more than 24 in all. The loop walks raw
    // pointers: test files compile unoptimised, where a vector's subscript
    // is a call, and a frame holds millions of bytes.
    static int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int count = 0;
        // Rounds down to whole pixels of four bytes, so that the pointer lands exactly on end:
        // 4098 bytes become 4096. Buffers of unequal size are compared over the shorter one.
        const size_t size = std::min(a.size(), b.size()) / 4 * 4;
        const uint8_t* p = a.data();
        const uint8_t* q = b.data();
        for (const uint8_t* end = p + size; p != end; p += 4, q += 4) {
            // Adds up the three colour channels and ignores alpha. A change of 8 in each makes 24
            // and does not count; 25 does.
            count += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
        }
        return count;
    }

    // The design-space rectangle of the attachment a slot shows, or an empty one.
    static engine::Rect attachmentBox(SkeletonCharacter* character, const char* slotName) {
        skeleton::SkeletonAnimation* node = character->getSkeletonAnimation();
        const skSkeleton* skeleton = node->getSkeleton();
        const int index = skSkeletonData_findSlotIndex(skeleton->data, slotName);
        if (index < 0) return engine::Rect();
        const skSlot* slot = skeleton->slots[static_cast<size_t>(index)];
        // An unknown slot, an empty one and an attachment that is not a region all give the empty
        // rectangle, so callers check the width when they must tell these from a real box.
        if (!slot->attachment || slot->attachment->type != SK_ATTACHMENT_REGION) return engine::Rect();
        // Four corners as x, y pairs, written from index 0 with a step of 2.
        float vertices[8];
        skRegionAttachment_computeWorldVertices(static_cast<const skRegionAttachment*>(slot->attachment), slot->bone,
                                                vertices, 0, 2);
        // The start values lie far outside the design space, so the first corner replaces them.
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (int i = 0; i < 4; ++i) {
            // Takes each corner through the node's own position, scale and flip. A rotated
            // attachment gets the upright rectangle around its four corners.
            const engine::Vec2 p = node->convertToWorldSpace(engine::Vec2(vertices[2 * i], vertices[2 * i + 1]));
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        return engine::Rect(minX, minY, maxX - minX, maxY - minY);
    }

    // The frame pixel of a design point: column and row from the top.
    std::pair<int, int> pixelOf(const engine::Vec2& point) const {
        const engine::Rect& port = view->getViewPortRect();
        const int height = view->getPlatformView()->getHeight();
        // Design y grows upwards and rows count downwards, hence the flip. With a scale of 2, no
        // viewport offset and a height of 100, y = 10 lies 20 pixels up and becomes row 79.
        return {static_cast<int>(point.x * view->getScaleX() + port.origin.x),
                height - 1 - static_cast<int>(point.y * view->getScaleY() + port.origin.y)};
    }
};

TEST_F(CharacterKit, EveryNameTheClassesAndTheTipsUseIsInTheSkeletons) {
    std::vector<std::string> logLines;
    // The lambda captures nothing, so it can serve as a plain function pointer; the vector reaches
    // it through the target argument.
    engine::setLogSink(&logLines, [](void* target, const char* line) {
        static_cast<std::vector<std::string>*>(target)->push_back(line);
    });
    Quill* quill = loaded(owned(Quill::create()));
    Bat* bat = loaded(owned(Bat::create("5", 0.5f)));
    Gesture* gesture = loaded(owned(Gesture::create()));
    Lightning* lightning = loaded(owned(Lightning::create()));
    ASSERT_FALSE(HasFailure());

    std::vector<std::string> quillAnimations = {"idle_breathing", "idle_waiting_thinking", "dab6", "eating_candy",
                                                "jump",           "run_cycle4",            "running2",
                                                // what the player plays in the main editions
                                                "run_cycle_e4"};
    // Blinks exist for expressions 0 to 5, while the attachments checked further down run from 0
    // to 6.
    for (int expression = 0; expression <= 5; ++expression) {
        quillAnimations.push_back(Quill::getBlinkingAnimation(expression));
    }
    for (const std::string& name : quillAnimations) EXPECT_NE(findAnimation(quill, name), nullptr) << name;
    // These twelve numbers are the range the bat's animations cover; the character sheet below
    // limits larger numbers to 11 for this reason.
    for (int n = 0; n <= 11; ++n) {
        EXPECT_NE(findAnimation(bat, "up_down_" + std::to_string(n)), nullptr) << n;
        EXPECT_NE(findAnimation(bat, "fast_flapping_" + std::to_string(n)), nullptr) << n;
    }
    // The gesture's names are the tips'.
    for (const char* name : {"tap", "drag_start_3", "drag_end_3", "slice"}) {
        EXPECT_NE(findAnimation(gesture, name), nullptr) << name;
    }
    EXPECT_NE(findAnimation(lightning, "strike"), nullptr);

    const skSkeleton* skeleton = quill->getSkeletonAnimation()->getSkeleton();
    const int expressions = slotIndex(quill, "expressions");
    ASSERT_GE(expressions, 0);
    // The expression has to hang on the face bone to follow the head's movement.
    EXPECT_EQ(skeleton->data->slots[static_cast<size_t>(expressions)]->boneData->name, "face");
    for (int expression = 0; expression <= 6; ++expression) {
        EXPECT_NE(skSkeleton_getAttachmentForSlotName(skeleton, "expressions", Quill::getExpressionName(expression)),
                  nullptr)
            << expression;
    }
    EXPECT_NE(skSkeleton_getAttachmentForSlotName(skeleton, "water_tank", "water_tank"), nullptr);
    // Anything logged while loading or looking up counts as a failure, and each line is reported
    // separately.
    for (const std::string& line : logLines) ADD_FAILURE() << line;
    // The sink points at a local vector, so it is removed before that vector goes out of scope.
    engine::clearLogSink(&logLines);
}

TEST_F(CharacterKit, AnimationsThatPlayTogetherKeepToTheirOwnBonesAndBlinksKeyOnlyTheLids) {
    Quill* quill = loaded(owned(Quill::create()));
    Bat* bat = loaded(owned(Bat::create("5", 0.5f)));
    ASSERT_FALSE(HasFailure());
    const std::set<int> breathing = keyedBones(findAnimation(quill, "idle_breathing"));
    const int lids = slotIndex(quill, "eyelids");
    for (int expression = 0; expression <= 5; ++expression) {
        const skAnimation* blink = findAnimation(quill, Quill::getBlinkingAnimation(expression));
        ASSERT_NE(blink, nullptr);
        // A blink that keys no bone cannot disturb the breathing or any other movement played with
        // it.
        EXPECT_TRUE(keyedBones(blink).empty()) << blink->name;
        // Comparing whole sets means a blink must key the lids and no other slot.
        EXPECT_EQ(keyedSlots(blink), std::set<int>{lids}) << blink->name;
        // A blink that keyed this slot could swap the chosen expression for another.
        EXPECT_EQ(keyedSlots(blink).count(slotIndex(quill, "expressions")), 0u) << blink->name;
    }
    // Shows that breathing does move bones, so that keeping the blinks off them means something.
    EXPECT_FALSE(breathing.empty());
    for (int n = 0; n <= 11; ++n) {
        // The two animations are compared number by number, as a bat's bob and flap of the same
        // number go together.
        const std::set<int> bob = keyedBones(findAnimation(bat, "up_down_" + std::to_string(n)));
        const std::set<int> flap = keyedBones(findAnimation(bat, "fast_flapping_" + std::to_string(n)));
        std::vector<int> shared;
        // The algorithm needs sorted input, which std::set gives by its order of iteration. Any
        // bone left in shared would be pulled by both animations at once.
        std::set_intersection(bob.begin(), bob.end(), flap.begin(), flap.end(), std::back_inserter(shared));
        EXPECT_TRUE(shared.empty()) << n;
    }
}

TEST_F(CharacterKit, OneShotAnimationsEndWithinASecondAndAHalf) {
    Gesture* gesture = loaded(owned(Gesture::create()));
    Lightning* lightning = loaded(owned(Lightning::create()));
    ASSERT_FALSE(HasFailure());
    const std::pair<SkeletonCharacter*, const char*> cases[] = {
        {lightning, "strike"}, {gesture, "tap"}, {gesture, "drag_start_3"}, {gesture, "drag_end_3"},
        {gesture, "slice"}};
    for (const auto& [character, name] : cases) {
        const skAnimation* animation = findAnimation(character, name);
        ASSERT_NE(animation, nullptr) << name;
        EXPECT_GT(animation->duration, 0) << name;
        // The upper limit is what lets the strike below be stepped for a fixed time.
        EXPECT_LE(animation->duration, 1.5f) << name;
    }
    // Played as the callers play them, each completes once and stays put.
    lightning->addToParent(scene, 1);
    // Keeps the strike usable for the visibility check, even if the scene lets go of it when the
    // animation completes.
    lightning->retain();
    lightning->playSingleAnimation("strike", false);
    // -1 means no track loops this animation, as expected after passing false.
    EXPECT_EQ(lightning->getLoopingTrack("strike"), -1);
    // 95 frames at 60 a second are about 1.58 s, just past the longest duration allowed above, so
    // the strike is over by the end.
    for (int i = 0; i < 95; ++i) step(1.0f / 60);
    EXPECT_FALSE(lightning->isVisible());
    lightning->release();
}

TEST_F(CharacterKit, TheBatsBellyIsAtItsOriginAndQuillsBoxIsItsFigure) {
    Bat* bat = loaded(owned(Bat::create("5", 0.5f)));
    Quill* quill = loaded(owned(Quill::create()));
    ASSERT_FALSE(HasFailure());
    const engine::Rect belly = attachmentBox(bat, "body");
    // Rules out the empty rectangle, whose middle at zero would pass the checks below without any
    // belly.
    ASSERT_GT(belly.size.width, 0);
    // The bat has not been placed, so its origin is at zero. The tolerance grows with the art: a
    // belly 80 wide may be off by 10 sideways, and one 80 high by 20 upwards or downwards.
    EXPECT_NEAR(belly.getMidX(), 0, belly.size.width / 8);
    EXPECT_NEAR(belly.getMidY(), 0, belly.size.height / 4);

    // Quill's box: from its feet (at the origin) to the top of its tuft,
    // centred on it, holding its body and face and nothing beyond them.
    pose(quill, nullptr, 0);
    const engine::Rect box = quill->getSkeletonAnimation()->getBoundingBox();
    const engine::Rect body = attachmentBox(quill, "body");
    const engine::Rect face = attachmentBox(quill, "expressions");
    EXPECT_NEAR(box.getMidX(), 0, box.size.width / 10);
    EXPECT_NEAR(box.getMinY(), 0, box.size.height / 10);
    EXPECT_TRUE(box.containsPoint(engine::Vec2(face.getMidX(), face.getMidY())));
    // Leaves room for the tuft and limbs but not for stray parts: with a body 100 wide, the box
    // may be at most 160.
    EXPECT_LE(box.size.width, body.size.width * 1.6f);
    EXPECT_LE(box.size.height, body.size.height * 1.6f);
}

TEST_F(CharacterKit, EveryAnimationChangesThePixelsBetweenItsStartMiddleAndEnd) {
    Quill* quill = loaded(owned(Quill::create()));
    Bat* bat = loaded(owned(Bat::create("", 0.5f)));
    Gesture* gesture = loaded(owned(Gesture::create()));
    Lightning* lightning = loaded(owned(Lightning::create()));
    ASSERT_FALSE(HasFailure());
    const engine::Size window = director->getWinSize();
    for (SkeletonCharacter* character : std::vector<SkeletonCharacter*>{quill, bat, gesture, lightning}) {
        // With the four characters taken off the scene first, a change in pixels can come only
        // from the one being tested.
        for (SkeletonCharacter* other : std::vector<SkeletonCharacter*>{quill, bat, gesture, lightning}) {
            other->getNode()->removeFromParent();
        }
        character->addToParent(scene, 1);
        character->setPosition(engine::Vec2(window.width / 2, window.height / 3));
        // Doubled in size, small movements cover more pixels and clear the threshold below.
        character->getSkeletonNode()->setScale(2);
        // Goes through the skeleton's own list, so an animation added to the kit is tested without
        // being named here.
        for (const skAnimation* animation : character->getSkeletonAnimation()->getSkeleton()->data->animations) {
            SCOPED_TRACE(character->getCharacterName() + " " + animation->name);
            std::vector<std::vector<uint8_t>> frames;
            for (float at : {0.0f, 0.5f, 1.0f}) {
                pose(character, animation, animation->duration * at);
                frames.push_back(drawn());
            }
            // A cycle may end on the picture it began with, and a movement may pass its starting
            // pose halfway. Taking the largest of the three differences accepts both, and fails
            // only when no pair differs enough.
            const int most = std::max({differing(frames[0], frames[1]), differing(frames[1], frames[2]),
                                       differing(frames[0], frames[2])});
            EXPECT_GT(most, 30);
        }
    }
}

TEST_F(CharacterKit, TwoExpressionsDifferOnlyInsideTheFace) {
    Quill* quill = loaded(owned(Quill::create()));
    ASSERT_FALSE(HasFailure());
    const engine::Size window = director->getWinSize();
    quill->addToParent(scene, 1);
    quill->setPosition(engine::Vec2(window.width / 2, window.height / 4));
    quill->applySizeType(2);
    pose(quill, nullptr, 0);
    const std::vector<uint8_t> thinking = drawn();
    const engine::Rect thinkingFace = attachmentBox(quill, "expressions");
    quill->setExpression(0);
    // setExpression() alone is not relied on for the picture: posing again resets the slots and
    // then puts the new expression on.
    pose(quill, nullptr, 0);
    const std::vector<uint8_t> angry = drawn();
    const engine::Rect angryFace = attachmentBox(quill, "expressions");
    // The two expressions may differ in size, so the allowed area is the rectangle around both.
    const float minX = std::min(angryFace.getMinX(), thinkingFace.getMinX());
    const float minY = std::min(angryFace.getMinY(), thinkingFace.getMinY());
    const engine::Rect face(minX, minY, std::max(angryFace.getMaxX(), thinkingFace.getMaxX()) - minX,
                            std::max(angryFace.getMaxY(), thinkingFace.getMaxY()) - minY);
    // The top row comes from the largest y and the bottom row from the smallest, because rows
    // count downwards.
    const auto [left, top] = pixelOf(engine::Vec2(face.getMinX(), face.getMaxY()));
    const auto [right, bottom] = pixelOf(engine::Vec2(face.getMaxX(), face.getMinY()));
    const int width = view->getPlatformView()->getWidth();
    int inside = 0, outside = 0;
    for (size_t i = 0; i + 3 < angry.size(); i += 4) {
        // Four bytes make a pixel. In a frame 100 wide, byte 1000 is pixel 250, that is column 50
        // of row 2.
        const int x = static_cast<int>(i / 4) % width;
        const int y = static_cast<int>(i / 4) / width;
        const bool differs = std::abs(angry[i] - thinking[i]) + std::abs(angry[i + 1] - thinking[i + 1]) +
                                 std::abs(angry[i + 2] - thinking[i + 2]) > 24;
        // One pixel more on each side allows for the cut to whole pixels in pixelOf() and for
        // smoothed edges.
        const bool inFace = x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1;
        (inFace ? inside : outside) += differs;
    }
    // Without this check two identical pictures would pass, as they have no difference outside the
    // face either.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(CharacterKit, ABatCarryingSevenShowsInkOverItsBelly) {
    Bat* plain = loaded(owned(Bat::create("", 0.5f)));
    Bat* seven = loaded(owned(Bat::create("7", 0.5f)));
    ASSERT_FALSE(HasFailure());
    const engine::Vec2 at(director->getWinSize().width / 2, director->getWinSize().height / 2);
    std::vector<std::vector<uint8_t>> frames;
    // Each bat is drawn alone at the same point in the same pose, so the two frames differ by the
    // number it carries.
    for (Bat* bat : {plain, seven}) {
        bat->addToParent(scene, 1);
        bat->setPosition(at);
        pose(bat, nullptr, 0);
        frames.push_back(drawn());
        bat->getNode()->removeFromParent();
    }
    // The label's box is relative to the bat, so the bat's position is added before turning its
    // corners into pixels.
    const engine::Rect label = seven->getLabel()->getBoundingBox();
    const auto [left, top] = pixelOf(at + engine::Vec2(label.getMinX(), label.getMaxY()));
    const auto [right, bottom] = pixelOf(at + engine::Vec2(label.getMaxX(), label.getMinY()));
    const int width = view->getPlatformView()->getWidth();
    int white = 0, changed = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const size_t i = (static_cast<size_t>(y) * width + x) * 4;
            const auto& a = frames[0];
            const auto& b = frames[1];
            changed += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24;
            // White needs more than 230 in each channel. It is counted apart from the changed
            // pixels, so that the number must be both visible and light.
            white += b[i] > 230 && b[i + 1] > 230 && b[i + 2] > 230;
        }
    }
    EXPECT_GT(changed, 40);
    EXPECT_GT(white, 20);
    // The belly is under the label: the bat's own colours around its middle.
    const engine::Rect belly = attachmentBox(plain, "body");
    // The plain bat has already left the scene; its box still compares with this point because the
    // node keeps its own position.
    EXPECT_TRUE(belly.containsPoint(at)) << belly.origin.x << " " << belly.size.width;
}

TEST_F(CharacterKit, AFlippedCharacterIsTheMirrorImage) {
    Quill* quill = loaded(owned(Quill::create()));
    ASSERT_FALSE(HasFailure());
    // On a whole pixel, so that columns mirror onto columns.
    const float centreX = std::round(director->getWinSize().width / 2 * view->getScaleX()) / view->getScaleX();
    quill->addToParent(scene, 1);
    quill->setPosition(engine::Vec2(centreX, director->getWinSize().height / 4));
    quill->applySizeType(2);
    quill->setExpression(2);
    pose(quill, nullptr, 0);
    const std::vector<uint8_t> plain = drawn();
    // Flipping comes before the second pose, so the picture is drawn from freshly computed
    // transforms.
    quill->setFlippedX(true);
    pose(quill, nullptr, 0);
    const std::vector<uint8_t> flipped = drawn();
    const int width = view->getPlatformView()->getWidth();
    const int height = view->getPlatformView()->getHeight();
    const int axis = pixelOf(engine::Vec2(centreX, 0)).first; // first column right of the axis
    int ink = 0, mismatched = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The axis runs between two columns. With axis at 100, column 100 mirrors onto 99 and
            // column 103 onto 96.
            const int mirrored = 2 * axis - 1 - x;
            // When the axis is not in the middle of the frame, some columns have no partner and
            // are passed over.
            if (mirrored < 0 || mirrored >= width) continue;
            const size_t i = (static_cast<size_t>(y) * width + x) * 4;
            const size_t j = (static_cast<size_t>(y) * width + mirrored) * 4;
            // The top left pixel stands for the background, so the character must not reach that
            // corner.
            const bool isInk = std::abs(plain[i] - plain[0]) + std::abs(plain[i + 1] - plain[1]) +
                                   std::abs(plain[i + 2] - plain[2]) > 24;
            ink += isInk;
            // The limit is looser than the 24 used for ink, since smoothed edges need not come out
            // quite alike on both sides.
            mismatched += std::abs(plain[i] - flipped[j]) + std::abs(plain[i + 1] - flipped[j + 1]) +
                              std::abs(plain[i + 2] - flipped[j + 2]) > 60;
        }
    }
    // Makes sure enough was drawn for the share below to mean something; an empty picture would
    // mirror perfectly.
    EXPECT_GT(ink, 2000);
    // Allows about one pixel in fifty: 5000 ink pixels permit at most 99 mismatches.
    EXPECT_LT(mismatched, ink / 50);
}

// Quill in its seven expressions and four size types, bats carrying 3, 11
// and 12, the gesture's animations halfway and a lightning strike, drawn
// through the classes into screenshots/character-sheet.png.
TEST_F(CharacterKit, TheCharacterSheetForReview) {
    const engine::Size window = director->getWinSize();
    std::vector<SkeletonCharacter*> drawnCharacters;
    // Takes x and y as fractions of the window, so 0.5 in a window 1000 wide is 500. The size type
    // is applied here, so callers that want another scale multiply the one they find afterwards.
    auto place = [&](SkeletonCharacter* character, float x, float y, int sizeType) {
        ASSERT_TRUE(character->getSkeletonAnimation() != nullptr) << character->getCharacterName();
        character->addToParent(scene, 1);
        character->applySizeType(sizeType);
        character->setPosition(engine::Vec2(window.width * x, window.height * y));
        drawnCharacters.push_back(character);
    };
    for (int expression = 0; expression <= 6; ++expression) {
        Quill* quill = owned(Quill::create());
        quill->initWithType(expression);
        // The middles of seven equal columns: expression 0 stands at about 0.07 of the width and
        // expression 6 at about 0.93.
        place(quill, (expression + 0.5f) / 7, 0.8f, 3);
        quill->getSkeletonNode()->setScale(quill->getSkeletonNode()->getScaleX() * 0.8f);
        pose(quill, nullptr, 0);
    }
    for (int type = 0; type < 4; ++type) {
        Quill* quill = loaded(owned(Quill::create()));
        place(quill, 0.08f + type * 0.13f, 0.5f, type);
        pose(quill, nullptr, 0);
    }
    const char* numbers[] = {"3", "11", "12"};
    for (int i = 0; i < 3; ++i) {
        Bat* bat = loaded(owned(Bat::create(numbers[i], 0.5f)));
        place(bat, 0.2f + i * 0.3f, 0.36f, 3);
        bat->getSkeletonNode()->setScale(bat->getSkeletonNode()->getScaleX() * 0.7f);
        // The animations stop at 11, so the bat carrying 12 borrows up_down_11, while 3 uses
        // up_down_3.
        const std::string n = std::to_string(std::min(std::stoi(numbers[i]), 11));
        pose(bat, findAnimation(bat, "up_down_" + n), 0);
    }
    const char* gestures[] = {"tap", "drag_start_3", "drag_end_3", "slice"};
    for (int i = 0; i < 4; ++i) {
        Gesture* gesture = loaded(owned(Gesture::create()));
        place(gesture, 0.1f + i * 0.14f, 0.12f, 3);
        const skAnimation* animation = findAnimation(gesture, gestures[i]);
        // At 0.4 of its length a gesture is under way: one lasting 1 s is shown as it is at 0.4 s.
        pose(gesture, animation, animation->duration * 0.4f);
    }
    Lightning* lightning = loaded(owned(Lightning::create()));
    place(lightning, 0.78f, 0.58f, 3);
    const skAnimation* strike = findAnimation(lightning, "strike");
    pose(lightning, strike, strike->duration * 0.4f);
    ASSERT_FALSE(HasFailure());
    // One frame draws the characters together once they are posed. It has to be read back before
    // it is saved or its pixels are looked at.
    frame();
    readFrame();
    saveFrame("character-sheet");
    // Each character put some ink where it stands.
    for (SkeletonCharacter* character : drawnCharacters) {
        const engine::Vec2 at = character->getPosition();
        const engine::Rect box = character->getSkeletonAnimation()->getBoundingBox();
        // The bounding box is taken relative to the character's position, so the two are added to
        // find its middle in the window.
        const engine::Vec2 middle = at + engine::Vec2(box.getMidX(), box.getMidY());
        const engine::Color4B p = pixelAt(middle);
        // A pixel with four zero channels means nothing was drawn there; opaque black still counts
        // as ink.
        EXPECT_FALSE(p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0) << character->getCharacterName();
    }
}
