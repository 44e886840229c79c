/*
 * Compares what GLStateCache believes with what GL reports for textures, blending, attribute
 * arrays, vertex array objects and the current program. The blend test also follows the recorded
 * default state block, which setBlendFunc keeps in step. The cache is static, so a test's calls
 * build on one another and their order matters: a raw GL call between two cached ones makes the
 * two views differ on purpose. Later tests cover forgetting, where deleting an object or
 * invalidating the cache must let the next call through to GL.
 */
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Texture2D.h"
#include "tests/engine/renderer/ProgramTestSupport.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <vector>

// The cache's whole point is the GL calls it leaves out. Each test changes
// GL behind the cache's back and then repeats a cached call: when the cache
// correctly skips the call, GL keeps the value set behind its back.

namespace engine {
namespace {

using programtest::attribArrayEnabled;
using programtest::boundTexture;
using programtest::getInteger;
using programtest::GLStateFixture;
using programtest::isEnabled;

// Owns the texture names its tests create and gives them back after the test.
class GLStateCacheTest : public GLStateFixture {
protected:
    // Only reserves a name. The first bind turns it into a texture and fixes its target, so the
    // same helper serves 2D textures and cube maps.
    GLuint newTexture() {
        GLuint name = 0;
        glGenTextures(1, &name);
        _textures.push_back(name);
        return name;
    }

    void TearDown() override {
        // The names are deleted before the base class tears down, while the context is still
        // there. Without a ready context no GL call may be made.
        if (gl.isReady() && !_textures.empty()) {
            glDeleteTextures(static_cast<GLsizei>(_textures.size()), _textures.data());
        }
        GLStateFixture::TearDown();
    }

    std::vector<GLuint> _textures;
};

TEST_F(GLStateCacheTest, RepeatedBindOnOneUnitReachesGLOnce) {
    const GLuint five = newTexture();
    GLStateCache::bindTexture2DN(0, five);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), five);
    EXPECT_EQ(GLStateCache::getBoundTexture(0), five);
    EXPECT_EQ(getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);

    // Unit 0 is still active, so this clears the binding that the cache believes is in place.
    glBindTexture(GL_TEXTURE_2D, 0); // behind the cache
    GLStateCache::bindTexture2D(five);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), 0u) << "the second bind of the same name made no GL call";
}

TEST_F(GLStateCacheTest, AnotherUnitSwitchesTheActiveUnitOnlyOnce) {
    const GLuint five = newTexture();
    const GLuint six = newTexture();
    GLStateCache::bindTexture2DN(0, five);
    // The cache keeps one entry per unit, so the same name on another unit is a new bind.
    GLStateCache::bindTexture2DN(1, five);
    EXPECT_EQ(getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1) << "the unit stays active after the bind";
    EXPECT_EQ(boundTexture(GL_TEXTURE1), five);
    EXPECT_EQ(GLStateCache::getActiveTextureUnit(), static_cast<GLenum>(GL_TEXTURE1));

    // GL now has unit 0 active while the cache still believes in unit 1.
    glActiveTexture(GL_TEXTURE0); // behind the cache
    GLStateCache::bindTexture2DN(1, six);
    // No glActiveTexture was made, so the bind landed on the unit GL had active.
    EXPECT_EQ(boundTexture(GL_TEXTURE0), six);
    EXPECT_EQ(boundTexture(GL_TEXTURE1), five);
}

TEST_F(GLStateCacheTest, DeletedTextureIsForgottenOnEveryUnit) {
    const GLuint name = newTexture();
    // Bound on two units, so the delete has to search the units and not just clear the active one.
    GLStateCache::bindTexture2DN(0, name);
    GLStateCache::bindTexture2DN(3, name);
    GLStateCache::deleteTexture(name);
    // The name is already deleted. Dropping it keeps TearDown from deleting it again, possibly
    // after GL has reused it.
    _textures.clear();
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    // The entry becomes -1 and not 0, so even a bind of texture 0 counts as a change.
    EXPECT_EQ(GLStateCache::getBoundTexture(0), static_cast<GLuint>(-1));
    EXPECT_EQ(GLStateCache::getBoundTexture(3), static_cast<GLuint>(-1));

    // GL hands the freed name out again; binding it must reach GL.
    const GLuint again = newTexture();
    // If unit 3 still remembered the old name and GL reused it, this bind would be skipped and the
    // unit would have no texture.
    GLStateCache::bindTexture2DN(3, again);
    EXPECT_EQ(boundTexture(GL_TEXTURE3), again);
}

