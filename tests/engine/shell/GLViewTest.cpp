/*
 * Checks the arithmetic and bookkeeping of a view: scales, viewport rectangle, visible and safe
 * areas, and how these reach the director and the cameras. Tables pair a frame, a design size and
 * a policy; a fresh view is built for a row, given the design resolution, then queried. Later
 * tests use small recording subclasses to see polling and scene rendering arrive. The director and
 * the context attributes are shared between tests, so the fixture purges the former and the
 * attribute test restores the latter.
 */
#include "GLViewTestSupport.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

#include <string>

namespace engine {
namespace testing_glview {
namespace {

// Absorbs float rounding in values that reach the thousands, such as 2436.0352.
constexpr float kTolerance = 1e-3f;

// The label names the table row, since one test body runs many rows.
void expectRectNear(const Rect& actual, float x, float y, float w, float h, const std::string& what) {
    EXPECT_NEAR(actual.origin.x, x, kTolerance) << what;
    EXPECT_NEAR(actual.origin.y, y, kTolerance) << what;
    EXPECT_NEAR(actual.size.width, w, kTolerance) << what;
    EXPECT_NEAR(actual.size.height, h, kTolerance) << what;
}

class GLViewTest : public ::testing::Test {
protected:
    void SetUp() override { purgeDirectorIfAny(); }
    void TearDown() override { purgeDirectorIfAny(); }
};

// --- resolution policies -----------------------------------------------------

struct PolicyCase {
    const char* name;
    float frameW, frameH;
    float designW, designH;
    ResolutionPolicy policy;
    // Pixels per design unit.
    float scaleX, scaleY;
    // The viewport rectangle in frame pixels. Its origin turns negative when the scaled design is
    // larger than the frame.
    float viewX, viewY, viewW, viewH;
    // The design size after the policy has run; the FIXED policies recompute one side of it.
    float finalDesignW, finalDesignH;
    // The visible part of the design, in design units.
    float visibleX, visibleY, visibleW, visibleH;
};

// NO_BORDER takes the larger of the two frame/design ratios and SHOW_ALL the smaller, and the
// result is centred. In "taller frame" the scale is 1024 / 768 = 1.3333, the width 1365.33 and x =
// (1024 - 1365.33) / 2 = -170.67, which hides 128 design units on the left. FIXED_HEIGHT scales by
// 1125 / 768 = 1.46484 and rounds the width 2436 / 1.46484 = 1662.98 up to 1663. FIXED_WIDTH
// likewise turns 299.7 into 300. Other values stretch the axes separately, as EXACT_FIT does.
const PolicyCase kPolicyCases[] = {
    {"no border, same aspect", 2048, 1536, 1024, 768, ResolutionPolicy::NO_BORDER, 2.0f, 2.0f, 0, 0, 2048,
     1536, 1024, 768, 0, 0, 1024, 768},
    {"no border, wider frame", 2436, 1125, 1663, 768, ResolutionPolicy::NO_BORDER, 1.46484375f, 1.46484375f,
     -0.017578125f, 0, 2436.0352f, 1125, 1663, 768, 0.012024f, 0, 1662.976f, 768},
    {"no border, taller frame", 1024, 1024, 1024, 768, ResolutionPolicy::NO_BORDER, 1.3333334f, 1.3333334f,
     -170.66667f, 0, 1365.3334f, 1024, 1024, 768, 128, 0, 768, 768},
    {"show all", 2048, 1536, 1136, 640, ResolutionPolicy::SHOW_ALL, 1.8028169f, 1.8028169f, 0, 191.09863f,
     2048, 1153.8027f, 1136, 640, 0, 0, 1136, 640},
    {"fixed height", 2436, 1125, 1024, 768, ResolutionPolicy::FIXED_HEIGHT, 1.46484375f, 1.46484375f,
     -0.017578125f, 0, 2436.0352f, 1125, 1663, 768, 0, 0, 1663, 768},
    {"fixed width", 1001, 750, 400, 300, ResolutionPolicy::FIXED_WIDTH, 2.5025f, 2.5025f, 0, -0.375f, 1001,
     750.75f, 400, 300, 0, 0, 400, 300},
    {"exact fit", 1024, 768, 512, 512, ResolutionPolicy::EXACT_FIT, 2.0f, 1.5f, 0, 0, 1024, 768, 512, 512, 0,
     0, 512, 512},
    {"unknown", 1024, 768, 512, 512, ResolutionPolicy::UNKNOWN, 2.0f, 1.5f, 0, 0, 1024, 768, 512, 512, 0, 0,
     512, 512},
    {"value outside the enumeration", 1024, 768, 512, 512, static_cast<ResolutionPolicy>(9), 2.0f, 1.5f, 0, 0,
     1024, 768, 512, 512, 0, 0, 512, 512},
};

TEST_F(GLViewTest, EachPolicyGivesItsScalesViewportAndVisibleRectangle) {
    for (const PolicyCase& c : kPolicyCases) {
        BareGLView* view = BareGLView::create(c.frameW, c.frameH);
        view->setDesignResolutionSize(c.designW, c.designH, c.policy);
        // The policy is kept as given, even the value 9 that has no enumerator.
        EXPECT_EQ(view->getResolutionPolicy(), c.policy) << c.name;
        EXPECT_FLOAT_EQ(view->getScaleX(), c.scaleX) << c.name;
        EXPECT_FLOAT_EQ(view->getScaleY(), c.scaleY) << c.name;
        expectRectNear(view->getViewPortRect(), c.viewX, c.viewY, c.viewW, c.viewH, c.name);
        // Exact comparison works because a recomputed side is rounded up to a whole number.
        EXPECT_EQ(view->getDesignResolutionSize().width, c.finalDesignW) << c.name;
        EXPECT_EQ(view->getDesignResolutionSize().height, c.finalDesignH) << c.name;
        expectRectNear(view->getVisibleRect(), c.visibleX, c.visibleY, c.visibleW, c.visibleH, c.name);
        EXPECT_EQ(view->getVisibleRect().origin, view->getVisibleOrigin()) << c.name;
        EXPECT_EQ(view->getVisibleRect().size, view->getVisibleSize()) << c.name;
        // The frame is never changed by a design resolution.
        EXPECT_EQ(view->getFrameSize(), Size(c.frameW, c.frameH)) << c.name;
    }
}

TEST_F(GLViewTest, ZeroDesignWidthOrHeightIsIgnoredEntirely) {
    struct Case {
        float width, height;
    };
    // Negative zero compares equal to zero, so it is ignored as well, unlike a truly negative
    // size.
    const Case cases[] = {{0, 768}, {1024, 0}, {0, 0}, {-0.0f, 100}};

    // Before any design resolution: the policy stays unknown, the scales 1.
    for (const Case& c : cases) {
        BareGLView* fresh = BareGLView::create(2048, 1536);
        fresh->setDesignResolutionSize(c.width, c.height, ResolutionPolicy::NO_BORDER);
        EXPECT_EQ(fresh->getResolutionPolicy(), ResolutionPolicy::UNKNOWN) << c.width << " x " << c.height;
        EXPECT_EQ(fresh->getScaleX(), 1.0f);
        EXPECT_EQ(fresh->getScaleY(), 1.0f);
        // This is the frame size, which the view took as its design size when it had none.
        EXPECT_EQ(fresh->getDesignResolutionSize(), Size(2048, 1536));
    }

    // After one: everything stays as it was.
    BareGLView* view = BareGLView::create(2048, 1536);
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::SHOW_ALL);
    for (const Case& c : cases) {
        // The policy differs from the stored one, so a request that was only partly ignored would
        // show.
        view->setDesignResolutionSize(c.width, c.height, ResolutionPolicy::FIXED_WIDTH);
        EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
        EXPECT_EQ(view->getScaleX(), 2.0f);
        EXPECT_EQ(view->getScaleY(), 2.0f);
        EXPECT_EQ(view->getDesignResolutionSize(), Size(1024, 768));
        EXPECT_EQ(view->getViewPortRect(), Rect(0, 0, 2048, 1536));
    }
}

// Unlike a zero design side, these requests are recorded: the design size and policy change. Only
// the derived values keep their initial state, scales of 1 and an empty viewport, so a stored
// policy does not prove that the scales match it.
TEST_F(GLViewTest, NonPositiveSizesStoreTheRequestButLeaveScalesAndViewport) {
    struct Case {
        const char* name;
        float frameW, frameH, designW, designH;
    };
    const Case cases[] = {
        {"no frame", 0, 0, 100, 50},
        {"negative frame width", -640, 480, 100, 50},
        {"negative design height", 640, 480, 100, -50},
    };
    for (const Case& c : cases) {
        BareGLView* view = BareGLView::create(c.frameW, c.frameH);
        view->setDesignResolutionSize(c.designW, c.designH, ResolutionPolicy::SHOW_ALL);
        EXPECT_EQ(view->getDesignResolutionSize(), Size(c.designW, c.designH)) << c.name;
        EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL) << c.name;
        EXPECT_EQ(view->getScaleX(), 1.0f) << c.name;
        EXPECT_EQ(view->getScaleY(), 1.0f) << c.name;
        EXPECT_EQ(view->getViewPortRect(), Rect(0, 0, 0, 0)) << c.name;
    }
}

TEST_F(GLViewTest, FrameSizeBecomesTheDesignSizeOnlyWhileNoneIsSet) {
    // A zero frame leaves the design size at zero, which lets the next frame size fill it in.
    BareGLView* view = BareGLView::create(0, 0);
    EXPECT_EQ(view->getDesignResolutionSize(), Size::ZERO);
    view->setFrameSize(1024, 768);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1024, 768));
    // The design size is no longer zero: a new frame leaves it, and the
    // scales and viewport wait for the next design resolution.
    view->setFrameSize(2048, 1536);
    EXPECT_EQ(view->getFrameSize(), Size(2048, 1536));
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1024, 768));
    EXPECT_EQ(view->getScaleX(), 1.0f);
    EXPECT_EQ(view->getViewPortRect(), Rect::ZERO);
    // Asking again for the same design size is what picks up the new frame: 2048 / 1024 = 2.
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(view->getScaleX(), 2.0f);
}

