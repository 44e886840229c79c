// Runs arbitrary bytes as a learner's name through the list's truncation,
// the popup's cleaning and its login check. Whatever comes in: a shown name
// is a prefix of at most 11 bytes that is valid UTF-8 when the name was, a
// cleaned name holds only letters, digits, underscores and spaces, and a
// name the check lets through never cleans to an empty login.

#include "engine/foundation/StringUtils.h"
#include "game/screens/LearnerName.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool validUTF8(const std::string& text) {
    std::u32string check;
    return text.empty() || engine::StringUtils::UTF8ToUTF32(text, check);
}

void require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);

    const std::string shown = learnername::truncateName(name);
    require(shown.size() <= 11 || shown == name);
    require(shown.size() <= name.size() && name.compare(0, shown.size(), shown) == 0);
    require(validUTF8(shown) || !validUTF8(name));
    if (validUTF8(name)) require(validUTF8(shown));
    if (validUTF8(name) && name.size() < 12) require(shown == name);

    const std::string cleaned = learnername::cleanName(name);
    for (char c : cleaned) {
        require((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ' ');
    }
    require(cleaned.size() <= name.size());

    // Both answers of the login look-up.
    for (bool taken : {false, true}) {
        const learnername::LoginCheck check =
            learnername::checkLogin(name, [taken](const std::string&) { return taken; });
        if (check != learnername::LoginCheck::Blank) require(!cleaned.empty());
        if (cleaned.empty()) require(check == learnername::LoginCheck::Blank);
    }
    return 0;
}
