/*
 * Checks that binding a pass sets up GL from the state blocks of the pass, its technique and its
 * material, and that cloning a material copies this hierarchy. The tests build small materials by
 * hand, set values on state blocks, call bind and then read the result back from GL.
 * StateBlock::_defaultState is the engine's shared record of what is currently off its default, so
 * some tests compare it with GL as well. The fixture resets the fixed-function state first,
 * because the expected values are absolute ones.
 */
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/VertexAttribBinding.h"
#include "engine/scene/Node.h"
#include "tests/engine/renderer/MeshTestSupport.h"
#include "tests/engine/renderer/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using programtest::getInteger;
using programtest::isEnabled;
using StateBlock = RenderState::StateBlock;

// The mask starts as GL_FALSE, so a query that GL rejects reads as depth writes being off.
bool depthWriteOn() {
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    return mask == GL_TRUE;
}

// A material built by hand, whose current technique the test chooses.
class ProbeMaterial : public Material {
public:
    static ProbeMaterial* create() {
        auto* material = new ProbeMaterial();
        material->autorelease();
        return material;
    }
    // Sets the pointer without checking that the technique belongs to this material, so add the
    // technique first.
    void makeCurrent(Technique* technique) { _currentTechnique = technique; }
};

class MaterialTest : public programtest::GLDirectorFixture {
protected:
    // A fatal failure or a skip inside the base SetUp only returns from that function, so it has
    // to be tested here before GL is used.
    void SetUp() override {
        GLDirectorFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        programtest::resetFixedFunctionState();
        program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION);
        ASSERT_NE(program, nullptr);
    }

    // A material of one technique of one pass with a program state of its own.
    Material* newMaterial() { return Material::createWithGLProgramState(GLProgramState::create(program)); }
    // Goes through the current technique, so the material must have one.
    static Pass* firstPass(Material* material) { return material->getTechnique()->getPassByIndex(0); }

    GLProgram* program = nullptr;
};

