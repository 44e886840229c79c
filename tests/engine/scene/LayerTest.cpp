/*
 * Layers are tested in two settings: on a director with a small test view and no drawing, and on a
 * GL target whose pixels are read back. In the first, RecordingLayer writes its handler calls to
 * the fixture's log; a test runs layers in a scene, sends hand-made events through the director's
 * dispatcher and compares the log, order included. Colour and gradient layers are checked through
 * their corner arrays first and as pixels later. The director, the accelerometer and the
 * autorelease pool are shared between tests, so TearDown has to reset them.
 */
#include "engine/scene/Layer.h"

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventAcceleration.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerAcceleration.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/EventTouch.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/shell/linux/EngAccelerometerDispatcher.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/Touch.h"
#include "tests/engine/director/DirectorTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace engine {
namespace {

using CallLog = std::vector<std::string>;

// A layer that writes every handler call to a log as "<tag> <handler>".
class RecordingLayer : public Layer {
public:
    // The constructor is private, so layers come from here already initialised and owned by the
    // autorelease pool. A test that needs one beyond the next pool clear must add it to a scene or
    // retain it. The log is borrowed and has to outlive the layer.
    static RecordingLayer* create(const std::string& tag, CallLog* log) {
        auto* layer = new (std::nothrow) RecordingLayer(tag, log);
        layer->init();
        layer->autorelease();
        return layer;
    }

    bool onTouchBegan(Touch* touch, Event*) override {
        add("began " + std::to_string(touch->getID()));
        // Returning true claims the touch. Without the claim a one-by-one listener would get no
        // ended call, and its swallow flag would have nothing to hold back from the layers below.
        return true;
    }
    void onTouchEnded(Touch* touch, Event*) override { add("ended " + std::to_string(touch->getID())); }
    void onTouchesBegan(const std::vector<Touch*>& touches, Event*) override {
        add("touchesBegan " + std::to_string(touches.size()));
    }
    void onKeyPressed(EventKeyboard::KeyCode, Event*) override { add("keyPressed"); }
    void onKeyReleased(EventKeyboard::KeyCode, Event*) override { add("keyReleased"); }
    void onAcceleration(Acceleration* acceleration, Event*) override {
        // The cast keeps the log text simple: a sample of 3 gives "acceleration 3", where the
        // float itself would print as "3.000000". Fractions are lost, so samples should be whole
        // numbers.
        add("acceleration " + std::to_string(static_cast<int>(acceleration->x)));
    }

private:
    RecordingLayer(std::string tag, CallLog* log) : _tag(std::move(tag)), _log(log) {}
    void add(const std::string& what) { _log->push_back(_tag + " " + what); }

    std::string _tag;
    CallLog* _log;
};

// A fresh director with a 480 x 320 view, so layers have a window to cover.
class LayerFixture : public ::testing::Test {
protected:
    // The view has to be in place before a test creates a layer, because a layer takes its default
    // size from the window. The dispatcher is switched on explicitly since the tests dispatch
    // events themselves instead of running a main loop.
    void SetUp() override {
        director = Director::getInstance();
        director->setOpenGLView(testing_director::TestGLView::create(480, 320, nullptr));
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
    }

