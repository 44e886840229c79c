/*
 * Exercises reading and writing of XML property lists, through FileUtils for files and raw data
 * and through PropertyList for text in memory. The fixture gives each test a scratch folder and a
 * fresh FileUtils singleton rooted in it. Round trips compare kind as well as content, because
 * kinds merge on the way: byte and unsigned return as INTEGER, float as DOUBLE. Bad input gives an
 * empty container from FileUtils, or false and a NONE value from readXml. Nested values and
 * hand-built texts probe the depth limit from both sides.
 */
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace engine {

// Builds the kinds that no public constructor makes.
class ValueTestAccess {
public:
    static Value byte(unsigned char b) {
        Value v;
        // reset() selects the kind and has to come before the field is written, here and in the
        // two functions below.
        v.reset(Value::Type::BYTE);
        v._field.byteVal = b;
        return v;
    }
    static Value unsignedInt(unsigned int u) {
        Value v;
        v.reset(Value::Type::UNSIGNED);
        v._field.unsignedVal = u;
        return v;
    }
    static Value intKeyMap() {
        Value v;
        // This must also provide the map itself, because the next line already writes through the
        // pointer.
        v.reset(Value::Type::INT_KEY_MAP);
        (*v._field.intKeyMapVal)[1] = Value(1);
        return v;
    }
};

} // namespace engine

using namespace engine;
using testsupport::ScratchTree;
using Type = Value::Type;

namespace {

class PropertyListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The singleton is dropped before the root path changes, so the instance fetched
        // afterwards starts out with the scratch folder and without search paths from an earlier
        // test.
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath(tree.resources());
        files = FileUtils::getInstance();
    }
    void TearDown() override {
        // Keeps later tests from seeing the scratch folder. The files pointer is dead from here
        // on.
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath("");
    }

    // Wraps the body in an XML header and a <plist> element, so the body has to be one complete
    // root element. Anything but a readable dictionary comes back as an empty map.
    ValueMap mapFromXml(const std::string& body) {
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
        return files->getValueMapFromData(xml.data(), static_cast<int>(xml.size()));
    }

    ScratchTree tree;
    FileUtils* files = nullptr;
};

} // namespace

TEST_F(PropertyListTest, ReadsEachElementKind) {
    const ValueMap map =
        mapFromXml("<dict>"
                   "<key>int</key><integer>5</integer>"
                   "<key>negative</key><integer> -12 </integer>"
                   "<key>wide</key><integer>4294967297</integer>"
                   "<key>justAbove</key><integer>2147483648</integer>"
                   "<key>real</key><real>5</real>"
                   "<key>exp</key><real>-1.5e3</real>"
                   "<key>yes</key><true/>"
                   "<key>no</key><false/>"
                   "<key>text</key><string> a &amp; b<![CDATA[<raw>]]>c </string>"
                   "<key>empty</key><string/>"
                   "<key>date</key><date>2020-01-01T00:00:00Z</date>"
                   "<key>data</key><data>AQID</data>"
                   "<key>list</key><array><integer>1</integer><string>two</string><array/></array>"
                   "<key>nested</key><dict><key>k</key><real>0.25</real></dict>"
                   "</dict>");
    // All 14 keys are present, date and data among them: these two kinds are not converted, but
    // their keys stay with a NONE value.
    ASSERT_EQ(map.size(), 14u);
    // The ASSERT leaves only this lambda, not the test; it keeps at() from throwing on a missing
    // key here.
    auto expectKind = [&](const char* key, Type type) {
        ASSERT_EQ(map.count(key), 1u) << key;
        EXPECT_EQ(map.at(key).getType(), type) << key;
    };
    expectKind("int", Type::INTEGER);
    EXPECT_EQ(map.at("int").asInt(), 5);
    EXPECT_EQ(map.at("negative").asInt(), -12);
    // 4294967297 is 2^32 + 1, which leaves 1; 2147483648 is 2^31, which turns into the smallest
    // int.
    EXPECT_EQ(map.at("wide").asInt(), 1) << "low 32 bits";
    EXPECT_EQ(map.at("justAbove").asInt(), INT_MIN);
    // The element name decides the kind, not the text: 5 inside <real> is a DOUBLE.
    expectKind("real", Type::DOUBLE);
    EXPECT_EQ(map.at("real").asDouble(), 5.0);
    EXPECT_EQ(map.at("exp").asDouble(), -1500.0);
    expectKind("yes", Type::BOOLEAN);
    EXPECT_TRUE(map.at("yes").asBool());
    EXPECT_FALSE(map.at("no").asBool());
    expectKind("text", Type::STRING);
    // Entities are decoded, the CDATA section is joined to the text around it, and the outer
    // spaces stay, unlike those around the integer -12.
    EXPECT_EQ(map.at("text").asString(), " a & b<raw>c ");
    EXPECT_EQ(map.at("empty").asString(), "");
    expectKind("date", Type::NONE);
    expectKind("data", Type::NONE);
    expectKind("list", Type::VECTOR);
    const ValueVector& list = map.at("list").asValueVector();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asInt(), 1);
    EXPECT_EQ(list[1].asString(), "two");
    EXPECT_EQ(list[2].getType(), Type::VECTOR);
    expectKind("nested", Type::MAP);
    EXPECT_EQ(map.at("nested").asValueMap().at("k").asDouble(), 0.25);
}

