/*
 * Drives skeletal clips as timed actions and arbitrates between actions that share a target.
 * startWithTarget resolves the clip's curves to bones or descendant nodes, then uses three
 * program-wide maps to decide whether the action runs at once or cross-fades with the one already
 * running. Each update first advances the fade, which may move the action between maps or stop it,
 * and then samples the curves and hands the values to the bones and nodes. The maps hold plain
 * pointers, so both stopping and destruction take the action out of them.
 */
#include "engine/three-d/Animate3D.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/scene/Node.h"
#include "engine/three-d/Skeleton3D.h"
#include "engine/three-d/Sprite3D.h"

#include <new>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Target to action, at most one entry a target. A flat list: a handful of
// targets animate at once, and entries come and go with every cross-fade,
// which a list of kept capacity does without allocating.
class ActionMap {
public:
    Animate3D* find(const Node* target) const {
        for (const auto& entry : _entries) {
            if (entry.first == target) {
                return entry.second;
            }
        }
        return nullptr;
    }
    // Overwrites an existing entry in place, which is what keeps a target to one entry; the action
    // replaced is neither stopped nor told.
    void set(Node* target, Animate3D* action) {
        for (auto& entry : _entries) {
            if (entry.first == target) {
                entry.second = action;
                return;
            }
        }
        _entries.emplace_back(target, action);
    }
    void erase(const Node* target) {
        for (size_t i = 0; i < _entries.size(); ++i) {
            if (_entries[i].first == target) {
                // The last entry fills the gap, so removal shifts nothing but the order of entries
                // is not kept.
                _entries[i] = _entries.back();
                _entries.pop_back();
                return;
            }
        }
    }
    // Removes the target's entry only when it names the action.
    void eraseIfMapsTo(const Node* target, const Animate3D* action) {
        if (find(target) == action) {
            erase(target);
        }
    }

private:
    std::vector<std::pair<Node*, Animate3D*>> _entries;
};

// Neither side retained: every action removes its own entries when it stops
// or dies.
ActionMap& fadeInMap() {
    static ActionMap map;
    return map;
}
ActionMap& fadeOutMap() {
    static ActionMap map;
    return map;
}
ActionMap& runningMap() {
    static ActionMap map;
    return map;
}

} // namespace

Animate3D* Animate3D::create(Animation3D* animation) {
    return autoreleasedIfInitialised(new (std::nothrow) Animate3D(), [&](Animate3D* action) {
        if (!animation) {
            return false;
        }
        // The action holds its own reference to the clip until its destructor. The bone and node
        // maps point at curves the clip owns, so they rely on this reference.
        animation->retain();
        action->_animation = animation;
        action->initWithDuration(animation->getDuration());
        action->setQuality(static_cast<Animate3DQuality>(Configuration::getInstance()->getAnimate3DQuality()));
        return true;
    });
}

Animate3D::~Animate3D() {
    // Covers an action destroyed while still listed for its target; its map entry would otherwise
    // dangle.
    removeFromMap();
    if (_animation) {
        _animation->release();
        _animation = nullptr;
    }
}

// QualityNone leaves the three evaluators as they were, because update returns before sampling at
// that quality.
void Animate3D::setQuality(Animate3DQuality quality) {
    if (quality == Animate3DQuality::QualityHigh) {
        _translateEvaluate = CurveEvaluateType::Linear;
        _roteEvaluate = CurveEvaluateType::QuatSlerp;
        _scaleEvaluate = CurveEvaluateType::Linear;
    } else if (quality == Animate3DQuality::QualityLow) {
        _translateEvaluate = CurveEvaluateType::Nearest;
        _roteEvaluate = CurveEvaluateType::Nearest;
        _scaleEvaluate = CurveEvaluateType::Nearest;
    }
    _quality = quality;
}

