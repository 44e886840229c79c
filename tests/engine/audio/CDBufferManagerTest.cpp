#include "engine/audio/linux/CDBufferManager.h"
#include "engine/audio/linux/CDSoundEngine.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/ThreadSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// A sound engine that notes every file load: where the asynchronous
// progress stood when it began, and on which thread.
class RecordingEngine : public CDSoundEngine {
public:
    bool loadBuffer(int soundId, const std::string& filePath) override {
        progress.add(std::to_string(asynchLoadProgress()));
        ++loads;
        return CDSoundEngine::loadBuffer(soundId, filePath);
    }

    testsupport::Journal progress;
    std::atomic<int> loads{0};
};

class CDBufferManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::resetAudio();
        FileUtils::setResourceRootPath(tree.resources());
        engine = new RecordingEngine;
        engine->init();
        manager = new CDBufferManager(engine);
    }
    void TearDown() override {
        manager->release();
        engine->release();
        FileUtils::setResourceRootPath("");
        audiotest::resetAudio();
    }

    // A copy of a short effect under the name.
    std::string effect(const std::string& name) { return clips.write(name, clips.bytes("mono8.wav")); }

    testsupport::ScratchTree tree;
    audiotest::Clips clips{tree};
    RecordingEngine* engine = nullptr;
    CDBufferManager* manager = nullptr;
};

} // namespace

TEST_F(CDBufferManagerTest, EachFileIsLoadedOnce) {
    const std::string a = effect("a.wav");
    EXPECT_EQ(manager->bufferForFile(a, false), -1);
    EXPECT_EQ(engine->loads, 0);
    EXPECT_EQ(manager->bufferForFile(a, true), 0);
    EXPECT_EQ(manager->bufferForFile(a, true), 0);
    EXPECT_EQ(manager->bufferForFile(a, false), 0);
    EXPECT_EQ(engine->loads, 1);
    EXPECT_TRUE(engine->validateBufferId(0));
}

// Freed ids are handed out again, the last freed first.
TEST_F(CDBufferManagerTest, FreedIdsAreReusedLastFirst) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(effect("effect" + std::to_string(i) + ".wav"));
        ASSERT_EQ(manager->bufferForFile(files.back(), true), i);
    }
    manager->releaseBufferForFile(files[3]);
    manager->releaseBufferForFile(files[5]);
    EXPECT_EQ(engine->bufferState(3), CDSoundEngine::CDBufferStateEmpty);
    EXPECT_EQ(manager->bufferForFile(files[3], false), -1);
    EXPECT_EQ(manager->bufferForFile(effect("new1.wav"), true), 5);
    EXPECT_EQ(manager->bufferForFile(effect("new2.wav"), true), 3);
    EXPECT_EQ(manager->bufferForFile(effect("new3.wav"), true), 6);
    // Releasing what is not loaded changes nothing.
    manager->releaseBufferForFile(files[3]);
    manager->releaseBufferForFile(tree.path("never.wav"));
    EXPECT_EQ(manager->bufferForFile(effect("new4.wav"), true), 7);
}

// A file that fails is not remembered: its id goes back to the free list
// and every later request tries the file again.
TEST_F(CDBufferManagerTest, FailedFilesAreTriedAgain) {
    const std::string broken = clips.path("noise.wav");
    EXPECT_EQ(manager->bufferForFile(broken, true), -1);
    EXPECT_EQ(engine->bufferState(0), CDSoundEngine::CDBufferStateFailed);
    EXPECT_EQ(manager->bufferForFile(broken, true), -1);
    EXPECT_EQ(engine->loads, 2);
    EXPECT_EQ(manager->bufferForFile(effect("good.wav"), true), 0);
    EXPECT_TRUE(engine->validateBufferId(0));
}

TEST_F(CDBufferManagerTest, RelativePathsResolveInTheResourceFolder) {
    const std::string inside = tree.writeFile("res/sounds/tap.wav");
    tree.writeFile("outside.wav");
    tree.makeDir("res/sounds/folder.wav");
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {"sounds/tap.wav", inside},
        {"sounds/missing.wav", "sounds/missing.wav"},
        {"../outside.wav", "../outside.wav"},
        {"sounds/../../outside.wav", "sounds/../../outside.wav"},
        {"sounds/folder.wav", "sounds/folder.wav"},
        {"/absolute/any.wav", "/absolute/any.wav"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CDUtilities::fullPathFromRelativePath(c.path), c.expected) << c.path;

    // Effects named relative to the resource folder load from there.
    effect("x.wav");
    tree.makeDir("res/sfx");
    clips::writeFile(tree.path("res/sfx/tap.wav"), clips.bytes("mono8.wav"));
    EXPECT_EQ(manager->bufferForFile("sfx/tap.wav", true), 0);
}

// Files load on a worker, in order, moving the progress from 0 towards 1;
// then, on the engine thread, the completion notice. A file that fails
// leaves its buffer failed; the notice comes all the same.
TEST_F(CDBufferManagerTest, AsynchronousLoadingReportsProgressThenCompletes) {
    audiotest::EngineThread engineThread;
    audiotest::NoticeCounter complete(kCDN_AsynchLoadComplete);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id heardOn;
    struct Listener : Ref {
        std::thread::id* heardOn;
        void heard(Ref*) { *heardOn = std::this_thread::get_id(); }
    } listener;
    listener.heardOn = &heardOn;
    __NotificationCenter::getInstance()->addObserver(&listener, ENG_CALLFUNCO_SELECTOR(Listener::heard),
                                                     kCDN_AsynchLoadComplete, nullptr);

    Vector<CDBufferLoadRequest*> requests;
    const std::string files[] = {effect("one.wav"), clips.path("noise.wav"), effect("three.wav")};
    for (int i = 0; i < 3; ++i) {
        auto* request = new CDBufferLoadRequest(i, files[i]);
        requests.pushBack(request);
        request->release();
    }
    engine->loadBuffersAsynchronously(requests);
    EXPECT_EQ(complete.count(), 0);
    ASSERT_TRUE(engineThread.stepUntil([&] { return complete.count() == 1; }));
    // The loader lets go of the engine on the engine thread too.
    ASSERT_TRUE(engineThread.stepUntil([&] { return engine->getReferenceCount() == 1; }));

    EXPECT_EQ(engine->progress.entries(),
              (std::vector<std::string>{std::to_string(0.0f), std::to_string(1.0f / 3), std::to_string(2.0f / 3)}));
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_EQ(heardOn, mainThread);
    EXPECT_TRUE(engine->validateBufferId(0));
    EXPECT_EQ(engine->bufferState(1), CDSoundEngine::CDBufferStateFailed);
    EXPECT_TRUE(engine->validateBufferId(2));

    // With nothing to load the notice still comes.
    engine->loadBuffersAsynchronously(Vector<CDBufferLoadRequest*>());
    ASSERT_TRUE(engineThread.stepUntil([&] { return complete.count() == 2; }));
    ASSERT_TRUE(engineThread.stepUntil([&] { return engine->getReferenceCount() == 1; }));
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_EQ(engine->loads, 3);
    __NotificationCenter::getInstance()->removeAllObservers(&listener);
}
