/*
 * Carries the life cycle that the concrete tips share: start enters the tip in a list of running
 * tips and watches for the level's exit, finish tears it down and starts the next link, and
 * onLevelExit tears down the rest of the chain. A tip owns itself through its creation reference,
 * so finish and onLevelExit end in release and must not touch the tip afterwards. Callbacks go
 * through guarded or observe, which test _alive before using the tip and hand JSON errors to
 * abandonChain. A tip runs one hint action at a time, kept in _hintAction so that cleanUp can stop
 * it.
 */
#include "game/tips/Tip.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/renderer/EngineServices.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/Scene.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/runtime/Skeleton.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/base/GameLog.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/hud/PowerUpPanel.h"
#include "game/levels/board/VoiceOver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The tip's end of one notification registration. The notification centre
// does not retain its targets and still calls registrations removed during
// the post that removed them, so a tip never registers itself: it registers
// a relay that it detaches when it stops observing and that lives on until
// the frame's autorelease pool drains.
class Tip::Relay : public engine::Ref {
public:
    Relay(std::string name, std::function<void(engine::Ref*)> handler)
        : _name(std::move(name)), _handler(std::move(handler)) {}
    void onNotification(engine::Ref* sender) {
        if (_attached) _handler(sender);
    }
    // Clears the flag before removing the registration, so a post already under way that still
    // reaches this relay does not run the handler.
    void detach() {
        _attached = false;
        engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    }
    const std::string& getName() const { return _name; }

private:
    std::string _name;
    std::function<void(engine::Ref*)> _handler;
    bool _attached = true;
};

namespace {
// The tips started and not gone yet, in the order they started.
std::vector<Tip*>& startedTips() {
    static std::vector<Tip*> tips;
    return tips;
}
} // namespace

Tip::Tip() {
    static unsigned long made = 0;
    // Serials begin at 1 and go up with each construction, whether or not the tip is ever started.
    _serial = ++made;
}

Tip::~Tip() {
    // The list holds bare pointers, so the tip has to leave it before its memory goes. _alive is
    // destroyed after this body, and from then on guarded callbacks find their weak pointer
    // expired.
    std::vector<Tip*>& started = startedTips();
    started.erase(std::remove(started.begin(), started.end(), this), started.end());
    stopObservingAll();
    if (_hintAction) _hintAction->release();
    if (_gestureCharacter) _gestureCharacter->release();
}

void Tip::setLevel(GameBoard* board) {
    _level.set(board);
}

// Retains the new action before releasing the old one, so an action kept alive only through the
// old one survives the swap. Passing null just drops the current one; it does not stop it, which
// is why cleanUp stops the action first.
void Tip::setHintAction(engine::Action* action) {
    if (action == _hintAction) return;
    if (action) action->retain();
    if (_hintAction) _hintAction->release();
    _hintAction = action;
}

void Tip::setGestureCharacter(Gesture* gesture) {
    if (gesture == _gestureCharacter) return;
    if (gesture) gesture->retain();
    if (_gestureCharacter) _gestureCharacter->release();
    _gestureCharacter = gesture;
}

void Tip::initWithJson(const json::value& object, GameBoard* board) {
    setJson(object);
    setLevel(board);
    // A missing key means no delay, but a key that is present with a value other than a number
    // throws out of here to the builder.
    _repeatAfter = hasKey("repeatAfter") ? readNumber("repeatAfter") : 0.0f;
    _winSize = engine::services().winSize;
}

void Tip::start() {
    // The list gets the tip only on its first start, so a repeated call leaves no second entry.
    if (!_started) startedTips().push_back(this);
    _started = true;
    // Both notifications lead to the same handler; if a level posts both, _ending makes the second
    // one do nothing.
    observe(kExitLevel, [this](engine::Ref* sender) { onLevelExit(sender); });
    observe(kPlayerReachedExit, [this](engine::Ref* sender) { onLevelExit(sender); });
}

