/*
 * Tests the cache of built-in shader programs in two ways. The first group compares every program
 * with a table of its expected uniforms, attributes and matrices, and checks lookups, the
 * rebuilding of the lit programs after a configuration event, and the refusal of unknown types.
 * The second group draws a quad over the whole target with some of the programs and compares
 * single pixels with values worked out by hand. Uniforms are set only while their program is in
 * use, and they keep their values until the draw because GL stores them in the program.
 */
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "tests/engine/renderer/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace engine {
namespace {

using programtest::GLDirectorFixture;

// The matrices a program is expected to use: none, the combined model-view-projection, the
// projection alone, or model-view and projection separately. The test of the flags turns this into
// one expected value per matrix.
enum Matrix { kNoMatrix, kMVP, kP, kMVAndP };

// One expected program. The uniform list is compared as a whole set, so an extra uniform fails as
// much as a missing one; the attributes are only checked for being present.
struct BuiltInCase {
    const char* key;
    std::vector<std::string> uniforms;   // every active user uniform, no more
    std::vector<std::string> attributes; // attributes that must be active
    Matrix matrix;
};

// Shared by the lit programs that take both matrices. It holds for a configuration with at least
// one light of each kind; with a count of zero the uniforms of that kind are no longer active.
const std::vector<std::string> kLightUniforms = {
    "u_color",
    "u_AmbientLightSourceColor",
    "u_DirLightSourceColor",
    "u_DirLightSourceDirection",
    "u_PointLightSourceColor",
    "u_PointLightSourceRangeInverse",
    "u_PointLightSourcePosition",
    "u_SpotLightSourceColor",
    "u_SpotLightSourceDirection",
    "u_SpotLightSourceInnerAngleCos",
    "u_SpotLightSourceOuterAngleCos",
    "u_SpotLightSourceRangeInverse",
    "u_SpotLightSourcePosition",
};

// Takes the first list by value, so the shared list stays as it is and the result is an extended
// copy.
std::vector<std::string> with(std::vector<std::string> list, const std::vector<std::string>& more) {
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

// One entry for each built-in type, found by key, so the order does not matter. A new type needs
// an entry here, or the size check in the first test fails. The length program really spells its
// attribute "a_texcoord" in lower case, unlike the others.
const std::vector<BuiltInCase>& builtInCases() {
    static const std::vector<BuiltInCase> cases = {
        {"ShaderPositionTextureColor", {}, {"a_position", "a_texCoord", "a_color"}, kMVP},
        {"ShaderPositionTextureColor_noMVP", {}, {"a_position", "a_texCoord", "a_color"}, kP},
        {"ShaderPositionTextureColorAlphaTest", {}, {"a_position", "a_texCoord", "a_color"}, kMVP},
        {"ShaderPositionTextureColorAlphaTest_NoMV", {}, {"a_position", "a_texCoord", "a_color"}, kP},
        {"ShaderPositionColor", {}, {"a_position", "a_color"}, kMVP},
        {"ShaderPositionColorTexAsPointsize", {"u_alpha"}, {"a_position", "a_color", "a_texCoord"}, kMVP},
        {"ShaderPositionColor_noMVP", {}, {"a_position", "a_color"}, kP},
        {"ShaderPositionTexture", {}, {"a_position", "a_texCoord"}, kMVP},
        {"ShaderPositionTexture_uColor", {"u_color"}, {"a_position", "a_texCoord"}, kMVP},
        {"ShaderPositionTextureA8Color", {}, {"a_position", "a_texCoord", "a_color"}, kMVP},
        {"ShaderPosition_uColor", {"u_color", "u_pointSize"}, {"a_position"}, kMVP},
        {"ShaderPositionLengthTextureColor", {"u_alpha"}, {"a_position", "a_texcoord", "a_color"}, kMVP},
        {"ShaderLabelDFNormal", {"u_textColor"}, {"a_position", "a_texCoord", "a_color"}, kMVP},
        {"ShaderLabelDFGlow",
         {"u_effectColor", "u_textColor"},
         {"a_position", "a_texCoord", "a_color"},
         kMVP},
        {"ShaderUIGrayScale", {}, {"a_position", "a_texCoord", "a_color"}, kP},
        {"ShaderLabelNormal", {"u_textColor"}, {"a_position", "a_texCoord", "a_color"}, kMVP},
        {"ShaderLabelOutline",
         {"u_effectColor", "u_textColor", "u_effectType"},
         {"a_position", "a_texCoord", "a_color"},
         kMVP},
        {"Shader3DPosition", {"u_color"}, {"a_position"}, kMVP},
        {"Shader3DPositionTexture", {"u_color"}, {"a_position", "a_texCoord"}, kMVP},
        {"Shader3DSkinPositionTexture",
         {"u_color", "u_matrixPalette"},
         {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord"},
         kMVP},
        {"Shader3DPositionNormal", kLightUniforms, {"a_position", "a_normal"}, kMVAndP},
        {"Shader3DPositionNormalTexture", kLightUniforms, {"a_position", "a_texCoord", "a_normal"}, kMVAndP},
        {"Shader3DSkinPositionNormalTexture",
         with(kLightUniforms, {"u_matrixPalette"}),
         {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord", "a_normal"},
         kMVAndP},
        {"Shader3DPositionBumpedNormalTexture",
         with(kLightUniforms, {"u_normalTex"}),
         {"a_position", "a_texCoord", "a_normal", "a_tangent", "a_binormal"},
         kMVAndP},
        {"Shader3DSkinPositionBumpedNormalTexture",
         with(kLightUniforms, {"u_normalTex", "u_matrixPalette"}),
         {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord", "a_normal", "a_tangent", "a_binormal"},
         kMVAndP},
        {"Shader3DParticleColor", {"u_color"}, {"a_position", "a_color"}, kP},
        {"Shader3DParticleTexture", {"u_color"}, {"a_position", "a_color", "a_texCoord"}, kP},
        {"Shader3DSkybox", {"u_cameraRot", "u_Env", "u_color"}, {"a_position"}, kNoMatrix},
        {"Shader3DTerrain",
         {"u_has_alpha", "u_has_light_map", "u_alphaMap", "u_texture0", "u_texture1", "u_texture2",
          "u_texture3", "u_lightMap", "u_detailSize", "u_lightDir"},
         {"a_position", "a_texCoord", "a_normal"},
         kMVP},
        {"ShaderCameraClear", {"depth"}, {"a_position", "a_color"}, kNoMatrix},
        {"#ShaderETC1ASPositionTextureColor", {}, {"a_position", "a_texCoord", "a_color"}, kMVP},
        {"#ShaderETC1ASPositionTextureColor_noMVP", {}, {"a_position", "a_texCoord", "a_color"}, kP},
        {"#ShaderETC1ASPositionTextureGray", {}, {"a_position", "a_texCoord", "a_color"}, kMVP},
        {"#ShaderETC1ASPositionTextureGray_noMVP", {}, {"a_position", "a_texCoord", "a_color"}, kP},
        {"ShaderLayerRadialGradient",
         {"u_startColor", "u_endColor", "u_center", "u_radius", "u_expand"},
         {"a_position"},
         kMVP},
    };
    return cases;
}

class GLProgramCacheTest : public GLDirectorFixture {};

TEST_F(GLProgramCacheTest, EveryBuiltInProgramLinksWithoutAMessage) {
    ::testing::internal::CaptureStdout();
    // The first call builds the programs, so it has to sit between the start and the end of the
    // capture for their messages to be seen.
    GLProgramCache* cache = GLProgramCache::getInstance();
    const std::string output = ::testing::internal::GetCapturedStdout();
    // The capture is already finished at this point; an assertion that returned earlier would
    // leave the output redirected for the tests that follow.
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(output, "") << "a built-in program reported a build problem";

    // Keeps the table and the enumeration in step, so the tests that walk the table leave no
    // built-in type out.
    ASSERT_EQ(builtInCases().size(), static_cast<size_t>(GLProgramCache::kShaderType_MAX));
    std::set<GLuint> names;
    for (int type = 0; type < GLProgramCache::kShaderType_MAX; ++type) {
        const char* key = GLProgramCache::getBuiltInKey(type);
        ASSERT_NE(key, nullptr);
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr) << key;
        EXPECT_NE(program->getProgram(), 0u) << key;
        GLint linked = 0;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << key;
        EXPECT_EQ(program->getReferenceCount(), 1u) << key << ": the cache holds the only reference";
        names.insert(program->getProgram());
    }
    // A set drops duplicates: if two keys shared one GL program, it would hold fewer names than
    // there are types.
    EXPECT_EQ(names.size(), static_cast<size_t>(GLProgramCache::kShaderType_MAX)) << "one GL program each";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramCacheTest, KeysAreFoundExactly) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (const BuiltInCase& entry : builtInCases()) {
        EXPECT_NE(cache->getGLProgram(entry.key), nullptr) << entry.key;
    }
    // Near misses: a trailing blank, other letter case, and a "#" that is missing or added. No
    // trimming, case folding or prefix handling may make them match.
    for (const char* key : {"", "ShaderPositionTextureColor ", "shaderpositiontexturecolor",
                            "ShaderETC1ASPositionTextureColor", "#ShaderPositionTextureColor"}) {
        EXPECT_EQ(cache->getGLProgram(key), nullptr) << key;
    }
    // Valid types run from 0 to kShaderType_MAX - 1. The values just outside on both sides give
    // null and must not read past the table.
    EXPECT_EQ(GLProgramCache::getBuiltInKey(-1), nullptr);
    EXPECT_EQ(GLProgramCache::getBuiltInKey(GLProgramCache::kShaderType_MAX), nullptr);
    EXPECT_STREQ(GLProgramCache::getBuiltInKey(GLProgramCache::kShaderType_3DParticleTex),
                 "Shader3DParticleTexture");
    EXPECT_STREQ(GLProgramCache::getBuiltInKey(GLProgramCache::kShaderType_3DParticleColor),
                 "Shader3DParticleColor");
}

TEST_F(GLProgramCacheTest, EachProgramExposesItsUniformsAttributesAndMatrices) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (const BuiltInCase& entry : builtInCases()) {
        SCOPED_TRACE(entry.key);
        GLProgram* program = cache->getGLProgram(entry.key);
        ASSERT_NE(program, nullptr);

        std::set<std::string> actual;
        for (const auto& uniform : program->getUniforms()) {
            actual.insert(uniform.first);
            EXPECT_GE(uniform.second.location, 0) << uniform.first;
            EXPECT_EQ(uniform.second.name, uniform.first);
        }
        // Compared as sets, so order plays no part, while a name found on one side only is an
        // error. The built-in matrices, samplers and the like must not turn up in this map.
        EXPECT_EQ(actual, std::set<std::string>(entry.uniforms.begin(), entry.uniforms.end()));

        for (const std::string& name : entry.attributes) {
            EXPECT_NE(program->getVertexAttrib(name), nullptr) << name;
        }

        const GLProgram::Flags& flags = program->getBuiltInFlags();
        // For a kMVAndP entry this expects usesMVP off and usesP, usesMV and usesNormal on. For
        // kNoMatrix all four are off.
        EXPECT_EQ(flags.usesMVP != 0, entry.matrix == kMVP);
        EXPECT_EQ(flags.usesP != 0, entry.matrix == kP || entry.matrix == kMVAndP);
        EXPECT_EQ(flags.usesMV != 0, entry.matrix == kMVAndP);
        EXPECT_EQ(flags.usesNormal != 0, entry.matrix == kMVAndP) << "lit programs use the normal matrix";
        EXPECT_FALSE(flags.usesTime);
        EXPECT_FALSE(flags.usesRandom);
    }
}

TEST_F(GLProgramCacheTest, FixedAttributesSitAtTheirNumbers) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* sprite = cache->getGLProgram("ShaderPositionTextureColor");
    ASSERT_NE(sprite, nullptr);
    // Code that sets up vertex data relies on these numbers without asking the program, so a
    // change here breaks drawing elsewhere.
    EXPECT_EQ(sprite->getVertexAttrib("a_position")->index, 0u);
    EXPECT_EQ(sprite->getVertexAttrib("a_color")->index, 1u);
    EXPECT_EQ(sprite->getVertexAttrib("a_texCoord")->index, 2u);

    GLProgram* lit = cache->getGLProgram("Shader3DPositionNormalTexture");
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->getVertexAttrib("a_normal")->index, 6u);

