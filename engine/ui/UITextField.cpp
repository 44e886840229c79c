/*
 * Puts a field for typed text into the scene: a widget around a label that talks to the keyboard.
 * The keyboard's calls land in the renderer, which limits the length and raises flags; the
 * widget's update reads the flags, refreshes its size and tells the listeners, so they hear of
 * typing from update and not inside the keyboard's call. Text set by code goes through setString,
 * which the length and mask setters call again to apply their new rule. Changes of text, font or
 * placeholder end in textChanged, which marks the layout for adaptRenderers.
 */
#include "engine/ui/UITextField.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Node.h"
#include "engine/ui/UIHelper.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace engine {
namespace ui {

namespace {

Ref* createTextFieldObject() {
    return TextField::create();
}

const ObjectFactory::TypeInfo kTextFieldType("TextField", &createTextFieldObject);

int64_t characterCount(const std::string& text) {
    return StringUtils::getCharacterCountInUTF8String(text);
}

// Ignores case, so "Title.FNT" counts as a bitmap font. The length check comes first because
// size() - 4 would wrap round for a shorter name and make substr throw.
bool endsWithFnt(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string tail = name.substr(name.size() - 4);
    // tolower is undefined for negative values, hence the unsigned char parameter for bytes above
    // 127.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".fnt";
}

} // namespace

// --- renderer ------------------------------------------------------------------

UIEngTextField* UIEngTextField::create() {
    auto* field = new (std::nothrow) UIEngTextField();
    if (field) {
        field->autorelease();
    }
    return field;
}

void UIEngTextField::onEnter() {
    TextFieldTTF::onEnter();
    // The callbacks below reach this object only as the field's delegate, so the flags depend on
    // this call.
    setDelegate(this);
}

bool UIEngTextField::onTextFieldAttachWithIME(TextFieldTTF* sender) {
    (void)sender;
    _attachWithIME = true;
    return false;
}

bool UIEngTextField::onTextFieldDetachWithIME(TextFieldTTF* sender) {
    (void)sender;
    _detachWithIME = true;
    return false;
}

bool UIEngTextField::onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen) {
    (void)sender;
    // A lone newline is the return key and not text: it raises no insert flag and is not held to
    // the maximum.
    if (nLen == 1 && text && text[0] == '\n') {
        return false;
    }
    _insertText = true;
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UIEngTextField::onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen) {
    (void)sender;
    (void)delText;
    (void)nLen;
    _deleteBackward = true;
    return false;
}

// Cuts by characters before the label sees the text. With a maximum of 10 and 8 characters
// present, 5 typed ones are cut to the first 2. A lone newline skips the limit, so the return key
// still gets through to a full field.
void UIEngTextField::insertText(const char* text, size_t len) {
    if (!text) {
        return;
    }
    // Up to the first zero byte, as typed text never holds one.
    std::string input(text, std::find(text, text + len, '\0'));
    // Bytes that are no UTF-8 text are not typing: counting and cutting need characters.
    std::u32string characters;
    if (!StringUtils::UTF8ToUTF32(input, characters)) {
        return;
    }
    if (input != "\n" && _maxLengthEnabled) {
        const int64_t count = characterCount(getString());
        if (count >= _maxLength) {
            // Nothing is added to a full field, but a secure one has its masks drawn again from
            // the unchanged string.
            if (isSecureTextEntry()) {
                setPasswordText(getString());
            }
            return;
        }
        const int64_t added = characterCount(input);
        if (count + added > _maxLength) {
            // The difference is at least 1 here, as a full field has already returned, so the cast
            // to an unsigned type cannot wrap.
            input = Helper::getSubStringOfUTF8String(input, 0, static_cast<size_t>(_maxLength - count));
        }
    }
    TextFieldTTF::insertText(input.c_str(), input.size());
}

void UIEngTextField::setPasswordText(const std::string& text) {
    int64_t count = characterCount(text);
    if (_maxLengthEnabled) {
        // A negative maximum counts as 0 and shows no masks. With a maximum of 4, a six-character
        // text and the style "*", the label shows "****".
        count = std::min<int64_t>(count, std::max(_maxLength, 0));
    }
    std::string shown;
    for (int64_t i = 0; i < count; ++i) {
        shown += getPasswordTextStyle();
    }
    // The qualified call goes straight to the label's own setString, so getString still returns
    // the real text and not the masks.
    Label::setString(shown);
}

// --- widget ------------------------------------------------------------------

TextField* TextField::create() {
    return autoreleasedIfInitialised(new (std::nothrow) TextField(),
                                     [](TextField* field) { return field->init(); });
}

