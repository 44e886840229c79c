/*
 * Builds GLProgram objects from small shader sources on a live GL context and reads the results
 * back from GL itself, not just from the object's getters. The build path runs from the defines
 * list through compile and link to the recorded attributes and uniforms. Some tests use the
 * factory, which gives null on failure, while others call initWithByteArrays, link and
 * updateUniforms by hand to look at a half-built object. The uniform tests depend on the program
 * being current, because glUniform calls write to the current program. The built-in uniform tests
 * load matrices into the director first, then let the program upload them.
 */
#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "tests/engine/renderer/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {
namespace {

using programtest::getInteger;
using programtest::GLDirectorFixture;
using programtest::GLStateFixture;

// The position attribute feeds gl_Position directly, so this stage uses no engine uniform and can
// serve where built-ins must be absent.
const char* const kPlainVertex = "attribute vec4 a_position;\n"
                                 "void main() { gl_Position = a_position; }\n";
// Reads no varying and no uniform, so it links with a vertex stage that writes none.
const char* const kPlainFragment = "void main() { gl_FragColor = vec4(1.0); }\n";

// Reads a uniform back by program name, so the program need not be current. GL writes as many
// components as the uniform has, whatever count says, so count must be at least that: 4 for a
// vec4, 9 for a mat3, 16 for a mat4. The -1 fill stays visible if GL rejects the query and writes
// nothing.
std::vector<float> uniformFloats(GLuint program, GLint location, size_t count) {
    std::vector<float> values(count, -1.0f);
    glGetUniformfv(program, location, values.data());
    return values;
}

// ---------------------------------------------------------------------------
// Defines

TEST(GLProgramDefinesTest, DefineListsBecomeDefineLines) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // The list is split at semicolons and empty items are dropped, so "A 1;;B;;" gives the same
    // text as "A 1;B". A non-empty input starts with a newline even if no item survives, which is
    // why ";;" gives just "\n". Items are copied without trimming: " A " keeps both spaces, giving
    // two spaces after #define.
    const Case cases[] = {
        {"", ""},
        {"A 1;B", "\n#define A 1\n#define B\n"},
        {"A 1;B;", "\n#define A 1\n#define B\n"},
        {"A 1;;B;;", "\n#define A 1\n#define B\n"},
        {";;", "\n"},
        {" A ", "\n#define  A \n"},
        {"ONE", "\n#define ONE\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GLProgram::convertDefines(c.input), c.expected) << "input \"" << c.input << "\"";
    }
}

// ---------------------------------------------------------------------------
// Building

class GLProgramTest : public GLStateFixture {};

TEST_F(GLProgramTest, DefinesAndTheHeaderReachBothStages) {
    // ENG_Time has no declaration here, so the source compiles only if the engine's header text is
    // placed before it. Multiplying by 0.0 keeps the reference without changing the colour. RED
    // and GREEN must come from the defines.
    const char* fragment = "void main() { gl_FragColor = vec4(RED, GREEN, 0.0, 1.0) + ENG_Time * 0.0; }\n";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(GLProgram::createWithByteArrays(kPlainVertex, fragment), nullptr) << "RED is undefined";
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("fragment"), std::string::npos) << log;

    // The same source now builds, as the list turns into "#define RED 1.0" and "#define GREEN 0.5"
    // ahead of it.
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, fragment, "", "RED 1.0;GREEN 0.5");
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_EQ(program->getVertexShader(), 0u) << "shaders are deleted after the link";
    EXPECT_EQ(program->getFragmentShader(), 0u);
}

TEST_F(GLProgramTest, CompileFailureIsLoggedAndGivesNoProgram) {
    ::testing::internal::CaptureStdout();
    // The undeclared identifier breaks only the vertex stage; the fragment source is valid, so the
    // log has to blame the vertex shader.
    GLProgram* broken =
        GLProgram::createWithByteArrays("void main() { gl_Position = nonsense; }\n", kPlainFragment);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(broken, nullptr);
    EXPECT_NE(log.find("vertex shader compile log"), std::string::npos) << log;
    EXPECT_NE(log.find("nonsense"), std::string::npos) << "the driver's own message is passed on: " << log;
    // GL keeps an error flag until it is read, so one left here would show up in some later,
    // unrelated check.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramTest, VertexFailureStopsBeforeTheFragmentStage) {
    // Built with new because the factory gives back null on failure, which would leave nothing to
    // inspect. The test owns this reference and has to release it.
    auto* program = new GLProgram();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(program->initWithByteArrays("not glsl", kPlainFragment));
    ::testing::internal::GetCapturedStdout();
    // The GL program name is created before the shaders are compiled, so it exists even though
    // initWithByteArrays failed. Cleaning up is left to the object's release.
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_NE(program->getVertexShader(), 0u) << "the failed shader stays with the program";
    EXPECT_EQ(program->getFragmentShader(), 0u) << "the fragment stage was not compiled";
    program->release();
}

