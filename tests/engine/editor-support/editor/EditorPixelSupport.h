#pragma once

// The editor's pixel tests: a node-render fixture whose resource folder is a
// scratch tree, drawing a node tree into the 64 x 64 target and reading it
// back.

#include "engine/platform/FileUtils.h"

#include "tests/engine/platform/FileTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <GLES2/gl2.h>

#include <vector>

namespace editor {
namespace testing_editor {

class EditorPixelFixture : public engine::rendertest::NodeRenderFixture {
protected:
    void SetUp() override {
        NodeRenderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath(tree.resources());
    }
    void TearDown() override {
        NodeRenderFixture::TearDown();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath("");
    }
    // The target's RGBA pixels, rows from the bottom, after drawing root
    // over opaque black.
    std::vector<uint8_t> frame(engine::Node* root) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        render(root);
        std::vector<uint8_t> pixels(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    testsupport::ScratchTree tree;
};

} // namespace testing_editor
} // namespace editor
