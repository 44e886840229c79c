#pragma once

// Depends on: the screen base (a pad is a touchable layer) and the widgets
// (its keys are buttons; the answer field is an edit box it writes into).
//
// The on-screen number pad of the lock screens: ten digit keys and a delete
// key writing into an answer field whose own keyboard stays closed.

#include "engine/foundation/__Integer.h"
#include "engine/math/Geometry.h"
#include "engine/ui/Widget.h"
#include "game/shell/ZorvantaLayerBase.h"

#include <functional>
#include <string>

namespace engine {
namespace ui {
class EditBox;
}
} // namespace engine

class NumPad : public ZorvantaLayerBase {
public:
    static NumPad* create();
    ~NumPad() override;

    virtual engine::ui::EditBox* getEditBox() { return _editBox; }
    virtual void setEditBox(engine::ui::EditBox* field);

    void setOnKeyPressed(std::function<void(engine::__Integer*)> callback) { _onKeyPressed = std::move(callback); }
    void setOnNumberChanged(std::function<void(engine::__Integer*)> callback) {
        _onNumberChanged = std::move(callback);
    }
    void setOnDelete(std::function<void()> callback) { _onDelete = std::move(callback); }

    void onNumberTouched(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void onDeleteTouched(engine::Ref* sender, engine::ui::Widget::TouchEventType type);

    const engine::Size& getKeySize() const { return _keySize; }
    // Where a key stands in the pad: a digit 0-9, or -1 for the delete key.
    engine::Vec2 getKeyPosition(int key) const;
    std::string getClassName() override { return "NumPad"; }

    static constexpr int kTag = 360;
    // The picture numbers of the zero and delete keys.
    static constexpr int kZeroPicture = 11;
    static constexpr int kDeletePicture = 12;

protected:
    NumPad() = default;
    template <class T> friend T* createAutoreleased();
    bool init() override;

private:
    void addKey(int picture, int digit, const engine::Vec2& position);
    void reportNumber(int number);

    engine::Size _keySize;
    engine::ui::EditBox* _editBox = nullptr;
    std::function<void(engine::__Integer*)> _onKeyPressed;
    std::function<void(engine::__Integer*)> _onNumberChanged;
    std::function<void()> _onDelete;
};
