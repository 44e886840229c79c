/*
 * Gathers what a child has to read to play the level as it stands now, each node paired with a
 * name in words. neededNumbers chooses where to look: the lock screen when one is up, otherwise
 * the gap ahead, the pieces, the factories and the power-up panel. Most of these owners go to
 * addLabels or addPicture, which drop what does not show and ask nameOfNode for the words.
 * nameOfNode climbs from a node towards the root and lets the first ancestor it recognises decide
 * the name. Nothing is kept between calls, so the list describes the scene at the moment of the
 * call.
 */
#include "app/playthrough/NeededNumbers.h"

#include "app/playthrough/SceneNodes.h"

#include "engine/foundation/__Array.h"
#include "engine/scene/Scene.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "engine/skeleton/runtime/Skeleton.h"
#include "engine/skeleton/runtime/SkeletonData.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/characters/CharacterLayer.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/hud/PowerUpPanel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/lockscreens/NumberPad.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Water.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/levels/objects/Weight.h"
#include "game/shell/IconWithText.h"

#include <algorithm>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace playthrough {

namespace {

// One digit is enough, so "x 3" counts as a number, while an empty string or plain words do not.
bool hasDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}


// The labels with a digit under the node that show, depth first.
void numberLabels(engine::Node* node, std::vector<engine::Label*>& found) {
    // A hidden node ends the search for its whole branch. Its ancestors are not looked at here,
    // which is why addLabels asks shows() about each label again.
    if (!node || !node->isVisible()) return;
    for (engine::Node* child : node->getChildren()) {
        auto* label = dynamic_cast<engine::Label*>(child);
        if (label && label->isVisible() && hasDigit(label->getString())) found.push_back(label);
        // The child is searched even when it is a label itself, since labels can carry further
        // nodes. The node first passed in is never added, just what lies below it.
        numberLabels(child, found);
    }
}

// The skeleton a character's layer draws, if any.
skeleton::SkeletonRenderer* skeletonOf(engine::Node* layer) {
    // Direct children are enough here; a skeleton nested deeper is not found.
    for (engine::Node* child : layer->getChildren()) {
        if (auto* skeleton = dynamic_cast<skeleton::SkeletonRenderer*>(child)) return skeleton;
    }
    return nullptr;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The readable type name, used as the last resort in nameOfNode. The demangler returns a malloc'ed
// buffer, so the pointer frees it with std::free, and the raw type name is the answer when
// demangling fails. The node must not be null, as typeid would throw.
std::string className(engine::Node* node) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && name ? name.get() : typeid(*node).name();
}

// The number a label of the node shows, for naming the parts around it.
std::string numberIn(engine::Node* node) {
    std::vector<engine::Label*> labels;
    numberLabels(node, labels);
    // With several numbers under the node, the first in depth-first order speaks for it.
    return labels.empty() ? "" : labels.front()->getString();
}

// The balloon is tested before the weight, so an object that is both is called a balloon.
std::string pieceName(UserInputObject* object) {
    if (dynamic_cast<FlyingWeight*>(object)) return "balloon";
    if (dynamic_cast<Weight*>(object)) return "weight";
    if (dynamic_cast<Water*>(object)) return "water ball";
    return "block";
}

std::string counterName(int tag) {
    switch (tag) {
    case PowerUpPanel::kSliceTag: return "the scissors counter";
    case PowerUpPanel::kJoinTag: return "the glue counter";
    case PowerUpPanel::kBalloonTag: return "the balloon counter";
    default: return "a counter";
    }
}

