#pragma once

// The game's animated characters: a reference-counted object (not a node)
// that owns a skeleton node inside a CharacterLayer, loads the skeleton's
// files by the character's name, keeps its animation sets, plays animations
// on numbered tracks, remembers which looping animation plays on which track,
// runs queued animations with completion callbacks and hands the skeleton's
// timeline events to callbacks. Callers place getNode() in their scenes.
//
// Tracks: the idle set (set 0) plays on tracks 0 .. n-1 and the main track
// is n; extra and queued animations play on the main track and above.
//
// A character whose skeleton files are missing or unreadable keeps no
// skeleton: what needs it does nothing, and its node stays empty.
// Depends on: the skeleton node (engine/skeleton), actions,
// the game utilities (delayed calls, tablet test).

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Ref.h"
#include "engine/math/Geometry.h"
#include "game/levels/characters/AnimationData.h"

#include <string>

namespace engine {
class Action;
class Node;
class __Array;
class __Dictionary;
class __String;
}
namespace skeleton {
class SkeletonAnimation;
}
struct skEvent;

class CharacterLayer;
class EventHandlerCollection;

// What every character carries besides its skeleton: its event handlers.
class Character {
public:
    virtual ~Character();
    EventHandlerCollection* getEventHandlers() const { return _eventHandlers; }

protected:
    EventHandlerCollection* _eventHandlers = nullptr;
};

class SkeletonCharacter : public engine::Ref, public Character {
public:
    ~SkeletonCharacter() override;

    virtual skeleton::SkeletonAnimation* getSkeletonAnimation() const { return _skeleton; }
    virtual void setSkeletonAnimation(skeleton::SkeletonAnimation* skeleton);
    virtual float getScaledHeight() const;
    virtual float getScaledWidth() const;
    virtual CharacterLayer* getCharacterLayer() const { return _layer; }
    // Retaining, as the layer is the character's own.
    virtual void setCharacterLayer(CharacterLayer* layer);
    // Loads the skeleton and starts the idle set; false when the skeleton's
    // files cannot be read.
    virtual bool loadCharacter();
    virtual bool initWithType(int type);
    virtual void setExpression(int value);
    virtual void resetExpression();
    // Loads the skeleton (the first flag is unused; the lighting flag calls a
    // hook that no character fills); false when the files cannot be read.
    virtual bool onAfterInitShouldAddLightingEffects(bool unused, bool lighting);
    // Slot name to attachment name, shown over the setup pose.
    virtual engine::__Dictionary* getAttachmentOverrides();
    virtual bool hasAttachmentOverrides() const { return false; }
    // "<folder><name>/<name>.json" and "<folder><name>/<name>.atlas".
    virtual engine::__Array* getSkeletonFileNames();
    virtual void applyAttachmentOverrides();
    virtual void addAnimationData(const std::string& name, bool alwaysPlay, int set, int kind);
    virtual void setSkin(const std::string& skinName);
    virtual void setFlippedX(bool flipped);
    // Base height x (window height / 768), x 1.35 for types 0 and 2 on a phone.
    virtual float getTargetHeight(int sizeType);
    virtual void addAnimationToStopList(const std::string& name);
    virtual void stopRunning() {}
    // 0 for type 3, 3 for type 2, 2 otherwise.
    virtual int getSizeIndex(int sizeType) const;
    virtual void attachSkeletonToLayer();
    virtual void setAttachment(const std::string& attachmentName, const std::string& slotName);
    // The layer's content size from the skeleton's bounding box and scale.
    virtual void fitLayerToSkeleton();
    virtual std::string getCharacterName() const { return "SkeletonCharacter"; }
    virtual void setToSetupPose();
    virtual void resetToSetupPose();
    virtual bool init();
    virtual void onAnimationCompletedOnTrack(int track);
    virtual void onAnimationEvent(int track, skEvent* event);
    virtual void playNextQueuedOrIdle();
    // Starts the head of the queue on the main track; false when it is empty.
    virtual bool playNextQueuedAnimation();
    virtual void setAnimation(const std::string& name, int track, bool loop);
    virtual void addAnimationEventCallback(AnimationEventCallbackData* callback);
    virtual void removeAnimationEventCallbacks(engine::Ref* target);
    // Plays set 0 (forced: all of it; else only its always-played entries,
    // stopping the rest); its entry count, -1 without set 0, 0 without sets.
    virtual int playAnimationSet(bool force);
    virtual void playSingleAnimation(const std::string& name, bool loop);
    // Clears the track of a looping animation and forgets it.
    virtual void stopAnimation(const std::string& name);
    virtual void applySizeType(int sizeType);
    // Scales the skeleton to the size type over 1 s.
    virtual void animateToSizeType(int sizeType);
    virtual engine::Node* getSkeletonNode() const;
    // Queues the first animation of that kind in the set; target->*selector
    // runs when it has played (at once when there is no such animation).
    virtual void queueAnimation(int set, int kind, engine::Ref* target, engine::SEL_CallFuncO selector,
                                engine::Ref* argument);
    virtual float getBaseHeight(int sizeType);
    virtual engine::Vec2 getPosition() const;
    virtual void runAction(engine::Action* action);
    virtual void stopAllActions();
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    virtual void setOpacity(float fraction);
    virtual uint8_t getOpacity() const;
    // The layer: the node to place.
    virtual engine::Node* getNode() const;
    virtual void addToParent(engine::Node* parent, int z);
    virtual void stopAndHide();
    // Hides the character and cuts it from its skeleton: no callback of the
    // skeleton reaches it afterwards.
    virtual void cleanUp();
    virtual void stopListedAnimations();
    virtual void setPosition(const engine::Vec2& point);
    virtual engine::__String* getName() const { return _name; }
    // Plays a looping extra animation once on the main track and raises the
    // main track; the track of one already recorded is returned instead.
    virtual int playExtraLoopingAnimation(const std::string& name, bool loop);
    virtual std::string getAssetFolder() const { return ""; }

    // Lets the skeleton node play on alone: drops its listeners and its hold
    // on the character.
    void releaseSkeletonListeners();

    int getMainTrack() const { return _mainTrack; }
    void setStartQueueAtOnce(bool atOnce) { _startQueueAtOnce = atOnce; }
    // The track a looping animation was set on, or -1.
    int getLoopingTrack(const std::string& name) const;
    AnimationDataCollection* getAnimationSets() const { return _animationSets; }
    const engine::Rect& getSkeletonBounds() const { return _skeletonBounds; }
    int getSizeType() const { return _sizeType; }

protected:
    SkeletonCharacter() = default;
    // Called when loading with the lighting flag; no character adds lighting.
    virtual void addLightingEffects() {}
    // Keeps the name (also the skeleton's folder name).
    void setName(const std::string& name);
    // The skeleton scale that gives the size type's height; 0 when the
    // skeleton has no height.
    float scaleForSizeType(int sizeType);

    int _mainTrack = 0;
    engine::__Array* _queue = nullptr;
    engine::__Array* _eventCallbacks = nullptr;
    engine::__Dictionary* _loopingAnimations = nullptr;
    engine::__Array* _stopList = nullptr;
    AnimationDataCollection* _animationSets = nullptr;
    engine::__String* _name = nullptr;
    bool _startQueueAtOnce = false;
    skeleton::SkeletonAnimation* _skeleton = nullptr;
    engine::Size _windowSize;
    CharacterLayer* _layer = nullptr;
    engine::Rect _skeletonBounds;
    int _sizeType = 0;
    float _sizeScale = 1.0f;
};
