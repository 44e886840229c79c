/*
 * Drives ScriptEngineManager and Ref against a fake script engine and checks what the engine is
 * told, and in what order. Each test installs a RecordingEngine through the fixture, triggers a
 * node event, an action event or a release, then reads the engine's lists or the shared calls
 * vector. That vector belongs to the fixture and not to the engine, so entries made while the
 * engine is being destroyed can still be read afterwards. The manager is a process-wide holder, so
 * it is destroyed after each test to keep an engine from leaking into the next one.
 */
#include "engine/foundation/Ref.h"
#include "engine/foundation/ScriptSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

class Plain : public Ref {};

// A script engine that records what the native side tells it.
class RecordingEngine : public ScriptEngineProtocol {
public:
    RecordingEngine(int type, std::vector<std::string>* calls) : _type(type), _calls(calls) {}
    // Writes through a pointer to the test's vector, so that vector must outlive the engine.
    ~RecordingEngine() override { _calls->push_back("destroyed"); }

    int getScriptType() override { return _type; }
    void removeScriptObjectByObject(Ref* object) override {
        _calls->push_back("remove");
        removed.push_back(object);
    }
    // The event type decides which struct the payload is cast to. Codes are read through their
    // pointers and copied during the call, so the record does not rely on the payload living on;
    // params keeps only the address.
    int sendEvent(ScriptEvent* event) override {
        _calls->push_back("event");
        eventTypes.push_back(event->type);
        if (event->type == kNodeEvent) {
            auto* data = static_cast<BasicScriptData*>(event->data);
            nodes.push_back(data->nativeObject);
            codes.push_back(*static_cast<int*>(data->value));
        } else if (event->type == kScriptActionEvent) {
            auto* data = static_cast<ActionObjectScriptData*>(event->data);
            nodes.push_back(data->nativeObject);
            codes.push_back(*data->eventType);
            params.push_back(data->param);
        }
        return handled;
    }
    void setCalledFromScript(bool value) override { calledFromScript = value; }
    bool isCalledFromScript() override { return calledFromScript; }
    void onReferenceCountZero(Ref* object) override {
        _calls->push_back("zero");
        zeroed.push_back(object);
    }

    // Returned by sendEvent. A test sets it to 0 to make the manager report the event as not
    // handled.
    int handled = 1;
    bool calledFromScript = false;
    std::vector<int> eventTypes;
    std::vector<void*> nodes;
    std::vector<int> codes;
    std::vector<void*> params;
    std::vector<Ref*> removed;
    std::vector<Ref*> zeroed;

private:
    int _type;
    std::vector<std::string>* _calls;
};

class ScriptSupportTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the engine's destructor still finds
    // calls alive.
    void TearDown() override { ScriptEngineManager::destroyInstance(); }

    // Hands the engine over to the manager, whose destroyInstance also destroys it. The returned
    // pointer is only borrowed: don't delete it, and don't use it after the holder is gone.
    RecordingEngine* install(int type) {
        auto* engine = new RecordingEngine(type, &calls);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    std::vector<std::string> calls;
    int nodeStandIn = 0;
    // Only the address counts here. It refers to an int, so this works as long as the send path
    // passes the pointer on without reading a Node through it.
    Node* node() { return reinterpret_cast<Node*>(&nodeStandIn); }
};

} // namespace

TEST_F(ScriptSupportTest, HolderComesBackEmptyAfterDestroy) {
    ScriptEngineManager::destroyInstance(); // before any getInstance: nothing happens
    ScriptEngineManager* holder = ScriptEngineManager::getInstance();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getScriptEngine(), nullptr);
    EXPECT_EQ(ScriptEngineManager::getInstance(), holder);

    install(kScriptTypeTracked);
    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(calls, std::vector<std::string>{"destroyed"});
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
}

