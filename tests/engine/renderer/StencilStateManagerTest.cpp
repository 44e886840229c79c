/*
 * Tests nested stencil clipping by rendering small scenes and reading GL back. The clipping nodes
 * queue the manager's callbacks around a stencil shape and around their children, so clipping
 * takes effect when the renderer runs the queue, not while the tree is visited. Probe nodes sit in
 * the same queue and record GL state when their turn comes. Pixel checks then show what got
 * through, and after a render the current layer is expected to be back at -1.
 */
#include "engine/renderer/StencilStateManager.h"

#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/DrawNode.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace engine {
namespace {

// The least clipping node: its stencil shape is drawn between the manager's
// first two callbacks, its children between the last two.
class ClippingNode : public Node {
public:
    // The inversion is set on the manager before the node is ever visited. The caller gets an
    // autoreleased node and must add it to a parent or retain it to keep it.
    static ClippingNode* create(Node* stencil, bool inverted = false) {
        auto* node = new (std::nothrow) ClippingNode(stencil);
        node->manager.setInverted(inverted);
        node->autorelease();
        return node;
    }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        if (!_visible) {
            return;
        }
        const uint32_t flags = processParentFlags(parentTransform, parentFlags);
        // The commands are members because the queue is given pointers to them and runs them after
        // this method has returned. They are set up again on each visit, so the same tree can be
        // rendered more than once.
        for (CustomCommand* command : {&_before, &_afterStencil, &_after}) {
            command->init(_globalZOrder);
        }
        // The order of these five steps is the clipping itself: begin, shape, switch from writing
        // the stencil to testing it, children, restore. Moving one would draw the children
        // untested or leave the test on for later nodes.
        renderer->addCommand(&_before);
        // The shape is not a child of this node, so Node::visit below does not reach it. It is
        // visited by hand, with this node's own transform, so that shape and children share one
        // coordinate system.
        _stencil->visit(renderer, _modelViewTransform, flags);
        renderer->addCommand(&_afterStencil);
        Node::visit(renderer, parentTransform, parentFlags);
        renderer->addCommand(&_after);
    }

    StencilStateManager manager;

private:
    explicit ClippingNode(Node* stencil) : _stencil(stencil) {
        // Nothing else here holds the shape, as it is never added as a child. This reference is
        // given back in the destructor.
        _stencil->retain();
        // The callbacks capture the raw node pointer, so the node has to be alive until the
        // renderer has run the queue.
        _before.drawCallback = [this]() { manager.onBeforeVisit(); };
        _afterStencil.drawCallback = [this]() { manager.onAfterDrawStencil(); };
        _after.drawCallback = [this]() { manager.onAfterVisit(); };
    }
    ~ClippingNode() override { _stencil->release(); }

    Node* _stencil;
    CustomCommand _before;
    CustomCommand _afterStencil;
    CustomCommand _after;
};

// Runs a callback at its place in the render queue.
class ProbeNode : public Node {
public:
    static ProbeNode* create(std::function<void()> callback) {
        auto* node = new (std::nothrow) ProbeNode();
        node->_command.drawCallback = std::move(callback);
        node->autorelease();
        return node;
    }
    // Only queues the command. The callback runs later, between the commands queued before and
    // after it, which is what lets it see the GL state of that moment.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        _command.init(_globalZOrder, transform, flags);
        renderer->addCommand(&_command);
    }

private:
    CustomCommand _command;
};

// The stencil GL state that a clipping must leave as it found it.
struct StencilState {
    GLboolean enabled;
    // GL enums and masks are all read through glGetIntegerv, hence GLint. A mask with all 32 bits
    // set therefore reads as a negative number.
    GLint func, ref, valueMask, writeMask, fail, passDepthFail, passDepthPass;
    GLboolean depthWrite;

    static StencilState read() {
        StencilState s{};
        s.enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_FUNC, &s.func);
        glGetIntegerv(GL_STENCIL_REF, &s.ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.valueMask);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
        glGetIntegerv(GL_STENCIL_FAIL, &s.fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.passDepthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.passDepthPass);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrite);
        return s;
    }
};

// The same opaque green twice: as floats for drawing, as bytes for comparing with pixels read
// back.
const Color4F kStencilGreen(0.0f, 1.0f, 0.0f, 1.0f);
const Color4B kGreenPixel(0, 255, 0, 255);
const Color4B kBlackPixel(0, 0, 0, 255);

class StencilStateManagerTest : public rendertest::NodeRenderFixture {
protected:
    void SetUp() override {
        rendertest::NodeRenderFixture::SetUp();
        // A skipped or failed base SetUp returns here normally, and GL must not be called when the
        // fixture did not get ready.
        if (!IsSkipped() && !HasFatalFailure()) {
            resetStencilState();
        }
    }

