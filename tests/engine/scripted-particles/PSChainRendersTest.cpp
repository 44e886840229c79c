// Billboard chains, ribbon trails and beams: the ring of elements, the
// trail laid behind a moving node and its fading, the beam's jumping and
// gliding points, and the strips they draw on the off-screen context.

#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/scene/Camera.h"
#include "engine/scripted-particles/PSBeamRender.h"
#include "engine/scripted-particles/PSBillboardChain.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRibbonTrailRender.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace engine {
namespace {

using Direction = PSBillboardChain::TexCoordDirection;

// Texture coordinate 0, white and the identity orientation are fixed here, so tests that need
// another value change the returned element before adding it.
ChainElement at(const Vec3& position, float width = 4.0f) {
    return ChainElement(position, width, 0.0f, Vec4(1, 1, 1, 1), Quaternion::identity());
}

bool isBlack(const Color4B& c) {
    // Channels below 8 count as black, which tolerates slight rounding in the read-back. Alpha is
    // ignored.
    return c.r < 8 && c.g < 8 && c.b < 8;
}

// Draws into the 64-pixel target, one unit a pixel, seen from a camera on +z.
class PSChainRendersTest : public rendertest::NodeRenderFixture {
protected:
    void SetUp() override {
        NodeRenderFixture::SetUp();
        // A fatal failure or skip in the base SetUp returns from that function only, so it has to
        // be checked here before anything is built on the context.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // A fixed seed makes the random deviations of the beams repeat from run to run.
        std::srand(1);
        // The accumulator is shared by all trails and outlives each of them, so a value left by
        // one test would shift the moment of fading in the next.
        PSRibbonTrail::fadeAccumulator() = 0.0f;
        camera = Camera::create();
        // Camera and root are held by this fixture, not by a parent, so they are retained here and
        // released in TearDown.
        camera->retain();
        camera->setPosition3D(Vec3(32, 32, 500));
        Camera::setVisitingCamera(camera);
        root = Node::create();
        root->retain();
    }

    void TearDown() override {
        // The visiting camera is global state and is cleared before the camera is released, so it
        // is never left pointing at a freed object. The null checks below cover a SetUp that
        // returned early.
        Camera::setVisitingCamera(nullptr);
        if (root) {
            root->release();
        }
        if (camera) {
            camera->release();
        }
        NodeRenderFixture::TearDown();
    }

    // A technique under the root, drawn by the renderer, prepared.
    PSParticleSystem3D* techniqueWith(PSRender* render, unsigned int quota) {
        // The order matters: the quota and the render must be set before prepare, which sizes the
        // render's chains from them, and the system must already have a parent, since a ribbon
        // trail is not built without one.
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        system->setParticleQuota(quota);
        system->setRender(render);
        root->addChild(system);
        system->prepare();
        return system;
    }

    static PSParticle3D* add(PSParticleSystem3D* system, const Vec3& position, const Vec4& colour = Vec4(1, 1, 1, 1)) {
        // The particle comes straight from the pool, past any emitter. The render is not told
        // about it, so the beam tests call particleEmitted themselves. The quota must leave room
        // for each particle added.
        auto* particle = static_cast<PSParticle3D*>(system->getParticlePool().takeParticle());
        particle->position = position;
        particle->colour = colour;
        particle->particleKind = ParticleKind::VISUAL;
        return particle;
    }

