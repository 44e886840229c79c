/*
 * Turns an affector block of a particle script into a live affector. The block's name selects both
 * a translator for the kind and, through the registry, the affector itself, which joins the
 * technique held in the parent node's context. Each property is then tried against the shared
 * keywords first and the kind's translator second. The helpers in affector_keywords wrap a node so
 * that code can test its keyword and read its value without repeating type checks.
 */
#include "engine/scripted-particles/PSAffectorTranslator.h"

#include "engine/scripted-particles/PSColliderTranslators.h"
#include "engine/scripted-particles/PSComponentRegistries.h"
#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSForceAffectorTranslators.h"
#include "engine/scripted-particles/PSLookAffectorTranslators.h"
#include "engine/scripted-particles/PSMotionAffectorTranslators.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSSystemTranslators.h"

#include <new>

namespace engine {

namespace affector_keywords {

// A null node or one that is not a property leaves _property null. Every keyword test then answers
// false, so callers can wrap a node before knowing its type.
Property::Property(PSScriptCompiler* compiler, PSAbstractNode* node)
    : _compiler(compiler),
      _property(node != nullptr && node->type == PSAbstractNodeType::PROPERTY
                    ? static_cast<const PSPropertyAbstractNode*>(node)
                    : nullptr) {}

bool Property::is(size_t keyword) const {
    return _property != nullptr && isKeyword(_property->name, keyword);
}

bool Property::isOneOf(std::initializer_list<size_t> keywords) const {
    for (size_t keyword : keywords) {
        if (is(keyword)) {
            return true;
        }
    }
    return false;
}

// Allocated with nothrow, so the result is null when memory runs out.
PSDynamicAttribute* Property::newFixedAttribute(float value) {
    return new (std::nothrow) PSDynamicAttributeFixed(value);
}

// The node type is checked before the cast, because only an object node has a class to compare. An
// empty keyword list gives false.
bool isAttributeBlock(PSAbstractNode* node, std::initializer_list<size_t> keywords) {
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return false;
    }
    const std::string& cls = static_cast<PSObjectAbstractNode*>(node)->cls;
    for (size_t keyword : keywords) {
        if (isKeyword(cls, keyword)) {
            return true;
        }
    }
    return false;
}

// The translator lives only for this call, so its result is read from the field before it goes out
// of scope.
PSDynamicAttribute* translateAttributeBlock(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSDynamicAttributeTranslator translator;
    translator.translate(compiler, node);
    return translator.dynamicAttribute;
}

} // namespace affector_keywords

// The translators are built on the first call and shared by all later ones, so callers must not
// delete the returned pointer. The type is compared exactly, case included: "Colour" finds a row,
// "colour" gives null.
PSScriptTranslator* PSAffectorRegistry::getTranslator(const std::string& type) const {
    static PSAlignAffectorTranslator align;
    static PSBaseColliderTranslator baseCollider;
    static PSBaseForceAffectorTranslator baseForce;
    static PSBoxColliderTranslator boxCollider;
    static PSCollisionAvoidanceAffectorTranslator collisionAvoidance;
    static PSColorAffectorTranslator colour;
    static PSFlockCenteringAffectorTranslator flockCentering;
    static PSForceFieldAffectorTranslator forceField;
    static PSGeometryRotatorTranslator geometryRotator;
    static PSGravityAffectorTranslator gravity;
    static PSInterParticleColliderTranslator interParticleCollider;
    static PSJetAffectorTranslator jet;
    static PSLineAffectorTranslator line;
    static PSLinearForceAffectorTranslator linearForce;
    static PSParticleFollowerTranslator particleFollower;
    static PSPathFollowerTranslator pathFollower;
    static PSPlaneColliderTranslator planeCollider;
    static PSRandomiserTranslator randomiser;
    static PSScaleAffectorTranslator scale;
    static PSScaleVelocityAffectorTranslator scaleVelocity;
    static PSSineForceAffectorTranslator sineForce;
    static PSSphereColliderTranslator sphereCollider;
    static PSTextureAnimatorTranslator textureAnimator;
    static PSTextureRotatorTranslator textureRotator;
    static PSVelocityMatchingAffectorTranslator velocityMatching;
    static PSVortexAffectorTranslator vortex;
    // Type names are kept word for word: scripts name the kinds by them. The
    // two placeholders reach the shared translators but make no affector.
    const struct {
        const char* type;
        PSScriptTranslator* translator;
    } rows[] = {
        {"Align", &align},
        {"Dummy02", &baseCollider},
        {"Dummy01", &baseForce},
        {"BoxCollider", &boxCollider},
        {"CollisionAvoidance", &collisionAvoidance},
        {"Colour", &colour},
        {"FlockCentering", &flockCentering},
        {"ForceField", &forceField},
        {"GeometryRotator", &geometryRotator},
        {"Gravity", &gravity},
        {"InterParticleCollider", &interParticleCollider},
        {"Jet", &jet},
        {"Line", &line},
        {"LinearForce", &linearForce},
        {"ParticleFollower", &particleFollower},
        {"PathFollower", &pathFollower},
        {"PlaneCollider", &planeCollider},
        {"Randomiser", &randomiser},
        {"Scale", &scale},
        {"ScaleVelocity", &scaleVelocity},
        {"SineForce", &sineForce},
        {"SphereCollider", &sphereCollider},
        {"TextureAnimator", &textureAnimator},
        {"TextureRotator", &textureRotator},
        {"VelocityMatching", &velocityMatching},
        {"Vortex", &vortex},
    };
    for (const auto& row : rows) {
        if (type == row.type) {
            return row.translator;
        }
    }
    return nullptr;
}

