#pragma once

#include <cstddef>
#include <string>

namespace engine {

// Receiver of the parser's events. `ctx` is the SAXParser running the parse;
// `atts` alternates attribute names and values and ends with a null pointer.
// Every pointer is valid only during the callback.
class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* text, int len) = 0;
};

// Event-style XML parser: parses a whole document, then reports its elements
// and text to the delegator in document order, on the caller's thread.
class SAXParser {
public:
    SAXParser();
    ~SAXParser();

    // Always true; the encoding is not used.
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator);

    // Malformed XML is not reported: it yields callbacks only for what could
    // be parsed (nothing, when the document does not parse as a whole).
    // Elements nested deeper than the engine's limit (NestingLimit.h) refuse
    // the document: false, the refusal line and no callback.
    bool parse(const char* xmlData, size_t dataLength);
    // Reads the file through the file utilities; false when it is empty or
    // unreadable, or nested too deep (the refusal names the file).
    bool parse(const std::string& filename);

private:
    friend class XmlSaxHander;
    bool parse(const char* xmlData, size_t dataLength, const std::string& name);
    SAXDelegator* _delegator;
};

} // namespace engine