    // Each frame starts black: only its own draw is read back.
    static void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void drawFrame(PSParticleSystem3D* system) {
        clear();
        // Drawing the system queues its commands, and nothing reaches the target until the
        // renderer runs them on the next line.
        system->draw(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }

    Camera* camera = nullptr;
    Node* root = nullptr;
};

// --- chains -----------------------------------------------------------------

TEST_F(PSChainRendersTest, ARingOfThreeSlotsDropsItsOldestElement) {
    PSBillboardChain chain("", 3, 1);
    struct Step {
        float x;
        size_t head, tail, count;
    };
    // The head fills slots downwards from the last one and wraps. Elements 1, 2 and 3 take slots
    // 2, 1 and 0; the fourth takes slot 2 again, overwriting element 1, and pushes the tail from 2
    // to 1. The count stays at 3.
    const Step steps[] = {{1, 2, 2, 1}, {2, 1, 2, 2}, {3, 0, 2, 3}, {4, 2, 1, 3}};
    for (const Step& s : steps) {
        chain.addChainElement(0, at(Vec3(s.x, 0, 0)));
        EXPECT_EQ(chain.getSegments()[0].head, s.head) << s.x;
        EXPECT_EQ(chain.getSegments()[0].tail, s.tail) << s.x;
        EXPECT_EQ(chain.getElementCount(0), s.count) << s.x;
    }
    EXPECT_EQ(chain.getChainElement(0, 0).position, Vec3(4, 0, 0)) << "newest first";
    // Index 2 counts from the head at slot 2 through slot 0 to slot 1, which holds the element
    // with x = 2, the oldest one left.
    EXPECT_EQ(chain.getChainElement(0, 2).position, Vec3(2, 0, 0));
    // Removal takes the oldest element, at the tail, so the head is untouched.
    chain.removeChainElement(0);
    EXPECT_EQ(chain.getElementCount(0), 2u);
    chain.clearChain(0);
    EXPECT_EQ(chain.getSegments()[0].head, ChainSegment::SEGMENT_EMPTY);
    // The chain is already empty. This call and the next have no expectation of their own; they
    // have to return without touching a slot.
    chain.removeChainElement(0);
    chain.addChainElement(5, at(Vec3()));  // no such chain: nothing happens
}

TEST_F(PSChainRendersTest, ElementCountsAroundTheRing) {
    // Once the head has wrapped, the tail lies below it and tail - head is negative, so the ring
    // size is added before the 1. Before wrapping, head 0 and tail 2 give simply 2 - 0 + 1 = 3.
    PSBillboardChain chain("", 3, 1);
    for (int i = 0; i < 4; ++i) {
        chain.addChainElement(0, at(Vec3(float(i), 0, 0)));
    }
    // head 2, tail 1: 1 - 2 + 3 + 1.
    EXPECT_EQ(chain.getElementCount(0), 3u);
    chain.removeChainElement(0);  // tail 0
    EXPECT_EQ(chain.getSegments()[0].head, 2u);
    EXPECT_EQ(chain.getSegments()[0].tail, 0u);
    EXPECT_EQ(chain.getElementCount(0), 2u) << "0 - 2 + 3 + 1";
}

TEST_F(PSChainRendersTest, TextureDirectionsPutTheAlongCoordinateInUOrV) {
    struct Case {
        Direction direction;
        Vec2 minus, plus;
    };
    // The element's own coordinate, 0.5, runs along the chain, while 0 and 1 mark the two edges
    // across it. V puts the 0.5 into the second component, U into the first.
    for (const Case& c : {Case{Direction::V, {0, 0.5f}, {1, 0.5f}}, Case{Direction::U, {0.5f, 0}, {0.5f, 1}}}) {
        PSBillboardChain chain("", 4, 1, true, false);
        chain.setTexCoordDirection(c.direction);
        ChainElement element = at(Vec3(10, 32, 0));
        element.texCoord = 0.5f;
        chain.addChainElement(0, element);
        element.position = Vec3(20, 32, 0);
        chain.addChainElement(0, element);
        chain.render(renderer, Mat4::IDENTITY, nullptr);
        const std::vector<ParticleVertex>& v = chain.getVertices();
        const size_t head = chain.getSegments()[0].head;
        // Each ring slot owns two vertices, at 2 * slot and 2 * slot + 1, one for each edge of the
        // strip. Two elements in a ring of four leave the head at slot 2, so vertices 4 and 5 are
        // read.
        EXPECT_EQ(v[2 * head].uv, c.minus);
        EXPECT_EQ(v[2 * head + 1].uv, c.plus);
        EXPECT_EQ(v[2 * head].color, Vec4(1, 1, 1, 1)) << "white without vertex colours";
        // The queued draw is carried out while the chain, a local of this loop, still exists.
        renderer->render();
    }
}

TEST_F(PSChainRendersTest, OnlyTheIndicesOfTheLatestRebuildAreDrawn) {
    PSBillboardChain chain("", 5, 2);
    for (int i = 0; i < 5; ++i) {
        chain.addChainElement(0, at(Vec3(10.0f + 5 * i, 20, 0)));
    }
    chain.render(renderer, Mat4::IDENTITY, nullptr);
    renderer->render();
    // Five elements leave four gaps, each drawn as two triangles with six indices: 24. The index
    // array itself is sized for the full capacity, 2 chains * 5 slots * 6 = 60, so its size says
    // nothing about how much is drawn.
    EXPECT_EQ(chain.getIndexCountUsed(), 4u * 6);
    EXPECT_EQ(chain.getIndices().size(), 2u * 5 * 6);
    chain.clearChain(0);
    chain.addChainElement(1, at(Vec3(10, 40, 0)));
    chain.addChainElement(1, at(Vec3(30, 40, 0)));
    // Without this the first strip would still be in the target from the earlier draw, and the
    // black check at (20, 20) would fail whatever the chain did.
    clear();
    chain.render(renderer, Mat4::IDENTITY, nullptr);
    renderer->render();
    EXPECT_EQ(chain.getIndexCountUsed(), 6u) << "the first chain's older strip is not drawn again";
    EXPECT_TRUE(isBlack(rendertest::readPixel(20, 20)));
    EXPECT_FALSE(isBlack(rendertest::readPixel(20, 40)));
}

TEST_F(PSChainRendersTest, ChainsBeyondSixteenBitIndicesAreNotDrawn) {
    // At six indices a slot, 10,930 slots need 65,580, above the 65,535 that sixteen bits can
    // hold. One chain fewer needs 65,520 and fits, hence the quota of 1092 below. The limit goes
    // by capacity: two elements are in use here, and still no buffer is made.
    PSBillboardChain chain("", 10, 1093);  // 10,930 slots
    chain.addChainElement(0, at(Vec3(10, 10, 0)));
    chain.addChainElement(0, at(Vec3(20, 10, 0)));
    chain.render(renderer, Mat4::IDENTITY, nullptr);
    renderer->render();
    EXPECT_EQ(chain.getVertexBuffer(), nullptr);
    EXPECT_EQ(chain.getIndexCountUsed(), 0u);
    bool reported = true;
    EXPECT_EQ(chainQuota(2000, 10, "test", &reported), 1092u);
}

// --- ribbon trails ------------------------------------------------------------

TEST_F(PSChainRendersTest, ATrailOfTenElementsOverFourHundredLaysOneEveryForty) {
    PSRibbonTrail trail("", 10, 1);
    // The spacing is the trail length over the elements per chain, 400 / 10 = 40.
    trail.setTrailLength(400);
    EXPECT_EQ(trail.getElementLength(), 40.0f);
    Node* node = Node::create();
    root->addChild(node);
    trail.addNode(node);
    EXPECT_EQ(trail.getElementCount(0), 2u) << "restarted with two elements at the node";
    node->setPosition3D(Vec3(30, 0, 0));
    trail.update(0.1f);
    // The piece from the node's start to its new place is 30 long, below 40, so no element is laid
    // and just the head is moved.
    EXPECT_EQ(trail.getElementCount(0), 2u) << "a move shorter than an element moves the head";
    EXPECT_EQ(trail.getChainElement(0, 0).position, Vec3(30, 0, 0));
    node->setPosition3D(Vec3(130, 0, 0));
    trail.update(0.1f);
    // Elements at 40 and 80 laid, the head piece from 80 to 130 ... until at most 40.
    ASSERT_EQ(trail.getElementCount(0), 5u);
    EXPECT_EQ(trail.getChainElement(0, 0).position, Vec3(130, 0, 0));
    // The move to 130 lays elements at 40, 80 and 120, so the chain reads 130, 120, 80, 40, 0 from
    // the head and the head piece is 10 long. Pieces between laid elements are exactly one spacing
    // long, as the next check shows for 80 and 40.
    const float headPiece = trail.getChainElement(0, 0).position.x - trail.getChainElement(0, 1).position.x;
    EXPECT_LE(headPiece, 40.0f);
    EXPECT_NEAR(trail.getChainElement(0, 2).position.x - trail.getChainElement(0, 3).position.x, 40.0f, 1e-4f);
    // The technique updates the trail once per particle: further calls with
    // the node where it was change nothing.
    std::vector<Vec3> before;
    // The positions are saved as copies, because later updates write to the same chain elements.
    for (size_t e = 0; e < 5; ++e) {
        before.push_back(trail.getChainElement(0, e).position);
    }
    for (int call = 0; call < 3; ++call) {
        trail.update(0.1f);
    }
    ASSERT_EQ(trail.getElementCount(0), 5u);
    for (size_t e = 0; e < 5; ++e) {
        EXPECT_EQ(trail.getChainElement(0, e).position, before[e]) << e;
    }
    EXPECT_FALSE(trail.isFading());
    EXPECT_EQ(PSRibbonTrail::fadeAccumulator(), 0.0f) << "no fading, the shared accumulator stays";
}

TEST_F(PSChainRendersTest, FadingThinsAndDarkensAllButTheHeadThroughTheSharedAccumulator) {
    PSRibbonTrail trail("", 4, 1);
    trail.setTrailLength(40);
    // One change that isn't zero is enough to make the trail fade. Both are rates per second: 10
    // units of width and 0.5 of each colour channel.
    trail.setWidthChange(0, 10.0f);
    trail.setColourChange(0, 0.5f, 0.5f, 0.5f, 0.0f);
    EXPECT_TRUE(trail.isFading());
    Node* node = Node::create();
    trail.addNode(node);
    // With a spacing of 40 / 4 = 10, the move to 25 lays elements at 10 and 20. Element 1, read
    // below, is the one at 20, just behind the head.
    node->setPosition3D(Vec3(25, 0, 0));
    trail.update(0.3f);  // accumulator 0 -> 0.3, no fading yet
    EXPECT_EQ(trail.getChainElement(0, 1).width, 10.0f);
    trail.update(0.3f);  // 0.3 is not above 0.5: accumulator 0.6
    EXPECT_EQ(trail.getChainElement(0, 1).width, 10.0f);
    trail.update(0.2f);  // above 0.5: one fading step of this call's delta
    // The step uses the delta of this call, 0.2, not the time gathered so far: the width loses 10
    // * 0.2 = 2 and red loses 0.5 * 0.2 = 0.1.
    EXPECT_NEAR(trail.getChainElement(0, 1).width, 8.0f, 1e-5f);
    EXPECT_NEAR(trail.getChainElement(0, 1).colour.x, 0.9f, 1e-5f);
    EXPECT_EQ(trail.getChainElement(0, 0).width, 10.0f) << "the head never fades";
    // The accumulator is compared with 0.5 before the delta is added. When the fading step runs it
    // starts again from zero, so this call's 0.2 is what remains.
    EXPECT_NEAR(PSRibbonTrail::fadeAccumulator(), 0.2f, 1e-6f);
    // A later particle's call in the same frame only advances the fading.
    node->setPosition3D(Vec3(35, 0, 0));
    // False marks a call that is not the first of its frame. The accumulator grows by 0.1, but the
    // node's move to 35 is not read, so the head stays at 25.
    trail.update(0.1f, false);
    EXPECT_NEAR(PSRibbonTrail::fadeAccumulator(), 0.3f, 1e-6f);
    EXPECT_EQ(trail.getChainElement(0, 0).position, Vec3(25, 0, 0)) << "the node drives it at the next first call";
}

TEST_F(PSChainRendersTest, NodesBeyondTheChainsAreRefusedAndRemovedNodesFreeTheirChain) {
    PSRibbonTrail trail("", 4, 2);
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    trail.addNode(a);
    trail.addNode(b);
    // Both chains are taken, so this node is not recorded at all; looking up its chain gives
    // SEGMENT_EMPTY, which callers must not use as an index.
    trail.addNode(c);
    EXPECT_EQ(trail.getNodes().size(), 2u);
    EXPECT_EQ(trail.getChainOfNode(a), 0u) << "chains are taken from the back of the free list";
    EXPECT_EQ(trail.getChainOfNode(c), ChainSegment::SEGMENT_EMPTY);
    trail.removeNode(a);
    // An empty chain has equal head and tail, and the count formula then gives 0 + 1 = 1.
    // Emptiness therefore has to be read from the head being SEGMENT_EMPTY, never from the count.
    EXPECT_EQ(trail.getElementCount(0), 1u) << "emptied (an empty chain reads 1)";
    EXPECT_EQ(trail.getSegments()[0].head, ChainSegment::SEGMENT_EMPTY);
    trail.addNode(c);
    // The chain freed by the first node is handed to the one refused earlier, which must now be
    // added again by the caller.
    EXPECT_EQ(trail.getChainOfNode(c), 0u);
}

TEST_F(PSChainRendersTest, VisualDataFollowsItsNodeOnceWhateverTheCalls) {
    PSRibbonTrail trail("", 4, 1);
    Node* node = Node::create();
    PSRibbonTrailVisualData* data = new PSRibbonTrailVisualData(node, &trail, 0);
    data->setVisible(true);
    // The repeated call must not add the node a second time, which would take another chain for
    // the same node.
    data->setVisible(true);
    EXPECT_EQ(trail.getNodes().size(), 1u);
    data->setVisible(false);
    // Hiding twice must give the chain back once. If its index went into the free list twice, two
    // nodes could later be given the same chain.
    data->setVisible(false);
    EXPECT_TRUE(trail.getNodes().empty());
    EXPECT_EQ(trail.getFreeChains().size(), 1u);
    // The object was made with new and never autoreleased, so the test gives up its reference
    // itself.
    data->release();
}

TEST_F(PSChainRendersTest, ARibbonTrailFollowsAParticleMovedAlongAKnownPath) {
    PSRibbonTrailRender* render = PSRibbonTrailRender::create();
    render->setTrailLength(30);
    render->setTrailWidth(6);
    render->setMaxChainElements(6);
    // A fixed white start and a zero colour change keep the trail bright along its whole length,
    // so the pixel checks depend on its shape alone.
    render->setRandomInitialColour(false);
    render->setInitialColour(Vec4(1, 1, 1, 1));
    render->setColourChange(Vec4(0, 0, 0, 0));
    // A root away from the origin: trails stay where their particles are.
    root->setPosition3D(Vec3(100, 50, 0));
    PSParticleSystem3D* system = techniqueWith(render, 2);
    ASSERT_NE(render->getTrail(), nullptr);
    EXPECT_EQ(render->getTrailRoot()->getParent(), root) << "the trails' root sits beside the system";
    // One visual data object is made for each particle of the quota, whether or not it is live
    // yet.
    EXPECT_EQ(render->getAllVisualData().size(), 2u);
    PSParticle3D* particle = add(system, Vec3(8, 32, 0));
    drawFrame(system);
    for (int step = 1; step <= 10; ++step) {
        // The update runs before the particle moves, so it sees the node where the last draw left
        // it. That keeps the trail one frame behind: the tenth update works with 53, although the
        // particle ends at 58.
        render->updateRender(particle, 1.0f / 60, true);  // the only particle: first each frame
        particle->position = Vec3(8.0f + 5 * step, 32, 0);
        drawFrame(system);
    }
    // The trail follows the node where the previous frame's draw put it,
    // 8 + 45, laying an element every 5 units; the ring of 6 is full.
    PSRibbonTrail* trail = render->getTrail();
    // The particle's visual data is the link to its trail: it holds the node, and the trail knows
    // which chain that node was given.
    const size_t chain = trail->getChainOfNode(static_cast<PSRibbonTrailVisualData*>(particle->visualData)->node);
    ASSERT_EQ(trail->getElementCount(chain), 6u);
    // The spacing is 30 / 6 = 5, the same as each move, so every step lays an element exactly at
    // the new place and leaves a head piece of no length. That is why 53 appears twice.
    const float xs[6] = {53, 53, 48, 43, 38, 33};
    for (size_t e = 0; e < 6; ++e) {
        EXPECT_EQ(trail->getChainElement(chain, e).position, Vec3(xs[e], 32, 0)) << e;
        EXPECT_EQ(trail->getChainElement(chain, e).width, 6.0f) << e;
    }
    EXPECT_FALSE(isBlack(rendertest::readPixel(50, 32)));
    // The strip spans y from 29 to 35 and x from 33 to 53. This pixel lies inside it near the
    // edge; the three black ones below lie just outside the tail, the side and the head.
    EXPECT_FALSE(isBlack(rendertest::readPixel(36, 34)));
    EXPECT_TRUE(isBlack(rendertest::readPixel(28, 32))) << "behind the tail";
    EXPECT_TRUE(isBlack(rendertest::readPixel(40, 37))) << "6 wide";
    EXPECT_TRUE(isBlack(rendertest::readPixel(58, 32))) << "ahead of the head";

    // The particle is still in use when the render is torn down, so its pointer has to be cleared
    // along with the visual data.
    system->unprepare();
    EXPECT_EQ(render->getTrail(), nullptr);
    EXPECT_EQ(particle->visualData, nullptr) << "no particle keeps deleted visual data";
    EXPECT_EQ(root->getChildrenCount(), 1u) << "the trails' root is gone";
}

TEST_F(PSChainRendersTest, ATrailWithoutAParentOrBeyondTheSlotsIsCut) {
    PSRibbonTrailRender* render = PSRibbonTrailRender::create();
    PSParticleSystem3D* lone = PSParticleSystem3D::create();
    lone->setRender(render);
    // The system was never added to a node, so there is nowhere to put the trails' root; preparing
    // must get through without one.
    lone->prepare();
    EXPECT_EQ(render->getTrail(), nullptr) << "no parent, no trail";

    PSRibbonTrailRender* large = PSRibbonTrailRender::create();
    large->setMaxChainElements(10);
    techniqueWith(large, 2000);
    // Ten slots to a chain and six indices to a slot make 60 indices for each trail, and 65,535 /
    // 60 allows 1092 of the 2000 asked for.
    EXPECT_EQ(large->getQuota(), 1092u);
    EXPECT_EQ(large->getAllVisualData().size(), 1092u);
}

// --- beams --------------------------------------------------------------------

TEST_F(PSChainRendersTest, BeamPointsJumpOrGlideAndTheTimerRenews) {
    PSBeamRender* beam = PSBeamRender::create();
    beam->setUpdateInterval(0.1f);
    beam->setDeviation(2.0f);
    PSParticleSystem3D* system = techniqueWith(beam, 2);
    PSParticle3D* particle = add(system, Vec3(30, 0, 0));
    // Emission hands the particle one of the visual data objects made for the quota; updateRender
    // then finds the beam through it.
    beam->particleEmitted(system, particle);
    ASSERT_NE(particle->visualData, nullptr);
    auto* data = static_cast<PSParticle3DBeamVisualData*>(particle->visualData);

    // The timer starts at 0. Taking off 0.5 makes it negative, so targets are chosen and one
    // interval is added: -0.5 + 0.1 = -0.4. The segment points start at zero and cover a share of
    // the way equal to the delta, here one half.
    beam->updateRender(particle, 0.5f, true);
    // Renewed at once (0 - 0.5 < 0), then the points glide half way.
    EXPECT_NEAR(data->timeToNextTarget, -0.4f, 1e-6f);
    for (int k = 0; k < 2; ++k) {
        // Two points split the 30 units into thirds, so the undisturbed places are 10 and 20. The
        // extra 0.0001 over the deviation of 2 allows for rounding.
        EXPECT_NEAR(data->targetPoints[k].x, 10.0f * (k + 1), 2.0001f) << "along the beam, within the deviation";
        EXPECT_EQ(data->segmentPoints[k], data->targetPoints[k] * 0.5f);
    }
    // A copy is needed here, because renewal overwrites the targets in place.
    const Vec3 firstTarget = data->targetPoints[0];
    beam->updateRender(particle, 0.25f, true);
    EXPECT_NE(data->targetPoints[0], firstTarget) << "still below 0: renewed again";
    // Only one interval is added for each update, however far the timer is behind: -0.4 - 0.25 +
    // 0.1 = -0.55.
    EXPECT_NEAR(data->timeToNextTarget, -0.55f, 1e-6f);

    beam->setJump(true);
    // With a delta as small as 0.01, gliding would cover a hundredth of the way; jumping puts the
    // points on their targets regardless of the delta.
    beam->updateRender(particle, 0.01f, true);
    EXPECT_EQ(data->segmentPoints[0], data->targetPoints[0]);
    EXPECT_EQ(data->segmentPoints[1], data->targetPoints[1]);

    beam->particleExpired(system, particle);
    EXPECT_EQ(particle->visualData, nullptr);
    EXPECT_EQ(beam->getFreeVisualData().size(), 2u);
    // The data pointer may still be read after the expiry, because the object went back to the
    // free list and was not deleted. The chain keeps its elements too, and their zero width is
    // what hides the beam.
    EXPECT_EQ(beam->getChain()->getChainElement(data->chainIndex, 3).width, 0.0f) << "hidden";
}

TEST_F(PSChainRendersTest, ABeamOfNoSegmentsIsStraightAndColoursFollowTheSwitch) {
    struct Case {
        bool vertexColours;
        Vec4 expected;
    };
    for (const Case& c : {Case{true, Vec4(1, 0, 0, 1)}, Case{false, Vec4(1, 1, 1, 1)}}) {
        PSBeamRender* beam = PSBeamRender::create();
        beam->setNumberOfSegments(0);
        beam->setUseVertexColours(c.vertexColours);
        PSParticleSystem3D* system = techniqueWith(beam, 1);
        EXPECT_EQ(beam->getChain()->getUseVertexColours(), c.vertexColours);
        // The switch picks one or the other: a beam using vertex colours drops texture
        // coordinates, and one without them is drawn white with texture coordinates.
        EXPECT_EQ(beam->getChain()->getUseTextureCoords(), !c.vertexColours);
        PSParticle3D* particle = add(system, Vec3(40, 0, 0), Vec4(1, 0, 0, 1));
        beam->particleEmitted(system, particle);
        beam->updateRender(particle, 0.1f, true);
        drawFrame(system);
        const PSBillboardChain* chain = beam->getChain();
        // A spline through the technique and the particle alone: a straight
        // line, the last element short of the particle.
        EXPECT_EQ(chain->getChainElement(0, 0).position, Vec3(0, 0, 0));
        // Starting at -1 lets the first element, at exactly 0, pass the strict comparison. From
        // then on each element must lie further along than the one before, so none coincide or
        // fold back.
        float previous = -1.0f;
        for (size_t j = 0; j < 10; ++j) {
            const ChainElement& element = chain->getChainElement(0, j);
            EXPECT_GT(element.position.x, previous) << j;
            EXPECT_LT(element.position.x, 40.0f) << j;
            EXPECT_NEAR(element.position.y, 0.0f, 1e-4f) << j;
            EXPECT_NEAR(element.position.z, 0.0f, 1e-4f) << j;
            previous = element.position.x;
        }
        // Vertices are stored by ring slot, not by distance along the beam, so the first vertex
        // has to be looked up through the head.
        const size_t head = chain->getSegments()[0].head;
        EXPECT_EQ(chain->getVertices()[2 * head].color, c.expected);
    }
}

TEST_F(PSChainRendersTest, AFlickeringBeamShowsBetweenTwoPoints) {
    PSBeamRender* beam = PSBeamRender::create();
    beam->setDeviation(1.0f);
    beam->setNumberOfSegments(2);
    PSParticleSystem3D* system = techniqueWith(beam, 1);
    system->setDefaultWidth(4);
    system->setPosition3D(Vec3(8, 32, 0));
    PSParticle3D* particle = add(system, Vec3(56, 32, 0), Vec4(1, 1, 1, 1));
    beam->particleEmitted(system, particle);
    // Jumping puts the inner points in place with the first update. Gliding would take them just a
    // fifth of the way in 0.2 seconds and bend the beam away from the pixels read below.
    beam->setJump(true);
    beam->updateRender(particle, 0.2f, true);
    drawFrame(system);
    // The beam runs from the technique at x = 8 to the particle at x = 56 along y = 32. With a
    // width of 4 and a deviation of 1 it stays near that line, so (30, 45) is well clear of it,
    // and 4 and 62 lie beyond its two ends.
    EXPECT_FALSE(isBlack(rendertest::readPixel(20, 32)));
    EXPECT_FALSE(isBlack(rendertest::readPixel(40, 32)));
    EXPECT_TRUE(isBlack(rendertest::readPixel(30, 45))) << "a thin beam";
    EXPECT_TRUE(isBlack(rendertest::readPixel(4, 32))) << "starts at the technique";
    EXPECT_TRUE(isBlack(rendertest::readPixel(62, 32)));
}

} // namespace
} // namespace engine
