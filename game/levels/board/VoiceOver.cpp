/*
 * Turns clip keys into timed clips and plays them in turn over faded music. The factory builds a
 * VoiceOver from the keys, stops the one before it and keeps the new one as current. Once started,
 * it joins the running scene, and playNext() and playNextSound() lead to each other through
 * delayed actions until the queue is empty and stop() ends it. The queue pointer doubles as the
 * state: once it is null the sequence is over and the factory may start another. VoiceCounter sits
 * on top and decides which warning calls reach the factory.
 */
#include "game/levels/board/VoiceOver.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/renderer/EngineServices.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Array.h"
#include "engine/scene/Scene.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ZorvantaJson.h"
#include "game/levels/board/PowerUpManager.h"

#include <cstdlib>

// --- one clip ------------------------------------------------------------------------

VoiceOverDetail* VoiceOverDetail::create() { return createAutoreleased<VoiceOverDetail>(); }

// --- a spoken sequence ---------------------------------------------------------------

VoiceOver* VoiceOver::create() { return createAutoreleased<VoiceOver>(); }

VoiceOver::~VoiceOver() { dropQueue(); }

bool VoiceOver::init() {
    if (!engine::Node::init()) return false;
    _queue = engine::__Array::create();
    _queue->retain();
    return true;
}

// Leaving the scene ends the sequence even when stop() was not called: with the queue gone
// isPlaying() is false, and a later stop() returns at its first line.
void VoiceOver::onExit() {
    engine::Node::onExit();
    dropQueue();
}

void VoiceOver::dropQueue() {
    if (!_queue) return;
    _queue->release();
    _queue = nullptr;
}

void VoiceOver::addVoiceOverDetail(VoiceOverDetail* detail) {
    if (_queue && detail) _queue->addObject(detail);
}

void VoiceOver::play() { playSound(kLeadIn); }

void VoiceOver::playSound(float delay) {
    _played = true;
    engine::Scene* scene = engine::services().runningScene;
    if (scene && !getParent()) scene->addChild(this);
    ZorvantaUtil::getInstance()->fadeOutBackgroundMusic();
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(delay),
                                                     engine::CallFunc::create([this] { playNext(); })));
}

void VoiceOver::playNext() {
    if (!_queue || _queue->count() == 0) {
        stop(false);
        return;
    }
    auto* detail = static_cast<VoiceOverDetail*>(_queue->getObjectAtIndex(0));
    // Removal from the queue could free the clip, so a reference is taken first; playNextSound()
    // gives it back.
    detail->retain();
    _queue->removeObjectAtIndex(0);
    playNextSound(detail);
}

// Uses up one reference to the clip, so a caller must retain it first, as playNext() does. The
// wait is the length from the table, not a signal from the player: clips of 1.2 s and 0.8 s start
// at about 0.15 s and 1.35 s after play(), and stop() follows at about 2.15 s.
void VoiceOver::playNextSound(VoiceOverDetail* detail) {
    gameLog("Playing Sound: %s", detail->getPath().c_str());
    _effectId = ZorvantaUtil::getInstance()->playEffect(detail->getPath().c_str());
    engine::Action* next = engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(detail->getDuration()), engine::CallFunc::create([this] { playNext(); }));
    next->setTag(kNextClipActionTag);
    runAction(next);
    detail->release();
}

void VoiceOver::stop(bool keepMusicDown) {
    if (!_queue) return;
    if (!keepMusicDown) ZorvantaUtil::getInstance()->fadeInBackgroundMusic();
    stopAllActions();
    ZorvantaUtil::getInstance()->stopEffect(_effectId);
    dropQueue();
    // The factory or the caller may hold the last other reference.
    retain();
    removeFromParentAndCleanup(true);
    release();
}

// Leaves out the clip now playing, which playNext() has already taken from the queue: for 1.2 s
// and 0.8 s it gives 2.0 before the start, 0.8 during the first clip and 0 after stop().
float VoiceOver::getTotalDuration() const {
    float total = 0.0f;
    for (ssize_t i = 0; _queue && i < _queue->count(); ++i) {
        total += static_cast<VoiceOverDetail*>(_queue->getObjectAtIndex(i))->getDuration();
    }
    return total;
}

// --- the factory ---------------------------------------------------------------------

VoiceOverFactory* VoiceOverFactory::getInstance() {
    static VoiceOverFactory* factory = [] {
        auto* made = new VoiceOverFactory();
        made->init();
        return made;
    }();
    return factory;
}

bool VoiceOverFactory::init() {
    reloadDurations();
    return true;
}

void VoiceOverFactory::reloadDurations() {
    _durations = json::value();
    const std::string text = ZorvantaJson::getInstance()->readJsonFile(kDurationTable);
    try {
        _durations = json::parse(text.data(), text.data() + text.size(), kDurationTable);
    } catch (const json::exception&) {
        _durations = json::value();
    }
    // Valid JSON of another kind, such as a list, ends here just as a failed parse does.
    if (_durations.type != json::kind::object) {
        // A broken table silences no clip: each plays with no wait after it.
        gameLog("The voice-over duration table cannot be read: every clip counts as 0 s");
    }
}

