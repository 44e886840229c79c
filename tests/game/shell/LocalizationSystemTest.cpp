/*
 * Checks how texts and fonts follow the chosen language. The fixture writes language files into
 * the resources; loading one replaces the dictionary that localize() reads and stores the code in
 * the session, so the tests check the two together. The first text asked for loads the session's
 * language by itself, so files have to be written before it. A language that fails falls back to
 * en-US, and a key without a text is shown as itself.
 */
#include "game/shell/LocalizationSystem.h"

#include "engine/text/FontAtlasCache.h"
#include "tests/game/shell/AppTestSupport.h"
#include "tests/support/DeepNesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LocalizationSystemTest : public apptest::ShellTest {
protected:
    void writeLanguage(const std::string& code, const std::string& json) {
        writeResource("localizations/" + code + ".lproj/Localizable.json", json);
    }
    static void select(const char* code) { Session::getInstance()->setSelectedLanguage(engine::__String::create(code)); }
    static std::string selected() { return Session::getInstance()->getSelectedLanguage()->getCString(); }
    static std::string text(const char* key) { return LocalizationSystem::localize(key)->getCString(); }
    static LocalizationSystem* localization() { return LocalizationSystem::getInstance(); }
};

TEST_F(LocalizationSystemTest, TextsOfTheSelectedLanguageWithKeysAsTheirOwnFallback) {
    // Of two members with one name the last wins, and a number is no text, so its key is shown.
    writeLanguage("en-US", R"({"Exit": "Leave", "Empty": "", "Twice": "first", "Twice": "second", "Number": 3})");
    writeLanguage("fr", R"({"Exit": "Sortir"})");
    EXPECT_EQ(text("Exit"), "Leave");
    EXPECT_EQ(text("Empty"), "Empty");
    EXPECT_EQ(text("Twice"), "second");
    EXPECT_EQ(text("Number"), "Number");
    EXPECT_EQ(text("Missing"), "Missing");
    engine::__String* key = engine::__String::create("Missing");
    // Compares pointers: a missing key comes back as the very object passed in, not as a copy.
    EXPECT_EQ(LocalizationSystem::localizeString(key), key);
    EXPECT_TRUE(logged("preferredLang: en-US"));
    EXPECT_TRUE(logged("FILE PATH: localizations/en-US.lproj/Localizable.json"));

    localization()->loadLanguage(engine::__String::create("fr"));
    EXPECT_EQ(text("Exit"), "Sortir");
    // French replaces the English dictionary as a whole. A key it lacks is shown as itself, not
    // with the English text.
    EXPECT_EQ(text("Twice"), "Twice");
    EXPECT_EQ(selected(), "fr");
    // The next run starts in the stored language.
    apptest::dropShellSingletons();
    EXPECT_EQ(text("Exit"), "Sortir");
}

TEST_F(LocalizationSystemTest, ABrokenOrMissingLanguageFallsBackToEnglishOnce) {
    writeLanguage("en-US", R"({"Exit": "Leave"})");
    // The German file lacks its closing brace and the Italian one is a list instead of an object;
    // es below has no file at all.
    writeLanguage("de", R"({"Exit": "Verlassen")");
    writeLanguage("it", R"(["Exit", "Esci"])");
    writeLanguage("pt", "");
    for (const char* code : {"de", "it", "pt", "es"}) {
        // Set anew in each round, so that en-US afterwards is the work of this fallback and not
        // left from the round before.
        select("fr");
        localization()->loadLanguage(engine::__String::create(code));
        EXPECT_EQ(text("Exit"), "Leave") << code;
        EXPECT_EQ(selected(), "en-US") << code;
    }
    EXPECT_TRUE(logged("##############iiyo could not read the funny fine!#########"));
}

