/*
 * Files event listeners under listener ids and delivers events to them in priority order. An id
 * has two lists: node-bound listeners, sorted by the draw order of their nodes, and fixed-priority
 * listeners, sorted by number. Adding, removing and reordering merely mark ids or nodes dirty; the
 * sort waits until an event of that id is dispatched. While callbacks run the lists keep their
 * size: additions wait in _toAddedListeners, removed listeners are unregistered and skipped, and
 * updateListeners settles both once the outermost delivery is done. The dispatcher holds one
 * reference per listener, taken in addEventListener and given back on removal.
 */
#include "engine/scene/EventDispatcher.h"

#include "engine/renderer/EngineServices.h"
#include "engine/events/Event.h"
#include "engine/events/EventAcceleration.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerAcceleration.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/EventTouch.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"

#include <algorithm>
#include <cstdint>
#include <cmath>

namespace engine {

namespace {

// A widget keeps its parts, and a scroll view or tab control the widgets put
// in it, as protected children: their listeners belong to the node's subtree
// like those of ordinary children.
template <typename Visit> void forEachChild(Node* node, Visit visit) {
    const auto& children = node->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        visit(children.at(i));
    }
    // The cast yields null for a node without protected children, which then has just the ordinary
    // list visited.
    if (auto* guarded = dynamic_cast<ProtectedNode*>(node)) {
        const auto& parts = guarded->getProtectedChildren();
        for (ssize_t i = 0; i < parts.size(); ++i) {
            visit(parts.at(i));
        }
    }
}

// Ids of event kinds that have no listener class of their own.
const std::string MOUSE_LISTENER_ID = "__eng_mouse";
const std::string FOCUS_LISTENER_ID = "__eng_focus_event";
const std::string CONTROLLER_LISTENER_ID = "__eng_controller";
const std::string NO_LISTENER_ID;

const std::string& listenerIDForEvent(Event* event) {
    switch (event->getType()) {
    case Event::Type::TOUCH:
        // Touch events are delivered under both touch ids.
        return EventListenerTouchOneByOne::LISTENER_ID;
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return MOUSE_LISTENER_ID;
    case Event::Type::FOCUS:
        return FOCUS_LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return CONTROLLER_LISTENER_ID;
    case Event::Type::CUSTOM:
        // The event's name doubles as the listener id, so a custom event reaches the listeners
        // filed under the same string.
        return static_cast<EventCustom*>(event)->getEventName();
    }
    return NO_LISTENER_ID;
}

// The registration test is what hides a listener removed by an earlier callback of the same
// delivery: it is still in its list then, but already marked as unregistered.
bool isEligible(const EventListener* listener) {
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// Offers the event to the fixed-priority listeners from *index up to end (or
// the list's end), advancing *index; true once one of them stops it.
bool deliverToFixed(const std::vector<EventListener*>* fixedListeners, size_t* index, size_t end,
                    const std::function<bool(EventListener*)>& onEvent) {
    if (!fixedListeners) {
        return false;
    }
    // The caller owns the index, so a second call carries on where the first one ended. The size
    // is read again on each step, next to the given end.
    for (; *index < end && *index < fixedListeners->size(); ++*index) {
        EventListener* listener = (*fixedListeners)[*index];
        if (isEligible(listener) && onEvent(listener)) {
            return true;
        }
    }
    return false;
}

// Offers the event in priority order: the fixed listeners of negative
// priority first, then the scene-graph step (given the scene-graph list,
// true once it stopped the event), the other fixed listeners last.
template <typename SceneGraphStep>
void deliverInPriorityOrder(const EventDispatcher::EventListenerVector* listeners,
                            const std::function<bool(EventListener*)>& onEvent,
                            SceneGraphStep&& sceneGraphStep) {
    const std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
    size_t i = 0;
    // Number of fixed listeners with a negative priority, as counted by the last sort. With
    // priorities -7, -2, 1, 5 it is 2: the first call offers entries 0 and 1 and leaves i at 2,
    // and the last call below starts there with priority 1.
    const ssize_t belowZero = listeners->getGt0Index();
    if (deliverToFixed(fixedListeners, &i, belowZero > 0 ? static_cast<size_t>(belowZero) : 0, onEvent)) {
        return;
    }
    if (sceneGraphStep(listeners->getSceneGraphPriorityListeners())) {
        return;
    }
    // SIZE_MAX lifts the upper bound, so the end of the list is the limit.
    deliverToFixed(fixedListeners, &i, SIZE_MAX, onEvent);
}

// Keeps the in-dispatch count raised for the length of one delivery, also
// when a callback throws.
class DispatchGuard {
public:
    // The count is a reference to the dispatcher's own. Above zero it makes additions and removals
    // wait; above one it marks a nested delivery, which must leave the flush to the outer one.
    explicit DispatchGuard(int& count) : _count(count) { ++_count; }
    ~DispatchGuard() { --_count; }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    int& _count;
};

// Erases the first occurrence of value; true when there was one.
template <class T> bool eraseFirst(std::vector<T>& list, T value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Scratch buffers

template <class T> std::vector<T>& EventDispatcher::ScratchStack<T>::acquire() {
    // Buffers are handed out like a stack, so a nested delivery gets its own instead of
    // overwriting the one an outer delivery is reading. They sit behind unique_ptr because the
    // outer lease holds a reference to its vector, which has to stay valid when _buffers itself
    // grows and moves its elements.
    if (_depth == _buffers.size()) {
        _buffers.push_back(std::make_unique<std::vector<T>>());
    }
    return *_buffers[_depth++];
}

// Gives back the buffer acquired last, so releases must come in the reverse order of the
// acquisitions; scoped leases ensure that. Clearing keeps the vector's capacity for the next
// delivery.
template <class T> void EventDispatcher::ScratchStack<T>::releaseTop() {
    --_depth;
    _buffers[_depth]->clear();
}

// One buffer of a scratch stack, held for a scope.
template <class T> class EventDispatcher::ScratchLease {
public:
    explicit ScratchLease(ScratchStack<T>& stack) : _stack(stack), _buffer(stack.acquire()) {}
    ~ScratchLease() { _stack.releaseTop(); }
    // A copy would release the stack twice and so clear a buffer that an outer scope still uses.
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    std::vector<T>& get() { return _buffer; }

private:
    ScratchStack<T>& _stack;
    std::vector<T>& _buffer;
};

// ---------------------------------------------------------------------------
// EventListenerVector

EventDispatcher::EventListenerVector::EventListenerVector()
    : _fixedListeners(nullptr), _sceneGraphListeners(nullptr), _gt0Index(0) {}

// Frees the two lists but not the listeners in them: their references are released by the
// dispatcher's removal paths, which have to run first.
EventDispatcher::EventListenerVector::~EventListenerVector() {
    delete _sceneGraphListeners;
    delete _fixedListeners;
}

size_t EventDispatcher::EventListenerVector::size() const {
    size_t count = 0;
    if (_sceneGraphListeners) {
        count += _sceneGraphListeners->size();
    }
    if (_fixedListeners) {
        count += _fixedListeners->size();
    }
    return count;
}

bool EventDispatcher::EventListenerVector::empty() const {
    return (_sceneGraphListeners == nullptr || _sceneGraphListeners->empty()) &&
           (_fixedListeners == nullptr || _fixedListeners->empty());
}

// Appends without sorting; the caller has to mark the id dirty. Priority 0 is what tells a
// node-bound listener from a fixed one, so the priority must be set before the listener gets here.
void EventDispatcher::EventListenerVector::push_back(EventListener* listener) {
    std::vector<EventListener*>*& list =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    // The list variable is a reference to the member pointer, so the new vector is stored in the
    // object itself.
    if (list == nullptr) {
        list = new std::vector<EventListener*>();
        list->reserve(100);
    }
    list->push_back(listener);
}

void EventDispatcher::EventListenerVector::clearSceneGraphListeners() {
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clearFixedListeners() {
    delete _fixedListeners;
    _fixedListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clear() {
    clearSceneGraphListeners();
    clearFixedListeners();
}

// ---------------------------------------------------------------------------
// Construction

EventDispatcher::EventDispatcher() : _inDispatch(0), _isEnabled(false), _nodePriorityIndex(0) {
    _toAddedListeners.reserve(50);
    _toRemovedListeners.reserve(50);
    // Listeners of these ids survive removeAllEventListeners.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // With the set of protected ids empty, the call below removes the listeners of those ids too.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    // Frees the per-node lists that the removals did not already delete along with their last
    // listener.
    for (auto& entry : _nodeListenersMap) {
        delete entry.second;
    }
}

// ---------------------------------------------------------------------------
// Adding

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // A null node or a listener that is already registered cannot be filed
    // soundly; both are refused like an incomplete listener.
    if (listener == nullptr || node == nullptr || listener->isRegistered() || !listener->checkAvailable()) {
        // The refusal is silent, and a refused listener is neither changed nor retained.
        return;
    }
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    // Set before the listener is filed, so that a second attempt to add it is refused even while
    // it still waits in _toAddedListeners.
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    // Priority 0 is the band of node-bound listeners; a fixed listener there
    // would be filed as a node listener without a node.
    if (listener == nullptr || fixedPriority == 0 || listener->isRegistered() ||
        !listener->checkAvailable()) {
        return;
    }
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // A fixed listener has no node through which it could be resumed, so a pause left from earlier
    // use is cleared here.
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom*
EventDispatcher::addCustomEventListener(const std::string& eventName,
                                        const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener) {
        // Priority 1 places the callback after the fixed listeners of negative priority and after
        // the node-bound ones.
        addEventListenerWithFixedPriority(listener, 1);
    }
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // This is the dispatcher's reference to the listener. It moves along with the pointer from the
    // waiting list into the id's list, and whichever path removes the listener releases it.
    listener->retain();
    if (_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        // A delivery may be walking the very list the listener belongs in, so it is filed by
        // updateListeners and does not see the event being delivered.
        _toAddedListeners.push_back(listener);
    }
}

// Files the listener under its id at once. This may run when nothing is being delivered, or from
// updateListeners after the callbacks are done; it takes no reference of its own.
void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const std::string& listenerID = listener->getListenerID();
    EventListenerVector* listeners = nullptr;
    auto it = _listenerMap.find(listenerID);
    if (it == _listenerMap.end()) {
        listeners = new EventListenerVector();
        _listenerMap.emplace(listenerID, listeners);
    } else {
        listeners = it->second;
    }
    listeners->push_back(listener);

    if (listener->getFixedPriority() == 0) {
        setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        Node* node = listener->getAssociatedNode();
        if (node) {
            associateNodeAndEventListener(node, listener);
            if (!node->isRunning()) {
                // A listener on a node that is not running starts paused and gets no events until
                // it is resumed, for instance through resumeEventListenersForTarget.
                listener->setPaused(true);
            }
        }
    } else {
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
}

// Records the listener under its node, which is how pausing, removal by target and the draw-order
// walk find it.
void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    std::vector<EventListener*>*& list = _nodeListenersMap[node];
    if (list == nullptr) {
        list = new std::vector<EventListener*>();
    }
    list->push_back(listener);
}

// The entry goes together with its last listener. Other methods take the mere presence of a node
// in _nodeListenersMap as proof that it has listeners, so an empty list must not stay behind.
void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto it = _nodeListenersMap.find(node);
    if (it == _nodeListenersMap.end()) {
        return;
    }
    std::vector<EventListener*>* list = it->second;
    eraseFirst(*list, listener);
    if (list->empty()) {
        delete list;
        _nodeListenersMap.erase(it);
    }
}

void EventDispatcher::setDirty(const std::string& listenerID, DirtyFlag flag) {
    auto it = _priorityDirtyFlagMap.find(listenerID);
    if (it == _priorityDirtyFlagMap.end()) {
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    } else {
        // The flags are combined by bits: an id already due for a fixed-priority sort keeps that
        // mark when a scene-graph sort is requested as well.
        it->second = static_cast<DirtyFlag>(static_cast<int>(it->second) | static_cast<int>(flag));
    }
}

// ---------------------------------------------------------------------------
// Removing

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener == nullptr) {
        return;
    }
    // A listener in this list is already unregistered and waits for the flush. Treating it again
    // would queue it twice, and its single reference would be released twice.
    if (std::find(_toRemovedListeners.begin(), _toRemovedListeners.end(), listener) !=
        _toRemovedListeners.end()) {
        return;
    }

