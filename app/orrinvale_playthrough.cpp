// Plays the game's levels as a child does, through touches on the view
// alone, and checks what each play stored for the learner. Levels run in
// their sequence for one learner made through the learner facade; a run that
// starts further on finds the earlier levels recorded as won. Every level's
// touch log (and, when it fails, its last screen) goes to the output folder.
//
//   orrinvale-playthrough [--headless] [--device NAME] [--bundle-id ID]
//       [--from N] [--count N] [--type KIND] [--replay CODE] [--out DIR]
//       [--budget FRAMES] [--think SECONDS] [--follow-hints] [--mistake] [--exact]
//       [--lose CODE=material|water|lock|pump]
//       [--store-fault extra-step|wrong-status] [--list] [--skip-missing]
//       [--resources DIR] [--help]
//
// Each run starts from a fresh copy of the seed database. --skip-missing
// names the rows whose map the bundle lacks instead of failing them;
// --resources DIR is searched before the bundle, so that a map there stands
// in for the bundle's own, and a seed there for the bundle's seed. --list
// prints the levels (one "sequence code type map" line each), and only them,
// on standard output. --count N plays N levels from --from on, counting only
// those of the --type when one is given. --replay CODE plays that level alone in the game's window at 60 frames a
// second, with a marker where the finger is. --follow-hints (with --think)
// does what each hint shows, when it shows; without --from, --count, --type
// or --replay it plays the levels whose map names a tips file; beside
// --mistake it does so after each wrong move. Exit status 0 when every level
// played was won (or lost on purpose) and stored as it should be.
#include "app/AppDelegate.h"
#include "app/ProgramShell.h"
#include "app/playthrough/ChildFinger.h"
#include "app/playthrough/Finger.h"
#include "app/playthrough/Frames.h"
#include "app/playthrough/LevelChoice.h"
#include "app/playthrough/LevelPlayer.h"
#include "app/playthrough/PauseSight.h"
#include "app/playthrough/PlayChecks.h"

#include "engine/audio/linux/SimpleAudioEngineLinux.h"
#include "engine/director/Director.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scene.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/shell/linux/LaunchOptions.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXObjectGroup.h"
#include "game/shell/NativeAlertLayer.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/base/ZorvantaRandom.h"
#include "game/data/BaseModel.h"
#include "game/data/GradeFacade.h"
#include "game/data/GradeModel.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/LevelModel.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/data/StudentModel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/scenes/LevelSceneFactory.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace engine;
using playthrough::Goal;

const char kProgram[] = "orrinvale-playthrough";

struct Options {
    playthrough::LevelChoice choice; // the levels to play, or the one to replay in the window
    std::string out;       // where the touch logs and the screenshots go
    long budget = 60 * 240; // frames a level may take
    long thinkSeconds = 0;  // the child looks this long before each move
    bool mistake = false;   // each level played once per wrong move it allows, that move first
    bool exact = false;     // the finger takes pieces at their middles and lets them go on the computed point
    bool followHints = false; // the child does what each hint shows, when it shows
    bool chose = false;     // --from, --count, --type or --replay was given
    std::string profile;    // the device profile, named in what a mistake's play reports
    std::map<std::string, Goal> lose;
    playthrough::StoreFault fault = playthrough::StoreFault::None;
    bool list = false;
    bool skipMissing = false;  // rows whose map the bundle lacks are named, not failed
    std::string resources;     // a folder searched before the bundle (maps of one's own)
};

