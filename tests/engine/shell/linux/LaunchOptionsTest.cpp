/*
 * Checks how command-line arguments become a LaunchOptions and what applying one changes.
 * Arguments go through the parse helper, and the tests then look at the option fields or at the
 * error text. The device profile and the bundle identifier that apply() sets are static state
 * shared by every test in the process, so the fixture resets both after each test. A test that
 * reads a default therefore depends on that reset.
 */
#include "ShellTestSupport.h"

#include "engine/shell/linux/LaunchOptions.h"
#include "engine/shell/linux/MainBundle.h"
#include "engine/shell/Device.h"

#include <string>
#include <vector>

namespace engine {
namespace testing_shell {
namespace {

// Puts a program name at argv[0], so {"--device", "phone"} arrives with an argc of 3. No null
// pointer follows the last argument: argc alone marks the end. The array lives only for this call,
// while the strings stay the caller's.
bool parse(const std::vector<const char*>& args, LaunchOptions* options, std::string* error) {
    std::vector<const char*> argv = {"program"};
    argv.insert(argv.end(), args.begin(), args.end());
    return options->parse(static_cast<int>(argv.size()), argv.data(), error);
}

class LaunchOptionsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // gtest runs this even when an ASSERT has ended the test early, so a failure doesn't pass
        // its profile on to the next test.
        DeviceProfile::setCurrent(DeviceProfile::DEFAULT_NAME);
        MainBundle::setIdentifier("");
    }
};

TEST_F(LaunchOptionsTest, TheProfilesCoverPhoneAndPadAtTwoResolutions) {
    struct Case {
        const char* name;
        int width, height, dpi, idiom;
        float scale;
    };
    // Each hd profile has twice the dpi and scale of its plain one and the same idiom. The pad's
    // pixels double too, but the phone's don't: 1136 x 640 is twice 568 x 320, a wider shape than
    // 480 x 320.
    const Case cases[] = {
        {"phone", 480, 320, 163, DeviceProfile::PHONE, 1.0f},
        {"phone-hd", 1136, 640, 326, DeviceProfile::PHONE, 2.0f},
        {"pad", 1024, 768, 132, DeviceProfile::PAD, 1.0f},
        {"pad-hd", 2048, 1536, 264, DeviceProfile::PAD, 2.0f},
    };
    for (const Case& c : cases) {
        const DeviceProfile* profile = DeviceProfile::find(c.name);
        // Ends the test before a null profile is dereferenced below.
        ASSERT_NE(profile, nullptr) << c.name;
        EXPECT_EQ(profile->pixelWidth, c.width) << c.name;
        EXPECT_EQ(profile->pixelHeight, c.height) << c.name;
        EXPECT_EQ(profile->dpi, c.dpi) << c.name;
        EXPECT_EQ(profile->idiom, c.idiom) << c.name;
        EXPECT_FLOAT_EQ(profile->contentScale, c.scale) << c.name;
    }
    // No options have been applied here, so this is the default profile.
    EXPECT_STREQ(DeviceProfile::current().name, "pad");
    EXPECT_EQ(LaunchOptions::deviceNames(), "phone, phone-hd, pad, pad-hd");
}

TEST_F(LaunchOptionsTest, DeviceAndOtherOptionsInBothForms) {
    LaunchOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--device", "phone-hd", "--headless", "--frames=10"}, &options, &error)) << error;
    EXPECT_EQ(options.device, "phone-hd");
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 10);
    EXPECT_FALSE(options.help);
    EXPECT_TRUE(options.otherArguments.empty());

    // A fresh object, so the false and 0 below are defaults and not values left by the first
    // parse.
    LaunchOptions inlineForm;
    ASSERT_TRUE(parse({"--device=pad-hd"}, &inlineForm, &error)) << error;
    EXPECT_EQ(inlineForm.device, "pad-hd");
    EXPECT_FALSE(inlineForm.headless);
    EXPECT_EQ(inlineForm.frames, 0);
}

TEST_F(LaunchOptionsTest, ApplyingMakesTheProfileCurrent) {
    LaunchOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--device", "phone"}, &options, &error)) << error;
    options.apply();
    EXPECT_STREQ(DeviceProfile::current().name, "phone");
    // The dpi follows the current profile: 163 is the phone's, where the default pad has 132.
    EXPECT_EQ(Device::getDPI(), 163);
}