    // A listener is always filed under its own id.
    auto entry = _listenerMap.find(listener->getListenerID());
    if (entry != _listenerMap.end()) {
        EventListenerVector* listeners = entry->second;
        bool found = false;
        // Takes the listener out of one of the two lists if it is there, and reports that through
        // found. Outside a delivery the entry is erased and released at once; during one it stays
        // in place.
        auto removeFrom = [&](std::vector<EventListener*>* list) {
            if (list == nullptr) {
                return;
            }
            auto it = std::find(list->begin(), list->end(), listener);
            if (it == list->end()) {
                return;
            }
            found = true;
            listener->setRegistered(false);
            if (listener->getAssociatedNode()) {
                // The node link is cut right away, even during a delivery, because the node may be
                // destroyed before the flush.
                dissociateNodeAndEventListener(listener->getAssociatedNode(), listener);
                listener->setAssociatedNode(nullptr);
            }
            if (_inDispatch == 0) {
                list->erase(it);
                listener->release();
            } else {
                // The running delivery skips it (no longer registered); the
                // reference is kept until the flush.
                _toRemovedListeners.push_back(listener);
            }
        };

        // The listener may be gone after the release: only the map key is
        // used from here on.
        removeFrom(listeners->getSceneGraphPriorityListeners());
        // A listener is filed in one list, so the fixed one is searched just when the scene-graph
        // list did not hold it. Marking the id dirty also has the count of negative priorities
        // worked out again at the next sort.
        if (found) {
            setDirty(entry->first, DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else {
            removeFrom(listeners->getFixedPriorityListeners());
            if (found) {
                setDirty(entry->first, DirtyFlag::FIXED_PRIORITY);
            }
        }
        if (found) {
            // During a delivery the listener is still in its list, so the entry is not empty here
            // and the vector that the running delivery points to survives.
            if (listeners->empty()) {
                _priorityDirtyFlagMap.erase(entry->first);
                delete listeners;
                _listenerMap.erase(entry);
            }
            return;
        }
    }

    // Reached for a listener that was added during a delivery and is removed before the flush. It
    // is in no list and not yet recorded under its node, so dropping the pending entry and its
    // reference is enough.
    auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (pending != _toAddedListeners.end()) {
        listener->setRegistered(false);
        _toAddedListeners.erase(pending);
        listener->release();
    }
}

// Removes all listeners of one id, both the filed ones and those still waiting to be added.
void EventDispatcher::removeEventListenersForListenerID(const std::string& requestedID) {
    // The id may live inside a listener that is released below.
    const std::string listenerID = requestedID;

    auto entry = _listenerMap.find(listenerID);
    if (entry != _listenerMap.end()) {
        EventListenerVector* listeners = entry->second;
        // Outside a delivery this empties the list and releases its listeners. During one it
        // merely unregisters them and steps on, so that indices into the list stay valid;
        // updateListeners later drops unregistered entries when it tidies this id.
        auto removeAll = [this](std::vector<EventListener*>* list) {
            if (list == nullptr) {
                return;
            }
            for (auto it = list->begin(); it != list->end();) {
                EventListener* listener = *it;
                listener->setRegistered(false);
                if (listener->getAssociatedNode()) {
                    dissociateNodeAndEventListener(listener->getAssociatedNode(), listener);
                    listener->setAssociatedNode(nullptr);
                }
                if (_inDispatch == 0) {
                    it = list->erase(it);
                    listener->release();
                } else {
                    ++it;
                }
            }
        };
        removeAll(listeners->getSceneGraphPriorityListeners());
        removeAll(listeners->getFixedPriorityListeners());

        _priorityDirtyFlagMap.erase(listenerID);

        // During a delivery the vector and its map entry must outlive the walk that may be using
        // them, so they are deleted here only when none is running.
        if (_inDispatch == 0) {
            listeners->clear();
            delete listeners;
            _listenerMap.erase(entry);
        }
    }

    // Waiting listeners are in no list yet, so they can be released even during a delivery.
    // Without this step the flush would file them after their id had been removed.
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* listener = *it;
        if (listener->getListenerID() == listenerID) {
            listener->setRegistered(false);
            it = _toAddedListeners.erase(it);
            listener->release();
        } else {
            ++it;
        }
    }
}

// Detaches a node from the dispatcher, with its whole subtree when recursive.
void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) {
        return;
    }
    // Both containers are keyed by the bare node pointer; the entries go first so that none
    // remains for a node about to be destroyed.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        // Each removal edits the node's own list.
        const std::vector<EventListener*> listeners = *it->second;
        for (EventListener* listener : listeners) {
            removeEventListener(listener);
        }
    }

    // Listeners added to this node during the current delivery are not in _nodeListenersMap yet
    // and have to be looked for separately.
    for (auto pending = _toAddedListeners.begin(); pending != _toAddedListeners.end();) {
        EventListener* listener = *pending;
        if (listener->getAssociatedNode() == target) {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            pending = _toAddedListeners.erase(pending);
            listener->release();
        } else {
            ++pending;
        }
    }

    if (recursive) {
        forEachChild(target, [this](Node* child) { removeEventListenersForTarget(child, true); });
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeEventListenersForListenerID(customEventName);
}