// The order matters: cleanUp silences this tip's voice, mask and observers before the next tip
// sets up its own, and release comes last because it may delete this tip.
void Tip::finish() {
    cleanUp();
    startNext();
    release();
}

void Tip::startNext() {
    if (!_next) {
        engine::__NotificationCenter::getInstance()->postNotification(kFinishedExecutingTips);
        return;
    }
    Tip* next = _next;
    try {
        // A next tip that fails to read its keys abandons itself and the links after it. The error
        // stops here, so finish still reaches its release.
        next->start();
    } catch (const json::exception& error) {
        next->abandonChain(error);
    }
}

// Walks the chain by recursion, started or not. For A, B, C with A running, the clean-ups go A, B,
// C and the releases C, B, A, so each tip still exists while it passes the exit on through _next.
void Tip::onLevelExit(engine::Ref* sender) {
    if (_ending) return;
    _ending = true;
    cleanUp();
    if (_next) _next->onLevelExit(sender);
    release();
}

// May run more than once, since it leaves the pointers null and the relay list empty. Observers go
// first so that no notification reaches a half-dismantled tip; the gesture and action are dropped
// last because the steps before still use them.
void Tip::cleanUp() {
    stopObservingAll();
    if (_hintAction) {
        engine::services().actionManager->removeAction(_hintAction);
        _hintAction->stop();
    }
    if (_gestureCharacter) {
        // The mask hangs from the same parent as the hand, so that parent is looked up through the
        // gesture's node while the gesture is still held.
        if (engine::Node* node = _gestureCharacter->getNode()) hideMask(node->getParent());
        // Hidden, its animations stopped and its skeleton's listeners dropped.
        _gestureCharacter->cleanUp();
    }
    VoiceOverFactory::getInstance()->setCurrentVoiceOver(nullptr);
    _voice.set(nullptr);
    setGestureCharacter(nullptr);
    setHintAction(nullptr);
}

const std::vector<Tip*>& Tip::running() {
    return startedTips();
}

// A voice counts only once it has been played and while it still speaks; otherwise the answer
// rests on the hand alone.
bool Tip::isHintShowing() const {
    VoiceOver* voice = _voice.get();
    if (voice && voice->wasPlayed() && voice->isPlaying()) return true;
    return handShown();
}

// Climbs from the hand to the running scene. A hand whose ancestors end without meeting that
// scene, such as one in a scene no longer running, counts as not shown.
bool Tip::handShown() const {
    engine::Node* node = _gestureCharacter ? _gestureCharacter->getNode() : nullptr;
    if (!node || !node->isRunning()) return false;
    // Shown only while every node above it is shown too, up to the scene.
    for (engine::Node* each = node; each; each = each->getParent()) {
        if (!each->isVisible()) return false;
        if (each == runningScene()) return true;
    }
    return false;
}

// Writes both outputs only when it returns true. Pressing compares the bone's local position with
// its setup position, within 2% of the setup distance from the root: for a setup place of (30, 40)
// the distance is 50 and the tolerance 1, so an offset of 0.8 is a press and one of about 16.7, a
// third of the way, is a hover.
bool Tip::fingertip(engine::Vec2* at, bool* pressing) const {
    if (!handShown()) return false;
    skeleton::SkeletonAnimation* node = _gestureCharacter->getSkeletonAnimation();
    const skSkeleton* skeleton = node ? node->getSkeleton() : nullptr;
    if (!skeleton) return false;
    // The hand's picture hangs from its bone so that the fingertip lies on
    // the bone's origin (gesture.character); the animations move the bone.
    for (const skBone* bone : skeleton->bones) {
        if (!bone->data || bone->data->name != kHandBone) continue;
        *at = node->convertToWorldSpace(engine::Vec2(bone->worldX, bone->worldY));
        // Down at its setup place (the animations hold it there while it
        // presses), moved a third of the way from the root while it hovers.
        const float reach = std::hypot(bone->data->x, bone->data->y);
        *pressing = std::hypot(bone->x - bone->data->x, bone->y - bone->data->y) <= 0.02f * reach;
        return true;
    }
    return false;
}

