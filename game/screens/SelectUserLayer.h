#pragma once
// Depends on: the screen base, icon widgets, utilities, localisation, the
// shared configuration and the parental gate (game/shell), the learner and
// grade facades and the session (game/data), analytics, the page dots, grade
// row and captioned buttons of this folder, and the engine's scroll view and
// edit box.

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__String.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Widget.h"
#include "game/shell/ZorvantaLayerBase.h"

#include <string>

namespace engine {
class Scene;
namespace ui {
class Button;
class ScrollView;
} // namespace ui
} // namespace engine
class CustomUIButton;
class IconWithText;
class PageControl;
class StudentModel;

// Whoever shows the learner list: told which learner was chosen or made,
// and asked before the back button closes the list.
class SelectUserDelegate {
public:
    virtual ~SelectUserDelegate() = default;
    virtual void onStudentSelected(StudentModel* student) = 0;
    virtual bool canDismissStudentList() = 0;
};

// The learner list: a paged grid of coloured name buttons (2 a page on
// phones, 4 on tablets). A tap chooses a learner; a delete badge removes one
// after the parental gate (asked once per list); the add-learner popup names
// a new learner and gives it a grade. Shown as a screen of its own, or
// embedded in another layer without back button, title, new-learner button
// or badges.
class SelectUserLayer : public ZorvantaLayerBase, public engine::ui::EditBoxDelegate {
public:
    // A new scene holding a new list (tag -888, local z 1).
    static engine::Scene* createScene(SelectUserDelegate* delegate, StudentModel* opponentOf, engine::__String* title,
                                      bool deletable);
    // A new list to be added to another layer; the caller sets it embedded.
    static SelectUserLayer* createEmbedded(SelectUserDelegate* delegate, engine::__String* title);
    static SelectUserLayer* create();

    ~SelectUserLayer() override;

    // --- retained members: each setter retains the new and releases the old.
    virtual engine::ui::ScrollView* getScrollView() const { return _scrollView; }
    virtual void setScrollView(engine::ui::ScrollView* view);
    virtual engine::ui::EditBox* getNameEditBox() const { return _nameEditBox; }
    virtual void setNameEditBox(engine::ui::EditBox* box);
    virtual IconWithText* getGoButton() const { return _goButton; }
    virtual void setGoButton(IconWithText* button);
    virtual SelectUserDelegate* getDelegate() const { return _delegate; }
    virtual void setDelegate(SelectUserDelegate* delegate) { _delegate = delegate; }
    virtual engine::__String* getTitle() const { return _title; }
    virtual void setTitle(engine::__String* title);
    virtual bool isEmbedded() const { return _embedded; }
    virtual void setEmbedded(bool embedded) { _embedded = embedded; }
    virtual bool isDeletable() const { return _deletable; }
    virtual void setDeletable(bool deletable) { _deletable = deletable; }
    virtual bool isParentalGateCleared() const { return _parentalGateCleared; }
    virtual void setParentalGateCleared(bool cleared) { _parentalGateCleared = cleared; }
    virtual StudentModel* getOpponentOf() const { return _opponentOf; }
    virtual void setOpponentOf(StudentModel* student);

    virtual void addTitle(engine::__String* text, int z, int tag);
    virtual void showAddPopupIfEmpty();
    virtual void addNewLearnerButton();
    virtual void refreshList();
    virtual void disableListTouch();
    virtual void setListTouchEnabled(bool enabled);
    // Finds or makes the learner and reports it; always true.
    virtual bool createOrFetchStudent(engine::__String* name, int gradeId);
    virtual engine::__String* truncateName(engine::__String* name);
    virtual engine::__String* getButtonImageForIndex(int index);
    virtual void onStudentCreated(StudentModel* student);
    virtual void dismiss();
    virtual bool addStudentFromPopup();
    virtual bool validateAndCreateStudent();
    // Opens the add-learner popup on a boxed 1.
    virtual void showAddPopup(engine::Ref* sender);
    virtual void addGradeView();
    virtual void addNameEditBox();
    virtual void onGoPressed(engine::Ref* sender);
    virtual void removePopupFields();
    virtual void addExistingUsers();
    virtual engine::__String* copyString(engine::__String* text);
    virtual void onStudentButtonClicked(engine::Ref* sender);
    virtual void onDeleteStudentRequested(engine::Ref* sender);
    virtual void deleteStudent(CustomUIButton* button);
    virtual void updatePageIndicator();
    virtual void finishSelection(StudentModel* student);

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void onExitButtonClicked(engine::Ref* sender, engine::ui::Widget::TouchEventType type) override;
    void removeOverlayNodes(engine::Ref* sender, engine::ui::Widget::TouchEventType type) override;
    std::string getClassName() override { return "SelectUserLayer"; }

    int getListedCount() const { return _listedCount; }
    PageControl* getPageControl() const { return _pageControl; }
    engine::ui::Button* getBackButton() const { return _backButton; }
    bool isSelectionLocked() const { return _selectionLocked; }
    float getPageCount() const { return _pageCount; }

    static constexpr int kLayerTag = -888;
    static constexpr int kTitleTag = 8889;
    static constexpr int kNewLearnerTag = 91;
    static constexpr int kBackButtonZ = 1011;
    static constexpr int kPopupTitleTag = 8989;
    static constexpr int kGradeRowTag = 7654;
    static constexpr int kPopupZ = 1002;
    static constexpr int kPopupBackgroundZ = 1001;
    static constexpr const char* kDeleteReason = "parentalGateForDeleteStudent";

protected:
    SelectUserLayer() = default;
    template <class T> friend T* createAutoreleased();

private:
    void addListBackground();
    void onListTouch(engine::ui::Widget::TouchEventType type);
    int pageUnderView() const;
    void releaseMembers();

    int _listedCount = 0;
    PageControl* _pageControl = nullptr;
    engine::ui::Button* _backButton = nullptr;
    bool _selectionLocked = false;
    engine::ui::ScrollView* _scrollView = nullptr;
    engine::ui::EditBox* _nameEditBox = nullptr;
    IconWithText* _goButton = nullptr;
    SelectUserDelegate* _delegate = nullptr;
    engine::__String* _title = nullptr;
    bool _embedded = false;
    bool _deletable = false;
    bool _parentalGateCleared = false;
    StudentModel* _opponentOf = nullptr;
    float _pageCount = 1.0f;
    int _touchStartPage = 0;
    float _touchStartX = 0.0f;
};
