/*
 * Turns parsed script nodes into setter calls on force, vortex, jet and force-field affectors. A
 * property goes through the same path in the translators that read values themselves: fetch the
 * affector for the node, wrap the node in a Property, match its keyword and hand the value to a
 * setter through a callback. A false result tells the caller that the node was not taken. Vortex
 * and jet also accept their attribute as a nested block, while the force field stores its values
 * without generating anything.
 */
#include "engine/scripted-particles/PSForceAffectorTranslators.h"

#include "engine/foundation/Log.h"
#include "engine/scripted-particles/PSAffectorTranslator.h"
#include "engine/scripted-particles/PSForceAffectors.h"
#include "engine/scripted-particles/PSForceFieldAffector.h"
#include "engine/scripted-particles/PSScriptLimits.h"

namespace engine {

using affector_keywords::affectorOf;
using affector_keywords::attributeBlock;
using affector_keywords::Property;

// Serves the linear and sine translators too, which call it for the keywords they share. It
// therefore looks the affector up as a PSBaseForceAffector and uses nothing specific to either
// kind.
bool PSBaseForceAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* force = affectorOf<PSBaseForceAffector>(node);
    const Property property(compiler, node);
    if (force == nullptr || !property.valid()) {
        return false;
    }
    if (property.isOneOf({TOKEN_FORCE_VECTOR, TOKEN_FORCE_AFF_VECTOR})) {
        return property.vector3([&](const Vec3& vector) { force->setForceVector(vector); });
    }
    if (property.isOneOf({TOKEN_FORCE_APPLICATION, TOKEN_FORCE_AFF_APPLICATION})) {
        // The word table yields a plain int, so the callback casts it back to the enum. Both
        // entries must stay values of ForceApplication for that cast to be meaningful.
        return property.word({{TOKEN_ADD, PSBaseForceAffector::FA_ADD}, {TOKEN_AVERAGE, PSBaseForceAffector::FA_AVERAGE}},
                             [&](int application) {
                                 force->setForceApplication(
                                     static_cast<PSBaseForceAffector::ForceApplication>(application));
                             });
    }
    return false;
}

bool PSLinearForceAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    // A temporary is enough, because the base translator works from the compiler and node it is
    // given and keeps nothing between calls.
    PSBaseForceAffectorTranslator base;
    return base.translateChildProperty(compiler, node);
}

bool PSSineForceAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* sine = affectorOf<PSSineForceAffector>(node);
    const Property property(compiler, node);
    if (sine == nullptr || !property.valid()) {
        return false;
    }
    if (property.isOneOf({TOKEN_MIN_FREQUENCY, TOKEN_SINEF_AFF_FREQUENCY_MIN})) {
        // The order of the two frequency keywords matters little once both are read: the maximum
        // replaces the current frequency, while the minimum does so only when it is above the
        // maximum. Starting from the defaults of 1, minimum 2 then maximum 5 runs at 2 and then 5;
        // maximum 5 then minimum 2 stays at 5.
        return property.real([&](float frequency) { sine->setFrequencyMin(frequency); });
    }
    if (property.isOneOf({TOKEN_MAX_FREQUENCY, TOKEN_SINEF_AFF_FREQUENCY_MAX})) {
        return property.real([&](float frequency) { sine->setFrequencyMax(frequency); });
    }
    // Reached only when neither frequency keyword matched. The base translator fetches the
    // affector and builds its own Property again from the same node.
    PSBaseForceAffectorTranslator base;
    return base.translateChildProperty(compiler, node);
}

bool PSGravityAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* gravity = affectorOf<PSGravityAffector>(node);
    const Property property(compiler, node);
    // Gravity has a single keyword, so anything else is turned away before a value is read.
    if (gravity == nullptr || !property.is(TOKEN_GRAVITY)) {
        return false;
    }
    return property.real([&](float value) { gravity->setGravity(value); });
}

bool PSVortexAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* vortex = affectorOf<PSVortexAffector>(node);
    const Property property(compiler, node);
    if (vortex == nullptr || !property.valid()) {
        return false;
    }
    if (property.isOneOf({TOKEN_ROTATION_AXIS, TOKEN_VORTEX_AFF_VECTOR})) {
        return property.vector3([&](const Vec3& axis) { vortex->setRotationVector(axis); });
    }
    if (property.isOneOf({TOKEN_ROTATION_SPEED, TOKEN_VORTEX_AFF_SPEED})) {
        // The setter takes ownership of the attribute, so the callback must not delete it or hand
        // it to a second owner.
        return property.fixedAttribute([&](PSDynamicAttribute* speed) { vortex->setRotationSpeed(speed); });
    }
    return false;
}

// Accepts the same two keywords as the property form, but as a block. The null check comes first,
// so the block is not read without a vortex to receive the attribute.
bool PSVortexAffectorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* vortex = affectorOf<PSVortexAffector>(node);
    return vortex != nullptr &&
           attributeBlock(compiler, node, {TOKEN_ROTATION_SPEED, TOKEN_VORTEX_AFF_SPEED},
                          [&](PSDynamicAttribute* speed) { vortex->setRotationSpeed(speed); });
}

