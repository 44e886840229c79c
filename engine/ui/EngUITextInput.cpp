/*
 * Draws and edits a text field inside the engine, with labels for text and placeholder and a
 * blinking caret. Keys arrive through the input method, are filtered, and reach the text through
 * replaceEnd, which asks the delegate first and tells it afterwards. Each change ends in
 * refreshLabels, which rebuilds the picture from the stored text, font and frame and lets the
 * single-line or multiline control lay out its labels. Editing happens at the end of the text
 * only, so there is no caret position to keep. initControl must have succeeded before any other
 * use.
 */
#include "engine/ui/EngUITextInput.h"

#include "engine/actions/ActionInterval.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/IMEDispatcher.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/linux/TextRendererLinux.h"
#include "engine/scene/DrawNode.h"
#include "engine/renderer/EngineServices.h"
#include "engine/shell/GLView.h"
#include "engine/scene/Touch.h"
#include "engine/text/Label.h"
#include "engine/ui/NativeViewHost.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {
namespace ui {

namespace {

// The face of a control whose font was never set.
const char* const kSystemFontName = "DejaVu Sans";
// Space between the frame and the text: five design units (five points
// scaled as the view scales). At the sides, never less than ten points of
// the device, so that the text stands clear of the border a field's
// background draws along its edge: on a phone five design units come to
// under three points, less than such a border reaches in. Above and below,
// a line's own leading keeps its letters off the border, and a field a
// line high has no room for more.
constexpr float kInset = 5.0f;
constexpr float kSmallestSideInsetPoints = 10.0f;

constexpr float kCaretWidth = 2.0f;
// Ahead of every listener of the scene: a click outside ends editing first.
constexpr int kOutsideClickPriority = -100;
const char* const kBullet = "\xe2\x80\xa2";
constexpr float kPlaceholderFade = 0.25f;

// Covers basic Latin, Latin-1 and Cyrillic, where capitals lie a fixed distance below: 0x20 for
// most, 0x50 for the second Cyrillic range, so U+0451 becomes U+0401. U+00F7 is the division sign
// and has no capital. Anything else comes back unchanged.
char32_t upper(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x430 && c <= 0x44F)) {
        return c - 0x20;
    }
    if (c >= 0x450 && c <= 0x45F) {
        return c - 0x50;
    }
    return c;
}

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Design units per view point, horizontally.
float pointsToScene() {
    GLView* view = services().glView;
    // The scale is a divisor below, so a view that has none yet counts as 1. With a content scale
    // of 3 and a view scale of 1.5, one point is 2 design units.
    if (!view || view->getScaleX() <= 0.0f) {
        return 1.0f;
    }
    return view->getContentScaleFactor() / view->getScaleX();
}

// Prefers a font file and falls back to the system font when no file is found or the label can't
// use it. An empty name means the default face, and the size is kept at 1 or more.
void applyFont(Label* label, const EngUIFont& font) {
    const std::string name = font.name.empty() ? kSystemFontName : font.name;
    const float size = std::max(1.0f, font.size * pointsToScene());
    const std::string file = TextRendererLinux::fontFileForName(name);
    // The label takes its atlas from its own font path, so that goes first.
    label->setFontFilePath(file);
    if (!file.empty() && label->setTTFConfig(TTFConfig(file, size))) {
        return;
    }
    label->setSystemFontName(name);
    label->setSystemFontSize(size);
}

} // namespace

float textFieldSideInset() {
    // At 1 unit per device point the ten points win and the inset is 10; at 0.4 they come to 4, so
    // the five design units win.
    return std::max(kInset, kSmallestSideInsetPoints * NativeViewHost::unitsPerDevicePoint());
}

EngUITextInput::EngUITextInput() = default;

EngUITextInput::~EngUITextInput() {
    if (_outsideListener) {
        // The listener went with the dispatcher when the director is gone.
        if (hasEngineServices() && services().eventDispatcher) {
            services().eventDispatcher->removeEventListener(_outsideListener);
        }
        _outsideListener->release();
    }
}

