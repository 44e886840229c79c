/*
 * Checks how armature data gets from a file path into the shared records and how it leaves them
 * again. Two entrances are used: the reader's static functions, which remember the paths they were
 * given, and the manager's add and remove calls, which also keep a list of names and sheets for a
 * file. Two tests skip files and run the frame helpers on tracks built by hand. The remembered
 * paths, the records and the registry of retained frames outlive a single call, so the order of
 * writing, adding and forgetting decides what a test sees.
 */
#include "tests/engine/editor/EditorTestSupport.h"
#include "tests/engine/editor/armature/ArmatureTestSupport.h"

#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <cmath>

namespace editor {
namespace armaturetest {
namespace {

// A data file of one armature (and a particle display naming "fx.plist").
std::string oneArmature(const std::string& name, const std::string& bone = "b") {
    // The sheet name is relative on purpose: a test can read the loaded display name and see which
    // folder was put in front of it.
    return R"({"armature_data":[{"name":")" + name + R"(","bone_data":[{"name":")" + bone +
           R"(","display_data":[{"displayType":2,"plist":"fx.plist"}]}]}]})";
}

// Data files in a scratch resource folder on an off-screen director (the
// sprite-sheet tests load real sheets).
class DataReaderTest : public testing_editor::EditorFixture {
protected:
    // The records go first, while everything the base fixture set up is still in place.
    void TearDown() override {
        records.forgetAll();
        testing_editor::EditorFixture::TearDown();
    }

    // Writes below "res/", so a test hands the reader the same relative name without that prefix.
    void write(const std::string& relative, const std::string& text) { tree.writeFile("res/" + relative, text); }

    ArmatureRecords records;
};

TEST_F(DataReaderTest, AFileIsReadOncePerPathUntilItIsForgotten) {
    write("hero.json", oneArmature("First"));
    DataReaderHelper::getInstance();
    DataReaderHelper::addDataFromFile("hero.json");
    ASSERT_NE(records.armature("First"), nullptr);

    // The armature in the rewritten file has another name, so a second read would show up as a
    // record called "Second".
    write("hero.json", oneArmature("Second"));
    DataReaderHelper::addDataFromFile("hero.json");
    EXPECT_EQ(records.armature("Second"), nullptr);
    // Two adds of one path leave a single entry in the list.
    EXPECT_EQ(std::count(DataReaderHelper::getConfigFileList().begin(), DataReaderHelper::getConfigFileList().end(),
                         "hero.json"),
              1);

    // Only after this does the same path reach the disk again, and the new content with it.
    DataReaderHelper::removeConfigFile("hero.json");
    DataReaderHelper::addDataFromFile("hero.json");
    EXPECT_NE(records.armature("Second"), nullptr);
}

TEST_F(DataReaderTest, TheDecoderFollowsTheLowerCasedSuffixAndRecordsTheBasePath) {
    write("dir/sub/Hero.ExportJson", oneArmature("Exported"));
    write("Plain.JSON", oneArmature("Plain"));
    write("dir/hero.txt", oneArmature("Text"));
    DataReaderHelper::getInstance();
    // The four paths cover a mixed-case suffix, an upper-case one, a suffix with no decoder and a
    // file that does not exist.
    for (const char* path : {"dir/sub/Hero.ExportJson", "Plain.JSON", "dir/hero.txt", "dir/missing.json"}) {
        DataReaderHelper::addDataFromFile(path);
    }
    ASSERT_NE(records.armature("Exported"), nullptr);
    // The folder of the data file, "dir/sub/", is joined to the "fx.plist" written in it.
    // Plain.JSON has no folder, so its display name stays bare.
    EXPECT_EQ(records.armature("Exported")->getBoneData("b")->getDisplayData(0)->displayName, "dir/sub/fx.plist");
    ASSERT_NE(records.armature("Plain"), nullptr);
    EXPECT_EQ(records.armature("Plain")->getBoneData("b")->getDisplayData(0)->displayName, "fx.plist");
    // Another suffix, and a missing file, load nothing but are remembered.
    EXPECT_EQ(records.armature("Text"), nullptr);
    const auto& list = DataReaderHelper::getConfigFileList();
    EXPECT_NE(std::find(list.begin(), list.end(), "dir/hero.txt"), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), "dir/missing.json"), list.end());
    // Records are filed under the path as given.
    EXPECT_EQ(records.manager()->getRelativeData("dir/sub/Hero.ExportJson")->armatures,
              (std::vector<std::string>{"Exported"}));
}

TEST_F(DataReaderTest, AMissingOrEmptyBinaryFileIsRefusedBeforeDecoding) {
    write("empty.esb", "");
    DataReaderHelper::getInstance();
    // One file exists with no bytes and the other does not exist; both must end without a record.
    DataReaderHelper::addDataFromFile("empty.esb");
    DataReaderHelper::addDataFromFile("absent.esb");
    EXPECT_TRUE(records.manager()->getArmatureDatas().empty());
}