TEST_F(PropertyListTest, RepeatedKeyReplacesTheEarlierOne) {
    const ValueMap map =
        mapFromXml("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>");
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("a").asInt(), 2);
}

TEST_F(PropertyListTest, MalformedInputReadsAsEmpty) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    // 600 arrays inside each other, balanced, so that depth is the only thing wrong with the text.
    std::string deep;
    for (int i = 0; i < 600; ++i)
        deep += "<array>";
    for (int i = 0; i < 600; ++i)
        deep += "</array>";
    // One bad element spoils the whole result; no part of the map is kept. Numbers must be numeric
    // to the end, so 12abc does not read as 12. An array root is valid XML but no map, and so
    // reads as empty too.
    const Case cases[] = {
        {"not XML", "just text"},
        {"truncated", "<plist><dict><key>a</key><integer>1</integer>"},
        {"unknown element", "<plist><dict><key>a</key><float>1</float></dict></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><integer>1</integer></dict></plist>"},
        {"integer text", "<plist><dict><key>a</key><integer>12abc</integer></dict></plist>"},
        {"real text", "<plist><dict><key>a</key><real>1.2.3</real></dict></plist>"},
        {"root is an array", "<plist><array><integer>1</integer></array></plist>"},
        {"empty plist", "<plist></plist>"},
        {"binary form", std::string("bplist00\xd1\x01\x02", 11)},
        {"nesting too deep", "<plist><dict><key>a</key>" + deep + "</dict></plist>"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(files->getValueMapFromData(c.bytes.data(), static_cast<int>(c.bytes.size())).empty())
            << c.label;
    }
    // A null pointer is refused despite its length, and a length of 0 despite the text behind the
    // pointer.
    EXPECT_TRUE(files->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(files->getValueMapFromData("<plist/>", 0).empty());
}

TEST_F(PropertyListTest, BinaryFormIsRefusedWithALogLine) {
    const std::string binary("bplist00\x08", 9);
    // Log lines go to standard output, so capturing it shows the reason that the empty result
    // alone cannot give.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(files->getValueMapFromData(binary.data(), static_cast<int>(binary.size())).empty());
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("binary property lists are not supported"), std::string::npos) << logged;
}

