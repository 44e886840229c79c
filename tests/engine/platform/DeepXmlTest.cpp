// XML nested a million levels deep through the platform's two XML readers:
// refused whole with the one refusal line, and nothing read.

#include "engine/platform/PropertyList.h"
#include "engine/platform/SAXParser.h"

#include "tests/support/DeepNesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace engine;
using deepnesting::nested;

namespace {

// Counts the elements a SAX parse reports.
class ElementCounter : public SAXDelegator {
public:
    int elements = 0;
    void startElement(void*, const char*, const char**) override { ++elements; }
    void endElement(void*, const char*) override {}
    void textHandler(void*, const char*, int) override {}
};

struct DeepXmlCase {
    const char* reader;
    const char* file;
    // Reads the text; whether anything was read.
    std::function<bool(const std::string&)> read;
};

} // namespace

TEST(DeepXml, AMillionLevelsAreRefusedWholeWithTheRefusalLine) {
    const DeepXmlCase cases[] = {
        {"property list", "deep.plist",
         [](const std::string& text) {
             Value root;
             const bool read = PropertyList::readXml(text.data(), text.size(), &root, "deep.plist");
             return read || root.getType() != Value::Type::NONE;
         }},
        {"XML", "",
         [](const std::string& text) {
             SAXParser parser;
             ElementCounter counter;
             parser.setDelegator(&counter);
             return parser.parse(text.data(), text.size()) || counter.elements > 0;
         }},
    };
    const std::string text =
        "<plist version=\"1.0\">" + nested(deepnesting::kMillion, "<array>", "", "</array>") + "</plist>";
    for (const DeepXmlCase& c : cases) {
        SCOPED_TRACE(c.reader);
        bool read = true;
        const std::string logged = deepnesting::logOf([&] { read = c.read(text); });
        EXPECT_FALSE(read);
        EXPECT_TRUE(deepnesting::holdsRefusal(logged, c.reader, c.file));
    }
}
