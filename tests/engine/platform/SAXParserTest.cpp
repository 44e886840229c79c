/*
 * Feeds XML to SAXParser and checks which callbacks come out, in what order and with what values.
 * A Recorder set as the delegator turns callbacks into lines of text, so a whole parse is compared
 * as one list of strings. parseEvents() drives parses from memory, while the last test goes
 * through FileUtils and its resource root to parse files by relative path.
 */
#include "engine/platform/FileUtils.h"
#include "engine/platform/SAXParser.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using testsupport::ScratchTree;

namespace {

// Writes each callback as one line: "start a [x=1 y=2]", "text 'hi' 2", "end a".
class Recorder : public SAXDelegator {
public:
    std::vector<std::string> events;
    std::vector<void*> contexts;

    // The attributes arrive as one flat array of name, value, name, value, closed by a null
    // pointer, so the loop moves two entries at a time. An element without attributes gives "start
    // a []".
    void startElement(void* ctx, const char* name, const char** atts) override {
        contexts.push_back(ctx);
        std::string line = std::string("start ") + name + " [";
        for (const char** a = atts; *a; a += 2) {
            if (a != atts) line += " ";
            line += std::string(a[0]) + "=" + a[1];
        }
        events.push_back(line + "]");
    }
    void endElement(void* ctx, const char* name) override {
        contexts.push_back(ctx);
        events.push_back(std::string("end ") + name);
    }
    // The string is built from the given length rather than up to a zero byte, so the recorded
    // text is exactly the span the parser reported.
    void textHandler(void* ctx, const char* text, int len) override {
        contexts.push_back(ctx);
        events.push_back("text '" + std::string(text, static_cast<size_t>(len)) + "' " + std::to_string(len));
    }
};

// Parses from memory with a new parser and gives back the recorded events; the parse result goes
// to `result` when it is not null. It also checks that the context pointer handed to the callbacks
// is the parser itself.
std::vector<std::string> parseEvents(const std::string& xml, bool* result = nullptr) {
    SAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    Recorder recorder;
    parser.setDelegator(&recorder);
    const bool ok = parser.parse(xml.data(), xml.size());
    if (result) *result = ok;
    for (void* ctx : recorder.contexts)
        EXPECT_EQ(ctx, &parser);
    return recorder.events;
}

} // namespace

TEST(SAXParser, ReportsElementsAttributesAndTextInOrder) {
    struct Case {
        const char* label;
        std::string xml;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"attributes and text", "<a x=\"1\" y=\"2\">hi</a>", {"start a [x=1 y=2]", "text 'hi' 2", "end a"}},
        {"no content", "<a/>", {"start a []", "end a"}},
        {"nesting",
         "<?xml version=\"1.0\"?><!-- note --><map w=\"3\"><layer n=\"1\"/><layer n=\"2\">t</layer></map>",
         {"start map [w=3]", "start layer [n=1]", "end layer", "start layer [n=2]", "text 't' 1", "end layer",
          "end map"}},
        {"entities resolved", "<a>&lt;b&gt; &amp;</a>", {"start a []", "text '<b> &' 5", "end a"}},
        {"CDATA is text", "<a><![CDATA[x<y]]></a>", {"start a []", "text 'x<y' 3", "end a"}},
        {"white space kept", "<a>  two  words </a>", {"start a []", "text '  two  words ' 13", "end a"}},
        {"multi-byte text length in bytes", "<a>\xC3\xBC</a>", {"start a []", "text '\xC3\xBC' 2", "end a"}},
    };
    for (const Case& c : cases) {
        bool result = false;
        EXPECT_EQ(parseEvents(c.xml, &result), c.events) << c.label;
        EXPECT_TRUE(result) << c.label;
    }
}

// Broken XML still makes parse() return true, even for an empty buffer; of the inputs here, just
// the one nested too deep gives false.
TEST(SAXParser, MalformedXmlDoesNotCrash) {
    const std::string cases[] = {"<a><b></a>", "<a x=1>", "\x01\x02\x03", "", "<a>&bogus;</a>"};
    for (const std::string& xml : cases) {
        bool result = false;
        parseEvents(xml, &result);
        EXPECT_TRUE(result);
    }
    // Unclosed elements nested past the engine's limit refuse the document.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    // Starts as true so that the final check proves the refusal was reported. The event list must
    // be empty too: no callback may run for the first levels before the depth is found to be too
    // great.
    bool result = true;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(parseEvents(deep, &result).empty());
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result);
}

TEST(SAXParser, WithoutDelegatorParsesQuietly) {
    SAXParser parser;
    const std::string xml = "<a>b</a>";
    EXPECT_TRUE(parser.parse(xml.data(), xml.size()));
}

TEST(SAXParser, ParsesFilesThroughTheSearchPaths) {
    ScratchTree tree;
    FileUtils::destroyInstance();
    FileUtils::setResourceRootPath(tree.resources());
    tree.writeFile("res/maps/level.tmx", "<map><tile gid=\"7\"/></map>");
    tree.writeFile("res/maps/empty.tmx", "");

    SAXParser parser;
    Recorder recorder;
    parser.setDelegator(&recorder);
    // The std::string overload takes a path, whereas the pointer and size overload takes the XML
    // itself.
    EXPECT_TRUE(parser.parse(std::string("maps/level.tmx")));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"start map []", "start tile [gid=7]", "end tile", "end map"}));
    // An empty file fails here, although an empty buffer in memory is accepted in
    // MalformedXmlDoesNotCrash.
    EXPECT_FALSE(parser.parse(std::string("maps/empty.tmx")));
    EXPECT_FALSE(parser.parse(std::string("maps/missing.tmx")));

    FileUtils::destroyInstance();
    FileUtils::setResourceRootPath("");
}
