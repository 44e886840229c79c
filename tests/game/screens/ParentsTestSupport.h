#pragma once

// The parents' area on a headless view: a learner database, the area's
// pictures (each its own colour), alerts recorded, web pages played by the
// fake page driver, the system opener replaced by a fake xdg-open, the
// network's reachability chosen by the test and the default parental gate.

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/NativeAlert.h"
#include "engine/shell/Application.h"
#include "engine/shell/linux/Pasteboard.h"
#include "engine/shell/linux/SystemInfo.h"
#include "engine/ui/WebView.h"
#include "game/shell/BaseParentalGateScene.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/base/ServerSettings.h"
#include "game/base/StoreReview.h"
#include "game/data/UserFacade.h"
#include "game/screens/ParentScene.h"
#include "tests/game/shell/AppTestSupport.h"
#include "tests/game/data/DataTestSupport.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/FakeWebPageDriver.h"
#include "tests/support/ReviewSheet.h"
#include "tests/support/ScopedEnv.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace parentstest {

// One alert as shown.
struct ShownAlert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

// Records each alert and closes it with its first button at once.
class RecordingAlerts : public engine::NativeAlertPresenter {
public:
    void present(engine::NativeAlertView* alert) override {
        shown.push_back({alert->getTitle(), alert->getMessage(), alert->getButtonTitles()});
        alert->retain();
        alert->dismissWithButtonIndex(0);
        alert->release();
    }
    std::vector<ShownAlert> shown;
};

// The analytics events posted as "RaiseEvent", each copied as its text
// values when it is posted (the dictionaries live for one frame).
class RaisedEvents : public engine::Ref {
public:
    RaisedEvents() {
        engine::__NotificationCenter::getInstance()->addObserver(
            this, ENG_CALLFUNCO_SELECTOR(RaisedEvents::onPosted), "RaiseEvent", nullptr);
    }
    ~RaisedEvents() override { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }

    void onPosted(engine::Ref* object) {
        std::map<std::string, std::string> values;
        auto* event = dynamic_cast<engine::__Dictionary*>(object);
        engine::__Array* keys = event ? event->allKeys() : nullptr;
        for (ssize_t i = 0; keys && i < keys->count(); ++i) {
            auto* key = dynamic_cast<engine::__String*>(keys->getObjectAtIndex(i));
            auto* value = key ? dynamic_cast<engine::__String*>(event->objectForKey(key->_string)) : nullptr;
            if (value) values[key->_string] = value->_string;
        }
        events.push_back(values);
    }

    std::vector<std::map<std::string, std::string>> events;
};

// The application object that openURL needs.
class OpenerApplication : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Pictures of the parents' area and their colours.
struct AreaPicture {
    const char* file;
    int width;
    int height;
    engine::Color4B colour;
};

inline const std::vector<AreaPicture>& areaPictures() {
    static const std::vector<AreaPicture> pictures = {
        {"Assets/image/zorvanta/report/report_background.png", 256, 228, {20, 40, 90, 255}},
        {"Assets/image/zorvanta/report/connect.png", 160, 80, {200, 100, 0, 255}},
        {"Assets/image/zorvanta/report/connect-selected.png", 160, 80, {250, 160, 40, 255}},
        {"Assets/image/zorvanta/report/tab.png", 160, 80, {100, 0, 120, 255}},
        {"Assets/image/zorvanta/report/tab-selected.png", 160, 80, {180, 60, 200, 255}},
        {"Assets/image/zorvanta/report/back.png", 64, 64, {230, 30, 30, 255}},
        {"Assets/image/zorvanta/report/student-Button.png", 120, 60, {0, 150, 70, 255}},
        {"Assets/image/zorvanta/allWorlds/button/rating.png", 64, 64, {240, 220, 0, 255}},
        {"Assets/image/zorvanta/allWorlds/button/email.png", 64, 64, {0, 200, 220, 255}},
        {"Assets/image/zorvanta/allWorlds/button/fb.png", 64, 64, {40, 70, 200, 255}},
        {"Assets/image/zorvanta/allWorlds/button/tw.png", 64, 64, {90, 180, 250, 255}},
        {"Assets/image/zorvanta/controls/patch9_1.png", 30, 30, {250, 250, 250, 255}},
        {"Assets/image/zorvanta/subscription/back.png", 64, 64, {250, 90, 120, 255}},
        {"Assets/image/zorvanta/controls/check_box_normal.png", 40, 40, {60, 60, 60, 255}},
        {"Assets/image/zorvanta/controls/check_box_normal_press.png", 40, 40, {70, 70, 70, 255}},
        {"Assets/image/zorvanta/controls/check_box_active.png", 40, 40, {0, 220, 0, 255}},
        {"Assets/image/zorvanta/controls/check_box_normal_disable.png", 40, 40, {80, 80, 80, 255}},
        {"Assets/image/zorvanta/controls/check_box_active_disable.png", 40, 40, {90, 90, 90, 255}},
    };
    return pictures;
}

