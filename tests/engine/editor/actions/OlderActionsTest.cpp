// The older export's action system: frames turned into eased actions, action
// nodes built from JSON and from the binary tree, played and put into the
// state of a time, and the manager's animations per file.

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/actions/ActionManagerEx.h"
#include "engine/renderer/EngineServices.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

#include "tests/engine/editor/EditorTestSupport.h"
#include "tests/support/DeepNesting.h"

#include <gtest/gtest.h>

#include <functional>

namespace editor {
namespace {

using namespace testing_editor;
using engine::Vec2;

// Checks the action system from single frames up to whole files. Frames are asked directly for
// their engine action, nodes are filled from JSON text or from the binary form of such text, and
// the shared manager loads complete lists and is asked for them by file and action name. The
// fixture supplies a root layout with one text widget tagged 7, which is how a node with ActionTag
// 7 finds its target. No clock runs: step advances the engine's action manager by hand, while
// applyTime sets a pose directly. The manager is a singleton, so TearDown releases its actions
// before the base fixture goes down.
class OlderActionsTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // A skip or fatal failure in the base returns only from the base's SetUp, so it has to be
        // tested here before any node is created.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        root = engine::ui::Layout::create();
        widget = engine::ui::Text::create();
        widget->setActionTag(7);
        root->addChild(widget);
    }
    void TearDown() override {
        ActionManagerEx::getInstance()->releaseActions();
        EditorFixture::TearDown();
    }
    // Steps the widget's actions by dt seconds.
    void step(float dt) {
        // The widget is never put into a running scene here, so its actions may be held paused;
        // resuming before the update lets them advance.
        engine::services().actionManager->resumeTarget(widget);
        engine::services().actionManager->update(dt);
    }
    // A node read from the JSON text, bound to root, given its unit time.
    ActionNode* jsonNode(const std::string& text, float unitTime = 0.1f) {
        // The document lives only for this call, so the node must have taken over all it needs by
        // the time initWithDictionary returns.
        rapidjson::Document doc;
        doc.Parse(text.c_str());
        EXPECT_FALSE(doc.HasParseError());
        auto* node = new ActionNode();
        // The caller gets a pointer it doesn't own: it is good until the autorelease pool is
        // drained, and a test that kept it longer would have to retain it.
        node->autorelease();
        node->initWithDictionary(doc, root);
        node->setUnitTime(unitTime);
        return node;
    }
    engine::ui::Layout* root = nullptr;
    engine::ui::Text* widget = nullptr;
};

// Runs action on a fresh node from its start to fraction t.
template <class Setup> engine::Node* applied(engine::ActionInterval* action, float t, Setup setup) {
    // setup has to run before startWithTarget, because that is where an interval action takes its
    // start values from the node. The value given to update is a fraction of the action, not
    // seconds, so the duration passed to getAction has no effect on the result.
    engine::Node* node = engine::Node::create();
    setup(node);
    action->startWithTarget(node);
    action->update(t);
    return node;
}

TEST_F(OlderActionsTest, FramesMakeTheirKindsActions) {
    ActionFadeFrame fade;
    // The frame keeps 300 unclamped as a float. The wrap comes with the action, which ends at 300
    // - 256 = 44.
    fade.setOpacity(300);
    EXPECT_EQ(fade.getOpacity(), 300.0f);
    EXPECT_EQ(int(applied(fade.getAction(1.0f), 1.0f, [](engine::Node*) {})->getOpacity()), 44)
        << "300 taken as an 8-bit value";

    ActionRotationFrame from, to;
    from.setRotation(30);
    to.setRotation(90);
    // Given a frame to come from, the rotation is relative: 90 - 30 = 60 degrees, added to
    // whatever the node has, so a node at 10 ends at 70. Without one, the action turns to the
    // absolute 90 from any start.
    engine::ActionInterval* by = to.getAction(1.0f, &from);
    ASSERT_NE(dynamic_cast<engine::RotateBy*>(by), nullptr);
    EXPECT_EQ(applied(by, 1.0f, [](engine::Node* n) { n->setRotation(10); })->getRotation(), 70.0f);
    engine::ActionInterval* absolute = to.getAction(1.0f);
    ASSERT_NE(dynamic_cast<engine::RotateTo*>(absolute), nullptr);
    EXPECT_EQ(applied(absolute, 1.0f, [](engine::Node* n) { n->setRotation(10); })->getRotation(), 90.0f);

    ActionTintFrame tint;
    tint.setColor(engine::Color3B(10, 20, 30));
    EXPECT_EQ(applied(tint.getAction(0.5f), 1.0f, [](engine::Node*) {})->getColor(), engine::Color3B(10, 20, 30));
    ActionScaleFrame scale;
    scale.setScaleX(2);
    scale.setScaleY(3);
    engine::Node* scaled = applied(scale.getAction(0.5f), 1.0f, [](engine::Node*) {});
    EXPECT_EQ(scaled->getScaleX(), 2.0f);
    EXPECT_EQ(scaled->getScaleY(), 3.0f);

    // A caller that goes through the base type must be ready for a null action.
    ActionFrame bare;
    EXPECT_EQ(bare.getAction(1.0f), nullptr) << "the base class has no action";
}

