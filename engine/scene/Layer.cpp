/*
 * Implements a window-sized node that listens for input, and two drawn variants of it. The base
 * holds one listener pointer per kind of input; enabling a kind builds a listener whose callbacks
 * call the layer's virtual handlers, and disabling it removes that listener. The colour layer adds
 * four corners and four corner colours: a size change rewrites the corners, a colour change
 * rewrites the colours, and a draw transforms the corners on the CPU before a queued command hands
 * both arrays to GL. The gradient replaces just the colour step, so that each corner gets its own
 * mix. The init functions must run before drawing, which the create functions see to.
 */
#include "engine/scene/Layer.h"

#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerAcceleration.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <new>

namespace engine {

namespace {

// Needs the engine services to be started. The size is read at the moment of the call, so a layer
// keeps the size it was initialised with until its content size is set again.
Size windowSize() {
    return startedEngineServices().winSize;
}

} // namespace

// ---------------------------------------------------------------------------
// Layer

Layer::Layer() {
    // With the anchor at the centre, the position would otherwise place the centre; ignoring the
    // anchor keeps the position at the lower-left corner.
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() = default;

Layer* Layer::create() {
    // A failed allocation gives null instead of throwing, and deleting null below is harmless.
    // Autorelease comes after init has succeeded, so a layer that failed can still be deleted
    // directly without being released a second time.
    Layer* layer = new (std::nothrow) Layer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

std::string Layer::getDescription() const {
    return StringUtils::format("<Layer | Tag = %d>", _tag);
}

bool Layer::init() {
    // A virtual call: in a colour layer it reaches the override that also moves the corners, so
    // those follow the window size from here on.
    setContentSize(windowSize());
    return true;
}

// The listeners built further down call the handlers whose names start with "on", so an override
// of a legacy name is not reached through them.
bool Layer::legacyTouchBegan(Touch*, Event*) {
    return false;
}
void Layer::legacyTouchMoved(Touch*, Event*) {}
void Layer::legacyTouchEnded(Touch*, Event*) {}
void Layer::legacyTouchCancelled(Touch*, Event*) {}
void Layer::legacyTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesCancelled(const std::vector<Touch*>&, Event*) {}

// Returning true claims the touch. A subclass that wants just some touches overrides this and
// returns false for the rest.
bool Layer::onTouchBegan(Touch*, Event*) {
    return true;
}
void Layer::onTouchMoved(Touch*, Event*) {}
void Layer::onTouchEnded(Touch*, Event*) {}
void Layer::onTouchCancelled(Touch*, Event*) {}
void Layer::onTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}

void Layer::legacyDidAccelerate(Acceleration*) {}
void Layer::onAcceleration(Acceleration*, Event*) {}
void Layer::legacyRegisterWithTouchDispatcher() {}

void Layer::legacyKeyPressed(EventKeyboard::KeyCode) {}
void Layer::legacyKeyReleased(EventKeyboard::KeyCode) {}
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}
void Layer::onKeyReleased(EventKeyboard::KeyCode, Event*) {}
void Layer::legacyKeyBackClicked() {}
void Layer::legacyKeyMenuClicked() {}

// Does nothing when the flag already has the wanted value. Otherwise it drops the listener, or
// builds one that matches the current touch mode and swallow flag. Both are read at this moment,
// so a later change to either needs a new listener.
void Layer::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) {
        return;
    }
    _touchEnabled = enabled;
    if (!enabled) {
        if (_eventDispatcher && _touchListener) {
            _eventDispatcher->removeEventListener(_touchListener);
        }
        // Must be cleared along with the removal: a pointer left here would make the next enable
        // return early without registering anything, and the getter would hand out a removed
        // listener.
        _touchListener = nullptr;
        return;
    }
    if (_touchListener) {
        return;
    }

    EventListener* listener = nullptr;
    if (_touchMode == TouchMode::ONE_BY_ONE) {
        auto* oneByOne = EventListenerTouchOneByOne::create();
        if (!oneByOne) {
            return;
        }
        // The swallow flag is applied in this mode alone; the all-at-once listener below is built
        // without it.
        oneByOne->setSwallowTouches(_swallowsTouches);
        // Through this, so that the overrides of subclasses are the ones called.
        oneByOne->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        oneByOne->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        oneByOne->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        oneByOne->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        listener = oneByOne;
    } else {
        auto* allAtOnce = EventListenerTouchAllAtOnce::create();
        if (!allAtOnce) {
            return;
        }
        allAtOnce->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        allAtOnce->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        allAtOnce->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        allAtOnce->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        listener = allAtOnce;
    }
    if (_eventDispatcher) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    }
    _touchListener = listener;
}