    // "a_texcoord" is not a fixed name: the linker chose its place, and users
    // look it up.
    GLProgram* length = cache->getGLProgram("ShaderPositionLengthTextureColor");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->getAttribLocation("a_texcoord"),
              static_cast<GLint>(length->getVertexAttrib("a_texcoord")->index));
    // Names are matched with their case: the fixed spelling does not exist in this program.
    EXPECT_EQ(length->getVertexAttrib("a_texCoord"), nullptr);
}

TEST_F(GLProgramCacheTest, SpecialUniformsHaveTheirTypes) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* skybox = cache->getGLProgram("Shader3DSkybox");
    ASSERT_NE(skybox, nullptr);
    EXPECT_EQ(skybox->getUniform("u_Env")->type, static_cast<GLenum>(GL_SAMPLER_CUBE));
    EXPECT_EQ(skybox->getUniform("u_cameraRot")->type, static_cast<GLenum>(GL_FLOAT_MAT4));

    GLProgram* skin = cache->getGLProgram("Shader3DSkinPositionTexture");
    ASSERT_NE(skin, nullptr);
    // For an array uniform, size is the number of elements: 60 joints x 3 vectors per joint = 180.
    EXPECT_EQ(skin->getUniform("u_matrixPalette")->size, 180) << "60 joints of three rows";

    GLProgram* outline = cache->getGLProgram("ShaderLabelOutline");
    EXPECT_EQ(outline->getUniform("u_effectType")->type, static_cast<GLenum>(GL_INT));

    GLProgram* terrain = cache->getGLProgram("Shader3DTerrain");
    EXPECT_EQ(terrain->getUniform("u_detailSize")->size, 4);

    // Both alpha-test programs keep their threshold outside the user map.
    for (const char* key :
         {"ShaderPositionTextureColorAlphaTest", "ShaderPositionTextureColorAlphaTest_NoMV"}) {
        GLProgram* program = cache->getGLProgram(key);
        // The user map leaves this uniform out, yet GL knows it, so callers have to fetch its
        // location and set the value themselves.
        EXPECT_EQ(program->getUniform("ENG_alpha_value"), nullptr) << key;
        EXPECT_GE(program->getUniformLocation("ENG_alpha_value"), 0) << key;
    }

    // The ETC1 programs read the alpha from the second texture unit.
    GLProgram* etc = cache->getGLProgram("#ShaderETC1ASPositionTextureColor");
    EXPECT_GE(etc->getBuiltInUniformLocation(GLProgram::UNIFORM_SAMPLER1), 0);
    // Starts at -1 so that a query that writes nothing cannot pass for unit 1. The value is read
    // from the linked program, which shows that the sampler was already pointed at its unit.
    GLint unit = -1;
    glGetUniformiv(etc->getProgram(), etc->getBuiltInUniformLocation(GLProgram::UNIFORM_SAMPLER1), &unit);
    EXPECT_EQ(unit, 1);
}