// Removes the listeners of all ids except the internal ones. The ids are copied first because each
// removal may erase the map entry that a direct walk would be standing on.
void EventDispatcher::removeAllEventListeners() {
    bool cleanMap = true;
    std::vector<std::string> types;
    types.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first) != 0) {
            cleanMap = false;
        } else {
            types.push_back(entry.first);
        }
    }
    for (const std::string& type : types) {
        removeEventListenersForListenerID(type);
    }
    // The map may be cleared as a whole only when no internal id was found and no delivery is
    // holding a pointer to one of its vectors.
    if (_inDispatch == 0 && cleanMap) {
        _listenerMap.clear();
    }
}

// ---------------------------------------------------------------------------
// Pausing and ordering

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, true, recursive);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, false, recursive);
}

// Sets the paused state on the node's filed listeners and on those still waiting to be added. For
// a waiting one this is not final: forceAddEventListener pauses it if the node is not running when
// it is filed.
void EventDispatcher::setPausedForTarget(Node* target, bool paused, bool recursive) {
    if (target == nullptr) {
        return;
    }
    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        for (EventListener* listener : *it->second) {
            listener->setPaused(paused);
        }
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) {
            listener->setPaused(paused);
        }
    }
    // Resumed listeners take their place in the draw order again.
    if (!paused) {
        setDirtyForNode(target);
    }
    if (recursive) {
        forEachChild(target, [this, paused](Node* child) { setPausedForTarget(child, paused, true); });
    }
}