Animate3D* Animate3D::clone() const {
    Animate3D* copy = create(_animation);
    if (copy) {
        copy->_weight = _weight;
        copy->_elapsed = _elapsed;
        copy->_playReverse = _playReverse;
        // create has set the clip's own length, so a duration changed on this action has to be
        // copied over it. The clip itself is shared, not copied.
        copy->setDuration(_duration);
    }
    return copy;
}

Animate3D* Animate3D::reverse() const {
    Animate3D* copy = static_cast<Animate3D*>(static_cast<const Clonable*>(this)->clone());
    if (copy) {
        // clone has already copied the direction, so flipping it makes the reverse of a reversed
        // action play forwards again.
        copy->_playReverse = !copy->_playReverse;
    }
    return copy;
}

Node* Animate3D::findChildByNameRecursively(Node* node, const std::string& childName) {
    if (node->getName() == childName) {
        return node;
    }
    for (Node* child : node->getChildren()) {
        if (Node* found = findChildByNameRecursively(child, childName)) {
            return found;
        }
    }
    return nullptr;
}

void Animate3D::startWithTarget(Node* target) {
    // Compared before the base class start, which takes over the new target. Starting again on the
    // same target keeps the curve maps and skips the name searches.
    const bool remap = target != _target;
    ActionInterval::startWithTarget(target);
    if (remap) {
        _boneCurves.clear();
        _nodeCurves.clear();
        auto* sprite = dynamic_cast<Sprite3D*>(target);
        for (const auto& entry : _animation->getAllBoneCurves()) {
            const std::string& name = entry.first;
            if (sprite) {
                Skeleton3D* skeleton = sprite->getSkeleton();
                // On a sprite without a skeleton the curve is dropped, with no search among the
                // child nodes. A skeleton that merely lacks the bone does fall through to that
                // search.
                if (!skeleton) {
                    continue;
                }
                if (Bone3D* bone = skeleton->getBoneByName(name)) {
                    _boneCurves[bone] = _animation->getBoneCurves(name);
                    continue;
                }
            }
            Node* node = findChildByNameRecursively(target, name);
            Animation3D::BoneCurves* curves = _animation->getBoneCurves(name);
            if (node && curves) {
                _nodeCurves[node] = curves;
            }
        }
    }

    Animate3D* running = runningMap().find(target);
    // A restart of the action already running keeps its state and weight, so it does not fade
    // against itself.
    if (running == this) {
        return;
    }
    if (running) {
        // The running action is handed to the fade-out map at full weight while this one enters at
        // zero. Both fade clocks restart, and the running slot is cleared; update fills it once
        // the fade-in reaches full weight.
        fadeOutMap().set(target, running);
        running->_state = Animate3DState::FadeOut;
        running->_weight = 1.0f;
        running->_accTransTime = 0.0f;
        running->_lastTime = 0.0f;
        runningMap().erase(target);
        fadeInMap().set(target, this);
        _state = Animate3DState::FadeIn;
        _weight = 0.0f;
        _accTransTime = 0.0f;
        _lastTime = 0.0f;
    } else {
        fadeInMap().erase(target);
        runningMap().set(target, this);
        _state = Animate3DState::Running;
        _weight = 1.0f;
    }
}

Animate3D* Animate3D::getFadeInAction(Node* target) {
    return fadeInMap().find(target);
}

Animate3D* Animate3D::getFadeOutAction(Node* target) {
    return fadeOutMap().find(target);
}

Animate3D* Animate3D::getRunningAction(Node* target) {
    return runningMap().find(target);
}

void Animate3D::stop() {
    // Must come before the base class stop, since the entries are looked up through _target.
    removeFromMap();
    ActionInterval::stop();
}

void Animate3D::step(float dt) {
    ActionInterval::step(dt);
}

void Animate3D::removeFromMap() {
    if (!_target) {
        return;
    }
    // Each map is checked for this very action because a newer one may hold the target's entry by
    // now. An old action that ends its fade-out must not remove its successor from the running
    // map.
    fadeInMap().eraseIfMapsTo(_target, this);
    fadeOutMap().eraseIfMapsTo(_target, this);
    runningMap().eraseIfMapsTo(_target, this);
}