TEST_F(GLProgramCacheTest, LightMacrosFollowTheConfiguration) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    // The macros carry one count for each kind of light, here 1, 1 and 1. The text is put in front
    // of shader source, so the line breaks around each #define are part of what is checked.
    EXPECT_EQ(cache->getShaderMacrosForLight(),
              "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n\n#define MAX_POINT_LIGHT_NUM 1 \n"
              "\n#define MAX_SPOT_LIGHT_NUM 1 \n");
}

TEST_F(GLProgramCacheTest, ConfigEventRebuildsTheLitProgramsInPlace) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    const char* lit[] = {"Shader3DPositionNormal", "Shader3DPositionNormalTexture",
                         "Shader3DSkinPositionNormalTexture", "Shader3DPositionBumpedNormalTexture",
                         "Shader3DSkinPositionBumpedNormalTexture"};
    std::vector<GLProgram*> before;
    // Addresses of the uniform records are kept as well as the programs, since other code may hold
    // on to both across a rebuild.
    std::vector<const Uniform*> recordsBefore;
    for (const char* key : lit) {
        before.push_back(cache->getGLProgram(key));
        recordsBefore.push_back(before.back()->getUniform("u_color"));
        EXPECT_GE(before.back()->getUniformLocation("u_PointLightSourceColor"), 0) << key;
    }
    GLProgram* unlit = cache->getGLProgram("ShaderPositionTextureColor");
    // The GL name is what a rebuild would change, so it serves as the witness that this program
    // was not touched.
    const GLuint unlitName = unlit->getProgram();

    // The counts the configuration reports when the event arrives are the ones used.
    ConfigurationTestAccess::setLightCounts(Configuration::getInstance(), 1, 0, 2);
    EXPECT_EQ(cache->getShaderMacrosForLight(),
              "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n\n#define MAX_POINT_LIGHT_NUM 0 \n"
              "\n#define MAX_SPOT_LIGHT_NUM 2 \n");
    // Changing the counts alone alters only the macro text. The programs are rebuilt when this
    // event is dispatched.
    EventCustom event("config_file_loaded");
    director->getEventDispatcher()->dispatchEvent(&event);

    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(lit[i]);
        GLProgram* after = cache->getGLProgram(lit[i]);
        // The cache must rebuild inside the existing object: whoever holds the pointer goes on
        // using it and gets the new GL program.
        ASSERT_EQ(after, before[i]) << "the same object";
        EXPECT_NE(after->getProgram(), 0u);
        // With a count of 0 the point light uniforms are gone and GL answers -1. The spot light
        // array grows from 1 to 2 elements at the same time.
        EXPECT_EQ(after->getUniformLocation("u_PointLightSourceColor"), -1) << "no point lights any more";
        EXPECT_EQ(after->getUniform("u_SpotLightSourceColor")->size, 2);
        EXPECT_EQ(after->getUniform("u_color"), recordsBefore[i]) << "records are kept in place";
        EXPECT_GE(after->getBuiltInUniformLocation(GLProgram::UNIFORM_NORMAL_MATRIX), 0);
    }
    EXPECT_EQ(unlit->getProgram(), unlitName) << "programs without lights are left alone";

    // Without any light the lit programs draw in their colour alone.
    ConfigurationTestAccess::setLightCounts(Configuration::getInstance(), 0, 0, 0);
    // The same event object is sent again, which also shows that the cache still listens after its
    // first rebuild.
    director->getEventDispatcher()->dispatchEvent(&event);
    GLProgram* plain = cache->getGLProgram("Shader3DPositionNormal");
    ASSERT_EQ(plain, before[0]);
    EXPECT_NE(plain->getProgram(), 0u);
    EXPECT_EQ(plain->getUniformLocation("u_DirLightSourceColor"), -1);
    EXPECT_GE(plain->getUniformLocation("u_color"), 0);
    // With no light left to compute, the normal matrix is no longer used and its flag has to be
    // cleared by the rebuild.
    EXPECT_FALSE(plain->getBuiltInFlags().usesNormal);
}