// Notes the nodes of a subtree whose place in the draw order may have changed. Nodes without
// listeners are left out, but their children are still visited, since a listener may sit further
// down.
void EventDispatcher::setDirtyForNode(Node* node) {
    if (node == nullptr) {
        return;
    }
    if (_nodeListenersMap.find(node) != _nodeListenersMap.end()) {
        _dirtyNodes.insert(node);
    }
    forEachChild(node, [this](Node* child) { setDirtyForNode(child); });
}

// Turns the noted nodes into dirty listener ids. A node with a touch and a keyboard listener marks
// both ids, and each is sorted when an event of its kind arrives. Nodes that have lost their
// listeners since being noted are passed over.
void EventDispatcher::updateDirtyFlagForSceneGraph() {
    if (_dirtyNodes.empty()) {
        return;
    }
    for (Node* node : _dirtyNodes) {
        auto it = _nodeListenersMap.find(node);
        if (it != _nodeListenersMap.end()) {
            for (EventListener* listener : *it->second) {
                setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
            }
        }
    }
    _dirtyNodes.clear();
}

// Sorts the lists of one id that are marked dirty. An id with no mark costs one map lookup, so
// this can run before each delivery.
void EventDispatcher::sortEventListeners(const std::string& listenerID) {
    auto it = _priorityDirtyFlagMap.find(listenerID);
    if (it == _priorityDirtyFlagMap.end() || it->second == DirtyFlag::NONE) {
        return;
    }
    const int dirtyFlag = static_cast<int>(it->second);
    // Cleared before sorting, because the branch below may set the scene-graph mark again when
    // there is no running scene, and that mark has to last until the next delivery.
    it->second = DirtyFlag::NONE;

    if (dirtyFlag & static_cast<int>(DirtyFlag::FIXED_PRIORITY)) {
        sortEventListenersOfFixedPriority(listenerID);
    }
    if (dirtyFlag & static_cast<int>(DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        Scene* rootNode = startedEngineServices().runningScene;
        if (rootNode) {
            sortEventListenersOfSceneGraphPriority(listenerID, rootNode);
        } else {
            // Sorted at the first delivery after a scene runs.
            _priorityDirtyFlagMap[listenerID] = DirtyFlag::SCENE_GRAPH_PRIORITY;
        }
    }
}

// Sorts by ascending number. The sort is stable, so listeners of equal priority keep the order
// they had, which for new ones is the order of adding.
void EventDispatcher::sortEventListenersOfFixedPriority(const std::string& listenerID) {
    auto it = _listenerMap.find(listenerID);
    if (it == _listenerMap.end()) {
        return;
    }
    std::vector<EventListener*>* fixedListeners = it->second->getFixedPriorityListeners();
    if (fixedListeners == nullptr) {
        return;
    }
    std::stable_sort(fixedListeners->begin(), fixedListeners->end(),
                     [](const EventListener* l1, const EventListener* l2) {
                         return l1->getFixedPriority() < l2->getFixedPriority();
                     });

    // Counts the leading negative priorities: 5, -2, 1, -7 sorts to -7, -2, 1, 5 and gives 2. That
    // is the point where deliverInPriorityOrder breaks off to serve the node-bound listeners.
    ssize_t index = 0;
    for (const EventListener* listener : *fixedListeners) {
        if (listener->getFixedPriority() >= 0) {
            break;
        }
        ++index;
    }
    it->second->setGt0Index(index);
}

// Orders the node-bound listeners of one id so that the node drawn last, the one in front, is
// offered the event first.
void EventDispatcher::sortEventListenersOfSceneGraphPriority(const std::string& listenerID, Node* rootNode) {
    auto it = _listenerMap.find(listenerID);
    if (it == _listenerMap.end()) {
        return;
    }
    std::vector<EventListener*>* sceneGraphListeners = it->second->getSceneGraphPriorityListeners();
    if (sceneGraphListeners == nullptr) {
        return;
    }

    // Priorities are worked out afresh for each sort: nodes may have moved or left the scene since
    // the last one, and the old numbers would mix with the new.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);

    // Nodes outside the running scene get 0 and so come last.
    std::stable_sort(sceneGraphListeners->begin(), sceneGraphListeners->end(),
                     [this](const EventListener* l1, const EventListener* l2) {
                         // Numbers given by the walk start at 1, and the map's lookup creates a 0
                         // for a node it does not hold. The larger number sorts first, and the
                         // stable sort keeps several listeners of one node in their existing
                         // order.
                         return _nodePriorityMap[l1->getAssociatedNode()] >
                                _nodePriorityMap[l2->getAssociatedNode()];
                     });
}

// Collects the nodes that have listeners in draw order, grouped by global z, and at the root call
// turns the groups into priority numbers.
void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    // The draw order: ordinary children below zero, protected children below
    // zero, the node, the rest of the protected children, the rest of the
    // ordinary ones.
    node->sortAllChildren();
    auto* guarded = dynamic_cast<ProtectedNode*>(node);
    if (guarded) {
        guarded->sortAllProtectedChildren();
    }
    static const Vector<Node*> kNoParts;
    const Vector<Node*>& children = node->getChildren();
    const Vector<Node*>& parts = guarded ? guarded->getProtectedChildren() : kNoParts;
    ssize_t i = 0;
    ssize_t j = 0;
    // Visits list from `next` on: only those below zero, or all the rest.
    auto visitFrom = [this](const Vector<Node*>& list, ssize_t& next, bool belowZeroOnly) {
        // The position belongs to the caller, so the second call on a list resumes where the first
        // stopped. The early return relies on the children having been sorted by local z above:
        // the first one at zero or more ends the part drawn behind the node.
        for (; next < list.size(); ++next) {
            Node* child = list.at(next);
            if (belowZeroOnly && (child == nullptr || child->getLocalZOrder() >= 0)) {
                return;
            }
            if (child) {
                visitTarget(child, false);
            }
        }
    };
    visitFrom(children, i, true);
    visitFrom(parts, j, true);

    if (_nodeListenersMap.find(node) != _nodeListenersMap.end()) {
        float globalZOrder = node->getGlobalZOrder();
        // NaN has no place in an ordering; such a node counts as the default.
        if (std::isnan(globalZOrder)) {
            globalZOrder = 0.0f;
        }
        // Global z outranks the position in the tree, so nodes are gathered per value; within one
        // value they keep the order of the walk.
        _globalZOrderNodeMap[globalZOrder].push_back(node);
    }

    visitFrom(parts, j, false);
    visitFrom(children, i, false);

    // Numbers can be given only after the whole tree has been walked, since a late node may have
    // the lowest global z.
    if (isRootNode) {
        _globalZOrderScratch.clear();
        for (const auto& entry : _globalZOrderNodeMap) {
            _globalZOrderScratch.push_back(entry.first);
        }
        std::sort(_globalZOrderScratch.begin(), _globalZOrderScratch.end());
        for (float globalZOrder : _globalZOrderScratch) {
            for (Node* target : _globalZOrderNodeMap[globalZOrder]) {
                // Numbers rise from back to front. With nodes A and B at global z 0 and C at 1, A
                // gets 1, B gets 2 and C gets 3, so listeners are offered events in the order C,
                // B, A.
                _nodePriorityMap[target] = ++_nodePriorityIndex;
            }
        }
        // Emptied so that the next walk does not number these nodes again.
        _globalZOrderNodeMap.clear();
    }
}