    // The order matters. The accelerometer is a singleton, so its state would leak into the next
    // test. The first pool clear lets go of autoreleased layers while the director still exists;
    // the second takes whatever the purge itself put into the pool.
    void TearDown() override {
        auto* accelerometer = EngAccelerometerDispatcher::sharedAccelerometerDispatcher();
        accelerometer->setAccelerometerEnabled(false);
        accelerometer->setAccelerometerInterval(0.02f);
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A running scene holding the given layers, bottom first.
    void runWith(const std::vector<Layer*>& layers) {
        // Layers are added with equal z order, so the last one in the list ends up on top and is
        // the first to be offered a touch. Setting the next scene by hand does what the main loop
        // would do on its next frame; until then the layers are not running.
        Scene* scene = Scene::create();
        for (Layer* layer : layers) {
            scene->addChild(layer);
        }
        director->runWithScene(scene);
        director->setNextScene();
    }

    // The touch and the event live on the stack and end with this call, so a handler must not keep
    // either pointer. RecordingLayer therefore logs the id, or the number of touches, and stores
    // no object.
    void sendTouch(EventTouch::EventCode code, int id) {
        Touch touch;
        touch.setTouchInfo(id, 10.0f, 10.0f);
        EventTouch event;
        event._eventCode = code;
        event._touches = {&touch};
        dispatcher->dispatchEvent(&event);
    }

    // The key code is fixed because the recording handlers ignore it; what the tests tell apart is
    // pressed from released.
    void sendKey(bool pressed) {
        EventKeyboard event(EventKeyboard::KeyCode::KEY_BACK, pressed);
        dispatcher->dispatchEvent(&event);
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    // As a fixture member the log outlives the pool clears in TearDown, so layers destroyed there
    // never hold a dangling log pointer.
    CallLog log;
};

TEST_F(LayerFixture, NewLayerCoversTheWindowWithItsListenersOff) {
    Layer* layer = Layer::create();
    ASSERT_NE(layer, nullptr);

    // The touch mode and the swallow flag have defaults even though no listener exists yet. They
    // are settings that a listener picks up when touch is enabled, which is why a null touch
    // listener goes together with a swallow flag of true.
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isKeyboardEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());
    EXPECT_EQ(layer->getTouchMode(), Layer::TouchMode::ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getContentSize(), Size(480, 320));
    EXPECT_EQ(layer->getTouchListener(), nullptr);

    layer->setTag(7);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 7>");
}

TEST_F(LayerFixture, PositionIsTheLowerLeftCornerWhileScaleTurnsAboutTheCentre) {
    Layer* layer = Layer::create();
    layer->setPosition(Vec2(10, 20));
    layer->setScale(0.5f);
    // The centre (240, 160) stays put; the lower-left corner moves halfway to it.
    const Vec2 lowerLeft = PointApplyTransform(Vec2(0, 0), layer->getNodeToParentTransform());
    EXPECT_FLOAT_EQ(lowerLeft.x, 10 + 120);
    EXPECT_FLOAT_EQ(lowerLeft.y, 20 + 80);
}

// Settings made before touch is enabled have to be carried into the listener, and a setting
// changed afterwards has to reach the listener already in use. The test covers both with the
// swallow flag, and watches the lower layer to see the effect.
TEST_F(LayerFixture, OneByOneTouchesReachTheLayerHandlersWithItsSwallowFlag) {
    auto* below = RecordingLayer::create("below", &log);
    auto* above = RecordingLayer::create("above", &log);
    runWith({below, above});

    // Setting the mode with touch off only stores it.
    above->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    EXPECT_EQ(above->getTouchListener(), nullptr);
    below->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    below->setTouchEnabled(true);

    above->setSwallowsTouches(false);
    above->setTouchEnabled(true);
    // The cast tells the two kinds of touch listener apart, and it gives null for a missing
    // listener as well, so one assertion covers both failures. It must be fatal because the next
    // line dereferences the result.
    auto* listener = dynamic_cast<EventListenerTouchOneByOne*>(above->getTouchListener());
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->isSwallowTouches());

    sendTouch(EventTouch::EventCode::BEGAN, 1);
    sendTouch(EventTouch::EventCode::ENDED, 1);
    // Not swallowed: both layers see the touch, the top-most first.
    EXPECT_EQ(log, (CallLog{"above began 1", "below began 1", "above ended 1", "below ended 1"}));