TEST_F(GLProgramCacheTest, DestroyedCacheIgnoresTheConfigEvent) {
    // Creates the cache first, so that there is a listener which destroyInstance() has to remove.
    GLProgramCache::getInstance();
    GLProgramCache::destroyInstance();
    EventCustom event("config_file_loaded");
    director->getEventDispatcher()->dispatchEvent(&event); // must not reach the freed cache
    GLProgramCache* fresh = GLProgramCache::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->getGLProgram("Shader3DPositionNormal"), nullptr);
}

TEST_F(GLProgramCacheTest, UnknownBuiltInTypeBuildsNothing) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    auto* program = new GLProgram();
    EXPECT_FALSE(cache->loadDefaultGLProgram(program, -1));
    EXPECT_FALSE(cache->loadDefaultGLProgram(program, GLProgramCache::kShaderType_MAX));
    // A refused type leaves the program without a GL name. The value kShaderType_MAX is refused
    // too, being a count and not a type.
    EXPECT_EQ(program->getProgram(), 0u);
    // Objects made with new start with one reference, owned by the test, so it has to release them
    // itself.
    program->release();

    auto* rebuilt = new GLProgram();
    EXPECT_TRUE(cache->loadDefaultGLProgram(rebuilt, GLProgramCache::kShaderType_PositionColor));
    EXPECT_NE(rebuilt->getProgram(), 0u);
    rebuilt->release();
}