TEST_F(PropertyListTest, RoundTripOfEachValueKind) {
    ValueMap inner{{"deep", Value("yes")}};
    // The values are chosen for where text can lose them: markup signs in a string and in a key, a
    // carriage return that XML line-end handling would turn into a plain newline, blank text, and
    // numbers needing full precision or a large exponent.
    ValueMap map{
        {"byte", ValueTestAccess::byte(200)},
        {"int", Value(-7)},
        {"unsigned", ValueTestAccess::unsignedInt(4000000000u)},
        {"float", Value(0.1f)},
        {"double", Value(0.1)},
        {"huge", Value(1e308)},
        {"true", Value(true)},
        {"false", Value(false)},
        {"string", Value("<a & b>\r\n\ttab \xC3\xBC")},
        {"emptyString", Value("")},
        {"blank", Value("  \n ")},
        {"vector", Value(ValueVector{Value(1), Value("two"), Value(ValueVector{})})},
        {"map", Value(inner)},
        {"emptyMap", Value(ValueMap{})},
        {"key with <&> signs", Value(3)},
    };
    const std::string path = tree.path("round.plist");
    ASSERT_TRUE(files->writeValueMapToFile(map, path));
    const ValueMap back = files->getValueMapFromFile(path);
    // Checked before the lookups below, which throw on a missing key.
    ASSERT_EQ(back.size(), map.size());

    struct Expect {
        const char* key;
        Type type;
    };
    // The format has a single integer and a single real element, so the narrower kinds cannot come
    // back as themselves.
    const Expect kinds[] = {
        {"byte", Type::INTEGER},  {"int", Type::INTEGER},        {"unsigned", Type::INTEGER},
        {"float", Type::DOUBLE},  {"double", Type::DOUBLE},      {"true", Type::BOOLEAN},
        {"string", Type::STRING}, {"vector", Type::VECTOR},      {"map", Type::MAP},
        {"emptyMap", Type::MAP},  {"emptyString", Type::STRING},
    };
    for (const Expect& e : kinds)
        EXPECT_EQ(back.at(e.key).getType(), e.type) << e.key;

    EXPECT_EQ(back.at("byte").asInt(), 200);
    EXPECT_EQ(back.at("int").asInt(), -7);
    // 4000000000 does not fit a signed int: it is held as 4000000000 - 2^32 = -294967296, and
    // asUnsignedInt turns that back into the original.
    EXPECT_EQ(back.at("unsigned").asUnsignedInt(), 4000000000u);
    EXPECT_EQ(back.at("float").asDouble(), static_cast<double>(0.1f)) << "a float comes back as that double";
    EXPECT_EQ(back.at("double").asDouble(), 0.1);
    EXPECT_EQ(back.at("huge").asDouble(), 1e308);
    EXPECT_TRUE(back.at("true").asBool());
    EXPECT_FALSE(back.at("false").asBool());
    EXPECT_EQ(back.at("string").asString(), "<a & b>\r\n\ttab \xC3\xBC");
    EXPECT_EQ(back.at("emptyString").asString(), "");
    EXPECT_EQ(back.at("blank").asString(), "  \n ");
    const ValueVector& vector = back.at("vector").asValueVector();
    ASSERT_EQ(vector.size(), 3u);
    EXPECT_EQ(vector[1].asString(), "two");
    EXPECT_TRUE(vector[2].asValueVector().empty());
    EXPECT_EQ(back.at("map").asValueMap().at("deep").asString(), "yes");
    EXPECT_TRUE(back.at("emptyMap").asValueMap().empty());
    EXPECT_EQ(back.at("key with <&> signs").asInt(), 3);
}

TEST_F(PropertyListTest, TextMadeOfWhiteSpaceRoundTrips) {
    // The parser drops text that is white space alone, vertical tab and form
    // feed included, unless the writer protects it.
    const std::string texts[] = {" ", "\t\n", "\f", "\v x", "\f \n", "\r"};
    for (const std::string& text : texts) {
        std::string xml;
        // The text serves as key and as value, because the writer has to protect it in both
        // places.
        ASSERT_TRUE(PropertyList::writeXml(ValueMap{{text, Value(text)}}, &xml));
        Value back;
        ASSERT_TRUE(PropertyList::readXml(xml.data(), xml.size(), &back)) << xml;
        const ValueMap& map = back.asValueMap();
        ASSERT_EQ(map.size(), 1u) << xml;
        EXPECT_EQ(map.begin()->first, text) << xml;
        EXPECT_EQ(map.begin()->second.asString(), text) << xml;
    }
}