std::string usage() {
    // Each level plays until it ends or its --budget runs out: no --frames.
    return LaunchOptions::usage(kProgram, false) +
           "  --list           print the levels, one \"SEQUENCE CODE TYPE MAP\" line each\n"
           "  --replay CODE    play that level alone in the window, at 60 frames a second\n"
           "  --from N         start at the Nth level of the sequence\n"
           "  --count N        play N levels (of the --type, when given)\n"
           "  --type KIND      only levels of that type (BRIDGE, BALANCING, FIRE_WATER)\n"
           "  --out DIR        write each level's touch log, and a failed play's last screen, into DIR\n"
           "  --budget FRAMES  frames a level may take (default " + std::to_string(Options().budget) + ")\n"
           "  --think SECONDS  let the level, and each lock screen, run that long before each move, as a\n"
           "                   child who looks first (default 0; off-screen it costs frames, not time;\n"
           "                   a look of --budget's frames or more is refused);\n"
           "                   through each pause the numbers the child needs must lie whole in the window,\n"
           "                   uncovered, and read at least 3:1 against what lies under them\n"
           "  --follow-hints   with --think: do what each hint of a level's tips shows, when it shows (a tap\n"
           "                   where the hand's fingertip presses, a drag from where it picks up to where it\n"
           "                   lets go), then play on; the level must be won, and a hint that presses on\n"
           "                   nothing that takes the touch fails it. Without --from, --count, --type or\n"
           "                   --replay it plays only the levels whose map names a tips file. With\n"
           "                   --mistake the wrong move comes first, then what the hints show: a hint\n"
           "                   must count from what the level holds then (a throw it shows that the\n"
           "                   shield gives back fails the level) and show again while its move is still\n"
           "                   to be made (a move of the mistake that did not stand, left for the child\n"
           "                   to make on its own, fails it)\n"
           "  --mistake        play each level once per kind of wrong move it allows, that move first\n"
           "                   (a wrong block dropped or joined, a cut in the wrong place, a wrong\n"
           "                   weight or balloon hung, a pump too many or too few), then on to win;\n"
           "                   the level must be won, or end as lost by itself within 30 s\n"
           "  --exact          a finger that takes each piece at its middle and lets it go exactly on\n"
           "                   the point computed for it, for diagnosis; without it the finger is a\n"
           "                   child's: it takes a piece anywhere it takes the touch, lets it go anywhere\n"
           "                   it lies over its place, slides the triangle watching its bats, and tries a\n"
           "                   move that did not take once more (a move that takes on neither try fails\n"
           "                   the level); its points are drawn, the same on every run\n"
           "  --lose CODE=material|water|lock|pump  play that level to lose it\n"
           "  --store-fault extra-step|wrong-status  spoil each stored attempt (to test the checks)\n"
           "  --skip-missing   name the levels whose map the bundle lacks instead of failing them\n"
           "  --resources DIR  search DIR before the bundle (maps, a seed database)\n"
           "Without --replay the levels play off-screen. Every touch lies in the window: a move that\n"
           "needs one outside it fails its level. Exit status 0 when every level played was won (or\n"
           "lost on purpose) and stored as it should be.\n";
}

bool parseNumber(const std::string& text, long low, long high, long* value) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// Reads the program's own options from what the launch options left over.
// An argument that starts with "-" is always an option, never a value (a
// folder given to --out, say).
bool parseOptions(const std::vector<std::string>& arguments, Options* options) {
    static const char* const kValued[] = {"--from",      "--count", "--budget", "--type",       "--replay",
                                          "--resources", "--out",   "--lose",   "--store-fault", "--think"};
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--list" || name == "--skip-missing" || name == "--mistake" || name == "--exact" ||
            name == "--follow-hints") {
            (name == "--list"           ? options->list
             : name == "--mistake"      ? options->mistake
             : name == "--exact"        ? options->exact
             : name == "--follow-hints" ? options->followHints
                                        : options->skipMissing) = true;
            continue;
        }
        if (std::find(std::begin(kValued), std::end(kValued), name) == std::end(kValued)) {
            std::fprintf(stderr, "%s: unknown option \"%s\"\n%s", kProgram, name.c_str(), usage().c_str());
            return false;
        }
        if (i + 1 == arguments.size() || arguments[i + 1].rfind('-', 0) == 0) {
            std::fprintf(stderr, "%s: %s needs a value\n", kProgram, name.c_str());
            return false;
        }
        const std::string value = arguments[++i];
        long number = 0;
        if (name == "--from" || name == "--count" || name == "--type" || name == "--replay") options->chose = true;
        if (name == "--from" && parseNumber(value, 1, INT_MAX, &number)) {
            options->choice.from = static_cast<int>(number);
        } else if (name == "--count" && parseNumber(value, 1, INT_MAX, &number)) {
            options->choice.count = static_cast<int>(number);
        } else if (name == "--budget" && parseNumber(value, 60, 60L * 60 * 60, &number)) {
            options->budget = number;
        } else if (name == "--think" && parseNumber(value, 0, 600, &number)) {
            options->thinkSeconds = number;
        } else if (name == "--type") {
            options->choice.type = value;
        } else if (name == "--replay") {
            options->choice.replay = value;
        } else if ((name == "--resources" || name == "--out") && value.empty()) {
            // An empty folder would leave the run without its maps or its
            // touch logs, and say nothing of it.
            std::fprintf(stderr, "%s: %s needs a folder\n", kProgram, name.c_str());
            return false;
        } else if (name == "--resources") {
            options->resources = value;
        } else if (name == "--out") {
            options->out = value;
        } else if (name == "--lose") {
            const size_t equals = value.find('=');
            const std::string code = value.substr(0, equals);
            const std::string how = equals == std::string::npos ? "" : value.substr(equals + 1);
            if (how == "material") {
                options->lose[code] = Goal::OutOfMaterial;
            } else if (how == "water") {
                options->lose[code] = Goal::WaterUsedUp;
            } else if (how == "lock") {
                options->lose[code] = Goal::LockTimedOut;
            } else if (how == "pump") {
                options->lose[code] = Goal::FewerPumps;
            } else {
                std::fprintf(stderr, "%s: --lose takes CODE=material|water|lock|pump, not \"%s\"\n", kProgram,
                             value.c_str());
                return false;
            }
        } else if (name == "--store-fault" && (value == "extra-step" || value == "wrong-status")) {
            options->fault = value == "extra-step" ? playthrough::StoreFault::ExtraStep
                                                   : playthrough::StoreFault::WrongStatus;
        } else {
            std::fprintf(stderr, "%s: bad value for %s: %s\n", kProgram, name.c_str(), value.c_str());
            return false;
        }
    }
    // The hints show while the child looks. After a mistake they still lead
    // to the win; a play meant to be lost has none to follow.
    if (options->followHints && options->thinkSeconds == 0) {
        std::fprintf(stderr, "%s: --follow-hints needs --think: the hints show while the child looks\n", kProgram);
        return false;
    }
    if (options->followHints && !options->lose.empty()) {
        std::fprintf(stderr, "%s: --follow-hints plays to win: not with --lose\n", kProgram);
        return false;
    }
    if (options->followHints && !options->chose) options->choice.tipsOnly = true;
    return true;
}

