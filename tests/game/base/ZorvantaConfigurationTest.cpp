#include "game/base/ZorvantaConfiguration.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/UserDefault.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "game/base/GameSettingsKeys.h"
#include "game/base/ServerSettings.h"
#include "game/shell/ZorvantaUtil.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each test starts from a fresh installation: settings in a folder of its own.
class ZorvantaConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_unique<testsupport::ScratchTree>();
        engine::UserDefault::destroyInstance();
    }
    void TearDown() override {
        endFrame();
        engine::UserDefault::destroyInstance();
        tree.reset();
    }

    static void endFrame() { engine::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A restart: the settings are read again from their file.
    static void restart() {
        endFrame();
        engine::UserDefault::destroyInstance();
    }

    std::unique_ptr<testsupport::ScratchTree> tree;
};

TEST_F(ZorvantaConfigurationTest, AFreshInstallationHasAudioOnAndTheDefaultIntegers) {
    ZorvantaConfiguration* configuration = ZorvantaConfiguration::getInstance();
    ASSERT_NE(configuration, nullptr);
    EXPECT_TRUE(ZorvantaConfiguration::isAudioOn(kAudioKindMusic));
    EXPECT_TRUE(ZorvantaConfiguration::isAudioOn(kAudioKindSound));
    EXPECT_EQ(configuration->getScoreMultiplier(), 25);
    EXPECT_EQ(configuration->getTroggleMoveEvery(), 5);
    EXPECT_EQ(configuration->getLastFewSeconds(), 3);
}

TEST_F(ZorvantaConfigurationTest, StoredValuesSurviveARestartUnderTheirKeys) {
    ZorvantaConfiguration::setAudioOn(kAudioKindMusic, false);
    ZorvantaConfiguration::getInstance()->setIntegerForKey(engine::__Integer::create(40),
                                                           engine::__String::create("levelsPerPage"));
    restart();

    // A stored integer comes back whatever default the reader gives.
    EXPECT_EQ(ZorvantaConfiguration::getInstance()->getIntegerForKey(engine::__String::create("levelsPerPage"), 9),
              40);
    EXPECT_EQ(ZorvantaConfiguration::getInstance()->getIntegerForKey(engine::__String::create("unknown"), 9), 9);
    EXPECT_FALSE(ZorvantaConfiguration::isAudioOn(kAudioKindMusic));
    EXPECT_TRUE(ZorvantaConfiguration::isAudioOn(kAudioKindSound));
    EXPECT_FALSE(engine::UserDefault::getInstance()->getBoolForKey("audio_music_status", true));

    // The getters read the stored keys exactly; "_toggle_..." is not "_troggle_...".
    struct Case {
        const char* key;
        int value;
        int (ZorvantaConfiguration::*getter)();
        int expected;
    };
    const Case cases[] = {
        {"_score_multiplier_", 31, &ZorvantaConfiguration::getScoreMultiplier, 31},
        {"_troggle_move_every_", 8, &ZorvantaConfiguration::getTroggleMoveEvery, 8},
        {"_last_few_seconds_", 12, &ZorvantaConfiguration::getLastFewSeconds, 12},
        {"_toggle_move_every_", 2, &ZorvantaConfiguration::getTroggleMoveEvery, 8},
    };
    for (const Case& c : cases) {
        engine::UserDefault::getInstance()->setIntegerForKey(c.key, c.value);
        EXPECT_EQ((ZorvantaConfiguration::getInstance()->*c.getter)(), c.expected) << c.key;
    }
}

TEST_F(ZorvantaConfigurationTest, TheGridHasSixCellsASideOnAPadAndFourOnAPhone) {
    struct Case {
        const char* profile;
        int grid;
    };
    for (const Case& c : {Case{"pad", 6}, Case{"pad-hd", 6}, Case{"phone", 4}, Case{"phone-hd", 4}}) {
        ASSERT_TRUE(engine::DeviceProfile::setCurrent(c.profile));
        EXPECT_EQ(ServerSettings::getInstance()->isTablet(), c.grid == 6) << c.profile;
        EXPECT_EQ(ZorvantaUtil::getInstance()->isTablet(), c.grid == 6) << c.profile;
        EXPECT_EQ(ZorvantaConfiguration::getInstance()->getGridSize(), c.grid) << c.profile;
    }
    engine::DeviceProfile::setCurrent(engine::DeviceProfile::DEFAULT_NAME);
}

TEST_F(ZorvantaConfigurationTest, OneInstanceAFrameAndAFreshOneAfterThePoolEmpties) {
    ZorvantaConfiguration* first = ZorvantaConfiguration::getInstance();
    EXPECT_EQ(ZorvantaConfiguration::getInstance(), first);
    EXPECT_EQ(first->getReferenceCount(), 1u); // the accessor keeps no reference

    // Held across the frame's end, it stays the instance until its last holder lets go.
    first->retain();
    endFrame();
    EXPECT_EQ(ZorvantaConfiguration::getInstance(), first);
    first->release();

    // Gone now: the next call makes a new object, owned by the frame's pool
    // (a dangling instance would be a use after free under the sanitizers).
    ZorvantaConfiguration* next = ZorvantaConfiguration::getInstance();
    EXPECT_EQ(next->getReferenceCount(), 1u);
    EXPECT_EQ(next->getScoreMultiplier(), 25);
    EXPECT_EQ(ZorvantaConfiguration::getInstance(), next);
    endFrame();
    EXPECT_EQ(ZorvantaConfiguration::getInstance()->getLastFewSeconds(), 3);
}

} // namespace