TEST_F(OlderActionsTest, EasingTypesWrapTheAction) {
    struct Case {
        int type;
        std::vector<float> parameters;
        std::function<void(engine::ActionInterval*)> check;
    };
    const auto unwrapped = [](engine::ActionInterval* a) { EXPECT_NE(dynamic_cast<engine::MoveTo*>(a), nullptr); };
    // Types 0, 31 and -2 yield the plain move, so an unknown type loses its easing but not its
    // motion. Type -1 depends on its parameters: three values fall back to the plain move, four
    // give the Bezier ease.
    const std::vector<Case> cases = {
        {0, {}, unwrapped},
        {31, {}, unwrapped},
        {-2, {}, unwrapped},
        {-1, {0, 0, 1}, unwrapped}, // a custom curve needs four values
        {-1, {0, 0.2f, 0.8f, 1}, [](auto* a) { EXPECT_NE(dynamic_cast<engine::EaseBezierAction*>(a), nullptr); }},
        {22, {}, [](auto* a) { EXPECT_NE(dynamic_cast<engine::EaseElasticIn*>(a), nullptr); }},
        {1, {}, [](auto* a) { EXPECT_NE(dynamic_cast<engine::EaseSineIn*>(a), nullptr); }},
        {30, {}, [](auto* a) { EXPECT_NE(dynamic_cast<engine::EaseBounceInOut*>(a), nullptr); }},
        {11, {},
         [](auto* a) {
             // The value is checked along with the type. The node starts at x = 0 and the move
             // ends at 100, so half time gives 100 x (1 - 0.0625) = 93.75. The assertion leaves
             // only this lambda, and the loop goes on with the next case.
             ASSERT_NE(dynamic_cast<EaseQuarticActionOut*>(a), nullptr);
             // 1 - (0.5 - 1)^4 of the way at half time.
             EXPECT_FLOAT_EQ(applied(a, 0.5f, [](engine::Node*) {})->getPositionX(), 93.75f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ActionMoveFrame frame;
        frame.setPosition(Vec2(100, 0));
        // Type and parameters are set before getAction, which reads them when it builds the
        // action.
        frame.setEasingType(c.type);
        frame.setEasingParameters(c.parameters);
        engine::ActionInterval* action = frame.getAction(1.0f);
        ASSERT_NE(action, nullptr);
        c.check(action);
    }
    ActionMoveFrame frame;
    frame.setEasingParameters({1, 2, 3});
    frame.setEasingParameters({4});
    EXPECT_EQ(frame.getEasingParameters(), std::vector<float>({4})) << "replaced, not appended";
}

TEST_F(OlderActionsTest, APlayedListMovesAtOnceForItsSpan) {
    widget->setPosition(Vec2(0, 0));
    // Ten frames of 0.1 seconds lie between the two key frames, so the whole list lasts one
    // second. The ten frames before the first key frame add no delay.
    ActionNode* node = jsonNode(R"({"ActionTag": 7, "actionframelist": [
        {"frameid": 10, "positionx": 0, "positiony": 0},
        {"frameid": 20, "positionx": 100, "positiony": 40}]})");
    EXPECT_EQ(node->getTarget(), widget);
    node->play();
    // The zero step takes up the action's first tick, which only starts it; the 0.5 seconds after
    // it then count in full.
    step(0.0f);
    step(0.5f);
    EXPECT_NEAR(widget->getPositionX(), 50.0f, 0.01f) << "one second from the start, not after a wait";
    EXPECT_FALSE(node->isDone());
    step(0.5f);
    EXPECT_EQ(widget->getPosition(), Vec2(100, 40));
    EXPECT_TRUE(node->isDone());

    // First and last frame are the same here, so the span is 0 x 0.1 = 0 seconds and the value is
    // reached without any time passing.
    ActionNode* single = jsonNode(R"({"ActionTag": 7, "actionframelist": [{"frameid": 5, "opacity": 20}]})");
    single->play();
    step(0.0f);
    EXPECT_EQ(int(widget->getOpacity()), 20) << "one frame: a zero-length action";
}

TEST_F(OlderActionsTest, ApplyingATime) {
    const std::string frames = R"({"ActionTag": 7, "actionframelist": [
        {"frameid": 10, "positionx": 10, "positiony": 0},
        {"frameid": 20, "positionx": 30, "positiony": 0}]})";
    // The unit time of 0.1 turns seconds into frames: 1.5 is frame 15, half of the way from 10 to
    // 20, which gives x = 10 + 0.5 x 20 = 20. The widget is moved to (500, 500) before each call,
    // so a pose that depended on its present place would show.
    ActionNode* node = jsonNode(frames);
    widget->setPosition(Vec2(500, 500));
    EXPECT_TRUE(node->applyTime(1.5f));
    EXPECT_EQ(widget->getPosition(), Vec2(20, 0)) << "frame 10's place, then halfway to frame 20";

    widget->setPosition(Vec2(500, 500));
    // A false result does not mean that the widget was left alone: at frame 5 the first frame's
    // value is still written.
    EXPECT_FALSE(node->applyTime(0.5f));
    EXPECT_EQ(widget->getPosition(), Vec2(10, 0)) << "before the first frame: its value";

    widget->setPosition(Vec2(500, 500));
    // The last frame belongs to the range: time 2.0 is exactly frame 20 and still returns true.
    EXPECT_TRUE(node->applyTime(2.0f));
    EXPECT_EQ(widget->getPosition(), Vec2(30, 0));

    widget->setPosition(Vec2(500, 500));
    // Frame 30 lies past the end. This is the other false result, and unlike the one before the
    // first frame it writes nothing.
    EXPECT_FALSE(node->applyTime(3.0f));
    EXPECT_EQ(widget->getPosition(), Vec2(500, 500)) << "after the last frame nothing changes";
}

