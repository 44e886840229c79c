#pragma once

// The editor's pixel tests: a node-render fixture whose resource folder is a
// scratch tree, drawing a node tree into the 64 x 64 target and reading it
// back.

#include "engine/editor/SceneLoader.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/platform/FileUtils.h"

#include "tests/engine/platform/FileTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <GLES2/gl2.h>

#include <string>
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
    // The node a project file of one element under a plain root gives once
    // converted into a scene file (written as res/widget.esb) and loaded.
    engine::Node* loaded(const std::string& element) {
        const std::vector<uint8_t> bytes = SceneXmlSerializer::convertDocument(
            "<GameFile><Content><Content><ObjectData Name=\"root\" ctype=\"NodeObjectData\"><Children>" +
            element + "</Children></ObjectData></Content></Content></GameFile>");
        EXPECT_FALSE(bytes.empty());
        tree.writeFile("res/widget.esb", std::string(bytes.begin(), bytes.end()));
        engine::Node* root = engine::SceneLoader::createNodeFromEsbFile("widget.esb");
        EXPECT_NE(root, nullptr);
        return root;
    }
    testsupport::ScratchTree tree;
};

} // namespace testing_editor
} // namespace editor
