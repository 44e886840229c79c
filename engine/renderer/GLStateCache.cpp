/*
 * Shadows part of the GL context state in file-level variables so that redundant driver calls are
 * skipped. A setter compares the request with the shadow, stores the new value and then calls GL.
 * Deleting a program or texture also clears its name from the shadow, and invalidation makes the
 * next request for a program, texture or blend pair reach GL again. Blend changes are copied into
 * the default render-state block as well, when there is one.
 */
#include "engine/renderer/GLStateCache.h"

#include "engine/foundation/Configuration.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/EngineServices.h"

namespace engine {
namespace GLStateCache {

namespace {

// Marks a value as unknown. Zero would not do, because binding texture 0 or using program 0 is a
// real request that must still differ from it.
constexpr GLuint kNone = static_cast<GLuint>(-1);

GLuint s_currentProgram = kNone;
GLuint s_boundTextures[kMaxCachedTextureUnits] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                                  kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
GLenum s_activeTexture = kNone;
GLenum s_blendingSource = kNone;
GLenum s_blendingDest = kNone;
uint32_t s_attributeFlags = 0;
GLuint s_VAO = 0;

void activateUnit(GLuint textureUnit) {
    // The shadow holds the GL enum, not the index: unit 3 is kept as GL_TEXTURE0 + 3.
    const GLenum unit = GL_TEXTURE0 + textureUnit;
    if (s_activeTexture != unit) {
        s_activeTexture = unit;
        glActiveTexture(unit);
    }
}

} // namespace

void invalidateStateCache() {
    // The state cache may be reset without a director, which keeps the stacks.
    if (hasEngineServices()) {
        services().matrixStack->init();
    }
    s_attributeFlags = 0;
    s_currentProgram = kNone;
    for (GLuint& name : s_boundTextures) {
        name = kNone;
    }
    s_blendingSource = kNone;
    s_blendingDest = kNone;
    s_VAO = 0;
}

void useProgram(GLuint program) {
    if (program != s_currentProgram) {
        s_currentProgram = program;
        glUseProgram(program);
    }
}

void deleteProgram(GLuint program) {
    // GL may hand a deleted name out again. With the old name still cached, useProgram for the new
    // program would be skipped.
    if (program == s_currentProgram) {
        s_currentProgram = kNone;
    }
    glDeleteProgram(program);
}

void setBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor == s_blendingSource && dfactor == s_blendingDest) {
        return;
    }
    s_blendingSource = sfactor;
    s_blendingDest = dfactor;
    RenderState::StateBlock* defaultState = RenderState::StateBlock::_defaultState;
    // Source times one plus destination times zero is plain overwriting, so blending can be off.
    // The factors in GL then stay as they were, but the cached pair is (GL_ONE, GL_ZERO), so any
    // other pair differs and issues both glEnable and glBlendFunc.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
        if (defaultState) {
            defaultState->setBlend(false);
        }
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
        if (defaultState) {
            defaultState->setBlend(true);
            defaultState->setBlendSrc(sfactor);
            defaultState->setBlendDst(dfactor);
        }
    }
}

void bindTexture2D(GLuint textureId) {
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId) {
    bindTextureN(textureUnit, textureId, GL_TEXTURE_2D);
}

void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType) {
    if (textureUnit >= static_cast<GLuint>(kMaxCachedTextureUnits)) {
        // Units past the cached ones are bound every time.
        activateUnit(textureUnit);
        glBindTexture(textureType, textureId);
        return;
    }
    if (s_boundTextures[textureUnit] == textureId) {
        return;
    }
    s_boundTextures[textureUnit] = textureId;
    activateUnit(textureUnit);
    glBindTexture(textureType, textureId);
}

void bindTextureWithAlpha(Texture2D* texture) {
    if (!texture) {
        return;
    }
    bindTexture2DN(0, texture->getName());
    const GLuint alphaName = texture->getAlphaTextureName();
    // Without an alpha texture, unit 1 keeps whatever was bound there.
    if (alphaName != 0) {
        bindTexture2DN(1, alphaName);
    }
}

void deleteTexture(GLuint textureId) {
    // One texture can sit on several units, so the whole table is searched. A later texture that
    // receives the same name is then bound instead of being taken for the old one.
    for (GLuint& name : s_boundTextures) {
        if (name == textureId) {
            name = kNone;
        }
    }
    glDeleteTextures(1, &textureId);
}

void bindVAO(GLuint vaoId) {
    Configuration* configuration = Configuration::getInstance();
    // Without support the cached object stays 0, and callers may bind or unbind freely at no cost.
    if (!configuration || !configuration->supportsShareableVAO()) {
        return;
    }
    if (s_VAO != vaoId) {
        s_VAO = vaoId;
        glext::bindVertexArray(vaoId);
    }
}

void enableVertexAttribs(uint32_t flags) {
    // Enabled arrays belong to the bound vertex array object, while the cached mask describes
    // object 0, so that one has to be bound before comparing. Going from mask 3 to mask 5, for
    // example, leaves attribute 0 alone, disables 1 and enables 2.
    bindVAO(0);
    for (int i = 0; i < kMaxVertexAttribs; ++i) {
        const uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        const bool enabledBefore = (s_attributeFlags & bit) != 0;
        if (enabled != enabledBefore) {
            if (enabled) {
                glEnableVertexAttribArray(static_cast<GLuint>(i));
            } else {
                glDisableVertexAttribArray(static_cast<GLuint>(i));
            }
        }
    }
    s_attributeFlags = flags;
}

void enableVertexAttribsOfBoundVAO(uint32_t flags) {
    for (int i = 0; i < kMaxVertexAttribs; ++i) {
        if (flags & (1u << i)) {
            glEnableVertexAttribArray(static_cast<GLuint>(i));
        }
    }
}

void projectionChanged() {}

GLuint getCurrentProgram() {
    return s_currentProgram;
}

GLuint getBoundTexture(GLuint textureUnit) {
    // A unit beyond the cached range reads the same as one whose binding is unknown.
    return textureUnit < static_cast<GLuint>(kMaxCachedTextureUnits) ? s_boundTextures[textureUnit] : kNone;
}

GLenum getActiveTextureUnit() {
    return s_activeTexture;
}

uint32_t getEnabledVertexAttribs() {
    return s_attributeFlags;
}

GLuint getBoundVAO() {
    return s_VAO;
}

void getBlendFunc(GLenum* sfactor, GLenum* dfactor) {
    if (sfactor) {
        *sfactor = s_blendingSource;
    }
    if (dfactor) {
        *dfactor = s_blendingDest;
    }
}

} // namespace GLStateCache
} // namespace engine
