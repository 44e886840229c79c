// The parents' area drawn headless on every device profile at the game's
// design resolution and read back: each tab in both time zones and the gate
// over the scene. At each element's place the pixel is its own picture's,
// and every element lies inside the visible area. The frames go to the
// review sheet "parents".

#include "engine/scene/Sprite.h"
#include "engine/ui/CheckBox.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/IconWithText.h"
#include "game/screens/ContactUsParentView.h"
#include "game/screens/FeedbackParentView.h"
#include "game/screens/ParentScene.h"
#include "game/screens/SocialView.h"
#include "game/screens/SubscribeMe.h"
#include "game/screens/TabbedPanel.h"
#include "tests/game/screens/PictureChecks.h"
#include "tests/game/screens/ParentsTestSupport.h"
#include "tests/support/ReviewSheet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using parentstest::areaColour;
using parentstest::ParentsTest;

// Tests drawn frames by colour: an element is found in the scene, its box is worked out, and one
// pixel inside it is compared with the colour expected for its picture. Most expected colours come
// from areaColour by the picture's path, while the two Support icons use constants. The tests
// share the area's tab row check, which is told which tab is lit.
class ParentPicturesTest : public ParentsTest {
protected:
    // The view is started first, because the launch setup uses the director and the current
    // profile's dpi.
    void startAtDesignSize(const char* profile) {
        start(profile);
        setUpLaunchScreen(director, static_cast<float>(engine::DeviceProfile::current().dpi));
    }


    // The pixel at a point of the node's box given as fractions of its size
    // (0.5, 0.5 the centre) is the colour.
    void expectColourAt(engine::Node* node, float fx, float fy, const engine::Color4B& colour, const std::string& what) {
        ASSERT_NE(node, nullptr) << what;
        // Gives the box used below and checks the element's placement as well; some callers
        // further down use it for that check alone and drop the result.
        const engine::Rect box = screentest::placedInVisibleArea(director, node);
        // Fractions count from the box's lower left corner. For a box at (100, 40) of size 200 by
        // 50, the fractions 0.04 and 0.9 give the point (108, 85), near the left edge and close to
        // the top.
        const engine::Vec2 at(box.origin.x + box.size.width * fx, box.origin.y + box.size.height * fy);
        const engine::Color4B pixel = pixelAt(at);
        // The colours must be equal, with no tolerance. The channels are cast to int for the
        // message, as byte values would be printed as characters.
        EXPECT_EQ(pixel, colour) << what << " at " << at.x << "," << at.y << ": " << int(pixel.r) << ","
                                 << int(pixel.g) << "," << int(pixel.b);
    }

    void save(const std::string& name) { saveScreen("parents", name); }

    // The top strip: the back button and both tabs, the selected one lit.
    void expectTabRow(ParentScene* area, const char* selected, const char* other, bool firstIsConnect) {
        TabbedPanel* panel = area->getTabbedPanel();
        expectColourAt(panel->getChildByTag(ParentScene::kBackButtonTag), 0.5f, 0.5f,
                       areaColour("Assets/image/zorvanta/report/back.png"), "back button");
        // Picks the picture by tab and state. With firstIsConnect set, a lit "Subscribe" gives
        // connect-selected.png and an unlit "Support" gives tab.png; without it both tabs use the
        // tab pictures.
        const auto tabColour = [&](const std::string& name, bool lit) {
            // The name is tested too, because the flag describes the whole row and is also set
            // when this is called for "Support".
            const bool connect = firstIsConnect && name == "Subscribe";
            const std::string stem = std::string("Assets/image/zorvanta/report/") + (connect ? "connect" : "tab");
            return areaColour(stem + (lit ? "-selected.png" : ".png"));
        };
        // Beside the title, in the part above the background (which is drawn
        // over the row's lower edge).
        expectColourAt(panel->getChildByName(selected), 0.04f, 0.9f, tabColour(selected, true), selected);
        expectColourAt(panel->getChildByName(other), 0.04f, 0.9f, tabColour(other, false), other);
    }
};

