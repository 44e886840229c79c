/*
 * Checks how a node shares its five lifecycle hooks with an installed script engine. A recording
 * engine notes the node and code of each node event it is sent, while callbacks and a long action
 * show whether the node also took its own steps. The outcome turns on the engine's type, its
 * answer, its called-from-script flag and whether it was there when the node was made. Tests that
 * expect events or a flag check therefore call install before makeNode, and the last test reverses
 * the two.
 */
#include "NodeTestSupport.h"

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/foundation/ScriptSupport.h"

#include <functional>

namespace engine {
namespace testing_nodes {
namespace {

// A script engine that records the node events it is sent.
class NodeEventEngine : public ScriptEngineProtocol {
public:
    explicit NodeEventEngine(int type) : _type(type) {}

    int getScriptType() override { return _type; }
    void removeScriptObjectByObject(Ref*) override {}
    int sendEvent(ScriptEvent* event) override {
        if (event->type == kNodeEvent) {
            auto* data = static_cast<BasicScriptData*>(event->data);
            // Node and code are pushed together, so the same index in both lists describes one
            // event. Events of other types leave no record but still get the same answer.
            nodes.push_back(data->nativeObject);
            codes.push_back(*static_cast<int*>(data->value));
        }
        return handled;
    }
    void setCalledFromScript(bool value) override { calledFromScript = value; }
    bool isCalledFromScript() override { return calledFromScript; }

    int handled = 1;
    bool calledFromScript = false;
    std::vector<void*> nodes;
    std::vector<int> codes;

private:
    int _type;
};

class NodeScriptHooksTest : public NodeFixture {
protected:
    void TearDown() override {
        // Gone before the director's nodes are: they then behave as usual.
        ScriptEngineManager::destroyInstance();
        NodeFixture::TearDown();
    }

    NodeEventEngine* install(int type) {
        // No test deletes the engine. The returned pointer is for setting its answers and reading
        // its records.
        auto* engine = new NodeEventEngine(type);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    // A node whose own behaviour shows in `own` for each of the five hooks.
    Node* makeNode(CallLog* own) {
        Node* node = Node::create();
        node->setOnEnterCallback([own] { own->push_back("enter"); });
        node->setOnEnterTransitionDidFinishCallback([own] { own->push_back("enterDone"); });
        node->setOnExitTransitionDidStartCallback([own] { own->push_back("exitStart"); });
        node->setOnExitCallback([own] { own->push_back("exit"); });
        // Cleanup has no callback to log, so this action stands in for it. Nothing advances time
        // here, so the count falls from 1 to 0 only if the node's own cleanup ran.
        node->runAction(DelayTime::create(5.0f));
        return node;
    }

    static void runAllHooks(Node* node) {
        node->onEnter();
        node->onEnterTransitionDidFinish();
        node->onExitTransitionDidStart();
        node->onExit();
        node->cleanup();
    }

    ssize_t actionsOf(Node* node) {
        return director->getActionManager()->getNumberOfRunningActionsInTarget(node);
    }
};

const std::vector<int> kAllCodes = {kNodeOnEnter, kNodeOnEnterTransitionDidFinish,
                                    kNodeOnExitTransitionDidStart, kNodeOnExit, kNodeOnCleanup};
// Four entries against five codes: the fifth step, cleanup, shows only in the action count.
const CallLog kAllOwnSteps = {"enter", "enterDone", "exitStart", "exit"};

TEST_F(NodeScriptHooksTest, HandledEventsOfATrackedEngineReplaceTheNodesOwnSteps) {
    NodeEventEngine* engine = install(kScriptTypeTracked);
    CallLog own;
    Node* node = makeNode(&own);

    runAllHooks(node);
    EXPECT_EQ(engine->codes, kAllCodes);
    // The same node must be named in all five events.
    EXPECT_EQ(engine->nodes, std::vector<void*>(5, node));
    EXPECT_TRUE(own.empty());
    EXPECT_FALSE(node->isRunning());
    EXPECT_EQ(actionsOf(node), 1) << "cleanup was taken over: the action still runs";
}

TEST_F(NodeScriptHooksTest, EnginesThatDoNotTakeOverHearEveryStepAndTheNodeStillTakesIt) {
    struct Case {
        const char* label;
        int type;
        int handled;
        bool calledFromScript;
    };
    // An unchecked engine is told first and never asked: its answer and its flag do not matter.
    const Case cases[] = {
        {"tracked, not handled", kScriptTypeTracked, 0, false},
        {"unchecked, handled", kScriptTypeUnchecked, 1, true},
    };
    // Each pass installs a new engine and makes its node afterwards, so records from one case
    // cannot leak into the next.
    for (const Case& c : cases) {
        NodeEventEngine* engine = install(c.type);
        engine->handled = c.handled;
        engine->calledFromScript = c.calledFromScript;
        CallLog own;
        Node* node = makeNode(&own);

        runAllHooks(node);
        EXPECT_EQ(engine->codes, kAllCodes) << c.label;
        EXPECT_EQ(own, kAllOwnSteps) << c.label;
        EXPECT_EQ(actionsOf(node), 0) << c.label;
    }
}

TEST_F(NodeScriptHooksTest, ACallFromScriptIsNotSentBackAndTheNodeCleansUp) {
    NodeEventEngine* engine = install(kScriptTypeTracked);
    CallLog own;
    Node* node = makeNode(&own);

    engine->calledFromScript = true;
    node->cleanup();
    EXPECT_TRUE(engine->codes.empty());
    // Only setCalledFromScript(false) can have cleared this, so the flag covers a single call and
    // is used up by it.
    EXPECT_FALSE(engine->calledFromScript);
    EXPECT_EQ(actionsOf(node), 0);
}

TEST_F(NodeScriptHooksTest, NodesMadeWithoutAnEngineNeverReachOneInstalledLater) {
    CallLog own;
    Node* node = makeNode(&own);
    // The engine arrives after the node was made. Even a tracked engine that would answer
    // "handled" is then not asked, and the node takes its own steps.
    NodeEventEngine* engine = install(kScriptTypeTracked);

    runAllHooks(node);
    EXPECT_TRUE(engine->codes.empty());
    EXPECT_EQ(own, kAllOwnSteps);
    EXPECT_EQ(actionsOf(node), 0);
}

} // namespace
} // namespace testing_nodes
} // namespace engine
