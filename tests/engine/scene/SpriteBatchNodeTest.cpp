/*
 * Tests a node that draws all its descendant sprites from one texture atlas with a single draw
 * call. Sprites enter through addChild or insertQuadFromSprite, a frame visits the tree and
 * renders it, and the tests then read the atlas quads, the sprites' own quads or the pixels of the
 * target. The main rule checked throughout is that a sprite's atlas index, its place among the
 * descendants and its quad agree after sprites are added, reordered, moved or removed. Sprites
 * that leave the batch must forget it and go back to drawing themselves.
 */
#include "engine/scene/SpriteBatchNode.h"

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/Image.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace engine {
namespace {

using rendertest::kTargetSize;
using rendertest::pixelIs;

// Batch nodes drawn into the 64 x 64 off-screen target, one point per pixel.
class SpriteBatchNodeTest : public rendertest::GLRenderFixture {
protected:
    void SetUp() override {
        rendertest::GLRenderFixture::SetUp();
        // A failure or skip inside the base set-up returns only from that function, so it has to
        // be tested here before anything that needs the renderer is made.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        usePixelProjection();
        // White texels leave a sprite's own colour unchanged when drawn, which the pixel checks
        // rely on.
        texture = makeTexture(Color4B(255, 255, 255, 255));
        root = Node::create();
        root->retain();
    }

    void TearDown() override {
        // SetUp may have returned before the root was made. The tree is released ahead of the base
        // tear-down, while the renderer it uses still exists.
        if (root) {
            root->release();
            root = nullptr;
        }
        rendertest::GLRenderFixture::TearDown();
    }

    // The autorelease pool is the batch node's only owner until a test adds it to a tree or
    // retains it.
    SpriteBatchNode* makeBatch(ssize_t capacity = SpriteBatchNode::DEFAULT_CAPACITY) {
        SpriteBatchNode* batch = SpriteBatchNode::create(texture, capacity);
        EXPECT_NE(batch, nullptr);
        return batch;
    }

    // A sprite of the fixture's texture with a colour of its own, so that its
    // quad can be told apart from the others in the atlas.
    Sprite* makeSprite(const std::string& name) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        EXPECT_NE(sprite, nullptr);
        sprite->setName(name);
        // The shade follows from the number of names known so far: 10, 17, 24 for the first three.
        // It is cut to a byte, so the 37th name gets 10 + 7 * 36 = 262, which becomes 6. A name
        // used again overwrites its entry, so the expected shade is that of the newest sprite of
        // that name.
        const uint8_t shade = static_cast<uint8_t>(10 + 7 * _colours.size());
        _colours[name] = shade;
        sprite->setColor(Color3B(shade, 0, 0));
        return sprite;
    }

    // One frame: visit the tree and draw what it queued.
    void frame() {
        root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }

    // The names of the batched sprites in atlas order, after checking that
    // each descendant's atlas index is its place in the list and that the
    // atlas quad at that place is the sprite's own (by its colour).
    std::vector<std::string> atlasOrder(SpriteBatchNode* batch) {
        std::vector<std::string> names;
        TextureAtlas* atlas = batch->getTextureAtlas();
        const auto& descendants = batch->getDescendants();
        // This holds only where each quad belongs to a descendant, so the helper does not suit a
        // batch filled through insertQuadFromSprite, which adds quads without adding descendants.
        EXPECT_EQ(atlas->getTotalQuads(), static_cast<ssize_t>(descendants.size()));
        for (size_t i = 0; i < descendants.size(); ++i) {
            Sprite* sprite = descendants[i];
            EXPECT_EQ(sprite->getAtlasIndex(), static_cast<ssize_t>(i)) << sprite->getName();
            EXPECT_EQ(sprite->getBatchNode(), batch) << sprite->getName();
            // A failed count check above does not stop the function, so this guard keeps the read
            // within the quads in use.
            if (static_cast<ssize_t>(i) < atlas->getTotalQuads()) {
                EXPECT_EQ(atlas->getQuads()[i].bl.colors.r, _colours[sprite->getName()]) << sprite->getName();
            }
            names.push_back(sprite->getName());
        }
        return names;
    }

    Texture2D* texture = nullptr;
    Node* root = nullptr;

private:
    std::map<std::string, uint8_t> _colours;
};

// --- creation, blending, capacity ---------------------------------------------

TEST_F(SpriteBatchNodeTest, CreationNeedsATextureAndDefaultsItsCapacity) {
    EXPECT_EQ(SpriteBatchNode::create(nullptr), nullptr);

    struct Case {
        ssize_t asked;
        ssize_t capacity;
    };
    // Zero and negative requests fall back to the default of 29, while positive ones are taken as
    // they are.
    for (const Case& c : {Case{0, 29}, Case{-5, 29}, Case{7, 7}, Case{100, 100}}) {
        SpriteBatchNode* batch = makeBatch(c.asked);
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), c.capacity) << "asked " << c.asked;
        EXPECT_EQ(batch->getTexture(), texture);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    }

    // A capacity beyond what an atlas can index fails cleanly.
    EXPECT_EQ(SpriteBatchNode::create(texture, TextureAtlas::MAX_CAPACITY + 1), nullptr);
}

