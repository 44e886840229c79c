/*
 * Checks how state blocks change GL's blending, culling and depth state, and how they avoid
 * needless calls. A block marks with bits where it departs from the defaults, and the shared
 * _defaultState records what GL is believed to hold. The tests set up blocks, bind or restore
 * them, then compare what GL reports with that record. Several change GL directly, without the
 * record knowing, to show that a call was left out. The fixture first brings GL and the record
 * into agreement, which these checks depend on.
 */
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderState.h"
#include "tests/engine/renderer/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using programtest::getInteger;
using programtest::GLStateFixture;
using programtest::isEnabled;
using StateBlock = RenderState::StateBlock;

// The GL state a block covers, as GL reports it.
struct GLFixedState {
    bool blend;
    GLint blendSrc;
    GLint blendDst;
    bool cullFace;
    GLint cullFaceSide;
    GLint frontFace;
    bool depthTest;
    bool depthWrite;
    GLint depthFunc;

    // Asks GL itself and not the state cache or the record, so the tests can catch either of them
    // being wrong.
    static GLFixedState read() {
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        // The values fill the fields by position, so their order must follow the declarations
        // above. Swapping two of the same type would still compile.
        return {isEnabled(GL_BLEND),      getInteger(GL_BLEND_SRC_RGB),  getInteger(GL_BLEND_DST_RGB),
                isEnabled(GL_CULL_FACE),  getInteger(GL_CULL_FACE_MODE), getInteger(GL_FRONT_FACE),
                isEnabled(GL_DEPTH_TEST), depthMask == GL_TRUE,          getInteger(GL_DEPTH_FUNC)};
    }
};

// Puts GL and the default block into the new-block state.
class RenderStateTest : public GLStateFixture {
protected:
    void SetUp() override {
        GLStateFixture::SetUp();
        // A failed assertion or a skip in the base SetUp returns from that function alone, so it
        // has to be checked here before GL is touched without a context.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        programtest::resetFixedFunctionState();
    }
};

TEST_F(RenderStateTest, NewBlockHasTheDefaultValuesAndNoBits) {
    StateBlock* block = StateBlock::create();
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->isCullFace());
    EXPECT_TRUE(block->isDepthTest());
    EXPECT_FALSE(block->isDepthWrite());
    EXPECT_EQ(block->getDepthFunction(), static_cast<GLenum>(GL_LESS));
    EXPECT_TRUE(block->isBlend());
    EXPECT_EQ(block->getBlendSrc(), static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(block->getBlendDst(), static_cast<GLenum>(GL_ZERO));
    EXPECT_EQ(block->getCullFaceSide(), static_cast<GLenum>(GL_BACK));
    EXPECT_EQ(block->getFrontFace(), static_cast<GLenum>(GL_CCW));
    // Bits stand for differences from the defaults, so a block that holds the defaults has none.
    EXPECT_EQ(block->getBits(), 0);
}

TEST_F(RenderStateTest, EachSetterKeepsItsBitInStepWithTheValue) {
    struct Case {
        const char* what;
        std::function<void(StateBlock*)> change;
        int64_t bits;
    };
    // Setting a value back to its default clears its bit again. The two blend factors share
    // RS_BLEND_FUNC, so it clears when the pair is back at (GL_ONE, GL_ZERO), and restoring the
    // source alone is enough if the destination never changed.
    const std::vector<Case> cases = {
        {"blend off", [](StateBlock* b) { b->setBlend(false); }, StateBlock::RS_BLEND},
        {"blend off then on",
         [](StateBlock* b) {
             b->setBlend(false);
             b->setBlend(true);
         },
         0},
        {"depth write on", [](StateBlock* b) { b->setDepthWrite(true); }, StateBlock::RS_DEPTH_WRITE},
        {"source alpha", [](StateBlock* b) { b->setBlendSrc(GL_SRC_ALPHA); }, StateBlock::RS_BLEND_FUNC},
        {"source back to one while destination is zero",
         [](StateBlock* b) {
             b->setBlendSrc(GL_SRC_ALPHA);
             b->setBlendSrc(GL_ONE);
         },
         0},
        {"destination one", [](StateBlock* b) { b->setBlendDst(GL_ONE); }, StateBlock::RS_BLEND_FUNC},
        {"blend function pair", [](StateBlock* b) { b->setBlendFunc(BlendFunc::ADDITIVE); },
         StateBlock::RS_BLEND_FUNC},
        {"blend function back to off",
         [](StateBlock* b) {
             b->setBlendFunc(BlendFunc::ADDITIVE);
             b->setBlendFunc(BlendFunc::DISABLE);
         },
         0},
        {"cull on", [](StateBlock* b) { b->setCullFace(true); }, StateBlock::RS_CULL_FACE},
        {"depth test off", [](StateBlock* b) { b->setDepthTest(false); }, StateBlock::RS_DEPTH_TEST},
        {"depth function", [](StateBlock* b) { b->setDepthFunction(GL_LEQUAL); }, StateBlock::RS_DEPTH_FUNC},
        {"depth function back",
         [](StateBlock* b) {
             b->setDepthFunction(GL_LEQUAL);
             b->setDepthFunction(GL_LESS);
         },
         0},
        {"cull front", [](StateBlock* b) { b->setCullFaceSide(GL_FRONT); }, StateBlock::RS_CULL_FACE_SIDE},
        {"all of them",
         [](StateBlock* b) {
             // Seven changes, each with a bit of its own, add up to 0x7F.
             b->setBlend(false);
             b->setBlendSrc(GL_SRC_ALPHA);
             b->setCullFace(true);
             b->setDepthTest(false);
             b->setDepthWrite(true);
             b->setDepthFunction(GL_ALWAYS);
             b->setCullFaceSide(GL_FRONT_AND_BACK);
         },
         0x7F},
    };
    for (const Case& c : cases) {
        StateBlock* block = StateBlock::create();
        c.change(block);
        // Compares the whole bit set, so a setter that also raised another state's bit would fail.
        EXPECT_EQ(block->getBits(), c.bits) << c.what;
    }
}