// ---------------------------------------------------------------------------
// What some built-in programs draw

struct DrawVertex {
    // Position, colour and texture coordinate lie interleaved: 12 bytes of position, 4 of colour
    // from offset 12 and 8 of texture coordinate from offset 16. drawQuad() uses the size of the
    // struct as the stride, so new fields do not upset it as long as these keep their types.
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};

// Draws into a 32 x 32 viewport with both matrices set to identity, so positions are clip
// coordinates and the quad from -1 to 1 covers every pixel. Pixel (16, 16) lies next to the
// centre.
class BuiltInDrawTest : public GLDirectorFixture {
protected:
    void SetUp() override {
        GLDirectorFixture::SetUp();
        // A failed assertion or a skip in the base SetUp returns only from that function, so it
        // has to be asked for here before GL is used.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        ASSERT_TRUE(gl.hasDefaultFramebuffer());
        cache = GLProgramCache::getInstance();
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, Mat4::IDENTITY);
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, Mat4::IDENTITY);
        glViewport(0, 0, 32, 32);
        clear(0, 0, 0, 255);
        // One and zero let the source replace what is there. The bytes read back are then the
        // shader's own output, alpha included, and not a blend with the background.
        GLStateCache::setBlendFunc(GL_ONE, GL_ZERO);
    }

    void TearDown() override {
        // After a failed or skipped SetUp there may be no context to delete in. The textures go
        // before the base class tears down.
        if (gl.isReady() && !_textures.empty()) {
            glDeleteTextures(static_cast<GLsizei>(_textures.size()), _textures.data());
        }
        GLDirectorFixture::TearDown();
    }

    static void clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A 1 x 1 texture of one colour on the given unit.
    GLuint texture(GLuint unit, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        GLuint name = 0;
        glGenTextures(1, &name);
        // Remembered so that TearDown can delete it; tests do not free their textures.
        _textures.push_back(name);
        // Bound through the state cache and left bound, so that the cache's record agrees with GL
        // and the next draw finds the texture on its unit.
        GLStateCache::bindTexture2DN(unit, name);
        const uint8_t pixel[4] = {r, g, b, a};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return name;
    }

    // A quad over the whole target in one vertex colour; the texture
    // coordinate runs from -extent to +extent.
    void drawQuad(GLProgram* program, const Color4B& colour, float extent = 1.0f,
                  const char* texCoordName = "a_texCoord") {
        // The order bottom left, bottom right, top left, top right is what a triangle strip needs
        // to fill the square with two triangles.
        const DrawVertex vertices[4] = {
            {-1, -1, 0, colour.r, colour.g, colour.b, colour.a, -extent, -extent},
            {1, -1, 0, colour.r, colour.g, colour.b, colour.a, extent, -extent},
            {-1, 1, 0, colour.r, colour.g, colour.b, colour.a, -extent, extent},
            {1, 1, 0, colour.r, colour.g, colour.b, colour.a, extent, extent},
        };
        // The program has to be current first, because setUniformsForBuiltins() writes the
        // director's matrices into it.
        program->use();
        program->setUniformsForBuiltins();
        uint32_t mask = 0;
        const GLint position = program->getAttribLocation("a_position");
        const GLint color = program->getAttribLocation("a_color");
        const GLint texCoord = program->getAttribLocation(texCoordName);
        // Builds one bit for each attribute the program has: locations 0, 1 and 2 give 1 + 2 + 4 =
        // 7. A location of -1 means the attribute is not active, and shifting by it would be
        // undefined.
        for (GLint location : {position, color, texCoord}) {
            if (location >= 0) {
                mask |= 1u << location;
            }
        }
        GLStateCache::enableVertexAttribs(mask);
        // With a buffer bound, GL would read the addresses below as offsets into it. Unbound, it
        // reads the local array, which needs to live only until glDrawArrays returns.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (position >= 0) {
            glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), &vertices[0].x);
        }
        if (color >= 0) {
            // GL_TRUE scales the bytes to the range 0 to 1, so 255 reaches the shader as 1.0.
            glVertexAttribPointer(color, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DrawVertex), &vertices[0].r);
        }
        if (texCoord >= 0) {
            glVertexAttribPointer(texCoord, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), &vertices[0].u);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Returns a result instead of asserting, so that EXPECT_TRUE reports the caller's line
    // together with the pixel found. Each channel may differ by up to 2, which absorbs rounding in
    // the shader and in the conversion to bytes.
    static ::testing::AssertionResult pixelNear(int x, int y, int r, int g, int b, int a) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        const int expected[4] = {r, g, b, a};
        for (int i = 0; i < 4; ++i) {
            if (std::abs(rgba[i] - expected[i]) > 2) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is (" << int(rgba[0]) << ", " << int(rgba[1])
                       << ", " << int(rgba[2]) << ", " << int(rgba[3]) << "), expected (" << r << ", " << g
                       << ", " << b << ", " << a << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    GLProgramCache* cache = nullptr;

private:
    std::vector<GLuint> _textures;
};

TEST_F(BuiltInDrawTest, EyeSpaceColourProgramUsesTheProjectionOnly) {
    Mat4 farAway;
    // Moves the quad from -1..1 to 4..6 on both axes, wholly outside the visible range.
    Mat4::createTranslation(5, 5, 0, &farAway);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, farAway);

    drawQuad(cache->getGLProgram("ShaderPositionColor"), Color4B(255, 0, 0, 255));
    // Has to be checked before the second draw: the black is still the one from SetUp, which shows
    // that nothing was drawn.
    EXPECT_TRUE(pixelNear(16, 16, 0, 0, 0, 255)) << "with the model-view the quad leaves the screen";

    drawQuad(cache->getGLProgram("ShaderPositionColor_noMVP"), Color4B(255, 0, 0, 255));
    EXPECT_TRUE(pixelNear(16, 16, 255, 0, 0, 255)) << "drawn where given, in the vertex colour";
}

