// The engine's attachment loader and hooks: ready-made vertices for regions
// and meshes, page textures through the texture cache, filters and wraps.

#include "engine/skeleton/AttachmentLoader.h"
#include "engine/skeleton/AttachmentVertices.h"
#include "engine/skeleton/runtime/Atlas.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "tests/engine/skeleton/SkeletonNodeTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace skeletontest {
namespace {

using skeleton::AttachmentVertices;
using skeleton::SkeletonAnimation;

// Looks the slot up by name in the skeleton's data, then uses that index on the node's own slots
// to reach the attachment set there now. The slot must exist and hold a region or a mesh, because
// whatever is not a region is cast to a mesh.
AttachmentVertices* verticesOf(SkeletonAnimation* node, const char* slotName) {
    const int index = skSkeletonData_findSlotIndex(node->getSkeleton()->data, slotName);
    skAttachment* attachment = node->getSkeleton()->slots[static_cast<size_t>(index)]->attachment;
    if (attachment->type == SK_ATTACHMENT_REGION) {
        return node->getAttachmentVertices(static_cast<skRegionAttachment*>(attachment));
    }
    return node->getAttachmentVertices(static_cast<skMeshAttachment*>(attachment));
}

using AttachmentLoaderTest = SkeletonNodeFixture;

TEST_F(AttachmentLoaderTest, VerticesCarryTextureCoordinatesInCornerOrderAndNothingElse) {
    struct Case {
        const char* what;
        std::string atlas;
        const char* slot;
        std::vector<float> uvs; // bottom-left, bottom-right, top-right, top-left for regions
    };
    // Coordinates are pixels divided by the 64 x 32 page, with v growing downwards from the top.
    // The body region is 20 x 10 pixels at the origin, so its right edge is 20 / 64 = 0.3125 and
    // its bottom 10 / 32 = 0.3125. Turned, it covers 10 x 20 pixels, which gives 10 / 64 = 0.15625
    // and 20 / 32 = 0.625.
    const Case cases[] = {
        {"region", fixtureAtlas(), "body", {0, 0.3125f, 0.3125f, 0.3125f, 0.3125f, 0, 0, 0}},
        // Turned, the region occupies 10 x 20 pixels: its left edge runs along the page area's top.
        {"turned region",
         replaced(fixtureAtlas(), "region body\n  at 0 0\n  size 20 10\n",
                  "region body\n  at 0 0\n  size 20 10\n  rotated\n"),
         "body", {0, 0, 0, 0.625f, 0.15625f, 0.625f, 0.15625f, 0}},
        {"mesh", fixtureAtlas(), "cloth", {0.5f, 0.5f, 0.75f, 0.5f, 0.75f, 0, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkeletonAnimation* node = makeNode(fixtureJson(), c.atlas);
        ASSERT_NE(node, nullptr);
        const AttachmentVertices* vertices = verticesOf(node, c.slot);
        ASSERT_NE(vertices, nullptr);
        ASSERT_EQ(vertices->_triangles->vertCount, 4);
        // Four corners make two triangles of three indices each.
        EXPECT_EQ(vertices->_triangles->indexCount, 6);
        std::vector<float> uvs;
        for (int i = 0; i < 4; ++i) {
            const engine::V3F_C4B_T2F& vertex = vertices->_triangles->verts[i];
            uvs.push_back(vertex.texCoords.u);
            uvs.push_back(vertex.texCoords.v);
            EXPECT_EQ(vertex.vertices, engine::Vec3(0, 0, 0));
            EXPECT_EQ(vertex.colors, engine::Color4B(0, 0, 0, 0));
        }
        // Exact comparison works here because the expected fractions, such as 5/16 and 5/32, have
        // power-of-two denominators and are held exactly in a float.
        EXPECT_EQ(uvs, c.uvs);
    }
}

TEST_F(AttachmentLoaderTest, TwoNodesOfOneAtlasShareOneTextureButNothingElse) {
    const std::string json = write("shared.json", fixtureJson());
    const std::string atlas = write("shared.atlas", fixtureAtlas());
    SkeletonAnimation* first = SkeletonAnimation::createWithJsonFile(json, atlas);
    SkeletonAnimation* second = SkeletonAnimation::createWithJsonFile(json, atlas);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    AttachmentVertices* a = verticesOf(first, "body");
    AttachmentVertices* b = verticesOf(second, "body");
    EXPECT_NE(a, b);
    EXPECT_NE(first->getSkeleton()->data, second->getSkeleton()->data);
    ASSERT_EQ(a->_texture, b->_texture);
    engine::Texture2D* texture = a->_texture;
    // The cache key is the page's full path: the atlas's folder followed by the page name inside
    // the atlas. Both nodes load the same atlas file, so they arrive at the same key.
    EXPECT_EQ(texture, director->getTextureCache()->getTextureForKey(folder + "fixture.png"));
    // The cache's reference and one for each atlas page.
    EXPECT_EQ(texture->getReferenceCount(), 3u);
    // The extra reference carries the second node over the clearing of the pool. The first node is
    // held by the pool alone, so it dies there and its page gives up the texture: 3 becomes 2.
    // Releasing the second node leaves only the cache's reference, which keeps the texture pointer
    // valid for the last check. The node and vertex pointers must not be used after that.
    second->retain();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    second->release();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
}

TEST_F(AttachmentLoaderTest, PageCodesGiveFiltersAndWraps) {
    struct FilterCase {
        int code;
        GLenum filter;
    };
    // Codes 3 to 7 are the mipmap filters, with 3 and 7 giving the same one. Code 0 and the codes
    // tried above 7 fall back to GL_LINEAR.
    const FilterCase filters[] = {
        {0, GL_LINEAR},
        {1, GL_NEAREST},
        {2, GL_LINEAR},
        {3, GL_LINEAR_MIPMAP_LINEAR},
        {4, GL_NEAREST_MIPMAP_NEAREST},
        {5, GL_LINEAR_MIPMAP_NEAREST},
        {6, GL_NEAREST_MIPMAP_LINEAR},
        {7, GL_LINEAR_MIPMAP_LINEAR},
        {8, GL_LINEAR},
        {255, GL_LINEAR},
    };
    for (const FilterCase& c : filters) {
        EXPECT_EQ(skeleton::filterForPageCode(c.code), c.filter) << "code " << c.code;
    }
    // Only code 1 clamps; the others tried here repeat.
    const std::pair<int, GLenum> wraps[] = {{0, GL_REPEAT}, {1, GL_CLAMP_TO_EDGE}, {2, GL_REPEAT}, {3, GL_REPEAT}};
    for (const auto& wrap : wraps) {
        EXPECT_EQ(skeleton::wrapForPageCode(wrap.first), wrap.second) << "code " << wrap.first;
    }

    struct ParamsCase {
        int minFilter, magFilter, uWrap, vWrap;
        bool hasMipmaps;
        engine::Texture2D::TexParams expected;
    };
    // GL has no mipmap filters for magnification, so a magnify code of 4 becomes GL_NEAREST even
    // when the texture has mipmaps. Where a mipmap filter is reduced, the part that applies within
    // one level is kept: code 6 becomes GL_NEAREST and code 5 GL_LINEAR.
    const ParamsCase params[] = {
        {1, 2, 1, 2, false, {GL_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT}},
        {3, 4, 2, 1, true, {GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, GL_REPEAT, GL_CLAMP_TO_EDGE}},
        // Without mipmaps a mipmap filter samples its one level.
        {3, 7, 1, 1, false, {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}},
        {6, 5, 1, 1, false, {GL_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}},
    };
    for (const ParamsCase& c : params) {
        skAtlasPage page;
        page.minFilter = c.minFilter;
        page.magFilter = c.magFilter;
        page.uWrap = c.uWrap;
        page.vWrap = c.vWrap;
        const engine::Texture2D::TexParams got = skeleton::texParamsForPage(&page, c.hasMipmaps);
        EXPECT_EQ(got.minFilter, c.expected.minFilter);
        EXPECT_EQ(got.magFilter, c.expected.magFilter);
        EXPECT_EQ(got.wrapS, c.expected.wrapS);
        EXPECT_EQ(got.wrapT, c.expected.wrapT);
    }
}

TEST_F(AttachmentLoaderTest, PageTextureTakesThePagesParametersAndStillDraws) {
    const std::vector<uint8_t> page = fixturePage();
    // A page name of its own gives this texture its own cache key, apart from fixture.png.
    ASSERT_TRUE(engine::writePNG(folder + "mip.png", page.data(), page.size(), 64, 32));
    SkeletonAnimation* node =
        makeNode(fixtureJson(), replaced(replaced(fixtureAtlas(), "fixture.png", "mip.png"), "filter 1 1\n  wrap 1 1",
                                         "filter 4 6\n  wrap 1 2"));
    ASSERT_NE(node, nullptr);
    engine::Texture2D* texture = verticesOf(node, "body")->_texture;
    ASSERT_NE(texture, nullptr);
    // glGetTexParameteriv reads from the bound texture, so the page's must be bound first. Binding
    // through the state cache keeps its record in step with GL.
    engine::GLStateCache::bindTexture2D(texture->getName());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    // The page asks for code 4, a mipmap filter, and gets the plain GL_NEAREST. In OpenGL ES 2.0 a
    // texture with a mipmap filter but no full set of levels is incomplete and samples as black,
    // so keeping the code as written could lose the picture.
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    // Plain OpenGL ES 2.0 allows GL_REPEAT only for textures whose sides are powers of two, which
    // 64 x 32 meets.
    EXPECT_EQ(value, GL_REPEAT);

    // With these two attachments removed, neither can cover the pixel read below.
    node->setAttachment("window", nullptr);
    node->setAttachment("cloth", nullptr);
    node->setPosition(32.0f, 32.0f);
    render(node);
    EXPECT_TRUE(engine::rendertest::pixelIs(25, 30, kRed));
}

TEST_F(AttachmentLoaderTest, FilesAreReadWhole) {
    // This test makes no node, so it installs the hooks itself before it calls sk_readFile.
    skeleton::installEngineHooks();
    const std::string path = write("ten.txt", "0123456789");
    const std::string empty = write("empty.txt", "");
    struct Case {
        std::string path;
        size_t limit;
        bool read;
    };
    // The limit is inclusive: ten bytes are read within 10, but within 9 the file is refused and
    // not cut short. An empty file gives null, just as an absent one does.
    const Case cases[] = {
        {path, 10, true},
        {path, 9, false},
        {empty, 10, false},
        {folder + "absent.txt", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " within " + std::to_string(c.limit));
        // A marker value that no case here could give as a length, so the check below can tell
        // that a refused read left it untouched.
        size_t length = 12345;
        char* data = sk_readFile(c.path.c_str(), c.limit, &length);
        EXPECT_EQ(data != nullptr, c.read);
        if (data) {
            // Built from the reported length, so the check doesn't depend on a terminator after
            // the data.
            EXPECT_EQ(std::string(data, length), "0123456789");
        } else {
            EXPECT_EQ(length, 12345u);
        }
        // The caller owns the buffer. Freeing null does nothing, so refused reads can pass through
        // here as well.
        std::free(data);
    }
}

} // namespace
} // namespace skeletontest