// What the gap (or the lock's puzzle) is called, and the number a label of
// it shows, by the label's place.
std::string gapThing(Connector* gap, engine::Node* part, engine::Label* label) {
    // The label is null when the part shows no digit; the gap is then named without a value.
    const std::string value = label ? label->getString() : "";
    // The bat (or label) of the gap that holds the part.
    engine::Node* direct = part;
    while (direct && direct->getParent() != gap) direct = direct->getParent();
    // The side is read from the tag of the gap's direct child, because the part may lie deeper,
    // such as a label inside a bat. If the part is the gap itself, the climb runs past the root,
    // direct ends null and the tag counts as 0.
    const int tag = direct ? direct->getTag() : 0;
    if (dynamic_cast<MovingTriangleConnector*>(gap)) {
        // A label "7" under the left bat gives "the moving triangle's left 7"; a tag that is
        // neither left nor right is taken as the moving part.
        const std::string side = tag == MovingTriangleConnector::kLeftBatTag    ? "left "
                                 : tag == MovingTriangleConnector::kRightBatTag ? "right "
                                                                                : "moving ";
        return label ? "the moving triangle's " + side + value : "the moving triangle";
    }
    if (dynamic_cast<BeamBalanceConnector*>(gap)) {
        const std::string side = tag == BeamBalanceConnector::kLeftLabelTag ? "left" : "right";
        return label ? "the beam's " + side + " total " + quoted(value) : "the beam";
    }
    if (dynamic_cast<FireConnector*>(gap)) return label ? "the fire's " + value : "the fire";
    if (auto* simple = dynamic_cast<SimpleConnector*>(gap)) {
        // Without a label the required value tells the gaps apart, as in "the gap of 5".
        return label ? "the gap's " + value : "the gap of " + std::to_string(simple->getRequiredValue());
    }
    return label ? "the " + gap->getClassName() + "'s " + value : "the " + gap->getClassName();
}

} // namespace

// Tag and type must both match, so a Mask with another tag is not taken for the dimming one.
bool dimsTheLevel(engine::Node* node) { return node->getTag() == 14 && dynamic_cast<Mask*>(node) != nullptr; }

bool isTipHand(engine::Node* node) {
    // The hand's skeleton is the one with the tips' gestures.
    auto* layer = dynamic_cast<CharacterLayer*>(node);
    skeleton::SkeletonRenderer* skeleton = layer ? skeletonOf(layer) : nullptr;
    const skSkeleton* drawn = skeleton ? skeleton->getSkeleton() : nullptr;
    // A layer of another kind, one without a skeleton, or a skeleton without data all end here as
    // "not the hand".
    if (!drawn || !drawn->data) return false;
    // Any one of these animations is enough to recognise the hand.
    for (const char* gesture : {"tap", "drag_start_3", "slice"}) {
        if (skSkeletonData_findAnimation(drawn->data, gesture)) return true;
    }
    return false;
}

