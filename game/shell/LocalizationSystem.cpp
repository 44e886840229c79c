#include "game/shell/LocalizationSystem.h"

#include "engine/renderer/EngineServices.h"
#include "engine/foundation/NestingLimit.h"
#include "engine/platform/FileUtils.h"
#include "engine/text/FontAtlasCache.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/data/Session.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cctype>

namespace {

const char* const kDefaultLanguage = "en-US";
const char* const kLanguagesFolder = "localizations/";
const char* const kLanguageFolderSuffix = ".lproj";
const char* const kLanguageFileName = "/Localizable.json";

// Pastes the code in unchecked, so callers run isValidLanguageCode first. "ja" gives
// "localizations/ja.lproj/Localizable.json".
std::string languageFilePath(const std::string& code) {
    return kLanguagesFolder + code + kLanguageFolderSuffix + kLanguageFileName;
}

// The font that has the letters of a language the decorative faces lack:
// Lato Black for Russian, the Chinese face for the others.
const char* otherLanguageFont(engine::__String* language) {
    // The null test comes first because the session may have no language; a null then gets the
    // Chinese face.
    const bool russian = language && std::string(language->getCString()) == "ru";
    return russian ? "Lato-Black.ttf" : "YuppySC-Regular.otf";
}

} // namespace

LocalizationSystem* LocalizationSystem::getInstance() { return ProcessInstance<LocalizationSystem>::get(); }

LocalizationSystem::~LocalizationSystem() {
    if (_strings) _strings->release();
    engine::FontAtlasCache::setStandInFont("");
    if (_otherFontLanguages) _otherFontLanguages->release();
    ProcessInstance<LocalizationSystem>::forget(this);
}

bool LocalizationSystem::init() {
    // Drops the array of an earlier call, so a second init does not leak it.
    if (_otherFontLanguages) _otherFontLanguages->release();
    _otherFontLanguages = engine::__Array::create(engine::__String::create("ru"), engine::__String::create("ja"),
                                                  engine::__String::create("zh-Hans"), nullptr);
    _otherFontLanguages->retain();
    // Must follow the creation of the array: loading ends in updateFontFlag, which walks it and
    // would keep the default fonts for every language if it were still null.
    loadLanguage(Session::getInstance()->getSelectedLanguage());
    return true;
}

// Accepts only letters, digits and single inner hyphens. As "/" and "." are refused, a code cannot
// lead the path built from it to another folder.
bool LocalizationSystem::isValidLanguageCode(const std::string& code) {
    if (code.empty() || code.size() > kMaxLanguageCodeLength) return false;
    // True while the current part has no character yet. "zh-Hans" sets it again at the hyphen and
    // clears it at "H", so it passes; "-en" and "en--US" fail at a hyphen, and "en-" fails at the
    // final return.
    bool partStart = true;
    for (char c : code) {
        if (c == '-') {
            if (partStart) return false;
            partStart = true;
        } else if (std::isalnum(static_cast<unsigned char>(c))) {
            partStart = false;
        } else {
            return false;
        }
    }
    return !partStart;
}

// Returns the dictionary without a retain of its own; a caller that keeps it must take one, as
// loadLanguageFile does.
engine::__Dictionary* LocalizationSystem::parseStrings(const char* text, size_t length, const std::string& file) {
    // Refused like every reader's text nested too deep, though the iterative
    // parser below keeps its own stack.
    if (!text || !engine::jsonNestingAllowed("language file", file, text, length)) return nullptr;
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (document.HasParseError() || !document.IsObject()) return nullptr;
    engine::__Dictionary* strings = engine::__Dictionary::create();
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member) {
        if (!member->value.IsString()) continue;
        // Explicit lengths keep text after an embedded zero character, which JSON allows as an
        // escape, in the std::string.
        strings->setObject(
            engine::__String::create(std::string(member->value.GetString(), member->value.GetStringLength())),
            std::string(member->name.GetString(), member->name.GetStringLength()));
    }
    return strings;
}

