/*
 * Builds light nodes and lists them in their scene while they are in it. The create functions pass
 * a new object through finishLight, which initialises it before applying the settings and gives
 * null on failure. Aim is kept as a rotation, not a vector; the direction getters read it back
 * from the world transform, so a parent's rotation counts too.
 */
#include "engine/three-d/Light.h"

#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

// The -Z axis of the transform.
Vec3 negativeZAxis(const Mat4& transform) {
    // The axis keeps whatever scale the transform has; it is not normalised here.
    return Vec3(-transform.m[8], -transform.m[9], -transform.m[10]);
}

// The new light initialised, configured and autoreleased, or null.
template <class Light, class Configure> Light* finishLight(Light* light, Configure configure) {
    // Covers both a failed allocation and a failed init, since deleting null does nothing. The
    // direct delete is possible because autorelease has not been called yet.
    if (!light || !light->init()) {
        delete light;
        return nullptr;
    }
    configure(light);
    light->autorelease();
    return light;
}

} // namespace

void BaseLight::setRotationFromDirection(const Vec3& direction) {
    // 0 - v rather than -v: a zero component must stay +0, or atan2 of two
    // zeros turns half way round.
    const float toX = 0.0f - direction.x;
    const float toY = 0.0f - direction.y;
    const float toZ = 0.0f - direction.z;
    // Only ratios matter, so direction need not have unit length. For (0, 0, -1) both angles are
    // zero; for (-1, 0, 0) toX is 1 and toZ is 0, giving y = 90; for (0, -1, 0) x is -90 and y
    // stays 0.
    const float y = std::atan2(toX, toZ) * kRadiansToDegrees;
    const float x = -std::atan2(toY, std::sqrt(direction.x * direction.x + direction.z * direction.z)) *
                    kRadiansToDegrees;
    setRotation3D(Vec3(x, y, 0.0f));
}

void BaseLight::onEnter() {
    if (Scene* scene = getScene()) {
        auto& lights = scene->_lights;
        // The search keeps a light from being listed twice if it is already there.
        if (std::find(lights.begin(), lights.end(), this) == lights.end()) {
            lights.push_back(this);
        }
    }
    Node::onEnter();
}

void BaseLight::onExit() {
    // The scene is looked up before the base class handles the exit; with no scene there is no
    // list to remove from.
    if (Scene* scene = getScene()) {
        auto& lights = scene->_lights;
        const auto it = std::find(lights.begin(), lights.end(), this);
        if (it != lights.end()) {
            lights.erase(it);
        }
    }
    Node::onExit();
}

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color) {
    return finishLight(new (std::nothrow) DirectionLight(), [&](DirectionLight* light) {
        light->setRotationFromDirection(direction);
        light->setColor(color);
    });
}

Vec3 DirectionLight::getDirectionInWorld() const {
    return negativeZAxis(getNodeToWorldTransform());
}

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range) {
    return finishLight(new (std::nothrow) PointLight(), [&](PointLight* light) {
        light->setPosition3D(position);
        light->setColor(color);
        light->_range = range;
    });
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range) {
    return finishLight(new (std::nothrow) SpotLight(), [&](SpotLight* light) {
        light->setRotationFromDirection(direction);
        light->setPosition3D(position);
        light->setColor(color);
        light->_innerAngle = innerAngle;
        // Angles are in radians, as std::cos expects. Each cosine is stored beside its angle, so
        // code that changes one must update the other.
        light->_cosInnerAngle = std::cos(innerAngle);
        light->_outerAngle = outerAngle;
        light->_cosOuterAngle = std::cos(outerAngle);
        light->_range = range;
    });
}

Vec3 SpotLight::getDirectionInWorld() const {
    return negativeZAxis(getNodeToWorldTransform());
}

AmbientLight* AmbientLight::create(const Color3B& color) {
    return finishLight(new (std::nothrow) AmbientLight(),
                       [&](AmbientLight* light) { light->setColor(color); });
}

} // namespace engine
