// The rules for learners' names: what a list button shows, what the popup
// keeps of a typed name, and which typed names it refuses.

#include "game/screens/LearnerName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LearnerNameTest, ShownNamesKeepAtMostElevenBytesOfWholeCharacters) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"abcdefghijk", "abcdefghijk"},   // 11 bytes: whole
        {"abcdefghijkl", "abcdefghijk"},  // 12 bytes: the first 11
        // Six Cyrillic letters (12 bytes): five whole letters, not half a sixth.
        {"\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0\xd0\x9c\xd0\xb0", "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0\xd0\x9c"},
        // A three-byte character that would end at byte 12 is left out.
        {"abcdefghi\xe2\x82\xac", "abcdefghi"},
        {"ab\xf0\x9f\x98\x80\xf0\x9f\x98\x80xyz", "ab\xf0\x9f\x98\x80\xf0\x9f\x98\x80x"},
        // Bytes that are no character end what is kept.
        {"abc\xff" "def", "abc"},
        {"abc\xd0", "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(learnername::truncateName(c.name), c.shown) << c.name;
}

TEST(LearnerNameTest, CleaningKeepsLettersDigitsUnderscoresAndSpaces) {
    const struct {
        std::string typed;
        std::string kept;
    } cases[] = {
        {"anna!", "anna"},
        {"Anna Maria_2", "Anna Maria_2"},
        {"Jos\xc3\xa9", "Jos"},                         // accented letters go
        {"\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0", ""},       // another script goes whole
        {"7\xd9\xa3", "7"},                             // digits of other scripts go
        {"!!!", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(learnername::cleanName(c.typed), c.kept) << c.typed;
}

TEST(LearnerNameTest, NamesThatCleanToNothingAreBlank) {
    const auto none = [](const std::string&) { return false; };
    const auto everyone = [](const std::string&) { return true; };
    using learnername::LoginCheck;
    EXPECT_EQ(learnername::checkLogin("", none), LoginCheck::Blank);
    EXPECT_EQ(learnername::checkLogin("!!!", none), LoginCheck::Blank);
    EXPECT_EQ(learnername::checkLogin("\xd0\x90\xd0\xbd", none), LoginCheck::Blank);
    EXPECT_EQ(learnername::checkLogin("anna!", none), LoginCheck::Valid);
    EXPECT_EQ(learnername::checkLogin("anna", everyone), LoginCheck::Existing);
    // The look-up sees the raw text lower-cased, then what cleaning leaves of it.
    std::vector<std::string> seen;
    learnername::checkLogin("AnNa!", [&seen](const std::string& login) {
        seen.push_back(login);
        return false;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"anna!", "anna"}));
    seen.clear();
    EXPECT_EQ(learnername::checkLogin("Zo", [&seen](const std::string& login) {
        seen.push_back(login);
        return false;
    }), LoginCheck::Valid);
    EXPECT_EQ(seen, std::vector<std::string>{"zo"}) << "a clean name is asked for once";
}

// The learner is made with the cleaned name: a name that cleans to another
// learner's login is that learner's, and is refused as existing.
TEST(LearnerNameTest, NamesThatCleanToAnExistingLoginAreExisting) {
    const auto onlyZo = [](const std::string& login) { return login == "zo"; };
    using learnername::LoginCheck;
    EXPECT_EQ(learnername::checkLogin("Zo\xc3\xab", onlyZo), LoginCheck::Existing); // Zoë
    EXPECT_EQ(learnername::checkLogin("Zo\xc3\xa9", onlyZo), LoginCheck::Existing); // Zoé
    EXPECT_EQ(learnername::checkLogin("ZO!", onlyZo), LoginCheck::Existing);
    EXPECT_EQ(learnername::checkLogin("Zoe", onlyZo), LoginCheck::Valid);
}

} // namespace
