/*
 * Checks how a GLProgramState stores uniform values, textures and vertex attribute pointers for
 * one GLProgram and sends them to GL on apply. The tests run on a real GL context: they set values
 * through the state, apply it, then read the result back with GL queries instead of trusting the
 * state's own getters. The fixture compiles one program and owns it and the test textures through
 * manual reference counts. Many tests assert exact counts, so the order of retain, pool clear and
 * release matters throughout. The last tests cover the resolver list and the cache that shares one
 * state per program.
 */
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCube.h"
#include "engine/scene/Node.h"
#include "tests/engine/renderer/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace engine {
namespace {

using programtest::attribArrayEnabled;
using programtest::boundTexture;
using programtest::getInteger;
using programtest::GLDirectorFixture;

// Each attribute and uniform contributes to the output, because a GLSL compiler may drop unused
// ones, and a dropped name has no location to query. ENG_MVPMatrix is used without a declaration
// here, so it has to be supplied when the program is built.
const char* const kVertex = "attribute vec4 a_position;\n"
                            "attribute vec4 a_color;\n"
                            "attribute vec2 a_texCoord;\n"
                            "attribute vec3 a_extra;\n"
                            "uniform mat4 u_transform;\n"
                            "varying vec4 v_color;\n"
                            "varying vec2 v_texCoord;\n"
                            "void main() {\n"
                            "    v_color = a_color + vec4(a_extra, 0.0);\n"
                            "    v_texCoord = a_texCoord;\n"
                            "    gl_Position = ENG_MVPMatrix * u_transform * a_position;\n"
                            "}\n";
// The arrays are read at their last elements, u_weights[2], u_shifts[1] and u_tints[1], which
// keeps their full length active. With a lower index the linker could shorten them and the reads
// of those elements in the tests would fail.
const char* const kFragment =
    "varying vec4 v_color;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_first;\n"
    "uniform sampler2D u_second;\n"
    "uniform samplerCube u_sky;\n"
    "uniform vec4 u_tint;\n"
    "uniform vec3 u_shift;\n"
    "uniform float u_weight;\n"
    "uniform float u_weights[3];\n"
    "uniform vec3 u_shifts[2];\n"
    "uniform vec4 u_tints[2];\n"
    "void main() {\n"
    "    gl_FragColor = v_color * u_tint * texture2D(u_first, v_texCoord)\n"
    "                   * texture2D(u_second, v_texCoord) * textureCube(u_sky, u_shift)\n"
    "                   + vec4(u_shifts[1], u_weight + u_weights[2]) + u_tints[1];\n"
    "}\n";

// Reads a uniform back from GL itself. GL writes as many floats as the uniform has, so count must
// be at least that: 16 for a mat4, 4 for a vec4, 3 for one element of a vec3 array. The -1 fill
// stays visible if the query fails.
std::vector<float> uniformFloats(GLProgram* program, const char* name, size_t count) {
    std::vector<float> values(count, -1.0f);
    glGetUniformfv(program->getProgram(), program->getUniformLocation(name), values.data());
    return values;
}

// For a sampler uniform the integer read back is the texture unit it selects; -1 remains if the
// query fails.
GLint uniformInt(GLProgram* program, const char* name) {
    GLint value = -1;
    glGetUniformiv(program->getProgram(), program->getUniformLocation(name), &value);
    return value;
}

class GLProgramStateTest : public GLDirectorFixture {
protected:
    void SetUp() override {
        GLDirectorFixture::SetUp();
        // A fatal failure or skip inside the base SetUp only returns from that function, so it has
        // to be checked here before any GL work is done.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        program = GLProgram::createWithByteArrays(kVertex, kFragment);
        ASSERT_NE(program, nullptr);
        // Retain has to come before the pool is cleared, or the clear would drop the last
        // reference and destroy the program. Afterwards its count is 1, which the cache test
        // relies on.
        program->retain();
        PoolManager::getInstance()->getCurrentPool()->clear(); // the test's reference is the only one
    }