TEST_F(MaterialTest, ABoundPassAppliesTheStatesOfItsWholeHierarchyNearestFirst) {
    Material* material = newMaterial();
    Technique* technique = material->getTechnique();
    Pass* pass = firstPass(material);
    // The depth function is set at two levels, GL_ALWAYS on the material and GL_GREATER on the
    // pass, so that the levels compete. The other states are each set at one level only and must
    // still reach GL.
    material->getStateBlock()->setDepthWrite(true);
    material->getStateBlock()->setDepthFunction(GL_ALWAYS);
    technique->getStateBlock()->setCullFaceSide(GL_FRONT);
    pass->getStateBlock()->setCullFace(true);
    pass->getStateBlock()->setDepthFunction(GL_GREATER);

    ASSERT_TRUE(pass->bind(Mat4::IDENTITY));
    struct Case {
        const char* state;
        GLint got;
        GLint expected;
    };
    // GL is queried while this list is built, after the bind and before the first comparison.
    // Boolean results are stored as 1 or 0.
    for (const Case& c :
         {Case{"culling (pass)", isEnabled(GL_CULL_FACE), 1},
          Case{"depth writes (material)", depthWriteOn(), 1},
          Case{"culled side (technique)", getInteger(GL_CULL_FACE_MODE), GL_FRONT},
          Case{"depth function (pass over material)", getInteger(GL_DEPTH_FUNC), GL_GREATER}}) {
        EXPECT_EQ(c.got, c.expected) << c.state;
    }
    EXPECT_EQ(GLStateCache::getCurrentProgram(), program->getProgram());

    // A pass whose hierarchy sets nothing puts every state back.
    ASSERT_TRUE(firstPass(newMaterial())->bind(Mat4::IDENTITY));
    EXPECT_FALSE(isEnabled(GL_CULL_FACE));
    // Off is the engine's default for depth writes; GL's own initial mask is GL_TRUE.
    EXPECT_FALSE(depthWriteOn());
    EXPECT_EQ(getInteger(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(getInteger(GL_DEPTH_FUNC), GL_LESS);
    // Zero bits mean that the shared record lists no state as changed, in agreement with the GL
    // values just read.
    EXPECT_EQ(StateBlock::_defaultState->getBits(), 0);
}

TEST_F(MaterialTest, UnbindTurnsCullingOffWithOneCall) {
    Pass* pass = firstPass(newMaterial());
    pass->getStateBlock()->setCullFace(true);
    ASSERT_TRUE(pass->bind(Mat4::IDENTITY));
    ASSERT_TRUE(isEnabled(GL_CULL_FACE));

    pass->unbind();
    EXPECT_FALSE(isEnabled(GL_CULL_FACE));
    // The shared record has to follow GL here, since the next unbind decides from it whether a
    // call is needed.
    EXPECT_FALSE(StateBlock::_defaultState->isCullFace());

    // Nothing is off its default now: a second unbind makes no culling call,
    // so culling switched on behind the engine's back stays on.
    glEnable(GL_CULL_FACE);
    pass->unbind();
    EXPECT_TRUE(isEnabled(GL_CULL_FACE));
    // The engine does not know that culling was switched on, so the test must switch it off
    // itself.
    glDisable(GL_CULL_FACE);
}

TEST_F(MaterialTest, AStateTextureIsBoundOnUnitZero) {
    const unsigned char pixel[4] = {1, 2, 3, 4};
    auto* texture = new Texture2D();
    // The data length is 4 because one RGBA8888 pixel takes four bytes.
    ASSERT_TRUE(texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    Pass* pass = firstPass(newMaterial());
    pass->setTexture(texture);
    // Drops the creator's reference. The count goes from 2 to 1, and the raw pointer stays usable
    // below because the pass still holds the texture.
    texture->release();
    EXPECT_EQ(texture->getReferenceCount(), 1u) << "held by the pass";
    ASSERT_TRUE(pass->bind(Mat4::IDENTITY));
    EXPECT_EQ(programtest::boundTexture(GL_TEXTURE0), texture->getName());
}

TEST_F(MaterialTest, APassWithoutAProgramStateDrawsWithItsMaterialsTargetNode) {
    // A null program state still produces a technique with one pass; only the pass's own state is
    // missing.
    Material* material = Material::createWithGLProgramState(nullptr);
    Pass* pass = firstPass(material);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->getGLProgramState(), nullptr);

    ::testing::internal::CaptureStdout();
    // Both binds fail, but the pass reports it only the first time, so the captured output holds a
    // single line.
    EXPECT_FALSE(pass->bind(Mat4::IDENTITY));
    EXPECT_FALSE(pass->bind(Mat4::IDENTITY));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;

    Node* node = Node::create();
    // Differs from the fixture's program, so the check after the bind shows that the program came
    // from the node.
    GLProgram* other = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_TEXTURE);
    node->setGLProgram(other);
    material->setTargetNode(node);
    EXPECT_TRUE(pass->bind(Mat4::IDENTITY));
    EXPECT_EQ(GLStateCache::getCurrentProgram(), other->getProgram());
    material->setTargetNode(nullptr);
}

TEST_F(MaterialTest, ACloneCopiesTheHierarchyAndFindsItsCurrentTechniqueByName) {
    struct Case {
        const char* what;
        const char* firstName;
        const char* secondName;
        int expectedIndex; // of the clone's current technique
    };
    // The current technique of the source is the second one in both rows. With "near" and "far"
    // the lookup for "far" gives index 1; with two techniques called "same" the first match wins,
    // giving index 0.
    for (const Case& c :
         {Case{"distinct names", "near", "far", 1}, Case{"the same name", "same", "same", 0}}) {
        ProbeMaterial* material = ProbeMaterial::create();
        material->setName("source");
        material->setTargetNode(Node::create());
        material->getStateBlock()->setDepthWrite(true);
        Technique* first = Technique::createWithGLProgramState(material, GLProgramState::create(program));
        first->setName(c.firstName);
        material->addTechnique(first);
        Technique* second = Technique::createWithGLProgramState(material, GLProgramState::create(program));
        second->setName(c.secondName);
        material->addTechnique(second);
        material->makeCurrent(second);
        ASSERT_EQ(material->getTechnique(), second) << c.what;
        Pass* pass = second->getPassByIndex(0);
        VertexAttribBinding* binding =
            VertexAttribBinding::create(meshtest::TestMeshPart::createCube(), pass->getGLProgramState());
        pass->setVertexAttribBinding(binding);
        pass->getStateBlock()->setCullFace(true);

        Material* copy = material->clone();
        ASSERT_NE(copy, nullptr) << c.what;
        ASSERT_EQ(copy->getTechniques().size(), 2) << c.what;
        EXPECT_EQ(copy->getTechnique(), copy->getTechniques().at(c.expectedIndex)) << c.what;
        // The name and the target node belong to the source alone and are not carried over, unlike
        // the render states.
        EXPECT_EQ(copy->getName(), "") << c.what;
        EXPECT_EQ(copy->getTargetNode(), nullptr) << c.what;
        EXPECT_TRUE(copy->getStateBlock()->isDepthWrite()) << c.what;
        // The values are equal but the blocks are separate, so a later change to one material
        // leaves the other alone.
        EXPECT_NE(copy->getStateBlock(), material->getStateBlock()) << c.what;

        Technique* copiedSecond = copy->getTechniques().at(1);
        EXPECT_NE(copiedSecond, second) << c.what;
        EXPECT_EQ(copiedSecond->getName(), c.secondName) << c.what;
        // Parent links must lead to the copy, not back into the source's hierarchy.
        EXPECT_EQ(copiedSecond->getParent(), copy) << c.what;
        Pass* copiedPass = copiedSecond->getPassByIndex(0);
        ASSERT_NE(copiedPass, nullptr) << c.what;
        EXPECT_EQ(copiedPass->getParent(), copiedSecond) << c.what;
        EXPECT_TRUE(copiedPass->getStateBlock()->isCullFace()) << c.what;
        // The copied pass gets a program state of its own over the same program, while the vertex
        // attribute binding is shared by pointer.
        EXPECT_NE(copiedPass->getGLProgramState(), pass->getGLProgramState()) << c.what;
        EXPECT_EQ(copiedPass->getGLProgramState()->getGLProgram(), program) << c.what;
        EXPECT_EQ(copiedPass->getVertexAttributeBinding(), binding) << c.what;
    }
}

} // namespace
} // namespace engine
