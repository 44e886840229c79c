#pragma once

namespace engine {

class Ref;
class Node;
class Action;

// Script kind reported by an engine and stored by nodes, actions and components.
enum ScriptType {
    kScriptTypeNone = 0,
    // Node and layer hooks send their events without asking the engine anything.
    kScriptTypeUnchecked = 1,
    // Events go through the checked senders; reference counts reaching zero are reported.
    kScriptTypeTracked = 2
};

// Kinds of ScriptEvent. Kinds 1 and 2 are never sent.
enum ScriptEventType {
    kNodeEvent = 0,
    kScheduleEvent = 3,
    kTouchEvent = 4,
    kTouchesEvent = 5,
    kKeypadEvent = 6,
    kAccelerometerEvent = 7,
    kControlEvent = 8,
    kEditBoxEvent = 9,
    kComponentEvent = 10,
    kRestartGame = 11,
    kScriptActionEvent = 12
};

// Node life-cycle codes carried by a node event.
enum NodeActionCode {
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4
};

// The record handed to ScriptEngineProtocol::sendEvent.
struct ScriptEvent {
    ScriptEvent(ScriptEventType evtType, void* evtData) : type(evtType), data(evtData) {}

    ScriptEventType type;
    void* data;
};

// Data of a node event: the node and a pointer to its NodeActionCode.
struct BasicScriptData {
    BasicScriptData(void* object, void* valuePtr = nullptr) : nativeObject(object), value(valuePtr) {}

    void* nativeObject;
    void* value;
};

// Data of an action event: the action, a pointer to the event type and a parameter.
struct ActionObjectScriptData {
    ActionObjectScriptData(void* object, int* type, void* parameter)
        : nativeObject(object), eventType(type), param(parameter) {}

    void* nativeObject;
    int* eventType;
    void* param;
};

// What a script engine offers the native side.
class ScriptEngineProtocol {
public:
    ScriptEngineProtocol() = default;
    virtual ~ScriptEngineProtocol() = default;

    ScriptEngineProtocol(const ScriptEngineProtocol&) = delete;
    ScriptEngineProtocol& operator=(const ScriptEngineProtocol&) = delete;

    virtual int getScriptType() { return kScriptTypeNone; }
    // Called when a native object with a script id (or any object, for
    // tracked engines) is destroyed.
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    virtual void removeScriptHandler(int handler) { (void)handler; }
    // Non-zero when the engine handled the event.
    virtual int sendEvent(ScriptEvent* event) = 0;
    virtual void setCalledFromScript(bool calledFromScript) { (void)calledFromScript; }
    // True while the current call into the native object came from the script side.
    virtual bool isCalledFromScript() { return false; }
    // Tracked engines hear of an object whose count just reached zero, before it is deleted.
    virtual void onReferenceCountZero(Ref* object) { (void)object; }
};

// Process-wide holder of the optional script engine. Without an installed
// engine every sender reports "not handled" and sends nothing.
class ScriptEngineManager {
public:
    // Creates the holder on first use; null only when that allocation fails.
    static ScriptEngineManager* getInstance();
    // Deletes the installed engine (if any) and the holder.
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // Installs an engine; the holder owns it and deletes the one it replaces.
    void setScriptEngine(ScriptEngineProtocol* scriptEngine);
    // Deletes the installed engine.
    void removeScriptEngine();

    // Sends a kind-12 event for an action; true when the engine handled it.
    static bool sendActionEventToScript(Action* actionObject, int eventType, void* param);
    // Sends a kind-0 node event unless the call came from script, in which case
    // the engine's flag is cleared and nothing is sent.
    static bool sendNodeEventToScript(Node* node, int action);
    // As sendNodeEventToScript, but a call that came from script leaves the flag set.
    static bool sendNodeEventToScriptExtended(Node* node, int action);
    // Sends a kind-0 node event and ignores the result.
    static void sendNodeEventToScriptUnchecked(Node* node, int action);

    ~ScriptEngineManager();

private:
    ScriptEngineManager() = default;

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

} // namespace engine