// Names a node for the output. Within each step of the climb the order of the tests matters,
// because the first match returns. A null node gives "nothing", and a node with no known ancestor
// falls through to its own text or type.
std::string nameOfNode(engine::Node* node) {
    if (!node) return "nothing";
    auto* label = dynamic_cast<engine::Label*>(node);
    // From here on, label means that the starting node is itself a number, whose value belongs in
    // the name. A label without digits is treated like any other picture.
    if (label && !hasDigit(label->getString())) label = nullptr;
    // The nearest part of the node that the game names.
    for (engine::Node* up = node; up; up = up->getParent()) {
        engine::Node* parent = up->getParent();
        if (dynamic_cast<Player*>(up)) return "the bird";
        if (isTipHand(up)) return "the tip's hand";
        if (dimsTheLevel(up)) return "the tip's mask";
        if (auto* bat = dynamic_cast<CharacterLayer*>(up)) {
            // A bat's wings and body; its number is named by what carries it.
            const std::string number = numberIn(bat);
            // A wing of a bat showing 5 on a gap becomes "the bat of the gap's 5". The recursion
            // goes one level deep: it starts from a label with a digit, so label is set there and
            // this branch is skipped.
            if (!label && !number.empty() && parent) {
                std::vector<engine::Label*> labels;
                numberLabels(bat, labels);
                return "the bat of " + nameOfNode(labels.front());
            }
        }
        if (auto* icon = dynamic_cast<IconWithText*>(up)) {
            if (dynamic_cast<PowerUpPanel*>(parent)) {
                return counterName(icon->getTag()) + (label ? "'s " + label->getString() : "");
            }
        }
        if (auto* key = dynamic_cast<engine::ui::Button*>(up)) {
            if (auto* pad = dynamic_cast<NumPad*>(parent)) {
                // The delete key is told by its place, compared exactly with the position the pad
                // gives for -1; the other keys are named by their action tag.
                if (key->getPosition() == pad->getKeyPosition(-1)) return "the number pad's delete key";
                return "the number pad's key " + std::to_string(key->getActionTag());
            }
            if (up->getTag() == FactoryNozzle::kLaunchButtonTag && dynamic_cast<engine::Scene*>(parent)) {
                return "the launch button";
            }
            // Comes after the pad's keys and the launch button, so any other button at any depth
            // under the controls gets this name.
            for (engine::Node* above = parent; above; above = above->getParent()) {
                if (dynamic_cast<ControlsLayer*>(above)) return "the pause button";
            }
        }
        if (dynamic_cast<engine::ui::EditBox*>(up) && up->getTag() == BaseLockScreen::kAnswerFieldTag) {
            return "the answer field";
        }
        if (auto* text = dynamic_cast<engine::Label*>(up)) {
            if (dynamic_cast<ControlsLayer*>(parent) && text->getName() == ControlsLayer::kTitleName) {
                return "the title " + quoted(text->getString());
            }
            if (dynamic_cast<BaseLockScreen*>(parent)) {
                // These names quote the whole text, so they also work for a question without
                // digits. A label with another tag goes on climbing.
                switch (text->getTag()) {
                case BaseLockScreen::kQuestionTag: return "the lock's question " + quoted(text->getString());
                case BaseLockScreen::kEquationTag: return "the lock's sum line " + quoted(text->getString());
                case BaseLockScreen::kCountDownTag: return "the lock's count-down " + quoted(text->getString());
                default: break;
                }
            }
        }
        // A number on the piece is quoted from its label, as in "the block's 7", while its picture
        // is named by its value, as in "the block 7".
        if (auto* object = dynamic_cast<UserInputObject*>(up)) {
            const std::string kind = pieceName(object);
            if (label) return "the " + kind + "'s " + label->getString();
            return "the " + kind + " " + std::to_string(object->getValue());
        }
        // Must come before the general factory test, or the pump would be named by a unit value.
        if (dynamic_cast<WaterFactory*>(up)) return "the pump";
        if (auto* factory = dynamic_cast<BaseFactory*>(up)) {
            const std::string kind = dynamic_cast<WeightFactory*>(factory) ? "weight factory" : "factory";
            if (label) return "the " + kind + "'s " + label->getString();
            return "the " + kind + " of " + std::to_string(factory->getUnitValue());
        }
        // The gap gets the starting node, not the ancestor reached, because the node's place below
        // the gap decides the side.
        if (auto* gap = dynamic_cast<Connector*>(up)) return gapThing(gap, node, label);
        // Reached when the counters, buttons and title lower down did not match, so it covers the
        // remaining parts of the controls.
        if (dynamic_cast<ControlsLayer*>(up)) return "the controls";
    }
    if (label) return "the number " + quoted(label->getString());
    if (auto* text = dynamic_cast<engine::Label*>(node)) return "the text " + quoted(text->getString());
    return "a " + className(node) + " (tag " + std::to_string(node->getTag()) + ")";
}

namespace {

// Each label gets its own name, so one owner can yield several entries, such as both totals of a
// beam.
void addLabels(engine::Node* owner, std::vector<Number>& numbers) {
    std::vector<engine::Label*> labels;
    numberLabels(owner, labels);
    for (engine::Label* label : labels) {
        if (shows(label)) numbers.push_back({label, nameOfNode(label)});
    }
}

// Takes null, so callers can pass the result of a child lookup straight in.
void addPicture(engine::Node* node, std::vector<Number>& numbers) {
    if (node && shows(node)) numbers.push_back({node, nameOfNode(node)});
}

// Whether the object's middle lies in the window: a piece the child can take.
bool inWindow(engine::Node* object) {
    const engine::Node* parent = object->getParent();
    const engine::Scene* scene = object->getScene();
    if (!parent || !scene) return false;
    // The position is relative to the parent, so the parent converts it. The edges count as
    // inside: in a window 1000 wide, a middle at x 1000 is in and one at 1001 is out.
    const engine::Vec2 at = parent->convertToWorldSpace(object->getPosition());
    const engine::Size size = scene->getContentSize();
    return at.x >= 0.0f && at.y >= 0.0f && at.x <= size.width && at.y <= size.height;
}

void lockNumbers(BaseLockScreen* lock, std::vector<Number>& numbers) {
    // A question or sum line without a digit is left out, since there is no number in it to read.
    for (int tag : {BaseLockScreen::kQuestionTag, BaseLockScreen::kEquationTag, BaseLockScreen::kCountDownTag}) {
        auto* label = dynamic_cast<engine::Label*>(lock->getChildByTag(tag));
        if (label && shows(label) && hasDigit(label->getString())) numbers.push_back({label, nameOfNode(label)});
    }
    Connector* puzzle = nullptr;
    if (auto* bridging = dynamic_cast<BridgingLockScene*>(lock)) puzzle = bridging->getConnector();
    if (auto* balance = dynamic_cast<BeamBalanceLockScreen*>(lock)) puzzle = balance->getConnector();
    // A puzzle without a parent is not in the scene, so its labels are skipped.
    if (puzzle && puzzle->getParent()) addLabels(puzzle, numbers);
    auto* pad = dynamic_cast<NumPad*>(lock->getChildByTag(NumPad::kTag));
    // A visible pad means an answer is being typed: its keys, delete included, and the answer
    // field are added as pictures, and the return keeps the plates out.
    if (pad && shows(pad)) {
        for (engine::Node* key : pad->getChildren()) {
            if (dynamic_cast<engine::ui::Button*>(key)) addPicture(key, numbers);
        }
        addPicture(lock->getChildByTag(BaseLockScreen::kAnswerFieldTag), numbers);
        return;
    }
    // The plates, while the beam is balanced (the answer stage fades those
    // on the beam behind the question).
    for (engine::Node* child : lock->getChildren()) {
        if (dynamic_cast<Weight*>(child)) addLabels(child, numbers);
    }
}

} // namespace