// Builds the children and the listener; a false return means that a child could not be made. The
// first font is two thirds of the frame's height, so 30 gives 20.
bool EngUITextInput::initControl(const Rect& frame) {
    if (!Node::init()) {
        return false;
    }
    _frame = frame;
    _font.name = kSystemFontName;
    _font.size = frame.size.height * 2.0f / 3.0f;
    _placeholderFont = _font;
    _label = makeLabel(_font);
    _placeholderLabel = makeLabel(_placeholderFont);
    _caret = DrawNode::create();
    if (!_label || !_placeholderLabel || !_caret) {
        return false;
    }
    _label->setTextColor(_textColor);
    _placeholderLabel->setTextColor(_placeholderColor);
    // Added from back to front: the caret is drawn over the text, and the text over the
    // placeholder.
    addChild(_placeholderLabel);
    addChild(_label);
    addChild(_caret);
    _caret->setVisible(false);

    _outsideListener = EventListenerTouchOneByOne::create();
    // Held by the control itself, because the dispatcher has the listener only while the field is
    // being edited; the destructor lets it go.
    _outsideListener->retain();
    _outsideListener->onTouchBegan = [this](Touch* touch, Event*) {
        // A touch inside the field is claimed and, being swallowed, goes no further. One outside
        // ends editing and is left to the scene. For a hidden field every touch counts as outside.
        if (!_hidden && NativeViewHost::frameToScene(_frame).containsPoint(touch->getLocation())) {
            return true;
        }
        resignFirstResponder();
        return false;
    };
    _outsideListener->setSwallowTouches(true);
    refreshLabels();
    return true;
}

Label* EngUITextInput::makeLabel(const EngUIFont& font) const {
    Label* label = Label::create();
    if (label) {
        applyFont(label, font);
    }
    return label;
}

void EngUITextInput::onEnter() {
    Node::onEnter();
    // The update drives the caret's blinking, so it runs only while the control is in the scene.
    scheduleUpdate();
}

void EngUITextInput::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// --- settings ------------------------------------------------------------------

void EngUITextInput::engui_setText(const std::string& text) {
    std::u32string check;
    // Text that isn't valid UTF-8 is refused and the old text stays, since the code that deletes
    // and counts characters relies on well-formed bytes. The delegate isn't asked or told about
    // text set this way.
    if (!text.empty() && !StringUtils::UTF8ToUTF32(text, check)) {
        return;
    }
    _text = text;
    refreshLabels();
}

void EngUITextInput::engui_setPlaceholder(const std::string& text) {
    _placeholder = text;
    refreshLabels();
}

void EngUITextInput::engui_setTextColor(const Color4B& color) {
    _textColor = color;
    _label->setTextColor(color);
    // Needed for the caret, which placeCaret draws in the text colour.
    refreshLabels();
}

void EngUITextInput::engui_setFont(const EngUIFont& font) {
    _font = font;
    applyFont(_label, font);
    refreshLabels();
}

void EngUITextInput::engui_setTextHorizontalAlignment(int alignment) {
    // Kept as given; the layouts take 1 and 2 as they are and treat any other value as 0.
    _alignment = alignment;
    refreshLabels();
}

void EngUITextInput::engui_setPlaceholderTextColor(const Color4B& color) {
    _placeholderColor = color;
    _placeholderLabel->setTextColor(color);
}

void EngUITextInput::engui_setPlaceholderFont(const EngUIFont& font) {
    _placeholderFont = font;
    applyFont(_placeholderLabel, font);
    refreshLabels();
}

void EngUITextInput::engui_setSecureTextEntry(bool secure) {
    _secure = secure;
    refreshLabels();
}

void EngUITextInput::setHidden(bool hidden) {
    _hidden = hidden;
    setVisible(!hidden);
}

void EngUITextInput::setFrame(const Rect& frame) {
    // The frame is in the view's coordinates; refreshLabels converts it to the scene's.
    _frame = frame;
    refreshLabels();
}

// --- keyboard ------------------------------------------------------------------

bool EngUITextInput::becomeFirstResponder() {
    if (_firstResponder) {
        return true;
    }
    // _firstResponder isn't set here but in didAttachWithIME, once the input method has accepted
    // the field. A field already being edited returns above, so its delegate isn't told twice.
    if (!attachWithIME()) {
        return false;
    }
    if (GLView* view = services().glView) {
        view->setIMEKeyboardState(true);
    }
    return true;
}

