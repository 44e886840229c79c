/*
 * Plays a looping waiting animation on one sprite placed in the middle of the window and drawn
 * through the batch node that holds it. init must succeed first: it gathers the frames and makes
 * the spinner that the other methods work on. start turns the stored frames into an endless action
 * and stop cancels it, with _animating keeping repeated calls without effect. That flag and
 * _hidesWhenStopped together decide whether the spinner is hidden when a parent is set.
 */
#include "game/shell/EngActivityIndicator.h"

#include "engine/actions/ActionAnimate.h"
#include "engine/actions/ActionComposite.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"

#include <string>

namespace {

const char* const kSheet = "Assets/image/zorvanta/loading/activityindicator.plist";
const char* const kTexture = "Assets/image/zorvanta/loading/activityindicator.png";

std::string frameName(int index) { return "activityindicator_" + std::to_string(index) + ".gif"; }

} // namespace

EngActivityIndicator* EngActivityIndicator::create() { return createAutoreleased<EngActivityIndicator>(); }

EngActivityIndicator::~EngActivityIndicator() {
    // init can fail after the array was retained, so the release depends on the pointer and not on
    // a finished init.
    if (_frames) _frames->release();
}

bool EngActivityIndicator::init() {
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    // The sheet has to be in the cache before the loop below asks for its frames by name.
    cache->addSpriteFramesWithFile(kSheet);
    if (!initWithFile(kTexture, 1)) {
        gameLog("The activity indicator has no texture %s", kTexture);
        return false;
    }
    _frames = engine::__Array::create();
    _frames->retain();
    // The frame names count from 1, so the loop runs from 1 to 12 inclusive; one missing frame
    // fails the whole init.
    for (int i = 1; i <= kFrameCount; ++i) {
        engine::SpriteFrame* frame = cache->getSpriteFrameByName(frameName(i));
        if (!frame) {
            gameLog("The activity indicator has no frame %s", frameName(i).c_str());
            return false;
        }
        _frames->addObject(frame);
    }
    _spinner = engine::Sprite::createWithSpriteFrameName(frameName(1));
    if (!_spinner) return false;
    const engine::Size window = engine::services().winSize;
    _spinner->setPosition(engine::Vec2(window.width / 2, window.height / 2));
    addChild(_spinner);
    _hidesWhenStopped = true;
    return true;
}

void EngActivityIndicator::setPosition(const engine::Vec2& position) {
    if (_spinner) _spinner->setPosition(position);
}

void EngActivityIndicator::setParent(engine::Node* parent) {
    engine::SpriteBatchNode::setParent(parent);
    // An indicator started before it had a parent stays visible, and losing the parent (null)
    // changes nothing.
    if (parent && _hidesWhenStopped && !_animating && _spinner) _spinner->setVisible(false);
}

void EngActivityIndicator::start() {
    if (_animating || !_spinner) return;
    _animating = true;
    _spinner->setVisible(true);
    engine::Vector<engine::SpriteFrame*> frames;
    for (ssize_t i = 0; i < _frames->count(); ++i) {
        frames.pushBack(static_cast<engine::SpriteFrame*>(_frames->getObjectAtIndex(i)));
    }
    // Twelve frames of 0.1 s make one turn of 1.2 s.
    _spinner->runAction(engine::RepeatForever::create(
        engine::Animate::create(engine::Animation::createWithSpriteFrames(frames, 0.1f))));
}

void EngActivityIndicator::stop() {
    if (!_animating) return;
    _animating = false;
    if (_spinner) {
        // The endless action never finishes by itself; this also ends any other action running on
        // the spinner.
        _spinner->stopAllActions();
        if (_hidesWhenStopped) _spinner->setVisible(false);
    }
}
