/*
 * Turns the observer and handler objects of a parsed particle script into live PSObserver and
 * PSEventHandler instances. An object's type name selects a kind translator from a registry table
 * and the registry makes the instance, which is stored as the node's context before its children
 * are walked. Kind translators keep no object of their own: they find the instance through the
 * parent node of the property they are given. A handler finds its observer through
 * gObserverInTranslation, which is set while that observer's children are translated. A kind
 * translator returns false for a property it does not take, and the observer's translator then
 * reports it.
 */
#include "engine/scripted-particles/PSObserverTranslators.h"

#include "engine/foundation/Log.h"
#include "engine/scripted-particles/PSComponentRegistries.h"
#include "engine/scripted-particles/PSEventHandlers.h"
#include "engine/scripted-particles/PSObserverKinds.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSScriptLimits.h"
#include "engine/scripted-particles/PSScriptTokens.h"

namespace engine {

namespace {

// The node's type tag is checked before the static_cast, which checks nothing itself. Callers
// treat null as a property that is not theirs.
const PSPropertyAbstractNode* asProperty(const PSAbstractNode* node) {
    return node != nullptr && node->type == PSAbstractNodeType::PROPERTY
               ? static_cast<const PSPropertyAbstractNode*>(node)
               : nullptr;
}

// The component a kind translator configures: the context of the property's object.
template <class Component, class Base> Component* contextOf(const PSAbstractNode* node) {
    // A property without a parent, or whose parent has no instance yet, configures nothing. The
    // translate methods therefore have to set context before they walk the children.
    if (node == nullptr || node->parent == nullptr || node->parent->context == nullptr) {
        return nullptr;
    }
    // The context was stored as a Base pointer by the translate method, so it is cast back to Base
    // first. The dynamic_cast then tests the real kind and gives null when the object is of
    // another one.
    return dynamic_cast<Component*>(static_cast<Base*>(node->parent->context));
}

// Null when the parent's instance is an observer of another kind, so a kind translator cannot
// configure the wrong class.
template <class Kind> Kind* observerOf(const PSAbstractNode* node) {
    return contextOf<Kind, PSObserver>(node);
}

// The same lookup for handler objects, whose context is set by
// PSEventHandlerTranslator::translate.
template <class Kind> Kind* handlerOf(const PSAbstractNode* node) {
    return contextOf<Kind, PSEventHandler>(node);
}

// A comparison word and a threshold, exactly two values. The word sets
// compare when it is one of the three; the threshold is read by read, and
// only when it reads is the property taken.
template <class Read>
bool readComparison(const PSPropertyAbstractNode* property, int* compare, Read read) {
    // Checked before indexing, since both values are read by position below.
    if (property->values.size() != 2) {
        return false;
    }
    std::string word;
    if (!PSScriptTranslator::getString(property->values[0], &word)) {
        return false;
    }
    // A word that matches none of the three leaves the caller's comparison as it was. Callers pass
    // in the current setting, so an unknown word keeps it.
    if (isKeyword(word, TOKEN_LESS_THAN)) {
        *compare = CO_LESS_THAN;
    } else if (isKeyword(word, TOKEN_GREATER_THAN)) {
        *compare = CO_GREATER_THAN;
    } else if (isKeyword(word, TOKEN_EQUALS)) {
        *compare = CO_EQUALS;
    }
    // By now the comparison may already have changed, even if this read fails. Callers store it in
    // either case and hold back just the threshold.
    return read(property->values[1]);
}

// Binds the generic reader to a float threshold; the time, velocity and position kinds share it,
// while the count kind brings its own reader for a whole number.
bool readFloatThreshold(const PSPropertyAbstractNode* property, int* compare, float* threshold) {
    return readComparison(property, compare,
                          [threshold](const PSAbstractNode* value) { return PSScriptTranslator::getFloat(value, threshold); });
}

// The observers' common keywords; false when the name is none of them (a
// value that fails is still taken: it is skipped, not passed on).
bool applyCommonObserverProperty(PSScriptCompiler* compiler, PSObserver* observer,
                                 const PSPropertyAbstractNode* property) {
    const std::string& name = property->name;
    bool flag = false;
    if (isKeyword(name, TOKEN_ENABLED)) {
        // On a new observer this is the first setEnabled call, so the script's value also becomes
        // the state that every start restores. A second such property would change the current
        // state alone.
        if (PSScriptTranslator::readBool(compiler, property, &flag)) observer->setEnabled(flag);
    } else if (isKeyword(name, TOKEN_OBSERVE_PARTICLE_TYPE)) {
        std::string word;
        if (!PSScriptTranslator::readWord(compiler, property, &word)) {
            // True means the name was recognised: the kind translator is not asked and no
            // unexpected-property error follows.
            return true;
        }
        const struct {
            size_t token;
            ParticleKind kind;
        } kinds[] = {
            {TOKEN_VISUAL_PARTICLE, ParticleKind::VISUAL},       {TOKEN_TECHNIQUE_PARTICLE, ParticleKind::TECHNIQUE},
            {TOKEN_EMITTER_PARTICLE, ParticleKind::EMITTER},     {TOKEN_AFFECTOR_PARTICLE, ParticleKind::AFFECTOR},
            {TOKEN_SYSTEM_PARTICLE, ParticleKind::SYSTEM},
        };
        for (const auto& row : kinds) {
            // A word outside the table sets no kind, so the observer's filter stays as it was.
            if (isKeyword(word, row.token)) {
                observer->setParticleTypeToObserve(row.kind);
            }
        }
    } else if (isKeyword(name, TOKEN_OBSERVE_INTERVAL)) {
        float seconds = 0.0f;
        // Setting the interval also switches interval timing on; a script without this property
        // leaves the observer testing every frame.
        if (PSScriptTranslator::readReal(compiler, property, &seconds)) observer->setObserverInterval(seconds);
    } else if (isKeyword(name, TOKEN_OBSERVE_UNTIL_EVENT)) {
        if (PSScriptTranslator::readBool(compiler, property, &flag)) observer->setObserveUntilEvent(flag);
    } else {
        return false;
    }
    return true;
}

// The observer object whose children are being translated, with its observer.
struct ObserverInTranslation {
    // Compared by address with a handler's parent, to tell whether that handler belongs to this
    // observer.
    const PSAbstractNode* node = nullptr;
    // Not retained here; it is used just while the children of node are being translated.
    PSObserver* observer = nullptr;
};
// Both members are null outside the translation of an observer. This is one plain variable for the
// whole file, so scripts have to be translated by one thread at a time.
ObserverInTranslation gObserverInTranslation;

} // namespace

// ---------------------------------------------------------------------------
// Registry side

PSScriptTranslator* PSObserverRegistry::getTranslator(const std::string& type) const {
    // The translators are built on the first call and live until the program ends, so callers must
    // not delete the pointer they get. One instance serves every object of its kind, which works
    // because the kind methods find their target through the node instead of storing it.
    static PSOnClearObserverTranslator onClear;
    static PSOnCollisionObserverTranslator onCollision;
    static PSOnCountObserverTranslator onCount;
    static PSOnEmissionObserverTranslator onEmission;
    static PSOnEventFlagObserverTranslator onEventFlag;
    static PSOnExpireObserverTranslator onExpire;
    static PSOnPositionObserverTranslator onPosition;
    static PSOnQuotaObserverTranslator onQuota;
    static PSOnRandomObserverTranslator onRandom;
    static PSOnTimeObserverTranslator onTime;
    static PSOnVelocityObserverTranslator onVelocity;
    // Type names are kept word for word: scripts name the kinds by them.
    const struct {
        const char* type;
        PSScriptTranslator* translator;
    } rows[] = {
        {"OnClear", &onClear},       {"OnCollision", &onCollision}, {"OnCount", &onCount},
        {"OnEmission", &onEmission}, {"OnEventFlag", &onEventFlag}, {"OnExpire", &onExpire},
        {"OnPosition", &onPosition}, {"OnQuota", &onQuota},         {"OnRandom", &onRandom},
        {"OnTime", &onTime},         {"OnVelocity", &onVelocity},
    };
    // The match is exact, including upper and lower case. A new kind needs a row here as well as
    // support in createObserver, since the translate method gives up when either one is lacking.
    for (const auto& row : rows) {
        if (type == row.type) {
            return row.translator;
        }
    }
    return nullptr;
}

// The handler counterpart of the observer lookup, with the same lifetime and exact matching. Null
// for an unlisted type makes PSEventHandlerTranslator::translate give up before it creates
// anything.
PSScriptTranslator* PSEventHandlerRegistry::getTranslator(const std::string& type) const {
    static PSDoAffectorEventHandlerTranslator doAffector;
    static PSDoEnableComponentEventHandlerTranslator doEnableComponent;
    static PSDoExpireEventHandlerTranslator doExpire;
    static PSDoFreezeEventHandlerTranslator doFreeze;
    static PSDoPlacementParticleEventHandlerTranslator doPlacementParticle;
    static PSDoScaleEventHandlerTranslator doScale;
    static PSDoStopSystemEventHandlerTranslator doStopSystem;
    const struct {
        const char* type;
        PSScriptTranslator* translator;
    } rows[] = {
        {"DoAffector", &doAffector},
        {"DoEnableComponent", &doEnableComponent},
        {"DoExpire", &doExpire},
        {"DoFreeze", &doFreeze},
        {"DoPlacementParticle", &doPlacementParticle},
        {"DoScale", &doScale},
        {"DoStopSystem", &doStopSystem},
    };
    for (const auto& row : rows) {
        if (type == row.type) {
            return row.translator;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Observer objects

void PSObserverTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    // Cleared first, so that after any early return the member does not still show the observer of
    // an earlier call.
    observer = nullptr;
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    const std::string type = object->name;
    PSObserverRegistry* registry = PSObserverRegistry::getInstance();
    // The translator is looked up before anything is made, so a type without one creates no
    // observer.
    PSScriptTranslator* kind = type.empty() ? nullptr : registry->getTranslator(type);
    PSObserver* made = kind ? registry->createObserver(type) : nullptr;
    // An empty or unknown type, or a failed creation, ends here: context stays unset and the
    // children are not visited.
    if (made == nullptr) {
        return;
    }
    made->setObserverType(type);
    if (object->parent != nullptr && object->parent->context != nullptr) {
        // Only a parent with a context gets the observer. The static_cast does no checking, so
        // that context has to be a particle system.
        static_cast<PSParticleSystem3D*>(object->parent->context)->addObserver(made);
    }
    // The first value after the type is the optional name; further values are not read.
    if (!object->values.empty()) {
        std::string name;
        getString(object->values[0], &name);
        made->setName(name);
    }
    // Must come before the loop, because observerOf reads this context for every property of the
    // object.
    object->context = made;
    // The previous entry is saved and put back at the end, so an observer translated inside
    // another does not lose the outer one its place.
    const ObserverInTranslation outer = gObserverInTranslation;
    gObserverInTranslation = {object, made};
    size_t handlersLeftOut = 0;
    for (PSAbstractNode* child : object->children) {
        if (child->type == PSAbstractNodeType::PROPERTY) {
            auto* property = static_cast<PSPropertyAbstractNode*>(child);
            // Common keywords go first, and the kind is asked only when none matches, so a kind
            // cannot redefine a shared name. The error is raised when both decline.
            if (!applyCommonObserverProperty(compiler, made, property) &&
                !kind->translateChildProperty(compiler, child)) {
                errorUnexpectedProperty(compiler, property);
            }
        } else if (child->type == PSAbstractNodeType::OBJECT) {
            // The count is of handlers actually attached, so one that could not be created uses up
            // no place. With the limit reached, a further handler object is counted but not
            // translated.
            if (isKeyword(static_cast<PSObjectAbstractNode*>(child)->cls, TOKEN_HANDLER) &&
                made->getEventHandlers().size() >= PSScriptLimits::kMaxHandlers) {
                ++handlersLeftOut;
            } else if (!kind->translateChildObject(compiler, child)) {
                // Objects the kind does not claim, handlers among them, go on to the general
                // processing. A handler translated from there attaches itself through
                // gObserverInTranslation.
                processNode(compiler, child);
            }
        } else {
            errorUnexpectedToken(compiler, child);
        }
    }
    // Reported once after the loop with the total, instead of once for each handler left out.
    if (handlersLeftOut > 0) {
        log("particle script %s line %u: observer \"%s\" has more than %zu handlers; %zu more are left out",
            object->file.c_str(), object->line, made->getName().c_str(), PSScriptLimits::kMaxHandlers,
            handlersLeftOut);
    }
    // Each path that set the entry above has to reach this line, so a return added inside the loop
    // would leave later handlers tied to this observer.
    gObserverInTranslation = outer;
    // Published last, when the children are done; a non-null value means the observer was made and
    // its children were walked.
    observer = made;
}

// Takes one property, a comparison word with a whole number. For a less-than word and 5,
// PSOnCountObserver then passes the particles numbered 1 to 4.
bool PSOnCountObserverTranslator::translateChildProperty(PSScriptCompiler* /*compiler*/, PSAbstractNode* node) {
    auto* count = observerOf<PSOnCountObserver>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    if (!count || !property || !isKeyword(property->name, TOKEN_COUNT_THRESHOLD)) {
        return false;
    }
    // Starts from the present setting, so that an unknown comparison word writes back what was
    // there.
    int compare = count->getCompare();
    unsigned int threshold = 0;
    const bool read = readComparison(property, &compare, [&threshold](const PSAbstractNode* value) {
        return PSScriptTranslator::getCountValue(value, &threshold);
    });
    count->setCompare(compare);
    // A number that cannot be read keeps the old threshold, and the false result makes the caller
    // report the property.
    if (read) {
        count->setThreshold(threshold);
    }
    return read;
}

bool PSOnEventFlagObserverTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* flags = observerOf<PSOnEventFlagObserver>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    unsigned int flag = 0;
    // The value is read last, only after the kind and the name have matched; a failed read leaves
    // the mask unchanged.
    if (!flags || !property || !isKeyword(property->name, TOKEN_EVENT_FLAG) ||
        !PSScriptTranslator::readUInt(compiler, property, &flag)) {
        return false;
    }
    flags->setEventFlag(flag);
    return true;
}

bool PSOnPositionObserverTranslator::translateChildProperty(PSScriptCompiler* /*compiler*/, PSAbstractNode* node) {
    auto* position = observerOf<PSOnPositionObserver>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    if (!position || !property) {
        return false;
    }
    // One row per axis pairs the script keyword with that axis's accessors, so the parsing below
    // is written once. The member pointers have to stay matched within a row, or one axis would
    // change another's setting.
    const struct {
        size_t token;
        int (PSOnPositionObserver::*compare)() const;
        void (PSOnPositionObserver::*setCompare)(int);
        void (PSOnPositionObserver::*setThreshold)(float);
    } axes[] = {
        {TOKEN_POSITION_X, &PSOnPositionObserver::getComparePositionX, &PSOnPositionObserver::setComparePositionX,
         &PSOnPositionObserver::setPositionXThreshold},
        {TOKEN_POSITION_Y, &PSOnPositionObserver::getComparePositionY, &PSOnPositionObserver::setComparePositionY,
         &PSOnPositionObserver::setPositionYThreshold},
        {TOKEN_POSITION_Z, &PSOnPositionObserver::getComparePositionZ, &PSOnPositionObserver::setComparePositionZ,
         &PSOnPositionObserver::setPositionZThreshold},
    };
    for (const auto& axis : axes) {
        if (!isKeyword(property->name, axis.token)) {
            continue;
        }
        int compare = (position->*axis.compare)();
        float threshold = 0.0f;
        const bool read = readFloatThreshold(property, &compare, &threshold);
        (position->*axis.setCompare)(compare);
        // The threshold setter also switches the axis on. When the number fails to read it is not
        // called, so the axis is not switched on by a comparison alone.
        if (read) {
            (position->*axis.setThreshold)(threshold);
        }
        return read;
    }
    // The name belongs to no axis, so the property is left to the caller to report.
    return false;
}

bool PSOnRandomObserverTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* random = observerOf<PSOnRandomObserver>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    float threshold = 0.0f;
    // Order matters in this condition: the null checks guard the name test, and the value is read
    // only when the name is the right one.
    if (!random || !property || !isKeyword(property->name, TOKEN_RANDOM_THRESHOLD) ||
        !PSScriptTranslator::readReal(compiler, property, &threshold)) {
        return false;
    }
    random->setThreshold(threshold);
    return true;
}

// Takes two independent properties: the comparison with its threshold, and the switch between a
// particle's age and the system's time since start. Their order in the script does not matter, as
// each sets its own fields.
bool PSOnTimeObserverTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* time = observerOf<PSOnTimeObserver>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    if (!time || !property) {
        return false;
    }
    if (isKeyword(property->name, TOKEN_ON_TIME)) {
        int compare = time->getCompare();
        float threshold = 0.0f;
        const bool read = readFloatThreshold(property, &compare, &threshold);
        // Stored even when the threshold fails to read, as in the other comparison properties.
        time->setCompare(compare);
        if (read) {
            time->setThreshold(threshold);
        }
        return read;
    }
    if (isKeyword(property->name, TOKEN_SINCE_START_SYSTEM)) {
        bool flag = false;
        if (!PSScriptTranslator::readBool(compiler, property, &flag)) return false;
        time->setSinceStartSystem(flag);
        return true;
    }
    return false;
}

