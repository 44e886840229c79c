#pragma once

// Shared by the bridge tests: the pictures and skeletons the pieces load,
// and level maps that follow one ground rule: the ground's top is the line
// 100 above the map's bottom, and a gap v tiles wide lies between two posts
// on that line, with no ground under it. Tiles are 100 and the level's scale
// 1 (a phone window 320 high over four rows), so map and level pixels agree.

#include "engine/foundation/NotificationCenter.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "tests/game/levels/CharacterTestSupport.h"
#include "tests/game/levels/LevelTestSupport.h"

#include <box2d/box2d.h>

#include <string>
#include <vector>

namespace bridgetest {

using leveltest::Attributes;
using leveltest::Map;
using leveltest::Object;

constexpr float kTile = 100.0f;
constexpr float kGround = 100.0f;

struct Gap {
    int from;  // first tile of the gap
    int width; // tiles
    std::string distance;
    std::string type = "SIMPLE";
};

inline Object gapObject(const Gap& gap) {
    Object line = tilemapwriter::placedObject("", "", gap.from * 100, 300, 0, 0,
                                              {{"ctype", gap.type}, {"distance", gap.distance}});
    line.polyline = "0,0 " + std::to_string(gap.width * 100) + ",0";
    return line;
}

// columns tiles; ground everywhere but under the gaps; the blocks given.
inline Map bridgeMap(int columns, const std::vector<Gap>& gaps, const std::vector<Object>& inputs,
                     const Attributes& settings) {
    Map map = leveltest::playMap(columns, settings);
    std::vector<Object> ground;
    int from = 0;
    std::vector<Object> lines;
    for (const Gap& gap : gaps) {
        ground.push_back(leveltest::object("", from * 100, 300, (gap.from - from) * 100, 100));
        from = gap.from + gap.width;
        lines.push_back(gapObject(gap));
    }
    ground.push_back(leveltest::object("", from * 100, 300, (columns - from) * 100, 100));
    for (leveltest::ObjectGroup& group : map.groups) {
        if (group.name == "collision") group.objects = ground;
    }
    if (!lines.empty()) leveltest::addGroup(map, "connectors", lines);
    if (!inputs.empty()) leveltest::addGroup(map, "userInputObjects", inputs);
    return map;
}

// A block of the value whose centre is at (x, y) in level pixels.
inline Object blockAt(int value, int x, int y) {
    return leveltest::object("block", x, 300 - y, 100, 100, {{"value", std::to_string(value)}});
}

class NotificationCounter : public engine::Ref {
public:
    explicit NotificationCounter(const char* name) {
        engine::__NotificationCenter::getInstance()->addObserver(
            this, ENG_CALLFUNCO_SELECTOR(NotificationCounter::seen), name, nullptr);
    }
    ~NotificationCounter() override { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }
    void seen(engine::Ref*) { ++count; }
    int count = 0;
};

class BridgeTest : public leveltest::LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    BridgeTest() { drawEveryFrame = false; }

    void SetUp() override {
        LevelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Square log pictures: a unit is one tile square.
        for (const char* name : {"Log_1.png", "Log.png", "OrangeBar.png", "LightBlueBar.png", "MovingConnector.png",
                                 "Chain.png", "frozen.png", "icecles.png"}) {
            writePicture(std::string("Game-Assets/image/zorvanta/levelObjects/") + name, 8, 8,
                         engine::Color4B(200, 120, 40, 255));
        }
        writePicture("Game-Assets/image/zorvanta/levelObjects/Log10.png", 80, 8, engine::Color4B(150, 90, 30, 255));
        writePicture("Game-Assets/image/zorvanta/background/exit_sign.png", 8, 8, engine::Color4B(0, 200, 0, 255));
        for (const char* base : {"Game-Assets/image/zorvanta/yquill/yquill", "bat/bat", "lightning/lightning"}) {
            const std::string path = base;
            const std::string folder = path.substr(0, path.rfind('/'));
            writeResource(path + ".json", charactertest::skeletonJson());
            writeResource(path + ".atlas", charactertest::skeletonAtlas());
            writePicture(folder + "/px.png", 4, 4, engine::Color4B(255, 255, 255, 255));
        }
    }

    // Weight and balloon pictures at the size of the game's (the kit's are
    // small): a weight's phone touch margin is a quarter of the window in
    // the picture's own space, so small pictures stretch it over half a
    // level and a weight takes touches meant for the ground around its
    // neighbours (a touch on a neighbour's own picture is the neighbour's).
    void writeWeightPicturesAtGameSize() {
        const std::string objects = "Game-Assets/image/zorvanta/levelObjects/";
        for (int n = 1; n <= 10; ++n) {
            writePicture(objects + "box" + std::to_string(n) + ".png", 64, 64,
                         engine::Color4B(static_cast<uint8_t>(20 * n), 120, 40, 255));
        }
        writePicture(objects + "balloon.png", 64, 80, engine::Color4B(230, 40, 40, 255));
    }

    // The map as level 1, pushed and loaded; the seed is made once.
    BaseLevel* play(const Map& map) {
        writeLevelMap("play.tmx", map);
        if (!student) seed({{1, "BRIDGE", "play.tmx"}});
        BaseLevel* level = pushLevel(1);
        if (level) load();
        return level;
    }
    void leave() {
        director->popScene();
        frame();
    }

    b2World* world(BaseLevel* level) { return level->getGameBoard()->getLevelConfiguration()->getWorld(); }
    Player* player(BaseLevel* level) { return dynamic_cast<Player*>(level->getChildByTag(kTagPlayer)); }
    std::vector<Block*> blocks(BaseLevel* level, int tag = kTagUserInputObject) {
        std::vector<Block*> found;
        for (engine::Node* child : level->getChildren()) {
            auto* block = dynamic_cast<Block*>(child);
            if (block && child->getTag() == tag) found.push_back(block);
        }
        return found;
    }
    Block* blockOf(BaseLevel* level, int value) {
        for (Block* block : blocks(level)) {
            if (block->getValue() == value) return block;
        }
        return nullptr;
    }
    SimpleConnector* gap(BaseLevel* level) {
        for (engine::Node* child : level->getChildren()) {
            if (auto* found = dynamic_cast<SimpleConnector*>(child)) return found;
        }
        return nullptr;
    }
    // A design point of a level point (the level may have scrolled).
    engine::Vec2 onScreen(BaseLevel* level, const engine::Vec2& point) { return point + level->getPosition(); }

    // Picks the object up at its centre, drags it to `to` (level points)
    // through a frame, and lets go there after another frame.
    void drag(BaseLevel* level, LevelObject* object, const engine::Vec2& to) {
        const engine::Vec2 from = object->getPosition();
        touch(Phase::Begin, onScreen(level, from));
        touch(Phase::Move, onScreen(level, (from + to) * 0.5f));
        frame();
        touch(Phase::Move, onScreen(level, to));
        frame();
        touch(Phase::End, onScreen(level, to));
    }
    // The bodies of the world whose user data is the object.
    int bodiesOf(BaseLevel* level, LevelObject* object) {
        int count = 0;
        for (b2Body* body = world(level)->GetBodyList(); body; body = body->GetNext()) {
            count += levelObjectOf(body) == object;
        }
        return count;
    }
};

} // namespace bridgetest