TEST_F(PropertyListTest, RealsAreWrittenWithAPointWhateverTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string at once, since the next setlocale call may overwrite the buffer behind
    // the returned pointer.
    const std::string saved = previous ? previous : "C";
    // Where this locale is not installed, setlocale returns null and changes nothing; the test
    // then runs under the current one, and the message below says so.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const std::string path = tree.path("locale.plist");
    ASSERT_TRUE(files->writeValueMapToFile(ValueMap{{"r", Value(2.5)}}, path));
    const ValueMap back = files->getValueMapFromFile(path);
    // Restored after both the write and the read. Under a comma locale, printing could give 2,5
    // and parsing could stop at the point, so each has to be covered.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NE(ScratchTree::readFile(path).find("<real>2.5</real>"), std::string::npos);
    EXPECT_EQ(back.at("r").asDouble(), 2.5) << (comma ? "under a comma locale" : "no comma locale installed");
}

TEST_F(PropertyListTest, WritingAMapDropsNoneValuesFromTheCallersMap) {
    // NONE values stand at the start, in the middle and twice in a row at the end of the list, so
    // a removal loop that skips the element after an erased one would leave something behind. The
    // inner map shows that compaction goes down into containers.
    ValueMap map{
        {"keep", Value(1)},
        {"gone", Value()},
        {"list", Value(ValueVector{Value(), Value(2), Value(), Value()})},
        {"inner", Value(ValueMap{{"gone", Value()}, {"stay", Value(true)}})},
    };
    const std::string path = tree.path("compact.plist");
    ASSERT_TRUE(files->writeValueMapToFile(map, path));

    // The caller's own map has changed, not just the file: the list is down to the single value 2.
    EXPECT_EQ(map.count("gone"), 0u);
    ASSERT_EQ(map.at("list").asValueVector().size(), 1u);
    EXPECT_EQ(map.at("list").asValueVector()[0].asInt(), 2);
    EXPECT_EQ(map.at("inner").asValueMap().count("gone"), 0u);

    const ValueMap back = files->getValueMapFromFile(path);
    EXPECT_EQ(back.count("gone"), 0u);
    EXPECT_EQ(back.at("list").asValueVector().size(), 1u);
    EXPECT_EQ(files->writeToFile(map, path), true) << "the older name writes the same way";
}

TEST_F(PropertyListTest, ValuesWithoutAPropertyListFormFailTheWrite) {
    const std::string path = tree.writeFile("old.plist", "previous");
    // A map with int keys cannot be expressed, and the failure must come before the old file is
    // touched.
    EXPECT_FALSE(files->writeValueMapToFile(ValueMap{{"k", ValueTestAccess::intKeyMap()}}, path));
    EXPECT_EQ(ScratchTree::readFile(path), "previous");

    // Writing a map would drop the NONE value; in a vector it makes the write fail, and the file
    // again keeps its content.
    EXPECT_FALSE(files->writeValueVectorToFile(ValueVector{Value(1), Value()}, path))
        << "no compaction for vectors";
    // The value itself is fine here; the folder is missing, so the failure comes from writing the
    // file.
    EXPECT_FALSE(files->writeValueVectorToFile(ValueVector{Value(1)}, tree.path("no/folder/v.plist")))
        << "the writer's result is returned";
    EXPECT_EQ(ScratchTree::readFile(path), "previous");
}

TEST_F(PropertyListTest, VectorRoundTripAndRootKinds) {
    const std::string path = tree.path("list.plist");
    ASSERT_TRUE(files->writeValueVectorToFile(
        ValueVector{Value(1), Value("b"), Value(ValueMap{{"c", Value(2.5)}})}, path));
    const ValueVector back = files->getValueVectorFromFile(path);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].asInt(), 1);
    EXPECT_EQ(back[1].asString(), "b");
    EXPECT_EQ(back[2].asValueMap().at("c").asDouble(), 2.5);

    // The file is well formed, but its root is of the other kind. That yields an empty container
    // rather than a conversion, in both directions.
    EXPECT_TRUE(files->getValueMapFromFile(path).empty()) << "array root read as a map";
    ASSERT_TRUE(files->writeValueMapToFile(ValueMap{{"a", Value(1)}}, path));
    EXPECT_TRUE(files->getValueVectorFromFile(path).empty()) << "dictionary root read as a vector";
    EXPECT_TRUE(files->getValueVectorFromFile("missing.plist").empty());
}

