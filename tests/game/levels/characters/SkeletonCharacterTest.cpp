// The skeleton character base on the tests' own skeleton: tracks, the queue
// of animations with their callbacks, timeline events, clean-up and sizes.

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/__Integer.h"
#include "engine/scene/Touch.h"
#include "engine/text/Label.h"
#include "game/levels/characters/CharacterLayer.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/characters/EventHandlerCollection.h"
#include "game/levels/characters/Quill.h"
#include "tests/game/levels/CharacterTestSupport.h"

#include <cmath>
#include <memory>

using charactertest::CharacterTest;

namespace {

// Says when it is destroyed.
template <class Base> class Watched : public Base {
public:
    // The flag's address is stored before init() runs, so a destruction from then on is reported.
    // The flag has to outlive the character, because the destructor writes through the pointer.
    static Watched* make(bool* destroyed) {
        auto* character = new Watched();
        character->_destroyed = destroyed;
        return engine::autoreleasedIfInitialised(character, [](Watched* w) { return w->init(); });
    }
    ~Watched() override {
        if (_destroyed) *_destroyed = true;
    }

private:
    bool* _destroyed = nullptr;
};

// A character of the tests' skeleton with no idle set, whose main track the
// test chooses.
class Plain : public SkeletonCharacter {
public:
    static Plain* create() {
        return engine::autoreleasedIfInitialised(new Plain(), [](Plain* p) { return p->init(); });
    }
    // Only the name is set before the common load step, and no animation set is registered. That
    // is why the main track stays at -1 and playAnimationSet(true) returns -1 for a Plain.
    bool loadCharacter() override {
        setName("bat");
        return onAfterInitShouldAddLightingEffects(false, false);
    }
    // Writes the base class's field directly, since loading leaves a Plain at -1 and the queue
    // behaves differently when the main track is 0.
    void useMainTrack(int track) { _mainTrack = track; }
    // Releasing and clearing go together: a pointer left behind would be read by the next
    // playAnimationSet(). The null also leads that method into its case for a character with no
    // sets at all.
    void dropAnimationSets() {
        _animationSets->release();
        _animationSets = nullptr;
    }
};

// The target of callbacks: a node in the scene that records what it is given.
class EventRecorder : public engine::Node {
public:
    static EventRecorder* create() {
        return engine::autoreleasedIfInitialised(new EventRecorder(), [](EventRecorder* r) { return r->init(); });
    }
    // The argument is recorded as a bare pointer with no retain, so an entry in calls does not
    // prolong its life. The order of the entries is the order of the callbacks.
    void first(engine::Ref* argument) { calls.push_back({"first", argument}); }
    void second(engine::Ref* argument) { calls.push_back({"second", argument}); }

    struct Call {
        std::string name;
        engine::Ref* argument;
    };
    std::vector<Call> calls;
};

// Both selectors name members of EventRecorder, so the target passed along with them has to be an
// EventRecorder.
engine::SEL_CallFuncO firstSelector() { return ENG_CALLFUNCO_SELECTOR(EventRecorder::first); }
engine::SEL_CallFuncO secondSelector() { return ENG_CALLFUNCO_SELECTOR(EventRecorder::second); }

} // namespace

class SkeletonCharacterTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // start() comes before the recorder because the scene has to exist to take it. As a child
        // of the scene the autoreleased recorder has an owner for as long as the test needs it.
        start();
        recorder = EventRecorder::create();
        scene->addChild(recorder);
    }

    // A loaded Quill in the scene.
    Quill* loadedQuill(int expression = 5) {
        Quill* quill = owned(Quill::create());
        // An EXPECT, because gtest's ASSERT macros work only in functions that return void. The
        // default expression 5 is why the tests below look for blinking_thinking_max on track 1.
        EXPECT_TRUE(quill->initWithType(expression));
        quill->addToParent(scene, 1);
        return quill;
    }

    EventRecorder* recorder = nullptr;
};

