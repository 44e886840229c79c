#pragma once

// Skeleton nodes on the off-screen context: the fixture's files written to
// a folder of the test's own, its page drawn in known colours, a renderer
// whose queue the tests read back, and the end of a frame.

#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/runtime/Skeleton.h"
#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/shell/linux/PngWriter.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TrianglesCommand.h"
#include "tests/engine/skeleton/SkeletonFixtures.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <ftw.h>
#include <unistd.h>

namespace skeletontest {

// Colours of the fixture page: the body's left half red and right half
// yellow, the cloth's left half blue and right half green; the rest clear.
const engine::Color4B kRed(255, 0, 0, 255);
const engine::Color4B kYellow(255, 255, 0, 255);
const engine::Color4B kBlue(0, 0, 255, 255);
const engine::Color4B kGreen(0, 255, 0, 255);

inline std::vector<uint8_t> fixturePage() {
    std::vector<uint8_t> rgba(64 * 32 * 4, 0);
    auto paint = [&](int x0, int y0, int x1, int y1, const engine::Color4B& c) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                uint8_t* p = &rgba[static_cast<size_t>((y * 64 + x) * 4)];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
    };
    paint(0, 0, 10, 10, kRed);
    paint(10, 0, 20, 10, kYellow);
    paint(32, 0, 40, 16, kBlue);
    paint(40, 0, 48, 16, kGreen);
    return rgba;
}

// Every command a renderer has queued, in queue order.
class QueueRenderer : public engine::Renderer {
public:
    std::vector<engine::RenderCommand*> commands() const {
        std::vector<engine::RenderCommand*> all;
        for (int bucket = 0; bucket < engine::RenderQueue::BucketCount; ++bucket) {
            const auto& queue = _renderGroups[0].getSubQueue(static_cast<engine::RenderQueue::Bucket>(bucket));
            all.insert(all.end(), queue.begin(), queue.end());
        }
        return all;
    }
    std::vector<engine::TrianglesCommand*> triangleCommands() const {
        std::vector<engine::TrianglesCommand*> found;
        for (engine::RenderCommand* command : commands()) {
            if (command->getType() == engine::RenderCommand::Type::TRIANGLES_COMMAND) {
                found.push_back(static_cast<engine::TrianglesCommand*>(command));
            }
        }
        return found;
    }
};

class SkeletonNodeFixture : public engine::rendertest::GLRenderFixture {
protected:
    void SetUp() override {
        engine::rendertest::GLRenderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        usePixelProjection();
        // A director without a view keeps its events off; the batches follow its frames.
        director->getEventDispatcher()->setEnabled(true);
        std::string pattern = ::testing::TempDir() + "skeleton-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        folder = pattern + "/";
        const std::vector<uint8_t> page = fixturePage();
        ASSERT_TRUE(engine::writePNG(folder + "fixture.png", page.data(), page.size(), 64, 32));
        queue = new QueueRenderer();
    }

    void TearDown() override {
        delete queue;
        queue = nullptr;
        endFrame();
        engine::rendertest::GLRenderFixture::TearDown();
        if (!folder.empty()) {
            nftw(folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); },
                 8, FTW_DEPTH | FTW_PHYS);
        }
    }

    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(folder + name, std::ios::binary) << text;
        return folder + name;
    }

    // A node read from the given texts, in the running scene's place:
    // posed, not yet updated.
    skeleton::SkeletonAnimation* makeNode(const std::string& json = fixtureJson(),
                                          const std::string& atlas = fixtureAtlas(), float scale = 1.0f) {
        const std::string jsonPath = write("node" + std::to_string(++_files) + ".json", json);
        const std::string atlasPath = write("node" + std::to_string(_files) + ".atlas", atlas);
        skeleton::SkeletonAnimation* node = skeleton::SkeletonAnimation::createWithJsonFile(jsonPath, atlasPath, scale);
        if (node) {
            node->updateWorldTransform();
        }
        return node;
    }

    // Draws the node into the test's own renderer (read back with queue).
    void queueDraw(engine::Node* node, const engine::Mat4& transform = engine::Mat4::IDENTITY) {
        node->draw(queue, transform, 0);
    }

    // Visits and renders the node through the director's renderer, then ends the frame.
    void render(engine::Node* node) {
        node->visit(renderer, engine::Mat4::IDENTITY, 0);
        renderer->render();
        endFrame();
    }

    // What the director does after a frame is drawn: the batches take their memory back.
    void endFrame() {
        if (queue) {
            queue->clean();
        }
        if (engine::Director* d = engine::Director::getInstanceIfExists()) {
            d->getEventDispatcher()->dispatchCustomEvent(engine::Director::EVENT_AFTER_DRAW);
        }
    }

    std::string folder;
    QueueRenderer* queue = nullptr;

private:
    int _files = 0;
};

} // namespace skeletontest