TEST_F(OlderActionsTest, JsonElementsAndNodes) {
    // One element can feed several kinds. Its position, scale and opacity each become a frame in
    // that kind's own list, and all three take the element's frame index and easing. One
    // coordinate is enough to make a frame, and a null easing parameter is read as 0.
    ActionNode* node = jsonNode(R"({"ActionTag": 7, "actionframelist": [
        {"frameid": 4, "tweenType": 2, "tweenParameter": [1, null], "positionx": 1, "scalex": 2, "opacity": 9}]})");
    for (int kind : {ActionFrame::Move, ActionFrame::Scale, ActionFrame::Fade}) {
        // The size is asserted first, because at(0) below needs an entry.
        ASSERT_EQ(node->getFrames(kind).size(), 1);
        const ActionFrame* frame = node->getFrames(kind).at(0);
        EXPECT_EQ(frame->getFrameIndex(), 4);
        EXPECT_EQ(frame->getEasingType(), 2);
        EXPECT_EQ(frame->getEasingParameters(), std::vector<float>({1, 0}));
    }
    EXPECT_TRUE(node->getFrames(ActionFrame::Rotation).empty());
    EXPECT_TRUE(node->getFrames(ActionFrame::Tint).empty());

    // Without a frame list the range is 0 to 0 and there is no action to spawn, so a null from
    // getSpawnAction is an ordinary result.
    ActionNode* empty = jsonNode(R"({"ActionTag": 7})");
    EXPECT_EQ(empty->getFirstFrameIndex(), 0);
    EXPECT_EQ(empty->getLastFrameIndex(), 0);
    EXPECT_EQ(empty->getSpawnAction(), nullptr);

    // The node does have a frame, yet without a target it makes no action. An export that names a
    // tag absent from the tree loads without failing.
    ActionNode* lost = jsonNode(R"({"ActionTag": 99, "actionframelist": [{"frameid": 1, "opacity": 9}]})");
    EXPECT_EQ(lost->getTarget(), nullptr) << "no widget of that tag";
    EXPECT_EQ(lost->getSpawnAction(), nullptr);
    widget->setOpacity(200);
    lost->applyTime(0.1f);
    EXPECT_EQ(int(widget->getOpacity()), 200) << "and applying a time changes no widget";
}