TEST_F(PropertyListTest, FilesResolveThroughSearchPaths) {
    tree.writeFile("res/cfg/settings.plist",
                   "<plist version=\"1.0\"><dict><key>speed</key><integer>3</integer></dict></plist>");
    // The relative search path is looked up under the resource root, so the bare file name leads
    // to cfg/settings.plist there.
    files->setSearchPaths({"cfg"});
    EXPECT_EQ(files->getValueMapFromFile("settings.plist").at("speed").asInt(), 3);
}

TEST_F(PropertyListTest, WriterRefusesNestingBeyondTheLimit) {
    Value value(1);
    for (int i = 0; i < PropertyList::kMaxDepth + 5; ++i)
        value = Value(ValueVector{value});
    std::string out;
    // The loop makes kMaxDepth + 5 vectors and this call adds one more around them. A refused
    // write must not leave half a document in the output.
    EXPECT_FALSE(PropertyList::writeXml(ValueVector{value}, &out));
    EXPECT_TRUE(out.empty());
}

namespace {

// `levels` dictionaries, or arrays, one inside the other; every level but the
// last also holds a string, the last only a string.
Value nested(int levels, Type kind) {
    // Builds from the inside out. Each container gets exactly two entries, the way down under
    // "inner" or at index 1 and a plain string beside it; with two dictionary levels the leaf sits
    // at inner, inner. Zero levels give the bare string.
    Value value("leaf");
    for (int i = 0; i < levels; ++i) {
        if (kind == Type::MAP)
            value = Value(ValueMap{{"inner", value}, {"text", Value("level")}});
        else
            value = Value(ValueVector{Value("level"), value});
    }
    return value;
}

// The leaf under `levels` containers, or null when the shape is not that.
const Value* leafOf(const Value& root, int levels) {
    const Value* at = &root;
    for (int i = 0; i < levels; ++i) {
        if (at->getType() == Type::MAP) {
            const ValueMap& map = at->asValueMap();
            auto inner = map.find("inner");
            // The size check matters as much as the key: it shows that the string beside the
            // nested value survived too.
            if (inner == map.end() || map.size() != 2) return nullptr;
            at = &inner->second;
        } else if (at->getType() == Type::VECTOR && at->asValueVector().size() == 2) {
            at = &at->asValueVector()[1];
        } else {
            return nullptr;
        }
    }
    return at;
}

// Picks the writeXml overload for the root, which must be a map or a vector; nested() delivers
// that from one level up.
bool writeNested(const Value& value, std::string* xml) {
    return value.getType() == Type::MAP ? PropertyList::writeXml(value.asValueMap(), xml)
                                        : PropertyList::writeXml(value.asValueVector(), xml);
}

} // namespace