TEST_F(SkeletonCharacterTest, ALoadedQuillPlaysItsIdleSetOnTracksZeroAndOneWithMainTrackTwo) {
    Quill* quill = owned(Quill::create());
    // loadCharacter() is called without initWithType(), and the character still blinks as
    // expression 5 does.
    ASSERT_TRUE(quill->loadCharacter());
    skeleton::SkeletonAnimation* node = quill->getSkeletonAnimation();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(onTrack(node, 0), "idle_breathing");
    EXPECT_EQ(onTrack(node, 1), "blinking_thinking_max");
    EXPECT_EQ(onTrack(node, 2), "");
    EXPECT_EQ(quill->getMainTrack(), 2);
    // The layer holds the skeleton and the skeleton holds the character.
    EXPECT_EQ(node->getParent(), quill->getNode());
    // The skeleton refers back to its character through the user object. This link also keeps the
    // character alive, until cleanUp() or releaseSkeletonListeners() cuts it.
    EXPECT_EQ(node->getUserObject(), quill);
    EXPECT_EQ(quill->getEventHandlers()->getCount(), 0);
    EXPECT_GT(quill->getNode()->getContentSize().height, 0);
}

TEST_F(SkeletonCharacterTest, ExtraAnimationsTakeTheMainTrackAndALoopingOneIsNotRestarted) {
    Quill* quill = loadedQuill();
    skeleton::SkeletonAnimation* node = quill->getSkeletonAnimation();
    // The animation plays on the current main track, 2, and the call returns the advanced main
    // track, 3. For a loop that is already recorded it returns the track the loop is on, 2, and
    // leaves the main track at 3.
    EXPECT_EQ(quill->playExtraLoopingAnimation("run_cycle4", true), 3);
    EXPECT_EQ(onTrack(node, 2), "run_cycle4");
    tick(10);
    // The track time is saved after ten frames, when it has moved on from the start. A restart by
    // the second call would set it back and fail the comparison.
    const float played = node->getState()->tracks[2]->trackTime;
    // Recorded: its track comes back and it goes on where it was.
    EXPECT_EQ(quill->playExtraLoopingAnimation("run_cycle4", true), 2);
    EXPECT_FLOAT_EQ(node->getState()->tracks[2]->trackTime, played);
    EXPECT_EQ(quill->getMainTrack(), 3);

    // Eating and jumping are not recorded: each play takes the next track.
    quill->eatCandy();
    EXPECT_EQ(onTrack(node, 3), "eating_candy");
    quill->jump();
    EXPECT_EQ(onTrack(node, 4), "jump");
    quill->eatCandy();
    EXPECT_EQ(onTrack(node, 5), "eating_candy");
    // Candy on 3, jump on 4 and candy again on 5 leave 6 as the next free track.
    EXPECT_EQ(quill->getMainTrack(), 6);
}

TEST_F(SkeletonCharacterTest, ASingleAnimationStopsTheIdleSetAndPlaysOnTrackZero) {
    Quill* quill = loadedQuill();
    skeleton::SkeletonAnimation* node = quill->getSkeletonAnimation();
    quill->playSingleAnimation("idle_waiting_thinking", true);
    // The single animation takes track 0 from the breathing and empties track 1. The records
    // follow: the blink is forgotten and reads -1, while the new loop is recorded on track 0.
    EXPECT_EQ(onTrack(node, 0), "idle_waiting_thinking");
    EXPECT_EQ(onTrack(node, 1), "");
    EXPECT_EQ(quill->getLoopingTrack("blinking_thinking_max"), -1);
    EXPECT_EQ(quill->getLoopingTrack("idle_waiting_thinking"), 0);
}

