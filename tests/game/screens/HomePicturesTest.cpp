// The home screen and the onboarding's pages drawn off-screen on each device
// profile and read back: at the centre of each element, where the screen
// places it, the pixel is its own picture's; each lies inside the visible
// area; at the game's design size, the greeting shows below the bundle's own
// title board. The frames go to the review sheet "home".

#include "engine/shell/linux/MainBundle.h"
#include "engine/text/Label.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/AppLaunch.h"
#include "game/screens/ConvertWebpToPng.h"
#include "game/screens/EmailCaptureLayer.h"
#include "game/screens/SelectUserLayer.h"
#include "tests/game/screens/HomeTestSupport.h"
#include "tests/game/screens/PictureChecks.h"
#include "tests/support/ReviewSheet.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Renders the home screen and onboarding pages, reads the frame back and compares single pixels
// with the colour of the picture expected there. Element positions come from the nodes themselves,
// through placedInVisibleArea, which ties the placement check to the colour check. A frame has to
// be drawn and then read with readFrame before pixels are compared, and keepFrame does that
// reading as it saves a picture. Each pass pops its scene, so profiles do not pile up.
class HomePicturesTest : public hometest::HomeTest {
protected:
    static engine::Vec2 middleOf(const engine::Rect& box) { return engine::Vec2(box.getMidX(), box.getMidY()); }

    void expectColourAt(const engine::Vec2& at, const engine::Color4B& colour, const std::string& what) {
        // The comparison is exact, with no tolerance, so a blended or partly transparent pixel
        // fails. The channels are cast to int to print as numbers, not characters.
        const engine::Color4B pixel = pixelAt(at);
        EXPECT_EQ(pixel, colour) << what << " at " << at.x << "," << at.y << ": " << int(pixel.r) << ","
                                 << int(pixel.g) << "," << int(pixel.b) << "," << int(pixel.a);
    }

    // The node, at full opacity, is inside the visible area and shows its
    // own colour at its centre.
    void expectShown(engine::Node* node, const engine::Color4B& colour, const std::string& what) {
        // A failed assertion leaves only this helper, so the test goes on to the next element.
        ASSERT_NE(node, nullptr) << what;
        expectColourAt(middleOf(screentest::placedInVisibleArea(director, node)), colour, what);
    }

    void keepFrame(const std::string& name) {
        readFrame();
        testsupport::saveReviewPicture("home", name, lastFrame().data(), view->getPlatformView()->getWidth(),
                                       view->getPlatformView()->getHeight(), false);
    }
};

TEST_F(HomePicturesTest, TheHomeScreenOnEachProfileInTwoEditions) {
    seedLevels(1);
    for (const char* bundle : {"com.zorvanta.orrinvale", "com.zorvanta.orrinvale-fire-water"}) {
        // Set before the home screen is built, since the edition decides whether the nozzle
        // appears.
        engine::MainBundle::setIdentifier(bundle);
        const bool fireWater = std::string(bundle).find("fire-water") != std::string::npos;
        for (const char* profile : screentest::kPictureProfiles) {
            SCOPED_TRACE(std::string(bundle) + " " + profile);
            reopen(profile);
            Home* home = pushHome(false);
            ASSERT_NE(home, nullptr);
            frames(130); // the tab has bounced in
            keepFrame(std::string("home_") + (fireWater ? "fire_water_" : "main_") + profile);

            // Every part full opaque, so that its colour reads back unmixed.
            for (engine::Node* child : home->getChildren()) {
                // Children that are not icons give a null cast and are left as they are. At half
                // opacity an icon's colour would mix with what lies behind it and match nothing.
                if (auto* widget = dynamic_cast<IconWithText*>(child)) widget->setOpacities(1.0f, 1.0f);
            }
            // The new opacities show only in a frame drawn after them, so the order is draw, then
            // read; the pixels from keepFrame are out of date by now.
            frame();
            readFrame();
            expectShown(home->getChildByName(Home::kLandName), hometest::homeColour(Home::kLandFile), "land");
            expectShown(home->getChildByName(Home::kTitleName), hometest::homeColour(Home::kTitleFile), "title");
            const struct {
                int tag;
                const char* frame;
            } tagged[] = {{Home::kChangePlayerTag, "change_player.png"},
                          {Home::kSettingsTag, "settings.png"},
                          {Home::kPlayTag, "play.png"}};
            for (const auto& t : tagged) {
                expectShown(iconByTag(home, t.tag)->getIconSprite(), hometest::homeColour(t.frame), t.frame);
            }
            expectShown(iconByName(home, Home::kParentsButtonName)->getIconSprite(),
                        hometest::homeColour("parent_section.png"), "parents");
            // The tilted tab peeks in from the bottom-left corner: its centre shows.
            IconWithText* tab = iconByName(home, Home::kOtherAppsButtonName);
            // Sampled directly and not through expectShown, because part of the tab lies outside
            // the visible area and the placement check would fail.
            expectColourAt(iconAt(tab),
                           hometest::homeColour("Assets/image/zorvanta/allWorlds/button/apps-printables.png"),
                           "printables tab");
            // The character's body: the skeleton's box over its bone.
            Quill* quill = home->getCharacter();
            ASSERT_NE(quill, nullptr);
            // The point is 20 units above the skeleton's origin in its own space; the conversion
            // carries it through the node's scale and position on each profile.
            expectColourAt(quill->getSkeletonNode()->convertToWorldSpace(engine::Vec2(0, 20)),
                           engine::Color4B(61, 127, 217, 255), "character");
            // The greeting is text with no single colour at its centre, so only its placement is
            // checked.
            screentest::placedInVisibleArea(director, home->getChildByTag(Home::kWelcomeTag));
            engine::Node* nozzle = home->getChildByName(Home::kNozzleName);
            // Checked both ways: the nozzle must be there in the fire-water edition and absent in
            // the main one.
            EXPECT_EQ(nozzle != nullptr, fireWater);
            if (nozzle) {
                // A node's position is in its parent's space, so the parent does the conversion.
                const engine::Vec2 at = nozzle->getParent()->convertToWorldSpace(nozzle->getPosition());
                EXPECT_EQ(pixelAt(at), engine::Color4B(60, 60, 60, 255)) << "nozzle";
            }
            director->popScene();
            frames(2);
        }
    }
    // The identifier is static and outlives the test; clearing it keeps the last edition from
    // carrying over into later ones.
    engine::MainBundle::setIdentifier("");
}

