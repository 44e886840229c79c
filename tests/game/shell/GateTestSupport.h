#pragma once

// The numeric parental gate as a person meets it: its pictures written into
// the scratch resources, its digits chosen through the random source's seam,
// and keys pressed by real touches on the view.

#include "engine/scene/Sprite.h"
#include "game/shell/IconWithText.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/base/ZorvantaRandom.h"
#include "tests/game/shell/AppTestSupport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gatetest {

// Colours of the pad's keys and the blank slot, each its own.
inline engine::Color4B keyColour(int cell) {
    return engine::Color4B(static_cast<uint8_t>(20 + 18 * cell), static_cast<uint8_t>(200 - 12 * cell), 90, 255);
}
const engine::Color4B kSlotColour(250, 250, 250, 255);

// The icon names of the pad's cells: "1".."9", "11", "12", and the slot's.
using PictureWriter = std::function<void(const std::string&, int, int, engine::Color4B)>;
inline void writeGatePictures(const PictureWriter& write) {
    const std::string folder = "Game-Assets/image/zorvanta/parental_gate/numbers/";
    for (int cell : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}) {
        write(folder + std::to_string(cell) + ".png", 40, 40, keyColour(cell));
    }
    write(folder + "blank.png", 40, 40, kSlotColour);
}

// Draws made by the gate come from this list, in turn (each draw % 10 is a
// digit); the ordinary source comes back when it goes.
class FixedDigits {
public:
    explicit FixedDigits(std::vector<uint32_t> draws) : _draws(std::make_shared<std::vector<uint32_t>>(std::move(draws))) {
        auto draws_ = _draws;
        auto next = std::make_shared<size_t>(0);
        ZorvantaRandom::setDrawSource([draws_, next]() { return (*draws_)[(*next)++ % draws_->size()]; });
    }
    ~FixedDigits() { ZorvantaRandom::setDrawSource(nullptr); }

private:
    std::shared_ptr<std::vector<uint32_t>> _draws;
};

// The pad index of a digit or the delete key (11): the key's tag.
inline int keyTag(int key) {
    if (key == NumericParentalGateScene::kDeleteKey) return NumericParentalGateScene::kFirstKeyTag + 11;
    if (key == 0) return NumericParentalGateScene::kFirstKeyTag + 10;
    return NumericParentalGateScene::kFirstKeyTag + key - 1;
}

// Where the icon of a widget stands in the scene.
inline engine::Vec2 iconCentre(IconWithText* icon) {
    engine::Sprite* sprite = icon->getIconSprite();
    return sprite->getParent()->convertToWorldSpace(sprite->getPosition());
}

inline IconWithText* keyOf(NumericParentalGateScene* gate, int key) {
    return dynamic_cast<IconWithText*>(gate->getChildByTag(keyTag(key)));
}

// The gate's digits keyed in, the question's (right) or each one more
// (wrong): a touch on each key's icon, a frame drawn after each.
inline void keyDigits(NumericParentalGateScene* gate, bool right, const std::function<void(const engine::Vec2&)>& touch,
                      const std::function<void()>& frame) {
    for (int k = 0; k < NumericParentalGateScene::kDigits; ++k) {
        const int digit = right ? gate->getQuestionDigit(k) : (gate->getQuestionDigit(k) + 1) % 10;
        touch(iconCentre(keyOf(gate, digit)));
        frame();
    }
}

inline IconWithText* slotOf(NumericParentalGateScene* gate, int k) {
    return dynamic_cast<IconWithText*>(gate->getChildByTag(NumericParentalGateScene::kFirstSlotTag + k));
}

} // namespace gatetest
