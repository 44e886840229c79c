#include "engine/foundation/AutoreleasePool.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelLimits.h"
#include "game/tips/Tip.h"
#include "game/tips/TipsBuilder.h"
#include "game/tips/VoiceTips.h"
#include "tests/game/tips/TipsTestSupport.h"

#include <string>
#include <vector>

namespace {

using tipstest::TipsTest;

class TipsBuilderTest : public TipsTest {
protected:
    void SetUp() override {
        TipsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        board = GameBoard::create();
        board->retain();
        LevelConfiguration* configuration = LevelConfiguration::create();
        board->setLevelConfiguration(configuration);
    }
    void TearDown() override {
        if (board) board->release();
        TipsTest::TearDown();
    }
    void name(const std::string& onboarding) {
        board->getLevelConfiguration()->setOnboardingName(onboarding);
    }

    // The types of the chain built, in order; the chain is then released
    // unstarted.
    std::vector<std::string> built() {
        std::vector<std::string> types;
        Tip* tip = TipsBuilder::create()->buildTips(board);
        while (tip) {
            types.push_back(tip->getTypeName());
            Tip* next = tip->getNext();
            tip->release();
            tip = next;
        }
        return types;
    }

    GameBoard* board = nullptr;
};

TEST_F(TipsBuilderTest, ChainsTheKnownTypesOfTheFileInOrder) {
    const std::string tap = R"({"type": "TapBlockFactory"})";
    const std::string voice = R"({"type": "PlayVoice", "voice": "a"})";
    const struct {
        const char* what;
        std::string onboarding;
        std::string file;
        std::vector<std::string> types;
    } cases[] = {
        {"no onboarding name: no file is read", "", chain({tap}), {}},
        {"an empty list", "t", chain({}), {}},
        {"only unknown types (the case differs)", "t", chain({R"({"type": "tapBlockFactory"})"}), {}},
        {"A, X, B is A then B",
         "t",
         chain({tap, R"({"type": "Nothing"})", voice}),
         {"TapBlockFactory", "PlayVoice"}},
        {"keys besides AfterStart are not read",
         "t",
         R"({"Other": 1, "AfterStart": [{"type": "SliceBlock"}]})",
         {"SliceBlock"}},
        {"a name with a slash names no file", "../t", chain({tap}), {}},
        {"a name with a backslash names no file", "a\\t", chain({tap}), {}},
        {"a name with dots names no file", "..", chain({tap}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeTips("t", c.file);
        writeTips("", c.file);
        name(c.onboarding);
        EXPECT_EQ(built(), c.types);
    }
    EXPECT_TRUE(logged("Tips: the onboarding name \"../t\" is no tips file name; the level has no tips"));
}

TEST_F(TipsBuilderTest, ReadsRepeatAfterAtBuildAndTruncatesIntegerKeys) {
    writeTips("t", chain({R"({"type": "DragDropBlock", "dragNodeTag": 6.9, "dropNodeTag": -2.5})",
                          R"({"type": "DragDropBlock", "repeatAfter": 2.5})"}));
    name("t");
    Tip* first = TipsBuilder::create()->buildTips(board);
    ASSERT_NE(first, nullptr);
    Tip* second = first->getNext();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getRepeatAfter(), 0.0f);
    EXPECT_EQ(second->getRepeatAfter(), 2.5f);
    EXPECT_EQ(first->readInteger("dragNodeTag"), 6);
    EXPECT_EQ(first->readInteger("dropNodeTag"), -2);
    // Keys of the type are read when used: a missing one fails then.
    EXPECT_THROW(second->readInteger("dragNodeTag"), json::invalid_index);
    EXPECT_EQ(second->getNext(), nullptr);
    second->release();
    first->release();
}

TEST_F(TipsBuilderTest, ReadingErrorsLeaveTheBuilderAndTheLevelHookEndsTheTips) {
    enum Raised { Parser, Missing, WrongKind, AnyReaderError };
    const struct {
        const char* what;
        std::string file;
        Raised raised;
    } cases[] = {
        {"malformed text", R"({"AfterStart": [)", Parser},
        // The reader reads no text as a value that is no object.
        {"a missing file reads as empty text", "", AnyReaderError},
        {"the root is no object", "[]", WrongKind},
        {"no AfterStart", "{}", Missing},
        {"AfterStart no array", R"({"AfterStart": {}})", WrongKind},
        {"an element no object", R"({"AfterStart": [1]})", WrongKind},
        {"a type that is an object", R"({"AfterStart": [{"type": {}}]})", WrongKind},
        {"no type", R"({"AfterStart": [{"repeatAfter": 1}]})", Missing},
        {"repeatAfter text", R"({"AfterStart": [{"type": "SliceBlock", "repeatAfter": "1"}]})", WrongKind},
        {"a bad tip after a good one", R"({"AfterStart": [{"type": "SliceBlock"}, {"type": []}]})",
         WrongKind},
    };
    bridgetest::NotificationCounter finished(Tip::kFinishedExecutingTips);
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file.empty()) {
            name("absent");
        } else {
            writeTips("t", c.file);
            name("t");
        }
        Raised raised = AnyReaderError;
        try {
            TipsBuilder::create()->buildTips(board);
            ADD_FAILURE() << "no exception";
        } catch (const json::invalid_index&) {
            raised = Missing;
        } catch (const json::invalid_type_cast&) {
            raised = WrongKind;
        } catch (const json::exception&) {
            raised = Parser;
        }
        if (c.raised != AnyReaderError) EXPECT_EQ(raised, c.raised);
        // The level's hook: one log line, the tips over, the level goes on.
        log.clear();
        startLevelTips(board);
        EXPECT_EQ(finished.count, ++expected);
        int lines = 0;
        for (const std::string& line : log)
            lines += line.rfind("Tips: Game-Assets/json/gameSceneTips/", 0) == 0;
        EXPECT_EQ(lines, 1);
        if (c.raised == Missing && c.file == "{}") {
            EXPECT_TRUE(
                logged("Tips: Game-Assets/json/gameSceneTips/t.json cannot be read at key \"AfterStart\"; "
                       "the level goes on without its tips"));
        }
        if (c.raised == Parser) {
            EXPECT_TRUE(
                logged("Tips: Game-Assets/json/gameSceneTips/t.json cannot be read at offset 16; the level "
                       "goes on without its tips"));
        }
    }
}