TEST_F(SpriteBatchNodeTest, BlendFunctionFollowsPremultipliedAlpha) {
    const unsigned char pixels[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255};
    auto* image = new Image();
    // The last argument declares the pixels premultiplied, and the texture made from the image has
    // to carry that on. The 16 bytes are 2 x 2 pixels of four 8-bit channels.
    ASSERT_TRUE(image->initWithRawData(pixels, sizeof pixels, 2, 2, 8, true));
    auto* premultiplied = new Texture2D();
    ASSERT_TRUE(premultiplied->initWithImage(image));
    image->release();
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());

    SpriteBatchNode* batch = makeBatch();
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    // The batch node was made with a texture that is not premultiplied, so this shows that the
    // blend function is worked out again on a texture change and not only at creation.
    batch->setTexture(premultiplied);
    EXPECT_EQ(batch->getTexture(), premultiplied);
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

    SpriteBatchNode* other = SpriteBatchNode::create(premultiplied);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

    // A blend function set by hand replaces the one derived from the texture.
    batch->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ADDITIVE);
    premultiplied->release();
}

TEST_F(SpriteBatchNodeTest, AtlasGrowsByAThirdWhenFull) {
    SpriteBatchNode* batch = makeBatch();
    // Capacity after the given number of appended sprites.
    const std::vector<std::pair<int, ssize_t>> steps = {{29, 29}, {30, 40}, {40, 40}, {41, 54}, {55, 73}};
    // The capacities agree with (capacity + 1) * 4 / 3 in whole numbers: 30 * 4 / 3 = 40, 41 * 4 /
    // 3 = 54 and 55 * 4 / 3 = 73. Growth comes with the first sprite that does not fit, so 40
    // sprites still leave the capacity at 40.
    int added = 0;
    for (const auto& [count, capacity] : steps) {
        // The counter is not reset between steps, so each step tops up the same batch node.
        for (; added < count; ++added) {
            batch->addChild(makeSprite("s" + std::to_string(added)));
        }
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), capacity) << count << " sprites";
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), count);
    }
}

TEST_F(SpriteBatchNodeTest, ReserveCapacityNeverShrinks) {
    SpriteBatchNode* batch = makeBatch();
    // Each case starts from the capacity the one before it left: after 100, requests for 50 and -1
    // change nothing.
    const std::vector<std::pair<ssize_t, ssize_t>> cases = {{10, 29}, {100, 100}, {50, 100}, {-1, 100}};
    for (const auto& [asked, capacity] : cases) {
        batch->reserveCapacity(asked);
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), capacity) << "asked " << asked;
    }
}

// --- atlas order -------------------------------------------------------------

struct OrderCase {
    const char* label;
    // name, parent name ("" for the batch node), local z
    std::vector<std::tuple<std::string, std::string, int>> sprites;
    // applied after a first frame: name, new z
    std::vector<std::pair<std::string, int>> reorders;
    std::vector<std::string> expected;
};

