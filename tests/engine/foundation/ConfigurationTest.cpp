#include "engine/foundation/Configuration.h"

#include "tests/engine/platform/ImageTestSupport.h"

#include <gtest/gtest.h>

using engine::Configuration;

TEST(Configuration, FreshConfigurationReportsNothing) {
    Configuration::destroyInstance();
    Configuration* config = Configuration::getInstance();
    EXPECT_EQ(config, Configuration::getInstance());
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsETC());
    EXPECT_FALSE(config->supportsS3TC());
    EXPECT_FALSE(config->supportsATITC());
    EXPECT_FALSE(config->supportsBGRA8888());
    Configuration::destroyInstance();
}

TEST(Configuration, EtcAndS3tcStayOffWhateverTheFlagsSay) {
    imagetest::Capabilities::setETC1(true);
    imagetest::Capabilities::setS3TC(true);
    imagetest::Capabilities::setPVRTC(true);
    EXPECT_FALSE(Configuration::getInstance()->supportsETC());
    EXPECT_FALSE(Configuration::getInstance()->supportsS3TC());
    EXPECT_TRUE(Configuration::getInstance()->supportsPVRTC());
    // A new instance starts over.
    Configuration::destroyInstance();
    EXPECT_FALSE(Configuration::getInstance()->supportsPVRTC());
    Configuration::destroyInstance();
}
