/*
 * Checks the reading of JSON files by name and the conversion of their members to strings. Files
 * come from a scratch resource folder, and the text read is parsed separately before members are
 * looked up.
 */
#include "game/base/ZorvantaJson.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/__String.h"
#include "engine/platform/FileUtils.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

// Points the resource root at the scratch tree for one test and resets it afterwards.
class ZorvantaJsonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Dropped before the root changes, so the next instance starts without state from an
        // earlier test.
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath(tree.resources());
    }

    void TearDown() override {
        endFrame();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath("");
    }

    static void endFrame() { engine::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The parser takes a pointer range, so an empty text is simply an empty range.
    static json::value read(const std::string& text) { return json::parse(text.data(), text.data() + text.size()); }

    testsupport::ScratchTree tree;
};

TEST_F(ZorvantaJsonTest, ReadsTheNamedFileWithItsExtension) {
    const std::string text = "{\"d\": 1.25}";
    // The name passed to the reader has no extension; the reader adds .json and looks below the
    // resource root.
    tree.writeFile("res/Assets/audio/sounds/duration.json", text);
    EXPECT_EQ(ZorvantaJson::getInstance()->readJsonFile("Assets/audio/sounds/duration"), text);
}

TEST_F(ZorvantaJsonTest, MissingFileGivesEmptyTextWhoseMembersReadAsNull) {
    const std::string text = ZorvantaJson::getInstance()->readJsonFile("Assets/missing");
    EXPECT_EQ(text, "");
    EXPECT_STREQ(ZorvantaJson::getString(read(text), "d")->getCString(), "null");
}

// A missing member and a null one both read as "null", while an empty string stays empty. Numbers
// and booleans give their JSON text, and escaped quotes are resolved.
TEST_F(ZorvantaJsonTest, GetStringGivesTheTextOfScalarMembers) {
    const json::value v = read(R"({"d": 1.25, "f": false, "n": null, "s": "a \"b\"", "e": ""})");
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"d", "1.25"}, {"f", "false"}, {"n", "null"}, {"s", "a \"b\""}, {"e", ""}, {"missing", "null"},
    };
    for (const auto& c : cases) {
        engine::__String* text = ZorvantaJson::getString(v, c.key);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text->getCString(), c.text) << c.key;
    }
    // Asking a root that is no object for a member gives "null" and does not throw.
    EXPECT_STREQ(ZorvantaJson::getString(read("[1]"), "d")->getCString(), "null");
    EXPECT_STREQ(ZorvantaJson::getString(read("\"d\""), "d")->getCString(), "null");
}

// Unlike scalars, objects and arrays have no text form here, so callers must expect an exception
// for them.
TEST_F(ZorvantaJsonTest, GetStringOfAnObjectOrArrayMemberThrows) {
    const json::value v = read(R"({"o": {"x": 1}, "a": [1]})");
    EXPECT_THROW(ZorvantaJson::getString(v, "o"), json::invalid_type_cast);
    EXPECT_THROW(ZorvantaJson::getString(v, "a"), json::invalid_type_cast);
}

TEST_F(ZorvantaJsonTest, OneInstancePerFrame) {
    ZorvantaJson* first = ZorvantaJson::getInstance();
    ASSERT_NE(first, nullptr);
    // Copied now, because the object is gone after endFrame() and its address could be used again.
    const unsigned int firstId = first->_ID;
    EXPECT_EQ(ZorvantaJson::getInstance(), first);
    endFrame();
    // Object ids are never reused, so a new id means a new instance.
    ZorvantaJson* next = ZorvantaJson::getInstance();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->_ID, firstId);
    EXPECT_EQ(ZorvantaJson::getInstance(), next);
}

} // namespace
