/*
 * Checks the helper that collects nodes by name pattern and the two that build a sprite from
 * base64 text holding an image. The search runs on a small fixed tree and is compared both with a
 * written list and with the node's own walk. The sprite tests run on the render fixture and make
 * their input in memory, from raw pixels through PNG to base64, so they need no image files. They
 * follow the texture from the decoded text to its owner, which is either the texture cache or the
 * sprite alone.
 */
#include "engine/scene/SceneUtils.h"

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Base64.h"
#include "engine/shell/linux/PngWriter.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// --- findChildren ------------------------------------------------------------------------------

class FindChildrenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // root
        //   enemy (1), hero, enemy (2)
        //   hero: enemy (3), shield
        root = Node::create();
        // The root has no parent, so this reference keeps it alive until TearDown; the other nodes
        // are held by their parents.
        root->retain();
        // The tags 1 to 3 tell apart the nodes that share the name enemy.
        addNamed(root, "enemy", 1);
        Node* hero = addNamed(root, "hero", 0);
        addNamed(root, "enemy", 2);
        addNamed(hero, "enemy", 3);
        addNamed(hero, "shield", 0);
    }

    void TearDown() override {
        // The tree is given up before the director is purged. The pool is cleared again after the
        // purge, so that objects autoreleased during it do not linger into the next test.
        root->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static Node* addNamed(Node* parent, const std::string& name, int tag) {
        Node* node = Node::create();
        node->setName(name);
        node->setTag(tag);
        parent->addChild(node);
        return node;
    }

    // "name:tag" of each node.
    static std::vector<std::string> describe(const std::vector<Node*>& nodes) {
        std::vector<std::string> out;
        for (Node* node : nodes) {
            out.push_back(node->getName() + ":" + std::to_string(node->getTag()));
        }
        return out;
    }

    Node* root = nullptr;
};

TEST_F(FindChildrenTest, CollectsEveryVisitedNodeInVisitingOrder) {
    struct Case {
        const char* pattern;
        std::vector<std::string> found;
    };
    // A plain pattern looks only at the root's own children, a slash steps down into the children
    // of a match, and a leading // searches each level. The parts are regular expressions: [eh].*
    // takes both enemy and hero.
    const Case cases[] = {
        {"enemy", {"enemy:1", "enemy:2"}},
        // Each level's children before those of the next.
        {"//enemy", {"enemy:1", "enemy:2", "enemy:3"}},
        {"hero/.*", {"enemy:3", "shield:0"}},
        {"[eh].*", {"enemy:1", "hero:0", "enemy:2"}},
        {"nobody", {}},
        {"//nobody", {}},
    };
    for (const Case& c : cases) {
        const std::vector<Node*> found = utils::findChildren(*root, c.pattern);
        EXPECT_EQ(describe(found), c.found) << c.pattern;

        // The same nodes as the walk itself hands out, in its order.
        std::vector<Node*> walked;
        root->enumerateChildren(c.pattern, [&walked](Node* node) {
            walked.push_back(node);
            // False lets the walk go on to the next match.
            return false;
        });
        // This compares pointers, which is stricter than the text above: a different node with the
        // same name and tag would not pass.
        EXPECT_EQ(found, walked) << c.pattern;
    }
}

// --- sprites from base64 ---------------------------------------------------------------------

// Base64 of a PNG of a 3 x 2 image in one colour.
std::string pngBase64(const Color4B& color) {
    std::vector<uint8_t> rgba;
    // Six pixels of four bytes each make 24 bytes of input.
    for (int i = 0; i < 3 * 2; ++i) {
        rgba.insert(rgba.end(), {color.r, color.g, color.b, color.a});
    }
    std::vector<uint8_t> png;
    EXPECT_TRUE(encodePNG(rgba.data(), rgba.size(), 3, 2, png));
    // Base64 writes four characters for each started group of three bytes, and the + 2 rounds up:
    // 70 bytes give 72 / 3 = 24 groups and 96 characters. The one extra character leaves room for
    // a terminator and is cut off again below.
    std::string text((png.size() + 2) / 3 * 4 + 1, '\0');
    base64Encode(png.data(), static_cast<unsigned int>(png.size()), &text[0]);
    text.resize(text.size() - 1);
    return text;
}

// Texts that do not decode to an image.
const char* const kNotImages[] = {
    "",                 // nothing at all
    "!!!! ....",        // nothing of the alphabet
    "QUJD\nR",          // a group ended after one character
    "aGVsbG8gd29ybGQ=", // "hello world"
};

using SpriteFromBase64Test = rendertest::GLRenderFixture;

TEST_F(SpriteFromBase64Test, CachedSpriteDecodesOncePerKey) {
    TextureCache* cache = director->getTextureCache();
    Sprite* first = utils::createSpriteFromBase64Cached(pngBase64(Color4B::RED).c_str(), "red-key");
    ASSERT_NE(first, nullptr);
    Texture2D* texture = first->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(cache->getTextureForKey("red-key"), texture);

    // The key is found before the text is looked at: another image, or no
    // image at all, gives the cached texture.
    for (const std::string& text : {pngBase64(Color4B::BLUE), std::string("aGVsbG8gd29ybGQ=")}) {
        Sprite* again = utils::createSpriteFromBase64Cached(text.c_str(), "red-key");
        ASSERT_NE(again, nullptr);
        // Each call makes a new sprite; only the texture is shared.
        EXPECT_NE(again, first);
        EXPECT_EQ(again->getTexture(), texture);
    }
}

TEST_F(SpriteFromBase64Test, UncachedSpriteOwnsAnAliasedTexture) {
    // The listing is taken before the call, so an equal one afterwards shows that the cache gained
    // no entry.
    const std::string before = director->getTextureCache()->getCachedTextureInfo();
    Sprite* sprite = utils::createSpriteFromBase64(pngBase64(Color4B::GREEN).c_str());
    ASSERT_NE(sprite, nullptr);
    Texture2D* texture = sprite->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_FALSE(texture->isAntialiasEnabled());
    GLint magFilter = 0;
    // The query reads whichever texture is bound, so the sprite's texture has to be bound first.
    // It confirms that the setting reached GL and not just the texture object's own flag.
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(magFilter, GL_NEAREST);
    // Only the sprite holds the texture, and the cache never saw it.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(director->getTextureCache()->getCachedTextureInfo(), before);
}

TEST_F(SpriteFromBase64Test, TextsThatAreNoImageGiveNoSprite) {
    TextureCache* cache = director->getTextureCache();
    int n = 0;
    for (const char* text : kNotImages) {
        // Each text gets a key of its own, so a result left under an earlier key cannot answer for
        // this one.
        const std::string key = "bad-" + std::to_string(n++);
        EXPECT_EQ(utils::createSpriteFromBase64(text), nullptr) << text;
        EXPECT_EQ(utils::createSpriteFromBase64Cached(text, key.c_str()), nullptr) << text;
        // A failed decode must leave no entry, because later calls would find the key before
        // looking at their text.
        EXPECT_EQ(cache->getTextureForKey(key), nullptr) << text;
    }
    EXPECT_EQ(utils::createSpriteFromBase64(nullptr), nullptr);
    EXPECT_EQ(utils::createSpriteFromBase64Cached(nullptr, "null-text"), nullptr);
    // The image is valid here, so it is the null key alone that gets the call refused.
    EXPECT_EQ(utils::createSpriteFromBase64Cached(pngBase64(Color4B::RED).c_str(), nullptr), nullptr);
}

} // namespace
} // namespace engine
