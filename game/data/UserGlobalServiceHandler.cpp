/*
 * Passes the parent's e-mail to and from the shared pasteboard under a single key. Reading checks
 * the text's length and characters first, so callers receive either a plausible address or an
 * empty string.
 */
#include "game/data/UserGlobalServiceHandler.h"

#include "engine/foundation/StringUtils.h"
#include "game/base/GameLog.h"
#include "game/base/ConfigurationKeys.h"
#include "game/data/ConfigurationStore.h"

namespace zorvanta {
namespace configuration {

namespace {

// The longest address that mail can carry.
constexpr size_t kMaxEmailBytes = 254;

// The size is tested first, so an overlong text is never walked: 254 bytes pass and 255 fail. The
// limit counts bytes, not characters, so a letter of two UTF-8 bytes counts twice.
bool isPlausibleEmail(const std::string& email) {
    return email.size() <= kMaxEmailBytes && forEachCodePoint(email, [](char32_t c) {
               return !isControlCharacter(c) && !engine::StringUtils::isUnicodeSpace(c);
           });
}

} // namespace

UserGlobalServiceHandler* UserGlobalServiceHandler::getInstance() {
    static UserGlobalServiceHandler* handler = new UserGlobalServiceHandler();
    return handler;
}

std::string UserGlobalServiceHandler::getSharedEmail() {
    std::string email = readSharedPasteboard(kUserEmailKey);
    if (!isPlausibleEmail(email)) {
        // The address itself is never logged.
        gameLog("Shared configuration: the shared e-mail is longer than %zu bytes or holds blanks or control "
                "characters; it reads as empty",
                kMaxEmailBytes);
        return std::string();
    }
    return email;
}

void UserGlobalServiceHandler::setSharedEmail(const std::string& email) {
    writeSharedPasteboard(kUserEmailKey, email);
}

} // namespace configuration
} // namespace zorvanta