    // Runs even when SetUp stopped early, so program may still be null here. Releasing the
    // textures first is fine, since states that use them hold references of their own.
    void TearDown() override {
        for (Texture2D* texture : _textures) {
            texture->release();
        }
        _textures.clear();
        if (program) {
            // States created by the test sit in the pool and cached ones in the state cache, and
            // both hold the program. They are let go before the fixture drops its own reference,
            // while the GL context of the base fixture still exists.
            PoolManager::getInstance()->getCurrentPool()->clear();
            GLProgramStateCache::destroyInstance();
            program->release();
            program = nullptr;
        }
        GLDirectorFixture::TearDown();
    }

    // A 1 x 1 texture owned by the test.
    Texture2D* makeTexture() {
        const unsigned char pixel[4] = {255, 255, 255, 255};
        // Created with new and not put in the pool, so the count starts at 1 and that reference
        // belongs to _textures. The counts expected in the tests build on this 1.
        auto* texture = new Texture2D();
        EXPECT_TRUE(
            texture->initWithData(pixel, sizeof pixel, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        _textures.push_back(texture);
        return texture;
    }

    // Holds one retained reference from SetUp to TearDown; null means SetUp never got as far as
    // creating it.
    GLProgram* program = nullptr;

private:
    std::vector<Texture2D*> _textures;
};

TEST_F(GLProgramStateTest, ANewStateHasAValueForEveryUniformAndAttribute) {
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getGLProgram(), program);
    EXPECT_EQ(state->getUniformCount(), static_cast<ssize_t>(program->getUniforms().size()));
    EXPECT_EQ(state->getVertexAttribCount(), static_cast<ssize_t>(program->getVertexAttribs().size()));
    // The mask counts attributes that were given a pointer, not those the program has, so it
    // starts at zero.
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    UniformValue* tint = state->getUniformValue("u_tint");
    ASSERT_NE(tint, nullptr);
    // The value refers to the program's own uniform record, so the two pointers are equal.
    EXPECT_EQ(tint->getUniform(), program->getUniform("u_tint"));
    EXPECT_EQ(state->getUniformValue("u_missing"), nullptr);
    EXPECT_EQ(GLProgramState::create(nullptr), nullptr);
}

TEST_F(GLProgramStateTest, SharedStatesComeFromTheCache) {
    GLProgramState* first = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    GLProgramState* second = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second) << "two users of one key share one state";
    // Callers get a borrowed pointer: two lookups added no reference. A caller that needs the
    // state beyond the cache's lifetime has to retain it.
    EXPECT_EQ(first->getReferenceCount(), 1u) << "only the cache holds it";
    // Looking up by program reaches the same entry as looking up by name.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(first->getGLProgram()), first);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);

    first->setUniformVec4("u_color", Vec4(1, 0, 0, 1));
    GLProgramState* copy = first->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, first);
    copy->setUniformVec4("u_color", Vec4(0, 0, 1, 1));

    first->apply(Mat4::IDENTITY);
    EXPECT_EQ(uniformFloats(first->getGLProgram(), "u_color", 4), (std::vector<float>{1, 0, 0, 1}))
        << "the value set through the shared state; the clone's change stayed in the clone";
}

TEST_F(GLProgramStateTest, ETC1TexturesSwitchToTheSeparateAlphaPrograms) {
    Texture2D* plain = makeTexture();
    Texture2D* withAlpha = makeTexture();
    // Having an alpha texture is what selects the other program here; the pixel format of both
    // textures is plain RGBA8888.
    withAlpha->setAlphaTexture(makeTexture());

    struct Case {
        const char* key;
        Texture2D* texture;
        const char* expected;
    };
    // Three keys have a separate alpha counterpart. The remaining rows show when the key is kept:
    // a texture without an alpha texture, no texture at all, and a key that has no counterpart
    // even though the texture has alpha.
    const Case cases[] = {
        {"ShaderPositionTextureColor", withAlpha, "#ShaderETC1ASPositionTextureColor"},
        {"ShaderPositionTextureColor_noMVP", withAlpha, "#ShaderETC1ASPositionTextureColor_noMVP"},
        {"ShaderUIGrayScale", withAlpha, "#ShaderETC1ASPositionTextureGray_noMVP"},
        {"ShaderPositionTextureColor", plain, "ShaderPositionTextureColor"},
        {"ShaderPositionTextureColor", nullptr, "ShaderPositionTextureColor"},
        {"ShaderPositionColor", withAlpha, "ShaderPositionColor"},
    };
    GLProgramCache* programs = GLProgramCache::getInstance();
    for (const Case& c : cases) {
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(c.key, c.texture);
        ASSERT_NE(state, nullptr) << c.key;
        EXPECT_EQ(state->getGLProgram(), programs->getGLProgram(c.expected)) << c.key << " -> " << c.expected;
    }
    // An unknown name gives null with an alpha texture too, so the switch does not fall back to
    // some other program.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram", withAlpha), nullptr);
}

