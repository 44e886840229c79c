/*
 * Turns the parsed script node of an emitter into a live emitter with its settings. The main
 * translator picks a helper and creates the emitter by the type name, adds it to the technique
 * whose node is the parent, and stores it as the node's context. It then walks the children and
 * offers each property to the dynamic attributes, to the common keywords and last to the helper of
 * the kind. The helpers hold no emitter of their own: they find it through the parent's context,
 * so that must be set before the walk.
 */
#include "engine/scripted-particles/PSEmitterTranslator.h"

#include "engine/scripted-particles/PSComponentRegistries.h"
#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSEmitterKinds.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSScriptTokens.h"
#include "engine/scripted-particles/PSShapeEmitters.h"
#include "engine/scripted-particles/PSSystemTranslators.h"

#include <new>

namespace engine {

namespace {

using AttributeSetter = void (*)(PSEmitter*, PSDynamicAttribute*);

// Pairs a keyword with the setter it feeds. The setters are plain function pointers, so the
// lambdas in the table cannot capture anything.
struct AttributeRow {
    size_t token;
    AttributeSetter set;
};

// A new dynamic attribute needs just a row here: the block form and the plain number form both go
// through this table. The setters take over the reference of the attribute they are given.
const AttributeRow kAttributeRows[] = {
    {TOKEN_EMISSION_RATE, [](PSEmitter* e, PSDynamicAttribute* a) { e->setEmissionRate(a); }},
    {TOKEN_TIME_TO_LIVE, [](PSEmitter* e, PSDynamicAttribute* a) { e->setTotalTimeToLive(a); }},
    {TOKEN_MASS, [](PSEmitter* e, PSDynamicAttribute* a) { e->setParticleMass(a); }},
    {TOKEN_VELOCITY, [](PSEmitter* e, PSDynamicAttribute* a) { e->setVelocity(a); }},
    {TOKEN_DURATION, [](PSEmitter* e, PSDynamicAttribute* a) { e->setDuration(a); }},
    {TOKEN_REPEAT_DELAY, [](PSEmitter* e, PSDynamicAttribute* a) { e->setRepeatDelay(a); }},
    {TOKEN_ANGLE, [](PSEmitter* e, PSDynamicAttribute* a) { e->setAngle(a); }},
    {TOKEN_ALL_PARTICLE_DIMENSIONS,
     [](PSEmitter* e, PSDynamicAttribute* a) { e->setParticleAllDimensions(a); }},
    {TOKEN_PARTICLE_WIDTH, [](PSEmitter* e, PSDynamicAttribute* a) { e->setParticleWidth(a); }},
    {TOKEN_PARTICLE_HEIGHT, [](PSEmitter* e, PSDynamicAttribute* a) { e->setParticleHeight(a); }},
    {TOKEN_PARTICLE_DEPTH, [](PSEmitter* e, PSDynamicAttribute* a) { e->setParticleDepth(a); }},
};

// Used with the class of a block as well as the name of a property. The row belongs to the
// constant table, so the pointer stays valid; null means that the word is no dynamic attribute.
const AttributeRow* findAttributeRow(const std::string& word) {
    for (const AttributeRow& row : kAttributeRows) {
        if (isKeyword(word, row.token)) {
            return &row;
        }
    }
    return nullptr;
}

// The common keywords that are not dynamic attributes; false when the name is none of them.
bool applyCommonProperty(PSScriptCompiler* compiler, PSEmitter* emitter,
                         const PSPropertyAbstractNode* property) {
    // True means that the name is known, not that a value was set. When the value can't be read
    // the emitter keeps what it had, and the caller does not try the property elsewhere. The
    // helpers of the kinds differ here: they return false for an unreadable value.
    const std::string& name = property->name;
    bool flag = false;
    unsigned int index = 0;
    Vec3 vector;
    Quaternion rotation;
    Vec4 colour;
    if (isKeyword(name, TOKEN_ENABLED)) {
        // The first call of setEnabled also fixes the state that every start restores, so the
        // script's value outlives later switching.
        if (PSScriptTranslator::readBool(compiler, property, &flag)) emitter->setEnabled(flag);
    } else if (isKeyword(name, TOKEN_POSITION)) {
        if (PSScriptTranslator::readVector3(compiler, property, &vector)) emitter->setLocalPosition(vector);
    } else if (isKeyword(name, TOKEN_DIRECTION)) {
        if (PSScriptTranslator::readVector3(compiler, property, &vector))
            emitter->setParticleDirection(vector);
    } else if (isKeyword(name, TOKEN_ORIENTATION)) {
        if (PSScriptTranslator::readQuaternion(compiler, property, &rotation))
            emitter->setParticleOrientation(rotation);
    } else if (isKeyword(name, TOKEN_RANGE_START_ORIENTATION) ||
               isKeyword(name, TOKEN_START_ORIENTATION_RANGE)) {
        if (PSScriptTranslator::readQuaternion(compiler, property, &rotation))
            emitter->setParticleOrientationRangeStart(rotation);
    } else if (isKeyword(name, TOKEN_RANGE_END_ORIENTATION) || isKeyword(name, TOKEN_END_ORIENTATION_RANGE)) {
        if (PSScriptTranslator::readQuaternion(compiler, property, &rotation))
            emitter->setParticleOrientationRangeEnd(rotation);
    } else if (isKeyword(name, TOKEN_TEXTURE_COORDS)) {
        // The setter takes 16 bits, and the mask makes the cut explicit: 65537 becomes 1. The
        // range limits below are cut in the same way.
        if (PSScriptTranslator::readUInt(compiler, property, &index))
            emitter->setParticleTextureCoords(index & 0xFFFFu);
    } else if (isKeyword(name, TOKEN_START_TEXTURE_COORDS_RANGE) ||
               isKeyword(name, TOKEN_START_TEXTURE_COORDS)) {
        if (PSScriptTranslator::readUInt(compiler, property, &index))
            emitter->setParticleTextureCoordsRangeStart(index & 0xFFFFu);
    } else if (isKeyword(name, TOKEN_END_TEXTURE_COORDS_RANGE) || isKeyword(name, TOKEN_END_TEXTURE_COORDS)) {
        if (PSScriptTranslator::readUInt(compiler, property, &index))
            emitter->setParticleTextureCoordsRangeEnd(index & 0xFFFFu);
    } else if (isKeyword(name, TOKEN_COLOUR)) {
        if (PSScriptTranslator::readColour(compiler, property, &colour)) emitter->setParticleColor(colour);
    } else if (isKeyword(name, TOKEN_START_COLOUR_RANGE)) {
        if (PSScriptTranslator::readColour(compiler, property, &colour))
            emitter->setParticleColorRangeStart(colour);
    } else if (isKeyword(name, TOKEN_END_COLOUR_RANGE)) {
        if (PSScriptTranslator::readColour(compiler, property, &colour))
            emitter->setParticleColorRangeEnd(colour);
    } else if (isKeyword(name, TOKEN_EMITS)) {
        std::string word;
        // The first value is the kind of particle and a second one, if present, the name of what
        // is emitted. A property that fails here still counts as handled.
        if (!PSScriptTranslator::passValidatePropertyNumberOfValues(compiler, property, name, 2) ||
            property->values.empty() || !PSScriptTranslator::getString(property->values[0], &word)) {
            return true;
        }
        const struct {
            size_t token;
            ParticleKind kind;
        } kinds[] = {
            {TOKEN_VISUAL_PARTICLE, ParticleKind::VISUAL},
            {TOKEN_TECHNIQUE_PARTICLE, ParticleKind::TECHNIQUE},
            {TOKEN_EMITTER_PARTICLE, ParticleKind::EMITTER},
            {TOKEN_AFFECTOR_PARTICLE, ParticleKind::AFFECTOR},
            {TOKEN_SYSTEM_PARTICLE, ParticleKind::SYSTEM},
        };
        // A word that matches no row leaves the kind as it was; the name below is read all the
        // same.
        for (const auto& row : kinds) {
            if (isKeyword(word, row.token)) {
                emitter->setEmitsType(row.kind);
            }
        }
        std::string emitsName;
        // With a single value the name set before stays. Setting a name also drops the entity
        // found for the old one.
        if (property->values.size() == 2 && PSScriptTranslator::getString(property->values[1], &emitsName)) {
            emitter->setEmitsName(emitsName);
        }
    } else if (isKeyword(name, TOKEN_AUTO_DIRECTION)) {
        if (PSScriptTranslator::readBool(compiler, property, &flag)) emitter->setAutoDirection(flag);
    } else if (isKeyword(name, TOKEN_KEEP_LOCAL)) {
        if (PSScriptTranslator::readBool(compiler, property, &flag)) emitter->setKeepLocal(flag);
    } else if (isKeyword(name, TOKEN_FORCE_EMISSION)) {
        if (PSScriptTranslator::readBool(compiler, property, &flag)) emitter->setForceEmission(flag);
    } else {
        // The caller passes the property on to the helper of the emitter's kind.
        return false;
    }
    return true;
}

// Finds the emitter that the property belongs to. The context is read back as PSEmitter, the type
// translate stored, and only then tested for the wanted kind. Null comes back for a missing parent
// or context and for an emitter of another kind, and the helpers then refuse the property.
template <class Emitter> Emitter* emitterOf(PSAbstractNode* node) {
    if (node == nullptr || node->parent == nullptr || node->parent->context == nullptr) {
        return nullptr;
    }
    return dynamic_cast<Emitter*>(static_cast<PSEmitter*>(node->parent->context));
}

// Gives null for a null node and for any other node type, so that one test by the caller covers
// both.
const PSPropertyAbstractNode* asProperty(const PSAbstractNode* node) {
    return node != nullptr && node->type == PSAbstractNodeType::PROPERTY
               ? static_cast<const PSPropertyAbstractNode*>(node)
               : nullptr;
}

} // namespace

PSScriptTranslator* PSEmitterRegistry::getTranslator(const std::string& type) const {
    // One helper of each kind serves all scripts and lives until the program ends, so callers must
    // not delete what they get. As they are shared, helpers should keep nothing about a particular
    // emitter between calls.
    static PSBoxEmitterTranslator box;
    static PSCircleEmitterTranslator circle;
    static PSLineEmitterTranslator line;
    static PSMeshSurfaceEmitterTranslator meshSurface;
    static PSPointEmitterTranslator point;
    static PSPositionEmitterTranslator position;
    static PSSlaveEmitterTranslator slave;
    static PSSphereSurfaceEmitterTranslator sphereSurface;
    // Type names are kept word for word: scripts name the kinds by them.
    const struct {
        const char* type;
        PSScriptTranslator* translator;
    } rows[] = {
        {"Box", &box},
        {"Circle", &circle},
        {"Line", &line},
        {"MeshSurface", &meshSurface},
        {"Point", &point},
        {"Position", &position},
        {"Slave", &slave},
        {"SphereSurface", &sphereSurface},
    };
    // The comparison is exact, including upper and lower case. An unknown type gives null, and
    // translate then makes no emitter.
    for (const auto& row : rows) {
        if (type == row.type) {
            return row.translator;
        }
    }
    return nullptr;
}

// The result is left in the emitter member, which stays null when the node is no object, the type
// has no helper or the creation fails. None of these three cases reports an error here.
void PSEmitterTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    emitter = nullptr;
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    const std::string type = object->name;
    PSScriptTranslator* kind = PSEmitterRegistry::getInstance()->getTranslator(type);
    // A kind has to be known twice, here for its helper and below for its creation. One without
    // the other yields no emitter.
    if (kind == nullptr) {
        return;
    }
    PSEmitter* made = PSEmitterRegistry::getInstance()->createEmitter(type);
    if (made == nullptr) {
        return;
    }
    made->setEmitterType(type);
    // The emitter joins its technique before its settings are read, so it stays there even if some
    // of them turn out to be wrong. Without a parent context it is still made and filled, but
    // added nowhere.
    if (object->parent != nullptr && object->parent->context != nullptr) {
        static_cast<PSParticleSystem3D*>(object->parent->context)->addEmitter(made);
    }
    // The type comes from the node's name and the emitter's own name from its first value. Without
    // values the name is not touched.
    if (!object->values.empty()) {
        std::string name;
        getString(object->values[0], &name);
        made->setName(name);
    }
    // Must come before the loop: the helpers reach the emitter through the context of the child's
    // parent, which is this node.
    object->context = made;

