/*
 * Builds particle systems, techniques and dynamic attributes from the parsed tree of a script.
 * Properties in a body become setter calls, and nested objects go through processNode to their own
 * translators. Systems and techniques put themselves in their node's context before their body is
 * walked, because a nested technique finds its parent there. Their bodies are walked under
 * component limits, which pass over the surplus and log it at the end. A setter runs only when its
 * value was read, so an unreadable property leaves the earlier setting in place.
 */
#include "engine/scripted-particles/PSSystemTranslators.h"

#include "engine/foundation/Log.h"
#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSMaterial.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSScriptLimits.h"
#include "engine/scripted-particles/PSScriptTokens.h"

#include <new>
#include <vector>

namespace engine {

namespace {

// A quota above its limit is clamped to it; one that is no whole number of 0
// or more (a minus one would wrap to the largest) is skipped by readUInt.
bool readQuota(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property, unsigned int limit,
               unsigned int* out) {
    // The caller's variable is written only on success, so it must not be used after false. With a
    // limit of 100, a value of 250 is logged and becomes 100, while 100 itself passes without a
    // line.
    unsigned int value = 0;
    if (!PSScriptTranslator::readUInt(compiler, property, &value)) {
        return false;
    }
    if (value > limit) {
        log("particle script %s line %u: %s %u is above %u; %u is used", property->file.c_str(),
            property->line, property->name.c_str(), value, limit, limit);
        value = limit;
    }
    *out = value;
    return true;
}

// Techniques hang under their system as child nodes. Other kinds of node may be there too, so the
// type is tested instead of taking the number of children.
size_t techniqueCount(const PSParticleSystem3D* system) {
    size_t count = 0;
    for (const Node* child : system->getChildren()) {
        count += dynamic_cast<const PSParticleSystem3D*>(child) != nullptr ? 1 : 0;
    }
    return count;
}

// The components one block may hold, counted as they are built: those past
// the limit are passed over, and a line says how many.
struct ComponentLimit {
    // Compared with the class of each nested object, not with its name.
    size_t keyword;
    size_t limit;
    const char* what;
    // Asks the holder how many it has now, not how many blocks were met, so a block that added
    // nothing takes up no room.
    size_t (*count)(const PSParticleSystem3D* technique);
    // Raised by walkWithinLimits and never set back, so a list of limits serves one walk of one
    // body.
    size_t passedOver = 0;
};

void reportPassedOver(const PSObjectAbstractNode* object, const char* block,
                      const std::vector<ComponentLimit>& limits) {
    for (const ComponentLimit& entry : limits) {
        if (entry.passedOver > 0) {
            log("particle script %s line %u: %s \"%s\" has more than %zu %s; %zu more are left out",
                object->file.c_str(), object->line, block, object->name.c_str(), entry.limit, entry.what,
                entry.passedOver);
        }
    }
}

// Walks a system's or technique's body as walkChildren does, but passes over
// the component objects a full count leaves no room for.
template <class OnProperty>
void walkWithinLimits(PSScriptCompiler* compiler, PSObjectAbstractNode* object, const char* block,
                      PSParticleSystem3D* holder, std::vector<ComponentLimit>& limits,
                      OnProperty onProperty) {
    // Children are handled in script order, so a property written after a nested component is
    // applied after that component has been translated.
    for (PSAbstractNode* child : object->children) {
        if (child->type == PSAbstractNodeType::OBJECT) {
            const auto* component = static_cast<const PSObjectAbstractNode*>(child);
            bool full = false;
            for (ComponentLimit& entry : limits) {
                // The count is taken before the component is built. With a limit of 2 the first
                // sees 0, the second sees 1, and the third sees 2 and is passed over. An object
                // that matches no entry is not limited.
                if (isKeyword(component->cls, entry.keyword) && entry.count(holder) >= entry.limit) {
                    ++entry.passedOver;
                    full = true;
                }
            }
            if (!full) {
                PSScriptTranslator::processNode(compiler, child);
            }
        } else if (child->type == PSAbstractNodeType::PROPERTY) {
            onProperty(static_cast<PSPropertyAbstractNode*>(child));
        } else {
            PSScriptTranslator::errorUnexpectedToken(compiler, child);
        }
    }
    // Waits for the end of the body, when the totals are final, so each kind of component gives
    // one line at most.
    reportPassedOver(object, block, limits);
}

} // namespace

// Fills the system that the caller has put in the system member and creates none itself. With no
// system, a node of another type or a block without a name, it returns quietly and nothing in the
// body is translated.
void PSParticleSystem3DTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT || system == nullptr) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    if (object->name.empty()) {
        return;
    }
    // Has to come before the walk: a nested technique reads this context to find the system it is
    // added to.
    object->context = system;
    system->setName(object->name);
    std::vector<ComponentLimit> limits = {
        {TOKEN_TECHNIQUE, PSScriptLimits::kMaxTechniques, "techniques", techniqueCount},
    };
    // The technique limit applies to the nested objects; the callback sees only the properties.
    walkWithinLimits(compiler, object, "system", system, limits, [&](PSPropertyAbstractNode* property) {
        if (isKeyword(property->name, TOKEN_SCALE)) {
            Vec3 scale;
            if (PSScriptTranslator::readVector3(compiler, property, &scale)) {
                system->setScaleX(scale.x);
                system->setScaleY(scale.y);
                system->setScaleZ(scale.z);
            }
        } else if (isKeyword(property->name, TOKEN_SCALE_VELOCITY)) {
            float value = 0.0f;
            if (PSScriptTranslator::readReal(compiler, property, &value)) {
                system->setScaleVelocity(value);
            }
        } else if (isKeyword(property->name, TOKEN_KEEP_LOCAL)) {
            bool value = false;
            if (PSScriptTranslator::readBool(compiler, property, &value)) {
                system->setKeepLocal(value);
            }
        } else {
            errorUnexpectedProperty(compiler, property);
        }
    });
}