TEST_F(BuiltInDrawTest, TexturedColourIsTheProduct) {
    texture(0, 255, 128, 0, 255);
    drawQuad(cache->getGLProgram("ShaderPositionTextureColor"), Color4B(255, 255, 128, 255));
    // Channel by channel: 255 x 255 / 255 = 255, 128 x 255 / 255 = 128 and 0 x 128 / 255 = 0.
    EXPECT_TRUE(pixelNear(16, 16, 255, 128, 0, 255));
    drawQuad(cache->getGLProgram("ShaderPositionTextureA8Color"), Color4B(10, 20, 30, 255));
    // The same texture is still bound. Its colour is ignored and its full alpha leaves the vertex
    // colour unchanged.
    EXPECT_TRUE(pixelNear(16, 16, 10, 20, 30, 255)) << "alpha textures take the vertex colour";
}

TEST_F(BuiltInDrawTest, AlphaTestDiscardsAtOrBelowTheThreshold) {
    // Alpha 64 is about 0.25, so it lies below the first threshold of 0.5 and above the second of
    // 0.1.
    texture(0, 0, 0, 255, 64);
    GLProgram* program = cache->getGLProgram("ShaderPositionTextureColorAlphaTest");
    const GLint threshold = program->getUniformLocation("ENG_alpha_value");
    ASSERT_GE(threshold, 0);
    program->use();
    program->setUniformLocationWith1f(threshold, 0.5f);
    drawQuad(program, Color4B::WHITE);
    // A discarded fragment writes nothing, so the background from SetUp remains.
    EXPECT_TRUE(pixelNear(16, 16, 0, 0, 0, 255)) << "discarded";

    // The program is still in use after the first draw, so the new threshold can be set directly.
    program->setUniformLocationWith1f(threshold, 0.1f);
    drawQuad(program, Color4B::WHITE);
    EXPECT_TRUE(pixelNear(16, 16, 0, 0, 255, 64));
}

