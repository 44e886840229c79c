#pragma once

// The characters without an idle set: the bat that carries a number, the hand
// that the tips move about, and the lightning that strikes over a connector
// and takes itself away.
// Depends on: SkeletonCharacter, labels and fonts (the bat's number).

#include "game/levels/characters/SkeletonCharacter.h"

#include <string>

namespace engine {
class Label;
}

class Bat : public SkeletonCharacter {
public:
    // Keeps the text and the label's size factor; nothing is loaded yet.
    static Bat* create(const std::string& text, float scale);

    // Loads "bat" and writes the text over its belly.
    bool loadCharacter() override;
    std::string getCharacterName() const override { return "Bat"; }

    const std::string& getText() const { return _text; }
    float getLabelScale() const { return _scale; }
    // The number label; null until loaded.
    engine::Label* getLabel() const { return _label; }

protected:
    Bat() = default;

private:
    std::string _text;
    float _scale = 0.5f;
    engine::Label* _label = nullptr;
};

class Gesture : public SkeletonCharacter {
public:
    static Gesture* create();
    bool loadCharacter() override;
    std::string getCharacterName() const override { return "Gesture"; }

protected:
    Gesture() = default;
};

class Lightning : public SkeletonCharacter {
public:
    static Lightning* create();
    bool loadCharacter() override;
    std::string getCharacterName() const override { return "Lightning"; }
    // Cleans itself up 0.01 s after any of its animations completes.
    void onAnimationCompletedOnTrack(int track) override;

protected:
    Lightning() = default;
};
