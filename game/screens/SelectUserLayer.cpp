/*
 * Shows the learners as pages of buttons and lets one be chosen, added or deleted. Entering builds
 * the grid and opens the add popup if nobody is listed. A tap fetches the learner by login, and
 * after a short delay the list closes and the delegate is told. Deleting asks the parental gate
 * until it has been passed once, then takes the grid down and builds it anew. Work put off to an
 * action or a callback holds a reference to the layer, so that it still exists when the work runs.
 */
#include "game/screens/SelectUserLayer.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/renderer/EngineServices.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Integer.h"
#include "engine/platform/NativeAlert.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/GameLabel.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ServerSettings.h"
#include "game/data/GradeFacade.h"
#include "game/data/GradeModel.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentModel.h"
#include "game/screens/CustomUIButton.h"
#include "game/screens/GradeView.h"
#include "game/screens/LearnerName.h"
#include "game/screens/PageControl.h"
#include "game/screens/PagedGrid.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>

namespace {

const char* const kListFont = "CaveatBrush-Regular.ttf";

// Retains the new value before releasing the old one, in case the old one was all that kept the
// new one alive. Passing null empties the slot, which is how releaseMembers lets go of its
// members.
template <class T> void retainInto(T*& slot, T* value) {
    if (value == slot) return;
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

// Null becomes an empty text, so callers need not test for it.
std::string textOf(engine::__String* text) { return text ? text->getCString() : ""; }

// The popup background, stretched over the whole visible area.
engine::Sprite* coveringBackground(const engine::Size& visible) {
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("popup_background.png");
    if (!sprite) {
        gameLog("The list's background popup_background.png is missing");
        return nullptr;
    }
    const engine::Size own = sprite->getContentSize();
    // A picture without a size keeps its own scale, as the division would be by zero.
    if (own.width > 0 && own.height > 0) {
        sprite->setScaleX(visible.width / own.width);
        sprite->setScaleY(visible.height / own.height);
    }
    sprite->setPosition(engine::Vec2(visible.width / 2, visible.height / 2));
    return sprite;
}

} // namespace

// --- making ------------------------------------------------------------------------

SelectUserLayer* SelectUserLayer::create() { return createAutoreleased<SelectUserLayer>(); }

bool SelectUserLayer::init() { return ZorvantaLayerBase::init(); }

// Everything is set before the layer joins the scene, because onEnter reads the title, the
// opponent and the deletable flag while it builds the list. The learner in opponentOf is left out
// of the grid. Null if the scene or the layer cannot be made.
engine::Scene* SelectUserLayer::createScene(SelectUserDelegate* delegate, StudentModel* opponentOf,
                                            engine::__String* title, bool deletable) {
    engine::Scene* scene = engine::Scene::create();
    SelectUserLayer* layer = create();
    if (!scene || !layer) return nullptr;
    layer->setDelegate(delegate);
    layer->setTitle(title);
    layer->setOpponentOf(opponentOf);
    layer->setDeletable(deletable);
    layer->setTag(kLayerTag);
    layer->addListBackground();
    scene->addChild(layer, 1);
    return scene;
}

// Returns the bare layer for the caller to add to a scene of its own; no opponent is set and the
// buttons get no delete mark.
SelectUserLayer* SelectUserLayer::createEmbedded(SelectUserDelegate* delegate, engine::__String* title) {
    SelectUserLayer* layer = create();
    if (!layer) return nullptr;
    layer->setTag(kLayerTag);
    layer->setTitle(title);
    layer->setDelegate(delegate);
    layer->setDeletable(false);
    layer->addListBackground();
    return layer;
}

void SelectUserLayer::addListBackground() {
    if (engine::Sprite* background = coveringBackground(getVisibleSize())) addChild(background, 0);
}

SelectUserLayer::~SelectUserLayer() { releaseMembers(); }

// Each member is released once: cleared as it is released, so that the
// destructor only releases what onExit did not (a list that never entered).
void SelectUserLayer::releaseMembers() {
    // The listeners capture this layer as a plain pointer, and the view may outlive the layer's
    // reference to it, so they are removed before the view is released.
    if (_scrollView) {
        _scrollView->addEventListener(nullptr);
        _scrollView->addTouchEventListener(nullptr);
    }
    setScrollView(nullptr);
    setNameEditBox(nullptr);
    setGoButton(nullptr);
    setTitle(nullptr);
    setOpponentOf(nullptr);
}

void SelectUserLayer::setScrollView(engine::ui::ScrollView* view) { retainInto(_scrollView, view); }
void SelectUserLayer::setNameEditBox(engine::ui::EditBox* box) { retainInto(_nameEditBox, box); }
void SelectUserLayer::setGoButton(IconWithText* button) { retainInto(_goButton, button); }
void SelectUserLayer::setTitle(engine::__String* title) { retainInto(_title, title); }
void SelectUserLayer::setOpponentOf(StudentModel* student) { retainInto(_opponentOf, student); }

engine::__String* SelectUserLayer::copyString(engine::__String* text) { return engine::__String::create(textOf(text)); }

engine::__String* SelectUserLayer::truncateName(engine::__String* name) {
    return engine::__String::create(learnername::truncateName(textOf(name)));
}

// The four pictures repeat along the grid. The second modulo keeps negative numbers in range: 5
// gives 1, orange_button, and -1 gives 3, red_button.
engine::__String* SelectUserLayer::getButtonImageForIndex(int index) {
    static const char* const kImages[] = {"green_button", "orange_button", "offwhite_button", "red_button"};
    return engine::__String::create(kImages[((index % 4) + 4) % 4]);
}

// --- entering and leaving ---------------------------------------------------------------

void SelectUserLayer::onEnter() {
    ZorvantaLayerBase::onEnter();
    setTouchEnabled(true);
    // Comes first because it counts the learners for showAddPopupIfEmpty.
    addExistingUsers();
    if (!_embedded) {
        // Made before the title, which takes its height on the screen from this button.
        _backButton = addBackButton();
        if (_backButton) _backButton->setLocalZOrder(kBackButtonZ);
        addTitle(_title, 1, kTitleTag);
        addNewLearnerButton();
    }
    showAddPopupIfEmpty();
}

void SelectUserLayer::onExit() {
    ZorvantaLayerBase::onExit();
    releaseMembers();
}

void SelectUserLayer::addTitle(engine::__String* text, int z, int tag) {
    engine::Label* label = createGameLabel(textOf(text), "FontdinerSwanky.ttf", static_cast<float>(fontSizeMedium()));
    if (!label) return;
    const engine::Size visible = getVisibleSize();
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    label->setOpacity(255);
    // Without a back button the title sits a tenth of the height below the top.
    const float y = _backButton ? _backButton->getPositionY() : visible.height - visible.height / 10;
    label->setPosition(engine::Vec2(visible.width / 2, y));
    addChild(label, z, tag);
}

void SelectUserLayer::showAddPopupIfEmpty() {
    // The count leaves out the opponent, so a list whose one learner is the opponent is empty too
    // and opens the popup.
    if (_listedCount != 0) return;
    auto self = holdReference(this);
    // Even with no delay the popup waits for an action step, so it does not open in the middle of
    // onEnter or refreshList.
    runAction(engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(0), engine::CallFunc::create([self]() {
            // showAddPopup is also the new learner icon's press selector; 1 is the value an icon
            // reports when the finger goes down.
            self->showAddPopup(engine::__Integer::create(1));
        })));
}

