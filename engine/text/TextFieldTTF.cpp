/*
 * Turns keyboard input into label text while keeping the typed string apart from the one
 * displayed. Insertions and deletions are offered to the delegate first, then applied to a new
 * typed string that goes through setString, which chooses between typed text, password marks and
 * the placeholder before calling Label::setString. The cursor is a character spliced into the
 * displayed string only, and update makes it blink by changing that letter's opacity. Cursor
 * positions count characters, not bytes. With the cursor enabled, edits update _charCount before
 * setString, because a differing count there sends the cursor to the end.
 */
#include "engine/text/TextFieldTTF.h"

#include "engine/events/IMEDispatcher.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/shell/GLView.h"

#include <new>

namespace engine {

namespace {

// The blink timer counts down in seconds, and the cursor shows while it is at least zero. After an
// edit or move the cursor stays visible for a full second, then alternates between half a second
// hidden and half a second shown.
constexpr float kCursorShowTime = 1.0f;
constexpr float kCursorHiddenFrom = -0.5f;
constexpr float kCursorShownFrom = 0.5f;

// Characters are counted by their first bytes: every byte that is not a continuation byte.
int64_t countCharacters(const std::string& text) {
    int64_t count = 0;
    for (unsigned char byte : text) {
        // Continuation bytes have the form 10xxxxxx. The two bytes C3 A9 count once: C3 masks to
        // C0 and is counted, A9 masks to 80 and is not.
        if ((byte & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// Byte length of the UTF-8 character that ends at `end` (exclusive).
size_t lastCharacterLength(const std::string& text, size_t end) {
    size_t length = 0;
    // Steps back over continuation bytes until a first byte is included, so a three-byte character
    // gives 3. An end of 0 gives 0.
    while (end > 0) {
        ++length;
        --end;
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
            break;
        }
    }
    return length;
}

// Byte offset of character `index` (the end for an index past the last).
size_t byteOffsetOfCharacter(const std::string& text, std::size_t index) {
    std::size_t seen = 0;
    for (size_t offset = 0; offset < text.size(); ++offset) {
        if ((static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80) {
            // Tested before counting, so the index is zero-based: in "aéb", character 2 starts at
            // byte offset 3.
            if (seen == index) {
                return offset;
            }
            ++seen;
        }
    }
    return text.size();
}

} // namespace

TextFieldTTF::TextFieldTTF() : Label(TextHAlignment::LEFT, TextVAlignment::TOP) {}

TextFieldTTF::~TextFieldTTF() = default;

// The caller gets an autoreleased field and must retain it or add it to a parent to keep it. If
// initialisation fails the field is deleted and the result is null.
TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                     TextHAlignment alignment, const std::string& fontName,
                                                     float fontSize) {
    auto* field = new (std::nothrow) TextFieldTTF();
    if (field && field->initWithPlaceHolder(placeholder, dimensions, alignment, fontName, fontSize)) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                     float fontSize) {
    auto* field = new (std::nothrow) TextFieldTTF();
    if (field && field->initWithPlaceHolder(placeholder, fontName, fontSize)) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                       TextHAlignment alignment, const std::string& fontName, float fontSize) {
    // Size and alignment are set before the shared initialiser puts the placeholder on display.
    setDimensions(dimensions.width, dimensions.height);
    setAlignment(alignment, TextVAlignment::CENTER);
    return initWithPlaceHolder(placeholder, fontName, fontSize);
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                       float fontSize) {
    _placeHolder = placeholder;
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        TTFConfig config = getTTFConfig();
        config.fontSize = fontSize;
        setFontFilePath(fontName);
        if (!setTTFConfig(config)) {
            setSystemFontName(fontName);
            setSystemFontSize(fontSize);
        }
    } else {
        // A name that matches no file is taken as the name of a system font.
        setSystemFontName(fontName);
        setSystemFontSize(fontSize);
    }
    applyColor(_colorSpaceHolder);
    // Goes straight to the base class, so the placeholder never enters _inputText or the character
    // count.
    Label::setString(_placeHolder);
    return true;
}

// --- keyboard ownership -----------------------------------------------------------------

bool TextFieldTTF::attachWithIME() {
    const bool attached = IMEDelegate::attachWithIME();
    // The keyboard is opened only once the attach has been accepted. The result does not depend on
    // a view being present.
    if (attached) {
        GLView* view = services().glView;
        if (view) {
            view->setIMEKeyboardState(true);
        }
    }
    return attached;
}

bool TextFieldTTF::detachWithIME() {
    const bool detached = IMEDelegate::detachWithIME();
    if (detached) {
        GLView* view = services().glView;
        if (view) {
            view->setIMEKeyboardState(false);
        }
    }
    return detached;
}

// The delegate answers true to refuse, hence the negation; without a delegate attaching is
// allowed.
bool TextFieldTTF::canAttachWithIME() {
    return _delegate ? !_delegate->onTextFieldAttachWithIME(this) : true;
}

bool TextFieldTTF::canDetachWithIME() {
    return _delegate ? !_delegate->onTextFieldDetachWithIME(this) : true;
}

void TextFieldTTF::didAttachWithIME() {
    if (_isAttachWithIME) {
        return;
    }
    // Set before setString, which draws the cursor only while attached. With the cursor enabled,
    // an empty field then swaps its placeholder for the cursor.
    _isAttachWithIME = true;
    if (_cursorEnabled) {
        _cursorPosition = static_cast<std::size_t>(_charCount);
        _cursorShowingTime = kCursorShowTime;
    }
    setString(_inputText);
}

void TextFieldTTF::didDetachWithIME() {
    if (_isAttachWithIME) {
        // Cleared first, so that setString leaves the cursor out and an empty field shows its
        // placeholder again.
        _isAttachWithIME = false;
        setString(_inputText);
    }
}

// --- typing -------------------------------------------------------------------------------------

void TextFieldTTF::insertText(const char* text, size_t len) {
    if (!text) {
        return;
    }
    std::string insert(text, len);
    const size_t newline = insert.find('\n');
    const bool hasNewline = newline != std::string::npos;
    if (hasNewline) {
        // Drops the first line break and all that follows: "ab\ncd" inserts "ab", after which the
        // break is handled on its own below.
        insert.erase(newline);
    }
    if (!insert.empty()) {
        // A delegate that returns true takes over the text, and the whole call ends, including the
        // handling of a line break.
        if (_delegate && _delegate->onTextFieldInsertText(this, insert.c_str(), insert.size())) {
            return;
        }
        const int64_t inserted = countCharacters(insert);
        // Raised before setString so that the counts agree and the cursor stays in place. With 3
        // characters and the cursor at 1, inserting 2 gives a count of 5 and a cursor at 3.
        _charCount += inserted;
        if (_cursorEnabled) {
            StringUtils::StringUTF8 utf8(_inputText);
            utf8.insert(_cursorPosition, insert);
            const std::size_t position = _cursorPosition + static_cast<std::size_t>(inserted);
            if (position <= static_cast<std::size_t>(_charCount)) {
                _cursorPosition = position;
                _cursorShowingTime = kCursorShowTime;
            }
            setString(utf8.getAsCharSequence());
        } else {
            setString(_inputText + insert);
        }
    }
    if (!hasNewline) {
        return;
    }
    if (_delegate && _delegate->onTextFieldInsertText(this, "\n", 1)) {
        return;
    }
    // A line break ends typing unless the delegate claims it.
    detachWithIME();
}

void TextFieldTTF::deleteBackward() {
    if (_inputText.empty()) {
        return;
    }
    // What goes is the character before the cursor, or the last one.
    size_t end = _inputText.size();
    if (_cursorEnabled) {
        if (_cursorPosition == 0) {
            return;
        }
        // Turns the cursor's character index into a byte position. In "aéb" with the cursor at 2
        // this is 3, and the two bytes before it are removed.
        end = byteOffsetOfCharacter(_inputText, _cursorPosition);
    }
    const size_t deleteLength = lastCharacterLength(_inputText, end);
    // Asked before anything changes. The pointer leads into _inputText, so the character's end is
    // given by the length and not by a terminator.
    if (_delegate && _delegate->onTextFieldDeleteBackward(this, _inputText.data() + end - deleteLength, deleteLength)) {
        return;
    }
    if (deleteLength == _inputText.size()) {
        _inputText.clear();
        _charCount = 0;
        if (_cursorEnabled) {
            _cursorPosition = 0;
            _cursorShowingTime = kCursorShowTime;
        }
        setString(_inputText);
        return;
    }
    if (_cursorEnabled) {
        // After the step left, the cursor's index is that of the character to remove.
        --_cursorPosition;
        _cursorShowingTime = kCursorShowTime;
        StringUtils::StringUTF8 utf8(_inputText);
        utf8.deleteChar(_cursorPosition);
        _charCount = static_cast<int64_t>(utf8.length());
        setString(utf8.getAsCharSequence());
    } else {
        setString(_inputText.substr(0, _inputText.size() - deleteLength));
    }
}

void TextFieldTTF::appendString(const std::string& text) {
    insertText(text.c_str(), text.size());
}

// Without a cursor every key is ignored. Moves rebuild the displayed string, because the cursor is
// one of its characters.
void TextFieldTTF::controlKey(int keyCode) {
    if (!_cursorEnabled) {
        return;
    }
    switch (keyCode) {
    case kKeyBack:
        detachWithIME();
        break;
    case kKeyHome:
    case kKeyPadHome:
        setCursorPosition(0);
        updateCursorDisplayText();
        break;
    case kKeyEnd:
        setCursorPosition(static_cast<std::size_t>(_charCount));
        updateCursorDisplayText();
        break;
    case kKeyLeft:
        if (_cursorPosition > 0) {
            setCursorPosition(_cursorPosition - 1);
            updateCursorDisplayText();
        }
        break;
    case kKeyRight:
        if (_cursorPosition < static_cast<std::size_t>(_charCount)) {
            setCursorPosition(_cursorPosition + 1);
            updateCursorDisplayText();
        }
        break;
    case kKeyDelete:
    case kKeyPadDelete:
        // Removes the character after the cursor, which keeps its position; at the end of the text
        // there is nothing to remove.
        if (_cursorPosition < static_cast<std::size_t>(_charCount)) {
            StringUtils::StringUTF8 utf8(_inputText);
            utf8.deleteChar(_cursorPosition);
            _charCount = static_cast<int64_t>(utf8.length());
            setString(utf8.getAsCharSequence());
        }
        break;
    default:
        break;
    }
}

// --- display -------------------------------------------------------------------------------------

void TextFieldTTF::applyColor(const Color4B& color) {
    // Bitmap labels are tinted through the node colour, which carries no alpha from here.
    if (_currentLabelType == LabelType::BITMAP_FONT) {
        setColor(Color3B(color.r, color.g, color.b));
    } else {
        // The base version is named on purpose: this class's setTextColor calls applyColor and
        // would recurse.
        Label::setTextColor(color);
    }
}

void TextFieldTTF::setString(const std::string& text) {
    std::string displayText;
    int64_t charCount = 0;
    if (!text.empty()) {
        _inputText = text;
        displayText = _inputText;
        charCount = countCharacters(_inputText);
        if (_secureTextEntry) {
            displayText.clear();
            // One mark per typed character, so "abc" with the style "*" shows "***" and a cursor
            // position fits both strings.
            for (int64_t i = 0; i < charCount; ++i) {
                displayText += _passwordStyleText;
            }
        }
    } else {
        _inputText.clear();
    }

    if (_cursorEnabled) {
        // Compares with the count from before the change. Edits that already adjusted it keep
        // their cursor; text set from outside moves the cursor to the end.
        if (charCount != _charCount) {
            _cursorPosition = static_cast<std::size_t>(charCount);
        }
        // The cursor glyph moves: letters handed out so far point at old quads.
        for (auto& entry : _letters) {
            Node::removeChild(entry.second, false);
        }
        _letters.clear();
    }

    // An attached field with a cursor counts as having content even when empty, so the cursor has
    // a string to stand in.
    if (!_inputText.empty() || (_cursorEnabled && _isAttachWithIME)) {
        makeStringSupportCursor(displayText);
        applyColor(_colorText);
        Label::setString(displayText);
    } else {
        applyColor(_colorSpaceHolder);
        Label::setString(_placeHolder);
    }
    _charCount = charCount;
}

void TextFieldTTF::makeStringSupportCursor(std::string& displayText) {
    if (!_cursorEnabled || !_isAttachWithIME) {
        return;
    }
    std::string cursor;
    // The marker keeps the cursor from taking room of its own.
    if (_currentLabelType == LabelType::TRUE_TYPE || _currentLabelType == LabelType::BITMAP_FONT) {
        // With '|' as the cursor and position 1, "abc" becomes "a", the marker, "|", "bc". Layout
        // gives the cursor no advance, so "b" stays where it was.
        cursor.push_back('\b');
    }
    cursor.push_back(_cursorChar);
    if (displayText.empty()) {
        displayText = cursor;
        return;
    }
    StringUtils::StringUTF8 utf8(displayText);
    // Pulls a position beyond the displayed text back to its end before inserting.
    if (_cursorPosition > utf8.length()) {
        _cursorPosition = utf8.length();
    }
    utf8.insert(_cursorPosition, cursor);
    displayText = utf8.getAsCharSequence();
}

void TextFieldTTF::updateCursorDisplayText() {
    setString(_inputText);
}

// Positions past the end are ignored. The display is not rebuilt here; controlKey does that with
// updateCursorDisplayText.
void TextFieldTTF::setCursorPosition(std::size_t cursorPosition) {
    if (_cursorEnabled && cursorPosition <= static_cast<std::size_t>(_charCount)) {
        _cursorPosition = cursorPosition;
        _cursorShowingTime = kCursorShowTime;
    }
}

void TextFieldTTF::setCursorChar(char cursor) {
    if (_cursorChar != cursor) {
        _cursorChar = cursor;
        updateCursorDisplayText();
    }
}

void TextFieldTTF::setCursorEnabled(bool enabled) {
    if (_cursorEnabled == enabled) {
        return;
    }
    _cursorEnabled = enabled;
    // Frame updates run only while the cursor is enabled, since update does nothing but blink it.
    if (enabled) {
        _cursorPosition = static_cast<std::size_t>(_charCount);
        _cursorShowingTime = kCursorShowTime;
        scheduleUpdate();
    } else {
        _cursorPosition = 0;
        unscheduleUpdate();
    }
    updateCursorDisplayText();
}

void TextFieldTTF::update(float delta) {
    if (!_cursorEnabled || !_isAttachWithIME) {
        return;
    }
    _cursorShowingTime -= delta;
    if (_cursorShowingTime < kCursorHiddenFrom) {
        _cursorShowingTime = kCursorShownFrom;
    }
    // The marker sits at the cursor position, so the cursor letter itself is one place further.
    Sprite* cursor = getLetter(static_cast<int>(_cursorPosition) + 1);
    if (!cursor) {
        return;
    }
    if (_currentLabelType == LabelType::BITMAP_FONT) {
        cursor->setColor(getColor());
    }
    // Changing opacity makes the cursor blink without laying the text out again.
    cursor->setOpacity(_cursorShowingTime >= 0.0f ? 255 : 0);
    cursor->setDirty(true);
}

void TextFieldTTF::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    // While text is present or the field is attached, the new placeholder is only stored, and
    // setString shows it later when it is due.
    if (_inputText.empty() && !_isAttachWithIME) {
        applyColor(_colorSpaceHolder);
        Label::setString(_placeHolder);
    }
}

void TextFieldTTF::setColorSpaceHolder(const Color3B& color) {
    setColorSpaceHolder(Color4B(color, 255));
}

void TextFieldTTF::setColorSpaceHolder(const Color4B& color) {
    _colorSpaceHolder = color;
    if (_inputText.empty()) {
        applyColor(_colorSpaceHolder);
    }
}

void TextFieldTTF::setTextColor(const Color4B& textColor) {
    _colorText = textColor;
    // With no typed text the colour is only stored; setString applies it once there is text to
    // show.
    if (!_inputText.empty()) {
        applyColor(_colorText);
    }
}

void TextFieldTTF::setSecureTextEntry(bool value) {
    if (_secureTextEntry != value) {
        _secureTextEntry = value;
        setString(_inputText);
    }
}

void TextFieldTTF::setPasswordTextStyle(const std::string& text) {
    // An empty style is refused, as it would leave secure text with nothing displayed.
    if (text.empty() || text == _passwordStyleText) {
        return;
    }
    _passwordStyleText = text;
    setString(_inputText);
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A delegate that returns true replaces the label's own drawing for this visit.
    if (_delegate && _delegate->onVisit(this, renderer, parentTransform, parentFlags)) {
        return;
    }
    Label::visit(renderer, parentTransform, parentFlags);
}

} // namespace engine