// ---------------------------------------------------------------------------
// Flushing

void EventDispatcher::updateListeners(Event* event) {
    // A nested delivery leaves the flush to the outermost one, whose loops still hold indices and
    // pointers into the lists. The outermost runs this with the count at 1.
    if (_inDispatch > 1) {
        return;
    }

    // Drops the unregistered listeners of one id and then its empty lists.
    auto tidy = [this](const std::string& listenerID) {
        auto it = _listenerMap.find(listenerID);
        if (it == _listenerMap.end()) {
            return;
        }
        EventListenerVector* listeners = it->second;
        auto dropUnregistered = [this](std::vector<EventListener*>* list) {
            if (list == nullptr) {
                return;
            }
            for (auto entry = list->begin(); entry != list->end();) {
                EventListener* listener = *entry;
                if (!listener->isRegistered()) {
                    // Taken off the waiting list before the release; otherwise
                    // cleanToRemovedListeners would reach a listener that may already have been
                    // destroyed, and release it again.
                    eraseFirst(_toRemovedListeners, listener);
                    entry = list->erase(entry);
                    listener->release();
                } else {
                    ++entry;
                }
            }
        };
        dropUnregistered(listeners->getSceneGraphPriorityListeners());
        dropUnregistered(listeners->getFixedPriorityListeners());
        if (listeners->getSceneGraphPriorityListeners() &&
            listeners->getSceneGraphPriorityListeners()->empty()) {
            listeners->clearSceneGraphListeners();
        }
        if (listeners->getFixedPriorityListeners() && listeners->getFixedPriorityListeners()->empty()) {
            listeners->clearFixedListeners();
        }
    };

    // A touch event is delivered under two ids, so both are tidied; other events have one.
    if (event->getType() == Event::Type::TOUCH) {
        tidy(EventListenerTouchOneByOne::LISTENER_ID);
        tidy(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        tidy(listenerIDForEvent(event));
    }

    // Removes ids left without listeners, together with their dirty flags. This has to come before
    // the additions, which create the entry they need again.
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        if (it->second->empty()) {
            _priorityDirtyFlagMap.erase(it->first);
            delete it->second;
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
    }

    // The listeners carry the reference taken when they were added, so clearing the waiting list
    // releases nothing. Filing marks their ids dirty, which puts them in order before the next
    // event of that kind.
    if (!_toAddedListeners.empty()) {
        for (size_t i = 0; i < _toAddedListeners.size(); ++i) {
            forceAddEventListener(_toAddedListeners[i]);
        }
        _toAddedListeners.clear();
    }

    // What remains are removed listeners whose id is not that of the event, for example a keyboard
    // listener removed from within a touch callback.
    if (!_toRemovedListeners.empty()) {
        cleanToRemovedListeners();
    }
}

// Finishes removals that the tidying by id did not cover: each waiting listener is taken out of
// its list and the reference kept for it is released.
void EventDispatcher::cleanToRemovedListeners() {
    for (EventListener* listener : _toRemovedListeners) {
        auto it = _listenerMap.find(listener->getListenerID());
        if (it == _listenerMap.end()) {
            // The id's entry is gone, so there is no list to edit, but the reference is still
            // owed.
            listener->release();
            continue;
        }
        EventListenerVector* listeners = it->second;
        std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
        std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
        // Counts the lists the listener was erased from, as each filing stands for one reference.
        int found = 0;
        if (sceneGraphListeners && eraseFirst(*sceneGraphListeners, listener)) {
            ++found;
        }
        if (fixedListeners && eraseFirst(*fixedListeners, listener)) {
            ++found;
        }
        if (found > 0) {
            if (sceneGraphListeners && sceneGraphListeners->empty()) {
                listeners->clearSceneGraphListeners();
            }
            if (fixedListeners && fixedListeners->empty()) {
                listeners->clearFixedListeners();
            }
        } else {
            // Found in neither list: the one reference that came with the waiting entry is still
            // released.
            found = 1;
        }
        for (; found > 0; --found) {
            listener->release();
        }
    }
    // The pointers may be dangling after the releases, so they are dropped without being looked
    // at.
    _toRemovedListeners.clear();
}

// ---------------------------------------------------------------------------
// Delivery

void EventDispatcher::dispatchEvent(Event* event) {
    // While the dispatcher is disabled, which is its state after construction, events are
    // discarded rather than stored.
    if (!_isEnabled || event == nullptr) {
        return;
    }
    // The same event object may be sent again (the director reuses its own
    // events every frame): a stop belongs to one delivery only.
    event->resetStopped();

    updateDirtyFlagForSceneGraph();

    // From here on additions and removals wait. The guard lasts until after updateListeners has
    // run, which relies on a count of 1 to recognise the outermost delivery.
    DispatchGuard guard(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        // dispatchTouchEvent sorts its two ids and flushes by itself.
        return;
    }

    const std::string& listenerID = listenerIDForEvent(event);
    // Sorting comes before the walk, so that listeners added or reordered since the last event of
    // this kind are in their right place.
    sortEventListeners(listenerID);

    auto it = _listenerMap.find(listenerID);
    if (it != _listenerMap.end()) {
        auto onEvent = [event](EventListener* listener) -> bool {
            // Set anew for each listener; it is null for a fixed-priority one.
            event->setCurrentTarget(listener->getAssociatedNode());
            const auto& callback = listener->getOnEvent();
            if (callback) {
                callback(event);
            }
            return event->isStopped();
        };
        // A mouse event depends on what a camera shows, so its node-bound listeners are walked
        // camera by camera like those for touches; the other kinds go straight through the sorted
        // list.
        if (event->getType() == Event::Type::MOUSE) {
            dispatchTouchEventToListeners(it->second, onEvent);
        } else {
            dispatchEventToListeners(it->second, onEvent);
        }
    }

    // Runs even when the id has no listeners, so that waiting additions and removals do not depend
    // on a matching listener.
    updateListeners(event);
}

// The event lives on the stack and is gone when this returns, so listeners must not keep a pointer
// to it. The user data pointer is handed on as it is.
void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners,
                                               const std::function<bool(EventListener*)>& onEvent) {
    // Callbacks may sort the lists again through nested deliveries, but never
    // change their sizes: indices stay valid.
    const auto inListOrder = [&onEvent](const std::vector<EventListener*>* sceneGraphListeners) {
        if (sceneGraphListeners) {
            for (size_t k = 0; k < sceneGraphListeners->size(); ++k) {
                EventListener* listener = (*sceneGraphListeners)[k];
                // Eligibility is tested when a listener's turn comes, so one that an earlier
                // callback paused or removed is left out.
                if (isEligible(listener) && onEvent(listener)) {
                    return true;
                }
            }
        }
        return false;
    };
    deliverInPriorityOrder(listeners, onEvent, inListOrder);
}