    // Swallowing again rebuilds the top layer's listener: the lower layer is cut off.
    log.clear();
    above->setSwallowsTouches(true);
    sendTouch(EventTouch::EventCode::BEGAN, 2);
    sendTouch(EventTouch::EventCode::ENDED, 2);
    // The lower layer must miss the ended call too: it never claimed touch 2, so an end without a
    // beginning would be an error.
    EXPECT_EQ(log, (CallLog{"above began 2", "above ended 2"}));
}

// A mode change has to remove the old listener before the new one takes over. If both stayed
// registered, touch 3 would appear twice, once as "began 3" and once as "touchesBegan 1".
// Comparing the whole log catches such an extra entry, which checking for the expected one would
// not.
TEST_F(LayerFixture, ChangingTheModeWhileEnabledLeavesExactlyOneTouchListener) {
    auto* layer = RecordingLayer::create("layer", &log);
    runWith({layer});
    layer->setTouchEnabled(true);
    ASSERT_NE(dynamic_cast<EventListenerTouchAllAtOnce*>(layer->getTouchListener()), nullptr);

    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    ASSERT_NE(dynamic_cast<EventListenerTouchOneByOne*>(layer->getTouchListener()), nullptr);

    // One delivery per touch: the all-at-once listener is gone.
    sendTouch(EventTouch::EventCode::BEGAN, 3);
    EXPECT_EQ(log, (CallLog{"layer began 3"}));

    log.clear();
    layer->setTouchMode(Layer::TouchMode::ALL_AT_ONCE);
    sendTouch(EventTouch::EventCode::BEGAN, 4);
    // The number here is how many touches were delivered together, not the id, so touch 4 is
    // logged as 1.
    EXPECT_EQ(log, (CallLog{"layer touchesBegan 1"}));

    log.clear();
    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    sendTouch(EventTouch::EventCode::BEGAN, 5);
    EXPECT_TRUE(log.empty());
}

// Enabling touch on a layer outside a running scene creates the listener but leaves it paused.
// Entering the scene resumes it with no second call to setTouchEnabled, and touch 1, sent too
// early, is lost rather than delivered late.
TEST_F(LayerFixture, TouchListenerWaitsForTheLayerToRun) {
    auto* layer = RecordingLayer::create("layer", &log);
    layer->setTouchEnabled(true);
    sendTouch(EventTouch::EventCode::BEGAN, 1);
    EXPECT_TRUE(log.empty());

    runWith({layer});
    sendTouch(EventTouch::EventCode::BEGAN, 2);
    EXPECT_EQ(log, (CallLog{"layer touchesBegan 1"}));
}

// Keypad and keyboard are two names for one switch, so the test turns it on through one and off
// through the other. A second listener from the repeated enabling would show up as doubled key
// entries in the log.
TEST_F(LayerFixture, KeyboardAndKeypadShareOneListener) {
    auto* layer = RecordingLayer::create("layer", &log);
    runWith({layer});

    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    EXPECT_NE(dynamic_cast<EventListenerKeyboard*>(layer->getKeyboardListener()), nullptr);
    // Enabling again through the other name changes nothing.
    layer->setKeyboardEnabled(true);
    sendKey(true);
    sendKey(false);
    EXPECT_EQ(log, (CallLog{"layer keyPressed", "layer keyReleased"}));

    log.clear();
    layer->setKeyboardEnabled(false);
    EXPECT_FALSE(layer->isKeypadEnabled());
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);
    sendKey(true);
    EXPECT_TRUE(log.empty());
}

// One switch on the layer does two jobs: it turns on the shared device and registers a listener
// that passes samples to the handler. Turning it off must undo both, otherwise the device would go
// on working for a layer that no longer listens.
TEST_F(LayerFixture, AccelerometerSwitchesTheDeviceAndForwardsSamples) {
    auto* accelerometer = EngAccelerometerDispatcher::sharedAccelerometerDispatcher();
    auto* layer = RecordingLayer::create("layer", &log);
    runWith({layer});

    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(accelerometer->isAccelerometerEnabled());
    EXPECT_NE(dynamic_cast<EventListenerAcceleration*>(layer->getAccelerationListener()), nullptr);

    Acceleration sample;
    sample.x = 3;
    EventAcceleration event(sample);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(log, (CallLog{"layer acceleration 3"}));

    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(accelerometer->isAccelerometerEnabled());
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
}