    // Blocks and plain properties take different routes. A faulty child does not end the loop, so
    // the settings after it still apply.
    for (PSAbstractNode* child : object->children) {
        if (child->type == PSAbstractNodeType::OBJECT) {
            auto* block = static_cast<PSObjectAbstractNode*>(child);
            // The block form describes a whole dynamic attribute, while the property form further
            // down gives one fixed number. Both end in the same setter.
            if (const AttributeRow* row = findAttributeRow(block->cls)) {
                PSDynamicAttributeTranslator attributeTranslator;
                attributeTranslator.translate(compiler, block);
                // When the block yields no attribute, the emitter keeps the one it had.
                if (attributeTranslator.dynamicAttribute != nullptr) {
                    row->set(made, attributeTranslator.dynamicAttribute);
                }
            } else if (isKeyword(block->cls, TOKEN_CAMERA_DEPENDENCY)) {
                // not used by this engine
            } else if (!kind->translateChildObject(compiler, child)) {
                // Neither a dynamic attribute nor a block that the helper accepts, so the node
                // goes through the general processing of nodes.
                processNode(compiler, child);
            }
            continue;
        }
        const PSPropertyAbstractNode* property = asProperty(child);
        if (property == nullptr) {
            // The child is neither block nor property. It is reported and left out.
            errorUnexpectedToken(compiler, child);
            continue;
        }
        // Searched before anything else, so a keyword of the table is taken as a dynamic attribute
        // for every kind of emitter and does not reach the helpers as a property.
        if (const AttributeRow* row = findAttributeRow(property->name)) {
            float value = 0.0f;
            // A plain number becomes an attribute of constant value. If it can't be read, or there
            // is no memory for the attribute, the former one stays; in each case the property is
            // done with.
            if (PSScriptTranslator::readReal(compiler, property, &value)) {
                auto* fixed = new (std::nothrow) PSDynamicAttributeFixed(value);
                if (fixed != nullptr) {
                    row->set(made, fixed);
                }
            }
            continue;
        }
        if (applyCommonProperty(compiler, made, property)) {
            continue;
        }
        // The last to be asked. False stands for an unknown name as well as for a value that could
        // not be read, so both are reported as an unexpected property.
        if (!kind->translateChildProperty(compiler, child)) {
            errorUnexpectedProperty(compiler, property);
        }
    }
    // Set only after the walk, so a non-null member means that all children were visited, though
    // some may have been reported as errors.
    emitter = made;
}