TEST_F(SkeletonCharacterTest, StoppingANameNeverLoopedChangesNothing) {
    Quill* quill = loadedQuill();
    skeleton::SkeletonAnimation* node = quill->getSkeletonAnimation();
    quill->eatCandy(); // played once, never recorded
    // stopAnimation() finds its track through the record of looping animations. The candy was
    // never recorded, so it plays on at track 2 exactly as if the name were unknown.
    quill->stopAnimation("eating_candy");
    quill->stopAnimation("no_such_animation");
    EXPECT_EQ(onTrack(node, 0), "idle_breathing");
    EXPECT_EQ(onTrack(node, 1), "blinking_thinking_max");
    EXPECT_EQ(onTrack(node, 2), "eating_candy");

    // A looping one is stopped and forgotten.
    quill->run();
    // The candy already holds track 2, so run() took track 3. Stopping has to empty that track and
    // also drop the record, or a later run() would take the loop for one still playing.
    quill->stopRunning();
    EXPECT_EQ(onTrack(node, 3), "");
    EXPECT_EQ(quill->getLoopingTrack(Quill::getRunAnimation()), -1);
}

TEST_F(SkeletonCharacterTest, PlayingTheAnimationSetWithoutSetZeroOrWithoutSets) {
    Plain* plain = owned(Plain::create());
    ASSERT_TRUE(plain->loadCharacter());
    EXPECT_EQ(plain->getMainTrack(), -1);
    // Two cases that look alike return different values: -1 when the sets exist but set 0 is
    // missing, and 0 when there is no collection at all.
    EXPECT_EQ(plain->playAnimationSet(true), -1);
    EXPECT_EQ(onTrack(plain->getSkeletonAnimation(), 0), "");
    plain->dropAnimationSets();
    EXPECT_EQ(plain->playAnimationSet(true), 0);
}

TEST_F(SkeletonCharacterTest, AQueuedAnimationStartsAtOnceOnMainTrackZeroAndCallsBackWithZero) {
    Plain* plain = owned(Plain::create());
    ASSERT_TRUE(plain->loadCharacter());
    plain->addToParent(scene, 1);
    // With main track 0 there is no idle cycle to wait for, so the queue starts inside
    // queueAnimation(). Main track 2, as in the next test, makes it wait.
    plain->useMainTrack(0);
    plain->addAnimationData("cheer", false, 1, 1);
    // The pair (1, 1) picks the animation registered with the same last two numbers, here cheer.
    // The null argument is replaced by an integer object holding 0 before the callback sees it.
    plain->queueAnimation(1, 1, recorder, firstSelector(), nullptr);
    skeleton::SkeletonAnimation* node = plain->getSkeletonAnimation();
    EXPECT_EQ(onTrack(node, 0), "cheer");
    // Cheer lasts half a second, 30 frames: after 29 the recorder must still be empty, and after
    // 32 it has its one call.
    tick(29);
    EXPECT_TRUE(recorder->calls.empty());
    tick(3);
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].name, "first");
    auto* zero = dynamic_cast<engine::__Integer*>(recorder->calls[0].argument);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->getValue(), 0);
}