void SelectUserLayer::addNewLearnerButton() {
    ZorvantaUtil* util = ZorvantaUtil::getInstance();
    const bool tablet = util->isTablet();
    const engine::Size visible = getVisibleSize();
    // The icon mirrors the back button across the screen: with the button at x 80 on a width of
    // 1024 it goes to 944, at the same height. Without a button it lands at the top right corner.
    const engine::Vec2 back = _backButton ? _backButton->getPosition() : engine::Vec2(0, visible.height);
    IconWithText* icon = IconWithText::create();
    if (!icon || !icon->initWithIconLabelAndColor(LocalizationSystem::localize(""), engine::__String::create(kListFont),
                                                  util->getFontSize(tablet ? 0.3f : 0.4f),
                                                  engine::Vec2(visible.width - back.x, back.y), kNewLearnerTag,
                                                  engine::Color3B::BLACK, engine::__String::create("new_player"),
                                                  engine::__String::create("%s.png"))) {
        return;
    }
    if (engine::Sprite* sprite = icon->getIconSprite()) {
        const float height = sprite->getContentSize().height;
        // The icon's height is a seventh of the screen on tablets and a fifth on phones, cut to
        // whole units: 109 or 153 for a height of 768.
        const float wanted = std::trunc(tablet ? visible.height / 7 : visible.height / 5);
        if (height > 0) icon->setIconScale(wanted / height);
    }
    icon->setLabelScale(getLabelScale(icon));
    if (engine::Label* label = icon->getLabel()) {
        label->setTextColor(engine::Color4B(255, 255, 255, 255));
        label->enableOutline(engine::Color4B(0, 0, 0, 255), static_cast<int>(2 * util->getDeviceScale()));
    }
    icon->setTarget(this);
    icon->setPressSelector(static_cast<engine::SEL_CallFuncO>(&SelectUserLayer::showAddPopup));
    // One above the 999 used for a rebuilt grid, so the icon stays on top of it.
    addChild(icon, 1000);
}