// The mode decides which listener class is built, so an existing listener cannot be switched over.
void Layer::setTouchMode(TouchMode mode) {
    if (_touchMode == mode) {
        return;
    }
    _touchMode = mode;
    if (_touchEnabled) {
        // Off and then on, because setTouchEnabled(true) by itself would return at once while the
        // flag is already true. When touch is disabled, the stored mode simply waits for the next
        // enable.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// Rebuilds in either mode, though the flag has an effect on one-by-one listeners only. In
// all-at-once mode the value is kept and takes effect once the mode changes.
void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) {
        return;
    }
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setKeyboardEnabled(bool enabled) {
    if (_keyboardEnabled == enabled) {
        return;
    }
    _keyboardEnabled = enabled;
    // Any earlier listener goes first, whichever way the flag changes, so that enabling cannot
    // leave two of them reporting the same key.
    if (_eventDispatcher && _keyboardListener) {
        _eventDispatcher->removeEventListener(_keyboardListener);
    }
    _keyboardListener = nullptr;
    if (!enabled) {
        return;
    }
    auto* listener = EventListenerKeyboard::create();
    if (!listener) {
        return;
    }
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) { onKeyPressed(key, event); };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
    if (_eventDispatcher) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    }
    _keyboardListener = listener;
}

// Keypad and keyboard share one flag and one listener, so turning the keypad off also stops the
// keyboard handlers.
void Layer::setKeypadEnabled(bool enabled) {
    setKeyboardEnabled(enabled);
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) {
        return;
    }
    _accelerometerEnabled = enabled;
    // Switches the device itself through the services, not just this layer's listener. The setting
    // is therefore shared: a layer that turns it off does so for other users of those services
    // too.
    startedEngineServices().setAccelerometerEnabled(enabled);
    if (_eventDispatcher && _accelerationListener) {
        _eventDispatcher->removeEventListener(_accelerationListener);
    }
    _accelerationListener = nullptr;
    if (!enabled) {
        return;
    }
    auto* listener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
    if (!listener) {
        return;
    }
    if (_eventDispatcher) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    }
    _accelerationListener = listener;
}

// The interval is not stored. A value given while the accelerometer is off or the layer is not
// running is dropped, and must be given again later.
void Layer::setAccelerometerInterval(double interval) {
    if (_accelerometerEnabled && _running) {
        startedEngineServices().setAccelerometerInterval(static_cast<float>(interval));
    }
}

// ---------------------------------------------------------------------------
// LayerColor

LayerColor::LayerColor() = default;

LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create() {
    LayerColor* layer = new (std::nothrow) LayerColor();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color) {
    LayerColor* layer = new (std::nothrow) LayerColor();
    if (layer && layer->initWithColor(color)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    LayerColor* layer = new (std::nothrow) LayerColor();
    if (layer && layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

std::string LayerColor::getDescription() const {
    return StringUtils::format("<LayerColor | Tag = %d>", _tag);
}

// With zero alpha and the blend function set during initialisation, nothing shows until a colour
// and an opacity are set.
bool LayerColor::init() {
    const Size size = windowSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size size = windowSize();
    return initWithColor(color, size.width, size.height);
}

// The other initialisers end here. Layer::init first sizes the node to the window, then the
// requested size replaces that. Colour and opacity are written straight into the fields, so
// updateColor has to be called by hand to fill the corner colours.
bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    Layer::init();
    // The corner colours are not multiplied by their alpha, which this blend function expects. It
    // overwrites the field's default, so a blend function chosen before initialisation is lost.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    for (Vec2& corner : _squareVertices) {
        corner = Vec2(0.0f, 0.0f);
    }
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

// Corner 0 is left alone because it stays at the origin. A size of 200 by 100 gives (0,0),
// (200,0), (0,100) and (200,100).
void LayerColor::setContentSize(const Size& size) {
    _squareVertices[1].x = size.width;
    _squareVertices[1].y = 0.0f;
    _squareVertices[2].x = 0.0f;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

// Takes the displayed colour and opacity, not the real ones, and scales bytes to the range 0 to 1;
// 51 becomes 0.2. Whoever changes those fields directly must call this, or the old colours are
// drawn.
void LayerColor::updateColor() {
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors) {
        corner = color;
    }
}

// Queues the command and saves what it will need in members. The command is a member as well and
// is queued by address, so the layer must outlive the rendering of the frame.
void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    _drawFlags = flags;
    _customCommand.drawCallback = [this]() { onDraw(_drawTransform, _drawFlags); };
    renderer->addCommand(&_customCommand);

    for (int i = 0; i < 4; ++i) {
        Vec4 corner(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        _modelViewTransform.transformVector(&corner);
        // The array passes three floats per corner, so a w other than 1, as perspective gives, has
        // to be divided out here. An affine transform leaves w at 1 and the division changes
        // nothing.
        _noMVPVertices[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t) {
    if (!_glProgramState || !_glProgramState->getGLProgram()) {
        // No program to draw with (its built-in shader is missing): draw nothing.
        return;
    }
    GLProgram* program = _glProgramState->getGLProgram();
    program->use();
    program->setUniformsForBuiltins(transform);

    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION |
                                      GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);
    // Client-side arrays follow.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // With no buffer bound, these pointers are plain memory addresses that GL reads during the
    // draw call, so both member arrays must stay valid until then.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    GLStateCache::setBlendFunc(_blendFunc.src, _blendFunc.dst);
    // The strip forms triangles from corners 0, 1, 2 and 1, 2, 3, which cover the rectangle only
    // in the order lower-left, lower-right, upper-left, upper-right.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (Renderer* renderer = startedEngineServices().renderer) {
        renderer->addDrawCalls(1);
        renderer->addDrawnVertices(4);
    }
}

// ---------------------------------------------------------------------------
// LayerGradient

namespace {

constexpr float kSqrt2 = 1.4142135f;
constexpr float kTwoSqrt2 = 2.828427f;

} // namespace

LayerGradient::LayerGradient() = default;

LayerGradient::~LayerGradient() = default;

LayerGradient* LayerGradient::create() {
    LayerGradient* layer = new (std::nothrow) LayerGradient();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

std::string LayerGradient::getDescription() const {
    return StringUtils::format("<LayerGradient | Tag = %d>", _tag);
}

bool LayerGradient::init() {
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255), Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    // The gradient's fields first: the colour layer's initialiser calls updateColor.
    _endColor.r = end.r;
    _endColor.g = end.g;
    _endColor.b = end.b;
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    // The start alpha is already held in _startOpacity, so full opacity goes to the base. Passing
    // the alpha on would count it twice: 128 would end near 0.25 instead of 0.5.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

// The start colour is the node's own colour and has no separate field here, unlike the end colour,
// which needs its own refresh.
void LayerGradient::setStartColor(const Color3B& color) {
    setColor(color);
}

void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector) {
    _alongVector = vector;
    updateColor();
}

// Fills the corners with the solid colour first, then mixes start and end by each corner's place
// along the vector. Just the direction matters, as the length is divided out. A zero vector has no
// direction, so the solid colour stays.
void LayerGradient::updateColor() {
    LayerColor::updateColor();

    const float h = _alongVector.length();
    if (h == 0.0f) {
        return;
    }
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // Stretches the unit vector until |x| + |y| equals the square root of 2, which makes the
        // weights below reach exactly 0 and 1. For (0, -1) the scale is 1.414; unscaled, the
        // weights would run from about 0.146 to 0.854.
        const float scale = kSqrt2 / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * scale, u.y * scale);
    }

    const float opacity = _displayedOpacity / 255.0f;
    const Color4F s(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    opacity * _startOpacity / 255.0f);
    const Color4F e(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                    opacity * _endOpacity / 255.0f);

    // Weight 1 is pure start colour and 0 pure end colour. For the vector (0, -1), scaled to (0,
    // -1.414), both lower corners get 0 and both upper corners get 1, so the start colour is at
    // the top.
    const float t[4] = {
        (kSqrt2 + u.x + u.y) / kTwoSqrt2, // lower-left
        (kSqrt2 - u.x + u.y) / kTwoSqrt2, // lower-right
        (kSqrt2 + u.x - u.y) / kTwoSqrt2, // upper-left
        (kSqrt2 - u.x - u.y) / kTwoSqrt2, // upper-right
    };
    for (int i = 0; i < 4; ++i) {
        _squareColors[i] = Color4F(e.r + (s.r - e.r) * t[i], e.g + (s.g - e.g) * t[i],
                                   e.b + (s.b - e.b) * t[i], e.a + (s.a - e.a) * t[i]);
    }
}

} // namespace engine