// The table crosses the two conditions, so that each is seen to be insufficient alone. Just the
// last row may move the device from 0.02 to 0.25.
TEST_F(LayerFixture, AccelerometerIntervalReachesTheDeviceOnlyWhenOnAndRunning) {
    auto* accelerometer = EngAccelerometerDispatcher::sharedAccelerometerDispatcher();
    struct Case {
        const char* what;
        bool running;
        bool enabled;
        float expected;
    };
    const Case cases[] = {
        {"off and not running", false, false, 0.02f},
        {"on but not running", false, true, 0.02f},
        {"running but off", true, false, 0.02f},
        {"on and running", true, true, 0.25f},
    };
    for (const Case& c : cases) {
        // The device keeps its interval between cases. Without this reset, a case that wrongly
        // changed it could make a later one fail, and the message would name the wrong case.
        accelerometer->setAccelerometerInterval(0.02f);
        Layer* layer = Layer::create();
        if (c.running) {
            // The layer is entered directly, with no scene, since being marked as running is
            // enough here. The matching onExit below keeps enter and exit calls in pairs.
            layer->onEnter();
        }
        layer->setAccelerometerEnabled(c.enabled);
        layer->setAccelerometerInterval(0.25);
        EXPECT_FLOAT_EQ(accelerometer->getAccelerometerInterval(), c.expected) << c.what;
        // Switched off before the exit and before the next layer is made, so that no case begins
        // with the shared device already on.
        layer->setAccelerometerEnabled(false);
        if (c.running) {
            layer->onExit();
        }
    }
}

// --- colour layers --------------------------------------------------------------------------

::testing::AssertionResult colorNear(const Color4F& got, const Color4F& expected) {
    // Corner values are bytes divided by 255, which single precision cannot hold exactly: 51 / 255
    // is not quite 0.2f. The tolerance absorbs that and is still far smaller than one byte step,
    // about 0.0039.
    const float tolerance = 1e-5f;
    // A NaN component makes its comparison false and so ends in the failure branch. The result
    // carries both colours, so a failed check prints the values instead of a bare false.
    if (std::fabs(got.r - expected.r) <= tolerance && std::fabs(got.g - expected.g) <= tolerance &&
        std::fabs(got.b - expected.b) <= tolerance && std::fabs(got.a - expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << "), expected (" << expected.r
           << ", " << expected.g << ", " << expected.b << ", " << expected.a << ")";
}

// The alpha is stored beside the colour and not multiplied into it: red stays 1 while alpha is 128
// / 255, about 0.502. That is what the non-premultiplied blend function expects, so changing one
// of the two without the other would darken translucent layers.
TEST_F(LayerFixture, ColourLayerCornersCarryTheColourAndOpacity) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128));
    ASSERT_NE(layer, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(colorNear(layer->getSquareColors()[i], Color4F(1, 0, 0, 128 / 255.0f))) << i;
    }
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(layer->getContentSize(), Size(480, 320));
    EXPECT_EQ(layer->getOpacity(), 128);
    EXPECT_EQ(layer->getColor(), Color3B::RED);

    // Colour and opacity changes reach the corners.
    layer->setColor(Color3B(0, 51, 255));
    layer->setOpacity(255);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(colorNear(layer->getSquareColors()[i], Color4F(0, 0.2f, 1, 1))) << i;
    }

    // So does a parent's opacity through the cascade.
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->addChild(layer);
    // The layer's own opacity is 255 by now, so the displayed value is 255 * 51 / 255 = 51, or 0.2
    // as alpha. The colour must stay as it was, because the parent cascades opacity alone.
    parent->setOpacity(51);
    EXPECT_TRUE(colorNear(layer->getSquareColors()[0], Color4F(0, 0.2f, 1, 0.2f)));
}

