// Types arbitrary bytes, backspaces and returns into a text field widget and
// into an edit box's text control (any input mode, input flag, maximum
// length and secure entry), then runs the rest of the input as a URL
// through the web view's scheme check. Whatever is typed, the texts stay
// valid UTF-8 within their limits.
//
// Input: [target][mode][flag][max length][then ops]; an op byte 0 is a
// backspace, 1 a return, 2 ends editing, 3 reopens it, 4 starts the URL part;
// any other byte n inserts the next n % 8 + 1 bytes as typed text.

#include "engine/events/IMEDispatcher.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/StringUtils.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/EngUITextInput.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UITextField.h"
#include "engine/ui/WebView.h"
#include "fuzz/TextFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool s_gl = false;

bool validUTF8(const std::string& text) {
    std::u32string check;
    return text.empty() || engine::StringUtils::UTF8ToUTF32(text, check);
}

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Runs the URL through the scheme check with a script scheme of its own.
void checkURL(const std::string& url) {
    using engine::experimental::ui::UIWebViewWrapper;
    UIWebViewWrapper wrapper;
    wrapper.setJavascriptInterfaceScheme("orrin");
    bool toScript = false;
    wrapper.onJsCallback = [&toScript](const std::string&) { toScript = true; };
    const bool loads = wrapper.pageShouldStartLoading(url);
    const bool unsafe = url.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
    require(!(unsafe && (loads || toScript)));
    require(!(toScript && loads));
    require(toScript == (!unsafe && UIWebViewWrapper::hasScheme(url, "orrin")));
    const std::string scheme = UIWebViewWrapper::schemeOf(url);
    require(scheme.size() < url.size() || scheme.empty());
    (void)UIWebViewWrapper::completeBaseURL(url);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_gl = fuzzsupport::startGL();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!s_gl || size < 4 || size > 2048) {
        return 0;
    }
    using namespace engine;
    const bool textField = (data[0] & 1) != 0;
    const int maxLength = static_cast<int>(data[3] % 24) - 1;
    IMEDispatcher* ime = IMEDispatcher::getInstance();

    ui::TextField* field = nullptr;
    ui::EditBox* box = nullptr;
    if (textField) {
        field = ui::TextField::create();
        field->setMaxLengthEnabled(maxLength >= 0);
        field->setMaxLength(maxLength);
        field->setPasswordEnabled((data[2] & 1) != 0);
        field->onEnter();
        field->attachWithIME();
    } else {
        box = ui::EditBox::create(Size(160, 40), ui::Scale9Sprite::create());
        box->setInputMode(static_cast<ui::EditBox::InputMode>(data[1] % 8));
        box->setInputFlag(static_cast<ui::EditBox::InputFlag>(data[2] % 7));
        box->setMaxLength(maxLength);
        box->openKeyboard();
    }

    size_t at = 4;
    while (at < size) {
        const uint8_t op = data[at++];
        if (op == 0) {
            ime->dispatchDeleteBackward();
        } else if (op == 1) {
            ime->dispatchInsertText("\n", 1);
        } else if (op == 2) {
            if (box) {
                box->closeKeyboard();
            } else {
                field->didNotSelectSelf();
            }
        } else if (op == 3) {
            if (box) {
                box->openKeyboard();
            } else {
                field->attachWithIME();
            }
        } else if (op == 4) {
            break;
        } else {
            const size_t length = std::min<size_t>(op % 8 + 1, size - at);
            ime->dispatchInsertText(reinterpret_cast<const char*>(data + at), length);
            at += length;
        }
        if (box) {
            const std::string text = box->getText();
            require(validUTF8(text));
            require(maxLength < 0 || ui::EngUITextInput::utf16Length(text) <= static_cast<size_t>(maxLength));
        } else {
            field->update(0.0f);
            require(validUTF8(field->getString()));
            require(maxLength < 0 || StringUtils::getCharacterCountInUTF8String(field->getString()) <= maxLength);
        }
    }
    if (box) {
        box->closeKeyboard();
    } else {
        field->didNotSelectSelf();
        field->onExit();
    }
    checkURL(std::string(reinterpret_cast<const char*>(data + at), size - at));
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