bool EngUITextInput::resignFirstResponder() {
    if (!_firstResponder) {
        return true;
    }
    // As with attaching, the flag changes in didDetachWithIME, and a refusal leaves the field in
    // editing.
    if (!detachWithIME()) {
        return false;
    }
    if (GLView* view = services().glView) {
        view->setIMEKeyboardState(false);
    }
    return true;
}

void EngUITextInput::didAttachWithIME() {
    _firstResponder = true;
    // Starts the blink afresh, so the caret is visible at once.
    _caretTime = 0.0f;
    services().eventDispatcher->addEventListenerWithFixedPriority(_outsideListener,
                                                                                     kOutsideClickPriority);
    placeCaret();
    // The delegate may drop the last other reference to the field, so it is held during the call.
    retain();
    if (_delegate) {
        _delegate->textInputShouldBeginEditing(this);
    }
    release();
}

void EngUITextInput::didDetachWithIME() {
    // Cleared first, so that a resignFirstResponder called by the delegate returns at once instead
    // of detaching again.
    _firstResponder = false;
    services().eventDispatcher->removeEventListener(_outsideListener);
    _caret->setVisible(false);
    retain();
    if (_delegate) {
        _delegate->textInputShouldEndEditing(this);
    }
    release();
}

// Splits the input at line breaks: "ab\ncd" inserts "ab", handles a return, then inserts "cd".
// Input that isn't valid UTF-8 is dropped whole.
void EngUITextInput::insertText(const char* text, size_t len) {
    std::u32string typed;
    if (!text || len == 0 || !StringUtils::UTF8ToUTF32(std::string(text, len), typed)) {
        return;
    }
    retain();
    std::u32string part;
    // The extra round at i == size flushes the last piece. If a return or a delegate ends editing
    // midway, the loop stops and the rest of the input is dropped.
    for (size_t i = 0; i <= typed.size() && _firstResponder; ++i) {
        if (i < typed.size() && typed[i] != U'\n') {
            part += typed[i];
            continue;
        }
        const std::string accepted = filterTyped(part);
        part.clear();
        if (!accepted.empty()) {
            replaceEnd(0, accepted);
        }
        if (i < typed.size()) {
            typedReturn();
        }
    }
    release();
}

void EngUITextInput::deleteBackward() {
    if (_text.empty()) {
        return;
    }
    size_t start = _text.size() - 1;
    // Steps back over continuation bytes to the first byte of the last character.
    while (start > 0 && (static_cast<unsigned char>(_text[start]) & 0xC0) == 0x80) {
        --start;
    }
    // replaceEnd counts in UTF-16 units, where a character of four UTF-8 bytes takes two and a
    // shorter one takes one.
    const size_t units = _text.size() - start >= 4 ? 2 : 1;
    retain();
    replaceEnd(units, std::string());
    release();
}

// Returns what may be added of the typed characters, with capitals applied. kept begins as a copy
// of the existing text so that the capital rules can look back across the join; that copy is cut
// off at the end. With SENTENCES, text "Hi." and typed " yo", the result is " Yo".
std::string EngUITextInput::filterTyped(const std::u32string& typed) const {
    std::u32string kept;
    std::u32string before;
    StringUtils::UTF8ToUTF32(_text, before);
    for (char32_t c : typed) {
        // Control characters are dropped, tabs included; line breaks were already taken out by
        // insertText.
        if (c < 0x20 || c == 0x7F) {
            continue;
        }
        if (_keyboardType == EngUIKeyboardType::DECIMAL_PAD && !isDigit(c) && c != U'.') {
            continue;
        }
        if (_keyboardType == EngUIKeyboardType::PHONE_PAD && !isDigit(c) && c != U'+' && c != U'*' &&
            c != U'#') {
            continue;
        }
        const std::u32string& sofar = kept.empty() ? before : kept;
        const bool atStart = kept.empty() && before.empty();
        const char32_t last = sofar.empty() ? 0 : sofar.back();
        bool capital = false;
        switch (_autocapitalization) {
        case EngUIAutocapitalization::ALL_CHARACTERS:
            capital = true;
            break;
        case EngUIAutocapitalization::WORDS:
            // atStart is tested separately because an empty text has no last character to look at.
            capital = atStart || StringUtils::isUnicodeSpace(last);
            break;
        case EngUIAutocapitalization::SENTENCES: {
            size_t i = sofar.size();
            // Looks past the spaces for the end of a sentence. "a." followed directly by "b" gets
            // no capital, because a space is required; a text of nothing but spaces counts as a
            // start.
            while (i > 0 && StringUtils::isUnicodeSpace(sofar[i - 1])) {
                --i;
            }
            const bool afterSpace = i < sofar.size();
            capital = atStart || i == 0 ||
                      (afterSpace && (sofar[i - 1] == U'.' || sofar[i - 1] == U'!' || sofar[i - 1] == U'?'));
            break;
        }
        case EngUIAutocapitalization::NONE:
            break;
        }
        if (kept.empty()) {
            kept = before;
        }
        kept += capital ? upper(c) : c;
    }
    // Nothing was accepted. Without this return, an empty kept beside a non-empty text would make
    // substr throw, as its start would lie past the end.
    if (kept.size() <= before.size()) {
        return std::string();
    }
    std::string out;
    StringUtils::UTF32ToUTF8(kept.substr(before.size()), out);
    return out;
}

