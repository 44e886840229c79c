// The demo's drawing page, taken from the page table, built on a headless
// view, driven through the view's touch input and read back.

#include "app/DemoPages.h"
#include "app/pages/DrawingPage.h"
#include "tests/app/HeadlessDemoTest.h"

#include "engine/particles/ParticleSystemQuad.h"
#include "engine/scene/MotionStreak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace engine;
using demo::DrawingPage;

constexpr float kPi = 3.14159265f;
// The page's background.
const Color4B kBackground(22, 26, 38, 255);

using demotest::colourDistance;

// Whether p lies inside the five-pointed star of the page's clipping (its
// outer points at `outer`, the inner at `inner`, the first pointing up),
// leaving out a band of `margin` on either side of its outline.
enum class Side { Inside, Outside, Edge };
Side starSide(const Vec2& centre, float outer, float inner, const Vec2& p, float margin) {
    std::vector<Vec2> outline;
    for (int i = 0; i < 10; ++i) {
        const float angle = kPi / 2.0f + kPi * static_cast<float>(i) / 5.0f;
        const float radius = i % 2 == 0 ? outer : inner;
        outline.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
    bool inside = false;
    float nearest = 1e9f;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Vec2& a = outline[i];
        const Vec2& b = outline[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
        const Vec2 ab = b - a;
        const float t = std::max(0.0f, std::min(1.0f, (p - a).dot(ab) / ab.lengthSquared()));
        nearest = std::min(nearest, p.distance(a + ab * t));
    }
    if (nearest < margin) {
        return Side::Edge;
    }
    return inside ? Side::Inside : Side::Outside;
}

class DrawingPageTest : public demotest::HeadlessDemoTest {
protected:
    // The page as the demo makes it from its table.
    DrawingPage* open(const std::string& assetDir) {
        const int index = demo::findPage("drawing");
        EXPECT_GE(index, 0) << demo::pageNames();
        if (index < 0) {
            return nullptr;
        }
        auto* page = dynamic_cast<DrawingPage*>(demo::pages()[index].create({assetDir}));
        if (page && director->getRunningScene()) {
            director->replaceScene(page);
        } else if (page) {
            director->runWithScene(page);
        }
        return page;
    }

    // One finger, through the view's touch input as the window delivers it
    // (window coordinates, y down).
    enum class Phase { Begin, Move, End };
    void touch(Phase phase, const Vec2& point) {
        intptr_t id = 0;
        float x = point.x;
        float y = director->getWinSize().height - point.y;
        switch (phase) {
        case Phase::Begin: view->handleTouchesBegin(1, &id, &x, &y); break;
        case Phase::Move: view->handleTouchesMove(1, &id, &x, &y); break;
        case Phase::End: view->handleTouchesEnd(1, &id, &x, &y); break;
        }
    }

    // The running effects other than the clipped galaxy, hidden so that two
    // frames differ only by what a test looks at.
    static void hideFountainAndFire(DrawingPage* page) {
        for (ParticleSystemQuad* effect : {page->getFountain(), page->getFire()}) {
            if (effect) {
                effect->setVisible(false);
            }
        }
    }
};

TEST_F(DrawingPageTest, TheDrawNodeShowsSegmentsBorderedPolygonsAndASolidRectangle) {
    DrawingPage* page = open(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    hideFountainAndFire(page);
    runFrames(2);
    // Where the page lays its shapes out on a 480 x 320 frame.
    const struct {
        const char* what;
        Vec2 at;
        Color4B colour;
    } cases[] = {
        {"first segment's middle", Vec2(96.0f, 283.2f), Color4B(242, 89, 77, 255)},
        {"third, widest segment's middle", Vec2(96.0f, 245.0f), Color4B(89, 140, 242, 255)},
        {"triangle's fill", Vec2(48.0f, 198.4f), Color4B(242, 153, 51, 255)},
        {"pentagon's fill", Vec2(153.6f, 198.4f), Color4B(153, 89, 204, 255)},
        {"triangle's white border at its top", Vec2(48.0f, 198.4f + 19.2f), Color4B(255, 255, 255, 255)},
        {"solid rectangle", Vec2(100.8f, 148.8f), Color4B(217, 217, 77, 255)},
        {"between the shapes", Vec2(100.8f, 170.0f), kBackground},
    };
    for (const auto& c : cases) {
        const Color4B got = pixelAt(c.at);
        EXPECT_LE(colourDistance(got, c.colour), 9) << c.what << ": (" << int(got.r) << ", " << int(got.g) << ", "
                                              << int(got.b) << ")";
    }
}

TEST_F(DrawingPageTest, TheFountainAndTheFireRunFromTheBuildsLists) {
    DrawingPage* page = open(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    ParticleSystemQuad* fountain = page->getFountain();
    ParticleSystemQuad* fire = page->getFire();
    ASSERT_NE(fountain, nullptr) << "the particle lists were not built into " << ENGINE_DEMO_ASSET_DIR;
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(page->getGalaxy(), nullptr);
    runFrames(1);
    std::vector<Color4B> before;
    for (ParticleSystemQuad* effect : {fountain, fire}) {
        before.push_back(pixelAt(effect->getPosition() + Vec2(0.0f, 20.0f)));
    }
    runFramesDrawingTheLast(60);
    int index = 0;
    for (ParticleSystemQuad* effect : {fountain, fire}) {
        EXPECT_TRUE(effect->isActive());
        EXPECT_GT(effect->getParticleCount(), 10);
        // Just above the emitter the effect has covered the background.
        EXPECT_GT(colourDistance(pixelAt(effect->getPosition() + Vec2(0.0f, 20.0f)), before[index++]), 40);
    }
}

TEST_F(DrawingPageTest, TheGalaxyShowsOnlyInsideTheStarNestedInTheCircle) {
    DrawingPage* page = open(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    ParticleSystemQuad* galaxy = page->getGalaxy();
    ASSERT_NE(galaxy, nullptr);
    hideFountainAndFire(page);
    const Vec2 centre = page->getWindowCentre();
    const float radius = page->getWindowRadius();
    // Unclipped, the sparkles would circle past both the circle and the
    // star's tips (1.15 radii out).
    ASSERT_GT(galaxy->getStartRadius(), radius * 1.3f);

    runFramesDrawingTheLast(90);
    int inside = 0;
    for (int sample = 0; sample < 3; ++sample) {
        galaxy->setVisible(true);
        runFrames(1);
        std::vector<Color4B> shown;
        std::vector<Vec2> points;
        for (float x = centre.x - radius * 1.6f; x <= centre.x + radius * 1.6f; x += 2.0f) {
            for (float y = centre.y - radius * 1.6f; y <= centre.y + radius * 1.6f; y += 2.0f) {
                points.emplace_back(x + 0.5f, y + 0.5f);
                shown.push_back(pixelAt(points.back()));
            }
        }
        galaxy->setVisible(false);
        runFrames(1);
        for (size_t i = 0; i < points.size(); ++i) {
            const Vec2& p = points[i];
            const Side star = starSide(centre, radius * 1.15f, radius * 0.45f, p, 1.5f);
            const float fromCentre = p.distance(centre);
            if (star == Side::Edge || std::fabs(fromCentre - radius) < 1.5f) {
                continue;
            }
            const bool drawn = colourDistance(shown[i], pixelAt(p)) > 0;
            if (star == Side::Inside && fromCentre < radius) {
                inside += drawn;
            } else {
                EXPECT_FALSE(drawn) << "sample " << sample << ": a sparkle at (" << p.x << ", " << p.y
                                    << ") outside the " << (star == Side::Outside ? "star" : "circle");
            }
        }
        runFramesDrawingTheLast(20);
    }
    EXPECT_GT(inside, 100) << "the galaxy hardly showed through its window";
}

TEST_F(DrawingPageTest, DraggingLeavesAWhiteTrailThatFades) {
    DrawingPage* page = open(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    hideFountainAndFire(page);
    const Vec2 from(200.0f, 110.0f);
    const Vec2 to(290.0f, 110.0f);
    runFrames(1);
    const Color4B before = pixelAt((from + to) / 2.0f);

    touch(Phase::Begin, from);
    for (int step = 1; step <= 10; ++step) {
        touch(Phase::Move, from + (to - from) * (static_cast<float>(step) / 10.0f));
        runFrames(1);
    }
    touch(Phase::End, to);
    MotionStreak* trail = page->getTrail();
    ASSERT_NE(trail, nullptr) << "line.png was not built into " << ENGINE_DEMO_ASSET_DIR;
    EXPECT_EQ(page->getExplosionCount(), 0) << "a drag is no click";
    runFrames(1);
    // Along the path (its newest half most opaque) the trail is near white.
    for (float x = 250.0f; x <= 280.0f; x += 10.0f) {
        const Color4B got = pixelAt(Vec2(x, 110.0f));
        EXPECT_GT(got.r + got.g + got.b, 3 * 150) << "x " << x;
        EXPECT_GT(colourDistance(got, before), 200) << "x " << x;
    }
    // Across it, past half the stroke, nothing is drawn.
    EXPECT_LE(colourDistance(pixelAt(Vec2(265.0f, 110.0f + DrawingPage::kTrailStroke)), before), 3);

    // After the fade time every point has gone.
    runFramesDrawingTheLast(static_cast<int>(DrawingPage::kTrailFade * 60.0f) + 2);
    EXPECT_LE(colourDistance(pixelAt((from + to) / 2.0f), before), 3);
    EXPECT_LE(colourDistance(pixelAt(Vec2(280.0f, 110.0f)), before), 3);
}

TEST_F(DrawingPageTest, AClickSetsOffAnExplosionThatRemovesItselfWhenDone) {
    // The explosion's texture is made in code: it needs none of the built assets.
    const struct {
        const char* what;
        std::string assetDir;
    } runs[] = {{"with the built assets", ENGINE_DEMO_ASSET_DIR}, {"without assets", "/nonexistent-demo-assets"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        DrawingPage* page = open(run.assetDir);
        ASSERT_NE(page, nullptr);
        hideFountainAndFire(page);
        const Vec2 at(240.0f, 160.0f);
        runFrames(1);
        const Color4B before = pixelAt(at);
        const ssize_t children = page->getChildrenCount();

        touch(Phase::Begin, at);
        touch(Phase::End, at + Vec2(3.0f, 2.0f));
        EXPECT_EQ(page->getExplosionCount(), 1);
        ASSERT_EQ(page->getChildrenCount(), children + 1 + (page->getTrail() ? 1 : 0));
        runFrames(6);
        // The burst covers where the click landed.
        int lit = 0;
        for (float dx = -12.0f; dx <= 12.0f; dx += 4.0f) {
            for (float dy = -12.0f; dy <= 12.0f; dy += 4.0f) {
                lit += colourDistance(pixelAt(at + Vec2(dx, dy)), before) > 60;
            }
        }
        EXPECT_GT(lit, 20);

        // Its particles live at most 7 s; then it leaves the page.
        for (int second = 0; second < 8; ++second) {
            runFramesDrawingTheLast(60);
        }
        EXPECT_EQ(page->getChildrenCount(), children + (page->getTrail() ? 1 : 0));
        EXPECT_LE(colourDistance(pixelAt(at), before), 3);
    }
}

TEST_F(DrawingPageTest, WithoutTheBuiltListsThePageStillDrawsItsShapes) {
    DrawingPage* page = open("/nonexistent-demo-assets");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getFountain(), nullptr);
    EXPECT_EQ(page->getFire(), nullptr);
    EXPECT_EQ(page->getGalaxy(), nullptr);
    runFrames(2);
    EXPECT_LE(colourDistance(pixelAt(Vec2(100.8f, 148.8f)), Color4B(217, 217, 77, 255)), 9);
    // A drag finds no trail texture: its streak draws nothing.
    touch(Phase::Begin, Vec2(200.0f, 110.0f));
    for (float x = 210.0f; x <= 260.0f; x += 10.0f) {
        touch(Phase::Move, Vec2(x, 110.0f));
        runFrames(1);
    }
    // The finger lifts: the view's touch table is shared by the whole process.
    touch(Phase::End, Vec2(260.0f, 110.0f));
    ASSERT_NE(page->getTrail(), nullptr);
    EXPECT_EQ(page->getTrail()->getTexture(), nullptr);
    EXPECT_LE(colourDistance(pixelAt(Vec2(230.0f, 110.0f)), kBackground), 3);
}

} // namespace
