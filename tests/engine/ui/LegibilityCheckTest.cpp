// The legibility check (tests/support/Legibility.h) on a small scene of its
// own, drawn off screen and read back: it must pass what a child can read
// and touch and name each fault it is built to find.

#include "UiTestSupport.h"

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/NativeViewHost.h"
#include "tests/support/Legibility.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace uitest {
namespace {

using legibility::Rule;

const char* const kCheckFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const Color4B kNight(20, 30, 80, 255);
const Color4B kCream(250, 240, 210, 255);

class LegibilityCheckTest : public UiViewFixture {
protected:
    Label* text(const std::string& words, const Vec2& at, const Color3B& colour, float size = 20,
                Node* parent = nullptr) {
        Label* label = Label::createWithTTF(words, kCheckFont, size);
        EXPECT_NE(label, nullptr);
        label->setColor(colour);
        label->setPosition(at);
        (parent ? parent : scene)->addChild(label);
        return label;
    }

    // A button of a solid picture of that side, named and placed.
    ui::Button* button(const std::string& name, float side, const Color4B& colour, const Vec2& at) {
        ui::Button* made = ui::Button::create(pictures.solid(name + ".png", static_cast<int>(side),
                                                             static_cast<int>(side), colour));
        EXPECT_NE(made, nullptr) << name;
        if (!made) return nullptr;
        made->setName(name);
        made->setPosition(at);
        scene->addChild(made);
        return made;
    }

    LayerColor* panel(const Color4B& colour, const Rect& area) {
        LayerColor* layer = LayerColor::create(colour, area.size.width, area.size.height);
        layer->setPosition(area.origin);
        scene->addChild(layer);
        return layer;
    }

