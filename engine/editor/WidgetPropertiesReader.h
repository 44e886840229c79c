#pragma once

// Walks a document of the editor's older UI export, as JSON or as its
// binary tree: each widget node is created by its class name (only the
// classes the GUI reader registers), its reader applies the node's options,
// children are attached (as pages of a page view, items of a list view, or
// plain children), the document's sprite sheets are loaded, its design size
// is recorded and its action list goes to the older action manager.
// Documents are outside input: every value is type-checked before use, and a
// node the walk cannot use (no class, no such class, no options) is skipped
// with a log line while its siblings go on. Documents nested deeper than the
// engine's limit (engine/foundation/NestingLimit.h) are refused whole as they
// are parsed or their binary tree is checked; the number of widgets a binary
// tree may make is capped (its nodes may share children). Engine thread only.

#include "engine/editor/JsonValueHelper.h"
#include "engine/foundation/Ref.h"

#include <string>

namespace engine {
namespace ui {
class Widget;
}
} // namespace engine

namespace editor {

class BinaryJsonLoader;
struct BinaryJsonNode;
class WidgetReaderProtocol;

class WidgetPropertiesReader : public engine::Ref {
public:
    // A document making more widgets than this stops making them.
    static constexpr int kMaxWidgets = 100000;

    static std::string resolveClassAlias(const std::string& className);
    static std::string readerNameForClass(const std::string& className);
    static std::string readerNameForWidget(engine::ui::Widget* widget);
    static engine::ui::Widget* createWidgetByClassName(const std::string& className);
    static WidgetReaderProtocol* findReaderProtocol(const std::string& readerName);

    virtual engine::ui::Widget* buildFromJson(const rapidjson::Value& root, const std::string& filePath,
                                              const std::string& fileName) = 0;
    virtual engine::ui::Widget* widgetFromJsonNode(const rapidjson::Value& node) = 0;
    virtual void applyJsonProperties(WidgetReaderProtocol* reader, engine::ui::Widget* widget,
                                     const rapidjson::Value& options) = 0;
    virtual void applyCustomJsonProperties(const std::string& className, engine::ui::Widget* widget,
                                           const rapidjson::Value& customProperties) = 0;
    virtual engine::ui::Widget* buildFromBinary(BinaryJsonLoader* loader, const BinaryJsonNode* root,
                                                const std::string& fileName) = 0;
    virtual engine::ui::Widget* widgetFromBinaryNode(BinaryJsonLoader* loader, const BinaryJsonNode* node) = 0;
    virtual void applyBinaryProperties(WidgetReaderProtocol* reader, engine::ui::Widget* widget,
                                       BinaryJsonLoader* loader, const BinaryJsonNode* options) = 0;
    virtual void applyCustomBinaryProperties() = 0;

protected:
    // Attaches child to parent by the export's rule: a page, an item, a
    // panel's child, or a child moved from the parent's anchor to its origin.
    static void attachChild(engine::ui::Widget* parent, engine::ui::Widget* child);

    std::string _filePath;
    int _widgets = 0;
};

class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    engine::ui::Widget* buildFromJson(const rapidjson::Value& root, const std::string& filePath,
                                      const std::string& fileName) override;
    engine::ui::Widget* widgetFromJsonNode(const rapidjson::Value& node) override;
    void applyJsonProperties(WidgetReaderProtocol* reader, engine::ui::Widget* widget,
                             const rapidjson::Value& options) override;
    void applyCustomJsonProperties(const std::string& className, engine::ui::Widget* widget,
                                   const rapidjson::Value& customProperties) override;
    engine::ui::Widget* buildFromBinary(BinaryJsonLoader* loader, const BinaryJsonNode* root,
                                        const std::string& fileName) override;
    engine::ui::Widget* widgetFromBinaryNode(BinaryJsonLoader* loader, const BinaryJsonNode* node) override;
    void applyBinaryProperties(WidgetReaderProtocol* reader, engine::ui::Widget* widget, BinaryJsonLoader* loader,
                               const BinaryJsonNode* options) override;
    void applyCustomBinaryProperties() override {}

    // A whole export file: JSON text, or the binary tree when the file does
    // not start with "{" (after white space). The root widget, or null with
    // a log line. The GUI reader's file folder becomes the file's.
    static engine::ui::Widget* widgetFromFile(const std::string& fileName);
    // The same from bytes already read; fileName names the document.
    static engine::ui::Widget* widgetFromBytes(const char* bytes, size_t size, const std::string& fileName);
};

} // namespace editor
