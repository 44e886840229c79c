/*
 * Collects coloured shapes into three growing vertex arrays, one each for triangles, lines and
 * points, and draws each array with a single GL call. The shape methods only append vertices in
 * memory and mark the array dirty. When the node is visited, draw queues one command per non-empty
 * array; the command's callback later sets up program, opacity and blending and passes the array
 * to drawBuffer, which uploads it if dirty. Shapes stay from frame to frame until clear is called.
 * init must succeed first, because it allocates the arrays and creates the GL buffers.
 */
#include "engine/scene/DrawNode.h"

#include "engine/foundation/Configuration.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Distance in bytes between vertices; the three arrays share one layout, so this also sizes the
// uploads and bounds their growth.
constexpr GLsizei kStride = static_cast<GLsizei>(sizeof(V2F_C4B_T2F));

// Unit normal of an edge: the vector turned a quarter, then scaled to length 1, so that
// multiplying by a radius or width gives a distance.
Vec2 normalizedPerp(const Vec2& v) {
    return v.getPerp().getNormalized();
}

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Tex2F& texCoord) {
    return V2F_C4B_T2F{position, color, texCoord};
}

Tex2F tex(const Vec2& v) {
    return Tex2F(v.x, v.y);
}

// The triangle and line program reads the node's opacity from "u_alpha".
void setAlpha(GLProgram* program, uint8_t displayedOpacity) {
    // A program without the uniform is left alone. Opacity bytes map to 0..1, so 51 becomes 0.2.
    // The callers make the program current first, since GL writes uniforms to the program in use.
    if (const Uniform* alpha = program->getUniform("u_alpha")) {
        program->setUniformLocationWith1f(alpha->location, static_cast<float>(displayedOpacity) / 255.0f);
    }
}

} // namespace

DrawNode* DrawNode::create(float defaultLineWidth) {
    auto* node = new (std::nothrow) DrawNode(defaultLineWidth);
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

DrawNode::DrawNode(float defaultLineWidth)
    : _lineWidth(defaultLineWidth), _defaultLineWidth(defaultLineWidth) {
    // The commands are the node's own: their callbacks never change, only
    // the transform and flags stored by draw.
    _customCommand.command.drawCallback = [this]() {
        onDraw(_customCommand.transform, _customCommand.flags);
    };
    _customCommandGLPoint.command.drawCallback = [this]() {
        onDrawGLPoint(_customCommandGLPoint.transform, _customCommandGLPoint.flags);
    };
    _customCommandGLLine.command.drawCallback = [this]() {
        onDrawGLLine(_customCommandGLLine.transform, _customCommandGLLine.flags);
    };
}

// Frees the vertex arrays and GL objects. The zero checks matter because create also deletes a
// node whose init failed before any buffer was generated.
DrawNode::~DrawNode() {
    for (Buffer* buffer : {&_triangles, &_lines, &_points}) {
        std::free(buffer->vertices);
        buffer->vertices = nullptr;
        if (buffer->vbo) {
            glDeleteBuffers(1, &buffer->vbo);
            buffer->vbo = 0;
        }
    }
    if (_useVAO) {
        // Unbinds first, so none of the arrays about to be deleted is still the current one.
        GLStateCache::bindVAO(0);
        for (Buffer* buffer : {&_triangles, &_lines, &_points}) {
            if (buffer->vao) {
                glext::deleteVertexArrays(1, &buffer->vao);
                buffer->vao = 0;
            }
        }
    }
}

// Makes room for n more vertices after count, without changing count. On false the buffer is
// untouched and still usable, and the shape methods then drop the whole shape rather than write
// part of it.
bool DrawNode::ensureCapacity(Buffer& buffer, int64_t n) {
    if (n < 0) {
        return false;
    }
    const int64_t needed = static_cast<int64_t>(buffer.count) + n;
    if (needed <= buffer.capacity) {
        return true;
    }
    // At least doubles, so repeated small appends seldom reallocate, and adds n in full when that
    // is larger. From 512, a request for 18 that does not fit gives 1024, while one for 2000 gives
    // 2512; as count never exceeds the old capacity, either is enough.
    const int64_t capacity = static_cast<int64_t>(buffer.capacity) + std::max<int64_t>(buffer.capacity, n);
    // Keeps the size in bytes, not just the vertex count, within int range; the sums are 64-bit so
    // they cannot wrap before this test.
    if (capacity > INT_MAX / kStride) {
        return false;
    }
    // realloc leaves the old block valid when it fails, so the result is stored only after the
    // null check. On success the block may have moved, which is why callers compute their write
    // pointer after reserving.
    void* grown = std::realloc(buffer.vertices, static_cast<size_t>(capacity) * sizeof(V2F_C4B_T2F));
    if (!grown) {
        return false;
    }
    buffer.vertices = static_cast<V2F_C4B_T2F*>(grown);
    buffer.capacity = static_cast<int32_t>(capacity);
    return true;
}

bool DrawNode::init() {
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
    if (GLProgram* program = getGLProgram()) {
        // Looked up once, because the vertex array objects built below record this location.
        _texCoordLocation = program->getAttribLocation("a_texcoord");
    }

    // Must come before setupBuffer, which sizes each GL buffer from the capacity reserved here.
    if (!ensureCapacity(512) || !ensureCapacityGLPoint(64) || !ensureCapacityGLLine(256)) {
        return false;
    }

    _useVAO = Configuration::getInstance()->supportsShareableVAO() && glext::hasVertexArrayObjects();
    setupBuffer(_triangles, _texCoordLocation);
    setupBuffer(_lines, _texCoordLocation);
    setupBuffer(_points, GLProgram::VERTEX_ATTRIB_TEX_COORD);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    _triangles.dirty = _points.dirty = _lines.dirty = true;
    return true;
}

// Describes the vertex layout to GL. The pointers are offsets into whichever array buffer is
// bound, so the right one must be bound before the call. Colour bytes are normalised, so 255
// reaches the shader as 1.0; a negative texture coordinate location means the program has no such
// attribute, and it is skipped.
void DrawNode::setAttributePointers(GLint texCoordLocation) {
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, colors)));
    if (texCoordLocation >= 0) {
        glVertexAttribPointer(static_cast<GLuint>(texCoordLocation), 2, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, texCoords)));
    }
}

