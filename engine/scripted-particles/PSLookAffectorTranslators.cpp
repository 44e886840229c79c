/*
 * Turns parsed script nodes into setter calls on six kinds of affector. Each translator fetches
 * the affector that belongs to the node, wraps a property node in a Property that validates it and
 * reads its values, and compares the keyword with the ones it knows. The first match hands the
 * value to a setter through a lambda, and the helper's result is returned at once. Nested blocks
 * come in through translateChildObject, where attributeBlock plays the same part. The translators
 * add no fields of their own, so what they read ends up in the affector.
 */
#include "engine/scripted-particles/PSLookAffectorTranslators.h"

#include "engine/scripted-particles/PSAffectorTranslator.h"
#include "engine/scripted-particles/PSColourScaleAffectors.h"
#include "engine/scripted-particles/PSTextureRotationAffectors.h"

namespace engine {

using affector_keywords::affectorOf;
using affector_keywords::attributeBlock;
using affector_keywords::Property;

// Each time-colour line makes its own addColor call, so a gradient is built from several lines. A
// missing affector, an invalid property, a wrong number of values and an unknown keyword all
// return false, and the caller cannot tell them apart.
bool PSColorAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* colour = affectorOf<PSColorAffector>(node);
    const Property property(compiler, node);
    if (colour == nullptr || !property.valid()) {
        return false;
    }
    if (property.isOneOf({TOKEN_TIME_COLOUR, TOKEN_COLOUR_AFF_TIME_COLOUR})) {
        // The count must be checked before the loop below, which writes values[i] for every atom
        // and has no bound of its own; a sixth atom would land outside the array.
        if (!passValidatePropertyNumberOfValuesRange(compiler, property.node(), property.node()->name, 4, 5)) {
            return false;
        }
        // Time, red, green, blue and alpha in place; a value that is no
        // number leaves its own slot at 0, and alpha is 0 when it is missing.
        float values[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        const auto& atoms = property.node()->values;
        for (size_t i = 0; i < atoms.size(); ++i) {
            float value = 0.0f;
            if (getFloat(atoms[i], &value)) {
                values[i] = value;
            }
        }
        // The line's order is time first, then colour: 0.25 1 0.5 0 1 gives time 0.25 and the
        // colour (1, 0.5, 0, 1).
        colour->addColor(values[0], Vec4(values[1], values[2], values[3], values[4]));
        return true;
    }
    if (property.is(TOKEN_COLOUR_OPERATION)) {
        // The table pairs each accepted word with the enum value that the lambda receives as a
        // plain int. A new operation needs an entry here as well as in the affector.
        return property.word({{TOKEN_MULTIPLY, PSColorAffector::CAO_MULTIPLY}, {TOKEN_SET, PSColorAffector::CAO_SET}},
                             [&](int operation) { colour->setColorOperation(operation); });
    }
    return false;
}

// Handles the scales written as plain properties; the same four can also arrive as nested blocks,
// which translateChildObject handles. A new scale keyword has to be added in both places to work
// in both forms.
bool PSScaleAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* scale = affectorOf<PSScaleAffector>(node);
    const Property property(compiler, node);
    if (scale == nullptr || !property.valid()) {
        return false;
    }
    if (property.is(TOKEN_XYZ_SCALE)) {
        // The lambda captures the local pointer by reference, as do the others here, so it is
        // valid only while this call runs and must not be stored for later use.
        return property.fixedAttribute([&](PSDynamicAttribute* value) { scale->setDynScaleXYZ(value); });
    }
    if (property.is(TOKEN_X_SCALE)) {
        return property.fixedAttribute([&](PSDynamicAttribute* value) { scale->setDynScaleX(value); });
    }
    if (property.is(TOKEN_Y_SCALE)) {
        return property.fixedAttribute([&](PSDynamicAttribute* value) { scale->setDynScaleY(value); });
    }
    if (property.is(TOKEN_Z_SCALE)) {
        return property.fixedAttribute([&](PSDynamicAttribute* value) { scale->setDynScaleZ(value); });
    }
    if (property.is(TOKEN_SINCE_START_SYSTEM)) {
        return property.boolean([&](bool sinceStart) { scale->setSinceStartSystem(sinceStart); });
    }
    return false;
}

