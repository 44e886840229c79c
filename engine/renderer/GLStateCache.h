#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

class Texture2D;

// Cached GL state: each call reaches GL only when the cached value differs.
// The cache is only right while every change of the items it covers (current
// program, texture per unit, active unit, blend factors and GL_BLEND, bound
// vertex array object, enabled attribute arrays) goes through these functions.
// Main thread only.
namespace GLStateCache {

// Bits of the enabled vertex attribute mask, one per engine attribute index.
enum : uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// Number of texture units whose bindings are cached.
constexpr int kMaxCachedTextureUnits = 16;
// Number of vertex attribute arrays covered by the enabled mask.
constexpr int kMaxVertexAttribs = 16;

// Forgets every cached value (the active texture unit excepted) and resets
// the director's matrix stacks.
void invalidateStateCache();

// glUseProgram only when another program is current.
void useProgram(GLuint program);
// Forgets the program when it is current, then deletes it.
void deleteProgram(GLuint program);

// (GL_ONE, GL_ZERO) turns blending off; any other pair turns it on with those
// factors. The change is mirrored into the default render-state block.
void setBlendFunc(GLenum sfactor, GLenum dfactor);

// Binds a 2-D texture on unit 0.
void bindTexture2D(GLuint textureId);
// Binds a 2-D texture on a unit; the active unit is left on that unit.
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
// The same with any target (cube maps); shares the per-unit cache.
void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType = GL_TEXTURE_2D);
// The texture on unit 0 and, when it has a separate alpha texture, that on unit 1.
void bindTextureWithAlpha(Texture2D* texture);
// Forgets the name on every unit that holds it, then deletes the texture.
void deleteTexture(GLuint textureId);

// Binds a vertex array object when the driver has them; otherwise nothing.
void bindVAO(GLuint vaoId);
// Unbinds any vertex array object, then enables exactly the attribute arrays
// of the mask (bit n = attribute n).
void enableVertexAttribs(uint32_t flags);
// Enables the arrays of the mask in the vertex array object being recorded;
// the cached mask, which describes no object, is left alone.
void enableVertexAttribsOfBoundVAO(uint32_t flags);

// Called by the director when its projection changes; nothing to do.
void projectionChanged();

// Cached values, for code that must know what GL has without asking it.
GLuint getCurrentProgram();
GLuint getBoundTexture(GLuint textureUnit);
GLenum getActiveTextureUnit();
uint32_t getEnabledVertexAttribs();
GLuint getBoundVAO();
void getBlendFunc(GLenum* sfactor, GLenum* dfactor);

} // namespace GLStateCache
} // namespace engine
