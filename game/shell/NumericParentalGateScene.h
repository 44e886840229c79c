#pragma once

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Array.h"
#include "game/shell/BaseParentalGateScene.h"

class IconWithText;

// The numeric parental gate: five random digits spelt out as words, five
// answer slots and a picture number pad. Keying the digits in order passes
// it; anything else shakes the slots and empties the answer. Nothing but the
// keyed digits passes it.
class NumericParentalGateScene : public BaseParentalGateScene {
public:
    // Autoreleased; null when it cannot be initialised.
    static NumericParentalGateScene* create();

    ~NumericParentalGateScene() override;

    // The five slots (tags 761 to 765) and a new, empty answer.
    virtual void addEntrySlots();
    // The 3 x 4 pad: digits 1 to 9, then 0 and delete on the last row.
    virtual void addKeypad();
    // Key 0..9 or 11 (delete); acts only on the boxed 1 of a began touch.
    virtual void onKeyTouched(int key, engine::Ref* sender);
    virtual void onKey0(engine::Ref* sender);
    virtual void onKey1(engine::Ref* sender);
    virtual void onKey2(engine::Ref* sender);
    virtual void onKey3(engine::Ref* sender);
    virtual void onKey4(engine::Ref* sender);
    virtual void onKey5(engine::Ref* sender);
    virtual void onKey6(engine::Ref* sender);
    virtual void onKey7(engine::Ref* sender);
    virtual void onKey8(engine::Ref* sender);
    virtual void onKey9(engine::Ref* sender);
    virtual void onDeleteKey(engine::Ref* sender);
    // Shows the answer in the slots; five right digits pass the gate 0.2 s
    // later, five wrong ones shake the slots and empty the answer.
    virtual void showAnswer();
    // Draws five new digits and shows them as words.
    virtual void showQuestion();
    // The handler of a pad index: 0..9 the digits, 11 delete; null otherwise.
    virtual engine::SEL_CallFuncO getKeyHandler(int index);

    void onEnter() override;
    void onExit() override;

    // The question's digit k (0..4).
    int getQuestionDigit(int k) const { return (k >= 0 && k < kDigits) ? _question[k] : -1; }
    // The digits keyed so far (boxed integers); null outside onEnter .. onExit.
    engine::__Array* getEntries() const { return _entries; }

    static constexpr int kDigits = 5;
    static constexpr int kFirstSlotTag = 761;
    static constexpr int kFirstKeyTag = 561;
    static constexpr int kDeleteKey = 11;
    static constexpr int kPartsZ = 3;
    static constexpr const char* kPictureFormat = "Game-Assets/image/zorvanta/parental_gate/numbers/%s.png";

protected:
    NumericParentalGateScene() = default;
    template <class T> friend T* createAutoreleased();

private:
    void releaseEntries();
    IconWithText* slot(int k);

    int _question[kDigits] = {0, 0, 0, 0, 0};
    engine::__Array* _entries = nullptr;
};
