#pragma once

// Quill, the main character: seven faces on the slot "expressions", an idle
// set of breathing (track 0) and the face's own blinking (track 1), and extra
// animations for eating candy, jumping and running.
// Depends on: SkeletonCharacter, the product variant (its run animation).

#include "game/levels/characters/SkeletonCharacter.h"

class GoodCharacter {
public:
    virtual ~GoodCharacter() = default;
    virtual void actGood() {}
};

class BadCharacter {
public:
    virtual ~BadCharacter() = default;
    virtual void actBad() {}
};

class Quill : public SkeletonCharacter, public GoodCharacter, public BadCharacter {
public:
    static Quill* create();

    // The attachment of the slot "expressions" for an expression.
    static const char* getExpressionName(int expression);
    // The blinking animation of an expression's idle set; null for an
    // expression outside 0 to 5.
    static const char* getBlinkingAnimation(int expression);
    // "run_cycle4" in the main editions, "running2" in the others.
    static const char* getRunAnimation();

    // Loads with expression 5.
    bool loadCharacter() override;
    bool initWithType(int expression) override;
    bool initWithExpression(int expression, const std::string& name);
    bool onAfterInitShouldAddLightingEffects(bool unused, bool lighting) override;
    // Shows the expression's face; the blinking animation stays as it is.
    void setExpression(int value) override;
    // Stores expression 5 without showing it.
    void resetExpression() override;
    bool hasAttachmentOverrides() const override { return true; }
    engine::__Dictionary* getAttachmentOverrides() override;
    int getSizeIndex(int) const override { return 2; }
    void resetToSetupPose() override;
    void stopRunning() override;
    std::string getCharacterName() const override { return "Quill"; }
    std::string getAssetFolder() const override { return "Game-Assets/image/zorvanta/"; }

    void eatCandy();
    void jump();
    void run();

    int getExpression() const { return _expression; }

protected:
    Quill() = default;

private:
    int _expression = 5;
};