// Keeps the end reasons of the "Level Played" events.
class PlayedEvents : public Ref {
public:
    PlayedEvents() {
        __NotificationCenter::getInstance()->addObserver(this, ENG_CALLFUNCO_SELECTOR(PlayedEvents::seen),
                                                          "RaiseEvent", nullptr);
    }
    ~PlayedEvents() override { __NotificationCenter::getInstance()->removeAllObservers(this); }
    void seen(Ref* object) {
        auto* event = dynamic_cast<__Dictionary*>(object);
        auto* reason = event ? dynamic_cast<__String*>(event->objectForKey("End Reason")) : nullptr;
        if (reason) reasons.push_back(reason->getCString());
    }
    std::vector<std::string> reasons;
};

// The seeded random seam: every level draws the same numbers on every run,
// whichever levels ran before it.
void seedRandom(int levelId) {
    auto state = std::make_shared<uint32_t>(playthrough::levelSeed(levelId));
    ZorvantaRandom::setDrawSource([state] {
        *state = *state * 1664525u + 1013904223u;
        return *state >> 8;
    });
}

struct Level {
    int id = 0;
    int sequence = 0;
    std::string code;
    std::string type;
    std::string map;
    bool mapShipped = false;
};

// The learner's levels in their sequence, with whether the bundle has each map.
std::vector<Level> catalogue(int studentId) {
    std::vector<Level> levels;
    __Array* records = StudentLevelFacade::getInstance()->fetchAllForStudent(__Integer::create(studentId));
    FileUtils* files = FileUtils::getInstance();
    for (ssize_t i = 0; records && i < records->count(); ++i) {
        auto* record = dynamic_cast<StudentLevelModel*>(records->getObjectAtIndex(i));
        LevelModel* model = record ? record->getLevel() : nullptr;
        if (!model || !model->getEntityId()) continue;
        Level level;
        level.id = model->getEntityId()->getValue();
        level.sequence = model->getSequence() ? model->getSequence()->getValue() : 0;
        level.code = model->getCode() ? model->getCode()->getCString() : "";
        level.type = model->getType() ? model->getType()->getCString() : "";
        level.map = model->getJsonFile() ? model->getJsonFile()->getCString() : "";
        level.mapShipped = !level.map.empty() && files->isFileExist(std::string(LevelBuilder::kLevelsFolder) + level.map);
        if (level.code.empty()) level.code = "level-" + std::to_string(level.id);
        levels.push_back(level);
    }
    std::stable_sort(levels.begin(), levels.end(),
                     [](const Level& a, const Level& b) { return a.sequence < b.sequence; });
    return levels;
}

// Whether the level's map names a tips file: the "onboarding" property of
// its group "mapProperties", as the level reads it.
bool namesTips(const Level& level) {
    if (!level.mapShipped) return false;
    TMXMapInfo* map = TMXMapInfo::create(std::string(LevelBuilder::kLevelsFolder) + level.map);
    if (!map) return false;
    for (TMXObjectGroup* group : map->getObjectGroups()) {
        if (!group || group->getGroupName() != "mapProperties") continue;
        const ValueMap& properties = group->getProperties();
        const auto found = properties.find("onboarding");
        if (found != properties.end() && !found->second.asString().empty()) return true;
    }
    return false;
}

