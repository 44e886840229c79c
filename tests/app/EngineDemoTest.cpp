// The demo's pages drawn off-screen and read back, and the demo program run
// headless as scripts/play runs it.

#include "app/DemoPages.h"
#include "app/DemoScene.h"
#include "app/DemoTextures.h"
#include "app/RenderCommandsDemo.h"
#include "app/SpriteDemo.h"
#include "app/pages/AudioPage.h"
#include "app/pages/Nodes3dPage.h"
#include "tests/app/HeadlessDemoTest.h"
#include "tests/app/ProgramRun.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/shell/GLView.h"
#include "engine/three-d/Light.h"
#include "tests/support/GLContext.h"
#include "tests/support/WindowCapture.h"
#include "tools/tilemap/TileMapWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace engine;
using demo::AudioPage;
using demo::DemoScene;
using demo::MinimapNode;
using demo::SpritePlayground;
using apptest::loadPicture;
using apptest::Picture;
using apptest::TempFolder;

// The fill of the star drawing (assets/demo/sprites/star.svg).
constexpr Color4B kStarFill(255, 210, 31, 255);

::testing::AssertionResult colourNear(const Color4B& got, const Color4B& expected, int tolerance) {
    // The channels are widened to int by the subtraction, so 10 against 250 gives -240 and does
    // not wrap. Alpha is compared like the colours, and the tolerance is inclusive: 0 asks for an
    // exact match.
    const int d[4] = {got.r - expected.r, got.g - expected.g, got.b - expected.b, got.a - expected.a};
    for (int v : d) {
        if (v > tolerance || v < -tolerance) {
            // The first channel out of range ends the check, but the message prints both whole
            // colours. The casts keep the bytes from being printed as characters.
            return ::testing::AssertionFailure()
                   << "(" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ", " << int(got.a)
                   << ") is not within " << tolerance << " of (" << int(expected.r) << ", " << int(expected.g)
                   << ", " << int(expected.b) << ", " << int(expected.a) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

using demotest::colourDistance;

// The helper turns a point in a node's own space into the scene points that pixelAt takes, so the
// tests follow the nodes wherever the page puts them.
class DemoSceneTest : public demotest::HeadlessDemoTest {
protected:
    static Vec2 world(Node* node, const Vec2& local) { return node->convertToWorldSpace(local); }
};

// The wave is the sole child of its scene, so a draw-call count of 1 speaks for the whole frame:
// all eight tiles went out together.
TEST_F(DemoSceneTest, TilesOfOneTextureAreQueuedAsQuadCommandsAndDrawnWithOneCall) {
    Scene* scene = Scene::create();
    auto* wave = demo::QuadWaveNode::create(demo::makeTileTexture(), 8, 30.0f);
    ASSERT_NE(wave, nullptr);
    wave->setPosition(Vec2(20.0f, 40.0f));
    scene->addChild(wave);
    director->runWithScene(scene);
    // Looks after 7, 14 and 21 frames. The anchors are asked for again each time, because the
    // tiles move between the looks.
    for (int frame = 0; frame < 3; ++frame) {
        runFrames(7);
        EXPECT_EQ(director->getRenderer()->getDrawCalls(), 1u);
        for (int i = 0; i < wave->getTileCount(); ++i) {
            EXPECT_TRUE(colourNear(pixelAt(world(wave, wave->getTileAnchor(i))), demo::kTileBody, 3))
                << "tile " << i << " after " << (frame + 1) * 7 << " frames";
        }
    }
    // Left of the first tile the wave draws nothing.
    EXPECT_TRUE(colourNear(pixelAt(Vec2(5.0f, 60.0f)), Color4B(0, 0, 0, 255), 0));
}

// Uses no fixture, so there is no director or view here; the factories have to turn these
// arguments down by returning null.
TEST(QuadWaveNodeTest, RefusesWhatItCannotDraw) {
    // Checked before any GL is needed.
    EXPECT_EQ(demo::QuadWaveNode::create(nullptr, 4, 10.0f), nullptr);
    EXPECT_EQ(demo::TriangleStarNode::create(nullptr, 10.0f), nullptr);
    // Equal radii leave no band to draw, and a negative inner radius is refused even though the
    // outer one is larger.
    EXPECT_EQ(demo::CustomRingNode::create(5.0f, 5.0f), nullptr);
    EXPECT_EQ(demo::CustomRingNode::create(-1.0f, 5.0f), nullptr);
}

// One scene holds a node for each kind of render command. The sample points are worked out from
// the nodes themselves, so moving a node in the scene does not break the test.
TEST_F(DemoSceneTest, EachKindOfCommandDrawsWhereItsNodeIs) {
    DemoScene* scene = DemoScene::create(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(scene, nullptr);
    director->runWithScene(scene);
    runFrames(3);

    // Quad commands.
    auto* wave = scene->getQuadWave();
    for (int i = 0; i < wave->getTileCount(); ++i) {
        EXPECT_TRUE(colourNear(pixelAt(world(wave, wave->getTileAnchor(i))), demo::kTileBody, 3))
            << "tile " << i;
    }
    // The triangles command: its centre vertex's colour, whatever its turn.
    auto* star = scene->getStar();
    // The star turns about its anchor point, so this is the one spot whose colour does not depend
    // on the angle.
    const Vec2 starCentre = world(star, star->getAnchorPointInPoints());
    EXPECT_TRUE(colourNear(pixelAt(starCentre), demo::TriangleStarNode::kCentreColour, 3));

    // The custom command: the ring is drawn, its hole is not.
    auto* ring = scene->getRing();
    const Vec2 ringCentre = world(ring, ring->getAnchorPointInPoints());
    // Halfway across the band, as far as possible from both of its edges.
    const float middle = (ring->getInnerRadius() + ring->getOuterRadius()) / 2.0f;
    const Color4B hole = pixelAt(ringCentre);
    // Three points outside the ring on the same row as the hole. The background changes with
    // height, so a point on the same row should have the hole's colour if the hole is left empty.
    const Color4B beside = pixelAt(ringCentre + Vec2(ring->getOuterRadius() + 3.0f, 0.0f));
    EXPECT_TRUE(colourNear(hole, beside, 2));
    // Right, left and above: a ring drawn as one arc, or off its centre, would miss at least one
    // of them.
    for (const Vec2& offset : {Vec2(middle, 0.0f), Vec2(-middle, 0.0f), Vec2(0.0f, middle)}) {
        EXPECT_GT(colourDistance(pixelAt(ringCentre + offset), hole), 60) << offset.x << ", " << offset.y;
    }
}

// Each check takes a point in the window and its counterpart from toPicture, which maps a scene
// point into the small picture.
TEST_F(DemoSceneTest, TheSecondCameraDrawsTheWorldButNotTheBackgroundIntoTheMinimap) {
    DemoScene* scene = DemoScene::create(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(scene, nullptr);
    director->runWithScene(scene);
    runFrames(3);

    MinimapNode* minimap = scene->getMinimap();
    const Rect& picture = minimap->getPictureRect();
    const Color4B minimapBackground(minimap->kBackground);

    // The frame around the picture.
    EXPECT_TRUE(
        colourNear(pixelAt(Vec2(picture.getMinX() - 1.5f, picture.getMidY())), MinimapNode::kFrameColour, 0));
    // The picture rectangle leaves out the frame, so 1.5 points beyond its edge falls on the
    // frame. The frame has one flat colour, hence the tolerance of 0.
    EXPECT_TRUE(
        colourNear(pixelAt(Vec2(picture.getMidX(), picture.getMaxY() + 1.5f)), MinimapNode::kFrameColour, 0));

    // The star again, small.
    auto* star = scene->getStar();
    const Vec2 starCentre = world(star, star->getAnchorPointInPoints());
    // The tolerance is 24 here and 3 at full size, since in the small picture a pixel takes in
    // more of the colours around the centre.
    EXPECT_TRUE(
        colourNear(pixelAt(minimap->toPicture(starCentre)), demo::TriangleStarNode::kCentreColour, 24));
    // A tile again.
    auto* wave = scene->getQuadWave();
    EXPECT_TRUE(
        colourNear(pixelAt(minimap->toPicture(world(wave, wave->getTileAnchor(3)))), demo::kTileBody, 24));

    // Where the world is empty the minimap shows its own background, not the
    // gradient: the background layer is left out of the second camera's mask.
    auto* ring = scene->getRing();
    const Vec2 ringCentre = world(ring, ring->getAnchorPointInPoints());
    EXPECT_TRUE(colourNear(pixelAt(minimap->toPicture(ringCentre)), minimapBackground, 2));
    // The same point in the window differs clearly from the minimap's colour, which shows that the
    // check before it did not pass by coincidence.
    EXPECT_GT(colourDistance(pixelAt(ringCentre), minimapBackground), 40);
}

TEST_F(DemoSceneTest, TypedColoursWrapRoundThePaletteAndBackspaceGoesBack) {
    DemoScene* scene = DemoScene::create(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(scene, nullptr);
    director->runWithScene(scene);
    // The top row of the background shows the palette colour, the bottom row its shade.
    const Vec2 top(director->getWinSize().width * 0.5f, director->getWinSize().height - 0.5f);
    // Half a point in from the edge is the middle of the outermost pixel row, so these two points
    // read the very first and last rows.
    const Vec2 bottom(director->getWinSize().width * 0.5f, 0.5f);

    runFrames(1);
    EXPECT_TRUE(colourNear(pixelAt(top), Color4B(demo::Palette::kColours[0]), 4));

    // Two past the palette's size must wrap: (kSize + 2) % kSize leaves 2.
    scene->chooseColour(demo::Palette::kSize + 2);
    runFrames(1);
    EXPECT_EQ(scene->palette().index(), 2u);
    EXPECT_TRUE(colourNear(pixelAt(top), Color4B(demo::Palette::kColours[2]), 4));
    EXPECT_TRUE(colourNear(pixelAt(bottom), Color4B(DemoScene::shade(demo::Palette::kColours[2])), 4));

    scene->previousColour();
    scene->previousColour(); // nothing before the first colour
    runFrames(1);
    EXPECT_EQ(scene->palette().index(), 0u);
    EXPECT_TRUE(colourNear(pixelAt(top), Color4B(demo::Palette::kColours[0]), 4));
}

// Compares what each sprite shows with the frame the cache holds under the same name, then proves
// that the sprites are really drawn by hiding them.
TEST_F(DemoSceneTest, EachOfTheFourSheetsGivesASpriteMadeFromAFrameName) {
    DemoScene* scene = DemoScene::create(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(scene, nullptr);
    SpritePlayground* sprites = scene->getSprites();
    ASSERT_NE(sprites, nullptr) << "the demo sheets were not built into " << ENGINE_DEMO_ASSET_DIR;
    director->runWithScene(scene);

    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    const std::vector<Sprite*>& row = sprites->getSheetSprites();
    // Asserted before the loop, which uses the same index for the sprites and for the table of
    // frame names.
    ASSERT_EQ(row.size(), 4u);
    // A set of texture pointers, so two frames from one sheet would count once and the size would
    // fall below 4.
    std::set<Texture2D*> textures;
    for (size_t i = 0; i < row.size(); ++i) {
        SpriteFrame* frame = cache->getSpriteFrameByName(demo::kSheetRowFrames[i]);
        ASSERT_NE(frame, nullptr) << demo::kSheetRowFrames[i];
        EXPECT_TRUE(row[i]->isFrameDisplayed(frame)) << demo::kSheetRowFrames[i];
        textures.insert(frame->getTexture());
        // Stopped so that nothing but the hiding below can change the pixel at the sprite's
        // middle. This comes after the frame check, which needs no frame to run.
        row[i]->stopAllActions();
    }
    EXPECT_EQ(textures.size(), 4u) << "one texture per sheet";
    // Sheet 2 stores its tall tiles turned; sheet 3's ball is a triangle mesh.
    EXPECT_TRUE(cache->getSpriteFrameByName(demo::kSheetRowFrames[2])->isRotated());
    EXPECT_EQ(row[3]->getRenderMode(), Sprite::RenderMode::POLYGON);

    // Each is drawn: its middle changes when it is hidden.
    runFrames(1);
    std::vector<Color4B> shown;
    for (Sprite* sprite : row) {
        shown.push_back(pixelAt(world(sprite, sprite->getAnchorPointInPoints())));
        // Hiding inside the loop does not disturb the reads that follow it, because the picture
        // stays the last one drawn until the next frame runs.
        sprite->setVisible(false);
    }
    runFrames(1);
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_GT(colourDistance(shown[i], pixelAt(world(row[i], row[i]->getAnchorPointInPoints()))), 40)
            << demo::kSheetRowFrames[i];
    }
}

// Records which frame the spinner shows after each tick, then judges the record as a whole: the
// order of the changes, that each frame turns up, and how many changes there were.
TEST_F(DemoSceneTest, TheSpinnerStepsThroughItsFramesInOrderAtItsFrameRate) {
    DemoScene* scene = DemoScene::create(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getSprites(), nullptr);
    director->runWithScene(scene);
    Sprite* spinner = scene->getSprites()->getSpinner();
    std::vector<SpriteFrame*> frames;
    for (int k = 0; k < demo::kSpinnerFrameCount; ++k) {
        // Filled in order, so an index in this list is also the frame's number in the animation.
        frames.push_back(SpriteFrameCache::getInstance()->getSpriteFrameByName(demo::spinnerFrameName(k)));
        ASSERT_NE(frames.back(), nullptr) << demo::spinnerFrameName(k);
    }

    // Two seconds of frames: which spinner frame shows after each.
    std::vector<int> shown;
    for (int tick = 0; tick < 120; ++tick) {
        // Steps the director directly, one tick at a time, because the shown frame has to be read
        // after each. 120 ticks of 1/60 make the two seconds.
        director->mainLoop(1.0f / 60);
        // Stays at -1 when no frame matches, which the assertion below turns into a failure for
        // that tick.
        int index = -1;
        for (int k = 0; k < demo::kSpinnerFrameCount; ++k) {
            if (spinner->isFrameDisplayed(frames[k])) {
                index = k;
            }
        }
        ASSERT_GE(index, 0) << "tick " << tick << " shows no spinner frame";
        shown.push_back(index);
    }
    int changes = 0;
    std::set<int> seen(shown.begin(), shown.end());
    for (size_t t = 1; t < shown.size(); ++t) {
        if (shown[t] != shown[t - 1]) {
            ++changes;
            // The remainder lets the last frame be followed by frame 0. A skipped frame fails here
            // too, since each change has to go up by exactly one.
            EXPECT_EQ(shown[t], (shown[t - 1] + 1) % demo::kSpinnerFrameCount) << "tick " << t;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(demo::kSpinnerFrameCount));
    // One change per frame delay: a delay of 0.125 seconds would give 16 changes in two seconds.
    // The margin of 2 allows for a step falling just inside or outside the measured time.
    const int expected = static_cast<int>(2.0f / demo::kSpinnerFrameDelay);
    EXPECT_NEAR(changes, expected, 2);
}

TEST_F(DemoSceneTest, TheBatchNodeDrawsItsSpritesWithOneCallPerCameraOverATranslucentPanel) {
    DemoScene* scene = DemoScene::create(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(scene, nullptr);
    SpritePlayground* sprites = scene->getSprites();
    ASSERT_NE(sprites, nullptr);
    director->runWithScene(scene);
    SpriteBatchNode* batch = sprites->getBatch();
    EXPECT_EQ(batch->getDescendants().size(), static_cast<size_t>(SpritePlayground::kBatchedSprites));

    runFrames(2);
    // The count is taken with the batch visible and again after hiding it; the difference is what
    // the batch alone costs, whatever else the scene draws.
    const size_t withBatch = director->getRenderer()->getDrawCalls();
    const Rect panel = sprites->getBatchPanel()->getBoundingBox();
    std::vector<Color4B> before;
    // A grid of points four apart, read column by column. The colours go into a flat list without
    // their positions.
    for (float x = panel.getMinX() + 2.0f; x < panel.getMaxX(); x += 4.0f) {
        for (float y = panel.getMinY() + 2.0f; y < panel.getMaxY(); y += 4.0f) {
            before.push_back(pixelAt(Vec2(x, y)));
        }
    }
    batch->setVisible(false);
    runFrames(1);
    // The window's camera and the minimap's each drew the batch once.
    EXPECT_EQ(withBatch - director->getRenderer()->getDrawCalls(), 2u);
    size_t changed = 0;
    size_t i = 0;
    // Has to walk exactly the same grid in the same order as the loop above, because i pairs each
    // point with its earlier colour by position in the list.
    for (float x = panel.getMinX() + 2.0f; x < panel.getMaxX(); x += 4.0f) {
        for (float y = panel.getMinY() + 2.0f; y < panel.getMaxY(); y += 4.0f) {
            changed += colourDistance(before[i++], pixelAt(Vec2(x, y))) > 30;
        }
    }
    // More than a tenth of the samples must have changed, so a batch that was counted but drew
    // next to nothing still fails.
    EXPECT_GT(changed, before.size() / 10) << "the batched sprites covered too little of the panel";

    // Without the sprites the panel is white at alpha 40 over the background.
    const float y = panel.getMinY() + panel.size.height * 0.3f;
    // Three points left of the panel on the same row: the same background colour as under the
    // panel, but without the panel over it.
    const Color4B outside = pixelAt(Vec2(panel.getMinX() - 3.0f, y));
    const float a = 40.0f / 255.0f;
    // Ordinary alpha blending, with 0.5 added so that the cast rounds to nearest. A background
    // value of 100 gives 40 + 84.3 + 0.5, which is cut to 124.
    auto blend = [a](uint8_t under) { return static_cast<uint8_t>(255.0f * a + under * (1.0f - a) + 0.5f); };
    const Color4B inside = pixelAt(Vec2(panel.getMidX(), y));
    // The alpha that was read is passed back as the expected one, so the comparison covers the
    // three colours alone.
    EXPECT_TRUE(
        colourNear(inside, Color4B(blend(outside.r), blend(outside.g), blend(outside.b), inside.a), 3));
}

TEST_F(DemoSceneTest, AClickPopsUpAStarSeenByBothCamerasThatGoesAwayAgain) {
    DemoScene* scene = DemoScene::create(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(scene, nullptr);
    SpritePlayground* sprites = scene->getSprites();
    ASSERT_NE(sprites, nullptr);
    director->runWithScene(scene);
    const Vec2 centre(director->getWinSize().width / 2.0f, director->getWinSize().height / 2.0f);
    runFrames(1);
    // The colour before the click, which must come back at the end once the star is gone.
    const Color4B before = pixelAt(centre);

    scene->click(centre);
    EXPECT_EQ(sprites->getSpawnedCount(), 1);
    runFramesDrawingTheLast(30);
    EXPECT_TRUE(colourNear(pixelAt(centre), kStarFill, 6));
    // The same star through the second camera. It is drawn small there, so the tolerance is far
    // wider than in the window.
    EXPECT_TRUE(colourNear(pixelAt(scene->getMinimap()->toPicture(centre)), kStarFill, 40));

    // A whole lifetime on top of the 30 frames already run, so the star is past its end by half a
    // second.
    runFramesDrawingTheLast(static_cast<int>(SpritePlayground::kSpawnLife * 60.0f));
    EXPECT_EQ(sprites->getSpawnedCount(), 0);
    EXPECT_TRUE(colourNear(pixelAt(centre), before, 3));
}

// Goes through the limit from both sides: clicks beyond it are ignored, a direct spawn returns
// null, and there is room again after the stars have run out.
TEST_F(DemoSceneTest, ClicksBeyondTheLimitSpawnNothing) {
    DemoScene* scene = DemoScene::create(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(scene, nullptr);
    SpritePlayground* sprites = scene->getSprites();
    ASSERT_NE(sprites, nullptr);
    director->runWithScene(scene);
    runFrames(1);
    // The page's own children are counted first, so the checks measure the change and do not
    // depend on how many nodes the page builds.
    const ssize_t children = sprites->getChildrenCount();
    // All the clicks happen between two frames, so no star can expire in the meantime, and the
    // last five find the limit already reached.
    for (int i = 0; i < SpritePlayground::kMaxSpawned + 5; ++i) {
        scene->click(Vec2(20.0f + i, 200.0f));
    }
    EXPECT_EQ(sprites->getSpawnedCount(), SpritePlayground::kMaxSpawned);
    EXPECT_EQ(sprites->getChildrenCount(), children + SpritePlayground::kMaxSpawned);
    EXPECT_EQ(sprites->spawnAt(Vec2(1.0f, 1.0f)), nullptr);
    // Two frames more than a lifetime, so that rounding in the summed frame times cannot leave a
    // star standing.
    runFramesDrawingTheLast(static_cast<int>(SpritePlayground::kSpawnLife * 60.0f) + 2);
    EXPECT_EQ(sprites->getSpawnedCount(), 0);
    EXPECT_EQ(sprites->getChildrenCount(), children);
    EXPECT_NE(sprites->spawnAt(Vec2(1.0f, 1.0f)), nullptr);
}

TEST_F(DemoSceneTest, WithoutTheSheetsTheSceneHasNoSpritesAndAClickChangesTheColour) {
    DemoScene* scene = DemoScene::create("/nonexistent-demo-assets");
    ASSERT_NE(scene, nullptr);
    // A missing asset folder does not make the scene fail: it comes up without the sprite part,
    // and a click then moves the palette on from colour 0 to 1.
    EXPECT_EQ(scene->getSprites(), nullptr);
    director->runWithScene(scene);
    runFrames(1);
    scene->click(Vec2(10.0f, 10.0f));
    EXPECT_EQ(scene->palette().index(), 1u);
    runFrames(1);
    const Vec2 top(director->getWinSize().width * 0.5f, director->getWinSize().height - 0.5f);
    EXPECT_TRUE(colourNear(pixelAt(top), Color4B(demo::Palette::kColours[1]), 4));
}

// --- the "nodes3d" page ------------------------------------------------------

TEST_F(DemoSceneTest, TheNodes3dPageDrawsProtectedChildrenBetweenTheOrdinaryOnes) {
    // An empty context is enough here, because the page has to come up without an asset folder.
    Scene* page = demo::createNodes3dPage(demo::PageContext{});
    ASSERT_NE(page, nullptr);
    director->runWithScene(page);
    runFrames(3);

    // The layout is asked for with the window's own size, so the sample points agree with where
    // the page puts its nodes.
    const demo::Nodes3dLayout layout = demo::nodes3dLayout(director->getWinSize());
    // Square i covers [i, i + size] x [i, i + size] in steps; sample where
    // square i overlaps square i - 1, and where only the first one lies.
    auto inSquare = [&](float steps) {
        // Runs along the diagonal of the stack: with a step of 40, an argument of 1.25 gives the
        // point (50, 50) from its origin.
        const float at = steps * layout.squareStep;
        return layout.stackOrigin + Vec2(at, at);
    };
    struct Case {
        const char* where;
        Vec2 point;
        Color4B expected;
    };
    // A quarter of a step into a square lies before the next one begins. So 1.25 is covered by
    // squares 0 and 1 but not by square 2, and the colour tells which of the two is on top.
    const float quarter = 0.25f;
    // Read together, the cases fix the drawing order from back to front: ordinary -1, protected
    // -1, protected +1, ordinary +1.
    for (const Case& c : {Case{"the first square alone", inSquare(quarter), demo::kStackColours[0]},
                          Case{"protected -1 over ordinary -1", inSquare(1 + quarter), demo::kStackColours[1]},
                          Case{"protected +1 over protected -1", inSquare(2 + quarter), demo::kStackColours[2]},
                          Case{"ordinary +1 over everything", inSquare(3 + quarter), demo::kStackColours[3]}}) {
        EXPECT_TRUE(colourNear(pixelAt(c.point), c.expected, 0)) << c.where;
    }
}

TEST_F(DemoSceneTest, TheNodes3dPageLightsItsCubeWithTheLightsListedInTheScene) {
    Scene* page = demo::createNodes3dPage(demo::PageContext{});
    ASSERT_NE(page, nullptr);
    director->runWithScene(page);
    runFrames(20);

    std::vector<LightType> kinds;
    // The scene's list is compared in order, so lights added in another order would fail even if
    // all three were there.
    for (BaseLight* light : page->getLights()) {
        kinds.push_back(light->getLightType());
    }
    EXPECT_EQ(kinds, (std::vector<LightType>{LightType::DIRECTIONAL, LightType::AMBIENT, LightType::POINT}));

    // The cube covers its centre, in a colour far from the background.
    const demo::Nodes3dLayout layout = demo::nodes3dLayout(director->getWinSize());
    EXPECT_GT(colourDistance(pixelAt(layout.cubeCentre), pixelAt(Vec2(2.0f, 2.0f))), 60);
    // One draw call for the cube's one pass, besides the squares'.
    EXPECT_GE(director->getRenderer()->getDrawnVertices(), 36u);
}

// --- the audio page ------------------------------------------------------

// Pixels of a row of the last frame that are not the page's background.
int notBackgroundInRow(const std::function<Color4B(const Vec2&)>& pixelAt, float width, float y) {
    // Samples the middle of each pixel, from 0.5 on, so a width of 480 gives 480 samples. The
    // reader is passed in because a free function cannot reach the fixture's member.
    int count = 0;
    for (float x = 0.5f; x < width; x += 1.0f) {
        count += colourDistance(pixelAt(Vec2(x, y)), AudioPage::kBackground) > 30;
    }
    return count;
}

// Follows the page from its start to its replacement: music and bars, two clicks in turn, the
// fading of their squares, and the silence afterwards.
TEST_F(DemoSceneTest, TheAudioPageLoopsMusicAndEachClickPlaysAnEffectUnderAFadingSquare) {
    AudioPage* page = AudioPage::create(ENGINE_DEMO_ASSET_DIR);
    ASSERT_NE(page, nullptr);
    director->runWithScene(page);
    runFrames(2);
    sound::SimpleAudioEngine* audio = sound::SimpleAudioEngine::getInstance();
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    // The bars at the bottom rise and fall while the music plays.
    const Size size = director->getWinSize();
    const auto pixel = [this](const Vec2& point) { return pixelAt(point); };
    // Holds distinct counts of bar pixels, so bars that stood still would leave a single entry.
    // The check below asks for at least three different counts from 12 looks taken five frames
    // apart.
    std::set<int> barPixels;
    for (int i = 0; i < 12; ++i) {
        runFrames(5);
        barPixels.insert(notBackgroundInRow(pixel, size.width, size.height * 0.12f));
    }
    EXPECT_GT(barPixels.size(), 2u) << "the bars stood still";

    // Clicks play the tap and the chime in turn, each on a source, and leave
    // a square of its colour that fades away.
    const Vec2 centre(size.width / 2.0f, size.height / 2.0f);
    const Vec2 left(size.width / 5.0f, size.height * 0.7f);
    // Makes sure the spot is bare before the click, so that the square seen later must come from
    // it.
    EXPECT_TRUE(colourNear(pixelAt(centre), AudioPage::kBackground, 3));
    // The rows must stay in this order: the page takes its two effects in turn, so the first click
    // has to be the tap.
    const struct {
        Vec2 where;
        Color4B colour;
    } clicks[] = {{centre, AudioPage::kTapColour}, {left, AudioPage::kChimeColour}};
    for (const auto& click : clicks) {
        const unsigned int id = page->click(click.where);
        // These two ids mean that no sound was started, one for muted output and one for no free
        // source, so any other id counts as playing.
        EXPECT_NE(id, sound::SimpleAudioEngine::kSoundIdMuted);
        EXPECT_NE(id, sound::SimpleAudioEngine::kSoundIdNoSource);
        runFrames(1);
        // One frame after the click the square has already begun to fade, which the tolerance of
        // 12 allows for.
        EXPECT_TRUE(colourNear(pixelAt(click.where), click.colour, 12));
    }
    // Long enough for both squares to fade out; the first has had one frame more than the second.
    runFrames(40);
    EXPECT_TRUE(colourNear(pixelAt(centre), AudioPage::kBackground, 3));
    EXPECT_TRUE(colourNear(pixelAt(left), AudioPage::kBackground, 3));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying()) << "the music loops";

    // Leaving the page stops the music.
    director->replaceScene(Scene::create());
    // The director swaps scenes while running a frame, so the old page has not been left until
    // frames have run.
    runFrames(2);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(DemoSceneTest, WithoutItsSoundsTheAudioPageStillDrawsAndItsClicksAreMuted) {
    AudioPage* page = AudioPage::create("/nonexistent-demo-assets");
    ASSERT_NE(page, nullptr);
    director->runWithScene(page);
    runFrames(1);
    EXPECT_FALSE(sound::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    const Vec2 centre(director->getWinSize().width / 2.0f, director->getWinSize().height / 2.0f);
    // The click reports the muted id, yet the page goes on to show the square, which is read back
    // below.
    EXPECT_EQ(page->click(centre), sound::SimpleAudioEngine::kSoundIdMuted);
    runFrames(1);
    EXPECT_TRUE(colourNear(pixelAt(centre), AudioPage::kTapColour, 12));
}

// --- the program ---------------------------------------------------------

// Runs the demo with the arguments, its writable folder under home, on the
// X display named (none: no display); returns its exit status (-1 when it
// could not run) and its standard output and standard error, together.
int runDemo(const std::vector<std::string>& arguments, const std::string& home, std::string* output,
            const char* display = nullptr) {
    return apptest::runProgram(ENGINE_DEMO_PROGRAM, arguments, home, output, display);
}

// Runs the demo headless with these arguments in a folder of its own and
// reads back the two screenshots it writes.
::testing::AssertionResult runHeadless(const std::vector<std::string>& arguments, std::string* output,
                                       Picture* first, Picture* last) {
    // Lives until the function returns, so the screenshots are loaded into memory while their
    // folder is still there.
    TempFolder temp;
    if (temp.path().empty()) {
        return ::testing::AssertionFailure() << "no scratch folder";
    }
    // Any status but 0 is a failure, and the program's own output goes into the message, since
    // there is no other trace of what happened in the child process.
    const int status = runDemo(arguments, temp.path(), output);
    if (status != 0) {
        return ::testing::AssertionFailure() << "the demo ended with " << status << ": " << *output;
    }
    const std::string folder = temp.path() + "/data/engine-demo/screenshots/";
    if (!loadPicture(folder + "first.png", first) || !loadPicture(folder + "last.png", last)) {
        return ::testing::AssertionFailure() << "the screenshots are missing: " << *output;
    }
    return ::testing::AssertionSuccess();
}

// The pixel of a screenshot under a scene point (the picture's rows run from the top).
Color4B pictureAt(const Picture& picture, const Vec2& point) {
    // Turns the scene's upward y into a row from the top, then into a byte offset with four bytes
    // per pixel. In a 480 by 320 picture the point (10, 0) is in row 319, so the offset is (319 *
    // 480 + 10) * 4 = 612520. The point must lie inside the picture, as nothing here checks it.
    const size_t at = (static_cast<size_t>(picture.height - 1 - static_cast<int>(point.y)) * picture.width +
                       static_cast<size_t>(point.x)) *
                      4;
    // Alpha is set to 255 whatever the file holds, so comparisons with opaque colours depend on
    // red, green and blue.
    return Color4B(picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2], 255);
}

// How many pixels differ between two screenshots of one size.
size_t changedPixels(const Picture& first, const Picture& last) {
    // Counts a pixel once however many of its channels differ, and leaves alpha out. The loop
    // stops at the shorter of the two buffers, so callers check first that the sizes match.
    size_t changed = 0;
    for (size_t i = 0; i + 3 < first.rgba.size() && i + 3 < last.rgba.size(); i += 4) {
        changed += first.rgba[i] != last.rgba[i] || first.rgba[i + 1] != last.rgba[i + 1] ||
                   first.rgba[i + 2] != last.rgba[i + 2];
    }
    return changed;
}

TEST(EngineDemoProgramTest, RunsOffScreenForTheFramesAskedAndWritesTwoDifferentScreenshots) {
    {
        // The probe sits in a block of its own so that its context is gone again before the demo
        // starts in another process.
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
    }
    std::string output;
    Picture first;
    Picture last;
    ASSERT_TRUE(runHeadless({"--headless", "--frames", "40", "--device", "phone"}, &output, &first, &last));
    EXPECT_NE(output.find("a star pops up"), std::string::npos) << output;
    EXPECT_EQ(first.width, 480);
    EXPECT_EQ(first.height, 320);
    // Asserted because the pixel comparisons below use the same offsets in both pictures.
    ASSERT_EQ(first.rgba.size(), last.rgba.size());

    // A drawn scene, not a cleared frame: many colours.
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < last.rgba.size(); i += 4) {
        // Packs a colour into one number so that a set can count the different ones: (255, 210,
        // 31) becomes 0xFFD21F.
        colours.insert(uint32_t(last.rgba[i]) << 16 | uint32_t(last.rgba[i + 1]) << 8 | last.rgba[i + 2]);
    }
    EXPECT_GT(colours.size(), 200u);
    // Things moved between the first and the last frame.
    EXPECT_GT(changedPixels(first, last), first.rgba.size() / 4 / 50);
    // The click half way, in the middle of the frame, popped up a star there.
    const size_t middle = (static_cast<size_t>(last.height / 2) * last.width + last.width / 2) * 4;
    // At 480 by 320 the middle pixel is row 160, column 240, so its offset is (160 * 480 + 240) *
    // 4 = 308160.
    EXPECT_TRUE(colourNear(Color4B(last.rgba[middle], last.rgba[middle + 1], last.rgba[middle + 2], 255),
                           kStarFill, 6));
    // The first frame must not show the star's colour there, even within a wide margin, so the
    // star in the last frame has to have appeared during the run.
    EXPECT_FALSE(colourNear(Color4B(first.rgba[middle], first.rgba[middle + 1], first.rgba[middle + 2], 255),
                            kStarFill, 30));
}

// Runs the program in a window twice, once without a page name and once with one, and reads from
// its output which device and page it chose.
TEST(EngineDemoProgramTest, OpensAWindowOnADisplayAndEndsAfterTheFramesAsked) {
    testsupport::TestDisplay display;
    OPEN_TEST_DISPLAY(display);
    TempFolder temp;
    const std::string& home = temp.path();
    ASSERT_FALSE(home.empty());
    // Each page prints its own hint: the first page's when none is asked for.
    for (const char* page : {"", "tiles"}) {
        SCOPED_TRACE(page);
        std::vector<std::string> arguments = {"--frames", "20", "--device", "phone"};
        // An empty name adds no option at all, which is how the default page gets tested.
        if (*page) arguments.insert(arguments.end(), {"--page", page});
        std::string output;
        // With a display's threads about, the leak checker's own tracer can
        // crash at the program's end; the headless runs above check leaks.
        ASSERT_EQ(apptest::runProgram(ENGINE_DEMO_PROGRAM, arguments, home, &output, std::getenv("DISPLAY"),
                                      {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"}),
                  0)
            << output;
        EXPECT_NE(output.find("device phone, 480x320 pixels, 163 dpi\n"), std::string::npos) << output;
        // The off-screen message must be missing, or the run would have fallen back to drawing
        // without the window.
        EXPECT_EQ(output.find("off-screen"), std::string::npos) << output;
        // The name is looked up only when there is one; index 0 is the page shown by default.
        const demo::Page& shown = demo::pages()[*page ? demo::findPage(page) : 0];
        EXPECT_NE(output.find(std::string("page ") + shown.name + ": " + shown.hint + "; Tab"), std::string::npos)
            << output;
        for (const demo::Page& other : demo::pages()) {
            // Compared by address, since shown refers to an entry of the same table the loop
            // walks.
            if (&other != &shown) EXPECT_EQ(output.find(other.hint), std::string::npos) << other.name;
        }
    }
}

// The README, which a new user reads first, names every page in quotes. It
// lies at the top of the source tree, which holds the build tree (build/).
TEST(EngineDemoProgramTest, TheReadmeNamesEveryPage) {
    std::filesystem::path readme;
    // Climbs from the asset folder towards the root. The root has no relative part, so the loop
    // ends there when nothing was found.
    for (std::filesystem::path folder = std::filesystem::absolute(ENGINE_DEMO_ASSET_DIR); folder.has_relative_path();
         folder = folder.parent_path()) {
        // Both files have to be present, so a README in some folder on the way up is not mistaken
        // for the one at the top of the source tree.
        if (std::filesystem::exists(folder / "README.md") && std::filesystem::exists(folder / "app/DemoPages.cpp")) {
            readme = folder / "README.md";
            break;
        }
    }
    std::ifstream in(readme);
    // If the search found nothing, the path is empty and the stream fails to open, so this
    // assertion covers that case as well.
    ASSERT_TRUE(in) << "no README.md above " << ENGINE_DEMO_ASSET_DIR;
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const demo::Page& page : demo::pages()) {
        // The quotes are part of the search, so a page name that merely occurs as a word in the
        // running text does not count.
        EXPECT_NE(text.find(std::string("\"") + page.name + "\""), std::string::npos) << page.name;
    }
}

TEST(EngineDemoProgramTest, AnUnknownOptionIsRefusedWithTheUsage) {
    TempFolder temp;
    const std::string& home = temp.path();
    ASSERT_FALSE(home.empty());
    std::string output;
    // Exit status 2 stands for a refused command line, as it does for unknown pages further down.
    EXPECT_EQ(runDemo({"--no-such-option"}, home, &output), 2);
}

// Depends on the headless demo being repeatable: separate runs with the same arguments have to
// give the same pixels, byte for byte.
TEST(EngineDemoProgramTest, PagesAreChosenByNameAndTheMainPageIsTheFirst) {
    {
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
    }
    // The same run with and without --page main draws the same frames.
    const std::vector<std::string> common = {"--headless", "--frames", "20", "--device", "phone"};
    // The three rows cover the default, the option with a separate value and the option joined by
    // an equals sign. The first is the one the others are compared with.
    const struct {
        const char* what;
        std::vector<std::string> page;
    } runs[] = {{"no page asked", {}}, {"--page main", {"--page", "main"}}, {"--page=main", {"--page=main"}}};
    std::vector<Picture> lasts;
    for (const auto& run : runs) {
        std::vector<std::string> arguments = common;
        arguments.insert(arguments.end(), run.page.begin(), run.page.end());
        std::string output;
        Picture first;
        Picture last;
        ASSERT_TRUE(runHeadless(arguments, &output, &first, &last)) << run.what;
        lasts.push_back(last);
    }
    for (size_t i = 1; i < lasts.size(); ++i) {
        EXPECT_EQ(lasts[i].width, lasts[0].width) << runs[i].what;
        EXPECT_EQ(lasts[i].height, lasts[0].height) << runs[i].what;
        // Compared inside EXPECT_TRUE so that a failure prints the name of the run and not two
        // whole pixel buffers.
        EXPECT_TRUE(lasts[i].rgba == lasts[0].rgba) << runs[i].what << " drew another last frame";
    }
}

TEST(EngineDemoProgramTest, TheNodes3dPageRunsHeadlessWithItsCubeTurning) {
    {
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
    }
    std::string output;
    Picture first;
    Picture last;
    ASSERT_TRUE(runHeadless({"--headless", "--frames", "30", "--device", "phone", "--page", "nodes3d"}, &output,
                            &first, &last));
    // The layout below is worked out for exactly this size, so another picture size would make its
    // points meaningless.
    ASSERT_EQ(last.width, 480);
    ASSERT_EQ(last.height, 320);
    // The last square of the stack lies over the others; the cube has turned.
    const demo::Nodes3dLayout layout = demo::nodes3dLayout(Size(480, 320));
    // A quarter of a step into square 3, the last one, measured along the diagonal as in the
    // off-screen test of this page.
    const float top = 3.25f * layout.squareStep;
    EXPECT_TRUE(colourNear(pictureAt(last, layout.stackOrigin + Vec2(top, top)), demo::kStackColours[3], 0));
    EXPECT_GT(changedPixels(first, last), 100u);
}

TEST(EngineDemoProgramTest, TheAudioPageRunsOnTheSilentOutputAndTheClickPlaysAnEffect) {
    {
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
    }
    std::string output;
    Picture first;
    Picture last;
    ASSERT_TRUE(runHeadless({"--headless", "--frames", "40", "--device", "phone", "--page", "audio"}, &output,
                            &first, &last));
    const std::string played = "played demo-pop.wav as sound ";
    const size_t found = output.find(played);
    ASSERT_NE(found, std::string::npos) << output;
    // Reads the number that follows the message, stopping at the first character that is not a
    // digit: a line ending in "as sound 7" gives 7.
    const unsigned long id = std::strtoul(output.c_str() + found + played.size(), nullptr, 10);
    EXPECT_NE(id, sound::SimpleAudioEngine::kSoundIdMuted) << output;
    EXPECT_NE(id, sound::SimpleAudioEngine::kSoundIdNoSource) << output;
    // The program lets go of the audio device before it ends.
    EXPECT_EQ(output.find("device not closed"), std::string::npos) << output;
    ASSERT_EQ(first.rgba.size(), last.rgba.size());
    // The click in the middle left a warm square, fading, on the blue page.
    const Vec2 middle(first.width / 2.0f, first.height / 2.0f);
    const Color4B before = pictureAt(first, middle);
    const Color4B after = pictureAt(last, middle);
    // The first frame is taken before the click and must show the bare page, so what is seen in
    // the last frame comes from the click.
    EXPECT_TRUE(colourNear(before, AudioPage::kBackground, 3));
    EXPECT_GT(colourDistance(after, AudioPage::kBackground), 60);
    // The background is blue, so more red than blue shows that the square is still over it, even
    // though it is partly faded.
    EXPECT_GT(after.r, after.b);
    // The bars along the bottom moved with the music.
    size_t changed = 0;
    // pictureAt counts y from the bottom, so these are the lowest quarter of the rows: 80 of 320.
    for (int y = 0; y < last.height / 4; ++y) {
        for (int x = 0; x < last.width; ++x) {
            const Vec2 point(static_cast<float>(x), static_cast<float>(y));
            changed += colourDistance(pictureAt(first, point), pictureAt(last, point)) > 30;
        }
    }
    EXPECT_GT(changed, 50u);
}

TEST(EngineDemoProgramTest, TheSkeletonsPageWalksItsTwoWalkersOverItsBackground) {
    {
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
    }
    std::string output;
    Picture first;
    Picture last;
    ASSERT_TRUE(runHeadless({"--headless", "--frames", "30", "--device", "phone", "--page", "skeletons"}, &output,
                            &first, &last));
    ASSERT_EQ(first.rgba.size(), last.rgba.size());

    // The page's backdrop fills the corners; the walkers stand in the left and
    // right halves, and their limbs moved between the two frames.
    const Color4B backdrop(38, 42, 58, 255);
    // The top left corner, which neither walker covers: in scene points that is x = 0 and the
    // highest row.
    EXPECT_TRUE(colourNear(pictureAt(last, Vec2(0.0f, float(last.height - 1))), backdrop, 2));
    size_t changed[2] = {0, 0};
    size_t drawn[2] = {0, 0};
    for (int y = 0; y < last.height; ++y) {
        for (int x = 0; x < last.width; ++x) {
            const Vec2 point{static_cast<float>(x), static_cast<float>(y)};
            // Splits the picture down the middle, so that in a width of 480 the columns 0 to 239
            // count for the left walker.
            const int half = x < last.width / 2 ? 0 : 1;
            // The two counts are kept per half, so a walker that is missing or stands still cannot
            // be hidden by the other one.
            drawn[half] += colourDistance(pictureAt(last, point), backdrop) > 20;
            changed[half] += colourDistance(pictureAt(last, point), pictureAt(first, point)) > 20;
        }
    }
    for (int half = 0; half < 2; ++half) {
        SCOPED_TRACE(half == 0 ? "left walker" : "right walker");
        // The first bound asks that a figure is there at all, the second that enough of it moved
        // between the frames.
        EXPECT_GT(drawn[half], 1000u);
        EXPECT_GT(changed[half], 100u);
    }
}

TEST(EngineDemoProgramTest, AnUnknownPageIsRefusedWithTheNamesOfThePages) {
    // The messages are the beginnings of longer lines, so new pages can be added without changing
    // them as long as main stays first in the list.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--page", "no-such-page"}, "unknown page \"no-such-page\"; the pages are: main"},
        {{"--page=no-such-page"}, "unknown page \"no-such-page\"; the pages are: main"},
        {{"--page"}, "--page needs a page name (main"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that the check for screenshots below cannot be affected
        // by another run.
        TempFolder temp;
        ASSERT_FALSE(temp.path().empty());
        std::string output;
        EXPECT_EQ(runDemo(c.arguments, temp.path(), &output), 2) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // Refused before anything is drawn.
        EXPECT_FALSE(std::filesystem::exists(temp.path() + "/data/engine-demo/screenshots")) << output;
    }
}

} // namespace

// --- the tile-map page ---------------------------------------------------

TEST(EngineDemoProgramTest, TheTilesPageScrollsAMapOfOurOwnBeforeItsParallaxBackground) {
    {
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
    }
    std::string output;
    Picture first;
    Picture last;
    ASSERT_TRUE(runHeadless({"--headless", "--frames", "60", "--device", "phone", "--page", "tiles"}, &output,
                            &first, &last));
    ASSERT_EQ(first.rgba.size(), last.rgba.size());
    ASSERT_EQ(last.width, 480);

    // Every colour the map's tileset is drawn in (tiles of 32 pixels shown at
    // one point per pixel, so sampled exactly), and the sky's top colour.
    std::set<uint32_t> tileColours;
    // Three quarters of each tile are collected, so the set has at most 192 colours, and fewer
    // where tiles share one.
    for (int index = 0; index < 64; ++index) {
        for (auto quarter : {tilemapwriter::Quarter::TopLeft, tilemapwriter::Quarter::TopRight,
                             tilemapwriter::Quarter::BottomLeft}) {
            // Shifting out the lowest byte leaves the 24 bits that rgbAt returns: 0x11223344
            // becomes 0x112233.
            tileColours.insert(tilemapwriter::quarterColour(index, quarter) >> 8);
        }
    }
    // Takes rows from the top, unlike pictureAt, since the loop below walks the picture as it is
    // stored.
    auto rgbAt = [](const Picture& picture, int x, int yFromTop) {
        const size_t i = (static_cast<size_t>(yFromTop) * picture.width + x) * 4;
        return uint32_t(picture.rgba[i]) << 16 | uint32_t(picture.rgba[i + 1]) << 8 | picture.rgba[i + 2];
    };
    size_t tilePixels = 0;
    size_t skyPixels = 0;
    for (int y = 0; y < last.height; ++y) {
        for (int x = 0; x < last.width; ++x) {
            const uint32_t rgb = rgbAt(last, x, y);
            // A set's count is 0 or 1, so this adds one for each pixel that has exactly a tile's
            // colour; a blended pixel would not count.
            tilePixels += tileColours.count(rgb);
            const int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            // A pixel counts as sky when blue is exactly 235 while red and green lie in the range
            // the gradient runs through, which takes in all its rows without listing their
            // colours.
            skyPixels += b == 235 && r >= 90 && r < 192 && g >= 150 && g < 222;
        }
    }
    // For 480 by 320 this is 153600 pixels. The bounds below then ask for more than 30720 in tile
    // colours, which is 64 rows out of the 96 that three rows of tiles take up, more than 15360 of
    // sky and more than 7680 changed by scrolling.
    const size_t all = static_cast<size_t>(last.width) * last.height;
    // The ground runs along the bottom: three rows of tiles.
    EXPECT_GT(tilePixels, static_cast<size_t>(last.width) * 64) << "of " << all;
    EXPECT_GT(skyPixels, all / 10);
    // The map scrolled between the first and the last frame.
    EXPECT_GT(changedPixels(first, last), all / 20);
}

TEST_F(DemoSceneTest, ShowingTheTilesPageAgainAddsItsAssetFolderToTheSearchPathsOnlyOnce) {
    const int index = demo::findPage("tiles");
    // A name that is not in the table gives a negative index, which must not reach the lookup
    // below; the message lists the names that exist.
    ASSERT_GE(index, 0) << demo::pageNames();
    for (int visit = 0; visit < 3; ++visit) {
        // Creating the page is enough to register its folder, so the scenes are never run.
        EXPECT_NE(demo::pages()[index].create({ENGINE_DEMO_ASSET_DIR}), nullptr) << "visit " << visit;
    }
    const std::vector<std::string>& folders = FileUtils::getInstance()->getOriginalSearchPaths();
    // Exactly one entry: none would mean that the page never added its folder, and three that each
    // visit added it again.
    EXPECT_EQ(std::count(folders.begin(), folders.end(), std::string(ENGINE_DEMO_ASSET_DIR)), 1);
}