// The threshold is stored as written in the script; the system's velocity scale is applied later,
// each time PSOnVelocityObserver::observe runs.
bool PSOnVelocityObserverTranslator::translateChildProperty(PSScriptCompiler* /*compiler*/, PSAbstractNode* node) {
    auto* velocity = observerOf<PSOnVelocityObserver>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    if (!velocity || !property || !isKeyword(property->name, TOKEN_VELOCITY_THRESHOLD)) {
        return false;
    }
    int compare = velocity->getCompare();
    float threshold = 0.0f;
    const bool read = readFloatThreshold(property, &compare, &threshold);
    velocity->setCompare(compare);
    if (read) {
        velocity->setThreshold(threshold);
    }
    return read;
}

// ---------------------------------------------------------------------------
// Handler objects

void PSEventHandlerTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    // Cleared first for the same reason as in the observer translator: an early return must not
    // show the handler of an earlier call.
    eventHandler = nullptr;
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    const std::string type = object->name;
    PSEventHandlerRegistry* registry = PSEventHandlerRegistry::getInstance();
    // As with observers, a type needs both a translator and a registry entry that can create it;
    // otherwise nothing is made and the node keeps no context.
    PSScriptTranslator* kind = type.empty() ? nullptr : registry->getTranslator(type);
    PSEventHandler* made = kind ? registry->createEventHandler(type) : nullptr;
    if (made == nullptr) {
        return;
    }
    made->setEventHandlerType(type);
    // Only the observer being translated is taken as the parent: an object
    // of the observer class at the top of a script holds the system instead.
    if (object->parent != nullptr && object->parent == gObserverInTranslation.node) {
        // The null test on the parent matters: outside an observer the stored node is null too,
        // and two nulls would compare equal and lead to a null observer here. Adding also gives
        // the handler its parent and scale before its own properties are read.
        gObserverInTranslation.observer->addEventHandler(made);
    }
    if (!object->values.empty()) {
        std::string name;
        // The name is set only when the value reads as a string; otherwise the handler keeps the
        // one it was created with.
        if (getString(object->values[0], &name)) {
            made->setName(name);
        }
    }
    // Set before the children are walked, because handlerOf finds the handler through it.
    object->context = made;
    walkKindChildren(compiler, object, kind);
    eventHandler = made;
}

