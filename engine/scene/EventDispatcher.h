#pragma once

#include "engine/foundation/Ref.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Camera;
class Event;
class EventCustom;
class EventListener;
class EventListenerCustom;
class EventTouch;
class Node;
class Touch;

// The engine's registry of event listeners. Listeners with a fixed priority
// are served in ascending priority (those below zero before, those above zero
// after the scene graph); listeners bound to nodes are served in the draw
// order of their nodes, the top-most node first. Changes made by callbacks
// while an event is being delivered take effect when the outermost delivery
// ends.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Registers the listener bound to the node (priority band 0). Refused
    // silently when the listener is incomplete. A listener of a node that is
    // not running starts paused. Such listeners hear an event in the reverse
    // of the nodes' draw order, protected children included.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Registers the listener with a fixed, non-zero priority.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Creates a custom listener for the name, registers it at priority 1 and
    // returns it (autoreleased; the dispatcher keeps its own reference while
    // registered). An empty callback gives back an unregistered listener.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    // Recursive: the target's ordinary and protected descendants too.
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    // Removes everything except the listeners of the dispatcher's internal ids.
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // Marks the node and its descendants for re-ordering before the next delivery.
    void setDirtyForNode(Node* node);

    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // The listeners filed under one listener id.
    class EventListenerVector {
    public:
        EventListenerVector();
        ~EventListenerVector();

        EventListenerVector(const EventListenerVector&) = delete;
        EventListenerVector& operator=(const EventListenerVector&) = delete;

        size_t size() const;
        bool empty() const;

        void push_back(EventListener* item);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        ssize_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(ssize_t index) { _gt0Index = index; }

    private:
        std::vector<EventListener*>* _fixedListeners;
        std::vector<EventListener*>* _sceneGraphListeners;
        ssize_t _gt0Index;
    };

protected:
    enum class DirtyFlag {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    void setDirty(const std::string& listenerID, DirtyFlag flag);
    void removeEventListenersForListenerID(const std::string& listenerID);
    void updateDirtyFlagForSceneGraph();
    void sortEventListeners(const std::string& listenerID);
    void sortEventListenersOfFixedPriority(const std::string& listenerID);
    void sortEventListenersOfSceneGraphPriority(const std::string& listenerID, Node* rootNode);
    void visitTarget(Node* node, bool isRootNode);
    void updateListeners(Event* event);
    void cleanToRemovedListeners();

    void dispatchTouchEvent(EventTouch* event);
    void dispatchEventToListeners(EventListenerVector* listeners,
                                  const std::function<bool(EventListener*)>& onEvent);
    void dispatchTouchEventToListeners(EventListenerVector* listeners,
                                       const std::function<bool(EventListener*)>& onEvent);

    // Fields (in the order of the registry's data model).
    std::unordered_map<std::string, EventListenerVector*> _listenerMap;
    std::unordered_map<std::string, DirtyFlag> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::vector<EventListener*>*> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::vector<EventListener*> _toRemovedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch;
    bool _isEnabled;
    int _nodePriorityIndex;
    std::set<std::string> _internalCustomListenerIDs;

private:
    // Pauses or resumes the listeners bound to the node (and its subtree).
    void setPausedForTarget(Node* target, bool paused, bool recursive);

    // Reusable scratch buffers for the camera walk and the touch branch, one
    // per nesting level, so that a delivery on a stable scene allocates
    // nothing once warmed up.
    template <class T> class ScratchStack {
    public:
        std::vector<T>& acquire();
        void releaseTop();

    private:
        std::vector<std::unique_ptr<std::vector<T>>> _buffers;
        size_t _depth = 0;
    };
    template <class T> class ScratchLease;

    ScratchStack<EventListener*> _listenerScratch;
    ScratchStack<Camera*> _cameraScratch;
    ScratchStack<Touch*> _touchScratch;
    std::vector<float> _globalZOrderScratch;
};

} // namespace engine