TEST_F(BuiltInDrawTest, GreyProgramUsesLuminanceWeights) {
    texture(0, 255, 0, 0, 255);
    drawQuad(cache->getGLProgram("ShaderUIGrayScale"), Color4B::WHITE);
    // Pure red has the weight 0.2126, and 0.2126 x 255 is about 54. Equal weights would give 85.
    EXPECT_TRUE(pixelNear(16, 16, 54, 54, 54, 255));
}

TEST_F(BuiltInDrawTest, SeparateAlphaComesFromTheSecondTexture) {
    texture(0, 200, 100, 50, 255);
    texture(1, 128, 0, 0, 255);
    drawQuad(cache->getGLProgram("#ShaderETC1ASPositionTextureColor"), Color4B::WHITE);
    // 128 / 255 is about 0.502, which turns 200, 100 and 50 into about 100, 50 and 25, and becomes
    // the alpha itself as 128.
    EXPECT_TRUE(pixelNear(16, 16, 100, 50, 25, 128)) << "premultiplied by the red of unit 1";
    drawQuad(cache->getGLProgram("#ShaderETC1ASPositionTextureGray_noMVP"), Color4B::WHITE);
    // The weights apply to the premultiplied colour: 21.26 + 35.76 + 1.81 is about 58.8, rounded
    // to 59 by the added 0.5.
    const int grey = static_cast<int>(0.2126 * 100 + 0.7152 * 50 + 0.0722 * 25 + 0.5);
    EXPECT_TRUE(pixelNear(16, 16, grey, grey, grey, 128));
}