    // Sets the stencil functions, masks and depth writes to GL's initial values. It runs before
    // each test and after each case that changes them, so one case's settings do not reach the
    // next.
    static void resetStencilState() {
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glStencilMask(0xFFFFFFFF);
        glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glDisable(GL_STENCIL_TEST);
        glDepthMask(GL_TRUE);
    }

    static DrawNode* rect(float x0, float y0, float x1, float y1, const Color4F& color = kStencilGreen) {
        DrawNode* node = DrawNode::create();
        node->drawSolidRect(Vec2(x0, y0), Vec2(x1, y1), color);
        return node;
    }
};

// The probes fire in queue order. The inner node is the outer's first child, so its shape and
// content come before the outer's own probe, which gives the indexes 0, 1 and 2.
TEST_F(StencilStateManagerTest, EachLevelOwnsOneBitAndTestsItTogetherWithTheEnclosingOnes) {
    std::vector<StencilState> seen;
    std::vector<int> layers;
    // Captures the two vectors by reference. They are filled while render() runs, so they must
    // outlive it.
    auto record = [&]() {
        seen.push_back(StencilState::read());
        layers.push_back(StencilStateManager::getCurrentLayer());
    };

    Node* innerStencil = Node::create();
    innerStencil->addChild(rect(0, 0, 64, 64));
    innerStencil->addChild(ProbeNode::create(record)); // [0] level 1 draws its shape
    ClippingNode* inner = ClippingNode::create(innerStencil);
    inner->addChild(ProbeNode::create(record)); // [1] level 1's content

    ClippingNode* outer = ClippingNode::create(rect(0, 0, 64, 64));
    outer->addChild(inner);
    outer->addChild(ProbeNode::create(record)); // [2] level 0's content, after level 1 ended

    render(outer);
    // Stops the test here if a probe did not fire, since the lines below index the vector.
    ASSERT_EQ(seen.size(), 3u);

    // Drawing level 1's shape: only bit 2 can change, nothing passes, depth writes off.
    EXPECT_EQ(layers[0], 1);
    // Only the low eight bits are compared; what a driver reports above them is of no interest to
    // the test.
    EXPECT_EQ(seen[0].writeMask & 0xFF, 2);
    EXPECT_EQ(seen[0].func, GL_NEVER);
    EXPECT_EQ(seen[0].ref, 2);
    EXPECT_EQ(seen[0].valueMask & 0xFF, 2);
    // With GL_NEVER each fragment fails the test, so the fail operation does the writing:
    // GL_REPLACE stores the reference 2 through write mask 2 and leaves the outer level's bit 1
    // alone.
    EXPECT_EQ(seen[0].fail, GL_REPLACE);
    EXPECT_EQ(seen[0].depthWrite, GL_FALSE);

    // Level 1's content tests bits 1 and 2 (mask 3); level 0's content bit 1.
    EXPECT_EQ(layers[1], 1);
    EXPECT_EQ(seen[1].func, GL_EQUAL);
    // Level 0 owns bit 1 and level 1 bit 2, so 1 | 2 = 3. A pixel holding only 1 or only 2 is not
    // equal to 3 and is cut.
    EXPECT_EQ(seen[1].ref, 3);
    EXPECT_EQ(seen[1].valueMask & 0xFF, 3);
    EXPECT_EQ(seen[1].fail, GL_KEEP);
    // Once level 1 has ended, its bit is out of the mask again, so a pixel holding 1 or 3 passes
    // for level 0.
    EXPECT_EQ(layers[2], 0);
    EXPECT_EQ(seen[2].func, GL_EQUAL);
    EXPECT_EQ(seen[2].ref, 1);
    EXPECT_EQ(seen[2].valueMask & 0xFF, 1);

    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
}

