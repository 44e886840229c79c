/*
 * Feeds script properties into the motion and flocking affectors. Each method fetches the affector
 * that belongs to the node, wraps the node in a Property and returns false when there is no
 * affector of its kind or the keyword is not its own. On a match a Property reader gets a lambda
 * that passes the value to the affector's setter, and the reader's result is returned unchanged.
 * The lambdas capture the local affector pointer by reference, so they must run before the method
 * returns.
 */
#include "engine/scripted-particles/PSMotionAffectorTranslators.h"

#include "engine/scripted-particles/PSAffectorTranslator.h"
#include "engine/scripted-particles/PSFlockingAffectors.h"
#include "engine/scripted-particles/PSMotionAffectors.h"

namespace engine {

using affector_keywords::affectorOf;
using affector_keywords::Property;

bool PSAlignAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* align = affectorOf<PSAlignAffector>(node);
    const Property property(compiler, node);
    if (align == nullptr || !property.isOneOf({TOKEN_ALIGN_AFF_RESIZE, TOKEN_RESIZE})) {
        return false;
    }
    return property.boolean([&](bool resize) { align->setResize(resize); });
}

bool PSPathFollowerTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* follower = affectorOf<PSPathFollower>(node);
    const Property property(compiler, node);
    if (follower == nullptr || !property.is(TOKEN_PATH_FOLLOWER_POINT)) {
        return false;
    }
    // Points pile up in the follower's spline, so repeating the keyword lengthens the path instead
    // of replacing a value, unlike the setters used by the other translators.
    return property.vector3([&](const Vec3& point) { follower->addPoint(point); });
}

bool PSParticleFollowerTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* follower = affectorOf<PSParticleFollower>(node);
    const Property property(compiler, node);
    if (follower == nullptr || !property.valid()) {
        return false;
    }
    // The two limits are stored without being compared. With a positive scale, a minimum at or
    // above the maximum leaves no distance at which the follower pulls a particle.
    if (property.isOneOf({TOKEN_FOLLOWER_MIN_DISTANCE, TOKEN_MIN_DISTANCE})) {
        return property.real([&](float distance) { follower->setMinDistance(distance); });
    }
    if (property.isOneOf({TOKEN_FOLLOWER_MAX_DISTANCE, TOKEN_MAX_DISTANCE})) {
        return property.real([&](float distance) { follower->setMaxDistance(distance); });
    }
    return false;
}

bool PSLineAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* line = affectorOf<PSLineAffector>(node);
    const Property property(compiler, node);
    if (line == nullptr || !property.valid()) {
        return false;
    }
    if (property.isOneOf({TOKEN_LINE_AFF_MAX_DEVIATION, TOKEN_MAX_DEVIATION})) {
        return property.real([&](float deviation) { line->setMaxDeviation(deviation); });
    }
    // The plain time step token is shared with the randomiser; the affector type found above
    // decides which setter receives it.
    if (property.isOneOf({TOKEN_LINE_AFF_TIME_STEP, TOKEN_TIME_STEP})) {
        return property.real([&](float step) { line->setTimeStep(step); });
    }
    if (property.isOneOf({TOKEN_LINE_AFF_END, TOKEN_END})) {
        return property.vector3([&](const Vec3& end) { line->setEnd(end); });
    }
    if (property.isOneOf({TOKEN_LINE_AFF_DRIFT, TOKEN_DRIFT})) {
        return property.real([&](float drift) { line->setDrift(drift); });
    }
    return false;
}

bool PSRandomiserTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* randomiser = affectorOf<PSRandomiser>(node);
    const Property property(compiler, node);
    if (randomiser == nullptr || !property.valid()) {
        return false;
    }
    // An axis whose keyword is absent keeps its default deviation of 0 and is not jittered.
    if (property.isOneOf({TOKEN_RAND_AFF_MAX_DEVIATION_X, TOKEN_MAX_DEVIATION_X})) {
        return property.real([&](float deviation) { randomiser->setMaxDeviationX(deviation); });
    }
    if (property.isOneOf({TOKEN_RAND_AFF_MAX_DEVIATION_Y, TOKEN_MAX_DEVIATION_Y})) {
        return property.real([&](float deviation) { randomiser->setMaxDeviationY(deviation); });
    }
    if (property.isOneOf({TOKEN_RAND_AFF_MAX_DEVIATION_Z, TOKEN_MAX_DEVIATION_Z})) {
        return property.real([&](float deviation) { randomiser->setMaxDeviationZ(deviation); });
    }
    // Setting the step also fills the gathered time, so with a step of 0.5 a first update of 0.02
    // already makes 0.52 and triggers a jitter.
    if (property.isOneOf({TOKEN_RAND_AFF_TIME_STEP, TOKEN_TIME_STEP})) {
        return property.real([&](float step) { randomiser->setTimeStep(step); });
    }
    if (property.isOneOf({TOKEN_RAND_AFF_DIRECTION, TOKEN_USE_DIRECTION})) {
        return property.boolean([&](bool direction) { randomiser->setRandomDirection(direction); });
    }
    return false;
}

bool PSVelocityMatchingAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* matching = affectorOf<PSVelocityMatchingAffector>(node);
    const Property property(compiler, node);
    if (matching == nullptr || !property.isOneOf({TOKEN_VELOCITY_MATCHING_RADIUS, TOKEN_RADIUS})) {
        return false;
    }
    return property.real([&](float radius) { matching->setRadius(radius); });
}

bool PSCollisionAvoidanceAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler,
                                                                     PSAbstractNode* node) {
    auto* avoidance = affectorOf<PSCollisionAvoidanceAffector>(node);
    const Property property(compiler, node);
    // Just the avoidance keyword counts here: the plain radius token that velocity matching
    // accepts ends in false.
    if (avoidance == nullptr || !property.is(TOKEN_AVOIDANCE_RADIUS)) {
        return false;
    }
    return property.real([&](float radius) { avoidance->setRadius(radius); });
}

} // namespace engine