TEST_F(SpriteBatchNodeTest, AtlasOrderIsTheDrawingOrder) {
    // A sprite comes after its children of negative z and before those of zero or more, and the
    // rule repeats at each level. In the grandchildren case p leads because its only child c is at
    // 1; within c's subtree g at -1 precedes c and h at 0 follows it, giving p, g, c, h.
    const std::vector<OrderCase> cases = {
        {"children by z", {{"a", "", 2}, {"b", "", -1}, {"c", "", 0}}, {}, {"b", "c", "a"}},
        {"children around their parent", {{"p", "", 0}, {"n", "p", -1}, {"q", "p", 1}}, {}, {"n", "p", "q"}},
        {"only negative children", {{"p", "", 0}, {"n1", "p", -2}, {"n2", "p", -1}}, {}, {"n1", "n2", "p"}},
        {"grandchildren",
         {{"p", "", 0}, {"c", "p", 1}, {"g", "c", -1}, {"h", "c", 0}},
         {},
         {"p", "g", "c", "h"}},
        {"siblings keep arrival order", {{"a", "", 0}, {"b", "", 0}, {"c", "", 0}}, {}, {"a", "b", "c"}},
        {"reorder a batch child", {{"a", "", 0}, {"b", "", 0}, {"c", "", 0}}, {{"a", 5}}, {"b", "c", "a"}},
        {"reorder below the parent",
         {{"p", "", 0}, {"x", "p", 1}, {"y", "p", 2}},
         {{"y", -1}},
         {"y", "p", "x"}},
        {"reorder a parent with its subtree",
         {{"p", "", 0}, {"n", "p", -1}, {"r", "", 1}},
         {{"p", 2}},
         {"r", "n", "p"}},
        {"reorder to the same z keeps arrival order", {{"a", "", 0}, {"b", "", 0}}, {{"a", 0}}, {"a", "b"}},
    };

    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Takes the previous case's batch node out of the tree, so that it is not visited in this
        // case's frames.
        root->removeAllChildren();
        SpriteBatchNode* batch = makeBatch();
        root->addChild(batch);
        std::map<std::string, Sprite*> byName;
        for (const auto& [name, parent, z] : c.sprites) {
            Sprite* sprite = makeSprite(name);
            byName[name] = sprite;
            if (parent.empty()) {
                batch->addChild(sprite, z);
            } else {
                // The lookup throws for an unknown name, so a case has to list a parent before its
                // children.
                byName.at(parent)->addChild(sprite, z);
            }
        }
        // This frame settles the first order in the atlas, so the reorders below have to move
        // quads that are already in place.
        frame();
        for (const auto& [name, z] : c.reorders) {
            Sprite* sprite = byName.at(name);
            // The request goes to the direct parent, which may be another sprite and not the batch
            // node.
            sprite->getParent()->reorderChild(sprite, z);
        }
        frame();
        EXPECT_EQ(atlasOrder(batch), c.expected);
    }
}

// --- removal -----------------------------------------------------------------

TEST_F(SpriteBatchNodeTest, RemovalClosesTheGapInTheAtlas) {
    struct Case {
        const char* remove;
        std::vector<std::string> expected;
        std::vector<std::string> unbatched;
    };
    // Tree: a, p (with children n at -1 and q at 1), c.
    const std::vector<Case> cases = {
        {"a", {"n", "p", "q", "c"}, {"a"}}, {"c", {"a", "n", "p", "q"}, {"c"}},
        {"p", {"a", "c"}, {"p", "n", "q"}}, {"q", {"a", "n", "p", "c"}, {"q"}},
        {"n", {"a", "p", "q", "c"}, {"n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("removing ") + c.remove);
        root->removeAllChildren();
        SpriteBatchNode* batch = makeBatch();
        root->addChild(batch);
        std::map<std::string, Sprite*> s;
        for (const char* name : {"a", "p", "n", "q", "c"}) {
            s[name] = makeSprite(name);
            // The extra reference keeps a removed sprite alive, so that its state can be checked
            // after it has left the tree.
            s[name]->retain();
        }
        batch->addChild(s["a"], 0);
        batch->addChild(s["p"], 0);
        s["p"]->addChild(s["n"], -1);
        s["p"]->addChild(s["q"], 1);
        batch->addChild(s["c"], 0);
        frame();
        ASSERT_EQ(atlasOrder(batch), (std::vector<std::string>{"a", "n", "p", "q", "c"}));

        Sprite* victim = s[c.remove];
        // Removing p takes its whole subtree along: five quads become two, a and c. Removing any
        // of the others takes out one quad.
        victim->getParent()->removeChild(victim, true);
        // Checked before a frame as well as after it, so the removal itself has to close the gap
        // and the next visit has to leave the result alone.
        EXPECT_EQ(atlasOrder(batch), c.expected);
        frame();
        EXPECT_EQ(atlasOrder(batch), c.expected);
        for (const std::string& name : c.unbatched) {
            // An old index would name a slot that may now hold another sprite's quad, so the batch
            // node, index and render mode are all reset, also for the children of a removed
            // parent.
            EXPECT_EQ(s[name]->getBatchNode(), nullptr) << name;
            EXPECT_EQ(s[name]->getAtlasIndex(), -1) << name;
            EXPECT_EQ(s[name]->getRenderMode(), Sprite::RenderMode::QUAD) << name;
        }
        for (auto& entry : s) {
            entry.second->release();
        }
    }
}

TEST_F(SpriteBatchNodeTest, RemoveAllChildrenReturnsSpritesToDrawingThemselves) {
    SpriteBatchNode* batch = makeBatch();
    Sprite* a = makeSprite("a");
    Sprite* b = makeSprite("b");
    Sprite* child = makeSprite("child");
    for (Sprite* sprite : {a, b, child}) {
        sprite->retain();
    }
    batch->addChild(a);
    batch->addChild(b);
    b->addChild(child);
    // The child was added to a sprite already in the batch and still gets a quad of its own, which
    // makes three.
    ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3);

    // The child hangs under b and not directly under the batch node, yet it has to be reset like
    // the other two.
    batch->removeAllChildrenWithCleanup(true);

    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(batch->getDescendants().empty());
    EXPECT_EQ(batch->getChildrenCount(), 0);
    for (Sprite* sprite : {a, b, child}) {
        EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD) << sprite->getName();
        EXPECT_EQ(sprite->getAtlasIndex(), -1) << sprite->getName();
        EXPECT_EQ(sprite->getBatchNode(), nullptr) << sprite->getName();
        // The release may destroy the sprite, so it follows the last check on it.
        sprite->release();
    }
}

