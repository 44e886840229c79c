/*
 * Checks the configuration singleton, which keeps a dictionary of named values beside typed
 * getters for graphics capabilities. Build facts are there from the start, while the gl.* keys
 * appear only after the extension step or a full probe of a GL context. Some tests feed made-up
 * extension lists straight into the private step, and others create a real context and compare the
 * probe's answers with direct GL queries. The key tables at the top are shared by these tests, and
 * the fixture destroys the instance around each test so that no flag carries over.
 */
#include "engine/foundation/Configuration.h"

#include "tests/support/GLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace engine {

// Reaches the private extension step so that flag handling can be checked
// on extension lists no real driver reports.
class ConfigurationTestAccess {
public:
    // Declared outside the unnamed namespace below, because access to a private member has to be
    // granted to a class that other code can name.
    static void applyExtensions(Configuration* configuration, const char* extensions) {
        configuration->applyExtensions(extensions);
    }
};

namespace {

// One row of the table that ties a dictionary key to the extension name deciding it. A null
// extension marks a key that is true whatever the list says.
struct ExtensionKey {
    const char* key;
    const char* extension; // null: set without a test
};

// Every key the probe writes for an extension flag, with the extension it stands for.
const std::vector<ExtensionKey> kExtensionKeys = {
    {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture"},
    {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc"},
    {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture"},
    {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc"},
    {"gl.supports_NPOT", nullptr},
    {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA8888"},
    {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer"},
    {"gl.supports_vertex_array_object", "GL_OES_vertex_array_object"},
    {"gl.supports_OES_map_buffer", "GL_OES_mapbuffer"},
    {"gl.supports_OES_depth24", "GL_OES_depth24"},
    {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil"},
};

// Keys that only the full probe writes. They are absent from a new configuration, and the
// extension step is not expected to supply them.
const std::vector<const char*> kProbeKeys = {
    "gl.vendor",           "gl.renderer",          "gl.version",
    "gl.max_texture_size", "gl.max_texture_units", "gl.max_samples_allowed",
};

// Any one of these makes the multisample limit a valid question on a context older than OpenGL ES
// 3.0.
const std::vector<const char*> kMultisampleExtensions = {
    "GL_APPLE_framebuffer_multisample", "GL_EXT_multisampled_render_to_texture",
    "GL_EXT_framebuffer_multisample",   "GL_ANGLE_framebuffer_multisample",
    "GL_NV_framebuffer_multisample",
};

class ConfigurationTest : public ::testing::Test {
protected:
    // Destroying on both sides keeps flags from an earlier test out of this one and leaves none
    // behind for tests that do not use this fixture.
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

TEST_F(ConfigurationTest, StartsWithVersionAndBuildFactsAndNoCapabilities) {
    Configuration* configuration = Configuration::getInstance();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(Configuration::getInstance(), configuration) << "one instance";

    EXPECT_STREQ(engineVersion(), "engine-1.0");
    EXPECT_EQ(configuration->getValue("engine.version").asString(), "engine-1.0");
    // The type is checked besides the value because an absent key gives a value of type NONE, and
    // a plain false must be told from that.
    EXPECT_EQ(configuration->getValue("engine.compiled_with_profiler").getType(), Value::Type::BOOLEAN);
    EXPECT_FALSE(configuration->getValue("engine.compiled_with_profiler").asBool());
    EXPECT_EQ(configuration->getValue("engine.compiled_with_gl_state_cache").getType(), Value::Type::BOOLEAN);
    EXPECT_TRUE(configuration->getValue("engine.compiled_with_gl_state_cache").asBool());
    EXPECT_EQ(configuration->getValue("engine.build_type").asString(), "RELEASE");

    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    EXPECT_FALSE(configuration->supportsNPOT());
    EXPECT_FALSE(configuration->supportsPVRTC());
    EXPECT_FALSE(configuration->supportsETC());
    EXPECT_FALSE(configuration->supportsS3TC());
    EXPECT_FALSE(configuration->supportsATITC());
    EXPECT_FALSE(configuration->supportsBGRA8888());
    EXPECT_FALSE(configuration->supportsShareableVAO());
    // True with no extension list applied, unlike the capability flags above. Code that relies on
    // it cannot take it as a sign that the probe has run.
    EXPECT_TRUE(configuration->supportsMapBuffer());
    EXPECT_EQ(configuration->getMaxDirectionalLightNum(), 1);
    EXPECT_EQ(configuration->getMaxPointLightNum(), 1);
    EXPECT_EQ(configuration->getMaxSpotLightNum(), 1);
    EXPECT_EQ(configuration->getAnimate3DQuality(), 1);

    // NONE rather than 0 or an empty string lets a caller see that the probe has not run yet.
    for (const char* key : kProbeKeys) {
        EXPECT_EQ(configuration->getValue(key).getType(), Value::Type::NONE) << key << " before the probe";
    }
}

TEST_F(ConfigurationTest, GetValueGivesTheDefaultItselfForAbsentKeys) {
    Configuration* configuration = Configuration::getInstance();
    // A named local, since getValue returns a reference to this very object when the key is
    // absent. With a temporary as default, the reference would dangle after the statement.
    const Value fps(60);
    const Value& got = configuration->getValue("engine.fps", fps);
    EXPECT_EQ(&got, &fps) << "a reference to the default passed in";
    EXPECT_EQ(got.asInt(), 60);

    const Value anything("ignored");
    // A stored value wins over the default passed in.
    EXPECT_EQ(configuration->getValue("engine.version", anything).asString(), "engine-1.0");
    EXPECT_EQ(configuration->getValue("no.such.key").getType(), Value::Type::NONE);
    // With no default given, an absent key yields the shared Value::Null itself, so the reference
    // stays valid.
    EXPECT_EQ(&configuration->getValue("no.such.key"), &Value::Null);
}

TEST_F(ConfigurationTest, DestroyInstanceGivesAFreshConfigurationNextTime) {
    ConfigurationTestAccess::applyExtensions(Configuration::getInstance(),
                                             "GL_IMG_texture_compression_pvrtc");
    // Makes sure the flag was really set, or the checks on the new instance would pass without
    // proving anything.
    ASSERT_TRUE(Configuration::getInstance()->supportsPVRTC());
    Configuration::destroyInstance();
    Configuration::destroyInstance(); // a second call has nothing to do

    // The state is checked, not the address, because a new object may be placed where the old one
    // was.
    Configuration* fresh = Configuration::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->supportsPVRTC());
    // The extension step had turned this on as well, so false here shows that the getters start
    // over together with the dictionary.
    EXPECT_FALSE(fresh->supportsNPOT());
    EXPECT_EQ(fresh->getValue("gl.supports_PVRTC").getType(), Value::Type::NONE);
    EXPECT_EQ(fresh->getValue("engine.version").asString(), "engine-1.0");
}

TEST(GLExtensionListTest, MatchesWholeSpaceSeparatedNamesOnly) {
    struct Case {
        const char* list;
        const char* name;
        bool expected;
    };
    // A plain substring search would fail here: "GL_OES_depth24_extended" contains the name but is
    // another extension. After such a false hit the search must go on, as with
    // "GL_OES_mapbuffer_range GL_OES_mapbuffer", where only the second word counts. A null list, a
    // null name and an empty name all give false.
    const Case cases[] = {
        {"GL_OES_depth24", "GL_OES_depth24", true},
        {"GL_A GL_OES_depth24 GL_B", "GL_OES_depth24", true},
        {"GL_A GL_OES_depth24", "GL_OES_depth24", true},
        {"GL_OES_depth24 GL_B", "GL_OES_depth24", true},
        {"  GL_OES_depth24  ", "GL_OES_depth24", true},
        {"GL_OES_depth24_extended", "GL_OES_depth24", false},
        {"GL_X_GL_OES_depth24", "GL_OES_depth24", false},
        {"XGL_OES_depth24 GL_OES_depth2", "GL_OES_depth24", false},
        {"GL_OES_mapbuffer_range", "GL_OES_mapbuffer", false},
        {"GL_OES_mapbuffer_range GL_OES_mapbuffer", "GL_OES_mapbuffer", true},
        {"gl_oes_depth24", "GL_OES_depth24", false},
        {"", "GL_OES_depth24", false},
        {nullptr, "GL_OES_depth24", false},
        {"GL_OES_depth24", nullptr, false},
        {"GL_OES_depth24 ", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glExtensionListContains(c.list, c.name), c.expected)
            << "list \"" << (c.list ? c.list : "(null)") << "\" name \"" << (c.name ? c.name : "(null)")
            << "\"";
    }
}

TEST_F(ConfigurationTest, ExtensionFlagsFollowTheListButETCAndS3TCStayOff) {
    Configuration* configuration = Configuration::getInstance();
    // Four extensions are listed and the rest are left out, so one call shows flags that are
    // turned on and flags that stay off.
    ConfigurationTestAccess::applyExtensions(
        configuration, "GL_IMG_texture_compression_pvrtc GL_OES_compressed_ETC1_RGB8_texture "
                       "GL_EXT_texture_compression_s3tc GL_OES_vertex_array_object");
    EXPECT_TRUE(configuration->supportsPVRTC());
    EXPECT_TRUE(configuration->supportsShareableVAO());
    // No name in the list stands for this flag; it is set without a test.
    EXPECT_TRUE(configuration->supportsNPOT());
    EXPECT_FALSE(configuration->supportsETC()) << "decoded in software whatever the driver says";
    EXPECT_FALSE(configuration->supportsS3TC()) << "decoded in software whatever the driver says";
    EXPECT_FALSE(configuration->supportsATITC());
    EXPECT_FALSE(configuration->supportsBGRA8888());
    // The dictionary records what the driver reported.
    EXPECT_TRUE(configuration->getValue("gl.supports_ETC1").asBool());
    // The getters and the dictionary differ on purpose for ETC1 and S3TC: getValue repeats the
    // driver's list, while supportsETC and supportsS3TC stay false. Code that picks a texture path
    // from the dictionary would get another answer than from the getters.
    EXPECT_TRUE(configuration->getValue("gl.supports_S3TC").asBool());
    // An extension missing from the list is stored as false, not left out of the dictionary.
    EXPECT_FALSE(configuration->getValue("gl.supports_OES_depth24").asBool());
}

TEST_F(ConfigurationTest, LongerNamesDoNotSetTheFlagOfTheirPrefix) {
    Configuration* configuration = Configuration::getInstance();
    // Each name here is a real extension name with something added at the end, so a prefix match
    // would wrongly turn on the four flags below.
    ConfigurationTestAccess::applyExtensions(
        configuration, "GL_IMG_texture_compression_pvrtc2 GL_AMD_compressed_ATC_texture_x "
                       "GL_IMG_texture_format_BGRA8888_rev GL_OES_vertex_array_object2");
    EXPECT_FALSE(configuration->supportsPVRTC());
    EXPECT_FALSE(configuration->supportsATITC());
    EXPECT_FALSE(configuration->supportsBGRA8888());
    EXPECT_FALSE(configuration->supportsShareableVAO());
}

TEST_F(ConfigurationTest, MissingExtensionListLeavesEveryFlagOffButNPOT) {
    Configuration* configuration = Configuration::getInstance();
    // A null list is what glGetString returns when it fails, for instance with no current context.
    // The step must take it as an empty list.
    ConfigurationTestAccess::applyExtensions(configuration, nullptr);
    for (const ExtensionKey& entry : kExtensionKeys) {
        const Value& value = configuration->getValue(entry.key);
        // Each key has to be present even without a list, so a reader sees false and not an absent
        // value.
        ASSERT_EQ(value.getType(), Value::Type::BOOLEAN) << entry.key;
        // The expected value comes from the table: only the row without an extension,
        // gl.supports_NPOT, is true.
        EXPECT_EQ(value.asBool(), entry.extension == nullptr) << entry.key;
    }
    EXPECT_TRUE(configuration->supportsNPOT());
}

TEST_F(ConfigurationTest, ProbeReadsTheRealContext) {
    testsupport::GLContext gl;
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    // GL keeps errors until they are read, so those left by creating the context are drained
    // first. The check after the probe then speaks for the probe alone.
    while (glGetError() != GL_NO_ERROR) {
    }

    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the probe asks only for valid limits";

    // Needs a current context, since glGetString returns null without one and a string cannot be
    // built from null.
    const auto glText = [](GLenum name) {
        return std::string(reinterpret_cast<const char*>(glGetString(name)));
    };
    EXPECT_EQ(configuration->getValue("gl.vendor").asString(), glText(GL_VENDOR));
    EXPECT_EQ(configuration->getValue("gl.renderer").asString(), glText(GL_RENDERER));
    EXPECT_EQ(configuration->getValue("gl.version").asString(), glText(GL_VERSION));
    EXPECT_FALSE(configuration->getValue("gl.vendor").asString().empty());
    EXPECT_FALSE(configuration->getValue("gl.renderer").asString().empty());
    EXPECT_NE(configuration->getValue("gl.version").asString().find("OpenGL ES"), std::string::npos);

    GLint maxTextureSize = 0;
    // The driver is asked directly and its answer compared with both the getter and the
    // dictionary, so the test does not depend on a certain machine. The lower bound of 64 is the
    // least OpenGL ES 2.0 allows, as is 8 for the texture units below.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    EXPECT_GE(maxTextureSize, 64);
    EXPECT_EQ(configuration->getMaxTextureSize(), maxTextureSize);
    EXPECT_EQ(configuration->getValue("gl.max_texture_size").getType(), Value::Type::INTEGER);
    EXPECT_EQ(configuration->getValue("gl.max_texture_size").asInt(), maxTextureSize);

    GLint maxUnits = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    EXPECT_GE(maxUnits, 8);
    EXPECT_EQ(configuration->getValue("gl.max_texture_units").asInt(), maxUnits);

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    // The version begins with "OpenGL ES ", ten characters, so index 10 holds the major digit: '3'
    // in "OpenGL ES 3.2". The length is tested before that index is read.
    const std::string version = glText(GL_VERSION);
    // The multisample limit is core from OpenGL ES 3.0 on, an extension before.
    bool multisample = version.compare(0, 10, "OpenGL ES ") == 0 && version.size() > 10 &&
                       version[10] >= '3' && version[10] <= '9';
    // On an older context a single listed extension is enough.
    for (const char* name : kMultisampleExtensions) {
        multisample = multisample || glExtensionListContains(extensions, name);
    }
    const Value& samples = configuration->getValue("gl.max_samples_allowed");
    EXPECT_EQ(samples.getType(), Value::Type::INTEGER);
    // The limit is queried only on this branch. A context that does not know it would raise a GL
    // error and leave maxSamples at 0.
    if (multisample) {
        GLint maxSamples = 0;
        glGetIntegerv(0x8D57, &maxSamples);
        EXPECT_GT(samples.asInt(), 0);
        EXPECT_EQ(samples.asInt(), maxSamples);
    } else {
        EXPECT_EQ(samples.asInt(), 0) << "not asked where the limit does not exist";
    }

    for (const ExtensionKey& entry : kExtensionKeys) {
        const Value& value = configuration->getValue(entry.key);
        ASSERT_EQ(value.getType(), Value::Type::BOOLEAN) << entry.key;
        // Uses the same whole-word matcher as the table test above, so a driver that lists only a
        // longer name counts as lacking the extension.
        const bool expected = entry.extension ? glExtensionListContains(extensions, entry.extension) : true;
        EXPECT_EQ(value.asBool(), expected) << entry.key;
    }

    EXPECT_TRUE(configuration->supportsNPOT());
    EXPECT_FALSE(configuration->supportsETC());
    EXPECT_FALSE(configuration->supportsS3TC());
    EXPECT_FALSE(configuration->supportsATITC()) << "Mesa offers no ATC textures";

    const std::string info = configuration->getInfo();
    // Joined with the two key tables, this names each key that the info text must contain after a
    // probe.
    std::vector<const char*> everyKey = {"engine.version", "engine.compiled_with_profiler",
                                         "engine.compiled_with_gl_state_cache", "engine.build_type"};
    everyKey.insert(everyKey.end(), kProbeKeys.begin(), kProbeKeys.end());
    for (const ExtensionKey& entry : kExtensionKeys) {
        everyKey.push_back(entry.key);
    }
    for (const char* key : everyKey) {
        // The tab in front and the colon behind keep a key from being found inside a longer one or
        // in another key's value.
        EXPECT_NE(info.find(std::string("\t") + key + ": "), std::string::npos) << key << " missing from\n"
                                                                                << info;
    }
    EXPECT_NE(info.find("\tgl.vendor: " + glText(GL_VENDOR) + "\n"), std::string::npos);
}

TEST_F(ConfigurationTest, OnAnES2ContextTheMultisampleLimitNeedsItsExtension) {
    // Mesa hands out its newest ES version unless told otherwise.
    const char* previous = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    // Copied at once because the pointer from getenv may no longer be valid after the setenv that
    // follows.
    const std::string saved = previous ? previous : "";
    // Has to be set before the context is created, which is when Mesa picks the version.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    testsupport::GLContext gl;
    // Put back before anything that can end the test early, such as the skips below, so later
    // tests get the usual version. A variable that was unset is removed again, not set to an empty
    // string.
    if (previous) {
        setenv("MESA_GLES_VERSION_OVERRIDE", saved.c_str(), 1);
    } else {
        unsetenv("MESA_GLES_VERSION_OVERRIDE");
    }
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The override works only with Mesa, so another driver may still give a newer version, where
    // the limit is core and the expected 0 would be wrong.
    if (version.compare(0, 13, "OpenGL ES 2.0") != 0) {
        GTEST_SKIP() << "the driver gave " << version;
    }
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // With one of these extensions the limit exists on ES 2.0 too, and the expected 0 would not
    // hold.
    for (const char* name : kMultisampleExtensions) {
        if (glExtensionListContains(extensions, name)) {
            GTEST_SKIP() << "the driver offers " << name;
        }
    }
    while (glGetError() != GL_NO_ERROR) {
    }

    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();
    // No error is the real proof that the probe left the limit alone, since a rejected query could
    // also end in a 0.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The key is still written, as the integer 0, so readers need no special case for a missing
    // value.
    EXPECT_EQ(configuration->getValue("gl.max_samples_allowed").getType(), Value::Type::INTEGER);
    EXPECT_EQ(configuration->getValue("gl.max_samples_allowed").asInt(), 0);
    EXPECT_GT(configuration->getMaxTextureSize(), 0);
    EXPECT_TRUE(configuration->supportsNPOT());
}

TEST_F(ConfigurationTest, ProbingTwiceGivesTheSameDictionary) {
    testsupport::GLContext gl;
    ENGINE_REQUIRE_GL_CONTEXT(gl);

    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();
    std::vector<std::string> first;
    // A copy, so that the extension keys can be added without changing the shared table.
    std::vector<const char*> keys = kProbeKeys;
    for (const ExtensionKey& entry : kExtensionKeys) {
        keys.push_back(entry.key);
    }
    for (const char* key : keys) {
        // Descriptions turn text, numbers and flags alike into strings that one loop can compare.
        first.push_back(configuration->getValue(key).getDescription());
    }
    const std::string firstInfo = configuration->getInfo();
    const int maxTextureSize = configuration->getMaxTextureSize();

    configuration->gatherGPUInfo();
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(configuration->getValue(keys[i]).getDescription(), first[i]) << keys[i];
    }
    // Comparing lengths does not depend on the order in which getInfo lists the keys. The values
    // themselves were compared one by one above.
    EXPECT_EQ(configuration->getInfo().size(), firstInfo.size()) << "no key added by the second probe";
    EXPECT_EQ(configuration->getMaxTextureSize(), maxTextureSize);
    EXPECT_TRUE(configuration->supportsNPOT());
}

} // namespace
} // namespace engine