TEST_F(HomePicturesTest, TheOnboardingsListAndEmailPageOnEachProfile) {
    testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
    seedLevels(1);
    for (const char* profile : screentest::kPictureProfiles) {
        SCOPED_TRACE(profile);
        reopen(profile);
        // No learner: the embedded list with its add popup.
        runOnDatabase("delete from Students;");
        // Deleting the rows does not reach the learner the session holds, so that one is cleared
        // as well.
        Session::getInstance()->clearActiveStudent();
        // Whatever its name says, this scene shows the onboarding: the learner list when there is
        // no learner, and below, the e-mail page when there is one without an address.
        director->pushScene(ConvertWebpToPng::createScene());
        frames(8);
        keepFrame(std::string("onboarding_list_") + profile);
        const float W = director->getVisibleSize().width;
        const float H = director->getVisibleSize().height;
        engine::Node* title = nullptr;
        // The list hangs three levels under the scene: layer, intro, list. Only the last has a tag
        // used here, so the two levels above it are walked.
        for (engine::Node* layer : director->getRunningScene()->getChildren()) {
            for (engine::Node* intro : layer->getChildren()) {
                if (engine::Node* list = intro->getChildByTag(IntroLayer::kLearnerListTag)) {
                    title = list->getChildByTag(SelectUserLayer::kPopupTitleTag);
                }
            }
        }
        ASSERT_NE(title, nullptr);
        screentest::placedInVisibleArea(director, title);
        // Halfway across and a twentieth of the height up from the bottom: in a 1000 by 600 area,
        // the point (500, 30). The popup's background has to reach that low.
        expectColourAt(engine::Vec2(W / 2, H / 20), screentest::colourOf("popup_background.png"), "popup");
        director->popScene();
        frames(2);

        // A learner but no e-mail: the capture page.
        Session::getInstance()->setActiveStudent(
            StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create("Ana"), 6));
        zorvanta::configuration::AppConfiguration::getInstance()->setUserEmail("");
        director->pushScene(ConvertWebpToPng::createScene());
        frames(8);
        keepFrame(std::string("onboarding_email_") + profile);
        expectColourAt(engine::Vec2(W / 2, H / 20), screentest::colourOf("popup_background.png"), "page background");
        EmailCaptureLayer* page = nullptr;
        for (engine::Node* layer : director->getRunningScene()->getChildren()) {
            for (engine::Node* intro : layer->getChildren()) {
                // Keeps the first page found; the cast leaves null in place when an intro has no
                // such child.
                if (!page) page = dynamic_cast<EmailCaptureLayer*>(intro->getChildByTag(IntroLayer::kEmailPageTag));
            }
        }
        ASSERT_NE(page, nullptr);
        screentest::placedInVisibleArea(director, page->getChildByTag(EmailCaptureLayer::kMessageTag));
        screentest::placedInVisibleArea(director, page->getChildByTag(EmailCaptureLayer::kPrivacyNoteTag));
        director->popScene();
        frames(2);
    }
}

TEST_F(HomePicturesTest, TheGreetingShowsBelowTheBundlesTitleBoard) {
    // The board's proportions decide how far down it reaches.
    std::ifstream board(std::string(GAME_BUNDLE_DIR) + "/" + Home::kTitleFile, std::ios::binary);
    ASSERT_TRUE(board.good());
    // Puts the bundle's own board under the name the home screen loads. This comes before the
    // views are started, so each profile lays out with its real proportions.
    writeResource(Home::kTitleFile, std::string(std::istreambuf_iterator<char>(board), {}));
    seedLevels(1);
    for (const char* profile : screentest::kPictureProfiles) {
        SCOPED_TRACE(profile);
        endView();
        startView(profile);
        // The dpi comes from the current device profile, so this has to follow startView.
        setUpLaunchScreen(director, static_cast<float>(engine::DeviceProfile::current().dpi));
        loadSheets();
        Home* home = pushHome(false);
        ASSERT_NE(home, nullptr);
        keepFrame(std::string("greeting_") + profile);
        const engine::Rect title = screentest::placedInVisibleArea(director, home->getChildByName(Home::kTitleName));
        const engine::Rect greeting =
            screentest::placedInVisibleArea(director, home->getChildByTag(Home::kWelcomeTag));
        // World y grows upwards, so the greeting's top must be under the board's bottom: with the
        // board ending at 500, a top of 480 passes and 500, merely touching, fails.
        EXPECT_LT(greeting.getMaxY(), title.getMinY()) << "greeting top " << greeting.getMaxY() << ", board bottom "
                                                       << title.getMinY();
        director->popScene();
        frames(2);
    }
}

} // namespace