TEST_F(GLViewTest, DesignResolutionBecomesTheDirectorsWindowAndReappliesTheProjection) {
    Director* director = Director::getInstance();
    BareGLView* view = BareGLView::create(2436, 1125);
    director->setOpenGLView(view);
    // Chosen before the request, so the later check can tell that the projection was reapplied and
    // not replaced.
    director->setProjection(Director::Projection::_2D);
    int projectionEvents = 0;
    // Registered after the projection is set up, so the counter sees only what the design
    // resolutions trigger.
    director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_PROJECTION_CHANGED, [&projectionEvents](EventCustom*) { ++projectionEvents; });

    // The height stays 768 and the width 1024 is replaced by 1663, so the director must be told
    // the recomputed size and not the requested one.
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::FIXED_HEIGHT);

    // The recomputed width reaches the director.
    EXPECT_EQ(director->getWinSize(), Size(1663, 768));
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    EXPECT_EQ(projectionEvents, 1);
    // The projection set the whole window as the cameras' viewport, in pixels.
    const experimental::Viewport& viewport = Camera::getDefaultViewport();
    EXPECT_NEAR(viewport._left, -0.017578125f, kTolerance);
    EXPECT_NEAR(viewport._bottom, 0.0f, kTolerance);
    EXPECT_NEAR(viewport._width, 2436.0352f, kTolerance);
    EXPECT_NEAR(viewport._height, 1125.0f, kTolerance);

    // An ignored request reaches nobody.
    view->setDesignResolutionSize(0, 100, ResolutionPolicy::SHOW_ALL);
    // A zero width stops the request before the director is involved, so neither the event count
    // nor the window size moves.
    EXPECT_EQ(projectionEvents, 1);
    EXPECT_EQ(director->getWinSize(), Size(1663, 768));
}