// --- what the batch node refuses ----------------------------------------------

TEST_F(SpriteBatchNodeTest, RefusesChildrenThatAreNotFreeSprites) {
    SpriteBatchNode* batch = makeBatch();
    Node* plain = Node::create();
    // Two overloads of addChild are tried here, without and with a name, since each has to turn
    // away a node that is not a sprite.
    batch->addChild(plain);
    batch->addChild(plain, 0, "named");
    EXPECT_EQ(plain->getParent(), nullptr);

    Sprite* owned = makeSprite("owned");
    Node* elsewhere = Node::create();
    elsewhere->addChild(owned);
    // A sprite that already has a parent stays there, and the refused call must not mark it as
    // batched either.
    batch->addChild(owned, 0, 1);
    EXPECT_EQ(owned->getParent(), elsewhere);
    EXPECT_EQ(owned->getBatchNode(), nullptr);

    batch->addChild(nullptr, 0, 1);
    EXPECT_EQ(batch->getChildrenCount(), 0);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
}

TEST_F(SpriteBatchNodeTest, IgnoresSpritesItDoesNotBatch) {
    SpriteBatchNode* batch = makeBatch();
    SpriteBatchNode* other = makeBatch();
    Sprite* a = makeSprite("a");
    Sprite* b = makeSprite("b");
    Sprite* foreign = makeSprite("foreign");
    Sprite* loose = makeSprite("loose");
    batch->addChild(a);
    batch->addChild(b);
    other->addChild(foreign);

    // Another batch node's sprite, a sprite in no batch, and a null pointer.
    batch->removeChild(foreign, true);
    batch->removeSpriteFromAtlas(foreign);
    batch->removeSpriteFromAtlas(loose);
    batch->removeSpriteFromAtlas(nullptr);
    batch->removeChild(nullptr, true);
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(atlasOrder(other), (std::vector<std::string>{"foreign"}));
    EXPECT_EQ(foreign->getParent(), other);

    // A sprite of this node whose atlas index went out of range is left alone.
    for (ssize_t bogus : {ssize_t(-1), ssize_t(2), ssize_t(1000)}) {
        // With two quads the valid indices are 0 and 1, so the values tried lie just below the
        // range, just past it and far beyond it.
        b->setAtlasIndex(bogus);
        batch->removeSpriteFromAtlas(b);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2) << bogus;
        EXPECT_EQ(b->getBatchNode(), batch) << bogus;
    }
    // The true index is put back, because atlasOrder compares it with the sprite's place in the
    // list.
    b->setAtlasIndex(1);
    EXPECT_EQ(atlasOrder(batch), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SpriteBatchNodeTest, StopsAtTheAtlasLimit) {
    SpriteBatchNode* batch = makeBatch();
    // Reserving the limit at once leaves growth out of the test, as the atlas cannot get any
    // larger.
    batch->reserveCapacity(TextureAtlas::MAX_CAPACITY);
    ASSERT_EQ(batch->getTextureAtlas()->getCapacity(), TextureAtlas::MAX_CAPACITY);

    // Fill all but one slot with quads that belong to no child.
    Sprite* filler = makeSprite("filler");
    for (ssize_t i = 0; i < TextureAtlas::MAX_CAPACITY - 1; ++i) {
        // The same sprite is passed each time and each call still adds a quad. None of them makes
        // it a descendant, which is why only one descendant is counted at the end of the test
        // although the atlas is full.
        batch->insertQuadFromSprite(filler, i);
    }
    ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_CAPACITY - 1);

    // A sprite with a child needs two slots: refused whole.
    Sprite* parent = makeSprite("parent");
    parent->addChild(makeSprite("child"));
    // Counting only the parent would let it in and leave its child without a slot, so the room has
    // to be worked out for the whole subtree beforehand.
    batch->addChild(parent);
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_EQ(parent->getBatchNode(), nullptr);

    // One slot is left for a single sprite; after it nothing more fits.
    Sprite* last = makeSprite("last");
    batch->addChild(last);
    EXPECT_EQ(last->getBatchNode(), batch);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_CAPACITY);

    Sprite* extra = makeSprite("extra");
    batch->addChild(extra);
    EXPECT_EQ(extra->getParent(), nullptr);
    // appendChild and insertQuadFromSprite are further ways into the atlas and have to keep the
    // same limit as addChild.
    batch->appendChild(extra);
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    EXPECT_EQ(extra->getAtlasIndex(), -1);
    // Index 3 lies well inside the atlas, so it is the lack of a free slot that gets this call
    // refused.
    batch->insertQuadFromSprite(extra, 3);
    EXPECT_EQ(extra->getBatchNode(), nullptr);

    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), TextureAtlas::MAX_CAPACITY);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_CAPACITY);
    EXPECT_EQ(batch->getDescendants().size(), 1u);
}