TEST_F(LayerFixture, ColourLayerWithoutArgumentsIsTransparentBlack) {
    LayerColor* layer = LayerColor::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(colorNear(layer->getSquareColors()[3], Color4F(0, 0, 0, 0)));
    EXPECT_EQ(layer->getContentSize(), Size(480, 320));
    layer->setTag(3);
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = 3>");
}

// Creation with a size and a later resize must both place the corners. They run row by row from
// the bottom: index 1 moves along x, index 2 along y, and index 3 has both, here (100, 50).
TEST_F(LayerFixture, ColourLayerCornersFollowItsSize) {
    struct Case {
        const char* what;
        LayerColor* layer;
    };
    // Given at creation, and changed afterwards.
    LayerColor* resized = LayerColor::create(Color4B::WHITE);
    resized->setContentSize(Size(100, 50));
    const Case cases[] = {
        {"created", LayerColor::create(Color4B::WHITE, 100, 50)},
        {"resized", resized},
    };
    for (const Case& c : cases) {
        const Vec2* corners = c.layer->getSquareVertices();
        EXPECT_EQ(corners[0], Vec2(0, 0)) << c.what;
        EXPECT_EQ(corners[1], Vec2(100, 0)) << c.what;
        EXPECT_EQ(corners[2], Vec2(0, 50)) << c.what;
        EXPECT_EQ(corners[3], Vec2(100, 50)) << c.what;
        EXPECT_EQ(c.layer->getContentSize(), Size(100, 50)) << c.what;
    }

    // A size equal to the window's still places the corners.
    LayerColor* windowSized = LayerColor::create(Color4B::WHITE, 480, 320);
    EXPECT_EQ(windowSized->getSquareVertices()[3], Vec2(480, 320));
}

// Corners in the order lower-left, lower-right, upper-left, upper-right.
struct GradientCase {
    const char* what;
    Color4B start;
    Color4B end;
    Vec2 vector;
    // Expected values as fractions from 0 to 1, while the two ends above are given in bytes.
    Color4F corners[4];
};

TEST_F(LayerFixture, GradientCornersRunFromStartToEndAlongTheVector) {
    const Color4F white(1, 1, 1, 1);
    const Color4F black(0, 0, 0, 1);
    const Color4F red(1, 0, 0, 1);
    // A corner's share of the end colour grows with its distance along the vector. For (1, 1) the
    // lower-left lies at the start, the upper-right at the end and the other two halfway, hence
    // 0.5. The length has no influence: (0, 3) acts as (0, 1). The row without a direction expects
    // alpha 1 although its start has alpha 128. In the last row 51 and 102 become 0.2 and 0.4.
    const GradientCase cases[] = {
        {"downwards: the top is the start",
         Color4B::RED,
         Color4B::BLACK,
         Vec2(0, -1),
         {black, black, red, red}},
        {"to the right: the left is the start",
         Color4B::WHITE,
         Color4B::BLACK,
         Vec2(1, 0),
         {white, black, white, black}},
        {"upwards", Color4B::WHITE, Color4B::BLACK, Vec2(0, 3), {white, white, black, black}},
        // Compressed: the pure colours reach the diagonal corners.
        {"diagonal",
         Color4B::WHITE,
         Color4B::BLACK,
         Vec2(1, 1),
         {white, Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 1), black}},
        {"no direction: all start",
         Color4B(0, 0, 255, 128),
         Color4B::WHITE,
         Vec2(0, 0),
         {Color4F(0, 0, 1, 1), Color4F(0, 0, 1, 1), Color4F(0, 0, 1, 1), Color4F(0, 0, 1, 1)}},
        {"each end keeps its opacity",
         Color4B(255, 255, 255, 51),
         Color4B(0, 0, 0, 102),
         Vec2(0, -1),
         {Color4F(0, 0, 0, 0.4f), Color4F(0, 0, 0, 0.4f), Color4F(1, 1, 1, 0.2f), Color4F(1, 1, 1, 0.2f)}},
    };
    for (const GradientCase& c : cases) {
        LayerGradient* layer = LayerGradient::create();
        // The layer already went through one initialisation in create(), with black ends. This
        // second one has to replace the colours, opacities and vector completely.
        ASSERT_TRUE(layer->initWithColor(c.start, c.end, c.vector));
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(colorNear(layer->getSquareColors()[i], c.corners[i])) << c.what << ", corner " << i;
        }
    }
}

