/*
 * Loads the demo's sprite sheets and builds a node full of animated sprites from them.
 * loadDemoSheets has to succeed first: it fills the shared frame cache, from which the node later
 * takes frames by name. init then builds the batch, the sheet row, the ball and the spinner in
 * turn, with sizes in fractions of the area's shorter side, and gives up at the first part that
 * fails. The motions are endless actions, so no update method is needed. spawnAt adds short-lived
 * sprites later, which count themselves out when their actions end.
 */
#include "app/SpriteDemo.h"

#include "engine/actions/ActionAnimate.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <random>
#include <string>

namespace demo {

using namespace engine;

const char* const kSheetFiles[4] = {
    "demo-f0.plist",
    "demo-f1.plist",
    "demo-f2.plist",
    "demo-f3.plist",
};

// Each sheet names its frames "fN/" and the drawing's name. The row shows
// one frame of each: plain, plain, stored turned (a tall tile in sheet 2),
// and an alias of a frame drawn as a triangle mesh (sheet 3).
const char* const kSheetRowFrames[4] = {"f0/tile-1.png", "f1/tile-2.png", "f2/tile-1.png", "f3/sphere.png"};
const char* const kSpawnFrame = "f1/star.png";

// The files count from 1 with two digits, so index 0 gives f3/spinner-01.png. That is 17
// characters, well within the buffer, and snprintf would cut a longer name rather than overrun it.
std::string spinnerFrameName(int index) {
    char name[32];
    std::snprintf(name, sizeof(name), "f3/spinner-%02d.png", index + 1);
    return name;
}

namespace {

const char* const kBallFrame = "f1/ball.png";
// The batch node's sprites: frames of one sheet, so of one texture.
const char* const kBatchFrames[2] = {"f2/star.png", "f2/ball.png"};
// The spinner starts on an alias of its first frame.
const char* const kSpinnerStart = "f3/spinner.png";
const char* const kSpinnerAnimation = "spinner";

// Looks in the shared cache and loads nothing. Callers test for null.
SpriteFrame* frameNamed(const std::string& name) {
    return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

// Scales a sprite so that its frame's larger side becomes size points.
void fitTo(Sprite* sprite, float size) {
    const Size& content = sprite->getContentSize();
    const float side = std::max(content.width, content.height);
    // A frame of 60 x 120 fitted to 30 gets the scale 0.25 and shows as 15 x 30. An empty frame
    // keeps its scale, which avoids a division by zero.
    if (side > 0.0f) {
        sprite->setScale(size / side);
    }
}

} // namespace

bool loadDemoSheets(const std::string& assetFolder) {
    FileUtils* files = FileUtils::getInstance();
    // An empty folder leaves the search paths as they are.
    if (!assetFolder.empty()) {
        files->addSearchPath(assetFolder);
    }
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    for (const char* sheet : kSheetFiles) {
        // Checked before loading, so that a missing sheet is reported by name and stops the start.
        if (files->fullPathForFilename(sheet).empty()) {
            log("engine-demo: the sheet %s is not in %s", sheet, assetFolder.c_str());
            return false;
        }
        cache->addSpriteFramesWithFile(sheet);
    }
    // All frames the demo uses are looked up once here, so an incomplete sheet is named in the log
    // instead of showing up later as a node that cannot be built.
    std::vector<std::string> needed(kSheetRowFrames, kSheetRowFrames + 4);
    needed.insert(needed.end(), {kBallFrame, kSpawnFrame, kBatchFrames[0], kBatchFrames[1], kSpinnerStart});
    for (int i = 0; i < kSpinnerFrameCount; ++i) {
        needed.push_back(spinnerFrameName(i));
    }
    for (const std::string& name : needed) {
        if (!frameNamed(name)) {
            log("engine-demo: the demo sheets have no frame %s", name.c_str());
            return false;
        }
    }
    return true;
}

SpritePlayground* SpritePlayground::create(const Size& area, unsigned short cameraMask) {
    auto* node = new (std::nothrow) SpritePlayground();
    if (node && node->init(area, cameraMask)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool SpritePlayground::init(const Size& area, unsigned short cameraMask) {
    // The negated tests refuse NaN as well as zero and negative sides.
    if (!(area.width > 0.0f) || !(area.height > 0.0f)) {
        return false;
    }
    _area = area;
    _cameraMask = cameraMask;
    setContentSize(area);
    const float unit = std::min(area.width, area.height);
    // The order is also the order of the children: the batch and its panel are added first, behind
    // the rest. The first failure skips the remaining parts, and create deletes the node.
    if (!addBatch(unit) || !addSheetRow(unit) || !addBall(unit) || !addSpinner(unit)) {
        return false;
    }
    // Comes after the parts have been added. Sprites that arrive later get the same mask in
    // spawnAt.
    setCameraMask(cameraMask);
    return true;
}

bool SpritePlayground::addSheetRow(float unit) {
    // One sprite from each sheet along the top left, each moved its own way.
    const float size = unit * 0.11f;
    for (int i = 0; i < 4; ++i) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(kSheetRowFrames[i]);
        if (!sprite) {
            return false;
        }
        fitTo(sprite, size);
        // Centres are 1.5 sizes apart, so half a size stays free between neighbours. In an area of
        // 1280 x 720 the size is 79.2 and the step 118.8.
        sprite->setPosition(
            Vec2(_area.width * 0.06f + static_cast<float>(i) * size * 1.5f, _area.height * 0.86f));
        ActionInterval* action = nullptr;
        // Every action ends in the state it began from, or in its own first state after one round,
        // so repeating it for ever does not make the sprite drift.
        switch (i) {
        case 0: {
            auto* up = EaseSineInOut::create(MoveBy::create(0.7f, Vec3(0.0f, unit * 0.04f, 0.0f)));
            action = Sequence::createWithTwoActions(up, up->reverse());
            break;
        }
        case 1:
            action = RotateBy::create(2.0f, 360.0f);
            break;
        case 2: {
            // ScaleBy multiplies the scale that fitTo has set; a ScaleTo would replace it and lose
            // the fitted size.
            auto* grow = ScaleBy::create(0.6f, 1.3f);
            action = Sequence::createWithTwoActions(grow, grow->reverse());
            break;
        }
        default:
            // The second tint is white, which shows the frame in its own colours again.
            action = Sequence::createWithTwoActions(TintTo::create(0.8f, 255, 120, 120),
                                                    TintTo::create(0.8f, 255, 255, 255));
            break;
        }
        sprite->runAction(RepeatForever::create(action));
        addChild(sprite);
        _sheetSprites.push_back(sprite);
    }
    return true;
}

bool SpritePlayground::addBall(float unit) {
    // A ball bouncing on the spot, slowing at the top of each bounce.
    _ball = Sprite::createWithSpriteFrameName(kBallFrame);
    if (!_ball) {
        return false;
    }
    fitTo(_ball, unit * 0.09f);
    _ball->setPosition(Vec2(_area.width * 0.45f, _area.height * 0.25f));
    // The two moves are equal and opposite, so each bounce ends where it began. Easing out on the
    // way up and in on the way down makes the speed meet at zero at the top.
    auto* rise = EaseSineOut::create(MoveBy::create(0.6f, Vec3(0.0f, unit * 0.22f, 0.0f)));
    auto* fall = EaseSineIn::create(MoveBy::create(0.6f, Vec3(0.0f, -unit * 0.22f, 0.0f)));
    _ball->runAction(RepeatForever::create(Sequence::createWithTwoActions(rise, fall)));
    addChild(_ball);
    return true;
}

bool SpritePlayground::addSpinner(float unit) {
    // A frame animation from the sheets, kept in the animation cache by name.
    Vector<SpriteFrame*> frames;
    for (int i = 0; i < kSpinnerFrameCount; ++i) {
        SpriteFrame* frame = frameNamed(spinnerFrameName(i));
        if (!frame) {
            return false;
        }
        // Pushed in index order, which is the order the animation plays them in.
        frames.pushBack(frame);
    }
    Animation* animation = Animation::createWithSpriteFrames(frames, kSpinnerFrameDelay);
    if (!animation) {
        return false;
    }
    AnimationCache::getInstance()->addAnimation(animation, kSpinnerAnimation);

    // On a light card: the spinner's dots are dark.
    const Vec2 at(_area.width * 0.65f, _area.height * 0.6f);
    const float card = unit * 0.2f;
    _spinnerCard = LayerColor::create(Color4B(235, 240, 250, 220), card, card);
    if (!_spinnerCard) {
        return false;
    }
    // The card is placed by its lower left corner, so half its side is taken off to centre it on
    // the spinner: 72 for a card of 144.
    _spinnerCard->setPosition(at - Vec2(card / 2.0f, card / 2.0f));
    addChild(_spinnerCard);

    _spinner = Sprite::createWithSpriteFrameName(kSpinnerStart);
    if (!_spinner) {
        return false;
    }
    // At 0.16 against the card's 0.2, a margin of 0.02 of the unit stays on each side. The scale
    // is worked out once, from the start frame, and not again as the animation changes frames.
    fitTo(_spinner, unit * 0.16f);
    _spinner->setPosition(at);
    Animate* animate = Animate::create(AnimationCache::getInstance()->getAnimation(kSpinnerAnimation));
    if (!animate) {
        return false;
    }
    _spinner->runAction(RepeatForever::create(animate));
    addChild(_spinner);
    return true;
}

bool SpritePlayground::addBatch(float unit) {
    // Many small sprites of one texture drifting over a translucent panel,
    // all drawn by the batch node with one command.
    const Rect panel(_area.width * 0.58f, _area.height * 0.05f, _area.width * 0.39f, _area.height * 0.42f);
    _panel = LayerColor::create(Color4B(255, 255, 255, 40), panel.size.width, panel.size.height);
    if (!_panel) {
        return false;
    }
    _panel->setPosition(panel.origin);
    addChild(_panel);

    // The first frame decides the batch's texture, and the loop below holds the other frames to
    // it.
    SpriteFrame* first = frameNamed(kBatchFrames[0]);
    if (!first || !first->getTexture()) {
        return false;
    }
    _batch = SpriteBatchNode::create(first->getTexture(), kBatchedSprites);
    if (!_batch) {
        return false;
    }
    addChild(_batch);

    // A fixed seed makes the generator give the same numbers in every run.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> x(panel.getMinX(), panel.getMaxX());
    std::uniform_real_distribution<float> y(panel.getMinY(), panel.getMaxY());
    // Sprites start with their centres inside the panel, but the drift may carry them past its
    // edge by up to 0.06 of the unit on each axis.
    std::uniform_real_distribution<float> drift(-unit * 0.06f, unit * 0.06f);
    std::uniform_real_distribution<float> seconds(0.8f, 2.0f);
    std::uniform_real_distribution<float> size(unit * 0.02f, unit * 0.045f);
    for (int i = 0; i < kBatchedSprites; ++i) {
        SpriteFrame* frame = frameNamed(kBatchFrames[i % 2]);
        // A batch node draws all its children with one texture, so a frame from another sheet
        // could not be shown in it.
        if (!frame || frame->getTexture() != first->getTexture()) {
            log("engine-demo: the batch frames are not on one texture");
            return false;
        }
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        if (!sprite) {
            return false;
        }
        fitTo(sprite, size(random));
        sprite->setPosition(Vec2(x(random), y(random)));
        auto* there = MoveBy::create(seconds(random), Vec3(drift(random), drift(random), 0.0f));
        sprite->runAction(RepeatForever::create(Sequence::createWithTwoActions(there, there->reverse())));
        // Even indices are the star frames. They spin as well as drift, one turn in 1.6 to 4
        // seconds; the balls just drift.
        if (i % 2 == 0) {
            sprite->runAction(RepeatForever::create(RotateBy::create(seconds(random) * 2.0f, 360.0f)));
        }
        // The batch stays at the node's origin, so positions drawn from the panel's rectangle can
        // be used unchanged.
        _batch->addChild(sprite);
    }
    return true;
}

Sprite* SpritePlayground::spawnAt(const Vec2& point) {
    // Counts the sprites alive now, not all ever made: the last step of each sprite's sequence
    // frees its place.
    if (_spawned >= kMaxSpawned) {
        return nullptr;
    }
    Sprite* sprite = Sprite::createWithSpriteFrameName(kSpawnFrame);
    if (!sprite) {
        return nullptr;
    }
    const float unit = std::min(_area.width, _area.height);
    fitTo(sprite, unit * 0.1f);
    // The fitted scale is saved before the sprite is shrunk to nothing, as the pop below needs it
    // for its target.
    const float scale = sprite->getScale();
    sprite->setPosition(point);
    sprite->setScale(0.0f);
    sprite->setCameraMask(_cameraMask);
    // The other children are added without an order of their own, so 5 puts spawned sprites in
    // front of them.
    addChild(sprite, 5);
    ++_spawned;

    auto* pop = EaseBackOut::create(ScaleTo::create(0.3f, scale));
    // The wait is what the 0.3 second pop and the 0.6 second fade leave of the life, so kSpawnLife
    // must be more than 0.9. A life of 3 seconds would give a wait of 2.1.
    auto* stay = DelayTime::create(kSpawnLife - 0.3f - 0.6f);
    auto* fade = FadeOut::create(0.6f);
    auto* gone = CallFunc::create([this, sprite] {
        // Counted down before the removal, because removing the sprite may free it along with its
        // actions and this callback's captures.
        --_spawned;
        sprite->removeFromParent();
    });
    Vector<FiniteTimeAction*> steps;
    steps.pushBack(pop);
    steps.pushBack(stay);
    steps.pushBack(fade);
    steps.pushBack(gone);
    sprite->runAction(Sequence::create(steps));
    // Runs beside the sequence for the same time, so the sprite keeps turning until it is removed.
    sprite->runAction(RotateBy::create(kSpawnLife, 270.0f));
    return sprite;
}

} // namespace demo