TEST_F(SkeletonCharacterTest, QueuedAnimationsWaitForTrackZeroAndKindTwoEndsTheQueue) {
    Quill* quill = loadedQuill();
    skeleton::SkeletonAnimation* node = quill->getSkeletonAnimation();
    quill->addAnimationData("cheer", false, 1, 1);
    quill->addAnimationData("wave", false, 1, 2);
    quill->queueAnimation(1, 1, recorder, firstSelector(), nullptr);
    quill->queueAnimation(1, 2, recorder, secondSelector(), nullptr);
    // This third entry matches cheer again and would play if the queue went on. It is there to
    // show that the end of the wave leaves it unplayed.
    quill->queueAnimation(1, 1, recorder, firstSelector(), nullptr);
    // Main track 2: nothing starts until the breathing ends a cycle on track 0.
    EXPECT_EQ(onTrack(node, 2), "");
    // The breathing loop takes 60 frames, so frame 61 lies just past its first completion on track
    // 0, which is what releases the queue.
    tick(61);
    EXPECT_EQ(onTrack(node, 2), "cheer");
    EXPECT_EQ(onTrack(node, 0), ""); // the idle set is stopped meanwhile

    tick(32); // cheer done: its callback, then the wave
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].name, "first");
    EXPECT_EQ(onTrack(node, 2), "wave");

    // The wave takes a full second, twice as long as cheer. Its callback still runs although the
    // queue ends there, and the wave stays on its track because neither another entry nor the idle
    // set replaces it.
    tick(62); // the wave (kind 2) done: its callback, and the queue stops
    ASSERT_EQ(recorder->calls.size(), 2u);
    EXPECT_EQ(recorder->calls[1].name, "second");
    EXPECT_EQ(onTrack(node, 2), "wave");
    // Two more seconds would be ample for a cheer to start and finish, so the count staying at 2
    // shows that the third entry is not merely late.
    tick(120);
    EXPECT_EQ(recorder->calls.size(), 2u);
}

TEST_F(SkeletonCharacterTest, AfterTheLastQueuedAnimationTheIdleSetComesBack) {
    Quill* quill = loadedQuill();
    skeleton::SkeletonAnimation* node = quill->getSkeletonAnimation();
    quill->addAnimationData("cheer", false, 1, 1);
    // This skips the wait for track 0, so cheer starts on main track 2 inside queueAnimation(),
    // with no frame run in between.
    quill->setStartQueueAtOnce(true);
    quill->queueAnimation(1, 1, recorder, firstSelector(), nullptr);
    EXPECT_EQ(onTrack(node, 2), "cheer");
    tick(32);
    EXPECT_EQ(recorder->calls.size(), 1u);
    // Cheer ends with nothing queued behind it, so its callback runs once and both idle tracks are
    // filled again, unlike after the wave in the previous test.
    EXPECT_EQ(onTrack(node, 0), "idle_breathing");
    EXPECT_EQ(onTrack(node, 1), "blinking_thinking_max");
}

TEST_F(SkeletonCharacterTest, AnUnmatchedKindCallsBackAtOnce) {
    Quill* quill = loadedQuill();
    engine::__Integer* argument = engine::__Integer::create(9);
    // No animation data is registered for (4, 1), so there is nothing to wait for and the callback
    // comes within a frame. An argument that is not null is handed over as the same object.
    quill->queueAnimation(4, 1, recorder, secondSelector(), argument);
    tick();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].argument, argument);
    EXPECT_EQ(onTrack(quill->getSkeletonAnimation(), 2), "");
}

TEST_F(SkeletonCharacterTest, EventCallbacksFireByNumberAndAreRemovedByTarget) {
    Quill* quill = loadedQuill();
    EventRecorder* other = EventRecorder::create();
    scene->addChild(other);
    engine::__Integer* object = engine::__Integer::create(21);
    // The three registrations differ in one respect each. The first must fire, the second waits
    // for number 5, which cheer does not raise here, and the third has the right number but a
    // target that is removed before the animation plays.
    quill->addAnimationEventCallback(AnimationEventCallbackData::create(recorder, firstSelector(), 4, object));
    quill->addAnimationEventCallback(AnimationEventCallbackData::create(recorder, secondSelector(), 5, object));
    quill->addAnimationEventCallback(AnimationEventCallbackData::create(other, firstSelector(), 4, object));
    quill->removeAnimationEventCallbacks(other);
    quill->playExtraLoopingAnimation("cheer", false);
    // Twenty frames cover the timeline event but not the end of the 30-frame cheer, so the call
    // counted here comes from the event and not from a completion.
    tick(20);
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].name, "first");
    EXPECT_EQ(recorder->calls[0].argument, object);
    EXPECT_TRUE(other->calls.empty());
}