// Creates a technique, hangs it under its parent and fills it from the body. Afterwards the system
// member is the new technique, or null if it could not be created; an unsuitable node leaves the
// member as it was.
void PSTechniqueTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    system = PSParticleSystem3D::create();
    if (system == nullptr) {
        return;
    }
    // The cast is unchecked, so a parent's context must hold a PSParticleSystem3D. Adding the
    // technique before its body is read also lets techniqueCount see it when the next one comes
    // up. Without a parent context it is still built, but attached to nothing.
    if (object->parent != nullptr && object->parent->context != nullptr) {
        static_cast<PSParticleSystem3D*>(object->parent->context)->addChild(system);
    }
    system->setName(object->name);
    object->context = system;
    // Nested translators may run this translator again; keep this technique.
    PSParticleSystem3D* technique = system;

    // One entry for each kind of component a technique holds. The lambdas capture nothing, which
    // is what lets them convert to the plain function pointer in ComponentLimit.
    std::vector<ComponentLimit> limits = {
        {TOKEN_EMITTER, PSScriptLimits::kMaxEmitters, "emitters",
         [](const PSParticleSystem3D* t) { return t->getEmitters().size(); }},
        {TOKEN_AFFECTOR, PSScriptLimits::kMaxAffectors, "affectors",
         [](const PSParticleSystem3D* t) { return t->getAffectors().size(); }},
        {TOKEN_OBSERVER, PSScriptLimits::kMaxObservers, "observers",
         [](const PSParticleSystem3D* t) { return t->getObservers().size(); }},
        {TOKEN_BEHAVIOUR, PSScriptLimits::kMaxBehaviours, "behaviours",
         [](const PSParticleSystem3D* t) { return t->getBehaviourTemplates().size(); }},
    };
    // The callback uses the local pointer, because a nested translator may have changed the system
    // member by the time a later property is reached.
    walkWithinLimits(compiler, object, "technique", technique, limits, [&](PSPropertyAbstractNode* property) {
        const std::string& name = property->name;
        // Declared inside the callback, so each property starts from fresh values and nothing
        // carries over from the one before.
        float real = 0.0f;
        bool flag = false;
        unsigned int quota = 0;
        if (isKeyword(name, TOKEN_ENABLED)) {
            if (PSScriptTranslator::readBool(compiler, property, &flag)) {
                technique->setEnabled(flag);
            }
        } else if (isKeyword(name, TOKEN_POSITION)) {
            Vec3 position;
            if (PSScriptTranslator::readVector3(compiler, property, &position)) {
                technique->setPosition3D(position);
            }
        } else if (isKeyword(name, TOKEN_KEEP_LOCAL)) {
            if (PSScriptTranslator::readBool(compiler, property, &flag)) {
                technique->setKeepLocal(flag);
            }
        } else if (isKeyword(name, TOKEN_VISUAL_PARTICLE_QUOTA)) {
            // A quota over its limit still counts as read, so the setter gets the clamped value;
            // only an unreadable one leaves the technique's quota alone.
            if (readQuota(compiler, property, PSScriptLimits::kMaxVisualParticleQuota, &quota)) {
                technique->setParticleQuota(quota);
            }
        } else if (isKeyword(name, TOKEN_EMITTED_EMITTER_QUOTA)) {
            if (readQuota(compiler, property, PSScriptLimits::kMaxEmittedEmitterQuota, &quota)) {
                technique->setEmittedEmitterQuota(quota);
            }
        } else if (isKeyword(name, TOKEN_EMITTED_TECHNIQUE_QUOTA)) {
            if (readQuota(compiler, property, PSScriptLimits::kMaxEmittedTechniqueQuota, &quota)) {
                technique->setEmittedTechniqueQuota(quota);
            }
        } else if (isKeyword(name, TOKEN_MATERIAL)) {
            std::string material;
            if (PSScriptTranslator::readWord(compiler, property, &material)) {
                // The name is kept even when the library does not know the material. The blend
                // function is taken at this moment, so the material has to be in the library
                // before the technique is translated for it to be picked up here.
                technique->setMaterialName(material);
                if (PSMaterial* found = PSMaterialLibrary::getInstance()->getMaterial(material)) {
                    technique->setBlendFunc(found->blendFunc);
                }
            }
        } else if (isKeyword(name, TOKEN_DEFAULT_PARTICLE_WIDTH)) {
            if (PSScriptTranslator::readReal(compiler, property, &real)) {
                technique->setDefaultWidth(real);
            }
        } else if (isKeyword(name, TOKEN_DEFAULT_PARTICLE_HEIGHT)) {
            if (PSScriptTranslator::readReal(compiler, property, &real)) {
                technique->setDefaultHeight(real);
            }
        } else if (isKeyword(name, TOKEN_DEFAULT_PARTICLE_DEPTH)) {
            if (PSScriptTranslator::readReal(compiler, property, &real)) {
                technique->setDefaultDepth(real);
            }
        } else if (isKeyword(name, TOKEN_MAX_VELOCITY)) {
            if (PSScriptTranslator::readReal(compiler, property, &real)) {
                technique->setMaxVelocity(real);
            }
        } else if (isKeyword(name, TOKEN_EMITTED_AFFECTOR_QUOTA) ||
                   isKeyword(name, TOKEN_EMITTED_SYSTEM_QUOTA) || isKeyword(name, TOKEN_LOD_INDEX) ||
                   isKeyword(name, TOKEN_SPATIAL_HASHING_CELL_DIMENSION) ||
                   isKeyword(name, TOKEN_SPATIAL_HASHING_CELL_OVERLAP) ||
                   isKeyword(name, TOKEN_SPATIAL_HASHTABLE_SIZE) ||
                   isKeyword(name, TOKEN_SPATIAL_HASHING_UPDATE_INTERVAL) ||
                   isKeyword(name, TOKEN_USE_ALIAS)) {
            // Accepted; this engine has nothing they would set.
        } else {
            errorUnexpectedProperty(compiler, property);
        }
    });
    // Nested translation may have left another technique in the member, so it is set back for
    // whoever reads the result.
    system = technique;
}

