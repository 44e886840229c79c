#pragma once

#include "engine/foundation/Types.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Node.h"

namespace engine {

enum class LightType {
    DIRECTIONAL = 0,
    POINT = 1,
    SPOT = 2,
    AMBIENT = 3,
};

// Bits of a light's flag: a mesh is lit by the lights whose flag shares a
// bit with its light mask.
enum class LightFlag {
    LIGHT0 = 1,
    LIGHT1 = 1 << 1,
    LIGHT2 = 1 << 2,
    LIGHT3 = 1 << 3,
    LIGHT4 = 1 << 4,
    LIGHT5 = 1 << 5,
    LIGHT6 = 1 << 6,
    LIGHT7 = 1 << 7,
    LIGHT8 = 1 << 8,
    LIGHT9 = 1 << 9,
    LIGHT10 = 1 << 10,
    LIGHT11 = 1 << 11,
    LIGHT12 = 1 << 12,
    LIGHT13 = 1 << 13,
    LIGHT14 = 1 << 14,
    LIGHT15 = 1 << 15,
};

// A light for 3-D meshes: a node, so it has a position, a rotation and a
// colour (its node colour) like any other; its kind decides which matter.
// While it is inside a running scene it is listed in the scene's lights (not
// retained), which 3-D drawing reads every frame.
class BaseLight : public Node {
public:
    virtual LightType getLightType() const = 0;

    // A factor on the colour.
    void setIntensity(float intensity) { _intensity = intensity; }
    float getIntensity() const { return _intensity; }
    void setLightFlag(LightFlag flag) { _lightFlag = flag; }
    LightFlag getLightFlag() const { return _lightFlag; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // Turns the light so that its -Z axis points along the direction.
    void setRotationFromDirection(const Vec3& direction);

    // Joins the lights of the scene at the root of its tree, once.
    void onEnter() override;
    // Leaves them.
    void onExit() override;

protected:
    BaseLight() = default;

    float _intensity = 1.0f;
    LightFlag _lightFlag = LightFlag::LIGHT0;
    bool _enabled = true;
};

// Light from one direction, given by the light's rotation.
class DirectionLight : public BaseLight {
public:
    static DirectionLight* create(const Vec3& direction, const Color3B& color);

    LightType getLightType() const override { return LightType::DIRECTIONAL; }
    // The world-space -Z axis of the light, not normalised.
    Vec3 getDirectionInWorld() const;

protected:
    DirectionLight() = default;
};

// Light from a point, fading to nothing at its range.
class PointLight : public BaseLight {
public:
    static PointLight* create(const Vec3& position, const Color3B& color, float range);

    LightType getLightType() const override { return LightType::POINT; }
    float getRange() const { return _range; }

protected:
    PointLight() = default;

    float _range = 0.0f;
};

// A cone of light from a point: full inside the inner angle, none outside
// the outer one (angles in radians).
class SpotLight : public BaseLight {
public:
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range);

    LightType getLightType() const override { return LightType::SPOT; }
    Vec3 getDirectionInWorld() const;
    float getRange() const { return _range; }
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

protected:
    SpotLight() = default;

    float _range = 0.0f;
    float _innerAngle = 0.0f;
    float _cosInnerAngle = 1.0f;
    float _outerAngle = 0.0f;
    float _cosOuterAngle = 1.0f;
};

// Light from everywhere: only its colour counts.
class AmbientLight : public BaseLight {
public:
    static AmbientLight* create(const Color3B& color);

    LightType getLightType() const override { return LightType::AMBIENT; }

protected:
    AmbientLight() = default;
};

} // namespace engine