// All profiles and both zones run in one test, each pass on a view of its own. The trace names the
// pass in a failure, and a failed ASSERT in this body ends the passes still to come.
TEST_F(ParentPicturesTest, EachTabInBothTimeZones) {
    for (const char* profile : screentest::kPictureProfiles) {
        for (const char* zone : {"Asia/Kolkata", "Europe/London"}) {
            SCOPED_TRACE(std::string(profile) + " " + zone);
            testsupport::ScopedEnv tz("TZ", zone);
            // Compared as a std::string, since == on two C strings would compare their addresses.
            const bool india = std::string(zone) == "Asia/Kolkata";
            startAtDesignSize(profile);
            ParentScene* area = enterArea(true);
            ASSERT_NE(area, nullptr);
            // Named once because the row is checked twice: this tab is the lit one on entry and
            // the unlit one after Support is tapped.
            const char* first = india ? "Subscribe" : "Printables";
            run(0.6f);
            // Saved before the checks, so the frame is on the review sheet even when one of them
            // fails.
            save(std::string(india ? "subscribe_" : "printables_") + profile);
            engine::Node* background = area->getChildByTag(ZorvantaLayerBase::kBackgroundTag);
            // A point one percent in from the corner lies inside the background's box instead of
            // on its edge.
            expectColourAt(background, 0.01f, 0.01f, areaColour("Assets/image/zorvanta/report/report_background.png"),
                           "background");
            expectTabRow(area, first, "Support", india);
            if (india) {
                auto* view = dynamic_cast<ContactUsParentView*>(area->getChildByTag(ParentScene::kContentTag));
                ASSERT_NE(view, nullptr);
                auto* social = dynamic_cast<SocialView*>(view->getChildByTag(ContactUsParentView::kSocialTag));
                ASSERT_NE(social, nullptr);
                for (const char* icon : {"email", "fb", "tw"}) {
                    auto* widget = dynamic_cast<IconWithText*>(social->getChildByName(icon));
                    ASSERT_NE(widget, nullptr) << icon;
                    expectColourAt(widget->getIconSprite(), 0.5f, 0.5f,
                                   areaColour(std::string("Assets/image/zorvanta/allWorlds/button/") + icon + ".png"),
                                   icon);
                }
                auto* rate = dynamic_cast<IconWithText*>(view->getChildByTag(ContactUsParentView::kRateUsTag));
                ASSERT_NE(rate, nullptr);
                expectColourAt(rate->getIconSprite(), 0.5f, 0.9f,
                               areaColour("Assets/image/zorvanta/allWorlds/button/rating.png"), "rate us");
                auto* form = dynamic_cast<SubscribeMe*>(view->getChildByTag(ContactUsParentView::kFormTag));
                ASSERT_NE(form, nullptr);
                auto* submit = dynamic_cast<IconWithText*>(form->getChildByTag(SubscribeMe::kButtonTag));
                ASSERT_NE(submit, nullptr);
                // Checked for its place alone, with no colour compared; the entry field and the
                // privacy link below are treated the same way.
                screentest::placedInVisibleArea(director, submit->getIconSprite());
                engine::Node* container = form->getChildByTag(SubscribeMe::kContainerTag);
                engine::Node* options = container->getChildByTag(SubscribeMe::kOptionsTag);
                expectColourAt(options->getChildByTag(SubscribeMe::kNewsCheckBoxTag), 0.5f, 0.5f,
                               areaColour("Assets/image/zorvanta/controls/check_box_active.png"), "news box");
                screentest::placedInVisibleArea(director, container->getChildByTag(SubscribeMe::kFieldTag));
                // The link's first child is measured, not the tagged node itself, so the link must
                // have at least one child.
                screentest::placedInVisibleArea(director, view->getChildByTag(ContactUsParentView::kPrivacyLinkTag)->getChildren().at(0));
            }
            // The support tab.
            engine::Node* support = area->getTabbedPanel()->getChildByName("Support");
            tap(support->getParent()->convertToWorldSpace(support->getPosition()));
            // Gives the Support view time to take the first view's place before the frame is saved
            // and the content tag is read again.
            run(0.6f);
            save(std::string("support_") + (india ? "india_" : "") + profile);
            // The same row with the roles swapped: in India "Support" must now show
            // tab-selected.png and "Subscribe" connect.png.
            expectTabRow(area, "Support", first, india);
            auto* feedback = dynamic_cast<FeedbackParentView*>(area->getChildByTag(ParentScene::kContentTag));
            ASSERT_NE(feedback, nullptr);
            // The first entry spells out the pair type so that the list's type can be deduced; the
            // second can then be plain braces.
            for (const auto& [name, colour] : {std::pair<const char*, engine::Color4B>{"Copy device info",
                                                                                      parentstest::kCopyIconColour},
                                               {"Write to Us", parentstest::kWriteIconColour}}) {
                auto* widget = dynamic_cast<IconWithText*>(feedback->getChildByName(name));
                ASSERT_NE(widget, nullptr) << name;
                expectColourAt(widget->getIconSprite(), 0.5f, 0.08f, colour, name);
            }
            screentest::placedInVisibleArea(director, feedback->getChildByTag(FeedbackParentView::kInfoTextTag));
            // The area leaves the scene stack before its view is ended, with a short run between
            // for the change to go through. The area pointer is not to be used after this.
            director->popScene();
            run(0.05f);
            endView();
        }
    }
}

// Uses London alone, so the tab behind the gate is Printables and the row has no connect picture.
TEST_F(ParentPicturesTest, TheGateOverTheScene) {
    for (const char* profile : screentest::kPictureProfiles) {
        SCOPED_TRACE(profile);
        testsupport::ScopedEnv tz("TZ", "Europe/London");
        startAtDesignSize(profile);
        // Entered without clearance, so the first tab asks for the gate at once and its view is
        // not shown.
        ParentScene* area = enterArea(false);
        ASSERT_NE(area, nullptr);
        run(0.5f);
        BaseParentalGateScene* gate = shownGate();
        ASSERT_NE(gate, nullptr);
        // The gate is a child laid over the area, so its z-order and its place at the origin
        // decide what it covers.
        EXPECT_EQ(gate->getLocalZOrder(), ZorvantaLayerBase::kParentalGateZ);
        EXPECT_EQ(gate->getPosition(), engine::Vec2::ZERO);
        save(std::string("gate_") + profile);
        // With the gate still open, the row must show its usual colours at the points read, and
        // Printables is lit although its view has not been let through.
        expectTabRow(area, "Printables", "Support", false);
        // Backs out of the gate before the area under it is popped, so the next profile starts
        // with neither.
        gate->handleBack(nullptr);
        director->popScene();
        run(0.05f);
        endView();
    }
}

} // namespace