// Takes the affector's name and the pre/post flag. Each is stored only after a successful read, so
// a bad value leaves the earlier setting in place.
bool PSDoAffectorEventHandlerTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* handler = handlerOf<PSDoAffectorEventHandler>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    if (!handler || !property) {
        return false;
    }
    if (isKeyword(property->name, TOKEN_FORCE_AFFECTOR)) {
        std::string name;
        if (!PSScriptTranslator::readWord(compiler, property, &name)) return false;
        handler->setAffectorName(name);
        return true;
    }
    if (isKeyword(property->name, TOKEN_PRE_POST)) {
        bool flag = false;
        if (!PSScriptTranslator::readBool(compiler, property, &flag)) return false;
        handler->setPrePost(flag);
        return true;
    }
    return false;
}

bool PSDoEnableComponentEventHandlerTranslator::translateChildProperty(PSScriptCompiler* /*compiler*/,
                                                                       PSAbstractNode* node) {
    auto* handler = handlerOf<PSDoEnableComponentEventHandler>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    // The property needs exactly three values: the kind of component, its name and the state to
    // give it.
    if (!handler || !property || !isKeyword(property->name, TOKEN_ENABLE_COMPONENT) ||
        property->values.size() != 3) {
        return false;
    }
    std::string word;
    std::string name;
    bool enabled = false;
    // All three values are read into locals before the handler is touched, so one unreadable value
    // leaves the handler wholly unchanged.
    if (!getString(property->values[0], &word) || !getString(property->values[1], &name) ||
        !getBoolean(property->values[2], &enabled)) {
        return false;
    }
    const struct {
        size_t token;
        ComponentKind kind;
    } kinds[] = {
        {TOKEN_EMITTER_COMPONENT, ComponentKind::EMITTER},
        {TOKEN_AFFECTOR_COMPONENT, ComponentKind::AFFECTOR},
        {TOKEN_OBSERVER_COMPONENT, ComponentKind::OBSERVER},
        {TOKEN_TECHNIQUE_COMPONENT, ComponentKind::TECHNIQUE},
    };
    // A kind word that is not in the table leaves the component type as it was, while the name and
    // the state are still stored below and the property counts as taken.
    for (const auto& row : kinds) {
        if (isKeyword(word, row.token)) {
            handler->setComponentType(row.kind);
        }
    }
    handler->setComponentName(name);
    handler->setComponentEnabled(enabled);
    return true;
}