StudentLevelModel* recordOf(int studentId, int levelId) {
    __Array* records = StudentLevelFacade::getInstance()->fetchAllForStudent(__Integer::create(studentId));
    for (ssize_t i = 0; records && i < records->count(); ++i) {
        auto* record = dynamic_cast<StudentLevelModel*>(records->getObjectAtIndex(i));
        if (record && record->getLevel() && record->getLevel()->getEntityId() &&
            record->getLevel()->getEntityId()->getValue() == levelId) {
            return record;
        }
    }
    return nullptr;
}

int levelIdOf(Scene* scene) {
    auto* level = scene ? dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag)) : nullptr;
    return level && level->getGameBoard() ? level->getGameBoard()->getLevelId() : 0;
}

// The finger marker of a replay: a fingertip drawn in code, pressed darker
// while the finger is down, fading for half a second after it lifts.
class Marker {
public:
    void update(Director* director, const playthrough::Finger& finger) {
        Scene* scene = director->getRunningScene();
        if (!scene) return;
        if (scene != _scene || !_node || _node->getParent() != scene) {
            if (_node) _node->release();
            _node = DrawNode::create();
            _node->retain();
            scene->addChild(_node, 100000);
            _scene = scene;
        }
        _node->clear();
        const long since = finger.framesSinceLift();
        if (!finger.isDown() && since > 30) return;
        const float fade = finger.isDown() ? 1.0f : 1.0f - static_cast<float>(since) / 30.0f;
        const Vec2 at = finger.where();
        std::vector<Vec2> ring;
        std::vector<Vec2> tip;
        constexpr int kPoints = 24;
        for (int i = 0; i < kPoints; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / kPoints;
            ring.emplace_back(at.x + 22.0f * std::cos(a), at.y + 22.0f * std::sin(a));
            tip.emplace_back(at.x + 12.0f * std::cos(a), at.y + 14.0f * std::sin(a));
        }
        const float press = finger.isDown() ? 0.55f : 0.3f;
        _node->drawPolygon(ring.data(), kPoints, Color4F(1.0f, 1.0f, 1.0f, 0.25f * fade), 2.0f,
                           Color4F(0.1f, 0.1f, 0.1f, 0.8f * fade));
        _node->drawPolygon(tip.data(), kPoints, Color4F(0.98f, 0.8f, 0.65f, press + 0.4f * fade), 1.5f,
                           Color4F(0.45f, 0.25f, 0.15f, fade));
    }
    ~Marker() {
        if (_node) _node->release();
    }

private:
    Scene* _scene = nullptr;
    DrawNode* _node = nullptr;
};

// False when the file could not be written whole. Written beside the name
// and renamed over it, as the screens are: a symbolic link there is replaced,
// never followed to the file it names.
bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return writeFileAtomically(path, text.data(), text.size());
}

void heldByAnotherProgram(const std::string& workingCopy) {
    std::fprintf(stderr,
                 "%s: another program is using the learner database %s, which is left as it is: close that "
                 "program, or give this run a data folder of its own (XDG_DATA_HOME)\n",
                 kProgram, workingCopy.c_str());
}

bool saveScreen(Director* director, const std::string& path) {
    auto* glview = dynamic_cast<GLViewImpl*>(director->getOpenGLView());
    EngEGLView* view = glview ? glview->getPlatformView() : nullptr;
    return view && view->saveFrameToPNG(path);
}

class Run {
public:
    Run(Director* director, Options options, bool paced)
        : _director(director), _options(std::move(options)), _finger(director->getOpenGLView()),
          _frames(director, _finger, paced), _player(_frames, _finger),
          _sight(director, engine::DeviceProfile::current().name) {
        _player.setThinkFrames(_options.thinkSeconds * 60);
        _player.setFollowHints(_options.followHints);
        _player.setProfile(engine::DeviceProfile::current().name);
        _player.setExactFinger(_options.exact);
        // The child who looks first reads the numbers it needs.
        // Not with --mistake: a wrong move leaves pieces where no layout put
        // them (a block thrown back), and those plays ask only for a win or a
        // loss.
        if (_options.thinkSeconds > 0 && !_options.mistake) _player.setSight(&_sight, _options.out);
    }

    void enableMarker() {
        _frames.setAfterFrame([this] { _marker.update(_director, _finger); });
    }

