/*
 * Tests the two ways older exports are read. Typed lookups on a parsed JSON document give the
 * caller's default for an absent or null value, and a packed binary form is read through nodes
 * that need their loader to resolve names, values and children. Binary files are made from JSON
 * text, then parsed and walked, or first damaged at known byte offsets so that parsing must fail.
 * A loader has to parse before its root is asked for, and it must outlive the nodes taken from it.
 */
#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/JsonValueHelper.h"

#include "tools/editor_files/EditorFileWriter.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstring>
#include <string>
#include <vector>

namespace editor {
namespace {

// The awkward members are deliberate inputs for the lookups: f has no fraction, "one" is a number
// that could pass for a boolean, and the array holds a null between two usable elements.
const char* kDocument = R"({"i": 7, "n": null, "f": 3, "d": 2.5, "t": true, "one": 1, "s": "text",
                            "a": [1.5, null, "x"], "o": {"k": 1}})";

TEST(JsonValueHelperTest, TypedReadsFallBackToTheirDefaults) {
    rapidjson::Document doc;
    doc.Parse(kDocument);
    ASSERT_FALSE(doc.HasParseError());
    JsonValueHelper& h = *JsonValueHelper::getInstance();
    // A default-constructed rapidjson value is null, which serves as a parent that is not an
    // object.
    const rapidjson::Value nullValue;

    // For a member that is present, the default differs from the stored value, so the result shows
    // where it came from: 7 is read, -1 is the fallback.
    EXPECT_EQ(h.getIntValue(doc, "i", -1), 7);
    EXPECT_EQ(h.getIntValue(doc, "n", -1), -1);       // member holding null
    EXPECT_EQ(h.getIntValue(doc, "missing", -1), -1);
    EXPECT_EQ(h.getIntValue(doc, "s", -1), -1);       // wrong type
    EXPECT_EQ(h.getIntValue(nullValue, "i", -1), -1); // not an object
    // The text holds the integer 3, and the float read accepts it as well as the 2.5 below.
    EXPECT_FLOAT_EQ(h.getFloatValue(doc, "f", 0), 3.0f);
    EXPECT_FLOAT_EQ(h.getFloatValue(doc, "d", 0), 2.5f);
    EXPECT_TRUE(h.getBoolValue(doc, "t", false));
    // A present value of the wrong type gives false here and not the default of true, unlike the
    // integer read of "s" above. The null member on the next line does fall back.
    EXPECT_FALSE(h.getBoolValue(doc, "one", true)); // the number 1 is not true
    EXPECT_TRUE(h.getBoolValue(doc, "n", true));
    EXPECT_STREQ(h.getStringValue(doc, "s", "def"), "text");
    EXPECT_STREQ(h.getStringValue(doc, "missing", "def"), "def");
    EXPECT_EQ(h.getArrayCount(doc, "a", -1), 3);
    EXPECT_EQ(h.getArrayCount(doc, "n", -1), -1);
    EXPECT_FLOAT_EQ(h.getFloatValueFromArray(doc, "a", 0, -1), 1.5f);
    EXPECT_FLOAT_EQ(h.getFloatValueFromArray(doc, "a", 1, -1), -1.0f); // null element
    EXPECT_STREQ(h.getStringValueFromArray(doc, "a", 2, "def"), "x");
    EXPECT_STREQ(h.getStringValueFromArray(doc, "a", 9, "def"), "def"); // past the end
    // Reading past the end gives a null value and no failure, so the result can be passed straight
    // to another lookup.
    EXPECT_TRUE(h.getArrayItem(h.getMember(doc, "a"), 7).IsNull());
    // The object does hold k as 1, but it is asked for as an array. The inner lookup therefore
    // yields nothing usable and the outer one returns -1.
    EXPECT_EQ(h.getIntValue(h.getDictionaryFromArray(doc, "o", 0), "k", -1), -1); // not an array
    // hasMember looks at the name alone, so n passes although it holds null; isValid below looks
    // at the value and refuses it.
    EXPECT_TRUE(h.hasMember(doc, "n"));
    EXPECT_FALSE(h.hasMember(doc, "missing"));
    EXPECT_FALSE(h.isValid(h.getMember(doc, "n")));
    EXPECT_TRUE(h.hasArrayItem(h.getMember(doc, "a"), 2));
    EXPECT_FALSE(h.hasArrayItem(h.getMember(doc, "a"), 3));
    // Three elements make 0 to 2 the valid indexes, so 3 and -1 are the nearest misses on either
    // side.
    EXPECT_FALSE(h.hasArrayItem(h.getMember(doc, "a"), -1));
}