// A language chosen by name (the game's --language) changes what a change in
// the settings changes: the texts and the session's language.
TEST_F(LocalizationSystemTest, ALanguageIsSelectedByItsCodeOnlyWhenTheBundleHasItsFile) {
    writeLanguage("en-US", R"({"Exit": "Leave"})");
    writeLanguage("ja", R"({"Exit": "Deru"})");
    writeLanguage("de", R"({"Exit": "Verlassen")");
    writeResource("localizations/notes.txt", "not a language");
    writeResource("localizations/es.lproj/Other.json", R"({"Exit": "Salir"})");
    // The list goes by the file's presence, not its contents: de counts although its JSON is
    // broken, while es has a folder but no Localizable.json. The codes come sorted.
    EXPECT_EQ(LocalizationSystem::bundledLanguages(), (std::vector<std::string>{"de", "en-US", "ja"}));

    // Before any text was read the file is read once, for the code.
    std::string error;
    ASSERT_TRUE(LocalizationSystem::selectLanguage("ja", &error)) << error;
    EXPECT_EQ(text("Exit"), "Deru");
    EXPECT_EQ(selected(), "ja");
    EXPECT_FALSE(logged("preferredLang: en-US"));
    // With texts loaded, as the settings change them.
    ASSERT_TRUE(LocalizationSystem::selectLanguage("en-US", &error)) << error;
    EXPECT_EQ(text("Exit"), "Leave");
    EXPECT_EQ(selected(), "en-US");

    // Unlike loadLanguage, which falls back to English, an unknown code is refused here with an
    // error that names it and lists what can be chosen.
    for (const char* code : {"fr", "es", "", "../ja", "notes.txt"}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(LocalizationSystem::selectLanguage(code, &error));
        EXPECT_EQ(error, std::string("the game has no language \"") + code + "\"; its languages are: de, en-US, ja");
        EXPECT_EQ(selected(), "en-US");
        EXPECT_EQ(text("Exit"), "Leave");
    }
    // A file that cannot be read falls back to English, and says so.
    EXPECT_FALSE(LocalizationSystem::selectLanguage("de", &error));
    EXPECT_EQ(error, "the language file of \"de\" could not be read; the game shows en-US");
    EXPECT_EQ(selected(), "en-US");
}

TEST_F(LocalizationSystemTest, ARefusedLanguageFileIsNamedInItsLine) {
    writeLanguage("en-US", R"({"Exit": "Leave"})");
    // The object around the arrays adds one level to kMaxNesting, which puts the file just over
    // the limit.
    writeLanguage("de", R"({"Exit": )" + deepnesting::nested(engine::kMaxNesting, "[", "", "]") + "}");
    // The JSON is valid, so its size alone must refuse it. The 25 characters before the padding
    // and the 2 after it make the file 27 bytes larger than kMaxFileBytes.
    const std::string padded = R"({"Exit": "Esci", "pad": ")" +
                               std::string(static_cast<size_t>(LocalizationSystem::kMaxFileBytes), ' ') + R"("})";
    writeLanguage("it", padded);
    const std::string deep = "localizations/de.lproj/Localizable.json";
    const std::string large = "localizations/it.lproj/Localizable.json";
    const std::string output =
        deepnesting::logOf([&] { localization()->loadLanguage(engine::__String::create("de")); });
    EXPECT_TRUE(deepnesting::holdsRefusal(output, "language file", deep));
    EXPECT_EQ(text("Exit"), "Leave");
    localization()->loadLanguage(engine::__String::create("it"));
    EXPECT_TRUE(logged("The language file " + large + " is refused: its file of " +
                       std::to_string(padded.size()) + " bytes is larger than " +
                       std::to_string(LocalizationSystem::kMaxFileBytes)))
        << ::testing::PrintToString(log);
    EXPECT_EQ(text("Exit"), "Leave");
}