TEST_F(DataReaderTest, UnwrappingMovesTheEarlierFrameATurnTowardsTheLater) {
    struct Case {
        std::vector<float> skews;
        std::vector<float> expected;
    };
    const float turn = 6.2831855f;
    // A step of more than half a turn is shortened by moving the earlier frame. From 3 to -3 is 6
    // radians, so 3 becomes 3 - 6.283 = -3.283, only 0.283 away from -3. From 1 to -1 is 2
    // radians, less than half a turn, and stays.
    const Case cases[] = {
        {{3.0f, -3.0f}, {3.0f - turn, -3.0f}},
        {{-3.0f, 3.0f}, {-3.0f + turn, 3.0f}},
        {{1.0f, -1.0f}, {1.0f, -1.0f}},
        // Backwards: an already moved frame is the reference for the one before it.
        {{3.0f, -3.0f, 3.0f}, {3.0f, -3.0f + turn, 3.0f}},
    };
    for (const Case& c : cases) {
        auto* bone = new MovementBoneData();
        for (float skew : c.skews) {
            auto* frame = new FrameData();
            frame->skewX = skew;
            // The second skew mirrors the first, so one run checks a turn in both directions and
            // shows that the two are unwrapped separately.
            frame->skewY = -skew;
            bone->addFrameData(frame);
            // The track holds its own reference, so the one from new is given up here and the
            // frame lives as long as the track.
            frame->release();
        }
        DataReaderHelper::unwrapRotations(bone);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(bone->getFrameData(int(i))->skewX, c.expected[i], 1e-4f) << i;
            EXPECT_NEAR(bone->getFrameData(int(i))->skewY, -c.expected[i], 1e-4f) << i;
        }
        bone->release();
    }
}

TEST_F(DataReaderTest, RunningIndexesAndTheClosingFrame) {
    auto* bone = new MovementBoneData();
    // A track without frames has nothing to copy, so no closing frame appears.
    DataReaderHelper::appendClosingFrame(bone);
    EXPECT_TRUE(bone->frameList.empty());
    for (int duration : {2, 3, 4}) {
        auto* frame = new FrameData();
        frame->duration = duration;
        frame->x = float(duration);
        DataReaderHelper::addFrameAtRunningIndex(bone, frame);
        frame->release();
    }
    DataReaderHelper::appendClosingFrame(bone);
    ASSERT_EQ(bone->frameList.size(), 4);
    // A frame starts where the durations before it end: 0, then 2, then 2 + 3 = 5. The closing
    // frame sits at 5 + 4 = 9, which is also the length of the track.
    const int indexes[] = {0, 2, 5, 9};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bone->getFrameData(i)->frameIndex, indexes[i]);
    }
    EXPECT_FLOAT_EQ(bone->duration, 9.0f);
    // The closing frame is an object of its own with the last frame's values, so changing one
    // later does not change the other.
    EXPECT_NE(bone->getFrameData(3), bone->getFrameData(2));
    EXPECT_FLOAT_EQ(bone->getFrameData(3)->x, 4.0f);
    bone->release();
}

TEST_F(DataReaderTest, ANameSharedByTwoFilesIsReplacedAndRemovedWithEither) {
    write("one.json", oneArmature("Shared", "first"));
    write("two.json", oneArmature("Shared", "second"));
    ArmatureDataManager* manager = records.manager();
    manager->addArmatureFileInfo("one.json");
    manager->addArmatureFileInfo("two.json");
    ASSERT_NE(records.armature("Shared"), nullptr);
    // The bone tells the two files apart: the later file's armature has taken the place of the
    // earlier one, yet both files still list the name as theirs.
    EXPECT_NE(records.armature("Shared")->getBoneData("second"), nullptr);
    EXPECT_EQ(manager->getRelativeData("one.json")->armatures, std::vector<std::string>{"Shared"});
    EXPECT_EQ(manager->getRelativeData("two.json")->armatures, std::vector<std::string>{"Shared"});

    // Removal goes by the names a file lists, not by who loaded the present record, so the
    // armature that came from two.json goes too.
    manager->removeArmatureFileInfo("one.json");
    EXPECT_EQ(records.armature("Shared"), nullptr);
    // The file may be loaded again.
    manager->addArmatureFileInfo("one.json");
    // Finding the bone "first" proves that one.json was read again, which needs the removal to
    // have cleared its path in the reader as well.
    EXPECT_NE(records.armature("Shared")->getBoneData("first"), nullptr);
}