// --- the grid ---------------------------------------------------------------------------

void SelectUserLayer::addExistingUsers() {
    const bool tablet = ZorvantaUtil::getInstance()->isTablet();
    const engine::Size visible = getVisibleSize();
    const float W = visible.width;
    const float H = visible.height;
    engine::__Array* learners = StudentFacade::getInstance()->fetchAllStudents();
    const int total = learners ? static_cast<int>(learners->count()) : 0;
    // The opponent is taken off the count here and skipped by id in the loop below; the two must
    // agree, or the number of pages would not fit the buttons.
    _listedCount = std::max(0, total - (_opponentOf ? 1 : 0));
    const int perPage = tablet ? 4 : 2;
    // Rounds up: 5 learners at 4 to a page make 2 pages, and an empty list makes 0.
    const int pages = (_listedCount + perPage - 1) / perPage;

    // The grid takes the upper three quarters of the screen; the quarter below leaves room for the
    // dots at H / 5.
    engine::ui::ScrollView* scroll = pagedgrid::createPages(engine::Vec2(0, H / 4), engine::Size(W, 0.75f * H), pages);
    if (!scroll) return;
    scroll->setTouchEnabled(true);
    // Both listeners hold a plain pointer to this layer, so whoever gives up the view must clear
    // them first, as releaseMembers and deleteStudent do.
    scroll->addEventListener([this](engine::Ref*, engine::ui::ScrollView::EventType) { updatePageIndicator(); });
    scroll->addTouchEventListener(
        [this](engine::Ref*, engine::ui::Widget::TouchEventType type) { onListTouch(type); });
    setScrollView(scroll);

    _pageControl = pagedgrid::createDots(engine::Vec2(W / 2, H / 5), engine::Size(W, H / 15), pages);

    // With nobody active, the first learner fetched becomes active, before the opponent is sorted
    // out.
    if (total > 0 && !Session::getInstance()->hasActiveStudent()) {
        Session::getInstance()->setActiveStudent(dynamic_cast<StudentModel*>(learners->getObjectAtIndex(0)));
    }

    const int w = static_cast<int>(W);
    const int h = static_cast<int>(H);
    const int V = tablet ? static_cast<int>(W / 5) : static_cast<int>(W / 3);
    const float contentScale = engine::services().contentScale;
    const int fontSize = ZorvantaUtil::getInstance()->getFontSize(1.2f / contentScale);
    // -1 stands for no opponent. A learner without an id is listed in any case, since the test
    // below needs an id to compare.
    const int opponentId = _opponentOf && _opponentOf->getEntityId() ? _opponentOf->getEntityId()->getValue() : -1;
    engine::Node* page = nullptr;
    // Counts the places given out, while n counts the learners fetched, so leaving out the
    // opponent makes no gap in the grid.
    int i = 0;
    for (int n = 0; n < total; ++n) {
        auto* learner = dynamic_cast<StudentModel*>(learners->getObjectAtIndex(n));
        if (!learner) continue;
        if (learner->getEntityId() && learner->getEntityId()->getValue() == opponentId) continue;
        const int c = i % perPage;
        if (c == 0 || !page) {
            page = engine::Node::create();
            // Pages lie side by side, one screen width each: at 4 to a page, place 5 falls on page
            // 1 and so at x = W.
            page->setPosition(engine::Vec2(W * static_cast<float>(i / perPage), 0));
            page->setContentSize(engine::Size(W, 0.75f * H));
            scroll->addChild(page);
        }
        // Places 0 and 2 form the left column at a quarter of the width, 1 and 3 the right one at
        // three quarters. Places 2 and 3 are the lower row, which only tablets have, as phones
        // show two to a page. On a tablet 768 high the rows are at 307 and 76.
        const int x = (c == 0 || c == 2) ? w / 4 : static_cast<int>(std::trunc(w * 3 / 4.0));
        int y = 0;
        if (c < 2) {
            y = static_cast<int>(std::trunc(h / (tablet ? 2.5 : 3.5)));
        } else {
            y = static_cast<int>(std::trunc(h / 10.0));
        }
        engine::__String* image = getButtonImageForIndex(i);
        engine::__String* file = engine::__String::createWithFormat("%s.png", image->getCString());
        CustomUIButton* button = CustomUIButton::create(file);
        // Counted before the button is tested, so a missing picture leaves its place empty and the
        // later learners keep theirs.
        ++i;
        if (!button) {
            gameLog("The learner button picture %s is missing", file->getCString());
            continue;
        }
        button->setPosition(engine::Vec2(static_cast<float>(x), static_cast<float>(y)));
        // The frame is three units wide to two high: on a tablet 1024 wide V is 204, which gives
        // 204 by 136.
        button->setFrameRect(engine::Rect(0, 0, static_cast<float>(V), std::trunc(2.0f * V / 3)));
        button->setupWithLabel(copyString(file), textOf(truncateName(learner->getFirstname())), kListFont,
                               static_cast<float>(fontSize), engine::Color3B::WHITE, engine::Color3B::BLACK,
                               engine::Vec2::ZERO,
                               [this, W](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
                                   // A learner is chosen on release, and only if
                                   // pagedgrid::endedAsTap accepts it; every other touch event is
                                   // ignored here.
                                   if (type != engine::ui::Widget::TouchEventType::ENDED) return;
                                   if (pagedgrid::endedAsTap(sender, W)) onStudentButtonClicked(sender);
                               });
        // The login travels with the button and is what choosing and deleting read back. The label
        // holds a first name that may be shortened, so it cannot identify the learner.
        button->setModel(copyString(learner->getLogin()));
        if (_deletable) {
            button->addDeleteButtonWithCallBackTargetWithCallBackSelectorSize(
                this, static_cast<engine::SEL_CallFuncO>(&SelectUserLayer::onDeleteStudentRequested), W / 20);
        }
        page->addChild(button);
    }

    // onEnter lists the learners before it makes the back button, while refreshList still has the
    // earlier one. When there is one, the grid and its dots are added at 999.
    const bool withBack = _backButton != nullptr;
    if (withBack) {
        addChild(scroll, 999);
        if (_pageControl) addChild(_pageControl, 999);
    } else {
        addChild(scroll);
        if (_pageControl) addChild(_pageControl);
    }
    // The width of the content in screens, kept as a float because onListTouch divides by it less
    // one.
    _pageCount = scroll->getInnerContainerSize().width / W;
}