// Returns an empty text where readString would throw, because abandonChain calls it while
// reporting an error. It also leaves _lastKey alone, so the log still names the key that failed.
std::string Tip::getTypeName() const {
    if (_json.type != json::kind::object || !_json.members) return "";
    auto found = _json.members->find("type");
    if (found == _json.members->end() || found->second.type == json::kind::object ||
        found->second.type == json::kind::array) {
        return "";
    }
    return found->second.text;
}

void Tip::abandonChain(const std::exception& error) {
    // An error raised while the tip is already being torn down is neither logged nor posted a
    // second time.
    if (_ending) return;
    const auto* reading = dynamic_cast<const json::exception*>(&error);
    std::string where = _lastKey.empty() ? "" : "key \"" + _lastKey + "\"";
    // A parser offset of 0 or more is more exact than a key and replaces it; a negative one means
    // the error has no place in the text.
    if (reading && reading->offset >= 0) where = "offset " + std::to_string(reading->offset);
    // One line, so that a broken tips file is easy to find in the log.
    gameLog("Tips: %s: tip \"%s\" cannot be read at %s; the level goes on without its tips",
            _sourceName.c_str(), getTypeName().c_str(), where.empty() ? "its object" : where.c_str());
    // This may delete the tip, so the log line above comes first and the post below uses no
    // member.
    onLevelExit(nullptr);
    engine::__NotificationCenter::getInstance()->postNotification(kFinishedExecutingTips);
}

// --- Key readers -----------------------------------------------------------

bool Tip::hasKey(const std::string& key) const {
    return _json.type == json::kind::object && _json.members && _json.members->count(key) > 0;
}

// Returns a reference into the object passed in, valid only as long as that object is kept
// unchanged.
static const json::value& member(const json::value& object, const std::string& key) {
    if (object.type != json::kind::object || !object.members) throw json::invalid_type_cast();
    auto found = object.members->find(key);
    if (found == object.members->end()) throw json::invalid_index();
    return found->second;
}

std::string Tip::readString(const std::string& key) const {
    // Recorded before the lookup, so that a missing key is named in the log as well as one of the
    // wrong kind.
    _lastKey = key;
    const json::value& value = member(_json, key);
    // Anything but an object or array passes as its text, so a number 5 reads as "5".
    if (value.type == json::kind::object || value.type == json::kind::array) throw json::invalid_type_cast();
    return value.text;
}

float Tip::readNumber(const std::string& key) const {
    _lastKey = key;
    const json::value& value = member(_json, key);
    if (value.type != json::kind::number) throw json::invalid_type_cast();
    return std::strtof(value.text.c_str(), nullptr);
}

int Tip::readInteger(const std::string& key) const {
    _lastKey = key;
    const json::value& value = member(_json, key);
    if (value.type != json::kind::number) throw json::invalid_type_cast();
    const double number = std::strtod(value.text.c_str(), nullptr);
    // Out of range would be undefined; such a tag or order names nothing.
    if (!(number > -2147483648.0 && number < 2147483648.0)) throw json::invalid_type_cast();
    return static_cast<int>(number);
}

bool Tip::readBoolean(const std::string& key) const {
    _lastKey = key;
    const json::value& value = member(_json, key);
    if (value.type != json::kind::boolean) throw json::invalid_type_cast();
    return value.text == "true";
}

std::string Tip::readStartNotification() const {
    return hasKey("startNotification") ? readString("startNotification") : std::string();
}

// --- Scene helpers ---------------------------------------------------------

engine::Scene* Tip::runningScene() {
    return engine::services().runningScene;
}