// All typing and deleting ends here: the last units are replaced by the new text if the delegate
// agrees. Deleting one letter from "abc" asks about start 2, length 1, with an empty replacement.
void EngUITextInput::replaceEnd(size_t units, const std::string& replacement) {
    const size_t length = utf16Length(_text);
    // Keeps the unsigned subtraction below from wrapping round.
    if (units > length) {
        return;
    }
    if (_delegate && !_delegate->textInputShouldChangeText(this, length - units, units, replacement)) {
        return;
    }
    _text = prefixInUTF16Units(_text, length - units) + replacement;
    // Restarts the blink, so the caret stays visible while keys keep coming.
    _caretTime = 0.0f;
    refreshLabels();
    if (_delegate) {
        _delegate->textInputDidChange(this);
    }
}

// --- drawing ---------------------------------------------------------------------

bool EngUITextInput::isCaretShown() const {
    // Shown in the first half of each second: at 1.2 seconds it is on, at 1.7 off.
    return _firstResponder && std::fmod(_caretTime, 1.0f) < 0.5f;
}

void EngUITextInput::update(float dt) {
    _caretTime += dt;
    _caret->setVisible(isCaretShown());
}

void EngUITextInput::refreshLabels() {
    // A secure text shows one bullet per character, not per byte, and the real text stays in
    // _text.
    if (_secure) {
        _displayed.clear();
        const int64_t count = StringUtils::getCharacterCountInUTF8String(_text);
        for (int64_t i = 0; i < count; ++i) {
            _displayed += kBullet;
        }
    } else {
        _displayed = _text;
    }
    _label->setString(_displayed);
    _placeholderLabel->setString(_placeholder);
    showPlaceholder(_text.empty());
    const Rect scene = NativeViewHost::frameToScene(_frame);
    // Position and size go before layoutControl, which reads the size. placeCaret comes last,
    // since it reads where the layout put the label.
    setPosition(scene.origin);
    setContentSize(scene.size);
    layoutControl();
    placeCaret();
}

// Empty here; the single-line and multiline controls each bring their own.
void EngUITextInput::layoutControl() {}

void EngUITextInput::showPlaceholder(bool shown) {
    _placeholderLabel->setVisible(shown);
}

