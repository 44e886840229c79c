/*
 * Draws polylines immediately from the caller's memory with one cached shader program, which the
 * first drawPoly call looks up and retains, later calls reuse and free releases.
 */
#include "engine/scene/DrawPrimitives.h"

#include "engine/renderer/EngineServices.h"
#include "engine/foundation/Types.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

namespace engine {
namespace DrawPrimitives {

namespace {

GLProgram* s_program = nullptr;
GLint s_colorLocation = -1;
const Color4F s_color(1.0f, 1.0f, 1.0f, 1.0f);
bool s_initialized = false;

void lazyInit() {
    if (s_initialized) {
        return;
    }
    s_program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (s_program) {
        s_program->retain();
        s_colorLocation = s_program->getUniformLocation("u_color");
    }
    // Set even when the lookup found no program: drawPoly then returns without drawing, and the
    // cache is not asked again until free resets the flag.
    s_initialized = true;
}

} // namespace

void drawPoly(const Vec2* points, unsigned int count, bool closed) {
    lazyInit();
    if (!s_program || !points || count == 0) {
        return;
    }
    s_program->use();
    s_program->setUniformsForBuiltins();
    s_program->setUniformLocationWith4fv(s_colorLocation, &s_color.r, 1);

    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION);
    // Stride 0 tells GL that the x, y float pairs are tightly packed. The array is read during the
    // draw call below, so it need not outlive this function.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(closed ? GL_LINE_LOOP : GL_LINE_STRIP, 0, static_cast<GLsizei>(count));

    Renderer* renderer = startedEngineServices().renderer;
    // This draw bypasses the render queue, so its statistics are added by hand.
    renderer->addDrawCalls(1);
    renderer->addDrawnVertices(count);
}

void free() {
    if (s_program) {
        s_program->release();
        s_program = nullptr;
    }
    s_colorLocation = -1;
    s_initialized = false;
}

} // namespace DrawPrimitives
} // namespace engine