// A finished voice-over stays retained here until another value replaces it, so
// getCurrentVoiceOver() can return one that has stopped.
void VoiceOverFactory::setCurrentVoiceOver(VoiceOver* voiceOver) {
    if (voiceOver == _current) return;
    if (voiceOver) voiceOver->retain();
    if (_current) _current->release();
    _current = voiceOver;
}

// The key picks both the file and the table entry: "7" gives numbers/7-2.aac, looked up as
// "./numbers/7-2.aac", and "Pause" gives voiceOver/Pause.aac. A clip missing from the table gets 0
// s without a log line, so the next clip starts right after it.
VoiceOverDetail* VoiceOverFactory::createVoiceOverDetail(const std::string& key) {
    const bool number = ZorvantaUtil::isDigitsOnly(key);
    // Kept word for word: the clips' folders and names in the bundle.
    const std::string path = number ? "Assets/audio/sounds/numbers/" + key + "-2.aac"
                                    : "Assets/audio/sounds/voiceOver/" + key + ".aac";
    const std::string member = number ? "./numbers/" + key + "-2.aac" : "./voiceOver/" + key + ".aac";
    float duration = 0.0f;
    if (_durations.type == json::kind::object && _durations.members) {
        auto found = _durations.members->find(member);
        if (found != _durations.members->end()) {
            if (found->second.type == json::kind::number) {
                duration = static_cast<float>(std::strtod(found->second.text.c_str(), nullptr));
            } else {
                gameLog("The duration of %s is not a number: it counts as 0 s", member.c_str());
            }
        }
    }
    VoiceOverDetail* detail = VoiceOverDetail::create();
    detail->setPath(path);
    detail->setDuration(duration);
    return detail;
}

VoiceOver* VoiceOverFactory::createVoiceOver(const std::vector<std::string>& keys) {
    VoiceOver* voiceOver = VoiceOver::create();
    if (!voiceOver) return nullptr;
    for (const std::string& key : keys) {
        // An empty key names no clip (a result without a praise line gives
        // one): it is left out rather than played as the file ".aac".
        if (key.empty()) {
            gameLog("Voice-over: a clip key with an empty name is left out");
            continue;
        }
        voiceOver->addKey(key);
        voiceOver->addVoiceOverDetail(createVoiceOverDetail(key));
    }
    // Stopping comes before the switch, since stopCurrentVoiceOver() acts on whatever is current;
    // the other way round it would stop the new voice-over.
    stopCurrentVoiceOver(true);
    setCurrentVoiceOver(voiceOver);
    return voiceOver;
}

VoiceOver* VoiceOverFactory::playVoiceOver(const std::vector<std::string>& keys) {
    if (isPlaying()) return nullptr;
    VoiceOver* voiceOver = createVoiceOver(keys);
    if (voiceOver) voiceOver->play();
    return voiceOver;
}

void VoiceOverFactory::stopCurrentVoiceOver(bool keepMusicDown) {
    if (_current) _current->stop(keepMusicDown);
}

bool VoiceOverFactory::isPlaying() const { return _current && _current->isPlaying(); }

// --- the warning lines ---------------------------------------------------------------

namespace {

// Plays on counts 0, 3, 6 and 9; every call counts.
int rationed(int& count, const char* line) {
    // A turn is used up even when playVoiceOver() refuses because another voice-over has not
    // stopped: the count goes from 0 to 1 all the same, and the line gets its next chance at 3.
    if (line && count <= 10 && count % 3 == 0) VoiceOverFactory::getInstance()->playVoiceOver({line, "Pause"});
    return ++count;
}

} // namespace

VoiceCounter* VoiceCounter::create() { return createAutoreleased<VoiceCounter>(); }

VoiceCounter::~VoiceCounter() { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }

bool VoiceCounter::init() {
    engine::__NotificationCenter::getInstance()->addObserver(
        this, ENG_CALLFUNCO_SELECTOR(VoiceCounter::onPowerUpCountUpdated), PowerUpManager::kCountUpdated, nullptr);
    return true;
}

// A change of any tool count clears both, balloons included: after two glue calls the count is 2,
// a new balloon sets it to 0, and the next glue call may speak again.
void VoiceCounter::onPowerUpCountUpdated(engine::Ref*) {
    _outOfScissorsCount = 0;
    _noGlueCount = 0;
}

// Kept word for word below: the clip keys and the log lines support reads.
void VoiceCounter::playOutOfScissors() {
    // The call inside the log arguments does the real work: without this line there would be
    // neither clip nor count.
    gameLog("Current Out OF Scissors value: %d", rationed(_outOfScissorsCount, "You_are_out_of_scissors_1"));
}

void VoiceCounter::playNoGlueLeft() {
    gameLog("Current Out OF Glue value: %d", rationed(_noGlueCount, "You_have_no_glue_left_1"));
}

void VoiceCounter::playFrozenObjectCannotBeMoved(engine::Ref* object) {
    auto* voiced = dynamic_cast<FrozenObjectVoice*>(object);
    const char* line = voiced ? voiced->getFrozenVoiceLine() : nullptr;
    // Another kind of object, or none, still counts.
    gameLog("Current Frozen weight value: %d", rationed(_frozenObjectCount, line));
}