TEST_F(GLProgramStateTest, TextureUniformsGetUnitsFromFourUpwards) {
    GLProgramState* state = GLProgramState::create(program);
    Texture2D* a = makeTexture();
    Texture2D* b = makeTexture();
    Texture2D* c = makeTexture();

    state->setUniformTexture("u_first", a);
    state->setUniformTexture("u_second", b);
    // Units are handed out in the order names are first set: u_first takes 4 and u_second takes 5.
    EXPECT_EQ(state->getUniformValue("u_first")->getTextureUnit(), 4u);
    EXPECT_EQ(state->getUniformValue("u_second")->getTextureUnit(), 5u);
    state->setUniformTexture("u_first", c);
    EXPECT_EQ(state->getUniformValue("u_first")->getTextureUnit(), 4u) << "a name keeps its unit";
    EXPECT_EQ(state->getUniformValue("u_first")->getTexture(), c);
    state->setUniformTexture("u_missing", a); // changes nothing, uses no unit
    state->setUniformTexture("u_sky", a);
    // Getting 6 here also proves that u_missing used up no unit; otherwise u_sky would have
    // received 7.
    EXPECT_EQ(state->getUniformValue("u_sky")->getTextureUnit(), 6u);

    state->apply(Mat4::IDENTITY);
    // Applying does two things per sampler: it writes the unit number into the uniform and binds
    // the texture to that unit. Unit 4 must show c, the replacement, and not a.
    EXPECT_EQ(uniformInt(program, "u_first"), 4);
    EXPECT_EQ(uniformInt(program, "u_second"), 5);
    EXPECT_EQ(boundTexture(GL_TEXTURE4), c->getName());
    EXPECT_EQ(boundTexture(GL_TEXTURE5), b->getName());
}

TEST_F(GLProgramStateTest, SettingTheSameTextureTwiceTakesOneReference) {
    GLProgramState* state = GLProgramState::create(program);
    Texture2D* texture = makeTexture();
    state->setUniformTexture("u_first", texture);
    // One reference from the test and one from the state. Setting the same texture again must
    // leave it at 2, or the texture would leak when the state goes.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    state->setUniformTexture("u_first", texture);
    EXPECT_EQ(texture->getReferenceCount(), 2u);

    Texture2D* other = makeTexture();
    state->setUniformTexture("u_first", other);
    EXPECT_EQ(texture->getReferenceCount(), 1u) << "the replaced texture was let go";
    EXPECT_EQ(other->getReferenceCount(), 2u);

    // Only the reference count matters here. The state is not applied afterwards, so the float
    // never reaches the sampler uniform.
    state->setUniformFloat("u_first", 0.0f); // another kind of value drops the texture
    EXPECT_EQ(other->getReferenceCount(), 1u);
}

TEST_F(GLProgramStateTest, EverySamplerKindIsRetainedAndReleasedExactlyOnce) {
    // Not kept in _textures, so this test releases it by hand at the end.
    auto* cube = new TextureCube();
    Texture2D* flat = makeTexture();
    {
        GLProgramState* state = GLProgramState::create(program);
        // Retained so that the state survives the pool clear below and dies at a known point, its
        // explicit release. The clone gets the same treatment.
        state->retain();
        state->setUniformTexture("u_sky", cube);
        state->setUniformTexture("u_first", flat);
        EXPECT_EQ(cube->getReferenceCount(), 2u);
        EXPECT_EQ(flat->getReferenceCount(), 2u);

        GLProgramState* copy = state->clone();
        copy->retain();
        // The three are the test, the state and the clone. A clone that copied the pointer without
        // retaining would leave 2 here and release the cube once too often later.
        EXPECT_EQ(cube->getReferenceCount(), 3u) << "the clone holds the cube texture too";
        EXPECT_EQ(flat->getReferenceCount(), 3u);
        EXPECT_EQ(copy->getUniformValue("u_sky")->getTexture(), cube);

        // Removes the pool's references, so that each release below is the last one and destroys
        // its object at once.
        PoolManager::getInstance()->getCurrentPool()->clear();
        copy->release();
        EXPECT_EQ(cube->getReferenceCount(), 2u);
        EXPECT_EQ(flat->getReferenceCount(), 2u);
        state->release();
    }
    EXPECT_EQ(cube->getReferenceCount(), 1u);
    EXPECT_EQ(flat->getReferenceCount(), 1u);
    cube->release();
}

