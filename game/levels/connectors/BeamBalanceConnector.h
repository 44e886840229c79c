#pragma once

// Depends on: the connector base, the chains and the movable objects (what
// hangs on the chains); the physics world is only named here and used in
// the .cpp.
//
// The balance beam: it turns about its centre; chains hang from its ends
// and the child hangs weights and balloons on them. When the two sides'
// torques cancel and the beam is level it is frozen, stars burst, the sum is
// spoken and "bridge_built" is dispatched.

#include "engine/foundation/__Array.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/objects/Connectors.h"

#include <functional>
#include <string>
#include <vector>

class BeamBalanceConnector : public Connector {
public:
    static BeamBalanceConnector* create(GameBoard* board, const engine::Vec2& leftPost,
                                        const engine::Vec2& rightPost, engine::__Array* weights,
                                        engine::__Array* chains);
    ~BeamBalanceConnector() override;

    virtual engine::__Array* getWeights() { return _weights; }
    virtual void setWeights(engine::__Array* weights);
    virtual engine::__Array* getChains() { return _chains; }
    virtual void setChains(engine::__Array* chains);

    void onEnter() override;
    void update(float dt) override;
    void activatePhysics() override;
    bool canConsume(LevelObject* object) override;
    void onConsume(LevelObject* object) override;
    void setTouchEnabledCascading(bool enabled) override;
    void setPositionAndRotation(const engine::Vec2& position, float angle) override;
    void setObjectVisible(bool visible) override;
    std::string getClassName() override { return "BeamBalanceConnector"; }
    bool holdsHangingObjects() const override { return true; }
    void setOccupied(bool occupied) override;
    bool acceptsObject(UserInputObject*) override { return true; }
    engine::Vec2 getSnapPosition(LevelObject* object) override;
    b2Body* getAnchorBody(LevelObject* object) override;
    // The body the object would hang from on that chain: a balloon from its
    // top link, a weight from the lowest of what hangs there, or its lowest
    // link when nothing does. Null without a chain.
    b2Body* anchorOn(Chain* chain, LevelObject* object);
    void objectSnapped(LevelObject* object) override;
    void releaseObject(UserInputObject* object) override;
    std::string getSnapNotificationName() override { return "snapped_to_beam_balance_connector"; }
    std::string getDisconnectNotificationName() override { return "disconnected_from_beam_balance_connector"; }
    void lock() override;
    bool hangingPlaceNear(UserInputObject* object, float reach, engine::Vec2* chain) override;
    bool spansOver(UserInputObject* object) override;
    bool restsAgainstItsHangingPlace(UserInputObject* object, float reach, engine::Vec2* chain) override;
    bool placeAmongTheLoose(UserInputObject* object, const engine::Vec2& wanted, engine::Vec2* at) override;
    // Over the half of the beam on the refused object's side.
    void showLightning(LevelObject* rejected) override;
    // What the chain shows the child, in the beam's parent's space: each
    // link's box, and each hanging object's with what it draws over itself
    // (a frozen one's ice and the icicles below it).
    std::vector<engine::Rect> hangingBoxes(Chain* chain);

    void setQuestion(const std::string& question, int answer) {
        _question = question;
        _answer = answer;
    }
    void setPrompt(const std::string& prompt) { _prompt = prompt; }
    const std::string& getQuestion() const { return _question; }
    int getAnswer() const { return _answer; }
    const std::string& getPrompt() const { return _prompt; }
    bool isReady() const { return _ready; }

    // The loose objects of the third weight list beside the beam.
    void addTestWeights();
    // The chain nearest to the point (the earlier on a tie); null without.
    Chain* nearestChain(const engine::Vec2& point);
    float getLeftTorque();
    float getRightTorque();
    // The sides' torques cancel and something hangs on the right: what the
    // beam needs, besides lying level, to count as balanced.
    bool sidesWeighTheSame();
    const std::vector<float>& getChainOffsets() const { return _chainOffsets; }
    b2Body* getPivotBody() const { return _pivotBody; }

    void hangInitialWeights();
    LevelObject* hangWeight(const engine::Vec2& position, engine::__String* text);
    // Turns the beam back toward level when the torques cancel.
    void applyBalanceImpulse();
    // Per frame: a beam whose sides weigh the same, off level and not
    // turning toward it, is given the balance impulse again (see the .cpp).
    void keepTurningTowardLevel();
    // Below this speed toward level (radians a second) a balanced beam off
    // level counts as stopped.
    static constexpr float kLeastReturnSpeed = 0.05f;
    void speakBalance();
    void addPanLabels();
    void updatePanLabels(float dt = 0.0f);
    // A side as a sum: left when `right` is false.
    std::string getSideText(bool right);
    std::string getChainText(Chain* chain);
    static void appendSpokenTerms(std::vector<std::string>& keys, engine::__Array* values);

    static constexpr int kLeftLabelTag = 358;
    static constexpr int kRightLabelTag = 359;
    static constexpr float kReadyDelay = 0.05f;
    // Room between a piece laid among the loose ones and the span or
    // another piece, in tiles.
    static constexpr float kLooseRoom = 0.25f;

protected:
    BeamBalanceConnector(GameBoard* board, const engine::Vec2& position, const engine::Vec2& leftPost,
                         const engine::Vec2& rightPost)
        : Connector(board, position, leftPost, rightPost) {
        _connectorType = kConnectorBeamBalance;
    }
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    // The beam and fence pictures and the chains' lever arms.
    void build();
    Chain* chainAt(ssize_t index);
    float tileWidth();
    // The impulse of applyBalanceImpulse, once the torques are known to
    // cancel; `logged` writes its figures to the log.
    void turnTowardLevel(bool logged);
    // Of the chains with a box (of those `boxes` gives for a chain) within
    // `reach` of the object's picture, the one whose box lies nearest: its
    // point in `at`.
    bool chainWithin(UserInputObject* object, float reach,
                     const std::function<std::vector<engine::Rect>(Chain*)>& boxes, engine::Vec2* at);
    // From the left to the right of what the beam and its chains, with what
    // hangs there, take across, in the parent's space.
    void spanAcross(float* left, float* right);

    bool _ready = false;
    std::string _question;
    std::string _prompt;
    int _answer = 0;
    engine::__Array* _weights = nullptr;
    engine::__Array* _chains = nullptr;
    std::vector<float> _chainOffsets;
    b2Body* _pivotBody = nullptr;
};