TEST_F(ScriptSupportTest, WithoutAnEngineNothingIsSentOrHandled) {
    float dt = 0.5f;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScript(node(), kNodeOnCleanup));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScriptExtended(node(), kNodeOnEnter));
    // There is no result to check; the call only has to return normally with no engine installed.
    ScriptEngineManager::sendNodeEventToScriptUnchecked(node(), kNodeOnExit);
    EXPECT_FALSE(ScriptEngineManager::sendActionEventToScript(nullptr, 0, &dt));

    // An object carrying a script id is destroyed quietly when no engine is there.
    Plain* p = new Plain();
    p->_scriptID = 42;
    p->release();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ScriptSupportTest, NodeEventCarriesTheActionCodeAndReportsHandling) {
    RecordingEngine* engine = install(kScriptTypeTracked);
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToScript(node(), kNodeOnCleanup));
    // Stops the test if nothing was recorded, because the next lines index the first element.
    ASSERT_EQ(engine->eventTypes, std::vector<int>{kNodeEvent});
    EXPECT_EQ(engine->nodes[0], &nodeStandIn);
    // Codes are compared as plain numbers, so renumbering the constants fails here: kNodeOnCleanup
    // must arrive as 4 and kNodeOnEnter, further down, as 0.
    EXPECT_EQ(engine->codes[0], 4);

    engine->handled = 0;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScript(node(), kNodeOnEnter));
    EXPECT_EQ(engine->codes.back(), 0);
}

// With the flag set, both functions send nothing and return false. They differ in what they leave
// behind: the checked one clears the flag, the extended one leaves it set.
TEST_F(ScriptSupportTest, CallFromScriptIsNotEchoedBack) {
    struct Case {
        const char* name;
        bool (*send)(Node*, int);
        bool flagAfter;
    };
    const Case cases[] = {
        {"checked", &ScriptEngineManager::sendNodeEventToScript, false},
        {"extended", &ScriptEngineManager::sendNodeEventToScriptExtended, true},
    };
    for (const Case& c : cases) {
        // A new engine for each case keeps the flag and the recorded events of one case out of the
        // next.
        RecordingEngine* engine = install(kScriptTypeTracked);
        engine->calledFromScript = true;
        EXPECT_FALSE(c.send(node(), kNodeOnCleanup)) << c.name;
        EXPECT_TRUE(engine->eventTypes.empty()) << c.name;
        EXPECT_EQ(engine->calledFromScript, c.flagAfter) << c.name;
    }
}

TEST_F(ScriptSupportTest, UncheckedSendIgnoresTheFlagAndTheResult) {
    RecordingEngine* engine = install(kScriptTypeUnchecked);
    engine->calledFromScript = true;
    ScriptEngineManager::sendNodeEventToScriptUnchecked(node(), kNodeOnExitTransitionDidStart);
    EXPECT_EQ(engine->eventTypes, std::vector<int>{kNodeEvent});
    EXPECT_EQ(engine->codes, std::vector<int>{3});
}

TEST_F(ScriptSupportTest, ActionEventNamesTheActionTypeAndParameter) {
    RecordingEngine* engine = install(kScriptTypeTracked);
    int actionStandIn = 0;
    float dt = 0.25f;
    EXPECT_TRUE(
        ScriptEngineManager::sendActionEventToScript(reinterpret_cast<Action*>(&actionStandIn), 0, &dt));
    EXPECT_EQ(engine->eventTypes, std::vector<int>{kScriptActionEvent});
    EXPECT_EQ(engine->nodes[0], &actionStandIn);
    EXPECT_EQ(engine->codes[0], 0);
    // The parameter must arrive as the same address, not as a pointer to a copy of the float.
    EXPECT_EQ(engine->params[0], &dt);
}

TEST_F(ScriptSupportTest, TrackedEngineHearsOfZeroCountBeforeDestruction) {
    RecordingEngine* engine = install(kScriptTypeTracked);
    Plain* p = new Plain();
    // The count goes from 1 to 2, so the first release only brings it back to 1 and must stay
    // silent; the second reaches zero.
    p->retain();
    p->release();
    EXPECT_TRUE(calls.empty());
    p->release();
    EXPECT_EQ(calls, (std::vector<std::string>{"zero", "remove"}));
    // p no longer points to a live object at this point. Its address may be compared, but it must
    // not be dereferenced.
    EXPECT_EQ(engine->zeroed, std::vector<Ref*>{p});
    EXPECT_EQ(engine->removed, std::vector<Ref*>{p});
}

// With this engine type a release to zero never produces "zero". The "remove" call depends on
// _scriptID: left at its default it gives no call, set to 7 it gives one.
TEST_F(ScriptSupportTest, OtherEnginesHearOnlyOfObjectsWithAScriptId) {
    RecordingEngine* engine = install(kScriptTypeUnchecked);
    Plain* quiet = new Plain();
    quiet->release();
    EXPECT_TRUE(calls.empty());

    Plain* bound = new Plain();
    bound->_scriptID = 7;
    bound->release();
    EXPECT_EQ(calls, std::vector<std::string>{"remove"});
    EXPECT_EQ(engine->removed, std::vector<Ref*>{bound});
}