TEST_F(StencilStateManagerTest, NestedClippingDrawsOnlyWhereEveryShapeAllows) {
    struct Case {
        const char* name;
        bool innerInverted;
        Color4B left, middle, right; // x = 16, 32, 48
    };
    // x = 16 lies only in the outer shape, 32 in both and 48 only in the inner one. The normal
    // case shows 32 alone, the inverted one 16 alone; 48 stays black both times because the outer
    // shape cuts it.
    const Case cases[] = {
        {"inner shape", false, kBlackPixel, kGreenPixel, kBlackPixel},
        {"outside the inner shape", true, kGreenPixel, kBlackPixel, kBlackPixel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, green left by the previous case could pass for content drawn in this one.
        glClear(GL_COLOR_BUFFER_BIT);
        // Outer: x in [8, 40); inner: x in [24, 56); content: everything.
        ClippingNode* inner = ClippingNode::create(rect(24, 0, 56, 64), c.innerInverted);
        inner->addChild(rect(0, 0, 64, 64));
        ClippingNode* outer = ClippingNode::create(rect(8, 0, 40, 64));
        outer->addChild(inner);
        render(outer);

        EXPECT_TRUE(rendertest::pixelIs(16, 32, c.left));
        EXPECT_TRUE(rendertest::pixelIs(32, 32, c.middle));
        EXPECT_TRUE(rendertest::pixelIs(48, 32, c.right));
        // Outside both shapes, where even an inverted inner clipping must not draw.
        EXPECT_TRUE(rendertest::pixelIs(2, 32, kBlackPixel));
    }
}

TEST_F(StencilStateManagerTest, StencilAndDepthWriteStateAreLeftAsFound) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"stencil test off, defaults", []() {}},
        {"stencil test on, unusual settings",
         []() {
             glEnable(GL_STENCIL_TEST);
             glStencilFunc(GL_LEQUAL, 5, 0x0F);
             glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
             glStencilMask(0xF0);
         }},
        {"depth writes off", []() { glDepthMask(GL_FALSE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        // Read after the case's settings are made, so this is the state the clipping finds and has
        // to put back.
        const StencilState before = StencilState::read();

        StencilState duringShape{};
        Node* stencil = Node::create();
        stencil->addChild(rect(0, 0, 32, 32));
        stencil->addChild(ProbeNode::create([&]() { duringShape = StencilState::read(); }));
        ClippingNode* clipping = ClippingNode::create(stencil);
        clipping->addChild(rect(0, 0, 64, 64));
        render(clipping);

        const StencilState after = StencilState::read();
        EXPECT_EQ(after.enabled, before.enabled);
        EXPECT_EQ(after.func, before.func);
        EXPECT_EQ(after.ref, before.ref);
        EXPECT_EQ(after.valueMask, before.valueMask);
        EXPECT_EQ(after.writeMask, before.writeMask);
        EXPECT_EQ(after.fail, before.fail);
        EXPECT_EQ(after.passDepthFail, before.passDepthFail);
        EXPECT_EQ(after.passDepthPass, before.passDepthPass);
        EXPECT_EQ(after.depthWrite, before.depthWrite);
        // Shows that the clipping did change the state in between, so the equal values above come
        // from restoring it and not from leaving it untouched.
        EXPECT_EQ(duringShape.depthWrite, GL_FALSE);
        EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
        resetStencilState();
    }
}

TEST_F(StencilStateManagerTest, LevelsBeyondTheStencilBitsAreClippedByTheEnclosingOnesAlone) {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // The scene below is built for exactly eight bits: eight levels use them up and the ninth
    // finds none.
    ASSERT_EQ(bits, 8);

    // Eight levels, each a little narrower; the ninth has a tiny shape but
    // no bit left, so its content fills what the eight allow.
    Node* content = rect(0, 0, 64, 64);
    ClippingNode* tooDeep = ClippingNode::create(rect(60, 60, 62, 62));
    tooDeep->addChild(content);
    Node* child = tooDeep;
    // Builds from the inside out. Level 7 wraps the ninth clipping with the shape 8 to 56, and
    // level 0 ends up outermost with 1 to 63.
    for (int level = 7; level >= 0; --level) {
        const float edge = static_cast<float>(level + 1);
        ClippingNode* clipping = ClippingNode::create(rect(edge, edge, 64 - edge, 64 - edge));
        clipping->addChild(child);
        child = clipping;
    }

    ::testing::internal::CaptureStdout();
    // Rendered twice so that the count below also shows that the second pass does not repeat the
    // message.
    render(child);
    render(child);
    const std::string log = ::testing::internal::GetCapturedStdout();

    EXPECT_TRUE(rendertest::pixelIs(32, 32, kGreenPixel)) << "outside the ninth shape";
    // The eighth shape spans 8 to 56 on both axes: 10 is inside, while 5 and 58 fall outside it.
    EXPECT_TRUE(rendertest::pixelIs(10, 10, kGreenPixel));
    EXPECT_TRUE(rendertest::pixelIs(5, 5, kBlackPixel)) << "outside the eighth";
    EXPECT_TRUE(rendertest::pixelIs(58, 32, kBlackPixel)) << "outside the eighth";
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);

    size_t lines = 0;
    // Counts how often the name appears in the output, stepping one character past each hit so
    // that the search moves on.
    for (size_t at = log.find("StencilStateManager"); at != std::string::npos;
         at = log.find("StencilStateManager", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << log;
}

} // namespace
} // namespace engine
