// The labels page: text in every kind of font and effect. An outlined
// TrueType title, a shadowed bitmap-font line, a glowing distance-field line,
// bold, italics, underline and strikethrough, one paragraph wrapped in each
// alignment, a box that clamps and one that shrinks, a greeting in the four
// shipped languages, and a text field: a click gives it the keyboard, the
// next clicks switch secure entry on and off.

#include "app/DemoPages.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/text/TextFieldTTF.h"

#include <new>
#include <string>

namespace demo {

namespace {

using namespace engine;

// Shared by the three aligned columns and by the clamping and shrinking boxes, so a change of text
// alters the wrapping in all five labels.
const char kParagraph[] = "Count the apples, then the pears: how many pieces of fruit are there in all?";

class LabelsScene : public Scene {
public:
    // initWithContext is private; the lambda may call it because it is written inside a member of
    // the class.
    static LabelsScene* create(const PageContext& context) {
        return autoreleasedIfInitialised(new (std::nothrow) LabelsScene(),
                                         [&](LabelsScene* scene) { return scene->initWithContext(context); });
    }

    // The field lets go of the keyboard before the base class takes the scene off the stage, so
    // typing no longer goes to a page that has left. The pointer is null when the field could not
    // be made.
    void onExit() override {
        if (_field) {
            _field->detachWithIME();
        }
        Scene::onExit();
    }

private:
    bool initWithContext(const PageContext& context) {
        if (!Scene::init()) {
            return false;
        }
        const Size size = Director::getInstance()->getVisibleSize();
        const Vec2 origin = Director::getInstance()->getVisibleOrigin();
        // The order of -1 keeps the background behind the labels, which put adds with the default
        // order.
        addChild(LayerColor::create(Color4B(32, 36, 52, 255)), -1);

        // The bundle's fonts lie beside the demo's assets in the build tree.
        const std::string bundle = context.assetDir + "/../game/";
        const std::string black = bundle + "Lato-Black.ttf";
        const std::string regular = bundle + "Lato-Regular.ttf";
        const std::string cjk = bundle + "YuppySC-Regular.otf";
        const std::string bitmap = context.assetDir + "/demo-font.fnt";
        const float left = origin.x + 12;
        // The cursor for the rows: it starts 8 below the upper edge and is lowered after each row.
        // The steps are fixed, not measured from the labels, so a larger font or longer text needs
        // a larger step after it.
        float top = origin.y + size.height - 8;

        // Anchors a label by its upper left corner, so x and y say where that corner goes. A null
        // label passes straight through, which lets the callers test the result and skip the
        // styling; a font that cannot be loaded costs one label, not the page.
        auto put = [&](Label* label, float x, float y) {
            if (label) {
                label->setAnchorPoint(Vec2(0, 1));
                label->setPosition(x, y);
                addChild(label);
            }
            return label;
        };

        if (Label* title = put(Label::createWithTTF("Labels", black, 28), left, top)) {
            title->setTextColor(Color4B(255, 220, 90, 255));
            title->enableOutline(Color4B(120, 40, 0, 255), 2);
        }
        if (Label* shadowed = put(Label::createWithBMFont(bitmap, "Bitmap font"), left + 130, top + 2)) {
            shadowed->setBMFontSize(18);
            shadowed->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2));
        }
        // The closing true asks for distance-field glyphs, the form the glow is drawn from.
        TTFConfig glowConfig(regular, 22, GlyphCollectionDynamic, nullptr, true);
        if (Label* glowing = put(Label::createWithTTF(glowConfig, "Glow"), left + 280, top)) {
            glowing->setTextColor(Color4B(255, 255, 255, 255));
            glowing->enableGlow(Color4B(80, 200, 255, 255));
        }
        top -= 40;

        struct Styled {
            const char* text;
            LabelEffect effect;
        };
        float x = left;
        for (const Styled& styled : {Styled{"Bold", LabelEffect::BOLD}, Styled{"Italics", LabelEffect::ITALICS},
                                     Styled{"Underline", LabelEffect::UNDERLINE},
                                     Styled{"Strikethrough", LabelEffect::STRIKETHROUGH}}) {
            Label* label = put(Label::createWithTTF(styled.text, regular, 16), x, top);
            // A label that could not be made leaves x alone, so the next style takes its place
            // without a gap.
            if (!label) {
                continue;
            }
            switch (styled.effect) {
            case LabelEffect::BOLD:
                label->enableBold();
                break;
            case LabelEffect::ITALICS:
                label->enableItalics();
                break;
            case LabelEffect::UNDERLINE:
                label->enableUnderline();
                break;
            // Stands for strikethrough, the one effect in the list without a case of its own.
            default:
                label->enableStrikethrough();
                break;
            }
            // The width is read after the effect is switched on, so whatever the effect adds to it
            // is counted before the gap of 18.
            x += label->getContentSize().width + 18;
        }
        top -= 28;

