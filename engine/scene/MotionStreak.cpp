/*
 * Draws a fading ribbon behind a moving point. The position setters only record where the head is;
 * update then ages the stored points, drops dead ones, adds the head when it has moved far enough
 * and extends the triangle strip. Draw queues a command that sends the strip to GL. The per-point
 * arrays run in parallel, oldest point first: one life value, one centre, two edge vertices, two
 * texture coordinates and eight colour bytes. Initialisation must succeed before update, since it
 * allocates these arrays.
 */
#include "engine/scene/MotionStreak.h"

#include "engine/renderer/EngineServices.h"
#include "engine/math/PolylineStroke.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"

#include <cstdlib>
#include <new>

namespace engine {

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path) {
    auto* streak = new (std::nothrow) MotionStreak();
    if (streak && streak->initWithFade(fade, minSeg, stroke, color, path)) {
        streak->autorelease();
        return streak;
    }
    delete streak;
    return nullptr;
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   Texture2D* texture) {
    auto* streak = new (std::nothrow) MotionStreak();
    if (streak && streak->initWithFade(fade, minSeg, stroke, color, texture)) {
        streak->autorelease();
        return streak;
    }
    delete streak;
    return nullptr;
}

// Set once, since the callback reads the transform and flags from members that draw refreshes.
MotionStreak::MotionStreak() {
    _customCommand.drawCallback = [this]() { onDraw(_drawTransform, _drawFlags); };
}

MotionStreak::~MotionStreak() {
    if (_texture) {
        _texture->release();
    }
    std::free(_pointState);
    std::free(_pointVertexes);
    std::free(_vertices);
    std::free(_colorPointer);
    std::free(_texCoords);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path) {
    Texture2D* texture = services().textureCache->addImage(path);
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                Texture2D* texture) {
    // Calls the base version on purpose: the override would record a starting position. The node
    // itself stays at zero, so the recorded points serve directly as coordinates in its space.
    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    setIgnoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec2::ZERO;
    _fastMode = true;

    // A minimum of -1 selects a fifth of the stroke width. The value is stored squared to be
    // compared with squared distances: stroke 10 gives a segment of 2, stored as 4.
    const float segment = minSeg == -1.0f ? stroke / 5.0f : minSeg;
    _minSeg = segment * segment;
    _stroke = stroke;
    _fadeDelta = 1.0f / fade;

    // One fade time of frames plus two. The frame rate is taken in single
    // precision (59.999996 at 1/60 s), so half a second holds 31 points.
    const float framesPerSecond = 1.0f / services().animationInterval;
    const double points = static_cast<double>(fade) * static_cast<double>(framesPerSecond) + 2.0;
    // Written as a negated range so that NaN is refused as well. The upper bound also refuses
    // infinity, from an interval of zero, and keeps the cast and the allocation sizes in range.
    if (!(points >= 2.0 && points < 1e6)) {
        return false;
    }
    _maxPoints = static_cast<unsigned int>(points);
    _nuPoints = 0;
    _previousNuPoints = 0;

    // Allows a second initialisation: the old arrays go before new ones of another size replace
    // them, and the counts reset above keep stale points from being read.
    std::free(_pointState);
    std::free(_pointVertexes);
    std::free(_vertices);
    std::free(_colorPointer);
    std::free(_texCoords);
    _pointState = static_cast<float*>(std::malloc(sizeof(float) * _maxPoints));
    _pointVertexes = static_cast<Vec2*>(std::malloc(sizeof(Vec2) * _maxPoints));
    _vertices = static_cast<Vec2*>(std::malloc(sizeof(Vec2) * _maxPoints * 2));
    _texCoords = static_cast<Tex2F*>(std::malloc(sizeof(Tex2F) * _maxPoints * 2));
    _colorPointer = static_cast<unsigned char*>(std::malloc(sizeof(unsigned char) * _maxPoints * 8));
    if (!_pointState || !_pointVertexes || !_vertices || !_texCoords || !_colorPointer) {
        return false;
    }

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, texture));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

void MotionStreak::setPosition(const Vec2& position) {
    setPosition(position.x, position.y);
}

// The first call to a position setter is what lets update start recording. The node is not moved;
// only the head is.
void MotionStreak::setPosition(float x, float y) {
    _startingPositionInitialized = true;
    _positionR.set(x, y);
}

void MotionStreak::setPositionX(float x) {
    _startingPositionInitialized = true;
    _positionR.x = x;
}

void MotionStreak::setPositionY(float y) {
    _startingPositionInitialized = true;
    _positionR.y = y;
}

const Vec2& MotionStreak::getPosition() const {
    return _positionR;
}

void MotionStreak::getPosition(float* x, float* y) const {
    *x = _positionR.x;
    *y = _positionR.y;
}

float MotionStreak::getPositionX() const {
    return _positionR.x;
}

float MotionStreak::getPositionY() const {
    return _positionR.y;
}

Vec3 MotionStreak::getPosition3D() const {
    return Vec3(_positionR.x, _positionR.y, getPositionZ());
}

uint8_t MotionStreak::getOpacity() const {
    return 0;
}

// Opacity is not taken from the node: alpha comes from each point's remaining life, so the setter
// ignores its value and the getter reports 0.
void MotionStreak::setOpacity(uint8_t /*opacity*/) {}

void MotionStreak::setOpacityModifyRGB(bool /*value*/) {}

bool MotionStreak::isOpacityModifyRGB() const {
    return false;
}

// The streak holds one reference to its texture, which the destructor gives back.
void MotionStreak::setTexture(Texture2D* texture) {
    replaceRetained(_texture, texture);
}