TEST_F(GLProgramTest, LinkFailureIsLoggedAndGivesNoProgram) {
    // Each stage compiles by itself. The varying is a vec2 here and a vec3 in the fragment stage,
    // a mismatch that GL detects only when the two are linked.
    const char* vertex = "attribute vec4 a_position;\nvarying vec2 v_value;\n"
                         "void main() { v_value = a_position.xy; gl_Position = a_position; }\n";
    const char* fragment = "varying vec3 v_value;\nvoid main() { gl_FragColor = vec4(v_value, 1.0); }\n";
    ::testing::internal::CaptureStdout();
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(program, nullptr);
    EXPECT_NE(log.find("failed to link"), std::string::npos) << log;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramTest, FailedLinkLeavesAnEmptyProgramWithoutBuiltIns) {
    // Initialising and linking are called separately, so the object outlives the failed link and
    // its state can be checked.
    auto* program = new GLProgram();
    const char* fragment = "varying vec3 v_value;\nvoid main() { gl_FragColor = vec4(v_value, 1.0); }\n";
    const char* vertex =
        "attribute vec4 a_position;\nvarying vec2 v_value;\n"
        "void main() { v_value = a_position.xy; gl_Position = ENG_MVPMatrix * a_position; }\n";
    // Must succeed, otherwise the test would be looking at a compile failure instead of a link
    // failure.
    ASSERT_TRUE(program->initWithByteArrays(vertex, fragment));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(program->link());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(program->getProgram(), 0u);
    // Looking up uniforms must cope with program name 0. Asking GL for a location in program 0
    // would raise GL_INVALID_VALUE, which the glGetError check below would catch.
    program->updateUniforms();
    for (int i = 0; i < GLProgram::UNIFORM_MAX; ++i) {
        EXPECT_EQ(program->getBuiltInUniformLocation(i), -1) << i;
    }
    // The vertex source does use ENG_MVPMatrix, but the flags follow what was found in a linked
    // program, and there is none.
    EXPECT_FALSE(program->getBuiltInFlags().usesMVP);
    EXPECT_EQ(getInteger(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    program->release();
}

TEST_F(GLProgramTest, FragmentOnlyProgramFollowsWhatGLDecides) {
    auto* program = new GLProgram();
    // A null source skips that stage and is not counted as a failure, so the vertex shader name
    // stays 0.
    ASSERT_TRUE(program->initWithByteArrays(nullptr, kPlainFragment));
    EXPECT_EQ(program->getVertexShader(), 0u);
    EXPECT_NE(program->getFragmentShader(), 0u);
    ::testing::internal::CaptureStdout();
    const bool linked = program->link();
    ::testing::internal::GetCapturedStdout();
    // Whether a program without a vertex stage links depends on the GL implementation, so neither
    // result is demanded. What must hold is that link's return value agrees with the name: true
    // with a non-zero name, false with 0.
    EXPECT_EQ(linked, program->getProgram() != 0u);
    program->release();
}

TEST_F(GLProgramTest, RecordsAttributesAndUserUniforms) {
    // Each declared attribute and uniform contributes to an output, because the linker may drop
    // unused ones and GL would then not report them. Reading u_offsets[2] matters for the same
    // reason: an active array may be reported only up to its highest used element, here 2 + 1 = 3.
    const char* vertex = "attribute vec4 a_position;\n"
                         "attribute vec4 a_color;\n"
                         "attribute vec3 a_custom;\n"
                         "uniform vec4 u_offsets[3];\n"
                         "uniform vec4 ENG_private;\n"
                         "varying vec4 v_color;\n"
                         "void main() {\n"
                         "    v_color = a_color + u_offsets[2] + ENG_private + vec4(a_custom, 0.0);\n"
                         "    gl_Position = ENG_MVPMatrix * a_position;\n"
                         "}\n";
    const char* fragment =
        "varying vec4 v_color;\nuniform float u_scale;\n"
        "void main() { gl_FragColor = v_color * u_scale * texture2D(ENG_Texture2, vec2(0.5)); }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);

    // Position and colour have fixed indices, 0 and 1. The linker chooses the index for a_custom,
    // so it is compared with what getAttribLocation returns instead of with a number.
    EXPECT_EQ(program->getVertexAttrib("a_position")->index, 0u);
    EXPECT_EQ(program->getVertexAttrib("a_color")->index, 1u);
    ASSERT_NE(program->getVertexAttrib("a_custom"), nullptr);
    EXPECT_EQ(static_cast<GLint>(program->getVertexAttrib("a_custom")->index),
              program->getAttribLocation("a_custom"));
    EXPECT_EQ(program->getVertexAttrib("a_custom")->type, static_cast<GLenum>(GL_FLOAT_VEC3));
    EXPECT_EQ(program->getVertexAttrib("a_missing"), nullptr);
    EXPECT_EQ(program->getAttribLocation("a_missing"), -1);

    // GL reports an active array under its first element, "u_offsets[0]". The record drops the
    // suffix, so lookups by the bracketed name find nothing.
    Uniform* offsets = program->getUniform("u_offsets");
    ASSERT_NE(offsets, nullptr) << "array uniforms are kept under their bare name";
    EXPECT_EQ(offsets->name, "u_offsets");
    EXPECT_EQ(offsets->size, 3);
    EXPECT_EQ(offsets->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(offsets->location, program->getUniformLocation("u_offsets"));
    EXPECT_EQ(program->getUniform("u_offsets[0]"), nullptr);
    ASSERT_NE(program->getUniform("u_scale"), nullptr);
    EXPECT_EQ(program->getUniform("ENG_private"), nullptr) << "engine-prefixed names are not user uniforms";
    // The prefix only keeps the uniform out of the user records; a lookup by name still finds its
    // location.
    EXPECT_GE(program->getUniformLocation("ENG_private"), 0);
    // The two are u_offsets and u_scale. ENG_private and the built-ins the shaders use are left
    // out.
    EXPECT_EQ(program->getUniforms().size(), 2u);
    EXPECT_EQ(program->getUniform("u_missing"), nullptr);
    EXPECT_EQ(program->getUniformLocation("u_missing"), -1);

    // The built-in samplers get units 0 to 3.
    const GLint sampler = program->getBuiltInUniformLocation(GLProgram::UNIFORM_SAMPLER2);
    ASSERT_GE(sampler, 0);
    // Starts at a value that is no valid unit, so a query that writes nothing cannot pass for unit
    // 2.
    GLint unit = -1;
    glGetUniformiv(program->getProgram(), sampler, &unit);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramTest, UseMakesTheProgramCurrentThroughTheCache) {
    // Two programs from the same source still get different GL names, which makes the switch
    // between them visible.
    GLProgram* first = GLProgram::createWithByteArrays(kPlainVertex, kPlainFragment);
    GLProgram* second = GLProgram::createWithByteArrays(kPlainVertex, kPlainFragment);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->use();
    EXPECT_EQ(getInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(first->getProgram()));
    second->use();
    EXPECT_EQ(getInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(second->getProgram()));
    EXPECT_EQ(GLStateCache::getCurrentProgram(), second->getProgram());
}

TEST_F(GLProgramTest, DescriptionNamesTheObjectAndItsGLNames) {
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, kPlainFragment);
    ASSERT_NE(program, nullptr);
    char expected[128];
    // The shader names print as 0 because the shaders are gone after the link. %08zX pads the
    // address to at least eight upper-case hex digits and does not cut longer ones, so the form
    // also holds for 64-bit pointers.
    std::snprintf(expected, sizeof expected,
                  "<GLProgram = %08zX | Program = %i, VertexShader = 0, FragmentShader = 0>",
                  reinterpret_cast<size_t>(program), static_cast<int>(program->getProgram()));
    EXPECT_EQ(program->getDescription(), expected);
}

// ---------------------------------------------------------------------------
// Uniform value cache

class GLProgramUniformTest : public GLStateFixture {
protected:
    void SetUp() override {
        GLStateFixture::SetUp();
        // A fatal assertion or a skip inside the base SetUp only returns from that function.
        // Without this check the code below would go on without a usable context.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The output depends on all four uniforms, so the linker keeps them active and their
        // locations can be looked up.
        const char* fragment = "uniform vec4 u_colour;\n"
                               "uniform float u_values[2];\n"
                               "uniform mat4 u_matrix;\n"
                               "uniform int u_mode;\n"
                               "void main() {\n"
                               "    gl_FragColor = u_colour + vec4(u_values[0] + u_values[1]) + u_matrix[1]\n"
                               "                   + vec4(float(u_mode));\n"
                               "}\n";
        program = GLProgram::createWithByteArrays(kPlainVertex, fragment);
        ASSERT_NE(program, nullptr);
        // Needed before any uniform is set, and it also lets the tests write to this program with
        // plain glUniform calls.
        program->use();
        colour = program->getUniformLocation("u_colour");
        values = program->getUniformLocation("u_values");
        ASSERT_GE(colour, 0);
        ASSERT_GE(values, 0);
    }

    // Comes from the factory and is not released here; the autorelease pool holds the reference.
    GLProgram* program = nullptr;
    // Locations start at -1, the value a failed lookup gives. SetUp asserts that both are found,
    // so tests can use them unchecked.
    GLint colour = -1;
    GLint values = -1;
};

TEST_F(GLProgramUniformTest, SameBytesTwiceMakeOneGLCall) {
    program->setUniformLocationWith4f(colour, 1, 2, 3, 4);
    EXPECT_EQ(uniformFloats(program->getProgram(), colour, 4), (std::vector<float>{1, 2, 3, 4}));

    // GL now holds 5 to 8 while the cache still holds 1 to 4. The repeated call matches the cache
    // and is dropped, so 5 to 8 must remain.
    glUniform4f(colour, 5, 6, 7, 8); // behind the cache
    program->setUniformLocationWith4f(colour, 1, 2, 3, 4);
    EXPECT_EQ(uniformFloats(program->getProgram(), colour, 4), (std::vector<float>{5, 6, 7, 8}))
        << "an unchanged value makes no GL call";

    // One differing component is enough to send the whole vector, which also overwrites the values
    // set behind the cache.
    program->setUniformLocationWith4f(colour, 1, 2, 3, 9);
    EXPECT_EQ(uniformFloats(program->getProgram(), colour, 4), (std::vector<float>{1, 2, 3, 9}));

    // Holds the same 16 bytes the last 4f call stored. The array setter therefore finds a match
    // and leaves the zeros in place.
    const GLfloat asArray[4] = {1, 2, 3, 9};
    glUniform4f(colour, 0, 0, 0, 0);
    program->setUniformLocationWith4fv(colour, asArray, 1);
    EXPECT_EQ(uniformFloats(program->getProgram(), colour, 4), (std::vector<float>{0, 0, 0, 0}))
        << "the cache compares bytes, whichever setter sent them";
}

TEST_F(GLProgramUniformTest, ShorterValueComparesOnlyItsOwnBytes) {
    const GLfloat two[2] = {1.0f, 2.0f};
    // Sends two floats, so the cache now stores 8 bytes, (1, 2), for this location.
    program->setUniformLocationWith1fv(values, two, 2);
    // The second element has its own location and has to be looked up by its indexed name.
    const GLint second = program->getUniformLocation("u_values[1]");
    ASSERT_GE(second, 0);
    EXPECT_EQ(uniformFloats(program->getProgram(), second, 1)[0], 2.0f);

    glUniform1f(values, 9.0f); // behind the cache
    const GLfloat one[1] = {1.0f};
    // Only 4 bytes are compared, and the stored first float is 1, so the call is dropped although
    // GL holds 9.
    program->setUniformLocationWith1fv(values, one, 1);
    EXPECT_EQ(uniformFloats(program->getProgram(), values, 1)[0], 9.0f) << "the first 4 bytes matched";

    const GLfloat seven[1] = {7.0f};
    // 7 differs from the stored 1, so it is sent. It replaces the first 4 stored bytes and leaves
    // the second float alone: (1, 2) becomes (7, 2).
    program->setUniformLocationWith1fv(values, seven, 1);
    EXPECT_EQ(uniformFloats(program->getProgram(), values, 1)[0], 7.0f);

    // The stored bytes still hold two floats: (7, 2) now matches them.
    glUniform1f(values, 9.0f);
    const GLfloat sevenTwo[2] = {7.0f, 2.0f};
    // All 8 bytes match the stored (7, 2), so nothing is sent and the 9 written behind the cache
    // remains.
    program->setUniformLocationWith1fv(values, sevenTwo, 2);
    EXPECT_EQ(uniformFloats(program->getProgram(), values, 1)[0], 9.0f);
}

TEST_F(GLProgramUniformTest, EverySetterReachesGL) {
    const GLint matrix = program->getUniformLocation("u_matrix");
    const GLint mode = program->getUniformLocation("u_mode");
    ASSERT_GE(matrix, 0);
    ASSERT_GE(mode, 0);
    program->setUniformLocationWith1i(mode, 3);
    GLint modeValue = 0;
    glGetUniformiv(program->getProgram(), mode, &modeValue);
    EXPECT_EQ(modeValue, 3);

    // Sixteen different values, so a transposed or shifted upload cannot go unnoticed. With an
    // identity matrix a transposition would not show.
    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    program->setUniformLocationWithMatrix4fv(matrix, m.m, 1);
    EXPECT_EQ(uniformFloats(program->getProgram(), matrix, 16), std::vector<float>(m.m, m.m + 16))
        << "sent without transposing";

    program->setUniformLocationWith1f(values, 0.25f);
    EXPECT_EQ(uniformFloats(program->getProgram(), values, 1)[0], 0.25f);
    program->setUniformLocationWith4f(colour, 0.5f, 0, 0, 0);
    // If this call reached GL, setting a vec4 with a single float would raise
    // GL_INVALID_OPERATION. It does not, because 0.5 equals the first 4 bytes stored by the 4f
    // call above.
    program->setUniformLocationWith1f(colour, 0.5f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the 1f matched the cached bytes: no call";
}

TEST_F(GLProgramUniformTest, NegativeLocationsAndBadArraysAreIgnored) {
    // A lookup returns -1 for a name the program lacks, so callers can pass the result on without
    // testing it.
    program->setUniformLocationWith1i(-1, 3);
    program->setUniformLocationWith4f(-1, 1, 2, 3, 4);
    program->setUniformLocationWithMatrix4fv(-1, Mat4::IDENTITY.m, 1);
    program->setUniformLocationWith4fv(colour, nullptr, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Uniforms are zero after a link, so zeros here show that the null array wrote nothing.
    EXPECT_EQ(uniformFloats(program->getProgram(), colour, 4), (std::vector<float>{0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Built-in uniforms

class GLProgramBuiltInTest : public GLDirectorFixture {};

TEST_F(GLProgramBuiltInTest, ShaderWithoutBuiltInsHasNoFlags) {
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, kPlainFragment);
    ASSERT_NE(program, nullptr);
    const GLProgram::Flags& flags = program->getBuiltInFlags();
    EXPECT_FALSE(flags.usesTime || flags.usesNormal || flags.usesMVP || flags.usesMultiViewMVP ||
                 flags.usesMV || flags.usesP || flags.usesMultiViewP || flags.usesRandom);
    for (int i = 0; i < GLProgram::UNIFORM_MAX; ++i) {
        EXPECT_EQ(program->getBuiltInUniformLocation(i), -1) << i;
    }
    // use() is not called in this test. With no flag set there is nothing to upload, so no error
    // may come from it.
    program->setUniformsForBuiltins();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramBuiltInTest, MatricesComeFromTheDirector) {
    // Reads from each matrix uniform so that all of them stay active. In
    // ENG_MultiViewPMatrix[1][0] the first index picks the matrix and the second the column; using
    // later matrices keeps more than the first element of the arrays alive.
    const char* vertex = "attribute vec4 a_position;\nvarying vec4 v_sum;\n"
                         "void main() {\n"
                         "    v_sum = ENG_PMatrix[0] + ENG_MVMatrix[0] + vec4(ENG_NormalMatrix[0], 0.0)\n"
                         "            + ENG_MultiViewPMatrix[1][0] + ENG_MultiViewMVPMatrix[3][0];\n"
                         "    gl_Position = ENG_MVPMatrix * a_position;\n"
                         "}\n";
    const char* fragment = "varying vec4 v_sum;\nvoid main() { gl_FragColor = v_sum; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    const GLProgram::Flags& flags = program->getBuiltInFlags();
    EXPECT_TRUE(flags.usesP && flags.usesMV && flags.usesMVP && flags.usesNormal && flags.usesMultiViewP &&
                flags.usesMultiViewMVP);
    EXPECT_FALSE(flags.usesTime || flags.usesRandom);

    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 100, 0, 50, -1, 1, &projection);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    Mat4 modelView;
    // Translation and scale are combined on purpose. The upper 3x3 part is the diagonal (2, 4, 8),
    // and the translation must have no effect on the normal matrix.
    Mat4::createTranslation(3, 4, 5, &modelView);
    modelView.scale(2, 4, 8);

    program->use();
    // The matrix passed in takes the place of the model-view stack, whereas the projection still
    // comes from the director.
    program->setUniformsForBuiltins(modelView);
    const GLuint name = program->getProgram();
    // The count has to fit the uniform's type: 16 for the 4x4 matrices, 9 for the normal matrix.
    auto uniform = [&](int index, size_t count) {
        return uniformFloats(name, program->getBuiltInUniformLocation(index), count);
    };
    EXPECT_EQ(uniform(GLProgram::UNIFORM_P_MATRIX, 16), std::vector<float>(projection.m, projection.m + 16));
    EXPECT_EQ(uniform(GLProgram::UNIFORM_MV_MATRIX, 16), std::vector<float>(modelView.m, modelView.m + 16));
    // The projection stands on the left, so a position goes through the model-view matrix first.
    // The comparison is exact, not approximate.
    const Mat4 mvp = projection * modelView;
    EXPECT_EQ(uniform(GLProgram::UNIFORM_MVP_MATRIX, 16), std::vector<float>(mvp.m, mvp.m + 16));
    // The inverse transpose of a scale without its translation.
    const std::vector<float> normal = uniform(GLProgram::UNIFORM_NORMAL_MATRIX, 9);
    // The reciprocals of the scale: 1/2, 1/4 and 1/8 on the diagonal.
    const float expectedNormal[9] = {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f};
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(normal[i], expectedNormal[i]) << i;
    }
    // One projection stack: the first multi-view matrix is it, the rest identity.
    const GLint multiView = program->getBuiltInUniformLocation(GLProgram::UNIFORM_MULTIVIEW_P_MATRIX);
    // The built-in index gives only the location of the array's first matrix, so the second is
    // looked up by name.
    const GLint secondView = program->getUniformLocation("ENG_MultiViewPMatrix[1]");
    EXPECT_EQ(uniformFloats(name, multiView, 16), std::vector<float>(projection.m, projection.m + 16));
    EXPECT_EQ(uniformFloats(name, secondView, 16),
              std::vector<float>(Mat4::IDENTITY.m, Mat4::IDENTITY.m + 16));
    const GLint firstMVP = program->getBuiltInUniformLocation(GLProgram::UNIFORM_MULTIVIEW_MVP_MATRIX);
    EXPECT_EQ(uniformFloats(name, firstMVP, 16), std::vector<float>(mvp.m, mvp.m + 16));

    // Without an argument the top of the model-view stack is used.
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, Mat4::IDENTITY);
    // Identity differs from the model-view matrix uploaded before, so a leftover value would fail
    // the check.
    program->setUniformsForBuiltins();
    EXPECT_EQ(uniform(GLProgram::UNIFORM_MV_MATRIX, 16),
              std::vector<float>(Mat4::IDENTITY.m, Mat4::IDENTITY.m + 16));
}

TEST_F(GLProgramBuiltInTest, TimeAndRandomUniforms) {
    // The sum keeps all four uniforms active, so that their locations can be read back below.
    const char* vertex = "attribute vec4 a_position;\nvarying vec4 v_sum;\n"
                         "void main() {\n"
                         "    v_sum = ENG_Time + ENG_SinTime + ENG_CosTime + ENG_Random01;\n"
                         "    gl_Position = a_position;\n"
                         "}\n";
    const char* fragment = "varying vec4 v_sum;\nvoid main() { gl_FragColor = v_sum; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->getBuiltInFlags().usesTime);
    EXPECT_TRUE(program->getBuiltInFlags().usesRandom);

    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    const GLuint name = program->getProgram();
    // Recomputes the time from the director's frame count and frame interval, so it does not
    // depend on a wall clock.
    const float t = static_cast<float>(director->getTotalFrames()) * director->getAnimationInterval();
    const std::vector<float> time =
        uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_TIME), 4);
    // The components are t/10, t, 2t and 4t; for t = 0.5 that is 0.05, 0.5, 1 and 2.
    EXPECT_EQ(time, (std::vector<float>{t / 10, t, 2 * t, 4 * t}));
    const std::vector<float> sinTime =
        uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_SIN_TIME), 4);
    // In the sine and cosine vectors the unscaled time sits in the last component, unlike the time
    // vector, where it is the second.
    EXPECT_FLOAT_EQ(sinTime[3], std::sin(t));
    const std::vector<float> cosTime =
        uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_COS_TIME), 4);
    EXPECT_FLOAT_EQ(cosTime[3], std::cos(t));
    const std::vector<float> random =
        uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_RANDOM01), 4);
    // The range is half-open: 0 may occur, 1 may not.
    for (float value : random) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 1.0f);
    }
}