TEST_F(LocalizationSystemTest, WithoutEnglishEveryKeyShowsAsItself) {
    writeLanguage("de", R"({"Exit": "Verlassen"})");
    // Neither es nor en-US has a file here, so the fallback fails too. The dictionary stays empty
    // and the session keeps es.
    select("es");
    EXPECT_EQ(text("Exit"), "Exit");
    EXPECT_EQ(localization()->getStringCount(), 0u);
    EXPECT_EQ(selected(), "es");
    // A later good language loads as usual.
    localization()->loadLanguage(engine::__String::create("de"));
    EXPECT_EQ(text("Exit"), "Verlassen");
    // And a failing one empties the dictionary again rather than keeping German.
    localization()->loadLanguage(engine::__String::create("xx"));
    EXPECT_EQ(text("Exit"), "Exit");
}

TEST_F(LocalizationSystemTest, LanguageCodesThatCouldLeaveTheFolderAreRefused) {
    writeLanguage("en-US", R"({"Exit": "Leave"})");
    // This file is where localizations/../x.lproj leads, and the next one has a code of 17
    // characters. Both exist, so a loader that took these codes would show their texts instead of
    // Leave.
    writeResource("x.lproj/Localizable.json", R"({"Exit": "escaped"})");
    writeResource("localizations/ok-but-seventeen1.lproj/Localizable.json", R"({"Exit": "long"})");
    writeLanguage("zh-Hans", R"({"Exit": "ok"})");
    struct Case {
        const char* code;
        bool valid;
    };
    // A valid code has 1 to 16 ASCII letters or digits in parts joined by single hyphens, with
    // none at either end. The alphabet case is exactly 16 long, the seventeen case one more.
    for (const Case& c : {Case{"en-US", true}, Case{"zh-Hans", true}, Case{"ru", true}, Case{"a1-b2-c3", true},
                          Case{"abcdefghijklmnop", true}, Case{"../x", false}, Case{"/etc", false},
                          Case{"ok-but-seventeen1", false}, Case{"", false}, Case{"en_US", false}, Case{"-en", false},
                          Case{"en-", false}, Case{"en--US", false}, Case{"en US", false}, Case{"é", false}}) {
        EXPECT_EQ(LocalizationSystem::isValidLanguageCode(c.code), c.valid) << c.code;
    }
    for (const char* code : {"../x", "/etc", "ok-but-seventeen1"}) {
        select("fr");
        localization()->loadLanguage(engine::__String::create(code));
        EXPECT_EQ(text("Exit"), "Leave") << code;
        EXPECT_EQ(selected(), "en-US") << code;
    }
}

TEST_F(LocalizationSystemTest, FontsFollowTheLanguage) {
    // The contents do not matter here, but each language needs a file that loads, or it would fall
    // back to en-US and its fonts.
    for (const char* code : {"en-US", "ru", "ja", "zh-Hans", "zh-Hant"}) writeLanguage(code, R"({"k": "v"})");
    struct Case {
        const char* code;
        bool defaults;
        const char* font;
    };
    for (const Case& c : {Case{"en-US", true, nullptr}, Case{"zh-Hant", true, nullptr},
                          Case{"ru", false, "Lato-Black.ttf"}, Case{"ja", false, "YuppySC-Regular.otf"},
                          Case{"zh-Hans", false, "YuppySC-Regular.otf"}}) {
        localization()->loadLanguage(engine::__String::create(c.code));
        EXPECT_EQ(localization()->usesDefaultFonts(), c.defaults) << c.code;
        EXPECT_STREQ(fontDefault()->getCString(), fontLatoBlack()->getCString()) << c.code;
        if (c.defaults) {
            EXPECT_STREQ(fontUbuntuBold()->getCString(), "Ubuntu-B.ttf") << c.code;
            EXPECT_STREQ(fontCaveatBrush()->getCString(), "CaveatBrush-Regular.ttf") << c.code;
            EXPECT_STREQ(fontArialBold()->getCString(), "Arial Bold.ttf") << c.code;
            continue;
        }
        for (engine::__String* font : {fontUbuntuBold(), fontUbuntuBoldItalic(), fontRobotoCondensedLightItalic(),
                                       fontEBGaramond(), fontDosisRegular(), fontFontdinerSwanky(), fontLatoBlack(),
                                       fontShadowsIntoLight(), fontCaveatBrush(), fontArialBold(), fontLatoBold(),
                                       fontLatoRegular()}) {
            EXPECT_STREQ(font->getCString(), c.font) << c.code;
        }
    }
}

