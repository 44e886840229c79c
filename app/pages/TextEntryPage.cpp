// The text-entry page: an e-mail box and a password box (click one, type,
// Backspace, Enter: the text, or one dot per byte for the password, comes
// back in the box; Enter in the e-mail box moves on to the password), a text
// field widget that takes up to twenty characters, a line saying what the
// last of them reported, and a button that opens a web page panel beside
// them, whose https page opens in the desktop browser.

#include "app/DemoPages.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/UITextField.h"
#include "engine/ui/WebView.h"

#include <new>
#include <string>

namespace demo {

namespace {

using namespace engine;
using ui::EditBox;

// The font name is shared by the system-font labels, the edit boxes, the text field and the button
// title, so a change here reaches all the text on the page.
const char* const kFont = "DejaVu Sans";
const Color4B kInk(235, 240, 255, 255);
const Color4B kBoxColour(58, 66, 96, 255);
const char* const kWebPage = "https://example.org/";

// The scene is the delegate of both edit boxes, so one set of callbacks serves them: the box's
// name goes into the status line, and a comparison with _email decides whether the focus moves on.
// The lambdas given to the other widgets capture this, and those widgets are children of the
// scene.
class TextEntryScene : public Scene, public ui::EditBoxDelegate {
public:
    static TextEntryScene* create(const PageContext& context) {
        // With nothrow a failed allocation gives null instead of an exception, and the helper
        // receives that pointer together with the initPage step.
        return autoreleasedIfInitialised(new (std::nothrow) TextEntryScene(),
                                         [&](TextEntryScene* scene) { return scene->initPage(context); });
    }

    // The edit boxes close their controls as they leave; the field lets go of the keyboard here.
    void onExit() override {
        // _field stays null when Scene::init fails, because initPage returns before creating it.
        // The field is told to let go before the base class takes the scene off the stage.
        if (_field) {
            _field->didNotSelectSelf();
        }
        Scene::onExit();
    }

