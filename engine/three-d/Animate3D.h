#pragma once

// Plays one skeletal clip on a node as an interval action: on a 3-D sprite
// it drives the skeleton's bones by name, and curves that name no bone (all
// curves, on another node) drive descendant nodes through their additional
// transform. A second clip started on a node that runs one cross-fades with
// it over a short fixed time: the old one fades out and stops itself, the new
// one fades in, and the bones blend the two by weight.

#include "engine/actions/ActionInterval.h"
#include "engine/three-d/Animation3D.h"

#include <unordered_map>

namespace engine {

class Bone3D;
class Node;

enum class Animate3DState : int32_t {
    FadeIn = 0,
    FadeOut = 1,
    Running = 2,
};

enum class Animate3DQuality : int32_t {
    QualityNone = 0,
    QualityLow = 1,
    QualityHigh = 2,
};

class Animate3D : public ActionInterval {
public:
    // The cross-fade time in seconds.
    static constexpr float kTransitionTime = 0.1f;

    // Plays the whole clip; its quality comes from the engine configuration.
    static Animate3D* create(Animation3D* animation);

    Animate3D* clone() const override;
    Animate3D* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    // The node itself or the first descendant of that name, depth first.
    static Node* findChildByNameRecursively(Node* node, const std::string& childName);

    Animate3DState getState() const { return _state; }
    float getWeight() const { return _weight; }
    void setWeight(float weight) { _weight = weight; }
    bool getPlayBack() const { return _playReverse; }
    void setPlayBack(bool reverse) { _playReverse = reverse; }
    Animate3DQuality getQuality() const { return _quality; }
    // Sets the sampling of each curve kind: none samples nothing, low takes
    // the nearest key, high interpolates.
    void setQuality(Animate3DQuality quality);
    Animation3D* getAnimation() const { return _animation; }
    const std::unordered_map<Bone3D*, Animation3D::BoneCurves*>& getBoneCurves() const { return _boneCurves; }
    const std::unordered_map<Node*, Animation3D::BoneCurves*>& getNodeCurves() const { return _nodeCurves; }

    // The program-wide fade bookkeeping: the action of a target in each state, or null.
    static Animate3D* getFadeInAction(Node* target);
    static Animate3D* getFadeOutAction(Node* target);
    static Animate3D* getRunningAction(Node* target);

    ~Animate3D() override;

protected:
    Animate3D() = default;

    void removeFromMap();

    Animate3DState _state = Animate3DState::Running;
    Animation3D* _animation = nullptr;
    float _weight = 1.0f;
    bool _playReverse = false;
    float _accTransTime = 0.0f;
    float _lastTime = 0.0f;
    CurveEvaluateType _translateEvaluate = CurveEvaluateType::Linear;
    CurveEvaluateType _roteEvaluate = CurveEvaluateType::QuatSlerp;
    CurveEvaluateType _scaleEvaluate = CurveEvaluateType::Linear;
    Animate3DQuality _quality = Animate3DQuality::QualityHigh;
    std::unordered_map<Bone3D*, Animation3D::BoneCurves*> _boneCurves;
    std::unordered_map<Node*, Animation3D::BoneCurves*> _nodeCurves;
};

} // namespace engine