TEST_F(GLProgramStateTest, CubeSamplersBindTheCubeTarget) {
    GLuint cubeName = 0;
    glGenTextures(1, &cubeName);
    // A name from glGenTextures becomes a cube texture at its first bind to the cube target. It is
    // unbound again so that a binding found later must come from applyUniforms.
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubeName);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // A cube texture object carrying that GL name.
    struct NamedCube : TextureCube {
        explicit NamedCube(GLuint name) { _name = name; }
    };
    // No face images are needed, as the test looks at bindings and does not draw.
    auto* cube = new NamedCube(cubeName);

    GLProgramState* state = GLProgramState::create(program);
    state->setUniformTexture("u_sky", cube);
    state->applyUniforms();
    EXPECT_EQ(uniformInt(program, "u_sky"), 4);
    EXPECT_EQ(boundTexture(GL_TEXTURE4, GL_TEXTURE_CUBE_MAP), cubeName);
    // The 2D target of the same unit stays empty, so the cube was not bound through the 2D path.
    EXPECT_EQ(boundTexture(GL_TEXTURE4, GL_TEXTURE_2D), 0u);
    // Destroys the state and with it its reference to the cube, which makes the release below the
    // final one.
    PoolManager::getInstance()->getCurrentPool()->clear();
    cube->release(); // deletes its GL name
}

TEST_F(GLProgramStateTest, UnsetSamplersSelectUnitZeroWithNoTexture) {
    // Unit 0 gets a real texture first, so that reading 0 afterwards shows an actual unbind.
    // Binding through GLStateCache keeps its record in step with GL; a direct glBindTexture would
    // bypass that record.
    GLStateCache::bindTexture2DN(0, makeTexture()->getName());
    GLProgramState* state = GLProgramState::create(program);
    state->applyUniforms();
    EXPECT_EQ(uniformInt(program, "u_first"), 0);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), 0u);
}