// --- safe area -------------------------------------------------------------

struct SafeAreaCase {
    const char* name;
    float frameW, frameH;
    float designW, designH;
    ResolutionPolicy policy;
};

// Covers cropped, letterboxed and stretched views as well as recomputed sizes. In the last row the
// scale is 750 / 300 = 2.5, so the design width grows to 1001 / 2.5 = 400.4, rounded up to 401.
const SafeAreaCase kSafeAreaCases[] = {
    {"no border", 2436, 1125, 1663, 768, ResolutionPolicy::NO_BORDER},
    {"show all", 2048, 1536, 1136, 640, ResolutionPolicy::SHOW_ALL},
    {"exact fit", 1024, 768, 512, 512, ResolutionPolicy::EXACT_FIT},
    {"fixed width", 1001, 750, 400, 300, ResolutionPolicy::FIXED_WIDTH},
    {"fixed height", 1001, 750, 400, 300, ResolutionPolicy::FIXED_HEIGHT},
};

TEST_F(GLViewTest, SafeAreaIsTheVisibleRectangle) {
    for (const SafeAreaCase& c : kSafeAreaCases) {
        BareGLView* view = BareGLView::create(c.frameW, c.frameH);
        view->setDesignResolutionSize(c.designW, c.designH, c.policy);
        const Rect visible = view->getVisibleRect();
        // Two empty rectangles would also compare equal, so the visible one must have some width
        // first.
        EXPECT_GT(visible.size.width, 0.0f) << c.name;
        EXPECT_EQ(view->getSafeAreaRect(), visible) << c.name;
    }
}