// A gradient made without arguments is opaque, unlike a plain colour layer, which is transparent.
// With both ends black its corners would look the same in any direction, so the vector is checked
// through its getter.
TEST_F(LayerFixture, DefaultGradientIsOpaqueBlackDownwards) {
    LayerGradient* layer = LayerGradient::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getStartColor(), Color3B::BLACK);
    EXPECT_EQ(layer->getEndColor(), Color3B::BLACK);
    EXPECT_EQ(layer->getStartOpacity(), 255);
    EXPECT_EQ(layer->getEndOpacity(), 255);
    EXPECT_EQ(layer->getVector(), Vec2(0, -1));
    EXPECT_TRUE(layer->isCompressedInterpolation());
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layer->getContentSize(), Size(480, 320));
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    layer->setTag(2);
    EXPECT_EQ(layer->getDescription(), "<LayerGradient | Tag = 2>");
}

TEST_F(LayerFixture, GradientSettersRecolourTheCorners) {
    LayerGradient* layer = LayerGradient::create();
    layer->setStartColor(Color3B::WHITE);
    layer->setEndColor(Color3B::BLUE);
    EXPECT_TRUE(colorNear(layer->getSquareColors()[2], Color4F(1, 1, 1, 1)));
    EXPECT_TRUE(colorNear(layer->getSquareColors()[0], Color4F(0, 0, 1, 1)));

    // The start now lies on the right. Lower-right turns from blue to white while lower-left stays
    // blue, so corner 1 is the one that proves the recolouring.
    layer->setVector(Vec2(-1, 0));
    EXPECT_TRUE(colorNear(layer->getSquareColors()[1], Color4F(1, 1, 1, 1)));
    EXPECT_TRUE(colorNear(layer->getSquareColors()[0], Color4F(0, 0, 1, 1)));
}

// The layer's opacity multiplies the opacity of each end and does not replace it. The start gets
// 128 / 255, about 0.502, and the end 0.502 * 0.4, about 0.2.
TEST_F(LayerFixture, LoweringGradientOpacityScalesBothEnds) {
    LayerGradient* layer = LayerGradient::create();
    ASSERT_TRUE(layer->initWithColor(Color4B(255, 255, 255, 255), Color4B(0, 0, 0, 102), Vec2(0, -1)));
    layer->setOpacity(128);
    const float o = 128 / 255.0f;
    EXPECT_TRUE(colorNear(layer->getSquareColors()[2], Color4F(1, 1, 1, o)));
    EXPECT_TRUE(colorNear(layer->getSquareColors()[0], Color4F(0, 0, 0, o * 0.4f)));
}

// --- drawing ----------------------------------------------------------------------------------

// A 64 x 64 target whose projection maps points to pixels one to one.
class LayerDrawTest : public rendertest::GLRenderFixture {
protected:
    void SetUp() override {
        rendertest::GLRenderFixture::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, and
        // execution goes on here. Without this check the projection would be set up with no usable
        // GL context.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        usePixelProjection();
    }

    // Visiting merely queues the draw commands; render() carries them out. Pixels and draw
    // counters mean nothing before the second call. Two calls of this helper are two separate
    // flushes, so their layers are not merged into one batch.
    void drawLayer(Node* layer) {
        layer->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }
};