TEST_F(GLProgramStateTest, ValuesAreSentByKindAndType) {
    GLProgramState* state = GLProgramState::create(program);
    state->setUniformVec4("u_tint", Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    state->setUniformVec3("u_shift", Vec3(1, 2, 3));
    state->setUniformFloat("u_weight", 0.5f);
    Mat4 transform;
    Mat4::createTranslation(7, 8, 9, &transform);
    state->setUniformMat4("u_transform", transform);
    // The state keeps pointers to these three arrays, so they have to stay alive until the last
    // apply.
    float weights[3] = {1, 2, 3};
    Vec3 shifts[2] = {Vec3(1, 1, 1), Vec3(4, 5, 6)};
    Vec4 tints[2] = {Vec4(0, 0, 0, 0), Vec4(9, 8, 7, 6)};
    state->setUniformFloatv("u_weights", 3, weights);
    state->setUniformVec3v("u_shifts", 2, shifts);
    state->setUniformVec4v("u_tints", 2, tints);
    // POINTER marks a value whose data stays with the caller, VALUE one copied into the state.
    EXPECT_EQ(state->getUniformValue("u_weights")->getType(), UniformValue::Type::POINTER);
    EXPECT_EQ(state->getUniformValue("u_tint")->getType(), UniformValue::Type::VALUE);

    // Arrays are read at apply time, not when set.
    weights[2] = 30;
    shifts[1] = Vec3(40, 50, 60);
    state->apply(Mat4::IDENTITY);

    EXPECT_EQ(uniformFloats(program, "u_tint", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(uniformFloats(program, "u_shift", 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(uniformFloats(program, "u_weight", 1), (std::vector<float>{0.5f}));
    // All 16 floats come back in the order of Mat4::m, so the matrix is sent without being
    // transposed.
    EXPECT_EQ(uniformFloats(program, "u_transform", 16), std::vector<float>(transform.m, transform.m + 16));
    // 30, not the 3 that was stored when the array was set, shows that the pointer was followed
    // during apply. The shifts below show the same with 40, 50, 60.
    EXPECT_EQ(uniformFloats(program, "u_weights[2]", 1), (std::vector<float>{30}));
    EXPECT_EQ(uniformFloats(program, "u_shifts[1]", 3), (std::vector<float>{40, 50, 60}));
    EXPECT_EQ(uniformFloats(program, "u_tints[1]", 4), (std::vector<float>{9, 8, 7, 6}));
    // An upload with the wrong type or size would leave a GL error such as GL_INVALID_OPERATION.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramStateTest, UnchangedValuesAreNotSentAgain) {
    GLProgramState* state = GLProgramState::create(program);
    state->setUniformVec4("u_tint", Vec4(1, 1, 1, 1));
    state->apply(Mat4::IDENTITY);
    // Works because apply left the program current. GL now holds zeros while the program still
    // remembers 1, 1, 1, 1, so the second apply sees no change and the zeros remain. Code that
    // writes uniforms directly therefore makes that memory stale.
    glUniform4f(program->getUniformLocation("u_tint"), 0, 0, 0, 0); // behind the program's cache
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(uniformFloats(program, "u_tint", 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(GLProgramStateTest, AttributePointersBuildTheMask) {
    GLProgramState* state = GLProgramState::create(program);
    state->setVertexAttribPointer("a_missing", 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);

    // The index of a_extra is asked from the program, while the test counts on a_position at 0 and
    // a_color at 1.
    const GLuint extra = program->getVertexAttrib("a_extra")->index;
    // GL and the state keep the raw address, so the data is static and outlives both.
    static float data[64] = {};
    state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 24, data);
    state->setVertexAttribPointer("a_extra", 3, GL_FLOAT, GL_TRUE, 12, data + 4);
    // One bit per attribute index. If a_extra were at index 3, the mask would be 1 | 8 = 9.
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u | (1u << extra));

    state->apply(Mat4::IDENTITY);
    EXPECT_TRUE(attribArrayEnabled(0));
    EXPECT_FALSE(attribArrayEnabled(1)) << "a_color has no pointer";
    EXPECT_TRUE(attribArrayEnabled(extra));
    void* pointer = nullptr;
    glGetVertexAttribPointerv(extra, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, static_cast<void*>(data + 4));
    GLint stride = 0;
    // Three packed floats would take 12 bytes; reading 24 shows the given stride is passed on
    // unchanged.
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    EXPECT_EQ(stride, 24);
    GLint normalized = 0;
    glGetVertexAttribiv(extra, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    EXPECT_EQ(normalized, GL_TRUE);
    EXPECT_EQ(getInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(program->getProgram()));
}

TEST_F(GLProgramStateTest, EmptyMaskLeavesTheAttributeArraysAlone) {
    // Turns on indices 0, 1 and 2, that is the bits 1 + 2 + 4 = 7.
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GLProgramState* state = GLProgramState::create(program);
    // Even with the flag step requested, a mask of zero means the state has no say about the
    // arrays. Treating it as a real mask would disable all three.
    state->applyAttributes(true);
    EXPECT_TRUE(attribArrayEnabled(0));
    EXPECT_TRUE(attribArrayEnabled(1));
    EXPECT_TRUE(attribArrayEnabled(2));
    EXPECT_EQ(GLStateCache::getEnabledVertexAttribs(), 7u);

    // With a mask but without the flag step, only the pointers are set.
    static float data[16] = {};
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, data);
    // The mask is now 1, so running the flag step would have turned off indices 1 and 2. Passing
    // false leaves 7 enabled.
    state->applyAttributes(false);
    EXPECT_EQ(GLStateCache::getEnabledVertexAttribs(), 7u);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, static_cast<void*>(data));
}

TEST_F(GLProgramStateTest, CloneCopiesEverythingButTheNodeBinding) {
    GLProgramState* state = GLProgramState::create(program);
    Node* node = Node::create();
    state->setNodeBinding(node);
    EXPECT_EQ(state->getNodeBinding(), node);
    static float data[16] = {};
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, data);
    // The first sampler set on this state, so it takes unit 4.
    state->setUniformTexture("u_second", makeTexture());
    state->setUniformFloat("u_weight", 0.75f);

    GLProgramState* copy = state->clone();
    EXPECT_EQ(copy->getNodeBinding(), nullptr);
    EXPECT_EQ(copy->getGLProgram(), program);
    EXPECT_EQ(copy->getVertexAttribsFlags(), 1u);
    // The next new sampler name continues after the copied units.
    copy->setUniformTexture("u_first", makeTexture());
    // The clone copied the unit counter along with the values. Starting again at 4 would put both
    // samplers on one unit.
    EXPECT_EQ(copy->getUniformValue("u_first")->getTextureUnit(), 5u);
    EXPECT_EQ(copy->getUniformValue("u_second")->getTextureUnit(), 4u);
    copy->apply(Mat4::IDENTITY);
    EXPECT_EQ(uniformFloats(program, "u_weight", 1), (std::vector<float>{0.75f}));
    // The missing binding is not a limit of clones: a copy can be bound to a node afterwards.
    copy->setNodeBinding(node);
    EXPECT_EQ(copy->getNodeBinding(), node);
}

// Records what it was asked; accepts only the bindings it is told to.
class RecordingResolver : public AutoBindingResolver {
public:
    bool resolveAutoBinding(GLProgramState*, Node*, const std::string& uniformName,
                            const std::string&) override {
        asked.push_back(uniformName);
        return true;
    }
    // Uniform names in the order they were asked for; empty means the resolver was never
    // consulted.
    std::vector<std::string> asked;
};

TEST_F(GLProgramStateTest, NodeBindingWithoutAutoBindingsAsksNoResolver) {
    RecordingResolver resolver;
    // Constructing a resolver is enough to register it, at the end of the list. This makes sure
    // the empty result below is not due to an unregistered resolver.
    ASSERT_EQ(AutoBindingResolver::getResolvers().back(), &resolver);
    GLProgramState* state = GLProgramState::create(program);
    state->setNodeBinding(Node::create());
    EXPECT_TRUE(resolver.asked.empty());
}

TEST_F(GLProgramStateTest, ResolversLeaveTheListWhenDestroyed) {
    // Other resolvers may already be registered, so the test compares with this count instead of
    // assuming zero.
    const size_t before = AutoBindingResolver::getResolvers().size();
    {
        RecordingResolver first;
        RecordingResolver second;
        ASSERT_EQ(AutoBindingResolver::getResolvers().size(), before + 2);
        EXPECT_EQ(AutoBindingResolver::getResolvers()[before], &first) << "kept in the order they joined";
    }
    EXPECT_EQ(AutoBindingResolver::getResolvers().size(), before);
}

TEST_F(GLProgramStateTest, CacheHoldsOneStatePerProgramUntilEmptied) {
    GLProgramStateCache* cache = GLProgramStateCache::getInstance();
    GLProgramState* state = cache->getGLProgramState(program);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(cache->getGLProgramState(program), state);
    EXPECT_EQ(state->getReferenceCount(), 1u);
    // One reference from the fixture and one from the cached state.
    EXPECT_EQ(program->getReferenceCount(), 2u) << "the state holds the program";
    EXPECT_EQ(cache->getGLProgramState(nullptr), nullptr);

    // Keeps the old state alive past the emptying. If it were freed, the new state could be
    // allocated at the same address and the comparison below would fail by chance.
    state->retain();
    cache->removeAllGLProgramState();
    EXPECT_EQ(state->getReferenceCount(), 1u);
    EXPECT_NE(cache->getGLProgramState(program), state) << "a new state after emptying";
    // Destroys the old state and its hold on the program. What remains is the fixture's reference
    // and that of the new cached state, so the count drops from 2 to 1 when the cache is
    // destroyed.
    state->release();

    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(program->getReferenceCount(), 1u) << "destroying the cache released its states";
    // Asking again after destruction creates a fresh cache, which TearDown destroys.
    EXPECT_NE(GLProgramStateCache::getInstance(), nullptr);
}

} // namespace
} // namespace engine
