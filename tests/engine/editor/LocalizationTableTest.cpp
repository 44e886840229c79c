/*
 * Tests the table of translated texts that the editor's readers look their strings up in. Each
 * test writes a binary table from key and text pairs, loads it from a file or straight from bytes,
 * and then checks the size and the texts. All tests work on one shared manager, so the fixture
 * empties it before and after each test. A key without an entry is returned as its own text, which
 * is how the tests recognise a missing entry.
 */
#include "engine/editor/LocalizationManager.h"

#include "tests/engine/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

using namespace testing_editor;
using editor_files::LocalizationEntry;
using editor_files::writeLocalizationTable;

class LocalizationTableTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // Loading zero bytes empties the manager. It is a singleton, so entries loaded by an
        // earlier test would otherwise still be found here.
        table()->loadTableFromBytes(nullptr, 0);
    }
    void TearDown() override {
        table()->loadTableFromBytes(nullptr, 0);
        EditorFixture::TearDown();
    }
    static BinLocalizationManager* table() { return BinLocalizationManager::getInstance(); }
    // Writes the table below res/ but returns the bare name, because loadTable takes names
    // relative to the resource folder. The string is built from a byte range, so zero bytes in the
    // table are kept.
    std::string write(const std::string& name, const std::vector<LocalizationEntry>& entries) {
        const std::vector<uint8_t> bytes = writeLocalizationTable(entries);
        tree.writeFile("res/" + name, std::string(bytes.begin(), bytes.end()));
        return name;
    }
};

TEST_F(LocalizationTableTest, TheReadersUseTheTableFromTheFirstCall) {
    ILocalizationManager* manager = LocalizationSelector::getCurrentManager();
    EXPECT_EQ(manager, table());
    EXPECT_EQ(LocalizationSelector::getCurrentManager(), manager);
    // Before any load every key is its own text.
    EXPECT_EQ(manager->getText("title"), "title");
    EXPECT_EQ(manager->getText(""), "");
}

TEST_F(LocalizationTableTest, EntriesLoadInOrderAndEmptyKeysAreSkipped) {
    ASSERT_TRUE(table()->loadTable(write("a.elt", {{std::string("a"), std::string("x")},
                                                   {std::string(""), std::string("y")},
                                                   {std::string("a"), std::string("z")}})));
    // Three entries leave one: the empty key is dropped and the second "a" overwrites the first,
    // so the text is "z".
    EXPECT_EQ(table()->size(), 1u);
    EXPECT_EQ(table()->getText("a"), "z");
    // The empty result is the key itself coming back. Had the second entry been stored, this would
    // be "y".
    EXPECT_EQ(table()->getText(""), "");
    EXPECT_EQ(table()->getText("y"), "y");
}

TEST_F(LocalizationTableTest, ASecondLoadStartsFromNothing) {
    ASSERT_TRUE(table()->loadTable(write("one.elt", {{std::string("a"), std::string("1")}})));
    ASSERT_TRUE(table()->loadTable(write("two.elt", {{std::string("b"), std::string("2")}})));
    // The key from the first file is gone and reads as itself, so a load replaces the table and
    // does not merge into it.
    EXPECT_EQ(table()->getText("a"), "a");
    EXPECT_EQ(table()->getText("b"), "2");
    // A failed load leaves no texts at all.
    EXPECT_FALSE(table()->loadTable("missing.elt"));
    EXPECT_EQ(table()->size(), 0u);
    EXPECT_EQ(table()->getText("b"), "b");
}

TEST_F(LocalizationTableTest, DamagedOrIncompleteFilesAreReadSafely) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
        size_t size;
    };
    std::vector<uint8_t> damaged = writeLocalizationTable({{std::string("k"), std::string("v")}});
    damaged[0] = 0xff; // the root offset now points outside the file
    // An entry needs both a key and a text to count, so of the three incomplete or whole entries
    // only "ok" stays and the size is 1. The NUL case passes explicit lengths of 3 to carry bytes
    // past the NUL, and they are cut off on loading.
    const std::vector<Case> cases = {
        {"no entries", writeLocalizationTable({}), false, 0},
        {"a root offset outside the file", damaged, false, 0},
        {"a few stray bytes", {1, 2, 3}, false, 0},
        {"entries without a key or a text",
         writeLocalizationTable({{std::nullopt, std::string("t")},
                                 {std::string("k"), std::nullopt},
                                 {std::string("ok"), std::string("fine")}}),
         true, 1},
        {"strings end at their first NUL",
         writeLocalizationTable({{std::string("k\0x", 3), std::string("v\0w", 3)}}), true, 1},
    };
    // The table is not emptied between cases, so the expected sizes also show that a failed load
    // drops what was there. The NUL case has to stay last, because the check after the loop reads
    // its entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(table()->loadTableFromBytes(c.bytes.data(), c.bytes.size()), c.loads);
        EXPECT_EQ(table()->size(), c.size);
    }
    EXPECT_EQ(table()->getText("k"), "v");
}

} // namespace
} // namespace editor