TEST_F(LayerDrawTest, ColourLayerFillsItsRectangleBlended) {
    LayerColor* opaque = LayerColor::create(Color4B(0, 0, 255, 255), 16, 16);
    opaque->setPosition(Vec2(8, 8));
    LayerColor* half = LayerColor::create(Color4B(255, 0, 0, 128), 16, 16);
    half->setPosition(Vec2(40, 40));
    ASSERT_NE(opaque->getGLProgramState(), nullptr);
    // Compared by pointer: asking for the program by name must give the same shared state that the
    // layer holds, not an equal copy.
    EXPECT_EQ(opaque->getGLProgramState(),
              GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    drawLayer(opaque);
    drawLayer(half);

    // The opaque layer covers 8 to 24 on both axes. The samples at 10 and 23 lie just inside
    // opposite corners, those at 4 and 25 just outside.
    EXPECT_TRUE(rendertest::pixelIs(10, 10, Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(rendertest::pixelIs(23, 23, Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(rendertest::pixelIs(25, 25, Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(rendertest::pixelIs(4, 4, Color4B(0, 0, 0, 255)));
    // Half red over black, blended with the source alpha.
    const Color4B blended = rendertest::readPixel(48, 48);
    EXPECT_NEAR(blended.r, 128, 1);
    EXPECT_EQ(blended.g, 0);
    EXPECT_EQ(blended.b, 0);
    // The counters add up over both render calls: two layers, one batch each, four vertices each.
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), 8u);
}

TEST_F(LayerDrawTest, TransformedCornersFollowTheNodeTransform) {
    // Scale turns about the centre: a 32 x 32 layer at (16, 16) scaled by 0.5
    // covers 24 to 40.
    LayerColor* layer = LayerColor::create(Color4B::GREEN, 32, 32);
    layer->setPosition(Vec2(16, 16));
    layer->setScale(0.5f);
    drawLayer(layer);

    const Vec3* corners = layer->getTransformedVertices();
    EXPECT_EQ(corners[0], Vec3(24, 24, 0));
    EXPECT_EQ(corners[3], Vec3(40, 40, 0));
    // Scaled about its lower-left corner instead, the layer would cover 16 to 32 and the sample at
    // 22 would be green.
    EXPECT_TRUE(rendertest::pixelIs(25, 25, Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(rendertest::pixelIs(22, 22, Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(rendertest::pixelIs(41, 41, Color4B(0, 0, 0, 255)));
}

TEST_F(LayerDrawTest, GradientCornersReadBackAsPixels) {
    LayerGradient* layer = LayerGradient::create();
    ASSERT_TRUE(layer->initWithColor(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), Vec2(0, -1)));
    // The gradient is stretched to the exact size of the target, so that its two ends fall on the
    // bottom and top rows that are read below.
    layer->setContentSize(Size(64, 64));
    drawLayer(layer);

    // Red on top, blue at the bottom, interpolated in between.
    const Color4B top = rendertest::readPixel(32, 63);
    const Color4B bottom = rendertest::readPixel(32, 0);
    const Color4B middle = rendertest::readPixel(32, 32);
    // Pixel centres lie half a pixel inside the edge. The top row is at 63.5 / 64 of the height,
    // so red is about 253 and blue about 2, which is why the limits are not 255 and 0.
    EXPECT_GE(top.r, 250);
    EXPECT_LE(top.b, 5);
    EXPECT_LE(bottom.r, 5);
    EXPECT_GE(bottom.b, 250);
    EXPECT_NEAR(middle.r, 128, 4);
    EXPECT_NEAR(middle.b, 128, 4);
    // Left and right agree: the gradient is vertical.
    EXPECT_EQ(rendertest::readPixel(0, 16), rendertest::readPixel(63, 16));
}

} // namespace
} // namespace engine