TEST_F(RenderStateTest, BindAppliesTheBlockAndRecordsIt) {
    StateBlock* block = StateBlock::create();
    block->setCullFace(true);
    block->setCullFaceSide(GL_FRONT);
    block->setDepthTest(false);
    block->setDepthWrite(true);
    block->setDepthFunction(GL_LEQUAL);
    block->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    block->bind();

    const GLFixedState gl = GLFixedState::read();
    EXPECT_TRUE(gl.cullFace);
    EXPECT_EQ(gl.cullFaceSide, GL_FRONT);
    EXPECT_FALSE(gl.depthTest);
    EXPECT_TRUE(gl.depthWrite);
    EXPECT_EQ(gl.depthFunc, GL_LEQUAL);
    EXPECT_TRUE(gl.blend);
    EXPECT_EQ(gl.blendSrc, GL_SRC_ALPHA);
    EXPECT_EQ(gl.blendDst, GL_ONE_MINUS_SRC_ALPHA);

    // After a bind the record holds the block's values and bits. Later binds compare against it,
    // so a value missing here would lead to skipped or repeated GL calls.
    StateBlock* recorded = StateBlock::_defaultState;
    EXPECT_EQ(recorded->getBits(), block->getBits());
    EXPECT_TRUE(recorded->isCullFace());
    EXPECT_EQ(recorded->getCullFaceSide(), static_cast<GLenum>(GL_FRONT));
    EXPECT_FALSE(recorded->isDepthTest());
    EXPECT_TRUE(recorded->isDepthWrite());
    EXPECT_EQ(recorded->getDepthFunction(), static_cast<GLenum>(GL_LEQUAL));
    EXPECT_EQ(recorded->getBlendSrc(), static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(recorded->getBlendDst(), static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
}

TEST_F(RenderStateTest, BindingANewBlockRestoresEveryDefault) {
    StateBlock* block = StateBlock::create();
    block->setCullFace(true);
    block->setCullFaceSide(GL_FRONT);
    block->setDepthTest(false);
    block->setDepthWrite(true);
    block->setDepthFunction(GL_GREATER);
    block->setBlendFunc(BlendFunc::ADDITIVE);
    block->bind();

    // A new block has no bits, so binding it returns each state marked in the record to its
    // default.
    StateBlock::create()->bind();
    const GLFixedState gl = GLFixedState::read();
    EXPECT_FALSE(gl.cullFace);
    EXPECT_EQ(gl.cullFaceSide, GL_BACK);
    EXPECT_TRUE(gl.depthTest);
    EXPECT_FALSE(gl.depthWrite);
    EXPECT_EQ(gl.depthFunc, GL_LESS);
    // Restoring the blend function goes through the GL state cache, whose
    // (GL_ONE, GL_ZERO) turns blending off and records that.
    EXPECT_FALSE(gl.blend);
    // ADDITIVE has GL_SRC_ALPHA as its source factor, and GL still holds it from the bind before.
    EXPECT_EQ(gl.blendSrc, GL_SRC_ALPHA) << "blending off makes no glBlendFunc call";
    // Blending is on by default, so having it off now counts as a difference and shows up as a
    // bit.
    EXPECT_EQ(StateBlock::_defaultState->getBits(), StateBlock::RS_BLEND);
    EXPECT_FALSE(StateBlock::_defaultState->isBlend());

    // A block that wants blending on puts it back.
    StateBlock* blendOn = StateBlock::create();
    // The record now carries RS_BLEND and this new block does not, so the bind turns blending back
    // on and the record is free of bits again.
    blendOn->bind();
    EXPECT_TRUE(isEnabled(GL_BLEND));
    EXPECT_EQ(StateBlock::_defaultState->getBits(), 0);
}

TEST_F(RenderStateTest, NewBlockAfterAFullRestoreMakesNoGLCall) {
    // The argument names the states to leave alone; with 0 every recorded difference goes back to
    // its default.
    StateBlock::restore(0);
    ASSERT_EQ(StateBlock::_defaultState->getBits(), 0);
    // Behind the records' back: if binding made any call it would undo these.
    glEnable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    glDisable(GL_BLEND);
    // Neither the block nor the record has a bit set, so there is nothing to restore or apply, and
    // the values forced above must survive.
    StateBlock::create()->bind();
    const GLFixedState gl = GLFixedState::read();
    EXPECT_TRUE(gl.cullFace);
    EXPECT_FALSE(gl.depthTest);
    EXPECT_EQ(gl.depthFunc, GL_NEVER);
    EXPECT_FALSE(gl.blend);
}

TEST_F(RenderStateTest, RestoreLeavesTheOverriddenStatesAlone) {
    StateBlock* block = StateBlock::create();
    block->setCullFace(true);
    block->setDepthWrite(true);
    block->bind();

    // Culling is named in the argument and stays on; depth writing is not named and goes back to
    // off.
    StateBlock::restore(StateBlock::RS_CULL_FACE);
    EXPECT_TRUE(isEnabled(GL_CULL_FACE));
    // Starts as GL_TRUE, the opposite of the expected answer, so a query that wrote nothing would
    // fail the check.
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_FALSE);
    EXPECT_EQ(StateBlock::_defaultState->getBits(), StateBlock::RS_CULL_FACE);
}

TEST_F(RenderStateTest, BindNoRestoreKeepsWhatOtherBlocksSet) {
    StateBlock* culling = StateBlock::create();
    culling->setCullFace(true);
    culling->bind();

    StateBlock* depth = StateBlock::create();
    depth->setDepthTest(false);
    // Applies the block's own states without first undoing those of the block before, so the bits
    // of both add up in the record.
    depth->bindNoRestore();
    EXPECT_TRUE(isEnabled(GL_CULL_FACE));
    EXPECT_FALSE(isEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(StateBlock::_defaultState->getBits(), StateBlock::RS_CULL_FACE | StateBlock::RS_DEPTH_TEST);

    // Culling is in the record but not among this block's bits, so the full bind resets it and
    // keeps the depth test off.
    depth->bind(); // now culling goes back to off
    EXPECT_FALSE(isEnabled(GL_CULL_FACE));
    EXPECT_FALSE(isEnabled(GL_DEPTH_TEST));
}

TEST_F(RenderStateTest, BindSkipsStatesGLAlreadyHas) {
    StateBlock* block = StateBlock::create();
    block->setDepthFunction(GL_LEQUAL);
    block->bind();
    // A direct GL call leaves the record out of date, and a later bind of the same value does not
    // correct it. Code that changes these states itself has to put them back or bring the record
    // in line.
    glDepthFunc(GL_NEVER); // behind the records
    block->bind();
    EXPECT_EQ(getInteger(GL_DEPTH_FUNC), GL_NEVER) << "the record already says GL_LEQUAL";
}

TEST_F(RenderStateTest, CloneIntoCopiesValuesAndBits) {
    StateBlock* source = StateBlock::create();
    source->setBlend(false);
    // Setting the blend function does not turn blending on: the flag set to false just before is
    // still false in the copy.
    source->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    source->setCullFace(true);
    source->setCullFaceSide(GL_FRONT);
    source->setDepthTest(false);
    source->setDepthWrite(true);
    source->setDepthFunction(GL_ALWAYS);

    // The copy starts with the defaults. Apart from the source factor, which is GL_ONE in both,
    // each value checked below differs from its default, so a field that was not copied would
    // show.
    StateBlock* copy = StateBlock::create();
    source->cloneInto(copy);
    EXPECT_EQ(copy->getBits(), source->getBits());
    EXPECT_FALSE(copy->isBlend());
    EXPECT_EQ(copy->getBlendSrc(), static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(copy->getBlendDst(), static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_TRUE(copy->isCullFace());
    EXPECT_EQ(copy->getCullFaceSide(), static_cast<GLenum>(GL_FRONT));
    EXPECT_FALSE(copy->isDepthTest());
    EXPECT_TRUE(copy->isDepthWrite());
    EXPECT_EQ(copy->getDepthFunction(), static_cast<GLenum>(GL_ALWAYS));
}

TEST_F(RenderStateTest, DefaultBlockLivesFromInitializeToFinalize) {
    StateBlock* first = StateBlock::_defaultState;
    ASSERT_NE(first, nullptr);
    // Initialising twice must not replace the block, or the record of what GL holds would be lost.
    RenderState::initialize();
    EXPECT_EQ(StateBlock::_defaultState, first) << "a second initialize keeps the block";
    RenderState::finalize();
    EXPECT_EQ(StateBlock::_defaultState, nullptr);
    StateBlock::restore(0); // nothing to restore against: no effect, no crash
    // Binding, too, must cope with there being no record, as it is after finalize.
    StateBlock::create()->bind();
    // Makes a new record, which starts without bits, and leaves the render state initialised for
    // the fixture's TearDown.
    RenderState::initialize();
    EXPECT_NE(StateBlock::_defaultState, nullptr);
    EXPECT_EQ(StateBlock::_defaultState->getBits(), 0);
}

} // namespace
} // namespace engine