// Tries the emitter name and the particle count first, then a table of inherit flags. At most one
// setting changes per call, since each match returns at once.
bool PSDoPlacementParticleEventHandlerTranslator::translateChildProperty(PSScriptCompiler* compiler,
                                                                         PSAbstractNode* node) {
    auto* handler = handlerOf<PSDoPlacementParticleEventHandler>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    if (!handler || !property) {
        return false;
    }
    const std::string& name = property->name;
    if (isKeyword(name, TOKEN_FORCE_EMITTER)) {
        std::string emitter;
        if (!PSScriptTranslator::readWord(compiler, property, &emitter)) return false;
        handler->setForceEmitterName(emitter);
        return true;
    }
    if (isKeyword(name, TOKEN_NUMBER_OF_PARTICLES)) {
        unsigned int count = 0;
        if (!PSScriptTranslator::readUInt(compiler, property, &count)) return false;
        handler->setNumberOfParticles(count);
        return true;
    }
    // Each row ties a keyword to a bool member of the handler through a pointer to data member, so
    // another inherit flag needs just one more row.
    const struct {
        size_t token;
        bool PSDoPlacementParticleEventHandler::*flag;
    } flags[] = {
        {TOKEN_INHERIT_POSITION, &PSDoPlacementParticleEventHandler::inheritPosition},
        {TOKEN_INHERIT_DIRECTION, &PSDoPlacementParticleEventHandler::inheritDirection},
        {TOKEN_INHERIT_ORIENTATION, &PSDoPlacementParticleEventHandler::inheritOrientation},
        {TOKEN_INHERIT_TIME_TO_LIVE, &PSDoPlacementParticleEventHandler::inheritTimeToLive},
        {TOKEN_INHERIT_MASS, &PSDoPlacementParticleEventHandler::inheritMass},
        {TOKEN_INHERIT_TEXTURE_COORD, &PSDoPlacementParticleEventHandler::inheritTextureCoordinate},
        {TOKEN_INHERIT_COLOUR, &PSDoPlacementParticleEventHandler::inheritColour},
        {TOKEN_INHERIT_WIDTH, &PSDoPlacementParticleEventHandler::inheritWidth},
        {TOKEN_INHERIT_HEIGHT, &PSDoPlacementParticleEventHandler::inheritHeight},
        {TOKEN_INHERIT_DEPTH, &PSDoPlacementParticleEventHandler::inheritDepth},
    };
    for (const auto& row : flags) {
        if (isKeyword(name, row.token)) {
            bool value = false;
            // Read into a local first, so that a bad value does not alter the flag. Returning
            // false ends the search, as the name has already matched.
            if (!PSScriptTranslator::readBool(compiler, property, &value)) return false;
            handler->*row.flag = value;
            return true;
        }
    }
    return false;
}