TEST_F(OlderActionsTest, BinaryNodes) {
    struct Case {
        const char* json;
        std::function<void(ActionNode*)> check;
    };
    // Binary elements have their own rules for what is missing. In the second case the later
    // element has no positionx and no tweenType, so it takes 4 and 5 from the one before, while
    // frame 8 and y = 1 are its own.
    const std::vector<Case> cases = {
        {R"({"ActionTag": 7, "actionframelist": [{"frameid": 3, "colorr": 10}]})",
         [](ActionNode* n) {
             ASSERT_EQ(n->getFrames(ActionFrame::Tint).size(), 1);
             auto* tint = dynamic_cast<ActionTintFrame*>(n->getFrames(ActionFrame::Tint).at(0));
             EXPECT_EQ(tint->getColor(), engine::Color3B(10, 255, 255)) << "missing green and blue: 255";
         }},
        {R"({"ActionTag": 7, "actionframelist": [{"frameid": 2, "tweenType": 5, "positionx": 4, "positiony": 6},
                                                 {"frameid": 8, "positiony": 1}]})",
         [](ActionNode* n) {
             ASSERT_EQ(n->getFrames(ActionFrame::Move).size(), 2);
             auto* second = dynamic_cast<ActionMoveFrame*>(n->getFrames(ActionFrame::Move).at(1));
             EXPECT_EQ(second->getPosition(), Vec2(4, 1)) << "x carries over from the element before";
             EXPECT_EQ(second->getEasingType(), 5);
             EXPECT_EQ(second->getFrameIndex(), 8);
         }},
        {R"({"ActionTag": 7, "actionframelist": [{"opacity": 9}]})",
         [](ActionNode* n) {
             ASSERT_EQ(n->getFrames(ActionFrame::Fade).size(), 1);
             EXPECT_EQ(n->getFrames(ActionFrame::Fade).at(0)->getFrameIndex(), 0) << "before any frameid: 0";
             EXPECT_EQ(n->getFrames(ActionFrame::Fade).at(0)->getEasingType(), 0);
         }},
        {R"({"ActionTag": 7})",
         [this](ActionNode* n) {
             EXPECT_EQ(n->getLastFrameIndex(), 0) << "no frame list: no frames";
             EXPECT_EQ(n->getTarget(), widget);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // forms owns the loader whose address is passed below, so it has to stay alive for the
        // whole read.
        OlderExport forms(c.json);
        auto* node = new ActionNode();
        node->autorelease();
        node->initWithBinary(&forms.loader, forms.root(), root);
        c.check(node);
    }
}