bool PSJetAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* jet = affectorOf<PSJetAffector>(node);
    const Property property(compiler, node);
    // One test covers both spellings of the only property the jet reads; the attribute then passes
    // into the jet's ownership.
    if (jet == nullptr || !property.isOneOf({TOKEN_ACCELERATION, TOKEN_JET_AFF_ACCEL})) {
        return false;
    }
    return property.fixedAttribute([&](PSDynamicAttribute* acceleration) { jet->setDynAcceleration(acceleration); });
}

// Block form of the acceleration, matching the same tokens as the property form. A new jet keyword
// has to be added in both methods to work in both forms.
bool PSJetAffectorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* jet = affectorOf<PSJetAffector>(node);
    return jet != nullptr &&
           attributeBlock(compiler, node, {TOKEN_ACCELERATION, TOKEN_JET_AFF_ACCEL},
                          [&](PSDynamicAttribute* acceleration) { jet->setDynAcceleration(acceleration); });
}

bool PSForceFieldAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* field = affectorOf<PSForceFieldAffector>(node);
    const Property property(compiler, node);
    if (field == nullptr || !property.valid()) {
        return false;
    }
    // Each value is stored without building the field.
    auto quietly = [field](auto apply) {
        // The generic parameter lets one wrapper serve words, numbers, booleans and vectors. The
        // value is taken by copy, so a setter that receives a Vec3 by reference refers to that
        // copy for the length of the call.
        return [field, apply](auto value) {
            // While the flag is set, a setter such as setOctaves stores its value in the affector
            // and does not pass it to the field. The flag is false again after each value,
            // whatever it was before, so later calls from code regenerate as usual.
            field->setSuppressGeneration(true);
            apply(value);
            field->setSuppressGeneration(false);
        };
    };
    if (property.is(TOKEN_FORCEFIELD_TYPE)) {
        return property.word({{TOKEN_REALTIME, static_cast<int>(ForceFieldType::REALTIME)},
                              {TOKEN_MATRIX, static_cast<int>(ForceFieldType::MATRIX)}},
                             quietly([field](int type) { field->setForceFieldType(static_cast<ForceFieldType>(type)); }));
    }
    if (property.is(TOKEN_DELTA)) {
        return property.real(quietly([field](float delta) { field->setDelta(delta); }));
    }
    if (property.is(TOKEN_FORCE)) {
        return property.real(quietly([field](float force) { field->setScaleForce(force); }));
    }
    if (property.is(TOKEN_OCTAVES)) {
        // The callback captures the local property by reference for its log message, so it must
        // run before this method returns and must not be stored.
        return property.unsignedValue(quietly([field, &property](unsigned int octaves) {
            // The limit is applied before the value is narrowed to 16 bits; otherwise 65537 would
            // wrap to 1. It also bounds the cost, as each octave adds one more lattice evaluation
            // to every noise sample.
            if (octaves > PSScriptLimits::kMaxOctaves) {
                log("particle script %s line %u: octaves %u is above %u; %u is used",
                    property.node()->file.c_str(), property.node()->line, octaves,
                    PSScriptLimits::kMaxOctaves, PSScriptLimits::kMaxOctaves);
                octaves = PSScriptLimits::kMaxOctaves;
            }
            field->setOctaves(static_cast<uint16_t>(octaves));
        }));
    }
    if (property.is(TOKEN_FREQUENCY)) {
        return property.real(quietly([field](float frequency) { field->setFrequency(frequency); }));
    }
    if (property.is(TOKEN_AMPLITUDE)) {
        return property.real(quietly([field](float amplitude) { field->setAmplitude(amplitude); }));
    }
    if (property.is(TOKEN_PERSISTENCE)) {
        return property.real(quietly([field](float persistence) { field->setPersistence(persistence); }));
    }
    if (property.is(TOKEN_FORCEFIELD_SIZE)) {
        // The real-time calculation does not read this size; its extent comes from the world size.
        return property.unsignedValue(quietly([field](unsigned int size) { field->setForceFieldSize(size); }));
    }
    if (property.is(TOKEN_WORLDSIZE)) {
        return property.vector3(quietly([field](const Vec3& size) { field->setWorldSize(size); }));
    }
    if (property.is(TOKEN_IGNORE_NEGATIVE_X)) {
        return property.boolean(quietly([field](bool ignore) { field->setIgnoreNegativeX(ignore); }));
    }
    if (property.is(TOKEN_IGNORE_NEGATIVE_Y)) {
        return property.boolean(quietly([field](bool ignore) { field->setIgnoreNegativeY(ignore); }));
    }
    if (property.is(TOKEN_IGNORE_NEGATIVE_Z)) {
        return property.boolean(quietly([field](bool ignore) { field->setIgnoreNegativeZ(ignore); }));
    }
    if (property.is(TOKEN_MOVEMENT)) {
        // This value and the movement frequency both write the affector's flag that enables
        // movement, so the later of the two in the script decides it.
        return property.vector3(quietly([field](const Vec3& movement) { field->setMovement(movement); }));
    }
    if (property.is(TOKEN_MOVEMENT_FREQUENCY)) {
        return property.real(quietly([field](float frequency) { field->setMovementFrequency(frequency); }));
    }
    return false;
}

} // namespace engine