    // The names set in box() are the prefixes seen in the status line, for example "E-mail box:
    // editing".
    void editBoxEditingDidBegin(EditBox* box) override { say(box->getName() + ": editing"); }
    void editBoxTextChanged(EditBox* box, const std::string& text) override {
        (void)text;
        say(box->getName() + ": typing");
    }
    void editBoxEditingDidEndWithAction(EditBox* box, EditBoxEndAction action) override {
        say(box->getName() + ": done");
        // The wish to move on is only noted here and carried out in editBoxReturn. Ending the
        // e-mail box with another action, or ending the password box, leaves the flag alone.
        if (box == _email && action == EditBoxEndAction::TAB_TO_NEXT) {
            _nextField = true;
        }
    }
    void editBoxReturn(EditBox* box) override {
        // Opened after the e-mail box has closed, so each sees its own end.
        if (box == _email && _nextField) {
            // The flag is cleared before the password box opens, so one move to the next field is
            // used up once and a later return in the e-mail box does not jump again by itself.
            _nextField = false;
            _password->openKeyboard();
        }
    }

private:
    // Lays the page out from the top down. top is the upper edge of the next row and drops after
    // each one, so moving or adding a row shifts those created after it, and the web panel's
    // height follows. With a visible height of 600 and origin 0, rowHeight is 42, top starts at
    // 558 and is 507.6 for the e-mail box, whose lower edge is then 465.6.
    bool initPage(const PageContext& context) {
        if (!Scene::init()) {
            return false;
        }
        Director* director = Director::getInstance();
        const Size size = director->getVisibleSize();
        const Vec2 origin = director->getVisibleOrigin();
        addChild(LayerColor::create(Color4B(32, 36, 52, 255)), -1);

        const float left = origin.x + size.width * 0.1f;
        const float width = size.width * 0.5f;
        // Seven percent of the height, but at least 36: a height of 480 would give 33.6, so 36 is
        // used.
        const float rowHeight = std::max(36.0f, size.height * 0.07f);
        float top = origin.y + size.height - rowHeight;

        if (Label* title = Label::createWithSystemFont("Text entry", kFont, rowHeight * 0.6f)) {
            title->setAnchorPoint(Vec2(0, 1));
            title->setPosition(left, top + rowHeight * 0.6f);
            title->setTextColor(Color4B(255, 220, 90, 255));
            addChild(title);
        }
        top -= rowHeight * 1.2f;

        // box() takes a lower-left corner while top is an upper edge, hence the subtraction of
        // rowHeight. The step of 1.5 rows afterwards leaves half a row free between boxes.
        _email = box("E-mail box", "E-mail address", Vec2(left, top - rowHeight), Size(width, rowHeight));
        _email->setInputMode(EditBox::InputMode::EMAIL_ADDRESS);
        _email->setInputFlag(EditBox::InputFlag::SENSITIVE);
        _email->setReturnType(EditBox::KeyboardReturnType::NEXT);
        top -= rowHeight * 1.5f;

        _password = box("Password box", "Password", Vec2(left, top - rowHeight), Size(width, rowHeight));
        _password->setInputMode(EditBox::InputMode::SINGLE_LINE);
        _password->setInputFlag(EditBox::InputFlag::PASSWORD);
        _password->setReturnType(EditBox::KeyboardReturnType::DONE);
        top -= rowHeight * 1.5f;

        // The field gets the same coloured backing as the edit boxes, added first so that it lies
        // behind. The field itself is 10 narrower and starts 5 further right, which keeps its text
        // off both edges.
        backing(Vec2(left, top - rowHeight), Size(width, rowHeight));
        _field = ui::TextField::create();
        _field->setName("Text field");
        _field->setIgnoreSize(false);
        _field->setContentSize(Size(width - 10, rowHeight));
        _field->setAnchorPoint(Vec2::ZERO);
        _field->setPosition(Vec2(left + 5, top - rowHeight));
        _field->getRenderer()->setVerticalAlignment(TextVAlignment::CENTER);
        _field->setFontName(kFont);
        _field->setFontSize(static_cast<int>(rowHeight * 0.55f));
        _field->setTextColor(kInk);
        _field->setPlaceHolder("Text field, 20 letters at most");
        _field->setMaxLengthEnabled(true);
        _field->setMaxLength(20);
        _field->addEventListener([this](Ref*, ui::TextField::EventType type) {
            // The event type is used directly as an index, so these texts must stay in the numeric
            // order of EventType, with an entry for each value it can have.
            static const char* const kWhat[] = {"keyboard on", "keyboard off", "typing", "deleting"};
            say(std::string("Text field: ") + kWhat[static_cast<int>(type)]);
        });
        addChild(_field);
        top -= rowHeight * 1.5f;

        _status = Label::createWithSystemFont("Click a box and type", kFont, rowHeight * 0.45f);
        if (_status) {
            _status->setAnchorPoint(Vec2(0, 1));
            _status->setPosition(left, top);
            _status->setTextColor(Color4B(170, 200, 255, 255));
            addChild(_status);
        }
        top -= rowHeight * 1.2f;

        // The web page panel, beside the boxes, shown by the button below them.
        const float panelLeft = left + width + size.width * 0.04f;
        // This equals the upper edge of the e-mail box: one row for the starting top plus 1.2 rows
        // for the title. The panel reaches down to top - rowHeight, the lower edge of the button,
        // and from panelLeft to 96% of the width, so it covers 32% of the width (0.64 to 0.96).
        const float panelTop = origin.y + size.height - rowHeight * 2.2f;
        _webView = experimental::ui::WebView::create();
        _webView->setIgnoreSize(false);
        _webView->setAnchorPoint(Vec2(0, 1));
        _webView->setContentSize(Size(origin.x + size.width * 0.96f - panelLeft, panelTop - (top - rowHeight)));
        _webView->setPosition(Vec2(panelLeft, panelTop));
        _webView->setVisible(false);
        _webView->setOnDidFinishLoading(
            [this](experimental::ui::WebView*, const std::string&) { say("Web page: opened in your browser"); });
        _webView->setOnDidFailLoading(
            [this](experimental::ui::WebView*, const std::string&) { say("Web page: it could not be opened"); });
        addChild(_webView);

        const std::string ui = context.assetDir + "/ui/";
        // A button that cannot be created does not fail the page. The panel then stays hidden,
        // since the click handler is what shows it.
        if (ui::Button* button = ui::Button::create(ui + "button-normal.png", ui + "button-pressed.png")) {
            button->setName("Web page button");
            button->setScale9Enabled(true);
            // The insets mark the middle part, 66 by 10 starting at (12, 10), that stretches to
            // the button's size while the corners keep their shape.
            button->setCapInsets(Rect(12, 10, 66, 10));
            button->setContentSize(Size(width * 0.6f, rowHeight));
            button->setTitleFontName(kFont);
            button->setTitleFontSize(rowHeight * 0.4f);
            button->setTitleText("Open the web page");
            button->setTitleColor(Color3B(255, 250, 240));
            button->setAnchorPoint(Vec2(0, 1));
            button->setPosition(Vec2(left, top));
            button->addClickEventListener([this](Ref*) {
                _webView->setVisible(true);
                _webView->loadURL(kWebPage);
            });
            addChild(button);
        }
        return true;
    }

    // Must be called before the widget it belongs to is added: both get the same z-order, so the
    // one added first is drawn behind.
    void backing(const Vec2& corner, const Size& size) {
        LayerColor* back = LayerColor::create(kBoxColour, size.width, size.height);
        back->setPosition(corner);
        addChild(back);
    }

    EditBox* box(const std::string& name, const char* placeholder, const Vec2& corner, const Size& size) {
        backing(corner, size);
        // The box's own background sprite is empty, which leaves the colour from backing() visible
        // behind the text.
        EditBox* box = EditBox::create(size, ui::Scale9Sprite::create());
        box->setName(name);
        box->setAnchorPoint(Vec2::ZERO);
        box->setPosition(corner);
        box->setFont(kFont, static_cast<int>(size.height * 0.55f));
        box->setPlaceholderFont(kFont, static_cast<int>(size.height * 0.55f));
        box->setFontColor(kInk);
        box->setPlaceholderFontColor(Color4B(150, 156, 180, 255));
        box->setPlaceHolder(placeholder);
        box->setDelegate(this);
        addChild(box);
        return box;
    }

    void say(const std::string& text) {
        // The label may have failed to load; reports are then dropped and the page goes on
        // working.
        if (_status) {
            _status->setString(text);
        }
    }

    EditBox* _email = nullptr;
    EditBox* _password = nullptr;
    ui::TextField* _field = nullptr;
    Label* _status = nullptr;
    experimental::ui::WebView* _webView = nullptr;
    // True between the e-mail box's end with TAB_TO_NEXT and the return callback that opens the
    // password box.
    bool _nextField = false;
};

} // namespace

engine::Scene* createTextEntryPage(const PageContext& context) {
    return TextEntryScene::create(context);
}

} // namespace demo