TEST_F(PropertyListTest, OneNestingLimitHoldsForReadingAndWriting) {
    for (Type kind : {Type::MAP, Type::VECTOR}) {
        SCOPED_TRACE(kind == Type::MAP ? "dictionaries" : "arrays");
        // At the limit: written, and read back whole.
        const Value deepest = nested(PropertyList::kMaxDepth, kind);
        std::string xml;
        // <plist> and the leaf's string element add two levels to the containers, so this text is
        // kMaxDepth + 2 elements deep and the reader still has to accept it.
        ASSERT_TRUE(writeNested(deepest, &xml));
        Value back;
        ASSERT_TRUE(PropertyList::readXml(xml.data(), xml.size(), &back));
        const Value* leaf = leafOf(back, PropertyList::kMaxDepth);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->asString(), "leaf");

        // One past it: the writer refuses with a log line and leaves the
        // output alone...
        const Value tooDeep = nested(PropertyList::kMaxDepth + 1, kind);
        // Filled beforehand, so the test can tell an untouched output from one that was cleared.
        std::string refused = "untouched";
        testing::internal::CaptureStdout();
        EXPECT_FALSE(writeNested(tooDeep, &refused));
        std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_EQ(refused, "untouched");
        EXPECT_NE(logged.find("nesting deeper than"), std::string::npos) << logged;

        // ...and the same text made by hand, its value elements one level
        // past the engine's limit, fails the read with the refusal line.
        std::string inner = xml.substr(xml.find("<plist version=\"1.0\">\n") + 22);
        // With the opening line and the closing tag cut away, just the root element is left. One
        // more container around it makes kMaxDepth + 1, the depth that the writer refused.
        inner.resize(inner.rfind("</plist>"));
        const std::string wrapper = kind == Type::MAP ? "<dict><key>inner</key>" : "<array>";
        const std::string closer = kind == Type::MAP ? "</dict>" : "</array>";
        const std::string text = "<plist>" + wrapper + inner + closer + "</plist>";
        testing::internal::CaptureStdout();
        // Starts with a real value, so that NONE afterwards proves the failed read cleared it.
        Value read(5);
        EXPECT_FALSE(PropertyList::readXml(text.data(), text.size(), &read));
        logged = testing::internal::GetCapturedStdout();
        EXPECT_EQ(read.getType(), Type::NONE);
        EXPECT_NE(logged.find(nestingReason()), std::string::npos) << logged;
    }
}

TEST_F(PropertyListTest, ReadingRefusesWhatNestsDeeperThanTheEngineLimitAndNothingLess) {
    // Dictionaries one inside the other, the innermost empty, as XML elements
    // `levels` deep counted from the root element; with or without the
    // <plist> element, which counts as a level.
    auto dictionaries = [](int levels, bool plist) {
        std::string text = plist ? "<plist version=\"1.0\">" : "";
        // The <plist> element uses up one level. For levels = 3 with it, dicts is 2: the loop
        // opens one dictionary, <dict/> is the second and innermost, and one closing tag follows.
        const int dicts = plist ? levels - 1 : levels;
        for (int i = 1; i < dicts; ++i)
            text += "<dict><key>inner</key>";
        text += "<dict/>";
        for (int i = 1; i < dicts; ++i)
            text += "</dict>";
        return text + (plist ? "</plist>" : "");
    };
    for (bool plist : {true, false}) {
        SCOPED_TRACE(plist ? "in <plist>" : "a bare dictionary");
        // The last accepted depth and the first refused one, so a limit that is off by one in
        // either direction fails.
        for (int levels : {kMaxNesting, kMaxNesting + 1}) {
            SCOPED_TRACE(levels);
            const std::string text = dictionaries(levels, plist);
            Value read;
            testing::internal::CaptureStdout();
            // The name is passed for the log: the refusal line has to mention it along with the
            // kind of document.
            const bool ok = PropertyList::readXml(text.data(), text.size(), &read, "deep.plist");
            const std::string logged = testing::internal::GetCapturedStdout();
            const bool refused = logged.find(nestingRefusal("property list", "deep.plist")) != std::string::npos;
            if (levels <= kMaxNesting) {
                ASSERT_TRUE(ok) << logged;
                EXPECT_FALSE(refused) << logged;
                // Every dictionary read, down to the empty one.
                const Value* at = &read;
                // Counts the root, then one more for each step down. The walk ends at the empty
                // dictionary, so a tree cut short would give a smaller count than was written.
                int dicts = 1;
                while (at->getType() == Type::MAP && !at->asValueMap().empty()) {
                    at = &at->asValueMap().at("inner");
                    ++dicts;
                }
                EXPECT_EQ(at->getType(), Type::MAP);
                EXPECT_EQ(dicts, plist ? levels - 1 : levels);
            } else {
                EXPECT_FALSE(ok);
                EXPECT_EQ(read.getType(), Type::NONE);
                EXPECT_TRUE(refused) << logged;
            }
        }
    }
}
