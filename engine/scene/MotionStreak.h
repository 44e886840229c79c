#pragma once

#include "engine/foundation/Types.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

#include <string>

namespace engine {

// A fading ribbon behind a moving point. Setting the streak's position moves
// only its head: the node itself stays at its parent's origin. Every frame
// the head may add a point; each point fades from opaque to transparent over
// the fade time and is then dropped; the points are drawn as a textured
// triangle strip of the stroke's width. A streak without a texture draws
// nothing. Its arrays are sized once for one fade time of frames, so a
// running streak never allocates.
class MotionStreak : public Node, public TextureProtocol {
public:
    // fade: seconds a point lives; minSeg: the least distance between points
    // (-1: a fifth of the stroke); stroke: the ribbon's width.
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path);
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                Texture2D* texture);

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    // The head point, in the parent's space.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionX(float x) override;
    void setPositionY(float y) override;
    const Vec2& getPosition() const override;
    void getPosition(float* x, float* y) const override;
    float getPositionX() const override;
    float getPositionY() const override;
    Vec3 getPosition3D() const override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void update(float delta) override;

    // The points' age sets their opacity: the node's own is always 0 and
    // cannot be set.
    uint8_t getOpacity() const override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    BlendFunc getBlendFunc() const override { return _blendFunc; }

protected:
    MotionStreak();
    ~MotionStreak() override;

    void onDraw(const Mat4& transform, uint32_t flags);

    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vec2 _positionR;

    float _stroke = 0.0f;
    float _fadeDelta = 0.0f;
    // Squared.
    float _minSeg = 0.0f;

    unsigned int _maxPoints = 0;
    unsigned int _nuPoints = 0;
    unsigned int _previousNuPoints = 0;

    // The points oldest first, their remaining life (1 down to 0), the two
    // strip vertices, colours (8 bytes) and texture coordinates of each.
    Vec2* _pointVertexes = nullptr;
    float* _pointState = nullptr;
    Vec2* _vertices = nullptr;
    unsigned char* _colorPointer = nullptr;
    Tex2F* _texCoords = nullptr;

    CustomCommand _customCommand;
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

} // namespace engine
