#pragma once

// Depends on: the level's board, its objects and characters (game/levels),
// the game's JSON values (game/base), actions and the scheduler of the
// engine.
//
// One scripted step of a level's tutorial. Tips form a singly linked chain;
// nothing retains a tip: it is created holding its own reference and
// releases it when it finishes or when the level exits.
//
//   state    event                                 next
//   built    start (level or previous tip)         running
//   built    previous tip's onLevelExit            gone (never started)
//   running  its trigger -> finish                 gone; next started, or
//                                                  "FinishedExecutingTips"
//   running  "exit_level" / "player_reached_exit"  gone, with every later tip;
//                                                  nothing posted
//
// Work that outlives the call that queued it (a first step queued for the
// next frame, an action's callback, a notification) is wrapped so that it
// does nothing once its tip is gone. Reading errors of the tip's JSON in such
// work end the chain as a level exit would and post "FinishedExecutingTips",
// so that the level plays on without its tips.

#include "engine/foundation/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "game/base/Json.h"
#include "game/data/BaseModel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Action;
class Node;
class Scene;
} // namespace engine

class GameBoard;
class Gesture;
class VoiceOver;

// The groups of level objects the state tips act on.
enum TipTargetGroup {
    BLOCK_FACTORY = 0,
    WATER_FACTORY = 1,
    POWER_UP_PANEL = 2,
    USER_INPUT_OBJECTS = 3,
    SNAPPED_USER_INPUT_OBJECTS = 4,
};

class Tip : public engine::Ref {
public:
    ~Tip() override;

    virtual json::value getJson() const { return _json; }
    virtual void setJson(const json::value& value) { _json = value; }
    virtual GameBoard* getLevel() const { return _level.get(); }
    virtual void setLevel(GameBoard* board);
    // Seconds a repeating hint stays shown.
    virtual float getHintDelay() const { return 2.0f; }
    virtual float getRepeatAfter() const { return _repeatAfter; }
    virtual void setRepeatAfter(float seconds) { _repeatAfter = seconds; }
    virtual engine::Action* getHintAction() const { return _hintAction; }
    virtual void setHintAction(engine::Action* action);
    virtual Gesture* getGestureCharacter() const { return _gestureCharacter; }
    virtual void setGestureCharacter(Gesture* gesture);
    virtual bool init() { return true; }
    virtual Tip* getNext() const { return _next; }
    virtual void setNext(Tip* next) { _next = next; }
    // Keeps the object and the board and reads "repeatAfter" (a number).
    virtual void initWithJson(const json::value& object, GameBoard* board);
    // Subclasses call the base first: it watches for the level's exit.
    virtual void start();
    virtual void finish();
    virtual void startNext();
    virtual void onLevelExit(engine::Ref* sender);
    virtual void cleanUp();

    bool wasStarted() const { return _started; }
    // Told apart from every other tip made while the program runs: a tip
    // made in place of one that is gone may take its address.
    unsigned long getSerial() const { return _serial; }
    int getShowCount() const { return _showCount; }
    // Where the tip was read from, for the log line of a reading error: the
    // file, and the tip's place in its "AfterStart" list (from 0).
    void setSourceName(const std::string& name) { _sourceName = name; }
    const std::string& getSourceName() const { return _sourceName; }
    void setSourceIndex(int index) { _sourceIndex = index; }
    int getSourceIndex() const { return _sourceIndex; }

    // Whether the child sees or hears the tip's hint now: its hand shown on
    // the running scene, or a voice-over it made still speaking.
    bool isHintShowing() const;
    // Where the tip's hand points on the screen (world points) while it
    // shows, and whether its finger is down there now: the tap and drag
    // hands hover above what they point at and come down on it to press
    // (a tap's press lasts a sixth of a second; a drag's, from its pick-up
    // through the carry to the letting go). False while no hand shows.
    bool fingertip(engine::Vec2* at, bool* pressing) const;
    // The tips started and not gone yet, in the order they started: what a
    // player that checks the hints looks at (one a chain at a time).
    static const std::vector<Tip*>& running();
    // The "type" text the tip was built from.
    std::string getTypeName() const;

