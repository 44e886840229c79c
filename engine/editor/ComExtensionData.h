#pragma once

// What the editor attaches to any node beyond its ordinary properties: a
// free-form custom property and the action tag by which timelines find the
// node. Depends on the scene row (components).

#include "engine/foundation/Ref.h"
#include "engine/scene/Component.h"

#include <string>

namespace editor {

namespace timeline {

// The action tag of one node, shared with the timelines that bind to it.
class ActionTimelineData : public engine::Ref {
public:
    static ActionTimelineData* create(int actionTag);

    virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual bool init(int actionTag);

protected:
    ActionTimelineData() = default;

    int _actionTag = 0;
};

} // namespace timeline

class ComExtensionData : public engine::Component {
public:
    // Kept word for word: timelines look the component up by this name.
    static constexpr const char* kComponentName = "ComExtensionData";

    static ComExtensionData* create();
    ~ComExtensionData() override;

    bool init() override;
    void onEnter() override {}
    void onExit() override { onRemove(); }
    void onAdd() override {}
    void onRemove() override {}

    virtual void setCustomProperty(const std::string& customProperty) { _customProperty = customProperty; }
    virtual std::string getCustomProperty() const { return _customProperty; }
    virtual void setActionTag(int actionTag);
    virtual int getActionTag() const;

protected:
    ComExtensionData();

    std::string _customProperty;
    timeline::ActionTimelineData* _timelineData = nullptr;
};

} // namespace editor