// Replaces the texts only after every check has passed. A false return leaves both the dictionary
// and the session's language as they were, which lets loadLanguage try another code.
bool LocalizationSystem::loadLanguageFile(const std::string& code) {
    gameLog("preferredLang: %s", code.c_str());
    if (!isValidLanguageCode(code)) {
        gameLog("Refused language code of %zu bytes", code.size());
        return false;
    }
    const std::string path = languageFilePath(code);
    gameLog("FILE PATH: %s", path.c_str());
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(path);
    if (full.empty()) return false;
    const long bytes = files->getFileSize(full);
    // Checked before the read, so an oversized file is never brought into memory. The limit is
    // 8388608 bytes, and a file of exactly that size is still accepted.
    if (bytes > kMaxFileBytes) {
        gameLog("The language file %s is refused: its file of %ld bytes is larger than %ld", path.c_str(), bytes,
                kMaxFileBytes);
        return false;
    }
    const std::string text = files->getStringFromFile(full);
    engine::__Dictionary* strings = parseStrings(text.data(), text.size(), path);
    if (!strings) return false;
    // The old dictionary is let go only now that its replacement has parsed.
    if (_strings) _strings->release();
    _strings = strings;
    _strings->retain();
    gameLog("##############We got the dictionary and found the file and localization working!!#########");
    // Stored only when it changes: each store writes the settings file through.
    engine::__String* selected = Session::getInstance()->getSelectedLanguage();
    if (!selected || code != selected->getCString()) {
        Session::getInstance()->setSelectedLanguage(engine::__String::create(code));
    }
    return true;
}

void LocalizationSystem::loadLanguage(engine::__String* code) {
    // Copied to a std::string first: the argument may be the session's own string, which a
    // successful load can replace.
    const std::string requested = code ? code->getCString() : "";
    if (!loadLanguageFile(requested)) {
        gameLog("##############iiyo could not read the funny fine!#########");
        // When the default language itself was asked for and failed, it is not tried a second
        // time.
        if (requested == kDefaultLanguage || !loadLanguageFile(kDefaultLanguage)) {
            if (_strings) _strings->release();
            // An empty dictionary replaces whatever was loaded before, so texts of the previous
            // language do not linger.
            _strings = engine::__Dictionary::create();
            _strings->retain();
        }
    }
    // Runs after the fallback, because a successful load of "en-US" has changed the session's
    // language and the fonts must follow that, not the requested code.
    updateFontFlag();
}