TEST_F(SpriteBatchNodeTest, SpritesOutlivingTheBatchNodeDrawThemselves) {
    Sprite* survivor = makeSprite("survivor");
    // This reference lets the sprite outlive the batch node that is its parent.
    survivor->retain();
    SpriteBatchNode* batch = makeBatch();
    batch->addChild(survivor);
    ASSERT_EQ(survivor->getBatchNode(), batch);

    // The batch node's only owner is the pool: it goes, the sprite stays.
    PoolManager::getInstance()->getCurrentPool()->clear();

    EXPECT_EQ(survivor->getParent(), nullptr);
    EXPECT_EQ(survivor->getBatchNode(), nullptr);
    EXPECT_EQ(survivor->getTextureAtlas(), nullptr);
    EXPECT_EQ(survivor->getRenderMode(), Sprite::RenderMode::QUAD);
    // These calls would write into the destroyed batch node's atlas if the sprite still pointed to
    // it. The test asks only that they run to their end.
    survivor->setPosition(3.0f, 4.0f);
    survivor->setColor(Color3B(1, 2, 3));
    survivor->updateTransform();
    survivor->release();
}

// --- quads outside the tree ---------------------------------------------------

TEST_F(SpriteBatchNodeTest, InsertQuadFromSpriteShiftsLaterQuadsAndGrows) {
    SpriteBatchNode* batch = makeBatch();
    batch->addChild(makeSprite("a"));
    batch->addChild(makeSprite("b"));
    Sprite* label = makeSprite("label");

    // Inserting at 0 moves a and b to slots 1 and 2, so there are three quads but still two
    // descendants.
    batch->insertQuadFromSprite(label, 0);
    // The pointer is fetched once and used again after the growth below, so the atlas has to grow
    // in place and not be replaced by a new object.
    TextureAtlas* atlas = batch->getTextureAtlas();
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_EQ(label->getBatchNode(), batch);
    EXPECT_EQ(label->getAtlasIndex(), 0);
    EXPECT_EQ(label->getRenderMode(), Sprite::RenderMode::QUAD_BATCHNODE);
    EXPECT_EQ(batch->getDescendants().size(), 2u);
    const uint8_t labelShade = atlas->getQuads()[0].bl.colors.r;
    EXPECT_EQ(labelShade, label->getDisplayedColor().r);
    EXPECT_NE(atlas->getQuads()[1].bl.colors.r, labelShade);

    // An index beyond the capacity grows the atlas until it fits.
    Sprite* far = makeSprite("far");
    batch->insertQuadFromSprite(far, 50);
    // One growth step is not enough for index 50: 29 becomes 40, then 54, which is the first
    // capacity above 50.
    EXPECT_EQ(atlas->getCapacity(), 54);
    EXPECT_EQ(far->getAtlasIndex(), 50);
}

// --- drawing ------------------------------------------------------------------

TEST_F(SpriteBatchNodeTest, EmptyBatchQueuesNothing) {
    root->addChild(makeBatch());
    // The count is reset so that it covers only the frame that follows.
    renderer->resetDrawStats();
    frame();
    EXPECT_EQ(renderer->getDrawCalls(), 0u);
}

