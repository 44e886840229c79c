#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/Node.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The program-state link of a node needs real programs, so a GL context.
using NodeProgramStateTest = rendertest::GLRenderFixture;

TEST_F(NodeProgramStateTest, NodeHoldsOneReferenceToItsStateUntilReplacedOrDestroyed) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    GLProgramState* first = GLProgramState::create(program);
    GLProgramState* second = GLProgramState::create(program);
    Node* node = Node::create();
    first->retain();
    second->retain();
    node->retain();
    // Only the test's own references are left.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(node->getReferenceCount(), 1u);
    const unsigned int base = first->getReferenceCount();
    EXPECT_EQ(node->getGLProgram(), nullptr);
    node->setGLProgramState(first);
    EXPECT_EQ(first->getReferenceCount(), base + 1);
    EXPECT_EQ(first->getNodeBinding(), node);
    EXPECT_EQ(node->getGLProgram(), program);

    // The state already held: nothing changes.
    node->setGLProgramState(first);
    EXPECT_EQ(first->getReferenceCount(), base + 1);

    node->setGLProgramState(second);
    EXPECT_EQ(first->getReferenceCount(), base);
    EXPECT_EQ(second->getReferenceCount(), base + 1);
    EXPECT_EQ(node->getGLProgramState(), second);
    // A state the node let go of no longer points at it.
    EXPECT_EQ(first->getNodeBinding(), nullptr);

    node->release();
    EXPECT_EQ(second->getReferenceCount(), base);
    // Nor does a state whose node died: shared states outlive their nodes.
    EXPECT_EQ(second->getNodeBinding(), nullptr);

    // Null drops the state.
    Node* other = Node::create();
    other->setGLProgramState(first);
    other->setGLProgramState(nullptr);
    EXPECT_EQ(first->getReferenceCount(), base);
    EXPECT_EQ(other->getGLProgram(), nullptr);

    first->release();
    second->release();
}

TEST_F(NodeProgramStateTest, SetProgramTakesTheProgramsSharedStateUnlessAlreadyInUse) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* textured = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    GLProgram* coloured = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    ASSERT_NE(textured, nullptr);
    ASSERT_NE(coloured, nullptr);

    Node* node = Node::create();
    GLProgramState* own = GLProgramState::create(textured);
    node->setGLProgramState(own);

    // Same program: the node keeps its own state object.
    node->setGLProgram(textured);
    EXPECT_EQ(node->getGLProgramState(), own);

    // Another program: the node switches to that program's shared state.
    node->setGLProgram(coloured);
    EXPECT_EQ(node->getGLProgramState(), GLProgramState::getOrCreateWithGLProgram(coloured));
    EXPECT_EQ(node->getGLProgram(), coloured);
    EXPECT_EQ(node->getGLProgramState()->getNodeBinding(), node);
}

} // namespace
} // namespace engine