TEST_F(BuiltInDrawTest, LengthProgramDrawsOnlyInsideTheUnitCircle) {
    // White makes the two outcomes outside the circle distinct: the program must write transparent
    // black there, not leave the background as it was.
    clear(255, 255, 255, 255);
    GLProgram* program = cache->getGLProgram("ShaderPositionLengthTextureColor");
    program->use();
    program->setUniformLocationWith1f(program->getUniformLocation("u_alpha"), 1.0f);
    // With coordinates running to 1.5, the corner pixel lies about 2.06 from the origin and so
    // outside the circle, while pixel (16, 16) is only about 0.07 away.
    drawQuad(program, Color4B(0, 255, 0, 255), 1.5f, "a_texcoord");
    EXPECT_TRUE(pixelNear(16, 16, 0, 255, 0, 255)) << "centre: inside";
    EXPECT_TRUE(pixelNear(0, 0, 0, 0, 0, 0)) << "corner: outside, transparent black";
}

TEST_F(BuiltInDrawTest, RadialGradientRunsFromCentreToRadius) {
    clear(255, 255, 255, 255);
    GLProgram* program = cache->getGLProgram("ShaderLayerRadialGradient");
    program->use();
    program->setUniformLocationWith4f(program->getUniformLocation("u_startColor"), 1, 0, 0, 1);
    program->setUniformLocationWith4f(program->getUniformLocation("u_endColor"), 0, 0, 1, 1);
    program->setUniformLocationWith2f(program->getUniformLocation("u_center"), 0, 0);
    program->setUniformLocationWith1f(program->getUniformLocation("u_radius"), 1.0f);
    program->setUniformLocationWith1f(program->getUniformLocation("u_expand"), 0.0f);
    drawQuad(program, Color4B::WHITE);
    uint8_t centre[4] = {};
    glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    // Pixel centres lie half a pixel in, so this one is about 0.04 from the centre and not exactly
    // on it. Bounds are used instead of exact values, as a little of the end colour is already
    // mixed in.
    EXPECT_GT(centre[0], 230);
    EXPECT_LT(centre[2], 25);
    uint8_t edge[4] = {};
    // The last column has its centre at x = 31.5 / 16 - 1, about 0.97, just inside the radius of
    // 1.
    glReadPixels(31, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, edge);
    EXPECT_GT(edge[2], 200) << "near the radius the end colour dominates";
    // The corner is about 1.37 from the centre. Zeros over the white background show that the
    // program wrote transparent black there.
    EXPECT_TRUE(pixelNear(0, 0, 0, 0, 0, 0)) << "outside the radius";
}

TEST_F(BuiltInDrawTest, OutlineProgramSelectsByEffectType) {
    texture(0, 255, 0, 0, 0); // outline only, no glyph
    GLProgram* program = cache->getGLProgram("ShaderLabelOutline");
    program->use();
    program->setUniformLocationWith4f(program->getUniformLocation("u_textColor"), 1, 1, 1, 1);
    program->setUniformLocationWith4f(program->getUniformLocation("u_effectColor"), 0, 0, 1, 1);
    struct Case {
        int effect;
        int expectedAlpha;
    };
    // Type 0 draws the glyph and takes its alpha from the texture's alpha, which is 0 here. Types
    // 1 and 2 draw the outline from the red channel, which is 255.
    for (const Case& c : {Case{0, 0}, Case{1, 255}, Case{2, 255}}) {
        clear(0, 0, 0, 0);
        program->setUniformLocationWith1i(program->getUniformLocation("u_effectType"), c.effect);
        drawQuad(program, Color4B::WHITE);
        // Type 0 gives the white text colour with alpha 0, so (255, 255, 255, 0); the others give
        // the blue effect colour, (0, 0, 255, 255). Blue is 255 either way, so only red, green and
        // alpha depend on the type.
        EXPECT_TRUE(pixelNear(16, 16, c.effect == 0 ? 255 : 0, c.effect == 0 ? 255 : 0, 255, c.expectedAlpha))
            << "effect " << c.effect;
    }
}

} // namespace
} // namespace engine