int SelectUserLayer::pageUnderView() const {
    // The cast is needed because getVisibleSize is not a const method; nothing is changed through
    // it.
    return pagedgrid::nearestPage(_scrollView, const_cast<SelectUserLayer*>(this)->getVisibleSize().width);
}

// Remembers the page and the content's position when the finger goes down and compares them on
// release, so that one swipe moves one page however far it went.
void SelectUserLayer::onListTouch(engine::ui::Widget::TouchEventType type) {
    if (!_scrollView) return;
    if (type == engine::ui::Widget::TouchEventType::BEGAN) {
        _touchStartPage = pageUnderView();
        _touchStartX = _scrollView->getInnerContainerPosition().x;
        return;
    }
    // With a single page there is nowhere to go, and the percentage below would divide by zero.
    if (type != engine::ui::Widget::TouchEventType::ENDED || _pageCount == 1.0f) return;
    // Any release but a move to the left, a tap included, goes a page back.
    const int target = _touchStartX > _scrollView->getInnerContainerPosition().x ? _touchStartPage + 1
                                                                                   : _touchStartPage - 1;
    // Turns the page into a share of the scroll range: of 3 pages, page 1 is 50 percent. Steps
    // beyond the ends are held at the edge, so -1 gives 0 and page 3 gives 100.
    const float percent = std::clamp(target / (_pageCount - 1) * 100, 0.0f, 100.0f);
    auto self = holdReference(this);
    runAction(engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(0.01f), engine::CallFunc::create([self, percent]() {
            gameLog("Actual Move with percentage: %f", percent);
            // Tested again because a deletion or an exit may have released the view since the
            // finger lifted.
            if (self->_scrollView) self->_scrollView->scrollToPercentHorizontal(percent, 1.0f, true);
        })));
}

