#pragma once

#include "engine/foundation/Types.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/Node.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

// A node that accumulates simple vector geometry in its own coordinates:
// filled polygons and rectangles, thick segments with round ends (all drawn
// as triangles), hairlines and points. What is added stays until clear and is
// drawn every frame with one draw call per kind that holds something.
// Colours are stored as given and drawn with premultiplied-alpha blending;
// the node's displayed opacity scales them at draw time. Main thread only.
class DrawNode : public Node {
public:
    static constexpr float DEFAULT_LINE_WIDTH = 2.0f;

    // An autoreleased node whose lines are drawn defaultLineWidth wide until
    // setLineWidth changes it; clear restores that width.
    static DrawNode* create(float defaultLineWidth = DEFAULT_LINE_WIDTH);

    // One point of that size in pixels.
    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    // A hairline of the current line width.
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    // An outline through the points as hairlines, back to the first point
    // when closed. No points: nothing.
    void drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    // A segment `radius` wide to each side with round ends beyond both points.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // A convex polygon filled in fillColor (3 vertices or more) and, when the
    // border width and the border colour's alpha are both above zero, a
    // border reaching borderWidth to each side of every edge, mitred at the
    // corners (2 vertices or more).
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    // A filled rectangle between two opposite corners.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);

    // Empties the three buffers and restores the default line width; the
    // room already reserved is kept.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    // Width of the lines drawn from the next frame on.
    void setLineWidth(float lineWidth) { _lineWidth = lineWidth; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool init() override;

    // Run by the three render commands.
    virtual void onDraw(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLLine(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLPoint(const Mat4& transform, uint32_t flags);

protected:
    explicit DrawNode(float defaultLineWidth = DEFAULT_LINE_WIDTH);
    ~DrawNode() override;

    // One of the three vertex lists and its GL copy.
    struct Buffer {
        GLuint vao = 0;
        GLuint vbo = 0;
        int32_t capacity = 0;
        int32_t count = 0;
        V2F_C4B_T2F* vertices = nullptr;
        bool dirty = false;
    };

    // Makes room for n more vertices: the capacity grows by the larger of
    // itself and n. False, with the buffer unchanged, when the total would
    // not fit an int or the memory cannot be had.
    static bool ensureCapacity(Buffer& buffer, int64_t n);
    bool ensureCapacity(int64_t n) { return ensureCapacity(_triangles, n); }
    bool ensureCapacityGLPoint(int64_t n) { return ensureCapacity(_points, n); }
    bool ensureCapacityGLLine(int64_t n) { return ensureCapacity(_lines, n); }

    // The buffer's GL objects, sized for its capacity; the texture coordinate
    // goes to attribute texCoordLocation (skipped when negative).
    void setupBuffer(Buffer& buffer, GLint texCoordLocation);
    // Uploads the buffer when dirty, binds its vertex arrays and draws it.
    void drawBuffer(Buffer& buffer, GLint texCoordLocation, GLenum mode);
    void setAttributePointers(GLint texCoordLocation);
    // Makes the built-in program current for the transform, with the node's
    // opacity and blend function; false when there is no such program.
    bool useBuiltInProgram(const char* key, const Mat4& transform);

    Buffer _triangles;
    Buffer _points;
    Buffer _lines;
    bool _useVAO = false;
    GLint _texCoordLocation = -1;

    // A render command with the transform and flags its callback draws with.
    struct DrawPass {
        CustomCommand command;
        Mat4 transform;
        uint32_t flags = 0;
    };

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    DrawPass _customCommand;
    DrawPass _customCommandGLPoint;
    DrawPass _customCommandGLLine;

    float _lineWidth;
    float _defaultLineWidth;
};

} // namespace engine