// A loaded tree as (depth, type, name, value) lines, for comparing whole trees.
void describe(BinaryJsonLoader* loader, const BinaryJsonNode* node, int depth, std::string* out) {
    int type = node->getType(loader);
    *out += std::to_string(depth) + " " + std::to_string(type) + " " + node->getName(loader) + "=" +
            node->getValue(loader) + "\n";
    // In the trees compared here, 3 is an object and 4 an array. The other types are leaves,
    // complete once their own line is written.
    if (type == 3 || type == 4) {
        const BinaryJsonNode* children = node->getChildren(loader);
        // A null child pointer ends the loop before its first step. Children lie side by side in
        // memory, so child i is reached by pointer addition.
        for (int i = 0; children && i < node->getChildCount(); ++i) {
            describe(loader, children + i, depth + 1, out);
        }
    }
}

TEST(BinaryJsonLoaderTest, StoredAndCompressedFilesReadTheSameTree) {
    const std::string json =
        R"({"name": "panel", "flag": false, "on": true, "none": null, "nulltext": "null", "width": 12.5,
            "list": [1, "two", {"deep": "yes"}], "child": {"x": 3}})";
    // Type 0 is null, 1 false, 2 true, 5 text and 6 a number. Array elements have an empty name,
    // and a named container repeats its name as its value, as in list=list. The text "null" keeps
    // type 5 but loses its value, which sets it apart from a real null.
    const std::string expected = "0 3 =\n"
                                 "1 5 name=panel\n"
                                 "1 1 flag=0\n"
                                 "1 2 on=1\n"
                                 "1 0 none=null\n"
                                 "1 5 nulltext=\n"
                                 "1 6 width=12.5\n"
                                 "1 4 list=list\n"
                                 "2 6 =1\n"
                                 "2 5 =two\n"
                                 "2 3 =\n"
                                 "3 5 deep=yes\n"
                                 "1 3 child=child\n"
                                 "2 6 x=3\n";
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "stored");
        std::vector<uint8_t> file = editor_files::binaryJsonFromText(json, compress);
        ASSERT_FALSE(file.empty());
        // Each form needs a new loader, because one that already holds data keeps it when asked to
        // parse again.
        BinaryJsonLoader loader;
        ASSERT_TRUE(loader.parseBinary(reinterpret_cast<const char*>(file.data()), file.size()));
        std::string tree;
        describe(&loader, loader.getRootNode(), 0, &tree);
        EXPECT_EQ(tree, expected);
        // The cleared "null" text stays cleared.
        std::string again;
        describe(&loader, loader.getRootNode(), 0, &again);
        EXPECT_EQ(again, expected);
    }
}

TEST(BinaryJsonLoaderTest, BooleanTypeFollowsTheValueText) {
    std::vector<uint8_t> file = editor_files::binaryJsonFromText(R"({"b": true, "c": false})", false);
    // Both keys carry a boolean letter; the text decides: "0" false, else true.
    BinaryJsonLoader loader;
    ASSERT_TRUE(loader.parseBinary(reinterpret_cast<const char*>(file.data()), file.size()));
    // Children keep the order of the JSON text, so index 0 is b and index 1 is c.
    const BinaryJsonNode* children = loader.getRootNode()->getChildren(&loader);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children[0].getType(&loader), 2);
    EXPECT_EQ(children[1].getType(&loader), 1);
}

// Copies the bytes instead of casting the pointer, since the offset need not be aligned for a
// uint32_t.
uint32_t read32(const std::vector<uint8_t>& f, size_t at) {
    uint32_t v;
    std::memcpy(&v, &f[at], 4);
    return v;
}
// Uses the same byte order as read32, so reading a value, adding to it and writing it back changes
// it by exactly that amount.
void write32(std::vector<uint8_t>* f, size_t at, uint32_t v) {
    std::memcpy(&(*f)[at], &v, 4);
}

