/*
 * Turns the collider keywords of a particle script into setter calls on the collider that the
 * script node belongs to. A translateChildProperty call looks up the collider, wraps the node in a
 * Property, matches its keyword, then lets the Property read the value and hand it to a lambda
 * that calls the setter. Plane, box and sphere try their own keywords first and pass what is left
 * to the shared collider keywords; the inter-particle collider ends with false instead. No state
 * is kept between calls, so the order of keywords does not matter to the translators.
 */
#include "engine/scripted-particles/PSColliderTranslators.h"

#include "engine/scripted-particles/PSAffectorTranslator.h"
#include "engine/scripted-particles/PSColliders.h"

namespace engine {

using affector_keywords::affectorOf;
using affector_keywords::Property;

namespace {

// The shape translators derive from PSScriptTranslator, not from PSBaseColliderTranslator, so the
// shared keywords are reached through a temporary. That costs nothing in state: the base method
// finds the collider and the property again from the same node, and its false result becomes the
// caller's.
bool sharedColliderProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSBaseColliderTranslator base;
    return base.translateChildProperty(compiler, node);
}

} // namespace

bool PSBaseColliderTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* collider = affectorOf<PSBaseCollider>(node);
    const Property property(compiler, node);
    // Without a collider or a valid property nothing has been set yet, and false reports the node
    // as not translated. The lambdas below use the pointer unchecked, so this test has to stay
    // ahead of them.
    if (collider == nullptr || !property.valid()) {
        return false;
    }
    if (property.isOneOf({TOKEN_FRICTION, TOKEN_COLLISION_FRICTION})) {
        return property.real([&](float friction) { collider->setFriction(friction); });
    }
    if (property.isOneOf({TOKEN_BOUNCYNESS, TOKEN_COLLISION_BOUNCYNESS})) {
        return property.real([&](float bouncyness) { collider->setBouncyness(bouncyness); });
    }
    if (property.isOneOf({TOKEN_INTERSECTION, TOKEN_COLLISION_INTERSECTION})) {
        // The word table carries plain ints, so the setter needs a cast back. It stays within the
        // enum because the table's values come from that same enum; a new word must do likewise.
        return property.word({{TOKEN_POINT_245, PSBaseCollider::IT_POINT}, {TOKEN_BOX, PSBaseCollider::IT_BOX}},
                             [&](int type) {
                                 collider->setIntersectionType(static_cast<PSBaseCollider::IntersectionType>(type));
                             });
    }
    if (property.is(TOKEN_COLLISION_TYPE)) {
        // "none" is not among the words: a script cannot switch the response off.
        return property.word({{TOKEN_BOUNCE, PSBaseCollider::CT_BOUNCE}, {TOKEN_FLOW, PSBaseCollider::CT_FLOW}},
                             [&](int type) {
                                 collider->setCollisionType(static_cast<PSBaseCollider::CollisionType>(type));
                             });
    }
    return false;
}

bool PSPlaneColliderTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* plane = affectorOf<PSPlaneCollider>(node);
    const Property property(compiler, node);
    if (plane == nullptr || !property.valid()) {
        return false;
    }
    if (property.isOneOf({TOKEN_NORMAL, TOKEN_PLANE_COLLIDER_NORMAL})) {
        // setNormal does more than store the vector: it also rebuilds the plane through the
        // collider's derived position.
        return property.vector3([&](const Vec3& normal) { plane->setNormal(normal); });
    }
    return sharedColliderProperty(compiler, node);
}

bool PSBoxColliderTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* box = affectorOf<PSBoxCollider>(node);
    const Property property(compiler, node);
    if (box == nullptr || !property.valid()) {
        return false;
    }
    if (property.isOneOf({TOKEN_BOX_WIDTH, TOKEN_BOX_COLLIDER_WIDTH})) {
        // The sizes are stored unscaled. PSBoxCollider::preUpdateAffector multiplies them by the
        // affector scale, so scaling them here would count it twice.
        return property.real([&](float width) { box->setWidth(width); });
    }
    if (property.isOneOf({TOKEN_BOX_HEIGHT, TOKEN_BOX_COLLIDER_HEIGHT})) {
        return property.real([&](float height) { box->setHeight(height); });
    }
    if (property.isOneOf({TOKEN_BOX_DEPTH, TOKEN_BOX_COLLIDER_DEPTH})) {
        return property.real([&](float depth) { box->setDepth(depth); });
    }
    if (property.is(TOKEN_INNER_COLLISION)) {
        // True keeps particles in: leaving the box is then the collision. False makes entering it
        // the collision.
        return property.boolean([&](bool inner) { box->setInnerCollision(inner); });
    }
    return sharedColliderProperty(compiler, node);
}

bool PSSphereColliderTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* sphere = affectorOf<PSSphereCollider>(node);
    const Property property(compiler, node);
    if (sphere == nullptr || !property.valid()) {
        return false;
    }
    if (property.isOneOf({TOKEN_RADIUS, TOKEN_SPHERE_COLLIDER_RADIUS})) {
        return property.real([&](float radius) { sphere->setRadius(radius); });
    }
    if (property.is(TOKEN_INNER_COLLISION)) {
        return property.boolean([&](bool inner) { sphere->setInnerCollision(inner); });
    }
    // Reached only when no sphere keyword matched, since a matched keyword returns its own result
    // at once.
    return sharedColliderProperty(compiler, node);
}

bool PSInterParticleColliderTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* collider = affectorOf<PSParticle3DInterParticleCollider>(node);
    const Property property(compiler, node);
    if (collider == nullptr || !property.valid()) {
        return false;
    }
    if (property.isOneOf({TOKEN_ADJUSTMENT, TOKEN_IP_ADJUSTMENT})) {
        return property.real([&](float adjustment) { collider->setAdjustment(adjustment); });
    }
    if (property.isOneOf({TOKEN_COLLISION_RESPONSE, TOKEN_IP_COLLISION_RESPONSE})) {
        return property.word(
            {{TOKEN_AVERAGE_VELOCITY, PSParticle3DInterParticleCollider::IPCR_AVERAGE_VELOCITY},
             {TOKEN_ANGLE_BASED_VELOCITY, PSParticle3DInterParticleCollider::IPCR_ANGLE_BASED_VELOCITY}},
            [&](int response) {
                collider->setInterParticleCollisionResponse(
                    static_cast<PSParticle3DInterParticleCollider::InterParticleCollisionResponse>(response));
            });
    }
    // There is no fallback to the shared keywords, so "friction" or "bouncyness" under this
    // collider ends here as not translated.
    return false;
}

} // namespace engine
