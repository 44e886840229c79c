// The number check on a small scene of its own, drawn off screen and read
// back: a number past the window's edge, one covered by what is drawn after
// it, one too faint on its plate, two that read as one, one turned on its
// side, each named; and what a child can read passes.

#include "app/playthrough/SightCheck.h"

#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/text/Label.h"
#include "tests/app/playthrough/HeadlessScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sightchecktest {

using namespace engine;
using playthrough::Number;
using playthrough::SightFault;

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class SightCheckTest : public playthroughtest::HeadlessScene {
protected:
    void SetUp() override {
        HeadlessScene::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        panel(Color4B(20, 30, 80, 255), Rect(0, 0, 480, 320));
    }

    Label* number(const std::string& text, const Vec2& at, float size = 24) {
        Label* label = Label::createWithTTF(text, kFont, size);
        EXPECT_NE(label, nullptr);
        label->setPosition(at);
        label->setName("the number " + text);
        scene->addChild(label);
        return label;
    }

    LayerColor* panel(const Color4B& colour, const Rect& area, const std::string& name = "a panel") {
        LayerColor* layer = LayerColor::create(colour, area.size.width, area.size.height);
        layer->setPosition(area.origin);
        layer->setName(name);
        scene->addChild(layer);
        return layer;
    }

    // The check with the nodes' names for what covers a number, and the
    // named layers as dimming ones.
    playthrough::SightCheck check(const std::string& dimming = "") {
        return playthrough::SightCheck(
            director, playthrough::SightRules{[](Node* node) { return node->getName(); },
                                              [dimming](Node* node) { return !dimming.empty() && node->getName() == dimming; }});
    }

    static std::vector<Number> numbers(const std::vector<Label*>& labels) {
        std::vector<Number> found;
        for (Label* label : labels) found.push_back({label, label->getName()});
        return found;
    }

    static std::string texts(const std::vector<SightFault>& faults) {
        std::string lines;
        for (const SightFault& fault : faults) lines += fault.text + "\n";
        return lines;
    }
};

TEST_F(SightCheckTest, ANumberAcrossOrPastTheWindowsEdgeIsToldWithTheEdge) {
    Label* cut = number("12", Vec2(240, 318));
    Label* gone = number("25", Vec2(560, 100));
    Label* whole = number("7", Vec2(240, 160));
    const std::string found = texts(check().placeOf(numbers({cut, gone, whole})));
    EXPECT_NE(found.find("the number 12 reaches "), std::string::npos) << found;
    EXPECT_NE(found.find(" pixels past the window's top edge\n"), std::string::npos) << found;
    EXPECT_NE(found.find("the number 25 lies outside the window, past its right edge\n"), std::string::npos) << found;
    EXPECT_EQ(found.find("the number 7"), std::string::npos) << found;
}

TEST_F(SightCheckTest, ANumberCoveredByWhatIsDrawnAfterItIsNamedWithWhatCoversIt) {
    Label* covered = number("8", Vec2(100, 160), 40);
    Label* under = number("9", Vec2(240, 160), 40);
    Label* veiled = number("6", Vec2(380, 160), 40);
    // An opaque square over the 8's left half, drawn after it; one under the
    // 9, drawn before it; a see-through one over the 6.
    panel(Color4B(200, 40, 40, 255), Rect(70, 120, 30, 80), "the red square");
    under->setLocalZOrder(1);
    panel(Color4B(40, 160, 40, 255), Rect(220, 140, 40, 40), "the green square");
    panel(Color4B(0, 0, 0, 110), Rect(350, 120, 60, 80), "the veil");
    const std::string found = texts(check().pixelsOf(numbers({covered, under, veiled})));
    EXPECT_NE(found.find("the number 8 is covered by the red square ("), std::string::npos) << found;
    EXPECT_EQ(found.find("the number 9"), std::string::npos) << found;
    EXPECT_EQ(found.find("the number 6 is covered"), std::string::npos) << found;
}

TEST_F(SightCheckTest, AWhiteNumberOnALightPlateReadsUnderThreeToOneAndOnADarkOneReads) {
    panel(Color4B(205, 205, 210, 255), Rect(40, 120, 120, 80), "the light plate");
    Label* faint = number("45", Vec2(100, 160), 40);
    Label* plain = number("45", Vec2(300, 160), 40);
    plain->setName("the number 45 on the night");
    const std::string found = texts(check().pixelsOf(numbers({faint, plain})));
    EXPECT_NE(found.find("the number 45 reads 1.6:1 against what lies under it, under 3.0:1\n"), std::string::npos)
        << found;
    EXPECT_EQ(found.find("on the night"), std::string::npos) << found;
}

TEST_F(SightCheckTest, TwoNumbersSideBySideReadAsOneAndTwoThatOverlapAreTold) {
    Label* counted = number("27", Vec2(100, 250));
    Label* counter = number("0", counted->getPosition() + Vec2(counted->getContentSize().width / 2 + 8, 0));
    Label* lower = number("3", Vec2(300, 100));
    Label* upper = number("5", Vec2(305, 104));
    Label* apart = number("4", Vec2(400, 250));
    const std::string found = texts(check().placeOf(numbers({counted, counter, lower, upper, apart})));
    EXPECT_NE(found.find("the number 27 stands so close before the number 0 that they read as one\n"),
              std::string::npos)
        << found;
    EXPECT_NE(found.find("the number 3 and the number 5 overlap\n"), std::string::npos) << found;
    EXPECT_EQ(found.find("the number 4"), std::string::npos) << found;
}

TEST_F(SightCheckTest, NumbersBeneathADimmingLayerAreNotReadWhileItShows) {
    Label* beneath = number("8", Vec2(100, 160), 40);
    panel(Color4B(200, 40, 40, 255), Rect(70, 120, 30, 80), "the red square");
    panel(Color4B(0, 0, 0, 150), Rect(0, 0, 480, 320), "the mask");
    EXPECT_EQ(texts(check("the mask").pixelsOf(numbers({beneath}))), "");
    EXPECT_NE(texts(check().pixelsOf(numbers({beneath}))).find("the number 8 is covered by the red square"),
              std::string::npos);
}

// A number turned past 30 degrees is told with how far it is turned, however
// it came to be turned (its own turn, or that of what carries it); one
// turned a little, or turned back upright against what carries it, reads.
TEST_F(SightCheckTest, ANumberTurnedPastThirtyDegreesIsToldWithItsTurn) {
    struct Case {
        const char* text;
        float own;     // the number's own turn, degrees clockwise
        float carrier; // the turn of the node that carries it
        const char* told; // the fault, or "" when it reads
    };
    const Case cases[] = {
        {"6", 90.0f, 0.0f, "the number 6 is turned 90 degrees from upright, past 30\n"},
        {"40", 0.0f, 180.0f, "the number 40 is turned 180 degrees from upright, past 30\n"},
        {"12", -31.0f, 0.0f, "the number 12 is turned 31 degrees from upright, past 30\n"},
        {"9", 25.0f, 0.0f, ""},
        {"30", -120.0f, 120.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Node* carrier = Node::create();
        carrier->setPosition(Vec2(240, 160));
        scene->addChild(carrier);
        Label* label = Label::createWithTTF(c.text, kFont, 24);
        ASSERT_NE(label, nullptr);
        label->setName(std::string("the number ") + c.text);
        label->setRotation(c.own);
        carrier->setRotation(c.carrier);
        carrier->addChild(label);
        EXPECT_EQ(texts(check().placeOf(numbers({label}))), c.told);
        carrier->removeFromParent();
    }
}

} // namespace sightchecktest