TEST_F(TipsBuilderTest, ABadKeyAtStartEndsTheChainWithOneLineAndTheTipsFinished) {
    // CollectPowerUp needs its start notification as it starts.
    writeTips("t", chain({R"({"type": "CollectPowerUp", "power_up_tag": 16})", R"({"type": "SliceBlock"})"}));
    name("t");
    bridgetest::NotificationCounter finished(Tip::kFinishedExecutingTips);
    startLevelTips(board);
    EXPECT_EQ(finished.count, 1);
    EXPECT_TRUE(
        logged("Tips: Game-Assets/json/gameSceneTips/t.json: tip \"CollectPowerUp\" cannot be read at key "
               "\"startNotification\"; the level goes on without its tips"));
    // Nothing of the chain is left to hear the level's notifications.
    engine::__NotificationCenter::getInstance()->postNotification("exit_level");
    EXPECT_EQ(finished.count, 1);
}

TEST_F(TipsBuilderTest, TipsBeyondWhatALevelMayHoldAreRefusedBeforeAnyIsBuilt) {
    using levellimits::kMaxTips;
    const std::string tap = R"({"type": "TapBlockFactory"})";
    name("t");
    // As many as a level may hold: all built.
    writeTips("t", chain(std::vector<std::string>(kMaxTips, tap)));
    EXPECT_EQ(built().size(), static_cast<size_t>(kMaxTips));
    // One more, or a file too large to read: none built, and the level's
    // hook answers that the level may not open.
    const std::string padded =
        chain({tap}) + std::string(static_cast<size_t>(levellimits::kMaxTipsFileBytes), ' ');
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {chain(std::vector<std::string>(kMaxTips + 1, tap)), "it holds 65 tips, more than 64"},
        {padded, "its file of " + std::to_string(padded.size()) + " bytes is larger than 65536"},
    };
    bridgetest::NotificationCounter finished(Tip::kFinishedExecutingTips);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        writeTips("t", c.file);
        EXPECT_THROW(TipsBuilder::create()->buildTips(board), TipsOverLimit);
        log.clear();
        EXPECT_FALSE(startLevelTips(board));
        EXPECT_TRUE(logged("Tips: Game-Assets/json/gameSceneTips/t.json is refused: " + c.reason))
            << ::testing::PrintToString(log);
    }
    EXPECT_EQ(finished.count, 0);
}

// The launch's hook from the level to its tips, for one test.
struct LevelTipsHook {
    LevelTipsHook() { BaseLevel::setTipsStarter(&startLevelTips); }
    ~LevelTipsHook() { BaseLevel::setTipsStarter(nullptr); }
};

TEST_F(TipsTest, ALevelWhoseTipsAreBeyondTheLimitIsNotOpened) {
    LevelTipsHook hook;
    writeTips("crowded",
              chain(std::vector<std::string>(levellimits::kMaxTips + 1, R"({"type": "SliceBlock"})")));
    writeLevelMap("play.tmx",
                  bridgetest::bridgeMap(20, {bridgetest::Gap{4, 3, "3"}}, {}, {{"onboarding", "crowded"}}));
    seed({{1, "BRIDGE", "play.tmx"}});
    engine::Scene* below = director->getRunningScene();
    BaseLevel* level = pushLevel(1);
    ASSERT_NE(level, nullptr);
    level->retain();
    load();
    EXPECT_TRUE(logged(
        "Tips: Game-Assets/json/gameSceneTips/crowded.json is refused: it holds 65 tips, more than 64"));
    EXPECT_TRUE(logged("The level play.tmx cannot be loaded: leaving it"));
    EXPECT_TRUE(level->wasRefused());
    EXPECT_EQ(director->getRunningScene(), below);
    level->release();
}

TEST_F(TipsBuilderTest, VoiceKeysSplitAtEveryComma) {
    const struct {
        const char* voice;
        std::vector<std::string> keys;
    } cases[] = {
        {"a", {"a"}}, {"a,b", {"a", "b"}},       {"a,,b", {"a", "", "b"}}, {",a", {"", "a"}}, {"a,", {"a"}},
        {"", {}},     {" a , b", {" a ", " b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayVoiceTip::splitVoiceKeys(c.voice), c.keys) << c.voice;
}

TEST_F(TipsBuilderTest, VoiceLinesByPowerUpTag) {
    const struct {
        int tag;
        const char* collect;
        const char* highlight;
    } cases[] = {
        {16, "scissors help you cut blocks_1", "How_many_times_you_can_cut_the_logs_1"},
        {17, "Glue helps you join blocks_1", "How_many_times_you_can_glue_the_logs_1"},
        {25, "balloons_help_you_put_out_the_fire", "you_have_limited_balloons_use_them_wisely"},
        {3, "scissors help you cut blocks_1", "How_many_times_you_can_cut_the_logs_1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            CollectPowerUpTip::collectVoice(c.tag),
            (std::vector<std::string>{"Look here_1", "you found some help", "Pause", c.collect, "Pause"}))
            << c.tag;
        EXPECT_EQ(HighlightPowerUpPanelTip::highlightLine(c.tag), c.highlight) << c.tag;
    }
}

} // namespace
