#pragma once

#include <GLES2/gl2.h>

namespace engine {

// The OES entry points the engine uses beyond core OpenGL ES 2, looked up
// through the platform on first use. Each call does nothing (or returns 0 / null) when
// the driver does not offer the entry point; callers check the extension in
// the configuration first.
namespace glext {

bool hasVertexArrayObjects();
void genVertexArrays(GLsizei n, GLuint* arrays);
void bindVertexArray(GLuint array);
void deleteVertexArrays(GLsizei n, const GLuint* arrays);
// Whether drawing code records its set-ups in vertex array objects: the
// configuration reports the extension and the driver has its entry points.
bool vertexArraysInUse();

bool hasMapBuffer();
void* mapBuffer(GLenum target, GLenum access);
GLboolean unmapBuffer(GLenum target);

} // namespace glext
} // namespace engine
