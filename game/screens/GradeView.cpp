/*
 * Builds a row of six grade buttons and keeps one of them selected, as an index from 0 to 5. A
 * retained table maps each grade id to its button's index; initWithViewWithOffsetWithGrade fills
 * it, turns the given grade into the first selection and then creates the buttons. A tap reaches
 * onGradeClicked, which recovers the index from the button's tag, moves the highlight and posts
 * the id that getSelectedGradeId finds by searching the table backwards.
 */
#include "game/screens/GradeView.h"

#include "engine/renderer/EngineServices.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Integer.h"
#include "engine/ui/Button.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/TimeZone.h"
#include "game/data/GradeModel.h"

#include <cstdlib>
#include <string>

namespace {

// The grade id of each button; kindergarten is the Grades row with id 6.
const char* const kGradeIds[GradeView::kButtons] = {"6", "1", "2", "3", "4", "5"};
const char* const kNormalImage = "Assets/image/zorvanta/controls/button.9.png";
const char* const kHighlightedImage = "Assets/image/zorvanta/controls/buttonHighlighted.9.png";
const char* const kLondonLabels[GradeView::kButtons] = {"Year 1", "Year 2", "Year 3", "Year 4", "Year 5", "Year 6"};
const char* const kOtherLabels[GradeView::kButtons] = {"KG", "Grade 1", "Grade 2", "Grade 3", "Grade 4", "Grade 5"};

// Null reads as 0, and so does text that does not start with a number. As a button index 0 is the
// kindergarten button, so a failed lookup ends there.
int readInt(const engine::__String* text) { return text ? std::atoi(text->getCString()) : 0; }

} // namespace

GradeView* GradeView::create() { return createAutoreleased<GradeView>(); }

GradeView::~GradeView() {
    // Left here only when the view never entered and left a stage.
    if (_indexByGradeId) _indexByGradeId->release();
}

bool GradeView::init() { return engine::Node::init(); }

void GradeView::onEnter() { engine::Node::onEnter(); }

void GradeView::onExit() {
    engine::Node::onExit();
    if (_indexByGradeId) {
        _indexByGradeId->release();
        _indexByGradeId = nullptr;
    }
}

float GradeView::getRowHeight() { return _windowSize.height / 10; }

float GradeView::getTotalWidth() { return _totalWidth; }

bool GradeView::initWithViewWithOffsetWithGrade(const engine::Vec2& offset, GradeModel* grade) {
    const engine::EngineServices& published = engine::services();
    _windowSize = published.winSize;
    _offset = offset;
    if (_indexByGradeId) _indexByGradeId->release();
    _indexByGradeId = engine::__Dictionary::create();
    for (int i = 0; i < kButtons; ++i) {
        // The key is the id and the value the index: "6" maps to 0, "1" to 1 and "5" to 5.
        _indexByGradeId->setObject(engine::__String::create(std::to_string(i)), kGradeIds[i]);
    }
    // create() hands back an autoreleased dictionary; without this retain the table would be gone
    // after the frame, while later taps still search it.
    _indexByGradeId->retain();

    _selectedIndex = 0;
    if (grade && grade->getEntityId()) {
        _selectedIndex = readInt(_indexByGradeId->valueForKey(std::to_string(grade->getEntityId()->getValue())));
    }

    // The time zone changes just the captions: the first button reads Year 1 or KG but stands for
    // id 6 either way, and Year 2 stands for id 1.
    const char* const* labels = isLondonTimeZone() ? kLondonLabels : kOtherLabels;
    const float visibleWidth = published.visibleRect().size.width;
    engine::Node* container = engine::Node::create();
    _totalWidth = 0;
    for (int i = 0; i < kButtons; ++i) {
        engine::ui::Button* button = engine::ui::Button::create(kNormalImage, kHighlightedImage);
        if (!button) continue;
        button->setScale9Enabled(true);
        // In a window 1000 wide each button is 130 wide. Anchored at their left edges they start
        // at 0, 130 and so on to 650, touching each other, and the total width comes to 780.
        const engine::Size size(_windowSize.width * 1.3f / 10, _windowSize.height / 12);
        button->setContentSize(size);
        _totalWidth += size.width;
        button->setAnchorPoint(engine::Vec2(0, 0.5f));
        button->setPosition(engine::Vec2(static_cast<float>(i) * 1.3f * _windowSize.width / 10, _windowSize.height / 24));
        button->setTitleText(LocalizationSystem::localize(labels[i])->getCString());
        button->setTitleFontName("Lato-Regular.ttf");
        button->setTitleFontSize(visibleWidth * 20 / 1024);
        button->setTitleColor(engine::Color3B(255, 255, 255));
        button->setTag(kFirstButtonTag + i);
        button->addClickEventListener([this, button](engine::Ref*) { onGradeClicked(button); });
        if (i == _selectedIndex) button->setBrightStyle(engine::ui::Widget::BrightStyle::HIGHLIGHT);
        container->addChild(button);
    }
    container->setPosition(engine::Vec2(offset.x, offset.y - _windowSize.height / 20));
    container->setAnchorPoint(engine::Vec2(0, 0.5f));
    addChild(container);
    return true;
}

int GradeView::getSelectedGradeId() {
    if (!_indexByGradeId) {
        // The table went with the view's exit; the ids it held stay known.
        return _selectedIndex >= 0 && _selectedIndex < kButtons ? std::atoi(kGradeIds[_selectedIndex]) : 0;
    }
    engine::__Array* keys = _indexByGradeId->allKeys();
    for (ssize_t i = 0; keys && i < keys->count(); ++i) {
        auto* key = dynamic_cast<engine::__String*>(keys->getObjectAtIndex(i));
        if (!key) continue;
        // No two ids share an index, so the order of the keys does not matter: index 0 finds "6"
        // and gives 6, index 3 gives 3.
        if (readInt(_indexByGradeId->valueForKey(key->getCString())) == _selectedIndex) {
            return readInt(key);
        }
    }
    return 0;
}

void GradeView::onGradeClicked(engine::ui::Button* button) {
    // Tag 93923 gives index 3. It is stored first because getSelectedGradeId reads it further
    // down.
    _selectedIndex = button->getTag() - kFirstButtonTag;
    gameLog("I just got clicked! %d", _selectedIndex);
    if (engine::Node* row = button->getParent()) {
        for (int i = 0; i < kButtons; ++i) {
            if (auto* sibling = dynamic_cast<engine::ui::Button*>(row->getChildByTag(kFirstButtonTag + i))) {
                sibling->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
            }
        }
    }
    const int gradeId = getSelectedGradeId();
    // Comes after the loop, which has set the tapped button back to normal along with its
    // siblings.
    button->setBrightStyle(engine::ui::Widget::BrightStyle::HIGHLIGHT);
    engine::__NotificationCenter::getInstance()->postNotification(kGradeChangedNotification,
                                                                  engine::__Integer::create(gradeId));
}