void EngUITextInput::placeCaret() {
    _caret->clear();
    const float inset = textFieldSideInset();
    const Size box = getContentSize();
    // A label that reports no line height is replaced by two thirds of the box's height, so the
    // caret still has a size.
    const float lineHeight =
        _label->getLineHeight() > 0.0f ? _label->getLineHeight() : box.height * 2.0f / 3.0f;
    float x = 0.0f;
    float top = 0.0f;
    if (isMultiline()) {
        const std::vector<float>& widths = _label->getLineWidths();
        const int lines = _displayed.empty() ? 1 : std::max(1, _label->getStringNumLines());
        const float last = widths.empty() || _displayed.empty() ? 0.0f : widths.back();
        x = inset + last;
        // After a trailing line break the caret stands at the start of the new, empty line.
        if (!_displayed.empty() && _displayed.back() == '\n') {
            x = inset;
        }
        // _lift makes up for the lines cut off above. In a box 100 high, five lines of 20 overflow
        // the room of 90 by 10, so the top is 95 + 10 - 80 = 25 and the caret stands from 5 to 25,
        // on the bottom inset.
        top = box.height - kInset + _lift - lineHeight * static_cast<float>(lines - 1);
    } else {
        const float width = _displayed.empty() ? 0.0f : _label->getContentSize().width;
        const Vec2 labelAt = _label->getPosition();
        // Finds the label's left edge whatever its anchor: at x 100 with anchor 0.5 and width 40
        // it is 80, and the caret goes to 120.
        const float left = labelAt.x - _label->getAnchorPoint().x * width;
        x = _displayed.empty() ? left : left + width;
        top = box.height / 2.0f + lineHeight / 2.0f;
    }
    // Holds the caret inside the right edge: in a box 200 wide it starts at 198 at most.
    x = std::min(x, std::max(box.width - kCaretWidth, 0.0f));
    _caret->drawSolidRect(Vec2(x, top - lineHeight), Vec2(x + kCaretWidth, top), Color4F(_textColor));
    _caret->setVisible(isCaretShown());
}

// --- UTF-16 lengths ----------------------------------------------------------------

size_t EngUITextInput::utf16Length(const std::string& text) {
    // Only first bytes of characters are counted, and those from 0xF0 up stand for two units. One
    // ASCII letter and one four-byte character give 3.
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) {
            units += c >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

std::string EngUITextInput::prefixInUTF16Units(const std::string& text, size_t units) {
    size_t used = 0;
    size_t end = 0;
    while (end < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[end]);
        const size_t width = lead >= 0xF0 ? 2 : 1;
        // Stops before a character that would go over the limit, so neither a character nor its
        // pair of units is split: a letter and a four-byte character cut to 2 units leave just the
        // letter.
        if (used + width > units) {
            break;
        }
        used += width;
        size_t next = end + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
            ++next;
        }
        end = next;
    }
    return text.substr(0, end);
}

// --- the two controls ----------------------------------------------------------------

EngUISingleLineTextField* EngUISingleLineTextField::create(const Rect& frame) {
    return autoreleasedIfInitialised(
        new (std::nothrow) EngUISingleLineTextField(),
        [&frame](EngUISingleLineTextField* field) { return field->initControl(frame); });
}

void EngUISingleLineTextField::layoutControl() {
    const float inset = textFieldSideInset();
    const Size box = getContentSize();
    const float room = std::max(box.width - 2.0f * inset, 0.0f);
    const TextHAlignment alignment =
        static_cast<TextHAlignment>(_alignment == 1 || _alignment == 2 ? _alignment : 0);
    _label->setAlignment(alignment, TextVAlignment::CENTER);
    // A text wider than the field shows the end that fits, where typing
    // goes. The search starts from what fitted last time, so that a
    // keystroke lays out about one field's worth of text, whatever the length.
    std::u32string characters;
    StringUtils::UTF8ToUTF32(_displayed, characters);
    const size_t count = characters.size();
    auto layTail = [&](size_t keep) {
        std::string tail;
        StringUtils::UTF32ToUTF8(characters.substr(count - keep), tail);
        _label->setString(tail);
        return _label->getContentSize().width;
    };
    // One more than last time allows for the character just typed; with no earlier result the
    // whole text is tried.
    size_t keep = _shownCharacters > 0 ? std::min(count, _shownCharacters + 1) : count;
    float width = count == 0 ? 0.0f : layTail(keep);
    // The fewest characters known not to fit.
    size_t tooMany = count + 1;
    while (width > room && keep > 1) {
        tooMany = keep;
        // Guesses from the average width: 100 characters taking 300 in a room of 150 suggest 50.
        // When the guess wouldn't shrink the text by more than one, a single character is dropped,
        // so each round makes progress. At least one character stays, even if it is too wide.
        const size_t estimate = static_cast<size_t>(static_cast<float>(keep) * room / width);
        keep = estimate > 0 && estimate < keep - 1 ? estimate : keep - 1;
        width = layTail(keep);
    }
    // The guess may have cut too much, so characters are added back while they fit. tooMany spares
    // trying a length already known to fail.
    while (keep < count && keep + 1 < tooMany) {
        const float wider = layTail(keep + 1);
        if (wider > room) {
            // The label holds the longer tail that failed, so the fitting one is laid again.
            width = layTail(keep);
            break;
        }
        width = wider;
        ++keep;
    }
    _shownCharacters = keep;
    if (keep < count) {
        // A cut text hangs from its right end at the right inset, whatever the alignment, so the
        // newest characters are the ones in view.
        _label->setAnchorPoint(Vec2(1.0f, 0.5f));
        _label->setPosition(box.width - inset, box.height / 2.0f);
    } else {
        const float ax = alignment == TextHAlignment::CENTER  ? 0.5f
                         : alignment == TextHAlignment::RIGHT ? 1.0f
                                                              : 0.0f;
        _label->setAnchorPoint(Vec2(ax, 0.5f));
        // With a box 200 wide and an inset of 10, the room is 180 and a centred text is anchored
        // at 10 + 90 = 100.
        _label->setPosition(inset + ax * room, box.height / 2.0f);
    }
    _placeholderLabel->setAnchorPoint(Vec2(0.0f, 0.5f));
    _placeholderLabel->setPosition(inset, box.height / 2.0f);
}