TEST_F(GLProgramBuiltInTest, ResetForgetsEverythingUntilRebuilt) {
    GLProgram* program = GLProgram::createWithByteArrays(
        "attribute vec4 a_position;\nvoid main() { gl_Position = ENG_MVPMatrix * a_position; }\n",
        "uniform vec4 u_colour;\nvoid main() { gl_FragColor = u_colour; }\n");
    ASSERT_NE(program, nullptr);
    const GLuint oldName = program->getProgram();
    // The pointer itself is kept to show later that reset and rebuild reuse the same record, so
    // holders of it stay valid.
    const Uniform* record = program->getUniform("u_colour");
    const GLint colour = record->location;
    program->use();
    // Puts a value in the cache that the end of the test sends again.
    program->setUniformLocationWith4f(colour, 1, 1, 1, 1);

    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);
    EXPECT_EQ(program->getVertexShader(), 0u);
    EXPECT_EQ(program->getFragmentShader(), 0u);
    // Reset clears the locations to 0, not to the -1 that marks a uniform the shader lacks. The
    // real values come back with updateUniforms.
    for (int i = 0; i < GLProgram::UNIFORM_MAX; ++i) {
        EXPECT_EQ(program->getBuiltInUniformLocation(i), 0) << i;
    }
    EXPECT_TRUE(program->getBuiltInFlags().usesMVP) << "flags stay until the uniforms are looked up again";
    EXPECT_EQ(program->getUniform("u_colour"), record) << "records stay";
    EXPECT_EQ(GLStateCache::getCurrentProgram(), static_cast<GLuint>(-1)) << "the cache forgot it";
    // The cache holds -1 at this point, so asking for program 0 counts as a change and does reach
    // GL.
    GLStateCache::useProgram(0); // GL keeps a deleted program while it is current
    EXPECT_EQ(glIsProgram(oldName), GL_FALSE) << "the GL program is given back";

    // Rebuilding takes three steps in this order: initialise, link, then updateUniforms. The new
    // vertex source uses the projection matrix instead of the combined one, so the flags have to
    // change.
    ASSERT_TRUE(program->initWithByteArrays(
        "attribute vec4 a_position;\nvoid main() { gl_Position = ENG_PMatrix * a_position; }\n",
        "uniform vec4 u_colour;\nvoid main() { gl_FragColor = u_colour; }\n"));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    EXPECT_FALSE(program->getBuiltInFlags().usesMVP);
    EXPECT_TRUE(program->getBuiltInFlags().usesP);
    EXPECT_EQ(program->getUniform("u_colour"), record) << "overwritten in place";
    // The value cache was emptied: the same value is sent again.
    program->use();
    // The location is read from the record again because the new program may have placed the
    // uniform elsewhere. Had the old cached bytes survived, this call would be dropped and the new
    // program would still hold zeros.
    program->setUniformLocationWith4f(program->getUniform("u_colour")->location, 1, 1, 1, 1);
    EXPECT_EQ(uniformFloats(program->getProgram(), program->getUniform("u_colour")->location, 4),
              (std::vector<float>{1, 1, 1, 1}));
}

} // namespace
} // namespace engine
