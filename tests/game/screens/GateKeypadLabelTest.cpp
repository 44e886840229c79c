// The parental gate's keypad with the bundle's face: every key's label,
// empty, is set in the gate's face at the slots' size, so that none falls
// back to the system face (with a complaint in the log for each key).

#include "engine/text/Label.h"
#include "engine/text/TTFConfig.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/base/ServerSettings.h"
#include "tests/game/screens/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

class GateKeypadLabelTest : public screentest::ScreenTest {};

TEST_F(GateKeypadLabelTest, EveryKeysEmptyLabelIsSetInTheGatesFaceAtTheSlotsSize) {
    const std::string face = fontDosisRegular()->getCString();
    std::ifstream in(std::string(GAME_BUNDLE_DIR) + "/" + face, std::ios::binary);
    ASSERT_TRUE(in.good()) << face;
    writeResource(face, std::string(std::istreambuf_iterator<char>(in), {}));
    ServerSettings::setParentalGateBuilder(&NumericParentalGateScene::create);
    NumericParentalGateScene* gate = ServerSettings::getInstance()->buildDefaultParentalGate();
    ASSERT_NE(gate, nullptr);
    gate->show(engine::__String::create("parentalGateForDeleteStudent"), [](engine::__String*) {}, []() {},
               []() {});
    director->getRunningScene()->addChild(gate, ZorvantaLayerBase::kParentalGateZ);
    frames(2);
    for (int key : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, static_cast<int>(NumericParentalGateScene::kDeleteKey)}) {
        SCOPED_TRACE(key);
        IconWithText* pad = gatetest::keyOf(gate, key);
        ASSERT_NE(pad, nullptr);
        engine::Label* label = pad->getLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), "");
        // Set in the face (a label the face cannot be opened for falls back
        // to the system face at its default size).
        EXPECT_EQ(label->getTTFConfig().fontSize, static_cast<float>(fontSizeSmall()));
    }
}

} // namespace