void SelectUserLayer::updatePageIndicator() {
    if (_pageControl) _pageControl->setCurrentPage(pageUnderView());
}

void SelectUserLayer::setListTouchEnabled(bool enabled) { setTouchEnabled(enabled); }

void SelectUserLayer::disableListTouch() { setListTouchEnabled(false); }

// --- choosing ---------------------------------------------------------------------------

void SelectUserLayer::onStudentButtonClicked(engine::Ref* sender) {
    // Set by the first choice, so that further taps cannot start a second one while the list is
    // about to close.
    if (_selectionLocked) return;
    auto* widget = dynamic_cast<engine::Node*>(sender);
    // The touch comes from a widget inside the button, so the button is its parent. The delete
    // selector is different: it receives the button itself.
    auto* button = widget ? dynamic_cast<CustomUIButton*>(widget->getParent()) : nullptr;
    auto* login = button ? dynamic_cast<engine::__String*>(button->getModel()) : nullptr;
    if (!login) return;
    _selectionLocked = true;
    createOrFetchStudent(login, 0);
}

// Fetches the learner, or creates one, and passes the result on to onStudentCreated, null
// included. The return value is true even if no learner was found; the failure shows in the alert
// instead.
bool SelectUserLayer::createOrFetchStudent(engine::__String* name, int gradeId) {
    ZorvantaUtil::getInstance()->playClickSound();
    StudentModel* student = nullptr;
    try {
        student = StudentFacade::getInstance()->fetchOrCreateStudent(name, gradeId);
    } catch (const std::exception& error) {
        // A database that cannot answer is reported like a learner that
        // cannot be found: the list stays and may be tried again.
        gameLog("The learner could not be fetched or created: %s", error.what());
    }
    // Held across onStudentCreated, since the name and the grade are read afterwards.
    if (student) student->retain();
    onStudentCreated(student);
    if (student) {
        // The learner's own grade: an existing learner chosen from the list
        // comes with no grade id of its own.
        GradeModel* grade = student->getGrade();
        // The argument serves only if the learner has no grade with an id. The list passes 0, so a
        // learner whose grade has the id 3 is registered with 3.
        const int ownGradeId = grade && grade->getEntityId() ? grade->getEntityId()->getValue() : gradeId;
        zorvanta::configuration::AppConfiguration::getInstance()->addStudent(
            textOf(student->getFirstname()), grade ? textOf(grade->getCode()) : "", ownGradeId);
        student->release();
    }
    return true;
}

void SelectUserLayer::onStudentCreated(StudentModel* student) {
    if (!student) {
        // The list stays usable once the alert is dismissed.
        auto self = holdReference(this);
        engine::NativeAlert::showWithCallback(
            textOf(LocalizationSystem::localize("Try Again")),
            textOf(LocalizationSystem::localize(
                "Looks like the login id you have entered is not valid, if you are logging in for the first time "
                "then please make sure that you have a working internet connection.")),
            "Ok", "", "", 0, [self](int, engine::NativeAlert::ButtonType) { self->_selectionLocked = false; });
        return;
    }
    if (student->isNew()) {
        GradeModel* grade = student->getGrade();
        EventTracker::getInstance()->trackEvent(engine::__String::create("Setup"),
                                                engine::__String::create("CreateStudent"),
                                                grade ? grade->getName() : nullptr);
    }
    // Without a delegate nobody waits for the choice, and the list stays open.
    if (!_delegate) return;
    auto self = holdReference(this);
    auto chosen = holdReference(student);
    // The layer and the learner are both held by the action, so neither can go away during the
    // tenth of a second.
    runAction(engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(0.1f),
        engine::CallFunc::create([self, chosen]() { self->finishSelection(chosen.get()); })));
}

// The list closes before the delegate hears of the choice; the other way round, a scene pushed by
// the delegate would be the one popped.
void SelectUserLayer::finishSelection(StudentModel* student) {
    SelectUserDelegate* delegate = _delegate;
    auto held = holdReference(student);
    dismiss();
    if (delegate) delegate->onStudentSelected(student);
}

void SelectUserLayer::dismiss() {
    // An embedded list has no scene of its own, so popping would close its host.
    if (_embedded) return;
    engine::services().pause();
    engine::services().resume();
    // Popping the last scene would end the program's run, so a list with nothing beneath it stays.
    if (engine::services().sceneCount() > 1) engine::services().popScene();
}