TEST_F(SkeletonCharacterTest, AfterCleanUpNothingReachesTheCharacter) {
    bool destroyed = false;
    auto* quill = Watched<Quill>::make(&destroyed);
    ASSERT_TRUE(quill->loadCharacter());
    quill->addToParent(scene, 1);
    quill->retain(); // the test's own hold, to look at it afterwards
    quill->addAnimationEventCallback(AnimationEventCallbackData::create(recorder, firstSelector(), 4, nullptr));
    quill->addAnimationData("cheer", false, 1, 1);
    // Starting at once puts cheer on its track before the clean-up, so both a timeline event and a
    // completion with its queue callback are pending when cleanUp() is called.
    quill->setStartQueueAtOnce(true);
    quill->queueAnimation(1, 1, recorder, secondSelector(), nullptr);
    quill->cleanUp();
    EXPECT_FALSE(quill->isVisible());
    EXPECT_FALSE(quill->getSkeletonAnimation()->isVisible());
    EXPECT_EQ(quill->getSkeletonAnimation()->getUserObject(), nullptr);
    EXPECT_EQ(onTrack(quill->getSkeletonAnimation(), 0), "");
    // Even an animation set on the node afterwards reports to nobody.
    quill->getSkeletonAnimation()->setAnimation(3, "cheer", false);
    // 90 frames run the 30-frame cheer through its event and its end. Either one would add a call
    // if the callbacks or the queue were still connected.
    tick(90);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_FALSE(destroyed);
    // After the test's own release the autorelease pool may still hold the character, so the pool
    // is cleared before the check. That it is then destroyed shows that the skeleton had let go of
    // it in cleanUp().
    quill->release();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(destroyed);
}

TEST_F(SkeletonCharacterTest, AfterReleasingTheListenersTheCharacterIsFreedWhileItsNodePlays) {
    bool destroyed = false;
    auto* quill = Watched<Quill>::make(&destroyed);
    ASSERT_TRUE(quill->loadCharacter());
    quill->addToParent(scene, 1);
    skeleton::SkeletonAnimation* node = quill->getSkeletonAnimation();
    // Clearing the pool drops the hold left by make(). This test takes none of its own, so the
    // skeleton's is the last one.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(destroyed); // the skeleton holds it
    // The character is destroyed inside this call. From here on quill must not be used, which is
    // why the node was fetched beforehand.
    quill->releaseSkeletonListeners();
    EXPECT_TRUE(destroyed);
    // The node plays on, its loops completing with nobody to tell.
    for (int i = 0; i < 150; ++i) frame();
    EXPECT_EQ(onTrack(node, 0), "idle_breathing");
    // The layer stays in the scene between the node and the scene: freeing the character does not
    // take its nodes down.
    EXPECT_EQ(node->getParent()->getParent(), scene);
}

TEST_F(SkeletonCharacterTest, ACharacterWithoutItsSkeletonFilesKeepsAnEmptyNode) {
    // Loading is broken in three ways: unreadable JSON here, a missing atlas for the lightning,
    // and further down a bat's atlas with malformed contents. Each must make loadCharacter()
    // return false and leave the layer without children.
    tree->writeFile("res/gesture/gesture.json", "{ not json");
    Gesture* gesture = owned(Gesture::create());
    EXPECT_FALSE(gesture->loadCharacter());
    Lightning* lightning = owned(Lightning::create());
    ::unlink(tree->path("res/lightning/lightning.atlas").c_str());
    EXPECT_FALSE(lightning->loadCharacter());
    // The element type is spelled out because a braced list of Gesture* and Lightning* has no
    // common type to deduce. Each call in the loop has to cope with a null skeleton.
    for (SkeletonCharacter* character : std::vector<SkeletonCharacter*>{gesture, lightning}) {
        EXPECT_EQ(character->getSkeletonAnimation(), nullptr);
        ASSERT_NE(character->getNode(), nullptr);
        EXPECT_EQ(character->getNode()->getChildrenCount(), 0);
        character->addToParent(scene, 1);
        character->playSingleAnimation("tap", false);
        character->playExtraLoopingAnimation("tap", true);
        character->setExpression(2);
        character->setFlippedX(true);
        character->applySizeType(0);
        character->animateToSizeType(2);
        character->setOpacity(0.5f);
        character->resetToSetupPose();
        character->queueAnimation(0, 3, recorder, firstSelector(), nullptr);
        character->cleanUp();
        character->releaseSkeletonListeners();
    }
    tick(10);
    // One call for each of the two characters. They arrive even though cleanUp() follows
    // queueAnimation() in the same pass of the loop.
    EXPECT_EQ(recorder->calls.size(), 2u); // no animation to wait for: called at once
    Bat* bat = owned(Bat::create("7", 0.5f));
    tree->writeFile("res/bat/bat.atlas", "page nothing\n");
    EXPECT_FALSE(bat->loadCharacter());
    EXPECT_EQ(bat->getNode()->getChildrenCount(), 0);
}