inline engine::Color4B areaColour(const std::string& file) {
    for (const AreaPicture& p : areaPictures()) {
        if (file == p.file) return p.colour;
    }
    return engine::Color4B();
}

// The support tab's two icons are sprite frames.
const engine::Color4B kCopyIconColour(120, 200, 60, 255);
const engine::Color4B kWriteIconColour(200, 60, 160, 255);

class ParentsTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        tree->makeDir("res/Game-Assets/db");
        datatest::runSql(tree->path("res/Game-Assets/db/zorvanta-db.sqlite"), datatest::contentSchema());
        bootstrapDatabase(false);
        UserFacade::getInstance()->getOrCreateParentUser();
        if (ownPictures) {
            for (const AreaPicture& p : areaPictures()) writePicture(p.file, p.width, p.height, p.colour);
            writeSheet("support_icons", {"button3.png"}, 96, 96, kCopyIconColour);
            writeSheet("support_icons_write", {"button8.png"}, 96, 96, kWriteIconColour);
        }
        engine::NativeAlertPresenter::set(&alerts);
        driverInstall = std::make_unique<testsupport::FakeWebPageDriver::Install>(&driver);
        ServerSettings::setParentalGateBuilder(&NumericParentalGateScene::create);
        setReachable(true);
        path = std::make_unique<testsupport::ScopedEnv>("PATH", opener.folder.c_str());
        application = std::make_unique<OpenerApplication>();
        StoreReview::clear();
        engine::Pasteboard::clear();
    }

    void TearDown() override {
        // Scenes left on the stack leave through their exits, which free
        // what the tab rows hold.
        if (view) {
            while (director->getSceneCount() > 1) director->popScene();
            frame();
        }
        engine::network::HttpClient::destroyInstance();
        engine::NativeAlertPresenter::set(nullptr);
        driverInstall.reset();
        ServerSettings::setParentalGateBuilder(nullptr);
        engine::NetworkReachability::setInterfaceLister(nullptr);
        application.reset();
        path.reset();
        ShellViewTest::TearDown();
    }

    // The profile's view; the support icons' sheets loaded.
    void start(const char* profile) {
        startView(profile);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("support_icons.plist");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("support_icons_write.plist");
    }

    static void setReachable(bool reachable) {
        engine::NetworkReachability::setInterfaceLister([reachable] {
            std::vector<engine::NetworkInterface> list = {{"lo", true, true}};
            if (reachable) list.push_back({"eth0", true, false});
            return list;
        });
    }

    // Pushes the area as the home screen does and runs its first frames;
    // the area's layer, or null.
    ParentScene* enterArea(bool gateCleared) {
        director->pushScene(ParentScene::createScene(gateCleared));
        run(0.1f);
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (auto* area = dynamic_cast<ParentScene*>(child)) return area;
        }
        return nullptr;
    }

    // The screen as drawn now, to the review sheet.
    void saveScreen(const std::string& sheet, const std::string& name) {
        readFrame();
        const int width = view->getPlatformView()->getWidth();
        const int height = view->getPlatformView()->getHeight();
        testsupport::saveReviewPicture(sheet, name, lastFrame().data(), width, height, false);
    }

    // The gate shown on the running scene, or null.
    BaseParentalGateScene* shownGate() {
        engine::Scene* running = director->getRunningScene();
        if (!running) return nullptr;
        for (engine::Node* child : running->getChildren()) {
            if (auto* gate = dynamic_cast<BaseParentalGateScene*>(child)) return gate;
        }
        return nullptr;
    }

    // Frames of 1/60 s for the given time.
    void run(float seconds) { framesDrawingTheLast(static_cast<int>(seconds * 60 + 0.5f)); }

    // The records of the event tracker that start with the text.
    std::vector<std::string> tracked(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& r : EventTracker::getInstance()->getRecords()) {
            if (r.rfind(prefix, 0) == 0) out.push_back(r);
        }
        return out;
    }

    // No log line holds the text.
    bool nowhereInLog(const std::string& text) const {
        for (const std::string& line : log) {
            if (line.find(text) != std::string::npos) return false;
        }
        return true;
    }

    // False for a test that draws the area from the game's own bundle.
    bool ownPictures = true;
    RecordingAlerts alerts;
    testsupport::FakeWebPageDriver* driver = nullptr;
    std::unique_ptr<testsupport::FakeWebPageDriver::Install> driverInstall;
    testsupport::FakeOpener opener;
    std::unique_ptr<testsupport::ScopedEnv> path;
    std::unique_ptr<OpenerApplication> application;
};

} // namespace parentstest