TEST_F(GLStateCacheTest, CubeMapsShareThePerUnitCache) {
    const GLuint cube = newTexture();
    // GL keeps a separate binding for each target of a unit, but the cache has one entry per unit,
    // which here holds the cube map's name.
    GLStateCache::bindTextureN(2, cube, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(boundTexture(GL_TEXTURE2, GL_TEXTURE_CUBE_MAP), cube);
    EXPECT_EQ(boundTexture(GL_TEXTURE2, GL_TEXTURE_2D), 0u);
    EXPECT_EQ(GLStateCache::getBoundTexture(2), cube);

    GLStateCache::bindTextureN(2, 0, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(boundTexture(GL_TEXTURE2, GL_TEXTURE_CUBE_MAP), 0u);
}

TEST_F(GLStateCacheTest, UnitsPastTheCachedOnesAreBoundEveryTime) {
    const GLint units = getInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    // Units 0 to kMaxCachedTextureUnits - 1 are cached, so the test needs at least one more.
    // Selecting a unit the driver lacks would raise a GL error.
    if (units <= GLStateCache::kMaxCachedTextureUnits) {
        GTEST_SKIP() << "the driver has only " << units << " units";
    }
    const GLuint name = newTexture();
    const GLuint unit = GLStateCache::kMaxCachedTextureUnits;
    GLStateCache::bindTexture2DN(unit, name);
    EXPECT_EQ(boundTexture(GL_TEXTURE0 + unit), name);
    // Clears the binding on the uncached unit, which is still active. The next call brings the
    // texture back, which shows that it was not skipped.
    glBindTexture(GL_TEXTURE_2D, 0);
    GLStateCache::bindTexture2DN(unit, name);
    EXPECT_EQ(boundTexture(GL_TEXTURE0 + unit), name);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLStateCacheTest, TextureWithSeparateAlphaBindsUnitsZeroAndOne) {
    // Two by two pixels of 4 bytes each make the 16 bytes.
    const unsigned char pixels[4 * 4] = {};
    auto* colour = new Texture2D();
    auto* alpha = new Texture2D();
    ASSERT_TRUE(
        colour->initWithData(pixels, sizeof pixels, Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    ASSERT_TRUE(
        alpha->initWithData(pixels, sizeof pixels, Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));

    // Puts unit 1 into a known state, so the check below can tell whether it was touched.
    GLStateCache::bindTexture2DN(1, 0);
    GLStateCache::bindTextureWithAlpha(colour);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), colour->getName());
    EXPECT_EQ(boundTexture(GL_TEXTURE1), 0u) << "no alpha texture, unit 1 untouched";

    colour->setAlphaTexture(alpha);
    GLStateCache::bindTextureWithAlpha(colour);
    EXPECT_EQ(boundTexture(GL_TEXTURE0), colour->getName());
    EXPECT_EQ(boundTexture(GL_TEXTURE1), alpha->getName());

    GLStateCache::bindTextureWithAlpha(nullptr); // nothing to bind
    // Both textures were made with new, so the test gives up its own references here.
    colour->release();
    alpha->release();
}

TEST_F(GLStateCacheTest, BlendingOffIsGLBlendDisabledWithoutABlendFunction) {
    RenderState::StateBlock* recorded = RenderState::StateBlock::_defaultState;
    ASSERT_NE(recorded, nullptr);

    // One call enables blending, sets the factors and updates the recorded state block; the checks
    // below cover the three in turn.
    GLStateCache::setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(isEnabled(GL_BLEND));
    EXPECT_EQ(getInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(getInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(recorded->isBlend());
    EXPECT_EQ(recorded->getBlendSrc(), static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(recorded->getBlendDst(), static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));

    // Source times one plus destination times zero is just the source, the same as no blending.
    // The cache therefore disables GL_BLEND and leaves the previous factors in GL.
    GLStateCache::setBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(isEnabled(GL_BLEND));
    EXPECT_EQ(getInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA) << "no glBlendFunc for blending off";
    EXPECT_FALSE(recorded->isBlend());
    // The bit stays set although blending is now off; whether blending is on is told by isBlend.
    EXPECT_EQ(recorded->getBits() & RenderState::StateBlock::RS_BLEND, RenderState::StateBlock::RS_BLEND);

    glEnable(GL_BLEND); // behind the cache
    GLStateCache::setBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_TRUE(isEnabled(GL_BLEND)) << "the same pair again makes no GL call";

    GLenum source = 0;
    GLenum destination = 0;
    // Returns the pair last asked for, ONE and ZERO, although GL itself still holds the SRC_ALPHA
    // factors.
    GLStateCache::getBlendFunc(&source, &destination);
    EXPECT_EQ(source, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(destination, static_cast<GLenum>(GL_ZERO));
}

TEST_F(GLStateCacheTest, AttributeMaskTouchesOnlyTheArraysThatChange) {
    // Bit i of the mask stands for attribute i, so 3 is binary 11 and turns on attributes 0 and 1.
    GLStateCache::enableVertexAttribs(3);
    EXPECT_TRUE(attribArrayEnabled(0));
    EXPECT_TRUE(attribArrayEnabled(1));
    EXPECT_FALSE(attribArrayEnabled(2));

    glDisableVertexAttribArray(0); // behind the cache
    // The mask goes from 3 to 7. Only the bits that differ are acted on, 3 xor 7 = 4, which is
    // attribute 2.
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    EXPECT_FALSE(attribArrayEnabled(0)) << "attribute 0 was already in the mask: left alone";
    EXPECT_TRUE(attribArrayEnabled(1));
    EXPECT_TRUE(attribArrayEnabled(2)) << "only attribute 2 was enabled";
    EXPECT_EQ(GLStateCache::getEnabledVertexAttribs(), 7u);

    // The mask goes from 7 to 4 + 512 = 516. The bits for 0, 1 and 9 differ: the first two arrays
    // are switched off, 9 is switched on, and 2 is left alone.
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_TEX_COORD | (1u << 9));
    EXPECT_FALSE(attribArrayEnabled(1));
    EXPECT_TRUE(attribArrayEnabled(2));
    EXPECT_TRUE(attribArrayEnabled(9));
    GLStateCache::enableVertexAttribs(0);
    EXPECT_FALSE(attribArrayEnabled(2));
    EXPECT_FALSE(attribArrayEnabled(9));
}

TEST_F(GLStateCacheTest, EnablingAttributesUnbindsTheVertexArrayObject) {
    // Both the configuration and the loaded extension functions must report support before the
    // test can make an object.
    if (!Configuration::getInstance()->supportsShareableVAO() || !glext::hasVertexArrayObjects()) {
        GTEST_SKIP() << "the driver has no vertex array objects";
    }
    GLuint vao = 0;
    glext::genVertexArrays(1, &vao);
    GLStateCache::bindVAO(vao);
    EXPECT_EQ(getInteger(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vao));
    EXPECT_EQ(GLStateCache::getBoundVAO(), vao);

    glext::bindVertexArray(0); // behind the cache
    GLStateCache::bindVAO(vao);
    EXPECT_EQ(getInteger(GL_VERTEX_ARRAY_BINDING_OES), 0) << "the same object again makes no GL call";

    // Brings GL back in line with the cache, so that the unbinding below can be seen in GL.
    glext::bindVertexArray(vao);
    // Attribute enables are stored in the bound vertex array object. Unbinding it first keeps the
    // change out of that object.
    GLStateCache::enableVertexAttribs(1);
    EXPECT_EQ(getInteger(GL_VERTEX_ARRAY_BINDING_OES), 0);
    EXPECT_EQ(GLStateCache::getBoundVAO(), 0u);
    glext::deleteVertexArrays(1, &vao);
}

TEST_F(GLStateCacheTest, WithoutVertexArrayObjectsBindingDoesNothing) {
    Configuration::destroyInstance(); // a configuration without the probe reports no support
    ASSERT_FALSE(Configuration::getInstance()->supportsShareableVAO());
    // 7 was not created by this test. The call must be dropped before GL sees it, and the cache
    // must not record it.
    GLStateCache::bindVAO(7);
    EXPECT_EQ(GLStateCache::getBoundVAO(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLStateCacheTest, ProgramSwitchesOnlyWhenItChanges) {
    GLProgram* program = GLProgram::createWithByteArrays("attribute vec4 a_position;\n"
                                                         "void main() { gl_Position = a_position; }\n",
                                                         "void main() { gl_FragColor = vec4(1.0); }\n");
    ASSERT_NE(program, nullptr);
    const GLuint name = program->getProgram();

    GLStateCache::useProgram(name);
    EXPECT_EQ(getInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(name));
    // GL drops the program while the cache still names it, so the next useProgram is skipped and
    // GL stays at 0.
    glUseProgram(0); // behind the cache
    GLStateCache::useProgram(name);
    EXPECT_EQ(getInteger(GL_CURRENT_PROGRAM), 0);

    GLStateCache::useProgram(name); // cache and GL agree again after this pair
    glUseProgram(name);
    // The pool holds the last reference, so clearing it destroys the program; the pointer must not
    // be used after this.
    PoolManager::getInstance()->getCurrentPool()->clear(); // deletes through the cache, which forgets it
    EXPECT_EQ(GLStateCache::getCurrentProgram(), static_cast<GLuint>(-1));
    // With the cache at -1, program 0 counts as a change and reaches GL.
    GLStateCache::useProgram(0);
    EXPECT_EQ(getInteger(GL_CURRENT_PROGRAM), 0);
}

TEST_F(GLStateCacheTest, InvalidationMakesEveryFirstCallReachGLButKeepsTheActiveUnit) {
    const GLuint name = newTexture();
    GLStateCache::bindTexture2DN(2, name);
    // Gives the cache a blend pair and an attribute mask to forget, along with the texture on unit
    // 2.
    GLStateCache::setBlendFunc(GL_SRC_ALPHA, GL_ONE);
    GLStateCache::enableVertexAttribs(1);

    // Clears only the cache's own records; GL keeps its state.
    GLStateCache::invalidateStateCache();
    EXPECT_EQ(GLStateCache::getBoundTexture(2), static_cast<GLuint>(-1));
    // The mask has no "unknown" value as the other entries do, so it falls back to 0, no attribute
    // enabled.
    EXPECT_EQ(GLStateCache::getEnabledVertexAttribs(), 0u);
    EXPECT_EQ(GLStateCache::getCurrentProgram(), static_cast<GLuint>(-1));
    EXPECT_EQ(GLStateCache::getActiveTextureUnit(), static_cast<GLenum>(GL_TEXTURE2));
    GLenum source = 0;
    GLenum destination = 0;
    GLStateCache::getBlendFunc(&source, &destination);
    // No real blend factor has this value, so the next setBlendFunc is bound to differ.
    EXPECT_EQ(source, static_cast<GLenum>(-1));
    EXPECT_EQ(destination, static_cast<GLenum>(-1));

    // Undoes in GL what the calls below ask for again. Unit 2 is still active, so this clears the
    // right binding.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    GLStateCache::bindTexture2DN(2, name);
    GLStateCache::setBlendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_EQ(boundTexture(GL_TEXTURE2), name);
    EXPECT_TRUE(isEnabled(GL_BLEND));
    // The attribute array is still on in GL, but the cache knows nothing of it.
    EXPECT_TRUE(attribArrayEnabled(0));
}

TEST_F(GLStateCacheTest, InvalidationResetsTheDirectorsMatrixStacks) {
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // A uniform scale by 2, clearly different from the identity expected after the invalidation.
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW,
                         Mat4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1));
    GLStateCache::invalidateStateCache();
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);
}

} // namespace
} // namespace engine