void Animate3D::update(float t) {
    if (!_target) {
        return;
    }
    // A _lastTime of zero means no earlier sample since the fade began, so the first update only
    // records t and the weight starts to move on the next.
    if (_state == Animate3DState::FadeIn && _lastTime > 0.0f) {
        // t is a fraction of the action, so its change is scaled by the duration to get seconds,
        // letting clips of different lengths fade at the same rate. With a 2 second duration,
        // going from 0.50 to 0.52 adds 0.04 s; over the 0.1 s transition a fade-in then weighs 0.4
        // and a fade-out 0.6.
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = _accTransTime / kTransitionTime;
        if (_weight >= 1.0f) {
            _accTransTime = kTransitionTime;
            _weight = 1.0f;
            _state = Animate3DState::Running;
            fadeInMap().erase(_target);
            runningMap().set(_target, this);
        }
    } else if (_state == Animate3DState::FadeOut && _lastTime > 0.0f) {
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = 1.0f - _accTransTime / kTransitionTime;
        if (_weight <= 0.0f) {
            _accTransTime = kTransitionTime;
            _weight = 0.0f;
            fadeOutMap().erase(_target);
            // The target's action manager may hold the last reference: the
            // action stays alive through its own stop, and this update
            // touches nothing of it after letting go.
            retain();
            _target->stopAction(this);
            release();
            return;
        }
    }
    // Recorded before the early return below: a fade-in starts at weight zero, and if that return
    // came first _lastTime would stay zero and the weight would never grow.
    _lastTime = t;

    if (_quality == Animate3DQuality::QualityNone || _weight <= 0.0f) {
        return;
    }
    // Curves are sampled by fraction, not seconds: played in reverse, 0.25 reads the curve at
    // 0.75. The fade above uses the unreversed t, so its clock runs forwards either way.
    const float time = _playReverse ? 1.0f - t : t;
    for (const auto& entry : _boneCurves) {
        const Animation3D::BoneCurves* curves = entry.second;
        float translation[3];
        float rotation[4];
        float scale[3];
        // A pointer left null tells the bone that the clip has no curve for that component. The
        // action and its weight go along so that the bone can tell apart the two sides of a
        // cross-fade.
        const float* trans = nullptr;
        const float* rot = nullptr;
        const float* scl = nullptr;
        if (curves->translateCurve) {
            curves->translateCurve->evaluate(time, translation, _translateEvaluate);
            trans = translation;
        }
        if (curves->rotationCurve) {
            curves->rotationCurve->evaluate(time, rotation, _roteEvaluate);
            rot = rotation;
        }
        if (curves->scaleCurve) {
            curves->scaleCurve->evaluate(time, scale, _scaleEvaluate);
            scl = scale;
        }
        entry.first->setAnimationValue(trans, rot, scl, this, _weight);
    }
    // Nodes receive a whole transform without the weight; for them the weight only decides, in the
    // check above, whether anything is applied. A missing curve leaves out its step.
    for (const auto& entry : _nodeCurves) {
        const Animation3D::BoneCurves* curves = entry.second;
        Mat4 transform;
        if (curves->translateCurve) {
            float translation[3];
            curves->translateCurve->evaluate(time, translation, _translateEvaluate);
            transform.translate(translation[0], translation[1], translation[2]);
        }
        if (curves->rotationCurve) {
            float rotation[4];
            curves->rotationCurve->evaluate(time, rotation, _roteEvaluate);
            transform.rotate(Quaternion(rotation[0], rotation[1], rotation[2], rotation[3]));
        }
        if (curves->scaleCurve) {
            float scale[3];
            curves->scaleCurve->evaluate(time, scale, _scaleEvaluate);
            transform.scale(scale[0], scale[1], scale[2]);
        }
        entry.first->setAdditionalTransform(transform);
    }
}


} // namespace engine