TextField::~TextField() {
    _textFieldEventListener = nullptr;
    _textFieldEventSelector = nullptr;
}

bool TextField::init() {
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    return true;
}

std::string TextField::getDescription() const {
    return "TextField";
}

void TextField::initRenderer() {
    // The renderer is created autoreleased; being a protected child is what keeps this plain
    // pointer valid.
    _renderer = UIEngTextField::create();
    addProtectedChild(_renderer, -1, -1);
}

void TextField::onEnter() {
    Widget::onEnter();
    // update turns the renderer's flags into events, so without this the listeners would hear
    // nothing.
    scheduleUpdate();
}

void TextField::textChanged() {
    _rendererAdaptDirty = true;
    updateContentSizeWithTextureSize(_renderer->getContentSize());
}

void TextField::setString(const std::string& text) {
    // The copy is needed: setMaxLength and setPasswordStyleText pass in the renderer's own string,
    // which the password branch empties before it inserts the text again.
    std::string value = text;
    if (isMaxLengthEnabled() && characterCount(value) > getMaxLength()) {
        // The floor of 0 matters, as a negative maximum cast to an unsigned size would become huge
        // and cut nothing. A maximum of 3 turns "hello" into "hel".
        value = Helper::getSubStringOfUTF8String(value, 0, static_cast<size_t>(std::max(getMaxLength(), 0)));
    }
    if (isPasswordEnabled()) {
        _renderer->setPasswordText(value);
        // insertText counts the text already present towards the maximum, so the old string must
        // go first or the new one could be cut or refused.
        _renderer->setString("");
        _renderer->insertText(value.c_str(), value.size());
    } else {
        _renderer->setString(value);
    }
    textChanged();
}

const std::string& TextField::getString() const {
    return _renderer->getString();
}

void TextField::setPlaceHolder(const std::string& value) {
    _renderer->setPlaceHolder(value);
    textChanged();
}

const std::string& TextField::getPlaceHolder() const {
    return _renderer->getPlaceHolder();
}

void TextField::setFontName(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    if (files && files->isFileExist(name)) {
        if (endsWithFnt(name)) {
            _renderer->setBMFontFilePath(name, Vec2::ZERO);
            _fontType = FontType::BMFONT;
        } else {
            // The label finds its atlas by its own font file path.
            _renderer->setFontFilePath(name);
            TTFConfig config = _renderer->getTTFConfig();
            config.fontFilePath = name;
            config.fontSize = static_cast<float>(_fontSize);
            _renderer->setTTFConfig(config);
            // setFontSize picks the matching renderer call by this type, so it has to change
            // together with the font.
            _fontType = FontType::TTF;
        }
    } else {
        _renderer->setSystemFontName(name);
        if (_fontType == FontType::TTF) {
            _renderer->requestSystemFontRefresh();
        }
        _fontType = FontType::SYSTEM;
    }
    _fontName = name;
    textChanged();
}

void TextField::setFontSize(int size) {
    switch (_fontType) {
    case FontType::BMFONT:
        _renderer->setBMFontSize(static_cast<float>(size));
        break;
    case FontType::TTF: {
        TTFConfig config = _renderer->getTTFConfig();
        config.fontSize = static_cast<float>(size);
        _renderer->setTTFConfig(config);
        break;
    }
    case FontType::SYSTEM:
        _renderer->setSystemFontSize(static_cast<float>(size));
        break;
    }
    // Kept for setFontName too, which builds a TrueType configuration from it.
    _fontSize = size;
    textChanged();
}

void TextField::setMaxLength(int length) {
    _renderer->setMaxLength(length);
    // Setting the current text again cuts it to the new maximum, if the limit is enabled;
    // otherwise the number is just stored.
    setString(getString());
}

void TextField::setPasswordStyleText(const std::string& styleText) {
    _renderer->setPasswordTextStyle(styleText);
    setString(getString());
}

bool TextField::hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const {
    if (!_useTouchArea) {
        return Widget::hitTest(pt, camera, p);
    }
    // The touch area is placed by the anchor. With content 100 wide, a touch width of 200 and
    // anchor 0.5, it runs from -50 to 150, centred on the widget; with anchor 0 it starts at the
    // left edge.
    const Rect rect(_anchorPoint.x * (_contentSize.width - _touchSize.width),
                    _anchorPoint.y * (_contentSize.height - _touchSize.height), _touchSize.width,
                    _touchSize.height);
    return isScreenPointInRect(pt, camera, getWorldToNodeTransform(), rect, p);
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    const bool claimed = Widget::onTouchBegan(touch, event);
    if (_hitted) {
        // A touched field takes the focus at once, before the keyboard opens,
        // also when the finger then leaves it.
        requestFocus();
        _renderer->attachWithIME();
    } else {
        didNotSelectSelf();
    }
    return claimed;
}