TEST_F(OlderActionsTest, TheManagerKeepsAnimationsPerBaseName) {
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    // The two nodes differ in length, 30 frames against 15, to show which one sets the action's
    // total time.
    const std::string list = R"({"actionlist": [
        {"name": "show", "loop": true, "actionnodelist": [
            {"ActionTag": 7, "actionframelist": [{"frameid": 0, "opacity": 0}, {"frameid": 30, "opacity": 255}]},
            {"ActionTag": 0, "actionframelist": [{"frameid": 5, "scalex": 1, "scaley": 1},
                                                 {"frameid": 20, "scalex": 2, "scaley": 2}]}],
         "unittime": 0.1},
        {"name": "bare", "actionnodelist": [{"ActionTag": 7}]}]})";
    ASSERT_TRUE(manager->loadJsonActionList("ui/shop.json", list, root));
    // The list was loaded as ui/shop.json but is asked for without its directory.
    ActionObject* show = manager->getActionByName("shop.json", "show");
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->getLoop());
    // The longer node decides: 30 x 0.1 = 3.0 seconds, neither the second node's 1.5 nor the sum
    // of both.
    EXPECT_FLOAT_EQ(show->getTotalTime(), 3.0f);
    ActionObject* bare = manager->getActionByName("shop.json", "bare");
    ASSERT_NE(bare, nullptr);
    // A unit time of 0 makes any frame count last 0 seconds.
    EXPECT_EQ(bare->getUnitTime(), 0.0f) << "JSON without unittime: 0";
    EXPECT_EQ(bare->getTotalTime(), 0.0f);

    OlderExport binary(R"({"actionlist": [{"name": "bare", "loop": 2, "actionnodelist": [{"ActionTag": 7}]},
                                          {"name": "looped", "loop": 1}]})");
    // The directory differs but the base name is the same, so this load takes the place of the
    // first. The pointers got from the first load are not used from here on; each action is looked
    // up again.
    manager->initWithBinary("other/shop.json", root, &binary.loader, binary.root());
    EXPECT_EQ(manager->getActionByName("shop.json", "show"), nullptr) << "replaced by the later load";
    ActionObject* fromBinary = manager->getActionByName("shop.json", "bare");
    ASSERT_NE(fromBinary, nullptr);
    EXPECT_FLOAT_EQ(fromBinary->getUnitTime(), 0.1f) << "binary without unittime keeps 0.1";
    // The binary form carries loop as a number, and only 1 is taken as true.
    EXPECT_FALSE(fromBinary->getLoop()) << "2 is not 1";
    EXPECT_TRUE(manager->getActionByName("shop.json", "looped")->getLoop());
    EXPECT_EQ(manager->getEditorVersion(), 1600) << "binary loads leave the version";
}

TEST_F(OlderActionsTest, DocumentsThatAreNotActionListsLoadNothing) {
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    // The first three fail on the document's shape: text cut short, an array at the top, an object
    // where the list belongs. The others have a value of the wrong type, down to a single easing
    // parameter, and one such value is enough to refuse the file.
    const std::vector<std::string> refused = {
        "{\"actionlist\": [",
        "[]",
        R"({"actionlist": {}})",
        R"({"actionlist": [{"name": 5}]})",
        R"({"actionlist": [{"unittime": "fast"}]})",
        R"({"actionlist": [{"actionnodelist": [{"actionframelist": [{"frameid": "1"}]}]}]})",
        R"({"actionlist": [{"actionnodelist": [{"actionframelist": [{"tweenParameter": ["a"]}]}]}]})",
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(manager->loadJsonActionList("bad.json", text, root));
        // A refused file leaves no list behind, not even one holding the parts that were read
        // before the bad value.
        EXPECT_EQ(manager->getActionList("bad.json"), nullptr);
    }
    // An empty node list and a missing name are both accepted, and the action is then found under
    // the empty string.
    ASSERT_TRUE(manager->loadJsonActionList("good.json", R"({"actionlist": [{"actionnodelist": []}]})", root));
    ASSERT_NE(manager->getActionByName("good.json", ""), nullptr) << "a missing name is empty";
    const uint8_t junk[4] = {1, 2, 3, 4};
    EXPECT_FALSE(manager->loadBinaryActionList("bad.json", junk, sizeof junk, root));
}

TEST_F(OlderActionsTest, ListsNestedAMillionLevelsAreRefusedWhole) {
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    // A reader that called itself once per level would run out of stack on this text, so the depth
    // has to be refused before the list is built.
    const std::string text =
        R"({"actionlist": )" + deepnesting::nested(deepnesting::kMillion, "[", "", "]") + "}";
    // The call runs inside logOf so that its messages can be examined: the refusal has to tell
    // which kind of document it was and which file.
    std::string logged =
        deepnesting::logOf([&] { EXPECT_FALSE(manager->loadJsonActionList("deep.json", text, root)); });
    EXPECT_TRUE(deepnesting::holdsRefusal(logged, "action list", "deep.json"));

    // The binary form is read by a different route, so it gets the same depth and has to refuse it
    // under its own description.
    const std::string tree = deepBinaryTree(deepnesting::kMillion);
    logged = deepnesting::logOf([&] {
        EXPECT_FALSE(manager->loadBinaryActionList("deep.json", reinterpret_cast<const uint8_t*>(tree.data()),
                                                   tree.size(), root));
    });
    EXPECT_TRUE(deepnesting::holdsRefusal(logged, "binary JSON tree", "deep.json"));
    EXPECT_EQ(manager->getActionList("deep.json"), nullptr);
}

} // namespace
} // namespace editor
