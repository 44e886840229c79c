#pragma once

// The home screen and the onboarding on a headless view: the screens' own
// pictures (each its own colour, so that a pixel read back names its
// element), the main character's skeleton, the fonts they write with, the
// default parental gate, web pages played by the fake page driver and the
// network's reachability chosen by the test.

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Integer.h"
#include "engine/shell/linux/SystemInfo.h"
#include "engine/scene/Scene.h"
#include "engine/ui/WebView.h"
#include "game/shell/IconWithText.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/levels/characters/CharacterLayer.h"
#include "game/levels/characters/Quill.h"
#include "game/screens/Home.h"
#include "tests/game/levels/CharacterTestSupport.h"
#include "tests/game/screens/ScreenTestSupport.h"
#include "tests/support/FakeWebPageDriver.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hometest {

struct HomePicture {
    const char* file;
    int width;
    int height;
    engine::Color4B colour;
};

// Files of the home screen and the onboarding.
inline const std::vector<HomePicture>& homeFiles() {
    static const std::vector<HomePicture> files = {
        {Home::kBackgroundFile, 64, 48, {120, 200, 250, 255}},
        {Home::kLandFile, 128, 32, {60, 160, 40, 255}},
        {Home::kTitleFile, 128, 40, {250, 130, 30, 255}},
        {"Assets/image/zorvanta/allWorlds/button/other_apps.png", 60, 60, {0, 110, 110, 255}},
        {"Assets/image/zorvanta/allWorlds/button/apps-printables.png", 60, 60, {110, 0, 110, 255}},
    };
    return files;
}

// Frames of the corner and menu buttons, one sheet each.
inline const std::vector<HomePicture>& homeFrames() {
    static const std::vector<HomePicture> frames = {
        {"change_player.png", 64, 64, {230, 60, 140, 255}},
        {"settings.png", 64, 64, {90, 90, 200, 255}},
        {"parent_section.png", 64, 64, {200, 200, 40, 255}},
        {"play.png", 64, 64, {30, 180, 90, 255}},
        // The pause and settings panels'.
        {"pause.png", 48, 48, {240, 200, 10, 255}},
        {"restart.png", 48, 48, {10, 200, 240, 255}},
        {"exit.png", 48, 48, {200, 10, 40, 255}},
        {"music_on.png", 48, 48, {10, 40, 200, 255}},
        {"music_off.png", 48, 48, {40, 40, 80, 255}},
        {"sound_on.png", 48, 48, {200, 100, 10, 255}},
        {"sound_off.png", 48, 48, {80, 60, 40, 255}},
    };
    return frames;
}

inline engine::Color4B homeColour(const std::string& name) {
    for (const auto* list : {&homeFiles(), &homeFrames()}) {
        for (const HomePicture& p : *list) {
            if (name == p.file) return p.colour;
        }
    }
    return engine::Color4B();
}

class HomeTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const HomePicture& p : homeFiles()) writePicture(p.file, p.width, p.height, p.colour);
        for (const HomePicture& p : homeFrames()) {
            const std::string frame = p.file;
            const std::string sheet = "home_" + frame.substr(0, frame.size() - 4);
            writeSheet(sheet, {frame}, p.width, p.height, p.colour);
            sheets.push_back(sheet + ".plist");
        }
        const std::string quill = "Game-Assets/image/zorvanta/yquill/yquill";
        writeResource(quill + ".json", charactertest::skeletonJson());
        writeResource(quill + ".atlas", charactertest::skeletonAtlas());
        writePicture("Game-Assets/image/zorvanta/yquill/px.png", 4, 4, engine::Color4B(61, 127, 217, 255));
        for (const char* font : {"ShadowsIntoLightTwo-Regular.ttf", "Lato-Black.ttf"}) {
            std::ifstream in(std::string(GAME_BUNDLE_DIR) + "/" + font, std::ios::binary);
            writeResource(font, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        loadSheets();
        ServerSettings::setParentalGateBuilder(&NumericParentalGateScene::create);
        driverInstall = std::make_unique<testsupport::FakeWebPageDriver::Install>(&driver);
        setReachable(true);
    }

    void TearDown() override {
        if (view) {
            while (director->getSceneCount() > 1) director->popScene();
            frames(2);
        }
        driverInstall.reset();
        engine::NetworkReachability::setInterfaceLister(nullptr);
        ScreenTest::TearDown();
    }

    static void setReachable(bool reachable) {
        engine::NetworkReachability::setInterfaceLister([reachable] {
            std::vector<engine::NetworkInterface> list = {{"lo", true, true}};
            if (reachable) list.push_back({"eth0", true, false});
            return list;
        });
    }

    // The home scene pushed and built (the build runs one update after entry).
    Home* pushHome(bool fadeIn) {
        engine::Scene* homeScene = Home::createScene(fadeIn);
        EXPECT_NE(homeScene, nullptr);
        if (!homeScene) return nullptr;
        director->pushScene(homeScene);
        frames(3);
        return dynamic_cast<Home*>(homeScene->getChildByName("Home"));
    }

    static IconWithText* iconByTag(Home* home, int tag) { return dynamic_cast<IconWithText*>(home->getChildByTag(tag)); }
    static IconWithText* iconByName(Home* home, const char* name) {
        return dynamic_cast<IconWithText*>(home->getChildByName(name));
    }

    // Where a widget's icon stands in the scene.
    static engine::Vec2 iconAt(IconWithText* widget) {
        engine::Sprite* icon = widget->getIconSprite();
        return icon->getParent()->convertToWorldSpace(icon->getPosition());
    }

public:
    // Children of the node with the name, and with the tag.
    static int namedChildren(engine::Node* node, const std::string& name) {
        int n = 0;
        for (engine::Node* child : node->getChildren()) n += child->getName() == name;
        return n;
    }
    static int taggedChildren(engine::Node* node, int tag) {
        int n = 0;
        for (engine::Node* child : node->getChildren()) n += child->getTag() == tag;
        return n;
    }
    // The characters' layers among the children.
    static int characterChildren(engine::Node* node) {
        int n = 0;
        for (engine::Node* child : node->getChildren()) n += dynamic_cast<CharacterLayer*>(child) != nullptr;
        return n;
    }

protected:

    NumericParentalGateScene* gateIn(engine::Node* parent) {
        if (!parent) return nullptr;
        for (engine::Node* child : parent->getChildren()) {
            if (auto* gate = dynamic_cast<NumericParentalGateScene*>(child)) return gate;
        }
        return nullptr;
    }

    // The gate's digits keyed in by touches, right or wrong.
    void keyGate(NumericParentalGateScene* gate, bool right) {
        gatetest::keyDigits(
            gate, right, [this](const engine::Vec2& at) { tap(at); }, [this]() { frame(); });
        frames(14);
    }

    // The tracker's records from the one given on.
    std::vector<std::string> eventsSince(size_t from) const {
        const std::vector<std::string> all = events();
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    }

    testsupport::FakeWebPageDriver* driver = nullptr;
    std::unique_ptr<testsupport::FakeWebPageDriver::Install> driverInstall;
};

// The analytics events posted as "RaiseEvent", by name, as they come.
class RaisedEventNames : public engine::Ref {
public:
    RaisedEventNames() {
        engine::__NotificationCenter::getInstance()->addObserver(
            this, ENG_CALLFUNCO_SELECTOR(RaisedEventNames::onPosted), "RaiseEvent", nullptr);
    }
    ~RaisedEventNames() override { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }
    void onPosted(engine::Ref* object) {
        auto* event = dynamic_cast<engine::__Dictionary*>(object);
        if (event) names.push_back(event->valueForKey("EventName")->getCString());
    }
    std::vector<std::string> names;
};

} // namespace hometest