    // Helpers of the tip families.
    void addGestureCharacter();
    // A parent holds one mask: a later tip takes the one an earlier tip
    // made there, at its own z-order, so that showing it shows its own.
    void addMask(engine::Node* parent, int z);
    // Shown, the mask dims the level but takes no touch: a touch during a
    // hint goes to the piece under the finger, hinted or not.
    void showMask(engine::Node* parent);
    void hideMask(engine::Node* parent);
    engine::Node* getMask(engine::Node* parent);
    void setTouchEnabledOnSceneChild(bool enabled, int tag);
    void setPowerUpPanelVisible(bool visible);

    // Kept word for word: level play posts the first two and waits for the
    // third.
    static constexpr const char* kExitLevel = "exit_level";
    static constexpr const char* kPlayerReachedExit = "player_reached_exit";
    static constexpr const char* kFinishedExecutingTips = "FinishedExecutingTips";
    static constexpr int kMaskTag = 14;

    // Reading a tip's keys: missing keys raise json::invalid_index, values
    // of the wrong kind json::invalid_type_cast.
    bool hasKey(const std::string& key) const;
    std::string readString(const std::string& key) const;
    float readNumber(const std::string& key) const;
    // A number truncated toward zero.
    int readInteger(const std::string& key) const;
    bool readBoolean(const std::string& key) const;
    // "startNotification", empty when absent.
    std::string readStartNotification() const;

    // Ends the chain after a reading error: one log line naming the file,
    // the tip's type and the key or offset, the chain torn down as on a
    // level exit, then "FinishedExecutingTips".
    void abandonChain(const std::exception& error);

protected:
    Tip();

    // The running scene, or null.
    static engine::Scene* runningScene();
    // The running scene's level layer (tag 43923), or null.
    static engine::Node* levelLayer();

    // `work` wrapped so that it does nothing once this tip is gone, and so
    // that a reading error in it abandons the chain.
    std::function<void()> guarded(std::function<void()> work);
    // Runs `work` in the next frame's scheduler update, guarded.
    void queueStep(std::function<void()> work);
    // Observes a notification from any sender; the handler is guarded.
    void observe(const std::string& name, std::function<void(engine::Ref*)> handler);
    void stopObserving(const std::string& name);
    void stopObservingAll();
    // The handler on "startNotification" from any sender, or at once
    // without a sender when the key is absent or empty.
    void onStartNotificationOrNow(std::function<void(engine::Ref*)> handler);
    // Runs the action on the running scene as the tip's hint action.
    void runHintOnScene(engine::Action* action);
    // The repeating hint: (delay repeatAfter, show, delay hint, hide[, pause])
    // forever, on the running scene.
    void runRepeatingHint(std::function<void()> show, std::function<void()> hide,
                          float pauseAfterHide = 0.0f);
    // The one-shot step: (delay repeatAfter, step) on the running scene.
    void runOneShot(std::function<void()> step);
    // The gesture's node hidden and its pose reset (the shared hide).
    void hideGesture();
    // A voice-over of these clips, made current and played; kept as the
    // tip's voice while it speaks.
    void playVoice(const std::vector<std::string>& keys);

    int _showCount = 0;
    engine::Size _winSize;
    json::value _json;
    Retained<GameBoard> _level;
    float _repeatAfter = 0.0f;
    engine::Action* _hintAction = nullptr;
    Gesture* _gestureCharacter = nullptr;
    Tip* _next = nullptr;
    bool _started = false;

private:
    class Relay;
    // The hand on the running scene, shown with every node above it.
    bool handShown() const;
    // Kept word for word: the gesture skeleton's bone the fingertip lies on.
    static constexpr const char* kHandBone = "hand";
    // Expires with the tip: guarded work checks it.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    std::vector<Relay*> _relays;
    std::string _sourceName;
    int _sourceIndex = -1;
    unsigned long _serial;
    // The voice-over the tip played last.
    Retained<VoiceOver> _voice;
    // The key read last, named by the log line of a reading error.
    mutable std::string _lastKey;
    // Set while the tip is being torn down, so a second exit finds it gone.
    bool _ending = false;
};