std::vector<Number> neededNumbers(BaseLevel* level, engine::Scene* scene) {
    std::vector<Number> numbers;
    if (!level || !scene) return numbers;
    for (engine::Node* child : scene->getChildren()) {
        // A lock screen takes over: the level's own numbers are left out, and the first lock found
        // ends the search.
        if (auto* lock = dynamic_cast<BaseLockScreen*>(child)) {
            lockNumbers(lock, numbers);
            return numbers;
        }
    }
    GameBoard* board = level->getGameBoard();
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    Connector* gap = configuration && configuration->getWorld() ? getNextFreeConnectorAhead(configuration->getWorld())
                                                                 : nullptr;
    if (gap) addLabels(gap, numbers);
    // What hangs on the beam ahead: the child balances it.
    std::vector<UserInputObject*> hanging;
    // With no gap ahead the cast gives null, chains stays null and the loop below does not run.
    auto* beam = dynamic_cast<BeamBalanceConnector*>(gap);
    engine::__Array* chains = beam ? beam->getChains() : nullptr;
    for (ssize_t i = 0; chains && i < chains->count(); ++i) {
        if (auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(i))) {
            const std::vector<UserInputObject*> held = chain->getHangingObjects();
            hanging.insert(hanging.end(), held.begin(), held.end());
        }
    }
    for (engine::Node* child : level->getChildren()) {
        auto* object = dynamic_cast<UserInputObject*>(child);
        // Water is left to the nozzle check further down, which adds the ball attached there.
        if (!object || dynamic_cast<Water*>(object) || !object->showsValueLabel()) continue;
        // A piece is free when it has the input tag, is not frozen, has a body and lies in the
        // window. Pieces on the beam ahead may fail this and are still added through the list
        // above.
        const bool free = object->getTag() == kTagUserInputObject && !object->isFrozen() && object->getBody() &&
                          inWindow(object);
        const bool onTheBeam = std::find(hanging.begin(), hanging.end(), object) != hanging.end();
        if (free || onTheBeam) addLabels(object, numbers);
    }
    // The ball at the nozzle: how much it holds is what the throw brings.
    if (auto* nozzle = dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle))) {
        // An empty nozzle, or one holding something other than water, gives null and adds nothing.
        auto* ball = dynamic_cast<Water*>(nozzle->getAttachedObject());
        if (ball && ball->showsValueLabel()) addLabels(ball, numbers);
    }
    // Factories are looked for among the children of both the level and the scene. The pump is
    // passed over, as are factories that are hidden or do not take touches.
    for (engine::Node* parent : {static_cast<engine::Node*>(level), static_cast<engine::Node*>(scene)}) {
        for (engine::Node* child : parent->getChildren()) {
            auto* factory = dynamic_cast<BaseFactory*>(child);
            if (!factory || dynamic_cast<WaterFactory*>(factory) || !factory->isTouchEnabled() || !shows(factory)) continue;
            addLabels(factory, numbers);
        }
    }
    for (engine::Node* child : scene->getChildren()) {
        auto* controls = dynamic_cast<ControlsLayer*>(child);
        PowerUpPanel* panel = controls ? controls->getPowerUpPanel() : nullptr;
        if (panel && shows(panel)) addLabels(panel, numbers);
    }
    return numbers;
}

} // namespace playthrough