void EngUISingleLineTextField::typedReturn() {
    // A return becomes a line break only if the delegate says so; without a delegate it is
    // ignored.
    if (_delegate && _delegate->textInputShouldReturn(this)) {
        replaceEnd(0, "\n");
    }
}

EngUIMultilineTextField* EngUIMultilineTextField::create(const Rect& frame) {
    return autoreleasedIfInitialised(
        new (std::nothrow) EngUIMultilineTextField(),
        [&frame](EngUIMultilineTextField* field) { return field->initControl(frame); });
}

void EngUIMultilineTextField::layoutControl() {
    const float inset = textFieldSideInset();
    const Size box = getContentSize();
    // At least 1, so a frame narrower than its insets doesn't give a zero or negative width.
    const float room = std::max(box.width - 2.0f * inset, 1.0f);
    const float roomHeight = std::max(box.height - 2.0f * kInset, 1.0f);
    const TextHAlignment alignment =
        static_cast<TextHAlignment>(_alignment == 1 || _alignment == 2 ? _alignment : 0);
    // The height is left open at first, so that the content size read below is that of the whole
    // text.
    _label->setDimensions(room, 0.0f);
    _label->enableWrap(true);
    _label->setAlignment(alignment, TextVAlignment::TOP);
    // A text taller than the field shows its last lines, where typing goes:
    // the label keeps the field's height, sits on its bottom and cuts off
    // what rises above the top.
    const float textHeight = _displayed.empty() ? 0.0f : _label->getContentSize().height;
    // How far the text overflows: a height of 100 in a room of 90 gives 10. placeCaret adds the
    // same amount.
    _lift = std::max(textHeight - roomHeight, 0.0f);
    if (_lift > 0.0f) {
        _label->setDimensions(room, roomHeight);
        _label->setAlignment(alignment, TextVAlignment::BOTTOM);
    }
    _label->setAnchorPoint(Vec2(0.0f, 1.0f));
    _label->setPosition(inset, box.height - kInset);
    _placeholderLabel->setDimensions(room, 0.0f);
    _placeholderLabel->setAnchorPoint(Vec2(0.0f, 1.0f));
    _placeholderLabel->setPosition(inset, box.height - kInset);
}

// The placeholder shows at once when the text empties and fades out as typing begins.
void EngUIMultilineTextField::showPlaceholder(bool shown) {
    // A fade still running would go on lowering the opacity set below.
    _placeholderLabel->stopAllActions();
    _placeholderLabel->setVisible(true);
    // Outside the running scene a fade would not advance, so the opacity is set directly.
    if (shown || !_placeholderLabel->isRunning()) {
        _placeholderLabel->setOpacity(shown ? 255 : 0);
    } else if (_placeholderLabel->getOpacity() > 0) {
        _placeholderLabel->runAction(FadeTo::create(kPlaceholderFade, 0));
    }
}

void EngUIMultilineTextField::typedReturn() {
    // Goes straight to replaceEnd, because filterTyped would drop the line break as a control
    // character. The delegate can still refuse it there.
    replaceEnd(0, "\n");
}

} // namespace ui
} // namespace engine