// Each side can be written with a general or a box-specific keyword. False leaves the box
// unchanged and makes translate report the property.
bool PSBoxEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* box = emitterOf<PSBoxEmitter>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    float value = 0.0f;
    if (box == nullptr || property == nullptr) {
        return false;
    }
    const std::string& name = property->name;
    if (isKeyword(name, TOKEN_BOX_WIDTH) || isKeyword(name, TOKEN_BOX_EM_WIDTH)) {
        if (!PSScriptTranslator::readReal(compiler, property, &value)) return false;
        box->setWidth(value);
    } else if (isKeyword(name, TOKEN_BOX_HEIGHT) || isKeyword(name, TOKEN_BOX_EM_HEIGHT)) {
        if (!PSScriptTranslator::readReal(compiler, property, &value)) return false;
        box->setHeight(value);
    } else if (isKeyword(name, TOKEN_BOX_DEPTH) || isKeyword(name, TOKEN_BOX_EM_DEPTH)) {
        if (!PSScriptTranslator::readReal(compiler, property, &value)) return false;
        box->setDepth(value);
    } else {
        return false;
    }
    return true;
}

// Accepts a general and a circle-specific keyword for each setting. Numbers are handed on just as
// they are written, with no conversion on the way.
bool PSCircleEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* circle = emitterOf<PSCircleEmitter>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    float value = 0.0f;
    bool flag = false;
    if (circle == nullptr || property == nullptr) {
        return false;
    }
    const std::string& name = property->name;
    if (isKeyword(name, TOKEN_RADIUS) || isKeyword(name, TOKEN_CIRCLE_EM_RADIUS)) {
        if (!PSScriptTranslator::readReal(compiler, property, &value)) return false;
        circle->setRadius(value);
    } else if (isKeyword(name, TOKEN_STEP) || isKeyword(name, TOKEN_CIRCLE_EM_STEP)) {
        if (!PSScriptTranslator::readReal(compiler, property, &value)) return false;
        circle->setStep(value);
    } else if (isKeyword(name, TOKEN_ANGLE) || isKeyword(name, TOKEN_CIRCLE_EM_ANGLE)) {
        if (!PSScriptTranslator::readReal(compiler, property, &value)) return false;
        circle->setCircleAngle(value);
    } else if (isKeyword(name, TOKEN_EMIT_RANDOM) || isKeyword(name, TOKEN_CIRCLE_EM_RANDOM)) {
        if (!PSScriptTranslator::readBool(compiler, property, &flag)) return false;
        circle->setRandom(flag);
    } else if (isKeyword(name, TOKEN_NORMAL) || isKeyword(name, TOKEN_CIRCLE_EM_NORMAL)) {
        Vec3 normal;
        // The three components are read directly from the list of values, not through readVector3
        // as the other vectors in these helpers are. The normal is passed on as read, without
        // being normalised here.
        if (!getVector3(property->values.begin(), property->values.end(), &normal, 3)) return false;
        circle->setNormal(normal);
    } else {
        return false;
    }
    return true;
}

