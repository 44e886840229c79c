#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__String.h"
#include "game/base/FrameInstance.h"

#include <string>
#include <vector>

// Text keys to the texts of the selected language, read from
// "localizations/<code>.lproj/Localizable.json", and whether the decorative
// fonts can show that language. Where they cannot, every TrueType font
// request (a font role's or a file a screen names) is answered with the
// language's font, through the engine's stand-in font. One instance for the
// process.
class LocalizationSystem : public engine::Ref {
public:
    // The one instance, made (and the selected language loaded) on the first call.
    static LocalizationSystem* getInstance();

    ~LocalizationSystem() override;

    // The text of the key; the key itself when the text is missing or empty.
    virtual engine::__String* getLocalizedString(engine::__String* key);
    // Loads the language's file; a missing or unreadable file, or a code
    // that is not letters and digits in parts joined by "-" (at most 16
    // characters), falls back to "en-US" once. When that fails too the
    // dictionary stays empty and every key shows as itself.
    virtual void loadLanguage(engine::__String* code);
    // The language selected in the session.
    virtual engine::__String* getCurrentLanguage();
    virtual void loadDefaultLanguage();
    virtual void updateFontFlag();
    // False for "ru", "ja" and "zh-Hans", whose texts need other fonts.
    virtual bool usesDefaultFonts();
    // key length / text length when the text is longer, else 1.0.
    virtual float getLocalizedTextScale(engine::__String* key);
    virtual bool init();

    // Shorthands for getLocalizedString and getLocalizedTextScale.
    static engine::__String* localize(const std::string& key);
    static engine::__String* localizeString(engine::__String* key);
    static float textScaleFor(engine::__String* key);

    // True when the code may name a language file.
    static bool isValidLanguageCode(const std::string& code);
    // The codes of the language files in the bundle ("en-US", "ja", ...), sorted.
    static std::vector<std::string> bundledLanguages();
    // Changes the language as a change in the settings does: the code's file
    // is loaded and the code stored in the session, which later launches
    // start with. A code the bundle has no language file of is refused and
    // nothing changes; a file that cannot be read falls back to "en-US" as
    // loadLanguage does. False in both cases, with a message for the user.
    static bool selectLanguage(const std::string& code, std::string* error);
    // The strings of a language file's text: a JSON object whose text
    // members become entries (the last of a repeated key wins, other
    // members are skipped). Null when the text is not such an object;
    // `file` names the text in the refusal line of text nested too deep.
    static engine::__Dictionary* parseStrings(const char* text, size_t length,
                                              const std::string& file = std::string());
    // The number of entries loaded now.
    unsigned int getStringCount() const { return _strings ? _strings->count() : 0; }

    static constexpr size_t kMaxLanguageCodeLength = 16;
    // Larger language files are refused.
    static constexpr long kMaxFileBytes = 8 * 1024 * 1024;

protected:
    LocalizationSystem() = default;
    template <class T> friend T* createRetained();

private:
    bool loadLanguageFile(const std::string& code);

    engine::__Dictionary* _strings = nullptr;
    engine::__Array* _otherFontLanguages = nullptr;
    bool _defaultFonts = true;
};

// Font files by role: the role's own font while the default fonts serve the
// language, else "Lato-Black.ttf" for "ru" and "YuppySC-Regular.otf" for the others.
engine::__String* fontUbuntuBold();
engine::__String* fontUbuntuBoldItalic();
engine::__String* fontRobotoCondensedLightItalic();
engine::__String* fontEBGaramond();
engine::__String* fontDosisRegular();
engine::__String* fontFontdinerSwanky();
engine::__String* fontLatoBlack();
engine::__String* fontDefault();
engine::__String* fontShadowsIntoLight();
engine::__String* fontCaveatBrush();
engine::__String* fontArialBold();
engine::__String* fontLatoBold();
engine::__String* fontLatoRegular();

// Relative font sizes: ZorvantaUtil::getFontSize of 0.6, 0.4, 0.3125, 0.25, 0.21 and 0.2.
int fontSizeLarge();
int fontSizeMedium();
int fontSizeNormal();
int fontSizeSmall();
int fontSizeSmaller();
int fontSizeSmallest();

// A length given for a 1024-point-wide window, scaled to the window's width.
float scaleToDesignWidth(float x);
