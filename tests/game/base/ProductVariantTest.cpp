/*
 * Sets the bundle identifier and checks what follows from it: which edition test holds, which
 * names the identity record gets and how strong gravity is in the physics world. The identifier
 * and the user settings are shared by the whole process, so the fixture resets them around each
 * test. Calling initForBundle() on a local record reads the current identifier, whereas
 * getInstance() keeps the record it built first.
 */
#include "game/base/ProductVariant.h"
#include "engine/platform/UserDefault.h"
#include "engine/shell/linux/MainBundle.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class ProductVariantTest : public ::testing::Test {
protected:
    // Drops an instance left by an earlier test, so that the settings are opened anew for this
    // one.
    void SetUp() override { engine::UserDefault::destroyInstance(); }
    void TearDown() override {
        engine::MainBundle::setIdentifier("");
        // Runs before the fixture's members are destroyed, so the settings instance is gone before
        // its scratch tree.
        engine::UserDefault::destroyInstance();
    }
    testsupport::ScratchTree tree; // settings of the test's own
};

// Some identifiers are the beginning of others, so the rows also show that the whole identifier is
// compared. Four editions are recognised yet have empty names and the short name "unknown", with
// the same gravity as an identifier that is no edition.
TEST_F(ProductVariantTest, TheBundleIdentifierChoosesTheEditionItsNamesAndItsGravity) {
    struct Case {
        const char* bundle;
        const char* edition; // the one edition test that holds; "" for none
        const char* displayName;
        const char* freeDisplayName;
        const char* analyticsAppName;
        const char* webTrackingId;
        const char* shortName;
        // The vertical component; negative values pull down, and the horizontal one is expected to
        // be zero.
        float gravity;
    };
    const Case cases[] = {
        {"com.zorvanta.orrinvalefree", "MainFree", "Orrin Vale", "Orrin Vale Free", "Orrin Vale Free",
         "UA-00000000-2", "orrinvale", -30.0f},
        {"com.zorvanta.orrinvale", "Main", "Orrin Vale", "Orrin Vale Free", "Orrin Vale", "UA-00000000-1",
         "orrinvale", -30.0f},
        {"com.zorvanta.orrinvale-compensation-free", "CompensationFree", "Yarrow Tilt", "Yarrow Tilt Free",
         "Yarrow Tilt Free", "UA-00000000-4", "yarrowtilt", -15.0f},
        {"com.zorvanta.orrinvale-compensation", "Compensation", "Yarrow Tilt", "Yarrow Tilt Free", "Yarrow Tilt",
         "UA-00000000-3", "yarrowtilt", -15.0f},
        {"com.zorvanta.orrinvale-fire-water-free", "FireWaterFree", "Pindle Trek", "Pindle Trek Free",
         "Pindle Trek Free", "UA-00000000-6", "pindletrek", -10.0f},
        {"com.zorvanta.orrinvale-fire-water", "FireWater", "Pindle Trek", "Pindle Trek Free", "Pindle Trek",
         "UA-00000000-5", "pindletrek", -10.0f},
        {"com.zorvanta.brasselquest2free", "BrasselQuest2Free", "", "", "", "", "unknown", -10.0f},
        {"com.zorvanta.brasselquest2", "BrasselQuest2", "", "", "", "", "unknown", -10.0f},
        {"com.zorvanta.brassel-quest-2-mp-free", "BrasselQuest2MpFree", "", "", "", "", "unknown", -10.0f},
        {"com.zorvanta.brassel-quest-2-mp", "BrasselQuest2Mp", "", "", "", "", "unknown", -10.0f},
        // Another letter case or a suffix is no edition.
        {"com.zorvanta.OrrinVale", "", "", "", "", "", "unknown", -10.0f},
        {"com.zorvanta.orrinvale-compensation.beta", "", "", "", "", "", "unknown", -10.0f},
    };
    const std::pair<const char*, bool (*)()> tests[] = {
        {"MainFree", isMainFreeEdition},
        {"Main", isMainEdition},
        {"CompensationFree", isCompensationFreeEdition},
        {"Compensation", isCompensationEdition},
        {"FireWaterFree", isFireWaterFreeEdition},
        {"FireWater", isFireWaterEdition},
        {"BrasselQuest2Free", isBrasselQuest2FreeEdition},
        {"BrasselQuest2", isBrasselQuest2Edition},
        {"BrasselQuest2MpFree", isBrasselQuest2MpFreeEdition},
        {"BrasselQuest2Mp", isBrasselQuest2MpEdition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        engine::MainBundle::setIdentifier(c.bundle);
        EXPECT_EQ(getBundleIdentifier(), c.bundle);
        for (const auto& test : tests) {
            // Runs all ten edition tests for each row: the named one must hold and the others must
            // not. With an empty edition name every test must be false.
            EXPECT_EQ(test.second(), std::string(test.first) == c.edition) << test.first;
        }

        // A new record for each row, so no name from the previous bundle can remain in it.
        AppIdentity identity;
        identity.initForBundle();
        EXPECT_EQ(identity.displayName, c.displayName);
        EXPECT_EQ(identity.freeDisplayName, c.freeDisplayName);
        EXPECT_EQ(identity.analyticsAppName, c.analyticsAppName);
        EXPECT_EQ(identity.webTrackingId, c.webTrackingId);
        EXPECT_EQ(identity.shortName, c.shortName);

        // The caller owns the world it gets; the smart pointer deletes it at the end of each pass.
        std::unique_ptr<b2World> world(createPhysicsWorld());
        // Stops the test here, because the next lines use the pointer.
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->GetGravity().x, 0.0f);
        // Exact comparison works because -30, -15 and -10 have exact float values.
        EXPECT_EQ(world->GetGravity().y, c.gravity);
    }
}

TEST_F(ProductVariantTest, TheTrackingIdentifierComesFromTheSettingWhenOneIsStored) {
    // Must be stored before initForBundle() runs, which is when the identifier is chosen. The
    // stored one then replaces the one listed for this bundle in the table above.
    engine::UserDefault::getInstance()->setStringForKey(AppIdentity::WEB_TRACKING_ID_SETTING_KEY, "UA-4242-7");
    engine::MainBundle::setIdentifier("com.zorvanta.orrinvale-fire-water");
    AppIdentity identity;
    identity.initForBundle();
    EXPECT_EQ(identity.webTrackingId, "UA-4242-7");
}

TEST_F(ProductVariantTest, TheIdentityRecordIsBuiltOnce) {
    const AppIdentity& first = AppIdentity::getInstance();
    // Copied, because first and second are the same object and comparing them with each other
    // would prove nothing. The name is read rather than assumed, since the record may have been
    // built earlier in the process.
    const std::string name = first.analyticsAppName;
    // Picks a bundle whose analytics name differs from the current one, so a record built again
    // would show a changed name.
    engine::MainBundle::setIdentifier(name == "Yarrow Tilt" ? "com.zorvanta.orrinvale"
                                                            : "com.zorvanta.orrinvale-compensation");
    const AppIdentity& second = AppIdentity::getInstance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.analyticsAppName, name);
}

} // namespace