TEST_F(SkeletonCharacterTest, TheEventHandlerCollectionKeepsAcceptedHandlersInOrder) {
    struct Handler : BaseEventHandler {
        // Each handler writes its name into the shared log, so the log shows both who was notified
        // and in what order. It accepts exactly one type number, which filterByType() asks for
        // through acceptsType().
        Handler(int accepted, std::vector<std::string>* log, std::string name)
            : accepted(accepted), log(log), name(std::move(name)) {}
        bool acceptsType(int type) const override { return type == accepted; }
        void onFirstEvent(engine::Ref*, engine::Ref*) override { log->push_back(name + ".first"); }
        void onSecondEvent(engine::Ref*, engine::Ref*) override { log->push_back(name + ".second"); }
        int accepted;
        std::vector<std::string>* log;
        std::string name;
    };
    std::vector<std::string> log;
    EventHandlerCollection* collection = EventHandlerCollection::create();
    EXPECT_EQ(collection->getHandler(typeid(EventHandler*)), nullptr);
    auto* a = new Handler(1, &log, "a");
    auto* b = new Handler(2, &log, "b");
    collection->addEventHandler(a);
    collection->addEventHandler(b);
    // new leaves each handler with one reference. Releasing it here makes the collection the sole
    // owner, and b may be used further down only because the collection still holds it.
    a->release();
    b->release();
    EXPECT_EQ(collection->getCount(), 2);
    // Each notification goes through all the handlers in the order they were added before the next
    // begins, hence a.first, b.first, a.second, b.second.
    collection->notifyFirst(nullptr, nullptr);
    collection->notifySecond(nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a.first", "b.first", "a.second", "b.second"}));
    EventHandlerCollection* twos = collection->filterByType(2);
    ASSERT_EQ(twos->getCount(), 1);
    EXPECT_EQ(twos->getHandler(typeid(EventHandler*)), static_cast<EventHandler*>(b));
    // The lookup goes by the exact type key. Both handlers derive from BaseEventHandler, yet
    // asking for that type finds nothing; they are found under EventHandler* only.
    EXPECT_EQ(collection->getHandler(typeid(BaseEventHandler*)), nullptr);
}

// --- sizes -------------------------------------------------------------------

TEST_F(SkeletonCharacterTest, BaseHeightsGoBySizeIndexAndQuillIsAlways121) {
    // Neither character is loaded, so the base height must not depend on a skeleton. Type 7 shows
    // that an index outside the table falls back to 121, and Quill answers 121 even for types 2
    // and 3.
    Plain* plain = owned(Plain::create());
    Quill* quill = owned(Quill::create());
    const struct {
        int type;
        float base;
    } cases[] = {{0, 121}, {1, 121}, {2, 165}, {3, 100}, {7, 121}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(plain->getBaseHeight(c.type), c.base) << c.type;
        EXPECT_FLOAT_EQ(quill->getBaseHeight(c.type), 121) << c.type;
    }
}

TEST_F(SkeletonCharacterTest, ApplyingASizeTypeScalesTheSkeletonToItsHeightAndRefitsTheLayer) {
    Quill* quill = loadedQuill();
    skeleton::SkeletonAnimation* node = quill->getSkeletonAnimation();
    // The height is taken before the size type is applied, while the skeleton is still unscaled.
    // Only then does target height divided by own height give the new scale.
    const float ownHeight = node->getBoundingBox().size.height;
    quill->applySizeType(1);
    const float expected = quill->getTargetHeight(1) / ownHeight;
    EXPECT_NEAR(node->getScaleX(), expected, 1e-5);
    const engine::Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.size.height, quill->getTargetHeight(1), 0.01);
    // The bounding box already includes the new scale, and the layer's size is that box times the
    // scale once more. At a scale of 0.5 a skeleton 200 high has a box of 100 and a layer of 50.
    EXPECT_NEAR(quill->getNode()->getContentSize().height, box.size.height * expected, 0.01);
    EXPECT_NEAR(quill->getNode()->getContentSize().width, box.size.width * expected, 0.01);
    EXPECT_EQ(quill->getSizeType(), 1);
}