// Creates the GL buffer and, where supported, a vertex array object that remembers the enabled
// attributes and their source buffer. Later uploads refill the same buffer name, so this recorded
// state stays valid even after the array has grown.
void DrawNode::setupBuffer(Buffer& buffer, GLint texCoordLocation) {
    if (_useVAO) {
        glext::genVertexArrays(1, &buffer.vao);
        GLStateCache::bindVAO(buffer.vao);
    }
    glGenBuffers(1, &buffer.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kStride) * buffer.capacity, buffer.vertices,
                 GL_STREAM_DRAW);
    if (_useVAO) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        if (texCoordLocation >= 0) {
            glEnableVertexAttribArray(static_cast<GLuint>(texCoordLocation));
        }
        setAttributePointers(texCoordLocation);
        GLStateCache::bindVAO(0);
    }
}

void DrawNode::drawBuffer(Buffer& buffer, GLint texCoordLocation, GLenum mode) {
    // Uploads the full capacity, not just the used part, so the GL buffer always matches the
    // array's size; glDrawArrays below reads only the first count vertices. An unchanged drawing
    // skips the upload.
    if (buffer.dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kStride) * buffer.capacity, buffer.vertices,
                     GL_STREAM_DRAW);
        buffer.dirty = false;
    }
    if (_useVAO) {
        GLStateCache::bindVAO(buffer.vao);
    } else {
        // Without vertex array objects the attributes are set up again on each draw. The mask has
        // one bit per location, so location 2 adds the value 4; the range check keeps the shift
        // within the tracked attributes.
        uint32_t attributes =
            GLStateCache::VERTEX_ATTRIB_FLAG_POSITION | GLStateCache::VERTEX_ATTRIB_FLAG_COLOR;
        if (texCoordLocation >= 0 && texCoordLocation < GLStateCache::kMaxVertexAttribs) {
            attributes |= 1u << texCoordLocation;
        }
        GLStateCache::enableVertexAttribs(attributes);
        // Bound again because the upload above, which also binds it, is skipped for a clean
        // buffer.
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        setAttributePointers(texCoordLocation);
    }
    glDrawArrays(mode, 0, buffer.count);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_useVAO) {
        GLStateCache::bindVAO(0);
    }
    Renderer* renderer = services().renderer;
    renderer->addDrawCalls(1);
    renderer->addDrawnVertices(static_cast<size_t>(buffer.count));
}

// Queues up to three commands, in the order triangles, points, lines; nothing reaches GL here. The
// vertices are read when the callback runs, so shapes appended to a queued array before then are
// drawn as well.
void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    const std::pair<const Buffer*, DrawPass*> passes[] = {
        {&_triangles, &_customCommand}, {&_points, &_customCommandGLPoint}, {&_lines, &_customCommandGLLine}};
    for (const auto& pass : passes) {
        if (pass.first->count == 0) {
            continue;
        }
        DrawPass& drawPass = *pass.second;
        drawPass.command.init(_globalZOrder, transform, flags);
        // Copied into the node because the callback runs after this call has returned.
        drawPass.transform = transform;
        drawPass.flags = flags;
        renderer->addCommand(&drawPass.command);
    }
}