    // The learner of this run, made through the learner facade.
    bool makeLearner() {
        GradeModel* grade = GradeFacade::getInstance()->findByGradeCode(__String::create("KG"));
        if (!grade || !grade->getEntityId()) {
            std::fprintf(stderr, "%s: the seed has no grade KG\n", kProgram);
            return false;
        }
        StudentModel* learner =
            StudentFacade::getInstance()->fetchOrCreateStudent(__String::create("Player"), grade->getEntityId()->getValue());
        if (!learner || !learner->getEntityId()) {
            std::fprintf(stderr, "%s: the learner could not be made\n", kProgram);
            return false;
        }
        Session::getInstance()->setActiveStudent(learner);
        _studentId = learner->getEntityId()->getValue();
        return true;
    }

    // The alert over the running screen, if any.
    NativeAlertLayer* shownAlert() const {
        Scene* running = _director->getRunningScene();
        if (!running) return nullptr;
        for (Node* child : running->getChildren()) {
            if (auto* alert = dynamic_cast<NativeAlertLayer*>(child)) return alert;
        }
        return nullptr;
    }

    // An alert stays over every screen until it is answered (a level the game
    // refused, progress it cannot save): the player answers it as a child
    // does, with a tap on its first button, before the next level.
    void answerAlert() {
        NativeAlertLayer* alert = shownAlert();
        if (!alert || alert->getButtonCount() == 0) return;
        _finger.note("answers the alert \"" + alert->getAlert()->getTitle() + "\"");
        const engine::Rect button = alert->getButtonRect(0);
        const engine::Vec2 at(button.getMidX(), button.getMidY());
        _finger.down(at);
        _frames.step();
        _finger.up(at);
        _frames.step();
    }

    int list(std::FILE* out) {
        for (const Level& level : catalogue(_studentId)) {
            std::fprintf(out, "%d %s %s %s%s\n", level.sequence, level.code.c_str(), level.type.c_str(),
                         level.map.c_str(), level.mapShipped ? "" : " (no map)");
        }
        if (std::fflush(out) != 0) {
            std::fprintf(stderr, "%s: the list could not be written\n", kProgram);
            return 1;
        }
        return 0;
    }

    int play() {
        const std::vector<Level> all = catalogue(_studentId);
        std::vector<playthrough::ListedLevel> listed;
        for (const Level& level : all) {
            listed.push_back({level.code, level.type, _options.choice.tipsOnly && namesTips(level)});
        }
        const std::vector<size_t> chosen = playthrough::chooseLevels(listed, _options.choice);
        if (chosen.empty()) {
            const std::string& replay = _options.choice.replay;
            std::fprintf(stderr, "%s: no level to play%s%s\n", kProgram, replay.empty() ? "" : " named ", replay.c_str());
            return 2;
        }
        int failed = 0;
        for (size_t index : chosen) {
            const Level& level = all[index];
            const Level* next = index + 1 < all.size() ? &all[index + 1] : nullptr;
            std::vector<std::string> failures;
            // With --mistake, one play per wrong move the level allows, each
            // from a fresh start.
            for (int mistake = 0;; ++mistake) {
                // The earlier levels are on record as won, as a learner who got here has them.
                recordEarlierWins(all, index);
                size_t allowed = 0;
                const std::vector<std::string> found = playLevel(level, next, _options.mistake ? mistake : -1, &allowed);
                failures.insert(failures.end(), found.begin(), found.end());
                if (!_options.mistake || static_cast<size_t>(mistake) + 1 >= allowed || _frames.stopped()) break;
            }
            if (failures.empty()) continue;
            ++failed;
            for (const std::string& line : failures) std::printf("FAIL %s\n", line.c_str());
            std::fflush(stdout);
            if (_frames.stopped()) break;
        }
        std::printf("%zu levels played, %d failed\n", chosen.size(), failed);
        return failed == 0 ? 0 : 1;
    }

    bool stopped() const { return _frames.stopped(); }
    void setDrawing(bool drawing) { _frames.setDrawing(drawing); }

private:
    void recordEarlierWins(const std::vector<Level>& all, size_t index) {
        StudentLevelFacade* facade = StudentLevelFacade::getInstance();
        __Integer* learner = __Integer::create(_studentId);
        for (size_t i = 0; i < index; ++i) {
            const playthrough::LearnerLevelRow row = playthrough::learnerLevelOf(_studentId, all[i].id);
            if (row.status == "COMPLETED") continue;
            facade->createStudentLevelEntry(learner, __Integer::create(all[i].id), "COMPLETED", 1, 3);
        }
        if (StudentLevelModel* record = recordOf(_studentId, all[index].id)) {
            facade->setCurrentLevel(learner, record->getEntityId());
        }
    }