// Takes the scale fraction and the choice of what is scaled; the two are stored separately and may
// come in either order.
bool PSDoScaleEventHandlerTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    auto* handler = handlerOf<PSDoScaleEventHandler>(node);
    const PSPropertyAbstractNode* property = asProperty(node);
    if (!handler || !property) {
        return false;
    }
    if (isKeyword(property->name, TOKEN_SCALE_FRACTION)) {
        float fraction = 0.0f;
        if (!PSScriptTranslator::readReal(compiler, property, &fraction)) return false;
        handler->setScaleFraction(fraction);
        return true;
    }
    if (isKeyword(property->name, TOKEN_SCALE_TYPE)) {
        std::string word;
        if (!PSScriptTranslator::readWord(compiler, property, &word)) return false;
        // Two keywords are accepted for each scale type and lead to the same setting.
        if (isKeyword(word, TOKEN_TIME_TO_LIVE) || isKeyword(word, TOKEN_ST_TIME_TO_LIVE)) {
            handler->setScaleType(PSDoScaleEventHandler::ST_TIME_TO_LIVE);
            return true;
        }
        if (isKeyword(word, TOKEN_VELOCITY) || isKeyword(word, TOKEN_ST_VELOCITY)) {
            handler->setScaleType(PSDoScaleEventHandler::ST_VELOCITY);
            return true;
        }
    }
    // Reached by an unknown property name and also by a known scale-type property with an unknown
    // word; in both cases the handler is unchanged.
    return false;
}

} // namespace engine