        // One paragraph in each alignment, side by side.
        const float column = (size.width - 24 - 2 * 10) / 3;
        int index = 0;
        for (TextHAlignment alignment : {TextHAlignment::LEFT, TextHAlignment::CENTER, TextHAlignment::RIGHT}) {
            // The height of 0 leaves the label free to grow downwards as its lines wrap at the
            // column's width.
            Label* paragraph = put(Label::createWithTTF(kParagraph, regular, 12, Size(column, 0), alignment),
                                   left + index * (column + 10), top);
            if (paragraph) {
                paragraph->setColor(Color3B(210, 230, 255));
            }
            // Counts failed paragraphs too, so the others stay in their own columns.
            ++index;
        }
        top -= 70;

        // A box that cuts what does not fit, and one whose text shrinks to fit.
        if (Label* clamp = put(Label::createWithTTF(kParagraph, regular, 14, Size(column, 22)), left, top)) {
            // Overflow needs a fixed box to work against, hence the height of 22 here and in the
            // next label in place of the 0 used above.
            clamp->setOverflow(Label::Overflow::CLAMP);
            clamp->setTextColor(Color4B(255, 190, 190, 255));
        }
        if (Label* shrink = put(Label::createWithTTF(kParagraph, regular, 14, Size(column, 22)),
                                left + column + 10, top)) {
            shrink->setOverflow(Label::Overflow::SHRINK);
            shrink->setTextColor(Color4B(190, 255, 190, 255));
        }
        top -= 44;

        // The greeting in the four shipped languages, each in its face.
        struct Greeting {
            const char* text;
            // A reference to one of the font paths above, not a copy; those strings are locals of
            // this method and outlive the loop.
            const std::string& font;
        };
        x = left;
        // The escapes spell out UTF-8 bytes, so the text does not depend on the encoding of the
        // source file. The last two greetings use the cjk face, the first two the black one.
        for (const Greeting& greeting :
             {Greeting{"Hello!", black}, Greeting{"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82!", black},
              Greeting{"\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf", cjk},
              Greeting{"\xe4\xbd\xa0\xe5\xa5\xbd", cjk}}) {
            if (Label* label = put(Label::createWithTTF(greeting.text, greeting.font, 20), x, top)) {
                x += label->getContentSize().width + 24;
            }
        }
        top -= 34;

        // A system-font line and the text field, which takes the keyboard.
        put(Label::createWithSystemFont("Click, type; click again to hide it:", "Helvetica", 14), left, top);
        // A plain pointer kept for onExit and the touch callback; the scene holds the field as a
        // child once put has added it. When creation fails the page still opens, without a field.
        _field = TextFieldTTF::textFieldWithPlaceHolder("your name", regular, 18);
        if (_field) {
            _field->setCursorEnabled(true);
            _field->setColorSpaceHolder(Color3B(150, 150, 170));
            _field->setTextColor(Color4B(255, 255, 255, 255));
            put(_field, left + 270, top + 2);
        }

        auto* touches = EventListenerTouchOneByOne::create();
        // No position is tested, so a touch anywhere on the page counts. The first attaches the
        // keyboard, later ones flip secure entry, and after the field has lost the keyboard the
        // next touch attaches it again.
        touches->onTouchBegan = [this](Touch*, Event*) {
            if (_field && !_field->isAttached()) {
                _field->attachWithIME();
            } else if (_field) {
                _field->setSecureTextEntry(!_field->isSecureTextEntry());
            }
            return true;
        };
        // Ties the listener to this scene, so it goes when the scene does and the captured this
        // does not outlive its object.
        _eventDispatcher->addEventListenerWithSceneGraphPriority(touches, this);
        return true;
    }

    TextFieldTTF* _field = nullptr;
};

} // namespace

engine::Scene* createLabelsPage(const PageContext& context) {
    return LabelsScene::create(context);
}

} // namespace demo