// The settings are independent and may come in any order. In particular the smallest and largest
// increment are not compared with each other here.
bool PSLineEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* line = emitterOf<PSLineEmitter>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    float value = 0.0f;
    if (line == nullptr || property == nullptr) {
        return false;
    }
    const std::string& name = property->name;
    if (isKeyword(name, TOKEN_END) || isKeyword(name, TOKEN_LINE_EM_END)) {
        Vec3 end;
        if (!PSScriptTranslator::readVector3(compiler, property, &end)) return false;
        line->setEnd(end);
    } else if (isKeyword(name, TOKEN_MAX_INCREMENT) || isKeyword(name, TOKEN_LINE_EM_MAX_INCREMENT)) {
        if (!PSScriptTranslator::readReal(compiler, property, &value)) return false;
        line->setMaxIncrement(value);
    } else if (isKeyword(name, TOKEN_MIN_INCREMENT) || isKeyword(name, TOKEN_LINE_EM_MIN_INCREMENT)) {
        if (!PSScriptTranslator::readReal(compiler, property, &value)) return false;
        line->setMinIncrement(value);
    } else if (isKeyword(name, TOKEN_MAX_DEVIATION) || isKeyword(name, TOKEN_LINE_EM_MAX_DEVIATION)) {
        if (!PSScriptTranslator::readReal(compiler, property, &value)) return false;
        line->setMaxDeviation(value);
    } else {
        return false;
    }
    return true;
}