    // Plays the level once; with `mistake` 0 or more, that wrong move of
    // those it allows first (`allowed` gets how many it allows).
    std::vector<std::string> playLevel(const Level& level, const Level* next, int mistake, size_t* allowed) {
        std::vector<std::string> failures;
        // A mistake's play names the profile: a level may be left stuck on one alone.
        const std::string where = mistake >= 0 ? " (on the " + _options.profile + " profile)" : "";
        auto fail = [&](const std::string& text) {
            const bool named = text.find(" on the " + _options.profile + " profile") != std::string::npos;
            failures.push_back(level.code + ": " + text + (named ? "" : where));
        };
        if (!level.mapShipped) {
            if (_options.skipMissing) {
                std::printf("SKIP %s: its map \"%s\" is not in the bundle\n", level.code.c_str(), level.map.c_str());
                return failures;
            }
            fail("its map \"" + level.map + "\" is not in the bundle");
            return failures;
        }
        const auto found = _options.lose.find(level.code);
        const Goal goal = found == _options.lose.end() ? Goal::Win : found->second;
        seedRandom(level.id);
        // The finger's draws too: each play of a level (one per mistake) its own.
        _player.setSeed(playthrough::levelSeed(level.id) + static_cast<uint32_t>(mistake + 1) * 0x85EBCA6Bu);
        _finger.clearLog();
        _finger.note("level " + level.code + " (" + level.type + ", " + level.map + ")");
        PlayedEvents played;
        // Its frames end with the autorelease pool: before the record is read.
        answerAlert();

        StudentLevelModel* record = recordOf(_studentId, level.id);
        if (!record) {
            fail("the learner has no record of it");
            return failures;
        }
        const playthrough::LearnerLevelRow before = playthrough::learnerLevelOf(_studentId, level.id);
        playthrough::PlayRecord check;
        check.level = level.code;
        check.studentId = _studentId;
        check.levelId = level.id;
        check.attemptsBefore = playthrough::attemptsOf(_studentId, level.id).size();
        check.bestStepsBefore = before.minSteps;
        check.bestStarsBefore = before.maxStars;
        check.fireWaterEdition = isFireWaterEdition() || isFireWaterFreeEdition();

        // Pushed over the first screen, as the level picker does.
        Scene* scene = buildLevelScene(record);
        if (!scene) {
            fail("the level could not be built from \"" + level.map + "\"");
            return failures;
        }
        // Held until the play is judged: the game pops the scene of a level
        // it refuses at its load, and the checks below still look at it.
        Retained<Scene> held;
        held.set(scene);
        _director->pushScene(scene);
        _frames.step();
        auto* game = dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag));
        const auto started = std::chrono::steady_clock::now();
        // A level that can no longer be won after the mistake ends within 30 s.
        _player.setMistake(mistake, 30 * 60);
        const playthrough::PlayOutcome outcome = _player.play(game, goal, _options.budget, level.code);
        *allowed = outcome.mistakesAllowed.size();
        // A loss after a mistake that was made is the level saying so; the
        // player judges it (LevelPlayer::judgeTheMistake).
        const bool mistaken = !outcome.mistake.empty() && outcome.mistake.find("could not be made") == std::string::npos;
        const long milliseconds = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
        check.won = outcome.endReason == kLevelEndWin;
        check.steps = outcome.countedSteps;
        check.par = outcome.par;
        check.endReasonText = getLevelEndReasonText(outcome.endReason);
        if (!outcome.failure.empty()) fail(outcome.failure);
        for (const std::string& hint : outcome.hintsNotShown) fail(hint);
        for (const std::string& hint : outcome.hintsFollowed) fail(hint);
        for (const std::string& fault : outcome.sightFaults) fail(fault);
        if (outcome.ended && goal == Goal::Win && !check.won && !mistaken) {
            fail("lost with the end reason \"" + check.endReasonText + "\"");
        }
        if (outcome.ended && goal != Goal::Win && check.won) fail("won a play meant to be lost");
        if (goal == Goal::FewerPumps && outcome.failure.empty() && outcome.note.empty()) {
            fail("no fire burned on after one pump fewer than it takes");
        }
        // The screen as a play that went wrong left it (where it got stuck,
        // or the wrong result). Only then: drawing a whole screen off-screen
        // and packing it cost as much as a level's play on a high-resolution
        // profile.
        if (!_options.out.empty() && !failures.empty()) {
            ::mkdir(_options.out.c_str(), 0755);
            _frames.drawNext();
            _frames.step();
            const std::string screen = _options.out + "/" + level.code + ".png";
            if (!saveScreen(_director, screen)) fail("its last screen could not be written to " + screen);
        }
        if (outcome.ended) {
            // The attempt is stored as the result shows; the seam may spoil it.
            _frames.steps(2);
            playthrough::applyStoreFault(_options.fault, _studentId, level.id);
            // The result moves on by itself: to the next level after a win,
            // to the same level after a loss.
            _frames.until([&] { return _director->getRunningScene() != scene; }, 60 * 20);
            Scene* after = _director->getRunningScene();
            if (after == scene) {
                fail("the result screen did not move on");
            } else {
                const int expected = check.won ? (next && next->mapShipped ? next->id : 0) : level.id;
                const int shown = levelIdOf(after);
                if (expected != 0 && shown != expected) {
                    fail("the result screen moved on to level " + std::to_string(shown) + ", expected " +
                         std::to_string(expected));
                }
                if (check.won && next && next->mapShipped) {
                    const playthrough::LearnerLevelRow unlocked = playthrough::learnerLevelOf(_studentId, next->id);
                    if (unlocked.isCurrent != 1 || unlocked.status == "NOT_STARTED") {
                        fail("StudentLevels row " + std::to_string(unlocked.id) + " of the next level " + next->code +
                             " is not unlocked (status \"" + unlocked.status + "\", current " +
                             std::to_string(unlocked.isCurrent) + ")");
                    }
                }
                // Back to the first screen for the next level.
                if (after != nullptr && _director->getSceneCount() > 1) {
                    _director->popScene();
                    _frames.step();
                }
            }
            check.levelPlayedReasons = played.reasons;
            for (const std::string& line : playthrough::checkPlay(check)) failures.push_back(line);
        } else {
            _finger.note("last frame " + std::to_string(_frames.count()));
            if (_director->getRunningScene() == scene) {
                _director->popScene();
                _frames.step();
            }
            // A level the game refuses is told in an alert a tick or two later.
            _frames.until([this] { return shownAlert() != nullptr; }, 4);
        }
        // A run whose touch log is missing does not pass as if it had one.
        const std::string log = keepLog(level);
        if (!log.empty()) fail("its touch log could not be written to " + log);
        const std::string verdict = failures.empty() ? "PASS" : "FAIL";
        std::string note = outcome.note;
        if (mistake >= 0) {
            note += (note.empty() ? "" : "; ") +
                    (outcome.mistake.empty() ? std::string("no wrong move it allows") : "after " + outcome.mistake);
        }
        if (_options.followHints) {
            note += (note.empty() ? "" : "; ") + std::to_string(outcome.movesAsHintsShowed) + " moves as the hints showed";
        }
        std::printf("%s %s: %s, %d steps (par %d), %ld frames, %ld ms%s%s\n", verdict.c_str(), level.code.c_str(),
                    check.endReasonText.c_str(), outcome.countedSteps, outcome.par, outcome.frames, milliseconds,
                    note.empty() ? "" : "; ", note.c_str());
        std::fflush(stdout);
        return failures;
    }

    // Writes the level's touch log into the output folder, if there is one;
    // the file's path when it could not be written, else nothing.
    std::string keepLog(const Level& level) {
        if (_options.out.empty()) return "";
        ::mkdir(_options.out.c_str(), 0755);
        const std::string path = _options.out + "/" + level.code + ".touches";
        return writeLines(path, _finger.log()) ? "" : path;
    }

    Director* _director;
    Options _options;
    playthrough::Finger _finger;
    playthrough::Frames _frames;
    playthrough::LevelPlayer _player;
    playthrough::PauseSight _sight;
    Marker _marker;
    int _studentId = 0;
};

} // namespace