TEST_F(DataReaderTest, RemovingAPathNeverAddedMakesTheReaderForgetIt) {
    DataReaderHelper::getInstance();
    // The path is known to the reader only; the manager never added it and has no list for it, and
    // its remove call must still reach the reader.
    DataReaderHelper::addDataFromFile("never.txt");
    records.manager()->removeArmatureFileInfo("never.txt");
    const auto& list = DataReaderHelper::getConfigFileList();
    EXPECT_EQ(std::find(list.begin(), list.end(), "never.txt"), list.end());
}

TEST_F(DataReaderTest, SheetsListedByTwoFilesAreRetainedOnceAndReleasedWithEither) {
    writePng("anim/parts.png", 32, 16);
    writePlist("anim/parts.plist", testing_editor::oneFrameSheet("arm.png", "parts.png", 0, 16));
    writePng("anim/spark.png", 4, 4);
    // A property list with a particle key instead of frames stands beside spark.png, to be told
    // apart from a sprite sheet.
    writePlist("anim/spark.plist", engine::sheettest::dict({{"particleLifespan", engine::Value(1.0f)}}));
    // The data files name images, but it is the property list of the same name that gets loaded.
    // From "anim/", the last entry climbs out of the resource folder.
    const std::string sheets = R"("config_file_path":["parts.png","spark.png","missing.png","../../up.png"])";
    write("anim/a.json", R"({"armature_data":[{"name":"A"}],)" + sheets + "}");
    write("anim/b.json", R"({"armature_data":[{"name":"B"}],)" + sheets + "}");

    ArmatureDataManager* manager = records.manager();
    manager->addArmatureFileInfo("anim/a.json");
    EXPECT_TRUE(manager->isAutoLoadSpriteFile());
    // Only the real sheet is loaded: the particle list, the missing sheet and
    // the one outside the resource folders are skipped.
    EXPECT_EQ(manager->getRelativeData("anim/a.json")->plistFiles, std::vector<std::string>{"anim/parts.plist"});
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png");
    ASSERT_NE(frame, nullptr);
    // The count after the first file is the baseline; the second file lists the same sheet and
    // must not raise it.
    const unsigned held = frame->getReferenceCount();
    ArmatureSpriteFrameRegistry* registry = ArmatureSpriteFrameRegistry::getInstance();
    ASSERT_NE(registry->getRetainedFrames("anim/parts.plist"), nullptr);
    EXPECT_EQ(*registry->getRetainedFrames("anim/parts.plist"), std::vector<engine::SpriteFrame*>{frame});

    manager->addArmatureFileInfo("anim/b.json");
    EXPECT_EQ(frame->getReferenceCount(), held);

    // This extra reference keeps the frame alive, so that its count can still be read once the
    // registry and the cache have let go.
    frame->retain(); // watched
    // Removing one file releases the sheet although the other file lists it as well. Only the
    // sheet is shared in this way; armature B stays.
    manager->removeArmatureFileInfo("anim/a.json");
    EXPECT_EQ(records.armature("A"), nullptr);
    EXPECT_NE(records.armature("B"), nullptr);
    EXPECT_EQ(registry->getRetainedFrames("anim/parts.plist"), nullptr);
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"), nullptr);
    // Releases waiting in the autorelease pool must run first, or the count would still include
    // them. What is left is the test's own reference.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(frame->getReferenceCount(), 1u);
    frame->release();
}

TEST_F(DataReaderTest, ASecondAddOfALoadedFileSetsAutoLoadWithoutReadingAgain) {
    write("again.json", oneArmature("Again"));
    DataReaderHelper::getInstance();
    DataReaderHelper::addDataFromFile("again.json");
    write("again.json", oneArmature("Changed"));
    // The path is already remembered, so this call switches auto-loading on but leaves the file
    // unread: "Again" stays and "Changed" never appears.
    records.manager()->addArmatureFileInfo("again.json");
    EXPECT_TRUE(records.manager()->isAutoLoadSpriteFile());
    EXPECT_EQ(records.armature("Changed"), nullptr);
    EXPECT_NE(records.armature("Again"), nullptr);
}

TEST_F(DataReaderTest, ASheetListWithoutFramesRetainsNothing) {
    writePlist("bare.plist", engine::sheettest::dict({{"metadata", engine::Value(engine::ValueMap())}}));
    ArmatureSpriteFrameRegistry* registry = ArmatureSpriteFrameRegistry::getInstance();
    registry->retainSpriteFrames("bare.plist");
    // An empty list and a null pointer mean different things here: the sheet is registered but
    // holds no frames, whereas after the release it is not registered at all.
    ASSERT_NE(registry->getRetainedFrames("bare.plist"), nullptr);
    EXPECT_TRUE(registry->getRetainedFrames("bare.plist")->empty());
    registry->releaseSpriteFrames("bare.plist");
    EXPECT_EQ(registry->getRetainedFrames("bare.plist"), nullptr);
}

} // namespace
} // namespace armaturetest
} // namespace editor