// Draws the triangles with the node's own program state, so replacing that state affects filled
// shapes, while lines and points go through useBuiltInProgram.
void DrawNode::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    GLProgramState* state = getGLProgramState();
    if (!state || !state->getGLProgram()) {
        return;
    }
    state->apply(transform);
    setAlpha(state->getGLProgram(), _displayedOpacity);
    GLStateCache::setBlendFunc(_blendFunc.src, _blendFunc.dst);
    drawBuffer(_triangles, _texCoordLocation, GL_TRIANGLES);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t /*flags*/) {
    if (useBuiltInProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, transform)) {
        // The width is applied at draw time, so one value holds for all lines in the array,
        // whatever it was when each was added.
        glLineWidth(_lineWidth);
        drawBuffer(_lines, _texCoordLocation, GL_LINES);
    }
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t /*flags*/) {
    if (useBuiltInProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, transform)) {
        drawBuffer(_points, GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_POINTS);
    }
}

// Makes a cached program current and sets its matrices, opacity and blending. False means the
// cache has no such program, and the caller then draws nothing.
bool DrawNode::useBuiltInProgram(const char* key, const Mat4& transform) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
    if (!program) {
        return false;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    setAlpha(program, _displayedOpacity);
    GLStateCache::setBlendFunc(_blendFunc.src, _blendFunc.dst);
    return true;
}

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color) {
    if (!ensureCapacityGLPoint(1)) {
        return;
    }
    // The point size travels in the first texture coordinate, as points have no texture to look up
    // and each may have its own size.
    _points.vertices[_points.count++] = vertex(position, Color4B(color), Tex2F(pointSize, 0.0f));
    _points.dirty = true;
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    if (!ensureCapacityGLLine(2)) {
        return;
    }
    const Color4B c(color);
    V2F_C4B_T2F* out = _lines.vertices + _lines.count;
    out[0] = vertex(from, c, Tex2F());
    out[1] = vertex(to, c, Tex2F());
    _lines.count += 2;
    _lines.dirty = true;
}

void DrawNode::drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon,
                        const Color4F& color) {
    if (!points || numberOfPoints == 0) {
        return;
    }
    // Each line takes its own pair of vertices, so inner points are stored twice. Four points give
    // 3 lines and 6 vertices when open, 4 lines and 8 vertices when closed. A single open point
    // gives no line and returns below.
    const int64_t pairs = closePolygon ? int64_t(numberOfPoints) : int64_t(numberOfPoints) - 1;
    if (pairs == 0 || !ensureCapacityGLLine(2 * pairs)) {
        return;
    }
    const Color4B c(color);
    V2F_C4B_T2F* out = _lines.vertices + _lines.count;
    for (unsigned int i = 0; i + 1 < numberOfPoints; ++i) {
        *out++ = vertex(points[i], c, Tex2F());
        *out++ = vertex(points[i + 1], c, Tex2F());
    }
    if (closePolygon) {
        *out++ = vertex(points[numberOfPoints - 1], c, Tex2F());
        *out++ = vertex(points[0], c, Tex2F());
    }
    _lines.count += static_cast<int32_t>(2 * pairs);
    _lines.dirty = true;
}

// Builds a thick line from three quads of two triangles each: a body and a square cap of length
// radius at either end, 18 vertices in all.
void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (!ensureCapacity(18)) {
        return;
    }
    const Vec2& a = from;
    const Vec2& b = to;
    const Vec2 n = normalizedPerp(b - a);
    // Two quarter turns reverse a vector, so t points from b back towards a; subtracting tw moves
    // beyond b and adding it moves beyond a. With a = (0,0), b = (10,0) and radius 2, v0 and v1
    // lie at x = 12, v6 and v7 at x = -2, and all eight corners at y = 2 or -2.
    const Vec2 t = n.getPerp();
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    const Vec2 v0 = b - (nw + tw);
    const Vec2 v1 = b + (nw - tw);
    const Vec2 v2 = b - nw;
    const Vec2 v3 = b + nw;
    const Vec2 v4 = a - nw;
    const Vec2 v5 = a + nw;
    const Vec2 v6 = a - (nw - tw);
    const Vec2 v7 = a + (nw + tw);

    const Color4B c(color);
    // The texture coordinate carries the offset from the segment in units of radius. Its length is
    // 0 on the centre line, 1 at distance radius and about 1.41 at the cap corners, so the shader
    // can tell the rounded outline from the square geometry. Keep each corner's coordinate in step
    // with its position.
    const V2F_C4B_T2F triangles[18] = {
        // End cap beyond b.
        vertex(v0, c, tex(-(n + t))),
        vertex(v1, c, tex(n - t)),
        vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),
        vertex(v1, c, tex(n - t)),
        vertex(v2, c, tex(-n)),
        // Body.
        vertex(v3, c, tex(n)),
        vertex(v4, c, tex(-n)),
        vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),
        vertex(v4, c, tex(-n)),
        vertex(v5, c, tex(n)),
        // End cap beyond a.
        vertex(v6, c, tex(t - n)),
        vertex(v4, c, tex(-n)),
        vertex(v5, c, tex(n)),
        vertex(v6, c, tex(t - n)),
        vertex(v7, c, tex(n + t)),
        vertex(v5, c, tex(n)),
    };
    std::copy(std::begin(triangles), std::end(triangles), _triangles.vertices + _triangles.count);
    _triangles.count += 18;
    _triangles.dirty = true;
}