void EventDispatcher::dispatchTouchEventToListeners(EventListenerVector* listeners,
                                                    const std::function<bool(EventListener*)>& onEvent) {
    // Scene-graph listeners get the touch camera by camera, last camera
    // first, where the camera shows their node.
    const auto byCamera = [this, &onEvent](const std::vector<EventListener*>* sceneGraphListeners) {
        Scene* scene = startedEngineServices().runningScene;
        // Without a running scene there is no camera to go by: this step reports that nothing
        // stopped the event, and the remaining fixed listeners still get it.
        if (!scene || !sceneGraphListeners) {
            return false;
        }
        // The walk repeats for each camera, so it runs over a copy that nested sorting cannot
        // reorder. The pointers stay valid because a removal during a delivery keeps its reference
        // until the flush.
        ScratchLease<EventListener*> snapshotLease(_listenerScratch);
        std::vector<EventListener*>& snapshot = snapshotLease.get();
        for (EventListener* listener : *sceneGraphListeners) {
            if (isEligible(listener)) {
                snapshot.push_back(listener);
            }
        }

        // The walk keeps its own references to the cameras, so that a
        // callback that removes a camera from the scene cannot free one
        // still to be walked.
        ScratchLease<Camera*> camerasLease(_cameraScratch);
        std::vector<Camera*>& cameras = camerasLease.get();
        const std::vector<Camera*>& sceneCameras = scene->getCameras();
        cameras.assign(sceneCameras.begin(), sceneCameras.end());
        for (Camera* camera : cameras) {
            camera->retain();
        }

        bool stopped = false;
        // Walked from the back, so the last camera of the scene's list gets the first chance to
        // have the event stopped.
        for (auto cam = cameras.rbegin(); cam != cameras.rend() && !stopped; ++cam) {
            Camera* camera = *cam;
            if (!camera->isVisible()) {
                continue;
            }
            // Callbacks run with this camera as the visiting one, which lets code they call find
            // the camera the event is being tried for.
            Camera::setVisitingCamera(camera);
            const unsigned short cameraFlag = camera->getCameraFlag();
            for (EventListener* listener : snapshot) {
                Node* node = listener->getAssociatedNode();
                // The node is null once a callback has removed the listener. Otherwise the node's
                // mask has to share a bit with the camera's flag. A node shown by two visible
                // cameras is offered the event for each, unless it is stopped in between.
                if (node == nullptr || (node->getCameraMask() & cameraFlag) == 0) {
                    continue;
                }
                if (onEvent(listener)) {
                    stopped = true;
                    break;
                }
            }
        }
        // Reset on the way out, whether or not the event was stopped, since no camera is being
        // visited after the walk.
        Camera::setVisitingCamera(nullptr);

        for (Camera* camera : cameras) {
            camera->release();
        }
        return stopped;
    };
    deliverInPriorityOrder(listeners, onEvent, byCamera);
}