void MotionStreak::update(float delta) {
    // Without this, a trail would begin at the origin before the owner had placed the streak.
    if (!_startingPositionInitialized) {
        return;
    }

    // Fade every point; close the gaps that dead ones leave.
    delta *= _fadeDelta;
    unsigned int mov = 0;
    for (unsigned int i = 0; i < _nuPoints; ++i) {
        // Life runs from 1 to 0 over the fade time. With a fade of 2 seconds, a step of 0.5
        // seconds takes away 0.25.
        _pointState[i] -= delta;
        if (_pointState[i] <= 0.0f) {
            ++mov;
            continue;
        }
        // Survivors slide down by the number of dead points met so far: with points 0 and 1 dead,
        // point 2 moves to slot 0. Going upwards, a slot is read before anything is written over
        // it, and the age order is kept.
        const unsigned int newIdx = i - mov;
        if (mov > 0) {
            _pointState[newIdx] = _pointState[i];
            _pointVertexes[newIdx] = _pointVertexes[i];
            _vertices[newIdx * 2] = _vertices[i * 2];
            _vertices[newIdx * 2 + 1] = _vertices[i * 2 + 1];
            unsigned char* to = _colorPointer + newIdx * 8;
            const unsigned char* from = _colorPointer + i * 8;
            // Bytes 3 and 7 are the alphas, left out because they are rewritten from the remaining
            // life just below; a life of 0.75 gives 191.
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[4] = from[4];
            to[5] = from[5];
            to[6] = from[6];
        }
        const auto alpha = static_cast<unsigned char>(_pointState[newIdx] * 255.0f);
        _colorPointer[newIdx * 8 + 3] = alpha;
        _colorPointer[newIdx * 8 + 7] = alpha;
    }
    _nuPoints -= mov;

    // Append the head when it has moved far enough.
    bool appendNewPoint = true;
    // A full set of arrays takes no more points until some fade away; appending would write past
    // their end.
    if (_nuPoints >= _maxPoints) {
        appendNewPoint = false;
    } else if (_nuPoints > 0) {
        // The head must be a segment from the newest point and about 1.41 segments from the one
        // before it, as the squared limit is doubled. With a segment of 2, that means distances of
        // 2 and about 2.83. When no points are left, the head is added wherever it is.
        const bool nearNewest = _pointVertexes[_nuPoints - 1].distanceSquared(_positionR) < _minSeg;
        const bool nearSecond =
            _nuPoints > 1 && _pointVertexes[_nuPoints - 2].distanceSquared(_positionR) < _minSeg * 2.0f;
        appendNewPoint = !nearNewest && !nearSecond;
    }

    if (appendNewPoint) {
        _pointVertexes[_nuPoints] = _positionR;
        _pointState[_nuPoints] = 1.0f;

        const unsigned int offset = _nuPoints * 8;
        const Color3B& color = getDisplayedColor();
        for (unsigned int v = 0; v < 2; ++v) {
            _colorPointer[offset + v * 4 + 0] = color.r;
            _colorPointer[offset + v * 4 + 1] = color.g;
            _colorPointer[offset + v * 4 + 2] = color.b;
            _colorPointer[offset + v * 4 + 3] = 255;
        }

        if (_fastMode) {
            // Only the new point's vertices; the second point also makes the first's.
            if (_nuPoints > 1) {
                // The count has not been raised yet, so it is the index of the new point. A lone
                // first point gets no edges, having no direction, and draw skips it.
                engVertexLineToPolygon(_pointVertexes, _stroke, _vertices, _nuPoints, 1);
            } else if (_nuPoints == 1) {
                engVertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, 2);
            }
        }
        ++_nuPoints;
    }

    if (!_fastMode) {
        // Rebuilds every edge pair on each update, whereas fast mode leaves the earlier pairs as
        // they were.
        engVertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, _nuPoints);
    }

    // Texture coordinates depend on index and count alone, so they are redone just when the count
    // changes; one point dying as another is added needs no work. Four points get 0, 0.25, 0.5 and
    // 0.75 from the oldest on.
    if (_nuPoints > 0 && _previousNuPoints != _nuPoints) {
        const float texDelta = 1.0f / static_cast<float>(_nuPoints);
        for (unsigned int i = 0; i < _nuPoints; ++i) {
            _texCoords[i * 2] = Tex2F(0.0f, texDelta * static_cast<float>(i));
            _texCoords[i * 2 + 1] = Tex2F(1.0f, texDelta * static_cast<float>(i));
        }
        _previousNuPoints = _nuPoints;
    }
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A strip needs at least two points, which give four vertices.
    if (_nuPoints <= 1 || !_texture) {
        return;
    }
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    _drawFlags = flags;
    renderer->addCommand(&_customCommand);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    GLProgramState* state = getGLProgramState();
    if (!state || !state->getGLProgram()) {
        return;
    }
    GLProgram* program = state->getGLProgram();
    program->use();
    program->setUniformsForBuiltins(transform);

    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GLStateCache::setBlendFunc(_blendFunc.src, _blendFunc.dst);
    GLStateCache::bindTextureWithAlpha(_texture);

    // Client-side arrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoords);
    // GL_TRUE scales the colour bytes to the range 0 to 1.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, _colorPointer);
    // Two vertices per point: three points give six vertices and four triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(_nuPoints * 2));

    Renderer* renderer = services().renderer;
    renderer->addDrawCalls(1);
    renderer->addDrawnVertices(_nuPoints * 2);
}

} // namespace engine