// Appends a filled polygon and, if asked for, a border. The fill is a fan from verts[0], which
// covers the shape correctly when it is convex.
void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (!verts || count <= 0) {
        return;
    }
    const bool fill = count >= 3;
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f && count >= 2;
    const int64_t fillTriangles = fill ? int64_t(count) - 2 : 0;
    const int64_t borderTriangles = outline ? 2 * int64_t(count) : 0;
    // The exact number of vertices written below, reserved up front. A bordered square has 2 fill
    // and 8 border triangles, so 30 vertices; without a border it has 6. Any change to the loops
    // must change this count too.
    const int64_t vertexCount = 3 * (fillTriangles + borderTriangles);
    if (vertexCount == 0 || !ensureCapacity(vertexCount)) {
        return;
    }

    V2F_C4B_T2F* out = _triangles.vertices + _triangles.count;
    const Color4B fillBytes(fillColor);
    for (int i = 0; i < fillTriangles; ++i) {
        *out++ = vertex(verts[0], fillBytes, Tex2F());
        *out++ = vertex(verts[i + 1], fillBytes, Tex2F());
        *out++ = vertex(verts[i + 2], fillBytes, Tex2F());
    }

    if (outline) {
        struct Extrude {
            Vec2 offset;
            Vec2 normal;
        };
        // Corner offsets are worked out in a first pass because each border quad needs those of
        // both its ends.
        std::vector<Extrude> extrude(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const Vec2& v0 = verts[(i - 1 + count) % count];
            const Vec2& v1 = verts[i];
            const Vec2& v2 = verts[(i + 1) % count];
            const Vec2 n1 = normalizedPerp(v1 - v0);
            const Vec2 n2 = normalizedPerp(v2 - v1);
            // A corner that turns straight back has no mitre: it gets none
            // rather than an infinite one.
            const float denominator = n1.dot(n2) + 1.0f;
            // The mitre is scaled so that it reaches exactly 1 along both edge normals. For
            // normals (1,0) and (0,1) the dot product is 0 and the offset (1,1); for a straight
            // joint it is 2n / 2 = n. This keeps the border's width even around corners.
            const Vec2 offset = denominator != 0.0f ? (n1 + n2) * (1.0f / denominator) : Vec2();
            extrude[static_cast<size_t>(i)] = {offset, n2};
        }

        const Color4B borderBytes(borderColor);
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const Vec2& v0 = verts[i];
            const Vec2& v1 = verts[j];
            const Vec2 n0 = extrude[static_cast<size_t>(i)].normal;
            const Vec2 offset0 = extrude[static_cast<size_t>(i)].offset;
            const Vec2 offset1 = extrude[static_cast<size_t>(j)].offset;
            // The border extends borderWidth to each side of the edge, so it is twice that wide in
            // total and its inner half overlaps the fill. It is appended after the fill and so
            // drawn over it.
            const Vec2 inner0 = v0 - offset0 * borderWidth;
            const Vec2 inner1 = v1 - offset1 * borderWidth;
            const Vec2 outer0 = v0 + offset0 * borderWidth;
            const Vec2 outer1 = v1 + offset1 * borderWidth;

            *out++ = vertex(inner0, borderBytes, tex(-n0));
            *out++ = vertex(inner1, borderBytes, tex(-n0));
            *out++ = vertex(outer1, borderBytes, tex(n0));

            *out++ = vertex(inner0, borderBytes, tex(-n0));
            *out++ = vertex(outer0, borderBytes, tex(n0));
            *out++ = vertex(outer1, borderBytes, tex(n0));
        }
    }

    _triangles.count += static_cast<int32_t>(vertexCount);
    _triangles.dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // Corners go round the rectangle in order, as the fan needs; a zero border width leaves just
    // the two fill triangles.
    const Vec2 vertices[] = {origin, Vec2(destination.x, origin.y), destination,
                             Vec2(origin.x, destination.y)};
    drawPolygon(vertices, 4, color, 0.0f, Color4F());
}

// Forgets the shapes but keeps the allocated memory for the next ones. Empty arrays are then
// skipped by draw, and the line width returns to the one given at construction.
void DrawNode::clear() {
    _triangles.count = _points.count = _lines.count = 0;
    _triangles.dirty = _points.dirty = _lines.dirty = true;
    _lineWidth = _defaultLineWidth;
}

} // namespace engine