namespace {

// The keywords every affector block shares; false when the name is none of them.
bool applySharedProperty(PSScriptCompiler* compiler, PSAffector* affector, PSAbstractNode* node) {
    const affector_keywords::Property property(compiler, node);
    if (property.is(TOKEN_ENABLED)) {
        property.boolean([&](bool enabled) { affector->setEnabled(enabled); });
    } else if (property.is(TOKEN_POSITION)) {
        property.vector3([&](const Vec3& position) { affector->setLocalPosition(position); });
    } else if (property.is(TOKEN_MASS_AFFECTOR)) {
        property.real([&](float mass) { affector->setMass(mass); });
    } else if (property.is(TOKEN_EXCLUDE_EMITTER)) {
        if (PSScriptTranslator::passValidatePropertyHasValues(compiler, property.node(), property.node()->name)) {
            // One property may list several emitters. Values that are not readable as strings are
            // skipped, and addEmitterToExclude drops repeats: a, b, a leaves a and b.
            for (const PSAbstractNode* value : property.node()->values) {
                std::string name;
                if (PSScriptTranslator::getString(value, &name)) {
                    affector->addEmitterToExclude(name);
                }
            }
        }
    } else if (property.is(TOKEN_AFFECT_SPECIALISATION)) {
        property.word({{TOKEN_SPECIAL_DEFAULT, PSAffector::AFSP_DEFAULT},
                       {TOKEN_SPECIAL_TTL_INCREASE, PSAffector::AFSP_TTL_INCREASE},
                       {TOKEN_SPECIAL_TTL_DECREASE, PSAffector::AFSP_TTL_DECREASE}},
                      [&](int kind) {
                          affector->setAffectSpecialisation(static_cast<PSAffector::AffectSpecialisation>(kind));
                      });
    } else {
        return false;
    }
    return true;
}

} // namespace

void PSAffectorTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    // Cleared first so that an early return leaves null instead of the affector from a previous
    // call.
    affector = nullptr;
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    const std::string type = object->name;
    // Looked up before anything is created, so an unknown type returns without making an affector.
    PSScriptTranslator* kind = PSAffectorRegistry::getInstance()->getTranslator(type);
    if (kind == nullptr) {
        return;
    }
    PSAffector* made = PSAffectorRegistry::getInstance()->createAffector(type);
    if (made == nullptr) {
        return;
    }
    made->setAffectorType(type);
    // The cast is unchecked: a parent context that is set must hold a PSParticleSystem3D. Without
    // one the affector is still filled in and handed out through the affector field, but joins no
    // technique. Joining happens before the children are read, so a child reported as unexpected
    // does not keep the affector out.
    if (object->parent != nullptr && object->parent->context != nullptr) {
        static_cast<PSParticleSystem3D*>(object->parent->context)->addAffector(made);
    }
    // The first value after the type is the affector's own name; a block without values keeps the
    // default name.
    if (!object->values.empty()) {
        std::string name;
        getString(object->values[0], &name);
        made->setName(name);
    }
    // Set before the loop so that the affector can be reached from this node while its children
    // are translated.
    object->context = static_cast<PSAffector*>(made);

    for (PSAbstractNode* child : object->children) {
        if (child->type == PSAbstractNodeType::OBJECT) {
            // The kind gets the first chance at a nested block; only one it declines goes to the
            // general node processing.
            if (!kind->translateChildObject(compiler, child)) {
                processNode(compiler, child);
            }
        } else if (child->type == PSAbstractNodeType::PROPERTY) {
            // The order matters: a shared keyword is consumed here and the kind's translator never
            // sees it. An error is raised only when both decline, and the loop then goes on with
            // the next child.
            if (!applySharedProperty(compiler, made, child) && !kind->translateChildProperty(compiler, child)) {
                errorUnexpectedProperty(compiler, static_cast<PSPropertyAbstractNode*>(child));
            }
        } else {
            errorUnexpectedToken(compiler, child);
        }
    }
    // Published only after all children are handled, so the field stays null while the block is
    // being translated.
    affector = made;
}

} // namespace engine