// The general radius keyword is shared with the circle. There is no clash, because translate asks
// only the helper of the emitter's type, and the cast in emitterOf confirms the kind.
bool PSSphereSurfaceEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler,
                                                              PSAbstractNode* node) {
    auto* sphere = emitterOf<PSSphereSurfaceEmitter>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    float value = 0.0f;
    if (sphere == nullptr || property == nullptr) {
        return false;
    }
    if (isKeyword(property->name, TOKEN_RADIUS) ||
        isKeyword(property->name, TOKEN_SPHERE_SURFACE_EM_RADIUS)) {
        if (!PSScriptTranslator::readReal(compiler, property, &value)) return false;
        sphere->setRadius(value);
        return true;
    }
    return false;
}

bool PSMeshSurfaceEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* mesh = emitterOf<PSMeshSurfaceEmitter>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    if (mesh == nullptr || property == nullptr) {
        return false;
    }
    const std::string& name = property->name;
    std::string word;
    if (isKeyword(name, TOKEN_MESH_NAME) || isKeyword(name, TOKEN_MESH_SURFACE_MESH_NAME)) {
        if (!PSScriptTranslator::readWord(compiler, property, &word)) return false;
        // Builds an empty mesh info at once, with the distribution known at this point. A
        // distribution that follows in the script changes the emitter alone and reaches the info
        // when prepare builds it anew.
        mesh->setMeshName(word, true);
    } else if (isKeyword(name, TOKEN_MESH_SURFACE_DISTRIBUTION)) {
        if (!PSScriptTranslator::readWord(compiler, property, &word)) return false;
        // No word selects the vertex distribution.
        const struct {
            size_t token;
            PSMeshSurfaceDistribution distribution;
        } words[] = {
            {TOKEN_HOMOGENEOUS, PSMeshSurfaceDistribution::HOMOGENEOUS},
            {TOKEN_HETEROGENEOUS_1, PSMeshSurfaceDistribution::HETEROGENEOUS_1},
            {TOKEN_HETEROGENEOUS_2, PSMeshSurfaceDistribution::HETEROGENEOUS_2},
            {TOKEN_EDGE, PSMeshSurfaceDistribution::EDGE},
        };
        // The first matching word ends the search. An unknown word falls through to false, so it
        // is reported and the distribution stays as it was.
        for (const auto& row : words) {
            if (isKeyword(word, row.token)) {
                mesh->setDistribution(row.distribution);
                return true;
            }
        }
        return false;
    } else if (isKeyword(name, TOKEN_MESH_SURFACE_SCALE)) {
        Vec3 scale;
        if (!PSScriptTranslator::readVector3(compiler, property, &scale)) return false;
        mesh->setScale(scale);
    } else {
        return false;
    }
    return true;
}

