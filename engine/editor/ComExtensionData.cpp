/*
 * Keeps an action tag in a separate reference-counted object that the component creates in init,
 * holds for its lifetime and releases when destroyed. The component's tag accessors forward to
 * that object, so whoever shares it sees the same tag.
 */
#include "engine/editor/ComExtensionData.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/ObjectFactory.h"

#include <new>

namespace editor {

namespace timeline {

ActionTimelineData* ActionTimelineData::create(int actionTag) {
    return engine::autoreleasedIfInitialised(new (std::nothrow) ActionTimelineData(),
                                             [actionTag](ActionTimelineData* d) { return d->init(actionTag); });
}

bool ActionTimelineData::init(int actionTag) {
    _actionTag = actionTag;
    return true;
}

} // namespace timeline

namespace {

// Wraps create, whose ComExtensionData* return type gives it a different function type from one
// returning engine::Ref*.
engine::Ref* createExtensionData() {
    return ComExtensionData::create();
}

const engine::ObjectFactory::TypeInfo registration(ComExtensionData::kComponentName, &createExtensionData);

} // namespace

ComExtensionData::ComExtensionData() {
    _name = kComponentName;
}

ComExtensionData::~ComExtensionData() {
    // Balances the retain in init.
    if (_timelineData) {
        _timelineData->release();
    }
}

ComExtensionData* ComExtensionData::create() {
    return engine::autoreleasedIfInitialised(new (std::nothrow) ComExtensionData(),
                                             [](ComExtensionData* c) { return c->init(); });
}

bool ComExtensionData::init() {
    _timelineData = timeline::ActionTimelineData::create(0);
    if (_timelineData) {
        _timelineData->retain();
    }
    // Succeeds even without the tag object; setActionTag then does nothing and getActionTag
    // returns 0.
    return true;
}

void ComExtensionData::setActionTag(int actionTag) {
    if (_timelineData) {
        _timelineData->setActionTag(actionTag);
    }
}

int ComExtensionData::getActionTag() const {
    return _timelineData ? _timelineData->getActionTag() : 0;
}

} // namespace editor