    legibility::Report inspect() {
        runFrames(1);
        const legibility::Report report = legibility::inspect(director, legibility::Settings());
        legibility::keepPicture(director, report, "legibility",
                                std::string("check-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        return report;
    }

    // Problems of the subject, one a line.
    static std::string problemsOf(const legibility::Report& report, const std::string& subject) {
        std::string lines;
        for (const legibility::Problem& p : report.problems) {
            if (p.subject == subject) lines += std::string(legibility::ruleName(p.rule)) + " (" + p.detail + ")\n";
        }
        return lines;
    }

    PictureWriter pictures;
};

TEST_F(LegibilityCheckTest, ReadableTextAndALargeButtonPass) {
    panel(kNight, Rect(0, 0, 480, 320));
    text("Readable", Vec2(120, 280), Color3B(255, 255, 255));
    // White on cream, read by a thick dark outline.
    panel(kCream, Rect(240, 240, 240, 80));
    Label* outlined = text("Outlined", Vec2(360, 280), Color3B(255, 255, 255), 28);
    outlined->enableOutline(Color4B(20, 20, 20, 255), 3);
    button("big button", 60, Color4B(200, 60, 40, 255), Vec2(240, 120));

    const legibility::Report report = inspect();
    EXPECT_EQ(report.describe(), "");
    ASSERT_EQ(report.texts.size(), 2u);
    EXPECT_GT(report.texts[0].contrast, 10.0);
    EXPECT_GT(report.texts[0].visibleShare, 0.99);
    // 20 design units at one pixel a unit and a point a pixel.
    EXPECT_NEAR(report.texts[0].points, 20.0f, 0.01f);
    EXPECT_FALSE(report.texts[0].large);
    EXPECT_TRUE(report.texts[1].large);
    ASSERT_EQ(report.targets.size(), 1u);
    EXPECT_NEAR(report.targets[0].points, 60.0f, 1.0f);
    EXPECT_GT(report.targets[0].visibleShare, 0.99);
}

TEST_F(LegibilityCheckTest, EachFaultIsNamedWithItsText) {
    panel(kNight, Rect(0, 0, 480, 320));
    text("Readable", Vec2(100, 290), Color3B(255, 255, 255));
    text("Faint", Vec2(300, 290), Color3B(45, 50, 100));
    // White on cream with no outline.
    panel(kCream, Rect(240, 220, 240, 40));
    text("Pale", Vec2(360, 240), Color3B(255, 255, 255));
    // Half under a panel drawn after it.
    text("Hidden", Vec2(100, 200), Color3B(255, 255, 255));
    panel(Color4B(90, 90, 90, 255), Rect(100, 180, 100, 40));
    text("Left words", Vec2(100, 140), Color3B(255, 255, 255));
    text("Right words", Vec2(150, 140), Color3B(255, 255, 255));
    text("Off the edge", Vec2(470, 100), Color3B(255, 255, 255));
    const Color4B red(200, 60, 40, 255);
    button("small button", 20, red, Vec2(300, 40));
    button("covered button", 60, red, Vec2(400, 40));
    panel(Color4B(90, 90, 90, 255), Rect(370, 10, 60, 50));
    // Two thirds of one button under another, which takes the touches there.
    button("lower button", 60, Color4B(40, 160, 60, 255), Vec2(150, 50));
    button("upper button", 60, Color4B(40, 60, 160, 255), Vec2(170, 50));
    // Half beyond the right edge: large enough inside, but not whole.
    button("edge button", 60, red, Vec2(460, 190));

    const legibility::Report report = inspect();
    EXPECT_EQ(problemsOf(report, "\"Readable\""), "");
    EXPECT_TRUE(report.has(Rule::Contrast, "\"Faint\"")) << report.describe();
    EXPECT_TRUE(report.has(Rule::Contrast, "\"Pale\"")) << report.describe();
    EXPECT_TRUE(report.has(Rule::Covered, "\"Hidden\"")) << report.describe();
    EXPECT_TRUE(report.has(Rule::Overlap, "\"Left words\"")) << report.describe();
    EXPECT_TRUE(report.has(Rule::Overlap, "\"Right words\"")) << report.describe();
    EXPECT_TRUE(report.has(Rule::OutsideWindow, "\"Off the edge\"")) << report.describe();
    EXPECT_TRUE(report.has(Rule::SmallTarget, "small button")) << report.describe();
    EXPECT_EQ(problemsOf(report, "small button"), "touch target too small (20 x 20 points)\n");
    EXPECT_TRUE(report.has(Rule::CoveredTarget, "covered button")) << report.describe();
    EXPECT_FALSE(report.has(Rule::SmallTarget, "covered button"));
    // A target over a target counts as taking its touches, not as hiding it.
    EXPECT_EQ(problemsOf(report, "lower button"), "touch target under another (67 % of it under upper button)\n");
    EXPECT_EQ(problemsOf(report, "upper button"), "");
    EXPECT_EQ(problemsOf(report, "edge button"),
              "touch target outside the window (its touch area reaches pixels (430,160)-(490,220) of a 480x320 "
              "window)\n");
    // Nothing else: the faint and pale texts are not also covered, and so on.
    EXPECT_EQ(report.problems.size(), 10u) << report.describe();
}

TEST_F(LegibilityCheckTest, TextsUnderElevenPointsAsDrawnAreTooSmall) {
    struct Case {
        const char* words;
        float size;
        float scale;
        bool tooSmall;
    };
    const Case cases[] = {
        {"Ten", 10, 1, true},
        {"Eleven", 11, 1, false},
        {"Fourteen", 14, 1, false},
        // Scaled with what it lies on, as a card's number is.
        {"Shrunk", 40, 0.25f, true},
        {"Grown", 8, 2, false},
    };
    panel(kNight, Rect(0, 0, 480, 320));
    float y = 290;
    for (const Case& c : cases) {
        text(c.words, Vec2(240, y), Color3B(255, 255, 255), c.size)->setScale(c.scale);
        y -= 50;
    }
    const legibility::Report report = inspect();
    for (const Case& c : cases) {
        const std::string subject = std::string("\"") + c.words + "\"";
        EXPECT_EQ(report.has(Rule::SmallText, subject), c.tooSmall) << report.describe();
    }
    EXPECT_EQ(problemsOf(report, "\"Ten\""), "text too small (10.0 pt, needs 11 pt)\n");
}

// What a phone lays over its GL view (a text field while typing, a web
// page's panel) is drawn after the scene and read with it.
TEST_F(LegibilityCheckTest, ViewsOverTheSceneAreCheckedAndCoverWhatLiesUnderThem) {
    panel(kNight, Rect(0, 0, 480, 320));
    text("Under the view", Vec2(240, 160), Color3B(255, 255, 255));
    Node* view = Node::create();
    view->addChild(LayerColor::create(kCream, 300, 80));
    view->setPosition(Vec2(90, 120));
    Label* small = Label::createWithTTF("Tiny words", kCheckFont, 9);
    small->setColor(Color3B(20, 20, 20));
    small->setPosition(Vec2(150, 60));
    view->addChild(small);
    ui::NativeViewHost::getInstance()->addSubview(view);

    const legibility::Report report = inspect();
    ui::NativeViewHost::getInstance()->removeSubview(view);
    EXPECT_TRUE(report.has(Rule::Covered, "\"Under the view\"")) << report.describe();
    EXPECT_TRUE(report.has(Rule::SmallText, "\"Tiny words\"")) << report.describe();
    EXPECT_FALSE(report.has(Rule::Contrast, "\"Tiny words\"")) << report.describe();
}

TEST_F(LegibilityCheckTest, LargeTextNeedsLessContrastAndHiddenPartsOfAScreenAreNotChecked) {
    panel(Color4B(110, 110, 110, 255), Rect(0, 0, 480, 320));
    // Black on mid grey reads about 4.1:1: enough at 24 points, not at 20.
    text("Large", Vec2(120, 260), Color3B(0, 0, 0), 24);
    text("Small", Vec2(320, 260), Color3B(0, 0, 0), 20);
    // A popup's layer: only its subtree is checked, the screen beneath not.
    Node* popup = Node::create();
    scene->addChild(popup);
    text("On the popup", Vec2(240, 100), Color3B(255, 255, 255), 20, popup);

    legibility::Report report = inspect();
    EXPECT_FALSE(report.has(Rule::Contrast, "\"Large\"")) << report.describe();
    EXPECT_TRUE(report.has(Rule::Contrast, "\"Small\"")) << report.describe();

    legibility::Settings settings;
    settings.roots = {popup};
    report = legibility::inspect(director, settings);
    ASSERT_EQ(report.texts.size(), 1u);
    EXPECT_EQ(report.texts[0].subject, "\"On the popup\"");
}

// Pieces are measured by their boxes: the one the child needs now must lie
// inside the window, any other must not lie across its edge, and what the
// caller names as covers covers only the pieces drawn before it.
TEST_F(LegibilityCheckTest, PiecesLieInsideTheWindowAndUncoveredByWhatIsDrawnAfterThem) {
    panel(kNight, Rect(0, 0, 480, 320));
    const Color4B wood(160, 110, 60, 255);
    const auto piece = [&](const std::string& name, const Rect& area, int z = 0) {
        Sprite* sprite = Sprite::create(pictures.solid(name + ".png", static_cast<int>(area.size.width),
                                                       static_cast<int>(area.size.height), wood));
        EXPECT_NE(sprite, nullptr) << name;
        sprite->setName(name);
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(area.origin);
        scene->addChild(sprite, z);
        return sprite;
    };
    Sprite* inView = piece("in view", Rect(20, 20, 60, 40));
    Sprite* overTheEdge = piece("over the edge", Rect(450, 20, 60, 40));
    Sprite* cutLater = piece("cut, for later", Rect(450, 120, 60, 40));
    Sprite* beyond = piece("beyond, for later", Rect(500, 220, 60, 40));
    Sprite* underTheCover = piece("under the cover", Rect(200, 20, 60, 40));
    Sprite* overTheCover = piece("over the cover", Rect(200, 120, 60, 40), 2);
    // The cover (a player, say), drawn after the pieces of z 0 and before the one of z 2.
    Node* player = piece("player", Rect(230, 0, 40, 200), 1);
    // A piece drawn in two parts: the cover over one of them counts once.
    Node* pair = Node::create();
    scene->addChild(pair, 3);
    Sprite* near = Sprite::create(pictures.solid("pair.png", 30, 30, wood));
    near->setPosition(Vec2(360, 250));
    pair->addChild(near);
    Sprite* far = Sprite::create(pictures.solid("pair.png", 30, 30, wood));
    far->setPosition(Vec2(420, 250));
    pair->addChild(far);
    Node* button = piece("pause", Rect(400, 240, 40, 40), 4);

    legibility::Settings settings;
    settings.pieces = {{"in view", {inView}, true},
                       {"over the edge", {overTheEdge}, true},
                       {"cut, for later", {cutLater}, false},
                       {"beyond, for later", {beyond}, false},
                       {"under the cover", {underTheCover}, true},
                       {"over the cover", {overTheCover}, true},
                       {"the pair", {near, far}, true}};
    settings.coversPieces = [&](Node* node) { return node == player || node == button; };
    runFrames(1);
    const legibility::Report report = legibility::inspect(director, settings);
    EXPECT_EQ(problemsOf(report, "in view"), "");
    EXPECT_TRUE(report.has(Rule::PieceOutsideWindow, "over the edge")) << report.describe();
    EXPECT_TRUE(report.has(Rule::PieceCut, "cut, for later")) << report.describe();
    EXPECT_EQ(problemsOf(report, "beyond, for later"), "");
    EXPECT_EQ(problemsOf(report, "under the cover"), "piece covered (50 % of it under player)\n");
    EXPECT_EQ(problemsOf(report, "over the cover"), "");
    EXPECT_TRUE(report.has(Rule::PieceCovered, "the pair")) << report.describe();
    EXPECT_EQ(report.problems.size(), 4u) << report.describe();
    ASSERT_EQ(report.pieces.size(), 7u);
    EXPECT_FALSE(report.pieces[3].shows);
}

} // namespace
} // namespace uitest
} // namespace engine