int main(int argc, char** argv) {
    LaunchOptions launch;
    std::string error;
    if (!launch.parse(argc, argv, &error)) {
        std::fprintf(stderr, "%s: %s\n%s", kProgram, error.c_str(), usage().c_str());
        return 2;
    }
    if (launch.help) {
        std::printf("%s", usage().c_str());
        return 0;
    }
    if (launch.frames != 0) {
        std::fprintf(stderr, "%s: --frames does not apply: each level plays until it ends or its --budget runs out\n%s",
                     kProgram, usage().c_str());
        return 2;
    }
    Options options;
    if (!parseOptions(launch.otherArguments, &options)) return 2;
    // The child's first look alone would use up each level's frames: no
    // level could be finished, so nothing is played.
    if (options.thinkSeconds * 60 >= options.budget) {
        std::fprintf(stderr,
                     "%s: --think %ld pauses %ld frames before the first move, which leaves none of --budget %ld "
                     "for the play\n",
                     kProgram, options.thinkSeconds, options.thinkSeconds * 60, options.budget);
        return 2;
    }
    // The output folder is made, with its missing parents, before any level
    // plays: a folder that cannot be made is refused now, not after a run.
    std::error_code outMade;
    if (!options.out.empty() && !std::filesystem::create_directories(options.out, outMade) &&
        (outMade || !std::filesystem::is_directory(options.out, outMade))) {
        std::fprintf(stderr, "%s: --out %s cannot be made: %s\n", kProgram, options.out.c_str(),
                     outMade ? outMade.message().c_str() : "it is not a folder");
        return 2;
    }
    options.profile = launch.device.empty() ? "pad" : launch.device;
    // --list puts the list alone on standard output: the device line and the
    // game's log while it starts go to standard error instead.
    std::FILE* listing = stdout;
    if (options.list) {
        std::fflush(stdout);
        const int kept = ::dup(STDOUT_FILENO);
        listing = kept < 0 ? nullptr : ::fdopen(kept, "w");
        if (!listing || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            std::fprintf(stderr, "%s: standard output cannot be kept for the list\n", kProgram);
            return 1;
        }
    }
    // A replay is for watching: in a window unless there is no display.
    if (options.choice.replay.empty()) launch.headless = true;
    bool headless = programshell::applyOptions(kProgram, launch);
    // The run makes its working copy anew (below); one that another program
    // holds is that program's to use, and stays as it is with its journal
    // files. Asked before the game starts, so that the start does not wait
    // for the lock first.
    if (workingCopyIsHeld()) {
        heldByAnotherProgram(FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName);
        return 2;
    }

    AppDelegate app;
    app.initGLContextAttrs();
    GLViewImpl* view = nullptr;
    if (!headless) {
        view = GLViewImpl::create(AppDelegate::kViewName);
        if (!view) headless = true;
    }
    std::string screenshots;
    if (headless) {
        view = programshell::createOffScreenView(kProgram, AppDelegate::kViewName, &screenshots);
        if (!view) return 1;
    }
    programshell::printDevice(kProgram, headless);
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    if (!app.applicationDidFinishLaunching()) {
        std::fprintf(stderr, "%s: the game could not start: %s\n", kProgram, app.launchError().c_str());
        return 1;
    }
    if (!options.resources.empty()) {
        // Ahead of the bundle: a map there stands in for the bundle's own.
        std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
        std::string folder = options.resources;
        if (folder.back() != '/') folder += '/';
        paths.insert(paths.begin(), folder);
        FileUtils::getInstance()->setSearchPaths(paths);
    }
    // The working copy is made anew from the seed (a seed under --resources
    // first, with levels of its own), so the levels played are those of the
    // catalogue as last built, not those of the copy an earlier run made.
    try {
        bootstrapDatabase(true);
    } catch (const DatabaseBootstrapError& failure) {
        // Taken by another program since the start: left as it is.
        if (failure.problem() == StorageProblem::locked) {
            heldByAnotherProgram(learnerDatabaseState().workingCopy);
            return 2;
        }
        std::fprintf(stderr, "%s: the learner database could not be made from the seed: %s\n", kProgram,
                     failure.what());
        return 1;
    } catch (const std::runtime_error& failure) {
        std::fprintf(stderr, "%s: the learner database could not be made from the seed: %s\n", kProgram,
                     failure.what());
        return 1;
    }
    // PLAYTHROUGH_TRACE=2 shows the game's own log beside the plan.
    const char* trace = std::getenv("PLAYTHROUGH_TRACE");
    if (trace && std::string(trace) == "2") {
        setGameLogSink([](const std::string& line) { std::fprintf(stderr, "  game: %s", line.c_str()); });
    }
    int status = 0;
    {
        Run run(director, options, !headless);
        if (!headless) run.enableMarker();
        run.setDrawing(!headless);
        if (!run.makeLearner()) {
            status = 1;
        } else if (options.list) {
            status = run.list(listing);
        } else {
            status = run.play();
            // A replay stays on its result a moment before the window closes.
            if (!headless && !run.stopped()) {
                for (int i = 0; i < 120; ++i) director->mainLoop(playthrough::Frames::kFrameSeconds);
            }
        }
    }
    if (listing != stdout) std::fclose(listing);
    ZorvantaRandom::setDrawSource(nullptr);
    setGameLogSink(nullptr);
    SimpleAudioEngine::end();
    director->end();
    director->mainLoop();
    // The game's own end: what a lock kept from being saved is written now.
    app.applicationWillTerminate();
    return status;
}
