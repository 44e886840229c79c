// The test program's own glDrawElements: the engine's calls resolve to it,
// and it forwards to the GL library's after noting the state of the draw
// for the DrawRecorder that is alive, if any.

#include "tests/engine/renderer/MeshTestSupport.h"

#include <GLES2/gl2ext.h>
#include <dlfcn.h>

namespace engine {
namespace meshtest {
namespace {

DrawRecorder* s_recorder = nullptr;

GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace

DrawRecorder::DrawRecorder() {
    s_recorder = this;
}

DrawRecorder::~DrawRecorder() {
    if (s_recorder == this) {
        s_recorder = nullptr;
    }
}

} // namespace meshtest
} // namespace engine

extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    using Real = void (*)(GLenum, GLsizei, GLenum, const void*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glDrawElements"));
    using namespace engine::meshtest;
    if (s_recorder) {
        s_recorder->record({mode, count, integer(GL_VERTEX_ARRAY_BINDING_OES),
                            integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), integer(GL_DEPTH_FUNC),
                            glIsEnabled(GL_CULL_FACE) == GL_TRUE});
    }
    real(mode, count, type, indices);
}