// Builds one attribute of the kind the object's name gives and leaves it in both dynamicAttribute
// and the node's context.
void PSDynamicAttributeTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    // Cleared first, so that an early return cannot leave the result of a previous call to be
    // taken for this one.
    dynamicAttribute = nullptr;
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    // At most one of the three typed pointers gets set, to the same object as attribute. They
    // decide below which properties the block may contain; all three null means a fixed attribute.
    PSDynamicAttributeRandom* random = nullptr;
    PSDynamicAttributeCurved* curved = nullptr;
    PSDynamicAttributeOscillate* oscillate = nullptr;
    PSDynamicAttribute* attribute = nullptr;
    if (isKeyword(object->name, TOKEN_DYN_RANDOM)) {
        attribute = random = new (std::nothrow) PSDynamicAttributeRandom();
    } else if (isKeyword(object->name, TOKEN_DYN_CURVED_LINEAR)) {
        attribute = curved = new (std::nothrow) PSDynamicAttributeCurved(PSDynamicAttributeCurved::IT_LINEAR);
    } else if (isKeyword(object->name, TOKEN_DYN_CURVED_SPLINE)) {
        attribute = curved = new (std::nothrow) PSDynamicAttributeCurved(PSDynamicAttributeCurved::IT_SPLINE);
    } else if (isKeyword(object->name, TOKEN_DYN_OSCILLATE)) {
        attribute = oscillate = new (std::nothrow) PSDynamicAttributeOscillate();
    } else {
        // A name that matches no keyword above also ends up as a fixed attribute.
        attribute = new (std::nothrow) PSDynamicAttributeFixed();
    }
    if (attribute == nullptr) {
        return;
    }

    walkChildren(compiler, object, [&](PSPropertyAbstractNode* property) {
        const std::string& name = property->name;
        float value = 0.0f;
        // The pointer test ties the property to its kind: a minimum inside an oscillating
        // attribute fails here, matches nothing further down and is reported as unexpected.
        if (random != nullptr && isKeyword(name, TOKEN_MIN)) {
            if (PSScriptTranslator::readReal(compiler, property, &value)) {
                random->setMin(value);
            }
        } else if (random != nullptr && isKeyword(name, TOKEN_MAX)) {
            if (PSScriptTranslator::readReal(compiler, property, &value)) {
                random->setMax(value);
            }
        } else if (curved != nullptr && isKeyword(name, TOKEN_CONTROL_POINT)) {
            Vec2 point;
            // The type check comes first and the pair is read only if it passes, so a malformed
            // point is left out while the others still count. Values 0.5 and 20 add the point
            // (0.5, 20).
            if (passValidateProperty(compiler, property, name, PSValueType::VECTOR2) &&
                getVector2(property->values.begin(), property->values.end(), &point, 2)) {
                curved->addControlPoint(point.x, point.y);
            }
        } else if (oscillate != nullptr && isKeyword(name, TOKEN_OSCILLATE_FREQUENCY)) {
            if (PSScriptTranslator::readReal(compiler, property, &value)) {
                oscillate->setFrequency(value);
            }
        } else if (oscillate != nullptr && isKeyword(name, TOKEN_OSCILLATE_PHASE)) {
            if (PSScriptTranslator::readReal(compiler, property, &value)) {
                oscillate->setPhase(value);
            }
        } else if (oscillate != nullptr && isKeyword(name, TOKEN_OSCILLATE_BASE)) {
            if (PSScriptTranslator::readReal(compiler, property, &value)) {
                oscillate->setBase(value);
            }
        } else if (oscillate != nullptr && isKeyword(name, TOKEN_OSCILLATE_AMPLITUDE)) {
            if (PSScriptTranslator::readReal(compiler, property, &value)) {
                oscillate->setAmplitude(value);
            }
        } else if (oscillate != nullptr && isKeyword(name, TOKEN_OSCILLATE_TYPE)) {
            std::string word;
            if (PSScriptTranslator::readWord(compiler, property, &word)) {
                // A word other than these two leaves the oscillation type as it was.
                if (isKeyword(word, TOKEN_SINE)) {
                    oscillate->setOscillationType(PSDynamicAttributeOscillate::OSCT_SINE);
                } else if (isKeyword(word, TOKEN_SQUARE)) {
                    oscillate->setOscillationType(PSDynamicAttributeOscillate::OSCT_SQUARE);
                }
            }
        } else {
            // A fixed attribute has no branch above, so any property in its block is reported
            // here.
            errorUnexpectedProperty(compiler, property);
        }
    });
    if (curved != nullptr) {
        // Runs once, after the walk, so that it works on the full set of points, including those
        // at the end of the block.
        curved->processControlPoints();
    }
    // Stored as a pointer to the base class, so a reader of the context must cast it back to
    // PSDynamicAttribute. Both places refer to one object made with plain new, so only one of them
    // may be treated as its owner.
    object->context = attribute;
    dynamicAttribute = attribute;
}

} // namespace engine