// There is no Property here because the node is a block, not a keyword with values. The affector
// is checked first since the lambdas below use it without a test.
bool PSScaleAffectorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* scale = affectorOf<PSScaleAffector>(node);
    if (scale == nullptr) {
        return false;
    }
    // The || chain stops at the first attributeBlock that returns true, so one block sets one
    // scale at most. A block refused by all four gives false.
    return attributeBlock(compiler, node, {TOKEN_XYZ_SCALE}, [&](PSDynamicAttribute* a) { scale->setDynScaleXYZ(a); }) ||
           attributeBlock(compiler, node, {TOKEN_X_SCALE}, [&](PSDynamicAttribute* a) { scale->setDynScaleX(a); }) ||
           attributeBlock(compiler, node, {TOKEN_Y_SCALE}, [&](PSDynamicAttribute* a) { scale->setDynScaleY(a); }) ||
           attributeBlock(compiler, node, {TOKEN_Z_SCALE}, [&](PSDynamicAttribute* a) { scale->setDynScaleZ(a); });
}

bool PSScaleVelocityAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* scale = affectorOf<PSScaleVelocityAffector>(node);
    const Property property(compiler, node);
    if (scale == nullptr || !property.valid()) {
        return false;
    }
    // The velocity scale is the one value here that also has a block form; the two flags below are
    // accepted as properties only.
    if (property.is(TOKEN_VELOCITY_SCALE)) {
        return property.fixedAttribute([&](PSDynamicAttribute* value) { scale->setDynScaleVelocity(value); });
    }
    if (property.is(TOKEN_SINCE_START_SYSTEM)) {
        return property.boolean([&](bool sinceStart) { scale->setSinceStartSystem(sinceStart); });
    }
    if (property.is(TOKEN_STOP_AT_FLIP)) {
        return property.boolean([&](bool stop) { scale->setStopAtFlip(stop); });
    }
    return false;
}

bool PSScaleVelocityAffectorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* scale = affectorOf<PSScaleVelocityAffector>(node);
    // The && keeps attributeBlock, and with it the lambda that uses scale, from running without an
    // affector.
    return scale != nullptr && attributeBlock(compiler, node, {TOKEN_VELOCITY_SCALE},
                                              [&](PSDynamicAttribute* a) { scale->setDynScaleVelocity(a); });
}

bool PSTextureAnimatorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* animator = affectorOf<PSTextureAnimator>(node);
    const Property property(compiler, node);
    if (animator == nullptr || !property.valid()) {
        return false;
    }
    // Two keywords lead to the same setter, here and in the other isOneOf tests. If a script uses
    // both, the setter is called twice, in the order the nodes are translated.
    if (property.isOneOf({TOKEN_TIME_STEP, TOKEN_TIME_STEP_ANIMATION})) {
        return property.real([&](float step) { animator->setAnimationTimeStep(step); });
    }
    if (property.isOneOf({TOKEN_TEXTURE_COORDS_START, TOKEN_START_TEXTURE_COORDS_RANGE_322})) {
        // Texture coordinate indices are 16 bits wide in the affector, so just the low 16 bits of
        // the number are kept: 65535 stays as it is, while 65537 becomes 1. The end index below is
        // cut the same way.
        return property.unsignedValue(
            [&](unsigned int start) { animator->setTextureCoordsStart(static_cast<uint16_t>(start & 0xFFFFu)); });
    }
    if (property.isOneOf({TOKEN_TEXTURE_COORDS_END, TOKEN_END_TEXTURE_COORDS_RANGE_323})) {
        return property.unsignedValue(
            [&](unsigned int end) { animator->setTextureCoordsEnd(static_cast<uint16_t>(end & 0xFFFFu)); });
    }
    if (property.is(TOKEN_TEXTURE_ANIMATION_TYPE)) {
        // A word outside this table never reaches the setter with a value of its own, so the
        // affector's type can only be set to one of these three.
        return property.word({{TOKEN_LOOP, PSTextureAnimator::TAT_LOOP},
                              {TOKEN_UP_DOWN, PSTextureAnimator::TAT_UP_DOWN},
                              {TOKEN_RANDOM, PSTextureAnimator::TAT_RANDOM}},
                             [&](int type) { animator->setTextureAnimationType(type); });
    }
    if (property.is(TOKEN_TEXTURE_START_RANDOM)) {
        return property.boolean([&](bool random) { animator->setTextureStartRandom(random); });
    }
    return false;
}