// --- the rest of the base view ----------------------------------------------

class PollCountingView : public BareGLView {
public:
    // Takes no frame size, because polling does not depend on one. The autorelease pool holds the
    // reference, so the caller must not release the view.
    static PollCountingView* create() {
        auto* view = new PollCountingView();
        view->autorelease();
        return view;
    }
    void pollEvents() override { ++polls; }
    int polls = 0;
};

// The public call must reach the virtual pollEvents once per call, since that is the hook a
// derived view overrides.
TEST_F(GLViewTest, PollInputEventsPollsTheView) {
    PollCountingView* view = PollCountingView::create();
    view->pollInputEvents();
    view->pollInputEvents();
    EXPECT_EQ(view->polls, 2);
}

TEST_F(GLViewTest, BaseViewHasNoZoomRetinaOrContentScale) {
    BareGLView* view = BareGLView::create(1024, 768);
    view->setDesignResolutionSize(512, 384, ResolutionPolicy::SHOW_ALL);
    // The base ignores the zoom factor, so the getter still returns 1.
    view->setFrameZoomFactor(3.0f);
    EXPECT_EQ(view->getFrameZoomFactor(), 1.0f);
    EXPECT_EQ(view->getRetinaFactor(), 1);
    // The base refuses a content scale, and the scales stay those of the policy.
    EXPECT_FALSE(view->setContentScaleFactor(3.0f));
    EXPECT_EQ(view->getContentScaleFactor(), 1.0f);
    // From the policy, 1024 / 512. A content scale of 3 that got through would alter it.
    EXPECT_EQ(view->getScaleX(), 2.0f);
    EXPECT_FALSE(view->isRetinaDisplay());
    EXPECT_EQ(view->getEAGLView(), nullptr);
    EXPECT_FALSE(view->windowShouldClose());
    view->setViewName("main view");
    EXPECT_EQ(view->getViewName(), "main view");
}

