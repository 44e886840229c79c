#include "engine/foundation/Base64.h"
#include "engine/foundation/Value.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/FileUtils.h"
#include "engine/shell/linux/PngWriter.h"
#include "tests/engine/particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace engine {
namespace {

using particletest::gravityDictionary;
using particletest::ParticleFixture;
using particletest::ProbeSystem;

using ParticleListTest = ParticleFixture;

TEST_F(ParticleListTest, EveryEffectTheBuildWritesLoadsWithItsTexture) {
    struct Case {
        const char* name;
        ParticleSystem::Mode mode;
        const char* texture; // "named", or the compression of the embedded image
    };
    const Case cases[] = {
        {"fountain", ParticleSystem::Mode::GRAVITY, "named"},
        {"fire", ParticleSystem::Mode::GRAVITY, "gzip"},
        {"galaxy", ParticleSystem::Mode::RADIUS, "zlib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(PARTICLE_ASSETS_DIR) + "/" + c.name + ".plist";
        const ValueMap list = FileUtils::getInstance()->getValueMapFromFile(path);
        ASSERT_FALSE(list.empty());

        const std::string texture = c.texture;
        if (texture == "named") {
            ASSERT_TRUE(list.count("textureFileName"));
            EXPECT_EQ(list.at("textureFileName").asString(), "drop.png");
            EXPECT_FALSE(list.count("textureImageData"));
        } else {
            ASSERT_TRUE(list.count("textureImageData"));
            EXPECT_FALSE(list.count("textureFileName"));
            const std::string text = list.at("textureImageData").asString();
            unsigned char* bytes = nullptr;
            const int length = Base64Utils::decode(reinterpret_cast<const unsigned char*>(text.data()),
                                                   static_cast<unsigned int>(text.size()), &bytes);
            ASSERT_GT(length, 2);
            if (texture == "gzip") {
                EXPECT_EQ(bytes[0], 0x1F);
                EXPECT_EQ(bytes[1], 0x8B);
            } else {
                EXPECT_EQ(bytes[0], 0x78) << "a zlib header";
            }
            std::free(bytes);
        }

        ParticleSystemQuad* system = ParticleSystemQuad::create(path);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getEmitterMode(), c.mode);
        ASSERT_NE(system->getTexture(), nullptr);
        EXPECT_EQ(system->getTexture()->getPixelsWide(), 32);
        for (int frame = 0; frame < 30; ++frame) {
            system->update(1.0f / 60.0f);
        }
        EXPECT_GT(system->getParticleCount(), 0);
    }
}

TEST_F(ParticleListTest, AListThatCannotBeReadGivesNoSystem) {
    EXPECT_EQ(ParticleSystemQuad::create("no/such/effect.plist"), nullptr);
}

TEST_F(ParticleListTest, TextureNamesAreTakenOnlyFromTheListsOwnFolder) {
    char folderTemplate[] = "/tmp/particle-list-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = std::string(folderTemplate) + "/";
    const std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    ASSERT_TRUE(writePNG(folder + "pic.png", pixels.data(), pixels.size(), 4, 4));

    struct Case {
        std::string textureFileName;
        std::string dirname;
        bool loads;
    };
    const Case cases[] = {
        {folder + "pic.png", "", false}, // an absolute name from the list
        {"../pic.png", "", false},       // climbing out of the resources
        {"..", folder, false},
        {"pic.png", folder, true},     // next to the list
        {"art/pic.png", folder, true}, // another folder: the list's own is used
        {folder + "pic.png", folder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textureFileName + " in " + c.dirname);
        ValueMap dictionary = gravityDictionary();
        dictionary["textureFileName"] = Value(c.textureFileName);
        ProbeSystem* system = ProbeSystem::fromDictionary(dictionary, c.dirname);
        ASSERT_NE(system, nullptr) << "a texture that is not loaded is no failure";
        EXPECT_EQ(system->getTexture() != nullptr, c.loads);
    }
    std::remove((folder + "pic.png").c_str());
    rmdir(folderTemplate);
}

} // namespace
} // namespace engine
