// The keyword tables, the value functions every translator reads with, and
// which translator the translate manager hands each nested object to.

#include "engine/scripted-particles/PSScriptTokens.h"
#include "engine/scripted-particles/PSScriptTranslator.h"
#include "engine/scripted-particles/PSTranslateManager.h"
#include "tests/engine/scripted-particles/ScriptTestFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <memory>
#include <vector>

namespace engine {
namespace {

using T = PSScriptTranslator;

TEST(ScriptKeywordTest, TheTablesHoldTheirWordsAtTheirIndexes) {
    struct Case {
        size_t index;
        const char* word;
    };
    // Pins words to positions, so inserting or removing a word in the middle of the table shows up
    // here. Indexes 423 and 999 must read as an empty word instead of failing.
    const Case cases[] = {
        {0, "group_mask"},
        {15, "velocity"},
        {46, "system"},
        {59, "technique"},
        {96, "emission_rate"},
        {137, "dyn_random"},
        {152, "billboard_type"},
        {244, "none"},
        {253, "set"},
        {379, "Box"},
        {380, "Sphere"},
        {381, "Capsule"},
        {422, "scene_node_position"},
        {423, ""},
        {999, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PSScriptTokens[c.index], c.word) << c.index;
    }
    // Some words stand in the table twice, so a word alone does not determine its index and these
    // pairs must stay equal.
    EXPECT_EQ(PSScriptTokens[40], PSScriptTokens[245]);
    EXPECT_EQ(PSScriptTokens[101], PSScriptTokens[322]);
    EXPECT_EQ(PSScriptTokens[102], PSScriptTokens[323]);

    std::vector<size_t> capitals;
    for (size_t i = 0; i < kPSScriptTokenCount; ++i) {
        for (char c : PSScriptTokens[i]) {
            // The cast is needed because isupper is undefined for a negative char. The break
            // records an index once, however many capitals its word has.
            if (std::isupper(static_cast<unsigned char>(c))) {
                capitals.push_back(i);
                break;
            }
        }
    }
    // These three, Box, Sphere and Capsule, are the only words with a capital. A capital slipping
    // into any other keyword changes the list and fails the test.
    EXPECT_EQ(capitals, (std::vector<size_t>{379, 380, 381}));

    EXPECT_EQ(PSMaterialTokens[0], "technique");
    EXPECT_EQ(PSMaterialTokens[12], "tex_address_mode");
    EXPECT_EQ(PSMaterialTokens[26], "mirror");
}

class ValueFunctionTest : public ::testing::Test {
protected:
    // Builds a parentless property holding one atom per string, as if the words had followed its
    // name in a script. The tests pass raw pointers into it, so the returned owner has to outlive
    // every use of its values.
    static std::unique_ptr<PSPropertyAbstractNode> property(const std::vector<std::string>& values) {
        auto node = std::make_unique<PSPropertyAbstractNode>(nullptr);
        node->name = "p";
        for (const std::string& value : values) {
            auto* atom = new PSAtomAbstractNode(node.get());
            atom->value = value;
            node->values.push_back(atom);
        }
        return node;
    }
};

TEST_F(ValueFunctionTest, ScalarsReadAsCScanningDoes) {
    // Reading takes the leading number and ignores what follows, so "1.5abc" gives 1.5, and
    // leading spaces are skipped, so "  7" gives 7. A word with no number at the front is refused.
    auto p = property({"1.5abc", "abc", "-1", "true", "yes", "  7"});
    float f = 0.0f;
    EXPECT_TRUE(T::getFloat(p->values[0], &f));
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_FALSE(T::getFloat(p->values[1], &f));
    EXPECT_TRUE(T::getFloat(p->values[5], &f));
    EXPECT_FLOAT_EQ(f, 7.0f);

    unsigned int u = 0;
    EXPECT_TRUE(T::getUInt(p->values[2], &u));
    EXPECT_EQ(u, UINT_MAX) << "minus one wraps as the C conversion does";
    int i = 0;
    EXPECT_TRUE(T::getInt(p->values[2], &i));
    EXPECT_EQ(i, -1);

    bool b = false;
    EXPECT_TRUE(T::getBoolean(p->values[3], &b));
    EXPECT_TRUE(b);
    // Set to true first, so that the false expected below must have been written by the call and
    // cannot be left over from before.
    b = true;
    EXPECT_TRUE(T::getBoolean(p->values[4], &b));
    EXPECT_FALSE(b) << "every word but true is false";
    EXPECT_FALSE(T::getBoolean(p.get(), &b)) << "a property is no atom";
    std::string s;
    EXPECT_FALSE(T::getString(p.get(), &s));
    EXPECT_TRUE(T::getString(p->values[1], &s));
    EXPECT_EQ(s, "abc");
}

TEST_F(ValueFunctionTest, VectorsNeedTheirComponentsOrTheirMaximum) {
    struct Case {
        std::vector<std::string> values;
        int maxEntries;
        bool ok;
        Vec3 result;
    };
    // The vector starts as 9, 9, 9, so a 9 in the result marks a component never written. A failed
    // read keeps what it had stored: "1 2" with a maximum of 3 fails but leaves 1, 2, 9, and "1 a
    // 3" stops at the bad word and leaves 1, 9, 9. With a maximum of 4 the fourth value must be a
    // number too, although the vector has no place for it. Reaching the maximum is success, even
    // with a single value.
    const Case cases[] = {
        {{"1", "2"}, 3, false, {1, 2, 9}},
        {{"1", "2", "3", "4"}, 3, true, {1, 2, 3}},
        {{"1", "a", "3"}, 3, false, {1, 9, 9}},
        {{"1", "2", "3", "x"}, 4, false, {1, 2, 3}},
        {{"5"}, 1, true, {5, 9, 9}},
    };
    for (const Case& c : cases) {
        auto p = property(c.values);
        Vec3 v(9, 9, 9);
        EXPECT_EQ(T::getVector3(p->values.begin(), p->values.end(), &v, c.maxEntries), c.ok)
            << c.values.size();
        EXPECT_EQ(v, c.result);
    }
    auto p = property({"1", "2", "3", "4"});
    Quaternion q;
    EXPECT_TRUE(T::getQuaternion(p->values.begin(), p->values.end(), &q, 4));
    // The values 1 2 3 4 go to w, x, y, z in that order.
    EXPECT_EQ(q.w, 1.0f) << "w comes first";
    EXPECT_EQ(q.x, 2.0f);
    EXPECT_EQ(q.z, 4.0f);
    Vec2 v2;
    // All four values are read because the maximum is 4, but only the first two are kept.
    EXPECT_TRUE(T::getVector2(p->values.begin(), p->values.end(), &v2, 4));
    EXPECT_EQ(v2, Vec2(1, 2));
}

TEST_F(ValueFunctionTest, ValidationChecksCountsAndForms) {
    struct Case {
        std::vector<std::string> values;
        PSValueType type;
        bool ok;
    };
    // Validation is looser than the type names suggest. BOOL takes any single word, in line with
    // getBoolean reading all but "true" as false, and UINT takes "-1". COLOUR checks only that
    // there are three or four values, not that they are numbers. The vector and quaternion rows
    // need their exact count.
    const Case cases[] = {
        {{}, PSValueType::STRING, false},
        {{"1"}, PSValueType::REAL, true},
        {{"1", "2"}, PSValueType::REAL, false},
        {{"x"}, PSValueType::REAL, false},
        {{"x"}, PSValueType::BOOL, true},
        {{"-1"}, PSValueType::UINT, true},
        {{"a b"}, PSValueType::STRING, true},
        {{"1", "2"}, PSValueType::VECTOR2, true},
        {{"1", "2", "3"}, PSValueType::VECTOR2, false},
        {{"1", "2"}, PSValueType::VECTOR3, false},
        {{"1", "2", "3"}, PSValueType::VECTOR3, true},
        {{"1", "2", "3", "4"}, PSValueType::VECTOR4, true},
        {{"a", "b"}, PSValueType::COLOUR, false},
        {{"a", "b", "c"}, PSValueType::COLOUR, true},
        {{"a", "b", "c", "d"}, PSValueType::COLOUR, true},
        {{"1", "2", "3", "4", "5"}, PSValueType::COLOUR, false},
        {{"1", "0", "0", "0"}, PSValueType::QUATERNION, true},
        {{"1", "0", "0"}, PSValueType::QUATERNION, false},
    };
    for (const Case& c : cases) {
        auto p = property(c.values);
        EXPECT_EQ(T::passValidateProperty(nullptr, p.get(), "p", c.type), c.ok)
            << static_cast<int>(c.type) << " with " << c.values.size() << " values";
    }
    // The plain count must match exactly, while the range includes its ends: two values pass for 2
    // to 3 and fail for 3 to 4.
    auto p = property({"1", "2"});
    EXPECT_TRUE(T::passValidatePropertyHasValues(nullptr, p.get(), "p"));
    EXPECT_TRUE(T::passValidatePropertyNumberOfValues(nullptr, p.get(), "p", 2));
    EXPECT_FALSE(T::passValidatePropertyNumberOfValues(nullptr, p.get(), "p", 1));
    EXPECT_TRUE(T::passValidatePropertyNumberOfValuesRange(nullptr, p.get(), "p", 2, 3));
    EXPECT_FALSE(T::passValidatePropertyNumberOfValuesRange(nullptr, p.get(), "p", 3, 4));
}

TEST_F(ValueFunctionTest, ReadersRefuseNegativeCountsAndVectorsShortOfThreeNumbers) {
    struct UIntCase {
        std::vector<std::string> values;
        bool ok;
        unsigned int result;
    };
    // The variable holds 99 before each read, so 99 in a refused row shows that nothing was
    // written. Unlike getUInt, which wraps "-1" to UINT_MAX, readUInt refuses any minus sign, even
    // in "-0". The largest value accepted is 4294967295; one more is refused rather than wrapped.
    // Trailing letters are still ignored, and a second value is refused.
    const UIntCase counts[] = {
        {{"5"}, true, 5},
        {{"+7"}, true, 7},
        {{"7abc"}, true, 7},
        {{"4294967295"}, true, UINT_MAX},
        {{"-1"}, false, 99},
        {{"-0"}, false, 99},
        {{"4294967296"}, false, 99},
        {{"99999999999999999999999"}, false, 99},
        {{"abc"}, false, 99},
        {{"1", "2"}, false, 99},
    };
    for (const UIntCase& c : counts) {
        auto p = property(c.values);
        unsigned int value = 99;
        EXPECT_EQ(T::readUInt(nullptr, p.get(), &value), c.ok) << c.values[0];
        EXPECT_EQ(value, c.result) << c.values[0];
    }

    struct VectorCase {
        std::vector<std::string> values;
        bool ok;
        Vec3 result;
    };
    // In contrast to getVector3, a refused read leaves the vector as it was, and exactly three
    // numbers are required: "1 x 3" leaves 9, 9, 9 here, where the other function would have
    // stored the 1.
    const VectorCase vectors[] = {
        {{"1", "2", "3"}, true, {1, 2, 3}},  {{"1", "2"}, false, {9, 9, 9}},
        {{"1"}, false, {9, 9, 9}},           {{"1", "2", "3", "4"}, false, {9, 9, 9}},
        {{"1", "x", "3"}, false, {9, 9, 9}},
    };
    for (const VectorCase& c : vectors) {
        auto p = property(c.values);
        Vec3 value(9, 9, 9);
        EXPECT_EQ(T::readVector3(nullptr, p.get(), &value), c.ok) << c.values.size() << " values";
        EXPECT_EQ(value, c.result) << c.values.size() << " values";
    }
}

// Finds the object of the class word below node, depth first.
PSAbstractNode* find(PSAbstractNode* node, const std::string& cls) {
    // Anything but an object ends the descent, so properties and atoms are never cast to the
    // object type below.
    if (node->type != PSAbstractNodeType::OBJECT) {
        return nullptr;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    // The starting node is tested before its children. The material row depends on this, as the
    // object it looks for is the top one. Where a class occurs more than once, the first in script
    // order wins.
    if (object->cls == cls) {
        return object;
    }
    for (PSAbstractNode* child : object->children) {
        if (PSAbstractNode* found = find(child, cls)) {
            return found;
        }
    }
    return nullptr;
}

TEST(TranslateManagerTest, NestedObjectsFindTheirTranslatorByClassAndParent) {
    pstest::ScriptFolder folder;
    struct Case {
        const char* script;
        const char* cls;
        bool hasTranslator;
    };
    // The same class word appears under different parents, since the parent decides. A technique
    // has a translator inside a system or an alias but not inside an effect; an emitter needs a
    // technique around it and gets none directly in a system; a handler is accepted in an observer
    // or an alias but not directly in a technique. An alias inside a system has none.
    const Case cases[] = {
        {"system s {\n technique t {\n }\n}", "technique", true},
        {"effect s {\n technique t {\n }\n}", "technique", false},
        {"alias a {\n technique t {\n }\n}", "technique", true},
        {"system s {\n alias a {\n }\n}", "alias", false},
        {"system s {\n technique t {\n emitter Point {\n }\n }\n}", "emitter", true},
        {"system s {\n technique t {\n renderer Billboard {\n }\n }\n}", "renderer", true},
        {"system s {\n technique t {\n affector Gravity {\n }\n }\n}", "affector", true},
        {"system s {\n emitter Point {\n }\n}", "emitter", false},
        {"system s {\n technique t {\n handler DoStop {\n }\n }\n}", "handler", false},
        {"system s {\n technique t {\n observer OnTime {\n handler DoStop {\n }\n }\n }\n}", "handler", true},
        {"system s {\n technique t {\n alias a {\n handler DoStop {\n }\n }\n }\n}", "handler", true},
        {"material m {\n}", "material", true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new file name for each row keeps the compiler's cache by path from returning the tree
        // of an earlier row.
        const PSAbstractNodeList* nodes = folder.compile("d" + std::to_string(index++) + ".pss", c.script);
        ASSERT_NE(nodes, nullptr);
        PSAbstractNode* node = find(nodes->at(0), c.cls);
        // Stops the test if the object is missing, so that a null node is never passed on as
        // though it were a case without a translator.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(PSTranslateManager::getInstance()->getTranslator(node) != nullptr, c.hasTranslator);
    }
    const PSAbstractNodeList* nodes = folder.compile("top.pss", "system s {\n rate 5\n}");
    auto* object = static_cast<PSObjectAbstractNode*>(nodes->at(0));
    EXPECT_TRUE(PSTranslateManager::getInstance()->getTranslator(object)->isParticleSystemTranslator());
    // The first child is the property "rate 5". Asking for its translator must give null, so a
    // caller can pass any child of an object without first sorting out its kind.
    EXPECT_EQ(PSTranslateManager::getInstance()->getTranslator(object->children[0]), nullptr)
        << "a property has no translator";
}

} // namespace
} // namespace engine