bool PSTextureRotatorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* rotator = affectorOf<PSTextureRotator>(node);
    const Property property(compiler, node);
    if (rotator == nullptr || !property.valid()) {
        return false;
    }
    // The affector's own token is listed beside a general one that the geometry rotator accepts
    // too. The keyword alone therefore doesn't tell which rotator is meant; the affector found for
    // the node does.
    if (property.isOneOf({TOKEN_TEX_ROT_USE_OWN_ROTATION, TOKEN_USE_OWN_ROTATION})) {
        return property.boolean([&](bool useOwn) { rotator->setUseOwnRotationSpeed(useOwn); });
    }
    if (property.isOneOf({TOKEN_TEX_ROT_SPEED, TOKEN_ROTATION_SPEED})) {
        return property.fixedAttribute([&](PSDynamicAttribute* speed) { rotator->setRotationSpeed(speed); });
    }
    if (property.isOneOf({TOKEN_TEX_ROT_ROTATION, TOKEN_ROTATION})) {
        return property.fixedAttribute([&](PSDynamicAttribute* rotation) { rotator->setRotation(rotation); });
    }
    return false;
}

bool PSTextureRotatorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* rotator = affectorOf<PSTextureRotator>(node);
    if (rotator == nullptr) {
        return false;
    }
    // Both spellings taken for the property form are repeated here, so that a script can swap a
    // plain value for a block without changing the keyword. Keep the two lists in step.
    return attributeBlock(compiler, node, {TOKEN_TEX_ROT_SPEED, TOKEN_ROTATION_SPEED},
                          [&](PSDynamicAttribute* speed) { rotator->setRotationSpeed(speed); }) ||
           attributeBlock(compiler, node, {TOKEN_TEX_ROT_ROTATION, TOKEN_ROTATION},
                          [&](PSDynamicAttribute* rotation) { rotator->setRotation(rotation); });
}

bool PSGeometryRotatorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* rotator = affectorOf<PSGeometryRotator>(node);
    const Property property(compiler, node);
    if (rotator == nullptr || !property.valid()) {
        return false;
    }
    if (property.isOneOf({TOKEN_GEOM_ROT_USE_OWN_ROTATION, TOKEN_USE_OWN_ROTATION})) {
        return property.boolean([&](bool useOwn) { rotator->setUseOwnRotationSpeed(useOwn); });
    }
    if (property.isOneOf({TOKEN_GEOM_ROT_ROTATION_SPEED, TOKEN_ROTATION_SPEED})) {
        return property.fixedAttribute([&](PSDynamicAttribute* speed) { rotator->setRotationSpeed(speed); });
    }
    if (property.isOneOf({TOKEN_GEOM_ROT_AXIS, TOKEN_ROTATION_AXIS})) {
        // The axis is three numbers rather than a dynamic attribute, so it has no counterpart in
        // translateChildObject.
        return property.vector3([&](const Vec3& axis) { rotator->setRotationAxis(axis); });
    }
    return false;
}

bool PSGeometryRotatorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* rotator = affectorOf<PSGeometryRotator>(node);
    // Speed is the sole block this rotator takes; unlike the texture rotator it has no rotation
    // attribute to fill.
    return rotator != nullptr && attributeBlock(compiler, node, {TOKEN_GEOM_ROT_ROTATION_SPEED, TOKEN_ROTATION_SPEED},
                                                [&](PSDynamicAttribute* speed) { rotator->setRotationSpeed(speed); });
}

} // namespace engine