TEST(BinaryJsonLoaderTest, DamagedFilesAreRefusedCleanly) {
    const std::string json = R"({"a": "text", "b": [1, 2, {"c": true}]})";
    const std::vector<uint8_t> stored = editor_files::binaryJsonFromText(json, false);
    const std::vector<uint8_t> compressed = editor_files::binaryJsonFromText(json, true);
    ASSERT_FALSE(stored.empty());
    // The header words used here are the data size at 64, the compressed size at 68, and the
    // offsets of the key table, node area and string pool at 76, 80 and 84. Those offsets count
    // from byte 88, where the data begins.
    const uint32_t nodes = read32(stored, 80);
    // The root is the first node of its area. Nodes take 16 bytes each, so root + 16 is the member
    // "a" and root + 32 is the member "b".
    const size_t root = 88 + nodes;
    struct Case {
        const char* what;
        // Picks the good file to damage. Cases that edit nodes, keys or strings use the stored
        // form, where those bytes can be changed in place.
        bool compressedFile;
        std::function<void(std::vector<uint8_t>*)> damage;
    };
    // Inside a node the cases change the type index at byte 0, the child count at 4, the value
    // offset at 8 and the children offset at 12.
    const std::vector<Case> cases = {
        {"shorter than the header", false, [](std::vector<uint8_t>* f) { f->resize(80); }},
        {"data size beyond the file", false, [](std::vector<uint8_t>* f) { write32(f, 64, read32(*f, 64) + 1); }},
        {"data size zero", false, [](std::vector<uint8_t>* f) { write32(f, 64, 0); }},
        {"data size past the cap", true, [](std::vector<uint8_t>* f) { write32(f, 64, 0x7fffffff); }},
        {"compressed size beyond the file", true,
         [](std::vector<uint8_t>* f) { write32(f, 68, read32(*f, 68) + 10); }},
        {"corrupt zlib stream", true, [](std::vector<uint8_t>* f) { (*f)[90] ^= 0xff; }},
        {"inflates short of its size", true, [](std::vector<uint8_t>* f) { write32(f, 64, read32(*f, 64) + 8); }},
        {"node area outside the block", false, [](std::vector<uint8_t>* f) { write32(f, 80, 1u << 20); }},
        {"misaligned node area", false, [](std::vector<uint8_t>* f) { write32(f, 80, read32(*f, 80) + 2); }},
        {"string pool outside the block", false, [](std::vector<uint8_t>* f) { write32(f, 84, 1u << 20); }},
        {"object type index outside", false,
         [root](std::vector<uint8_t>* f) { int16_t t = 30000; std::memcpy(&(*f)[root], &t, 2); }},
        {"child count past the block", false, [root](std::vector<uint8_t>* f) { (*f)[root + 4] = 250; }},
        {"children offset outside", false, [root](std::vector<uint8_t>* f) { write32(f, root + 12, 1u << 24); }},
        {"children loop back to the root", false, [root](std::vector<uint8_t>* f) {
             // The array member "b" points its children at the root again.
             write32(f, root + 16 * 2 + 12, 0);
         }},
        {"value text outside the pool", false, [root](std::vector<uint8_t>* f) { write32(f, root + 16 + 8, 1u << 20); }},
        {"key table offset outside", false, [](std::vector<uint8_t>* f) { write32(f, 88 + 8, 1u << 20); }},
        {"pool without a terminator", false, [](std::vector<uint8_t>* f) {
             // Every byte of the pool made non-zero.
             uint32_t pool = read32(*f, 84);
             // With no zero byte left, reading a text up to its terminator would run out of the
             // block, so the pool has to be refused while parsing.
             for (size_t i = 88 + pool; i < f->size(); ++i) (*f)[i] = 'z';
         }},
        {"bad type letter", false, [](std::vector<uint8_t>* f) {
             uint32_t keys = read32(*f, 76);
             (*f)[88 + keys] = 'Z';
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Damage is done to a copy, so the good files stay intact for the cases that follow.
        std::vector<uint8_t> file = c.compressedFile ? compressed : stored;
        c.damage(&file);
        BinaryJsonLoader loader;
        EXPECT_FALSE(loader.parseBinary(reinterpret_cast<const char*>(file.data()), file.size()));
        // A refused file leaves no partly read tree behind: there is no root to walk.
        EXPECT_EQ(loader.getRootNode(), nullptr);
    }
}

TEST(BinaryJsonLoaderTest, AccessorsRefuseNodesOutsideTheBlock) {
    std::vector<uint8_t> file = editor_files::binaryJsonFromText(R"({"a": 1})", false);
    BinaryJsonLoader loader;
    ASSERT_TRUE(loader.parseBinary(reinterpret_cast<const char*>(file.data()), file.size()));
    // This node lives on the stack, outside the loader's block, so each accessor must give its
    // neutral answer of -1, an empty string or null and follow no offset.
    BinaryJsonNode stray{};
    EXPECT_EQ(stray.getType(&loader), -1);
    EXPECT_STREQ(stray.getName(&loader), "");
    EXPECT_STREQ(stray.getValue(&loader), "");
    EXPECT_EQ(stray.getChildren(&loader), nullptr);
    // A leaf has no children to walk into.
    const BinaryJsonNode* member = loader.getRootNode()->getChildren(&loader);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->getChildren(&loader), nullptr);
    // A second parse keeps the data held.
    EXPECT_TRUE(loader.parseBinary(nullptr, 0));
}

} // namespace
} // namespace editor