void TextField::didNotSelectSelf() {
    _renderer->detachWithIME();
}

void TextField::addEventListenerTextField(Ref* target, SEL_TextFieldEvent selector) {
    // The target is not retained, so it must stay alive for as long as it is registered here.
    _textFieldEventListener = target;
    _textFieldEventSelector = selector;
}

void TextField::update(float dt) {
    (void)dt;
    // Detach is reported before attach, whichever came first, so a field closed and reopened
    // between two updates tells its listeners of the closing and then the opening.
    if (_renderer->getDetachWithIME()) {
        dispatchEvent(EventType::DETACH_WITH_IME);
        _renderer->setDetachWithIME(false);
    }
    if (_renderer->getAttachWithIME()) {
        dispatchEvent(EventType::ATTACH_WITH_IME);
        _renderer->setAttachWithIME(false);
    }
    if (_renderer->getDeleteBackward()) {
        // The size is refreshed before the event, so a listener that reads it sees the one for the
        // new text.
        textChanged();
        dispatchEvent(EventType::DELETE_BACKWARD);
        _renderer->setDeleteBackward(false);
    }
    if (_renderer->getInsertText()) {
        textChanged();
        dispatchEvent(EventType::INSERT_TEXT);
        _renderer->setInsertText(false);
    }
}

// The widget is held so that a listener may remove it.
void TextField::dispatchEvent(EventType type) {
    retain();
    // Each of the three kinds of listener that is set gets the event, in this order; the last
    // receives the type as a plain integer.
    if (_textFieldEventListener && _textFieldEventSelector) {
        (_textFieldEventListener->*_textFieldEventSelector)(this, type);
    }
    if (_textFieldCallback) {
        _textFieldCallback(this, type);
    }
    if (_eventCallback) {
        _eventCallback(this, static_cast<int>(type));
    }
    release();
}

Size TextField::getVirtualRendererSize() const {
    return _renderer->getContentSize();
}

Size TextField::getAutoRenderSize() {
    if (_ignoreSize) {
        return _renderer->getContentSize();
    }
    // Zero dimensions lift the fixed box so that the text's natural size can be measured; the
    // widget's size is then put back.
    _renderer->setDimensions(0.0f, 0.0f);
    const Size size = _renderer->getContentSize();
    _renderer->setDimensions(_contentSize.width, _contentSize.height);
    return size;
}

void TextField::onSizeChanged() {
    Widget::onSizeChanged();
    _rendererAdaptDirty = true;
}

void TextField::adaptRenderers() {
    if (!_rendererAdaptDirty) {
        return;
    }
    // When the widget ignores a custom size, the label keeps its natural dimensions and is just
    // moved to the centre.
    if (!_ignoreSize) {
        _renderer->setDimensions(_contentSize.width, _contentSize.height);
    }
    _renderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    _rendererAdaptDirty = false;
}

Widget* TextField::createCloneInstance() {
    return TextField::create();
}

void TextField::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextField*>(widget);
    if (!model) {
        return;
    }
    setString(model->getString());
    _renderer->setPlaceHolder(model->getPlaceHolder());
    textChanged();
    // The size goes before the name because setFontName reads _fontSize when it loads a TrueType
    // file.
    setFontSize(model->_fontSize);
    setFontName(model->_fontName);
    _renderer->setMaxLengthEnabled(model->isMaxLengthEnabled());
    _renderer->setMaxLength(model->getMaxLength());
    // Set again now that the model's limit is in place. The limit was written straight to the
    // renderer, which does not cut the text by itself.
    setString(model->getString());
    setPasswordEnabled(model->isPasswordEnabled());
    // Enabling the password just flips the renderer's flag; this call sets the text again and so
    // builds the masks.
    setPasswordStyleText(model->getPasswordStyleText());
    // The pending flags are copied after the last setString, so that the clone ends up with the
    // model's flags whatever its own insertions raised.
    _renderer->setAttachWithIME(model->_renderer->getAttachWithIME());
    _renderer->setDetachWithIME(model->_renderer->getDetachWithIME());
    _renderer->setInsertText(model->_renderer->getInsertText());
    _renderer->setDeleteBackward(model->_renderer->getDeleteBackward());
    _textFieldCallback = model->_textFieldCallback;
    _eventCallback = model->_eventCallback;
    _textFieldEventListener = model->_textFieldEventListener;
    _textFieldEventSelector = model->_textFieldEventSelector;
}

} // namespace ui
} // namespace engine