engine::Node* Tip::levelLayer() {
    engine::Scene* scene = runningScene();
    return scene ? scene->getChildByTag(ZorvantaLayerBase::kLevelTag) : nullptr;
}

// Needs _winSize, so initWithJson must have run. With a window 800 wide and a hand 200 wide the
// scale is 800 * 0.125 / 200 = 0.5; a zero width keeps the scale as it is rather than dividing by
// it. The hand starts hidden until a hint shows it.
void Tip::addGestureCharacter() {
    Gesture* gesture = Gesture::create();
    setGestureCharacter(gesture);
    if (!gesture) return;
    gesture->loadCharacter();
    engine::Node* node = gesture->getNode();
    if (!node) return;
    const float width = node->getContentSize().width;
    // The hand is an eighth of the window wide.
    if (width > 0.0f) node->setScale(_winSize.width * 0.125f / width);
    node->setVisible(false);
}

void Tip::addMask(engine::Node* parent, int z) {
    if (engine::Node* made = getMask(parent)) {
        // A second mask would leave the one that showMask finds at the
        // earlier tip's z-order: the slice tip's lies over every block.
        made->setVisible(false);
        parent->reorderChild(made, z);
        return;
    }
    Mask::create(getLevel(), z, parent);
}

engine::Node* Tip::getMask(engine::Node* parent) {
    return parent ? parent->getChildByTag(kMaskTag) : nullptr;
}

void Tip::showMask(engine::Node* parent) {
    engine::Node* mask = getMask(parent);
    if (!mask) return;
    mask->setVisible(true);
    // A shown mask would take every touch that reaches it: the child could
    // then make no move but the hinted one, not even another right one.
    if (auto* object = dynamic_cast<LevelObject*>(mask)) object->setTouchEnabled(false);
}

void Tip::hideMask(engine::Node* parent) {
    if (engine::Node* mask = getMask(parent)) mask->setVisible(false);
}

// Looks among the scene's direct children only, and does nothing when none has the tag or the one
// found is no LevelObject.
void Tip::setTouchEnabledOnSceneChild(bool enabled, int tag) {
    engine::Scene* scene = runningScene();
    auto* object = scene ? dynamic_cast<LevelObject*>(scene->getChildByTag(tag)) : nullptr;
    if (object) object->setTouchEnabled(enabled);
}

void Tip::setPowerUpPanelVisible(bool visible) {
    engine::Node* level = levelLayer();
    // The controls are a sibling of the level layer, so they are reached through its parent; any
    // missing link leaves the panel untouched.
    engine::Node* parent = level ? level->getParent() : nullptr;
    auto* controls =
        parent ? dynamic_cast<ControlsLayer*>(parent->getChildByTag(ControlsLayer::kControlsTag)) : nullptr;
    PowerUpPanel* panel = controls ? controls->getPowerUpPanel() : nullptr;
    if (!panel) return;
    panel->setVisible(visible);
    if (visible) panel->onPowerUpCountUpdated(nullptr);
}

// --- Guarded work ----------------------------------------------------------

std::function<void()> Tip::guarded(std::function<void()> work) {
    // Captures a weak pointer because a shared one would keep the token alive as long as the
    // callback and the check would never fail.
    std::weak_ptr<int> alive = _alive;
    return [this, alive, work = std::move(work)] {
        if (!alive.lock()) return;
        try {
            work();
        } catch (const json::exception& error) {
            // Checked again because the work may have finished the tip, and so deleted it, before
            // throwing. Other exception types pass through.
            if (alive.lock()) abandonChain(error);
        }
    };
}

void Tip::queueStep(std::function<void()> work) {
    // cleanUp does not withdraw queued work; what stops it is the token expiring when the tip is
    // destroyed.
    engine::services().scheduler->performFunctionInEngineThread(guarded(std::move(work)));
}