TEST_F(SpriteBatchNodeTest, DrawsAllSpritesWithOneCallInAtlasOrder) {
    SpriteBatchNode* batch = makeBatch();
    root->addChild(batch);
    // Two 32 x 32 squares overlapping over x 24..40.
    Sprite* red = Sprite::createWithTexture(texture);
    red->setColor(Color3B(255, 0, 0));
    // The texture is 2 x 2, so a scale of 16 gives a square of 32. Centred at x 24, red covers
    // 8..40, and green, centred at 40, covers 24..56; both cover y 16..48.
    red->setScale(16.0f);
    red->setPosition(24.0f, 32.0f);
    Sprite* green = Sprite::createWithTexture(texture);
    green->setColor(Color3B(0, 255, 0));
    green->setScale(16.0f);
    green->setPosition(40.0f, 32.0f);
    batch->addChild(red);
    batch->addChild(green);
    // Many more sprites, off the target, in the same command.
    for (int i = 0; i < 200; ++i) {
        Sprite* hidden = Sprite::createWithTexture(texture);
        // Off the target these sprites change no pixel, but they take the atlas well past its
        // starting capacity of 29, so the single draw call also has to work with a grown atlas.
        hidden->setPosition(-100.0f, -100.0f);
        batch->addChild(hidden);
    }

    const Color4B kRed(255, 0, 0, 255);
    const Color4B kGreen(0, 255, 0, 255);
    struct Step {
        const char* label;
        std::function<void()> change;
        Color4B overlap;
    };
    // The steps build on each other: red at z 1 covers green at 0, green at 2 then covers red, and
    // green moved to x 56 covers 40..72 and uncovers the pixel at 32.
    const std::vector<Step> steps = {
        {"later sprite on top", [] {}, kGreen},
        {"red raised", [&] { batch->reorderChild(red, 1); }, kRed},
        {"green raised above", [&] { batch->reorderChild(green, 2); }, kGreen},
        {"green moved away", [&] { green->setPosition(56.0f, 32.0f); }, kRed},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.change();
        // Without the clear, pixels of the step before could satisfy the checks of this one.
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->resetDrawStats();
        frame();
        EXPECT_EQ(renderer->getDrawCalls(), 1u);
        // The three points lie in the overlap, in red alone and on the empty background.
        EXPECT_TRUE(pixelIs(32, 32, step.overlap));
        EXPECT_TRUE(pixelIs(12, 32, kRed));
        EXPECT_TRUE(pixelIs(2, 2, Color4B(0, 0, 0, 255)));
    }
}

TEST_F(SpriteBatchNodeTest, NewTextureRefitsTheTextureCoordinatesOfSpritesThatDidNotMove) {
    // A 2 x 2 texture, then a 4 x 4 one: the same 2 x 2 rectangle covers
    // all of the first and the lower-left quarter of the second.
    SpriteBatchNode* batch = makeBatch();
    root->addChild(batch);
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    sprite->setPosition(32.0f, 32.0f);
    batch->addChild(sprite);
    frame();
    // A reference and not a copy, so that the later checks read the quad as it is after the
    // texture change. No sprite is added in between, which could make the atlas grow.
    const V3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[0];
    EXPECT_FLOAT_EQ(quad.tr.texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.v, 1.0f);

    // The rectangle stays 2 texels wide while the texture becomes 4 wide, so u at the right edge
    // goes from 2 / 2 = 1 to 2 / 4 = 0.5, and v at the lower edge changes likewise.
    batch->setTexture(makeTexture(Color4B(0, 0, 255, 255), 4));
    frame();
    EXPECT_FLOAT_EQ(quad.tr.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.v, 0.5f);
    // The right edge stays at the centre 32 plus half the width, 1, because a new texture must not
    // move the sprite.
    EXPECT_FLOAT_EQ(quad.tr.vertices.x, 33.0f);
}