namespace {

// What the touch steps share; the step closures only hold a pointer to it so
// that wrapping them in a std::function allocates nothing.
struct TouchDelivery {
    EventTouch* event;
    Touch* touch;
    // Working copy of the event's touches, from which swallowed ones are taken out before the
    // all-at-once listeners get it.
    std::vector<Touch*>* mutableTouches;
    // Where the current touch sits in the working copy; it falls behind the index in the event's
    // own list by one for each touch taken out.
    size_t mutablePosition;
    // True when both kinds of listener exist; otherwise nobody reads the working copy after the
    // one-by-one step and it is left alone.
    bool needsMutableSet;
    // Whether the current touch was taken out of the working copy; reset for each touch.
    bool isSwallowed;
};

} // namespace

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    // Both ids are sorted up front, since both lists may be walked for the same event.
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);

    auto oneByOneEntry = _listenerMap.find(EventListenerTouchOneByOne::LISTENER_ID);
    auto allAtOnceEntry = _listenerMap.find(EventListenerTouchAllAtOnce::LISTENER_ID);
    EventListenerVector* oneByOneListeners =
        oneByOneEntry == _listenerMap.end() ? nullptr : oneByOneEntry->second;
    EventListenerVector* allAtOnceListeners =
        allAtOnceEntry == _listenerMap.end() ? nullptr : allAtOnceEntry->second;

    if (oneByOneListeners == nullptr && allAtOnceListeners == nullptr) {
        return;
    }

    ScratchLease<Touch*> mutableLease(_touchScratch);
    std::vector<Touch*>& mutableTouches = mutableLease.get();
    // A copy, so that removing swallowed touches does not change the event's own list, which the
    // loop below walks by index.
    mutableTouches.assign(event->getTouches().begin(), event->getTouches().end());

    TouchDelivery delivery{event, nullptr, &mutableTouches, 0, oneByOneListeners && allAtOnceListeners,
                           false};

    if (oneByOneListeners) {
        auto onTouchEvent = [this, &delivery](EventListener* eventListener) -> bool {
            // Registration is tested again because the camera walk uses a snapshot, in which a
            // listener may have been removed by an earlier callback. The type has to match before
            // the downcast below.
            if (!eventListener->isRegistered() ||
                eventListener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) {
                return false;
            }
            auto* listener = static_cast<EventListenerTouchOneByOne*>(eventListener);
            EventTouch* touchEvent = delivery.event;
            Touch* touch = delivery.touch;
            touchEvent->setCurrentTarget(listener->getAssociatedNode());

            bool isClaimed = false;
            const EventTouch::EventCode eventCode = touchEvent->getEventCode();
            // The first phase decides who follows a touch: a listener whose onTouchBegan returns
            // true claims it, and the later phases of that touch go just to the listeners that
            // hold the claim.
            if (eventCode == EventTouch::EventCode::BEGAN) {
                if (listener->onTouchBegan) {
                    isClaimed = listener->onTouchBegan(touch, touchEvent);
                    // The callback may have removed its own listener. The object is still alive
                    // thanks to the delayed release, but a claim on it would outlast its
                    // registration.
                    if (isClaimed && listener->isRegistered()) {
                        listener->_claimedTouches.push_back(touch);
                    }
                }
            } else if (std::find(listener->_claimedTouches.begin(), listener->_claimedTouches.end(), touch) !=
                       listener->_claimedTouches.end()) {
                isClaimed = true;
                switch (eventCode) {
                case EventTouch::EventCode::MOVED:
                    if (listener->onTouchMoved) {
                        listener->onTouchMoved(touch, touchEvent);
                    }
                    break;
                case EventTouch::EventCode::ENDED:
                    if (listener->onTouchEnded) {
                        listener->onTouchEnded(touch, touchEvent);
                    }
                    // The claim ends with the touch, so that a later touch using the same object
                    // is not taken for one this listener has claimed. The claim is dropped after
                    // the callback, and left alone if the callback removed the listener.
                    if (listener->isRegistered()) {
                        eraseFirst(listener->_claimedTouches, touch);
                    }
                    break;
                case EventTouch::EventCode::CANCELLED:
                    if (listener->onTouchCancelled) {
                        listener->onTouchCancelled(touch, touchEvent);
                    }
                    if (listener->isRegistered()) {
                        eraseFirst(listener->_claimedTouches, touch);
                    }
                    break;
                default:
                    break;
                }
            }

            // Being stopped ends the delivery for all touches and both kinds of listener.
            // dispatchTouchEvent then returns early without reaching its last line, so the flush
            // happens here. The walks above return at once on true and do not read the lists
            // again.
            if (touchEvent->isStopped()) {
                updateListeners(touchEvent);
                return true;
            }

            // A swallowing listener that holds the touch keeps it from the listeners after it.
            // Without swallowing, the claim is kept but the touch travels on.
            if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                // Taking the touch out of the working copy also hides it from the all-at-once
                // listeners.
                if (delivery.needsMutableSet && delivery.mutablePosition < delivery.mutableTouches->size()) {
                    delivery.mutableTouches->erase(delivery.mutableTouches->begin() +
                                                   static_cast<ssize_t>(delivery.mutablePosition));
                    delivery.isSwallowed = true;
                }
                return true;
            }
            return false;
        };

        const std::vector<Touch*>& touches = event->getTouches();
        for (size_t t = 0; t < touches.size(); ++t) {
            delivery.touch = touches[t];
            delivery.isSwallowed = false;

            // One full pass over fixed and node-bound listeners per touch, so that two fingers can
            // be claimed by different listeners.
            dispatchTouchEventToListeners(oneByOneListeners, onTouchEvent);
            if (event->isStopped()) {
                return;
            }

            // After an erase the next touch has moved into this position, so the index stays. With
            // touches A, B, C and B swallowed: A raises it to 1, B is erased at 1, and C is then
            // found at 1 in the remaining A, C.
            if (!delivery.isSwallowed) {
                ++delivery.mutablePosition;
            }
        }
    }

    // Listeners of this kind get the remaining touches together in one call; if all of them were
    // swallowed, they are not called.
    if (allAtOnceListeners && !mutableTouches.empty()) {
        auto onTouchesEvent = [this, &delivery](EventListener* eventListener) -> bool {
            if (!eventListener->isRegistered() ||
                eventListener->getType() != EventListener::Type::TOUCH_ALL_AT_ONCE) {
                return false;
            }
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(eventListener);
            EventTouch* touchEvent = delivery.event;
            // A reference to the scratch buffer, which is cleared and reused after the delivery; a
            // callback that wants the touches later has to copy them.
            const std::vector<Touch*>& touches = *delivery.mutableTouches;
            touchEvent->setCurrentTarget(listener->getAssociatedNode());

            switch (touchEvent->getEventCode()) {
            case EventTouch::EventCode::BEGAN:
                if (listener->onTouchesBegan) {
                    listener->onTouchesBegan(touches, touchEvent);
                }
                break;
            case EventTouch::EventCode::MOVED:
                if (listener->onTouchesMoved) {
                    listener->onTouchesMoved(touches, touchEvent);
                }
                break;
            case EventTouch::EventCode::ENDED:
                if (listener->onTouchesEnded) {
                    listener->onTouchesEnded(touches, touchEvent);
                }
                break;
            case EventTouch::EventCode::CANCELLED:
                if (listener->onTouchesCancelled) {
                    listener->onTouchesCancelled(touches, touchEvent);
                }
                break;
            }

            // As in the one-by-one step, the flush has to happen here because the caller returns
            // early on a stopped event.
            if (touchEvent->isStopped()) {
                updateListeners(touchEvent);
                return true;
            }
            return false;
        };

        dispatchTouchEventToListeners(allAtOnceListeners, onTouchesEvent);
        if (event->isStopped()) {
            return;
        }
    }

    // The usual end, when nothing stopped the event: the additions and removals made by both steps
    // are settled, unless this delivery is nested in another.
    updateListeners(event);
}

} // namespace engine
