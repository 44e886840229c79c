#pragma once

#include "engine/events/EventKeyboard.h"
#include "engine/foundation/Types.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Acceleration;
class Event;
class EventListener;
class Touch;

// A node covering the window that can listen to touches, keys and the
// accelerometer for itself, handing each event to an overridable handler.
// Its position is its lower-left corner; rotation and scale turn about its centre.
class Layer : public Node {
public:
    // How touches reach the handlers: all changed touches in one call, or one by one.
    enum class TouchMode : int32_t { ALL_AT_ONCE = 0, ONE_BY_ONE = 1 };

    // A new autoreleased layer of the window's size, or null when init fails.
    static Layer* create();

    ~Layer() override;
    std::string getDescription() const override;
    bool init() override;

    // Older handler names kept for subclasses that still override them; they do nothing.
    virtual bool legacyTouchBegan(Touch* touch, Event* event);
    virtual void legacyTouchMoved(Touch* touch, Event* event);
    virtual void legacyTouchEnded(Touch* touch, Event* event);
    virtual void legacyTouchCancelled(Touch* touch, Event* event);
    virtual void legacyTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // One-by-one handlers; the layer claims every touch by default.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // All-at-once handlers.
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void legacyDidAccelerate(Acceleration* acceleration);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);
    virtual void legacyRegisterWithTouchDispatcher();

    // Changing the mode or the swallow flag while touch is enabled rebuilds the listener.
    virtual void setTouchMode(TouchMode mode);
    virtual TouchMode getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    // Reaches the device only while the accelerometer is on and the layer runs.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void legacyKeyPressed(EventKeyboard::KeyCode keyCode);
    virtual void legacyKeyReleased(EventKeyboard::KeyCode keyCode);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    virtual void legacyKeyBackClicked();
    virtual void legacyKeyMenuClicked();

    bool isTouchEnabled() const { return _touchEnabled; }
    // Registers (or removes) this layer's touch listener with scene-graph priority.
    void setTouchEnabled(bool enabled);

    // The registered listeners (owned by the event dispatcher), or null.
    EventListener* getTouchListener() const { return _touchListener; }
    EventListener* getKeyboardListener() const { return _keyboardListener; }
    EventListener* getAccelerationListener() const { return _accelerationListener; }

protected:
    Layer();

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    EventListener* _touchListener = nullptr;
    EventListener* _keyboardListener = nullptr;
    EventListener* _accelerationListener = nullptr;
    TouchMode _touchMode = TouchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

// A layer drawing a blended solid rectangle of its content size.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the window.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    ~LayerColor() override;
    std::string getDescription() const override;
    bool init() override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    BlendFunc getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    // The colour over the window's size.
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    // Corners in the order lower-left, lower-right, upper-left, upper-right.
    const Vec2* getSquareVertices() const { return _squareVertices; }
    const Color4F* getSquareColors() const { return _squareColors; }
    // The corners in model-view space as of the last draw.
    const Vec3* getTransformedVertices() const { return _noMVPVertices; }

protected:
    LayerColor();

    void updateColor() override;
    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    // What the queued command draws with: a callback that captured them would
    // not fit std::function's inline buffer and allocate on every frame.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
    Vec3 _noMVPVertices[4];
};

// A colour layer whose corners run from a start colour (the node's colour)
// to an end colour along a direction vector.
class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black, downwards.
    static LayerGradient* create();

    ~LayerGradient() override;
    std::string getDescription() const override;
    bool init() override;

    // The start colour's alpha and the end colour's alpha become the two
    // ends' opacities; the layer itself starts fully opaque.
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);
    using LayerColor::initWithColor;

    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const { return _realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    uint8_t getStartOpacity() const { return _startOpacity; }
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }
    // With compression the pure start and end colours reach the corners.
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    LayerGradient();

    void updateColor() override;

    Color3B _endColor = Color3B::BLACK;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector{0.0f, -1.0f};
    bool _compressedInterpolation = true;
};

} // namespace engine