// A screen that names a font file rather than a role (the learner list's
// title) is answered with the language's font as well: the engine's
// stand-in font, which goes with the localisation.
TEST_F(LocalizationSystemTest, EveryFontRequestOfALanguageTheDecorativeFontsLackGetsItsFont) {
    for (const char* code : {"en-US", "ru", "ja", "zh-Hans"}) writeLanguage(code, R"({"k": "v"})");
    struct Case {
        const char* code;
        const char* standIn;
    };
    for (const Case& c : {Case{"ru", "Lato-Black.ttf"}, Case{"en-US", ""}, Case{"ja", "YuppySC-Regular.otf"},
                          Case{"zh-Hans", "YuppySC-Regular.otf"}}) {
        localization()->loadLanguage(engine::__String::create(c.code));
        EXPECT_EQ(engine::FontAtlasCache::getStandInFont(), c.standIn) << c.code;
    }
    apptest::dropShellSingletons();
    EXPECT_EQ(engine::FontAtlasCache::getStandInFont(), "");
}

TEST_F(LocalizationSystemTest, LongerTextsAreScaledDownAndSizesAreEven) {
    // The scale is key length over text length, at most 1: 10 / 20 gives 0.5, while 13 / 5 would
    // give 2.6 and is held at 1. An absent key is its own text, so it gives 1.
    writeLanguage("en-US", R"({"tenletters": "twenty letters here!", "long key here": "short"})");
    EXPECT_FLOAT_EQ(LocalizationSystem::textScaleFor(engine::__String::create("tenletters")), 0.5f);
    EXPECT_FLOAT_EQ(LocalizationSystem::textScaleFor(engine::__String::create("long key here")), 1.0f);
    EXPECT_FLOAT_EQ(LocalizationSystem::textScaleFor(engine::__String::create("absent")), 1.0f);
    EXPECT_EQ(fontSizeLarge(), 60);
    EXPECT_EQ(fontSizeMedium(), 40);
    EXPECT_EQ(fontSizeNormal(), 30);
    EXPECT_EQ(fontSizeSmall(), 24);
    EXPECT_EQ(fontSizeSmaller(), 20);
    EXPECT_EQ(fontSizeSmallest(), 20);
}

TEST(LocalizationParse, DeepNestingAndOddMembersNeverCrash) {
    // A parser that recursed once per level could exhaust the stack on a million open brackets.
    // This one has to refuse the text with a log line and return null.
    const std::string deep = deepnesting::nested(deepnesting::kMillion, "[", "", "]");
    const std::string logged = deepnesting::logOf(
        [&] { EXPECT_EQ(LocalizationSystem::parseStrings(deep.data(), deep.size()), nullptr); });
    EXPECT_TRUE(deepnesting::holdsRefusal(logged, "language file"));
    // Members with string values at the top level are kept. The members a, h and i are dropped,
    // and the strings inside a are not lifted out, which leaves f.
    const std::string nested = R"({"a": {"b": ["c", {"d": "e"}]}, "f": "g", "h": null, "i": true})";
    engine::__Dictionary* strings = LocalizationSystem::parseStrings(nested.data(), nested.size());
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->count(), 1u);
    EXPECT_STREQ(strings->valueForKey("f")->getCString(), "g");
    // The escapes put a zero character inside both the key and the value; the member still has to
    // count as one.
    const std::string withNul("{\"k\\u0000x\": \"v\\u0000w\"}");
    strings = LocalizationSystem::parseStrings(withNul.data(), withNul.size());
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->count(), 1u);
    EXPECT_EQ(LocalizationSystem::parseStrings(nullptr, 0), nullptr);
    // There is no fixture here to empty the pool, so the test does it, after the last use of the
    // dictionaries.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