// Finds languages by their folders, then keeps those with a valid code and a strings file, so a
// folder alone does not count.
std::vector<std::string> LocalizationSystem::bundledLanguages() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> codes;
    const std::string suffix = std::string(kLanguageFolderSuffix) + "/";
    for (const std::string& entry : files->listFiles(kLanguagesFolder)) {
        // Folders are listed with a trailing "/".
        if (entry.size() <= suffix.size() || entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string folder = entry.substr(0, entry.size() - suffix.size());
        // "localizations/ja.lproj/" was cut to "localizations/ja" and becomes "ja". Without any
        // "/", find_last_of gives npos, and adding 1 wraps to 0, so the whole name is kept.
        const std::string code = folder.substr(folder.find_last_of('/') + 1);
        if (isValidLanguageCode(code) && files->isFileExist(languageFilePath(code))) codes.push_back(code);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Refuses an unknown code before touching any state. The error pointer may be null; the result is
// then the only answer.
bool LocalizationSystem::selectLanguage(const std::string& code, std::string* error) {
    if (!isValidLanguageCode(code) || !engine::FileUtils::getInstance()->isFileExist(languageFilePath(code))) {
        std::string known;
        for (const std::string& bundled : bundledLanguages()) known += (known.empty() ? "" : ", ") + bundled;
        if (error) *error = "the game has no language \"" + code + "\"; its languages are: " + known;
        return false;
    }
    // Asks whether the instance exists instead of calling getInstance, which would create it and
    // load the old language first.
    if (ProcessInstance<LocalizationSystem>::exists()) {
        getInstance()->loadLanguage(engine::__String::create(code));
    } else {
        // The first load reads the session's language: stored there first,
        // the file is read once.
        Session::getInstance()->setSelectedLanguage(engine::__String::create(code));
        getInstance();
    }
    // loadLanguage returns nothing, so a fallback is recognised by the stored code: if "ja" cannot
    // be read and "en-US" loads instead, the session says "en-US" and the comparison fails.
    engine::__String* current = getInstance()->getCurrentLanguage();
    if (!current || code != current->getCString()) {
        if (error) {
            *error = "the language file of \"" + code + "\" could not be read; the game shows " +
                     (current ? current->getCString() : kDefaultLanguage);
        }
        return false;
    }
    return true;
}

void LocalizationSystem::loadDefaultLanguage() { loadLanguage(engine::__String::create(kDefaultLanguage)); }

// Read from the session on each call; this class keeps no copy of the code.
engine::__String* LocalizationSystem::getCurrentLanguage() { return Session::getInstance()->getSelectedLanguage(); }

void LocalizationSystem::updateFontFlag() {
    engine::__String* current = getCurrentLanguage();
    _defaultFonts = true;
    // With no selected language or no array the loop does not run and the flag stays true.
    for (ssize_t i = 0; current && _otherFontLanguages && i < _otherFontLanguages->count(); ++i) {
        if (current->isEqual(_otherFontLanguages->getObjectAtIndex(i))) _defaultFonts = false;
    }
    // Every font request of such a language is answered with its font, the
    // files screens name themselves as well as the font roles below.
    engine::FontAtlasCache::setStandInFont(_defaultFonts ? "" : otherLanguageFont(current));
}

bool LocalizationSystem::usesDefaultFonts() { return _defaultFonts; }

// Returns a new string for a found text but the caller's own object when there is none, so the
// result may be the key itself. Only a null key gives null.
engine::__String* LocalizationSystem::getLocalizedString(engine::__String* key) {
    if (!key) return nullptr;
    const engine::__String* text = _strings ? _strings->valueForKey(key->getCString()) : nullptr;
    if (text && text->length() > 0) return engine::__String::create(text->getCString());
    return key;
}

float LocalizationSystem::getLocalizedTextScale(engine::__String* key) {
    if (!key) return 1.0f;
    const size_t k = key->length();
    const size_t t = getLocalizedString(key)->length();
    // A key of 5 and a text of 10 give 0.5. A missing text comes back as the key, so the lengths
    // match and the scale is 1.0. The division happens only when t exceeds k, so t is never zero.
    return k < t ? static_cast<float>(k) / static_cast<float>(t) : 1.0f;
}

engine::__String* LocalizationSystem::localize(const std::string& key) {
    return getInstance()->getLocalizedString(engine::__String::create(key));
}

engine::__String* LocalizationSystem::localizeString(engine::__String* key) {
    return getInstance()->getLocalizedString(key);
}

float LocalizationSystem::textScaleFor(engine::__String* key) { return getInstance()->getLocalizedTextScale(key); }

namespace {

// Decides at the moment of the call, so a name obtained before a language change does not follow
// it; ask again after switching.
engine::__String* fontFor(const char* defaultFont) {
    LocalizationSystem* localization = LocalizationSystem::getInstance();
    if (localization->usesDefaultFonts()) return engine::__String::create(defaultFont);
    return engine::__String::create(otherLanguageFont(localization->getCurrentLanguage()));
}

} // namespace

engine::__String* fontUbuntuBold() { return fontFor("Ubuntu-B.ttf"); }
engine::__String* fontUbuntuBoldItalic() { return fontFor("Ubuntu-BI.ttf"); }
engine::__String* fontRobotoCondensedLightItalic() { return fontFor("RobotoCondensed-LightItalic.ttf"); }
engine::__String* fontEBGaramond() { return fontFor("EBGaramond-Regular.ttf"); }
engine::__String* fontDosisRegular() { return fontFor("Dosis-Regular.ttf"); }
engine::__String* fontFontdinerSwanky() { return fontFor("FontdinerSwanky.ttf"); }
// Russian gets this same file through otherLanguageFont, so this role looks alike in "ru" and in
// languages with default fonts.
engine::__String* fontLatoBlack() { return fontFor("Lato-Black.ttf"); }
engine::__String* fontDefault() { return fontLatoBlack(); }
engine::__String* fontShadowsIntoLight() { return fontFor("ShadowsIntoLightTwo-Regular.ttf"); }
engine::__String* fontCaveatBrush() { return fontFor("CaveatBrush-Regular.ttf"); }
engine::__String* fontArialBold() { return fontFor("Arial Bold.ttf"); }
engine::__String* fontLatoBold() { return fontFor("Lato-Bold.ttf"); }
engine::__String* fontLatoRegular() { return fontFor("Lato-Regular.ttf"); }

int fontSizeLarge() { return ZorvantaUtil::getInstance()->getFontSize(0.6f); }
int fontSizeMedium() { return ZorvantaUtil::getInstance()->getFontSize(0.4f); }
int fontSizeNormal() { return ZorvantaUtil::getInstance()->getFontSize(0.3125f); }
int fontSizeSmall() { return ZorvantaUtil::getInstance()->getFontSize(0.25f); }
int fontSizeSmaller() { return ZorvantaUtil::getInstance()->getFontSize(0.21f); }
int fontSizeSmallest() { return ZorvantaUtil::getInstance()->getFontSize(0.2f); }

// In a window 2048 wide, 10 becomes 20. The float argument keeps the whole calculation in floating
// point, so nothing is truncated.
float scaleToDesignWidth(float x) { return engine::services().winSize.width * x / 1024; }