TEST_F(LaunchOptionsTest, TheBundleIdentifierIsTheDefaultUntilOneIsGiven) {
    EXPECT_EQ(MainBundle::getIdentifier(), "com.zorvanta.orrinvale");
    // Capitals, digits and hyphens are accepted and kept as typed. Each turn replaces the
    // identifier set by the one before, so the last of the three is still set after the loop.
    for (const char* given : {"com.zorvanta.brassel-quest-2-mp", "com.Zorvanta.orrinvale", "com.zorvanta.orrinvale.beta"}) {
        LaunchOptions options;
        std::string error;
        ASSERT_TRUE(parse({"--bundle-id", given}, &options, &error)) << error;
        EXPECT_EQ(options.bundleId, given);
        options.apply();
        EXPECT_EQ(MainBundle::getIdentifier(), given);
    }
    // Options without one leave the identifier as it is.
    LaunchOptions none;
    none.apply();
    EXPECT_EQ(MainBundle::getIdentifier(), "com.zorvanta.orrinvale.beta");
    // The usage still names the built-in default, although another identifier is set by now.
    EXPECT_NE(LaunchOptions::usage("demo").find("--bundle-id ID   the bundle identifier (default com.zorvanta.orrinvale)"),
              std::string::npos);
}

TEST_F(LaunchOptionsTest, AnUnknownDeviceIsRefusedWithTheKnownNames) {
    LaunchOptions options;
    std::string error;
    EXPECT_FALSE(parse({"--device", "tablet"}, &options, &error));
    EXPECT_EQ(error, "unknown device \"tablet\"; the devices are: phone, phone-hd, pad, pad-hd");
    // A refused name is not stored, and the current profile stays as it was.
    EXPECT_TRUE(options.device.empty());
    EXPECT_STREQ(DeviceProfile::current().name, "pad");

    // Names are matched by case, so "PAD" does not find "pad".
    EXPECT_FALSE(parse({"--device=PAD"}, &options, &error));
    EXPECT_NE(error.find("unknown device \"PAD\""), std::string::npos);
}

TEST_F(LaunchOptionsTest, MissingAndMalformedValuesAreRefused) {
    struct Case {
        std::vector<const char*> args;
        const char* messageStart;
    };
    // A frame count must be a positive number with nothing after it. The twenty-digit value is too
    // large for 64 bits, and 10000001 shows that the upper limit is at most ten million.
    const Case cases[] = {
        {{"--device"}, "--device needs a value"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "--frames needs a whole number"},
        {{"--frames", "-3"}, "--frames needs a whole number"},
        {{"--frames", "12x"}, "--frames needs a whole number"},
        {{"--frames", "99999999999999999999"}, "--frames needs a whole number"},
        {{"--frames=10000001"}, "--frames needs a whole number"},
        {{"--device="}, "unknown device \"\""},
        {{"--bundle-id"}, "--bundle-id needs a value"},
        {{"--bundle-id="}, "--bundle-id needs letters, digits, dots and hyphens"},
        {{"--bundle-id", "com.zorvanta/../x"}, "--bundle-id needs letters, digits, dots and hyphens"},
        {{"--bundle-id", "com.zorvanta orrinvale"}, "--bundle-id needs letters, digits, dots and hyphens"},
    };
    for (const Case& c : cases) {
        LaunchOptions options;
        std::string error;
        EXPECT_FALSE(parse(c.args, &options, &error)) << c.args[0];
        // Searching backwards from position 0 can match only at the very start, so the result is 0
        // for a message that begins this way and npos for any other.
        EXPECT_EQ(error.rfind(c.messageStart, 0), 0u) << error;
    }
}

TEST_F(LaunchOptionsTest, OtherArgumentsAreKeptInOrder) {
    LaunchOptions options;
    std::string error;
    // A program's own options (the game's --language among them) are left to it.
    ASSERT_TRUE(parse({"--map", "x.y", "-h", "level.tmx", "--headless=yes", "--language", "ja"}, &options, &error))
        << error;
    EXPECT_TRUE(options.help);
    // -h is taken out and sets help. --headless takes no value, so --headless=yes is not
    // recognised as that flag: it stays in the list and headless stays false.
    const std::vector<std::string> expected = {"--map", "x.y", "level.tmx", "--headless=yes", "--language", "ja"};
    EXPECT_EQ(options.otherArguments, expected);
    EXPECT_FALSE(options.headless);
}

TEST_F(LaunchOptionsTest, TheUsageNamesEveryDevice) {
    const std::string usage = LaunchOptions::usage("demo");
    EXPECT_EQ(usage.rfind("usage: demo ", 0), 0u);
    EXPECT_NE(usage.find("phone, phone-hd, pad, pad-hd (default pad)"), std::string::npos);
}

} // namespace
} // namespace testing_shell
} // namespace engine
