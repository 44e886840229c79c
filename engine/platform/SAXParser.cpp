/*
 * Turns a block of XML into start, text and end callbacks on a delegator. Both public parse
 * overloads end in the private one, which checks the nesting, lets tinyxml2 build the whole
 * document in memory and then walks it with XmlSaxHander. The handler asks the parser for its
 * delegator at each event, so setDelegator has to run before parse; without a delegator the walk
 * still completes, silently.
 */
#include "engine/platform/SAXParser.h"

#include "engine/foundation/Data.h"
#include "engine/foundation/NestingLimit.h"
#include "engine/platform/FileUtils.h"

#include <cstring>
#include <tinyxml2.h>
#include <vector>

namespace engine {

// Walks a parsed document and reports it to the parser's delegator.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLDocument&) override { return true; }
    bool VisitExit(const tinyxml2::XMLDocument&) override { return true; }

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* first) override {
        // Names and values are flattened into one list: a="1" b="2" gives a, 1, b, 2, null, and an
        // element without attributes gives a lone null. The strings belong to the document.
        std::vector<const char*> attributes;
        for (const tinyxml2::XMLAttribute* attribute = first; attribute; attribute = attribute->Next()) {
            attributes.push_back(attribute->Name());
            attributes.push_back(attribute->Value());
        }
        attributes.push_back(nullptr);
        if (SAXDelegator* delegator = _parser->_delegator)
            delegator->startElement(_parser, element.Name(), attributes.data());
        // True lets the walk go on into the children; false would skip them.
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        if (SAXDelegator* delegator = _parser->_delegator) delegator->endElement(_parser, element.Name());
        return true;
    }

    bool Visit(const tinyxml2::XMLDeclaration&) override { return true; }

    bool Visit(const tinyxml2::XMLText& text) override {
        if (SAXDelegator* delegator = _parser->_delegator) {
            const char* value = text.Value();
            delegator->textHandler(_parser, value, static_cast<int>(std::strlen(value)));
        }
        return true;
    }

    bool Visit(const tinyxml2::XMLComment&) override { return true; }
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXParser* _parser;
};

SAXParser::SAXParser() : _delegator(nullptr) {}

SAXParser::~SAXParser() = default;

bool SAXParser::init(const char* /*encoding*/) {
    return true;
}

void SAXParser::setDelegator(SAXDelegator* delegator) {
    _delegator = delegator;
}

bool SAXParser::parse(const char* xmlData, size_t dataLength) {
    return parse(xmlData, dataLength, std::string());
}

bool SAXParser::parse(const char* xmlData, size_t dataLength, const std::string& name) {
    // The parser and the walk over its document recurse once an element.
    if (xmlData && !xmlNestingAllowed("XML", name, xmlData, dataLength)) return false;
    // With the first argument true, entities such as &amp;amp; reach the delegator already
    // decoded.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Null or empty input leaves the document without nodes, so the walk reports nothing and the
    // result is true.
    if (xmlData && dataLength > 0) document.Parse(xmlData, dataLength);
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

bool SAXParser::parse(const std::string& filename) {
    Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull()) return false;
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()),
                 filename);
}

} // namespace engine