bool PSPositionEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* positions = emitterOf<PSPositionEmitter>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    if (positions == nullptr || property == nullptr) {
        return false;
    }
    if (isKeyword(property->name, TOKEN_ADD_POSITION)) {
        Vec3 position;
        if (!PSScriptTranslator::readVector3(compiler, property, &position)) return false;
        // Appends, so a script repeats the property once for each position. The order of the lines
        // is the order of emission when random choice is off, and a position given twice stays in
        // the list twice.
        positions->addPosition(position);
        return true;
    }
    if (isKeyword(property->name, TOKEN_RANDOM_POSITION)) {
        bool flag = false;
        if (!PSScriptTranslator::readBool(compiler, property, &flag)) return false;
        // False makes the emitter go through the list once per start. Without this property the
        // choice is random, the default of the emitter.
        positions->setRandomized(flag);
        return true;
    }
    return false;
}

// Only names are stored here. The master is looked up when the slave is prepared, so its technique
// may stand later in the script than the slave.
bool PSSlaveEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* slave = emitterOf<PSSlaveEmitter>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    std::string word;
    if (slave == nullptr || property == nullptr) {
        return false;
    }
    if (isKeyword(property->name, TOKEN_MASTER_TECHNIQUE_NAME)) {
        if (!PSScriptTranslator::readWord(compiler, property, &word)) return false;
        slave->setMasterTechniqueName(word);
        return true;
    }
    if (isKeyword(property->name, TOKEN_MASTER_EMITTER_NAME)) {
        if (!PSScriptTranslator::readWord(compiler, property, &word)) return false;
        // Narrows the master to one of its emitters. If the script leaves this out, the slave
        // answers particles from any emitter of the master technique.
        slave->setMasterEmitterName(word);
        return true;
    }
    return false;
}

} // namespace engine
