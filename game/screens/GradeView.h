#pragma once

// Depends on: the engine's buttons, the learner database's grade model
// (game/data), the time zone and localisation of the shell (game/shell).

#include "engine/foundation/__Dictionary.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

class GradeModel;

namespace engine {
namespace ui {
class Button;
}
} // namespace engine

// The row of six grade buttons of the add-learner popup: kindergarten (the
// Grades row with id 6) then grades 1 to 5 (ids 1 to 5). One button is
// highlighted; a tap moves the highlight and posts "studentGradeChanged"
// with the chosen grade id.
class GradeView : public engine::Node {
public:
    // Null when it cannot be made.
    static GradeView* create();

    ~GradeView() override;

    bool init() override;
    void onEnter() override;
    // The index table is released here (and cleared, so never twice).
    void onExit() override;

    // Builds the row at the offset, the grade's button highlighted (the
    // first when the grade is null or unknown). Always true.
    virtual bool initWithViewWithOffsetWithGrade(const engine::Vec2& offset, GradeModel* grade);
    // windowSize.height / 10.
    virtual float getRowHeight();
    virtual float getTotalWidth();

    // The id of the highlighted grade; 0 when none matches.
    int getSelectedGradeId();
    int getSelectedIndex() const { return _selectedIndex; }

    static constexpr int kFirstButtonTag = 93920;
    static constexpr int kButtons = 6;
    // Kept word for word: the name other parts of the game may observe.
    static constexpr const char* kGradeChangedNotification = "studentGradeChanged";

protected:
    GradeView() = default;
    template <class T> friend T* createAutoreleased();

private:
    void onGradeClicked(engine::ui::Button* button);

    engine::Size _windowSize;
    engine::Vec2 _offset;
    int _selectedIndex = 0;
    float _totalWidth = 0.0f;
    engine::__Dictionary* _indexByGradeId = nullptr;
};