// The attributes are static and belong to no view, so the first checks hold only while nothing
// earlier has changed them. That is why the test puts them back at the end.
TEST_F(GLViewTest, ContextAttributesStartAtTheDefaultsAndAreReplacedWhole) {
    const GLContextAttrs start = GLView::getGLContextAttrs();
    EXPECT_EQ(start.redBits, 8);
    EXPECT_EQ(start.greenBits, 8);
    EXPECT_EQ(start.blueBits, 8);
    EXPECT_EQ(start.alphaBits, 8);
    EXPECT_EQ(start.depthBits, 24);
    EXPECT_EQ(start.stencilBits, 8);
    EXPECT_EQ(start.multisamplingCount, 0);

    // The values differ from the defaults checked above, so a field that was not copied would be
    // noticed.
    GLContextAttrs other = {5, 6, 5, 0, 16, 0, 4};
    GLView::setGLContextAttrs(other);
    const GLContextAttrs now = GLView::getGLContextAttrs();
    EXPECT_EQ(now.redBits, 5);
    EXPECT_EQ(now.greenBits, 6);
    EXPECT_EQ(now.alphaBits, 0);
    EXPECT_EQ(now.depthBits, 16);
    EXPECT_EQ(now.stencilBits, 0);
    EXPECT_EQ(now.multisamplingCount, 4);
    GLContextAttrs restore = start;
    // Reached even when a check above fails, because EXPECT does not leave the test.
    GLView::setGLContextAttrs(restore);
}

// --- renderScene --------------------------------------------------------------

// A scene that records how it is asked to render and draws nothing.
class RenderRecordingScene : public Scene {
public:
    // The scene is initialised before use and handed to the autorelease pool, so the test does not
    // release it.
    static RenderRecordingScene* create() {
        auto* scene = new RenderRecordingScene();
        scene->init();
        scene->autorelease();
        return scene;
    }
    using Scene::render;
    // Declaring one render hides the base overloads of that name, which the using declaration
    // above brings back. The transform is copied, but only the address of the projection is kept;
    // compare that pointer after the call and do not read through it.
    void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection) override {
        ++renders;
        lastRenderer = renderer;
        lastEyeTransform = eyeTransform;
        lastEyeProjection = eyeProjection;
    }

    // Starts as something no render passes, so the checks see the call's values.
    static const Mat4 kUnset;

    int renders = 0;
    Renderer* lastRenderer = nullptr;
    Mat4 lastEyeTransform = kUnset;
    // Points at a real matrix so that a null passed by the call can be told from no call at all.
    const Mat4* lastEyeProjection = &kUnset;
};

// Differs from the identity, which the tests expect as the eye transform.
const Mat4 RenderRecordingScene::kUnset(2, 0, 0, 5, 0, 2, 0, 6, 0, 0, 2, 7, 0, 0, 0, 1);

TEST_F(GLViewTest, RenderSceneRendersTheSceneOnceWithTheIdentityEye) {
    Director* director = Director::getInstance();
    BareGLView* view = BareGLView::create(1024, 768);
    director->setOpenGLView(view);
    RenderRecordingScene* scene = RenderRecordingScene::create();

    view->renderScene(scene, director->getRenderer());

    EXPECT_EQ(scene->renders, 1);
    EXPECT_EQ(scene->lastRenderer, director->getRenderer());
    EXPECT_EQ(scene->lastEyeTransform, Mat4::IDENTITY);
    // A null projection means the view supplies no eye projection of its own.
    EXPECT_EQ(scene->lastEyeProjection, nullptr);

    // No scene: nothing to render, nothing happens.
    view->renderScene(nullptr, director->getRenderer());
    // The count is still the 1 from the first call, so the null scene was skipped without
    // rendering the earlier one again.
    EXPECT_EQ(scene->renders, 1);
}

// Follows the full path: the director draws a frame, hands its running scene to the view, and the
// view renders it with the same identity eye as a direct call.
TEST_F(GLViewTest, TheDirectorsFrameRendersTheRunningSceneThroughTheView) {
    Director* director = Director::getInstance();
    BareGLView* view = BareGLView::create(1024, 768);
    director->setOpenGLView(view);
    RenderRecordingScene* scene = RenderRecordingScene::create();
    director->runWithScene(scene);
    director->drawScene();
    director->drawScene();
    // Two frames give two renders, so the scene is already drawn in the first frame after
    // runWithScene, and once per frame.
    EXPECT_EQ(scene->renders, 2);
    EXPECT_EQ(scene->lastEyeTransform, Mat4::IDENTITY);
    EXPECT_EQ(scene->lastEyeProjection, nullptr);
}

} // namespace
} // namespace testing_glview
} // namespace engine