void SelectUserLayer::onExitButtonClicked(engine::Ref*, engine::ui::Widget::TouchEventType type) {
    // Acts when the finger goes down, unlike the learner buttons. Without a delegate to agree, the
    // list does not close.
    if (type != engine::ui::Widget::TouchEventType::BEGAN) return;
    ZorvantaUtil::getInstance()->playClickSound();
    if (_delegate && _delegate->canDismissStudentList()) dismiss();
}

// --- deleting ---------------------------------------------------------------------------

void SelectUserLayer::onDeleteStudentRequested(engine::Ref* sender) {
    auto* button = dynamic_cast<CustomUIButton*>(sender);
    if (!button) return;
    // One passed gate covers all later deletions in this layer.
    if (_parentalGateCleared) {
        deleteStudent(button);
        return;
    }
    disableListTouch();
    NumericParentalGateScene* gate = ServerSettings::getInstance()->buildDefaultParentalGate();
    engine::Scene* scene = getScene();
    assert(gate && "the parental gate builder is registered at start-up");
    if (!gate || !scene) return;
    auto self = holdReference(this);
    // The button is held until the gate answers, because the learner's login is read from it only
    // then.
    auto target = holdReference(button);
    gate->show(
        engine::__String::create(kDeleteReason),
        [self, target, gate](engine::__String*) {
            EventTracker::getInstance()->trackEvent(engine::__String::create("Parent"),
                                                    engine::__String::create("DeleteStudentClearedAgeGate"), nullptr);
            self->enableTouchFor(gate);
            // Set before the deletion, so the next request goes straight to deleteStudent.
            self->setParentalGateCleared(true);
            self->deleteStudent(target.get());
            self->restoreTouchables();
        },
        [self, gate]() {
            EventTracker::getInstance()->trackEvent(engine::__String::create("Parent"),
                                                    engine::__String::create("DeleteStudentFailedAgeGate"), nullptr);
            // The learner stays and the flag is not set, so the next attempt asks again.
            self->enableTouchFor(gate);
        },
        [self, gate]() { self->disableTouchFor(gate); });
    // Added to the scene and not to this layer, so the gate is ordered against the whole list.
    scene->addChild(gate, kParentalGateZ);
}

void SelectUserLayer::deleteStudent(CustomUIButton* button) {
    if (!button) return;
    // The button is taken off its page below and may lose its last other reference there.
    auto held = holdReference(button);
    // A copy, so the login does not depend on the button's model once the button is gone. A button
    // without one gives an empty text.
    engine::__String* login = copyString(dynamic_cast<engine::__String*>(button->getModel()));
    StudentFacade::getInstance()->deleteStudent(login);
    zorvanta::configuration::AppConfiguration::getInstance()->removeStudent(textOf(login), "", 1);
    button->setOpacity(0);
    // If the deleted learner was the active one, nobody is active now, and the rebuilt list makes
    // its first learner active.
    Session::getInstance()->clearActiveStudentIfLogin(login);
    button->removeFromParentAndCleanup(true);
    if (_scrollView) _scrollView->removeFromParentAndCleanup(true);
    if (_pageControl) _pageControl->removeFromParentAndCleanup(true);
    // Removed from its parent, the view still lives through the layer's own reference, so its
    // listeners can be cleared before setScrollView drops that reference.
    if (_scrollView) {
        _scrollView->addEventListener(nullptr);
        _scrollView->addTouchEventListener(nullptr);
    }
    setScrollView(nullptr);
    // This pointer is not retained; once the parent has let go of the dots it must not be used
    // again.
    _pageControl = nullptr;
    auto self = holdReference(this);
    // The rebuild waits for an action step, so the new grid is not made while the removed button's
    // callback is still running.
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0),
                                                     engine::CallFunc::create([self]() { self->refreshList(); })));
}

// Lists the learners first, so that the new count tells whether the last one has gone and the add
// popup is due. The back button is then replaced; an embedded list has none to replace.
void SelectUserLayer::refreshList() {
    addExistingUsers();
    showAddPopupIfEmpty();
    if (_embedded) return;
    if (_backButton) _backButton->removeFromParentAndCleanup(true);
    _backButton = addBackButton();
    if (_backButton) {
        // 153 of 255 makes the new button 60 percent opaque.
        _backButton->setOpacity(153);
        _backButton->setLocalZOrder(kBackButtonZ);
    }
}