// The new relay's creation reference belongs to _relays until stopObserving or stopObservingAll
// hands it to the autorelease pool. Observing the same name twice makes two relays, and both
// handlers run.
void Tip::observe(const std::string& name, std::function<void(engine::Ref*)> handler) {
    std::weak_ptr<int> alive = _alive;
    auto* relay = new Relay(name, [this, alive, handler = std::move(handler)](engine::Ref* sender) {
        if (!alive.lock()) return;
        try {
            handler(sender);
        } catch (const json::exception& error) {
            if (alive.lock()) abandonChain(error);
        }
    });
    engine::__NotificationCenter::getInstance()->addObserver(
        relay, ENG_CALLFUNCO_SELECTOR(Relay::onNotification), name, nullptr);
    _relays.push_back(relay);
}

// Drops every relay with this name. A handler may call it on its own notification: the relay it
// runs in is autoreleased rather than released, so its captures outlast the call.
void Tip::stopObserving(const std::string& name) {
    for (auto it = _relays.begin(); it != _relays.end();) {
        if ((*it)->getName() != name) {
            ++it;
            continue;
        }
        (*it)->detach();
        (*it)->autorelease();
        it = _relays.erase(it);
    }
}

void Tip::stopObservingAll() {
    for (Relay* relay : _relays) {
        relay->detach();
        relay->autorelease();
    }
    _relays.clear();
}

// Without a notification the handler runs inside this call, and a JSON error from it goes up to
// whoever called start instead of being caught by a relay. With one, the handler runs at each post
// until the tip stops observing, so a handler meant to run once must stop it itself.
void Tip::onStartNotificationOrNow(std::function<void(engine::Ref*)> handler) {
    const std::string name = readStartNotification();
    if (name.empty()) {
        handler(nullptr);
    } else {
        observe(name, std::move(handler));
    }
}

void Tip::runHintOnScene(engine::Action* action) {
    engine::Scene* scene = runningScene();
    // With no scene or no action the earlier hint keeps running.
    if (!scene || !action) return;
    if (_hintAction) {
        engine::services().actionManager->removeAction(_hintAction);
        _hintAction->stop();
    }
    setHintAction(action);
    scene->runAction(action);
}

// With a repeatAfter of 3, a hint delay of 2 and a pause of 1, the hint shows at 3 seconds, hides
// at 5, and shows again at 9. The delays are read here once, so a later setRepeatAfter does not
// change a loop already running.
void Tip::runRepeatingHint(std::function<void()> show, std::function<void()> hide, float pauseAfterHide) {
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::DelayTime::create(_repeatAfter));
    steps.pushBack(engine::CallFunc::create(guarded(std::move(show))));
    steps.pushBack(engine::DelayTime::create(getHintDelay()));
    steps.pushBack(engine::CallFunc::create(guarded(std::move(hide))));
    if (pauseAfterHide > 0.0f) steps.pushBack(engine::DelayTime::create(pauseAfterHide));
    runHintOnScene(engine::RepeatForever::create(engine::Sequence::create(steps)));
}

// Shares the single hint slot with runRepeatingHint, so starting one ends the other.
void Tip::runOneShot(std::function<void()> step) {
    runHintOnScene(engine::Sequence::create(engine::DelayTime::create(_repeatAfter),
                                            engine::CallFunc::create(guarded(std::move(step))), nullptr));
}

// Keeps the gesture itself, so the next round of a repeating hint can show it again; cleanUp is
// what lets go of it.
void Tip::hideGesture() {
    if (!_gestureCharacter) return;
    if (engine::Node* node = _gestureCharacter->getNode()) node->setVisible(false);
    _gestureCharacter->resetToSetupPose();
}

void Tip::playVoice(const std::vector<std::string>& keys) {
    VoiceOver* voice = VoiceOverFactory::getInstance()->createVoiceOver(keys);
    // Replaces the voice kept before, even with null, so isHintShowing asks only about the latest
    // one.
    _voice.set(voice);
    if (voice) voice->play();
}