TEST_F(SkeletonCharacterTest, AnimatingToASizeTypeReachesItsScaleAfterOneSecond) {
    Quill* quill = loadedQuill();
    skeleton::SkeletonAnimation* node = quill->getSkeletonAnimation();
    const float expected = quill->getTargetHeight(3) / node->getBoundingBox().size.height;
    const engine::Size before = quill->getNode()->getContentSize();
    quill->animateToSizeType(3);
    // The change runs for 60 frames: at 30 the scale must still be clearly off the target, and at
    // 61 it has arrived. Unlike applySizeType(), the animated change leaves the layer's content
    // size alone.
    tick(30);
    EXPECT_GT(std::fabs(node->getScaleX() - expected), 1e-3);
    tick(31);
    EXPECT_NEAR(node->getScaleX(), expected, 1e-4);
    EXPECT_EQ(quill->getNode()->getContentSize().height, before.height); // not refitted
}

// Derives from CharacterTest directly because SkeletonCharacterTest starts a view in SetUp(),
// whereas this test starts one itself for each profile and ends it before the next.
class SizeOnProfiles : public CharacterTest {};

TEST_F(SizeOnProfiles, TypesZeroAndTwoAreALittleTallerOnAPhone) {
    const struct {
        const char* profile;
        float factor;
    } cases[] = {{"phone", 1.35f}, {"pad", 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        start(c.profile);
        Plain* plain = owned(Plain::create());
        // Heights are given for a view 768 high and scale with the real one. At 768, type 2 comes
        // to 165 on a pad and to 165 * 1.35 = 222.75 on a phone, while type 1 is 121 on both.
        const float unit = director->getWinSize().height / 768;
        for (int type = 0; type < 4; ++type) {
            const float factor = type == 0 || type == 2 ? c.factor : 1.0f;
            EXPECT_NEAR(plain->getTargetHeight(type), plain->getBaseHeight(type) * unit * factor, 1e-3) << type;
        }
        endView();
    }
}

// --- the layer ---------------------------------------------------------------

TEST_F(SkeletonCharacterTest, OpacityReachesTheSkeletonAndTheLabel) {
    Bat* bat = owned(Bat::create("3", 0.5f));
    ASSERT_TRUE(bat->loadCharacter());
    ASSERT_NE(bat->getLabel(), nullptr);
    auto* layer = bat->getCharacterLayer();
    layer->setOpacityFraction(0.5f);
    // Half of 255 is 127.5, and the fraction is cut off rather than rounded. The layer's
    // setOpacity() takes the byte itself, as with 40 below, while the character's setOpacity()
    // takes a fraction.
    EXPECT_EQ(layer->getOpacity(), 127);
    EXPECT_EQ(bat->getSkeletonAnimation()->getOpacity(), 127);
    EXPECT_EQ(bat->getLabel()->getOpacity(), 127);
    layer->setOpacity(40);
    EXPECT_EQ(bat->getSkeletonAnimation()->getOpacity(), 40);
    EXPECT_EQ(bat->getLabel()->getOpacity(), 40);
    bat->setOpacity(1.0f);
    EXPECT_EQ(bat->getOpacity(), 255);
    EXPECT_EQ(bat->getSkeletonAnimation()->getOpacity(), 255);
}

TEST_F(SkeletonCharacterTest, FlippingMirrorsTheScaleBothWays) {
    Quill* quill = loadedQuill();
    // A scale other than 1 shows that flipping changes the sign and keeps the size. The second
    // setFlippedX(true) shows that it sets a direction and does not toggle, which would give 0.8
    // again.
    quill->getSkeletonAnimation()->setScale(0.8f);
    quill->setFlippedX(true);
    EXPECT_FLOAT_EQ(quill->getSkeletonAnimation()->getScaleX(), -0.8f);
    quill->setFlippedX(true);
    EXPECT_FLOAT_EQ(quill->getSkeletonAnimation()->getScaleX(), -0.8f);
    quill->setFlippedX(false);
    EXPECT_FLOAT_EQ(quill->getSkeletonAnimation()->getScaleX(), 0.8f);
    CharacterLayer* layer = quill->getCharacterLayer();
    // The layer flips its own scale by the same rule, independently of the skeleton inside it.
    layer->setScale(2);
    layer->setFlippedX(true);
    EXPECT_FLOAT_EQ(layer->getScaleX(), -2);
    layer->setFlippedX(false);
    EXPECT_FLOAT_EQ(layer->getScaleX(), 2);
}

TEST_F(SkeletonCharacterTest, ATouchIsInsideTheDoubledBoxUnlessTheDirectorIsPaused) {
    CharacterLayer* layer = CharacterLayer::create();
    scene->addChild(layer);
    layer->setPosition(engine::Vec2(200, 150));
    layer->setContentSize(engine::Size(40, 30));
    // Takes a point in the scene's y-up coordinates and returns an autoreleased touch. Turning y
    // over here cancels the view's y-down convention, so the cases below can be written in scene
    // coordinates.
    auto touchAt = [this](const engine::Vec2& point) {
        auto* touch = new engine::Touch();
        touch->autorelease();
        const engine::Vec2 ui(point.x, director->getWinSize().height - point.y); // the view is y-down
        touch->setTouchInfo(0, ui.x, ui.y);
        return touch;
    };
    // With origin (200, 150) and size 40 by 30, the area runs from 160 to 240 across and from 120
    // to 180 up. So (161, 121) is just inside, and 159 across or 181 up is just outside.
    const struct {
        engine::Vec2 point;
        bool inside;
    } cases[] = {
        // The box is (200, 150) to (240, 180); the touch area reaches one box
        // size out from its origin, where the skeleton's origin is.
        {{220, 165}, true}, {{161, 121}, true}, {{239, 179}, true},
        {{159, 165}, false}, {{220, 181}, false}, {{245, 165}, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(layer->isTouchInside(touchAt(c.point)), c.inside) << c.point.x << "," << c.point.y;
    }
    // The point used here was inside a moment ago, so only the pause can turn it down. The
    // director is resumed straight afterwards so that the rest of the test runs normally.
    director->pause();
    EXPECT_FALSE(layer->isTouchInside(touchAt({220, 165})));
    director->resume();
    // The touch target is forgotten when the layer leaves the scene.
    layer->setTouchTargetAndSelector(recorder, firstSelector());
    layer->removeFromParent();
    EXPECT_EQ(layer->getTouchTarget(), nullptr);
}
