#include "engine/scripted-particles/PSSystemTranslators.h"

#include "engine/foundation/Log.h"
#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSMaterial.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSScriptTokens.h"

#include <new>

namespace engine {

namespace {

// A quota a renderer cannot draw, or one that wrapped from a negative
// number, keeps the default rather than allocating that many particles.
bool readQuota(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property, unsigned int* out) {
    unsigned int value = 0;
    if (!PSScriptTranslator::passValidateProperty(compiler, property, property->name, PSValueType::UINT) ||
        !PSScriptTranslator::getUInt(property->values[0], &value)) {
        return false;
    }
    if (value > PSTechniqueTranslator::kMaxQuota) {
        log("particle script %s line %u: %s %u is above %u; the default is kept", property->file.c_str(),
            property->line, property->name.c_str(), value, PSTechniqueTranslator::kMaxQuota);
        return false;
    }
    *out = value;
    return true;
}

} // namespace

void PSParticleSystem3DTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT || system == nullptr) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    if (object->name.empty()) {
        return;
    }
    object->context = system;
    system->setName(object->name);
    walkChildren(compiler, object, [&](PSPropertyAbstractNode* property) {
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

void PSTechniqueTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    system = PSParticleSystem3D::create();
    if (system == nullptr) {
        return;
    }
    if (object->parent != nullptr && object->parent->context != nullptr) {
        static_cast<PSParticleSystem3D*>(object->parent->context)->addChild(system);
    }
    system->setName(object->name);
    object->context = system;
    // Nested translators may run this translator again; keep this technique.
    PSParticleSystem3D* technique = system;

    walkChildren(compiler, object, [&](PSPropertyAbstractNode* property) {
        const std::string& name = property->name;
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
            if (readQuota(compiler, property, &quota)) {
                technique->setParticleQuota(quota);
            }
        } else if (isKeyword(name, TOKEN_EMITTED_EMITTER_QUOTA)) {
            if (readQuota(compiler, property, &quota)) {
                technique->setEmittedEmitterQuota(quota);
            }
        } else if (isKeyword(name, TOKEN_EMITTED_TECHNIQUE_QUOTA)) {
            if (readQuota(compiler, property, &quota)) {
                technique->setEmittedTechniqueQuota(quota);
            }
        } else if (isKeyword(name, TOKEN_MATERIAL)) {
            std::string material;
            if (PSScriptTranslator::readWord(compiler, property, &material)) {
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
    system = technique;
}

void PSDynamicAttributeTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    dynamicAttribute = nullptr;
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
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
        attribute = new (std::nothrow) PSDynamicAttributeFixed();
    }
    if (attribute == nullptr) {
        return;
    }

    walkChildren(compiler, object, [&](PSPropertyAbstractNode* property) {
        const std::string& name = property->name;
        float value = 0.0f;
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
                if (isKeyword(word, TOKEN_SINE)) {
                    oscillate->setOscillationType(PSDynamicAttributeOscillate::OSCT_SINE);
                } else if (isKeyword(word, TOKEN_SQUARE)) {
                    oscillate->setOscillationType(PSDynamicAttributeOscillate::OSCT_SQUARE);
                }
            }
        } else {
            errorUnexpectedProperty(compiler, property);
        }
    });
    if (curved != nullptr) {
        curved->processControlPoints();
    }
    object->context = attribute;
    dynamicAttribute = attribute;
}

} // namespace engine