TEST_F(SpriteBatchNodeTest, ChildSpritesArePlacedThroughTheirParents) {
    // A 2 x 2 parent scaled by 4 at (20, 20): its local (0, 0) lands at
    // (16, 16) and each local unit is 4 points. A child at local (1, 1) with
    // the default centre anchor has its 2 x 2 quad from local (0, 0) to
    // (2, 2): (16, 16) to (24, 24) in the batch.
    struct Case {
        const char* label;
        // The child joins after the parent's quad is already in the atlas,
        // while the parent itself does not change.
        bool childJoinsLater;
    };
    const Case cases[] = {{"together", false}, {"child joins a settled parent", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        root->removeAllChildren();
        SpriteBatchNode* batch = makeBatch();
        root->addChild(batch);
        Sprite* parent = Sprite::createWithTexture(texture);
        parent->setScale(4.0f);
        parent->setPosition(20.0f, 20.0f);
        batch->addChild(parent);
        Sprite* child = Sprite::createWithTexture(texture);
        child->setPosition(1.0f, 1.0f);
        // The extra frame settles the parent, so the child cannot count on a change of the parent
        // to get its own place worked out.
        if (c.childJoinsLater) {
            frame();
        }
        parent->addChild(child);
        frame();
        EXPECT_FLOAT_EQ(child->getQuad().bl.vertices.x, 16.0f);
        EXPECT_FLOAT_EQ(child->getQuad().bl.vertices.y, 16.0f);
        EXPECT_FLOAT_EQ(child->getQuad().tr.vertices.x, 24.0f);
        EXPECT_FLOAT_EQ(child->getQuad().tr.vertices.y, 24.0f);

        // Moving the parent carries the child; moving the child alone keeps
        // it on the parent's current place.
        parent->setPosition(40.0f, 20.0f);
        frame();
        // With its centre at 40 the parent has its local zero at 40 - 4 = 36, and the child's left
        // edge goes there with it.
        EXPECT_FLOAT_EQ(child->getQuad().bl.vertices.x, 36.0f);
        child->setPosition(2.0f, 1.0f);
        frame();
        // A child centre at local 2 puts its left edge at local 1, so x is 36 + 1 * 4 = 40. The
        // old parent position would give 20 instead.
        EXPECT_FLOAT_EQ(child->getQuad().bl.vertices.x, 40.0f);
        EXPECT_FLOAT_EQ(child->getQuad().bl.vertices.y, 16.0f);
    }
}

TEST_F(SpriteBatchNodeTest, AGivenNodeToParentMatrixPlacesTheSprite) {
    // A 2 x 2 sprite whose matrix is given outright: a move by (30, 10)
    // puts its quad at (30, 10)-(32, 12), whatever its position says.
    SpriteBatchNode* batch = makeBatch();
    root->addChild(batch);
    Sprite* sprite = Sprite::createWithTexture(texture);
    // This position alone would put the lower-left corner at (4, 4), so the checks below can tell
    // which of the two placed the sprite.
    sprite->setPosition(5.0f, 5.0f);
    batch->addChild(sprite);
    Mat4 given;
    Mat4::createTranslation(30.0f, 10.0f, 0.0f, &given);
    sprite->setNodeToParentTransform(given);
    frame();
    const V3F_C4B_T2F_Quad& inAtlas = batch->getTextureAtlas()->getQuads()[sprite->getAtlasIndex()];
    // The matrix replaces the anchor offset as well: local (0, 0) lands exactly at 30, whereas a
    // position of 30 with the centred anchor would give 29.
    EXPECT_FLOAT_EQ(inAtlas.bl.vertices.x, 30.0f);
    EXPECT_FLOAT_EQ(inAtlas.bl.vertices.y, 10.0f);
    EXPECT_FLOAT_EQ(inAtlas.tr.vertices.x, 32.0f);
    EXPECT_FLOAT_EQ(inAtlas.tr.vertices.y, 12.0f);

    // A move afterwards places it by its position again: (9, 4)-(11, 6).
    sprite->setPosition(10.0f, 5.0f);
    frame();
    EXPECT_FLOAT_EQ(inAtlas.bl.vertices.x, 9.0f);
    EXPECT_FLOAT_EQ(inAtlas.bl.vertices.y, 4.0f);
}

TEST_F(SpriteBatchNodeTest, MovedSpritesQuadAgreesWithItsAtlasQuadAfterLaterChanges) {
    // Two 2 x 2 sprites; "moving" goes from (11, 11) to (31, 21) and settles
    // there for a frame before the change, so its latest vertices were last
    // written by a move alone.
    struct Case {
        const char* label;
        std::function<void(Sprite* moving, Sprite* other)> change;
        // Expected afterwards: the moving sprite's lower-left corner and red
        // channel, in its own quad and in its atlas quad, and whether it is
        // still batched.
        float x, y;
        uint8_t red;
        bool batched;
        float u; // the upper-right texture coordinate
    };
    // A 2 x 2 sprite centred at (31, 21) has its lower-left corner at (30, 20), which most cases
    // expect. With a width of 1 the corner moves to 31 - 0.5 = 30.5 and u drops to 1 / 2. A hidden
    // sprite keeps its slot, but its corner is written as (0, 0).
    const Case cases[] = {
        {"nothing", [](Sprite*, Sprite*) {}, 30.0f, 20.0f, 10, true, 1.0f},
        {"a new colour", [](Sprite* s, Sprite*) { s->setColor(Color3B(99, 0, 0)); }, 30.0f, 20.0f, 99, true,
         1.0f},
        // Half as wide: the centre stays at x = 31.
        {"a new rectangle", [](Sprite* s, Sprite*) { s->setTextureRect(Rect(0, 0, 1, 2)); }, 30.5f, 20.0f, 10,
         true, 0.5f},
        {"drawn above the other", [](Sprite* s, Sprite*) { s->setLocalZOrder(5); }, 30.0f, 20.0f, 10, true,
         1.0f},
        {"the other one removed", [](Sprite*, Sprite* o) { o->removeFromParent(); }, 30.0f, 20.0f, 10, true,
         1.0f},
        {"hidden", [](Sprite* s, Sprite*) { s->setVisible(false); }, 0.0f, 0.0f, 10, true, 1.0f},
        // Out of the batch the quad is in the sprite's own space again.
        {"taken out", [](Sprite* s, Sprite*) { s->removeFromParent(); }, 0.0f, 0.0f, 10, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        root->removeAllChildren();
        SpriteBatchNode* batch = makeBatch();
        root->addChild(batch);
        Sprite* moving = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
        moving->setColor(Color3B(10, 0, 0));
        moving->setPosition(11.0f, 11.0f);
        batch->addChild(moving);
        Sprite* other = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
        other->setColor(Color3B(20, 0, 0));
        other->setPosition(51.0f, 51.0f);
        batch->addChild(other);
        frame();
        moving->setPosition(31.0f, 21.0f);
        frame();
        frame();

        // The last case takes the sprite from its parent, and its quad is still read after that.
        moving->retain();
        c.change(moving, other);
        frame();

        const V3F_C4B_T2F_Quad& own = moving->getQuad();
        EXPECT_FLOAT_EQ(own.bl.vertices.x, c.x);
        EXPECT_FLOAT_EQ(own.bl.vertices.y, c.y);
        EXPECT_EQ(own.bl.colors.r, c.red);
        EXPECT_FLOAT_EQ(own.tr.texCoords.u, c.u);
        EXPECT_EQ(moving->getBatchNode() == batch, c.batched);
        if (c.batched) {
            // The index is read again after the change, because raising the sprite to z 5 moves
            // its quad from slot 0 to slot 1.
            const ssize_t index = moving->getAtlasIndex();
            // These stop the test before a bad index is used to read the atlas.
            ASSERT_GE(index, 0);
            ASSERT_LT(index, batch->getTextureAtlas()->getTotalQuads());
            const V3F_C4B_T2F_Quad& inAtlas = batch->getTextureAtlas()->getQuads()[index];
            EXPECT_FLOAT_EQ(inAtlas.bl.vertices.x, c.x);
            EXPECT_FLOAT_EQ(inAtlas.bl.vertices.y, c.y);
            EXPECT_EQ(inAtlas.bl.colors.r, c.red);
            EXPECT_FLOAT_EQ(inAtlas.tr.texCoords.u, c.u);
        }
        // One case removes the other sprite, which then has no atlas quad to check.
        if (other->getBatchNode() == batch) {
            const V3F_C4B_T2F_Quad& otherQuad = batch->getTextureAtlas()->getQuads()[other->getAtlasIndex()];
            // A change to one sprite must not spill into its neighbour's quad, whose corner stays
            // at 51 - 1 = 50.
            EXPECT_FLOAT_EQ(otherQuad.bl.vertices.x, 50.0f);
            EXPECT_EQ(otherQuad.bl.colors.r, 20);
        }
        moving->release();
    }
}

TEST_F(SpriteBatchNodeTest, InvisibleBatchDrawsNothing) {
    SpriteBatchNode* batch = makeBatch();
    root->addChild(batch);
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setScale(16.0f);
    // The sprite would cover 16..48 both ways, so black at (32, 32) shows that hiding the batch
    // node hides its sprites too.
    sprite->setPosition(32.0f, 32.0f);
    batch->addChild(sprite);
    batch->setVisible(false);
    renderer->resetDrawStats();
    frame();
    EXPECT_EQ(renderer->getDrawCalls(), 0u);
    EXPECT_TRUE(pixelIs(32, 32, Color4B(0, 0, 0, 255)));
}

TEST_F(SpriteBatchNodeTest, Description) {
    SpriteBatchNode* batch = makeBatch();
    batch->setTag(3);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = 3>");
}

} // namespace
} // namespace engine
