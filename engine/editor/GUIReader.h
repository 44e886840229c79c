#pragma once

// The hub of the editor's older UI export: it makes the export's widget
// classes and widget readers findable by name (and only those, with the
// custom classes a program registers: class names come from files), holds
// the folder of the file being read (which prefixes loose-file resource
// paths), records each file's design size and keeps the custom classes whose
// extra properties an outside object parses. Engine thread only.
// Depends on the widgets row (the classes it registers) and the readers.

#include "engine/foundation/ObjectFactory.h"
#include "engine/editor/JsonValueHelper.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/math/Geometry.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace ui {
class Widget;
}
} // namespace engine

namespace editor {

class GUIReader : public engine::Ref {
public:
    // Parses a custom class's extra properties: called on the target object
    // with the class name, the widget and the parsed "customProperty" text.
    using CustomParse = void (engine::Ref::*)(const std::string& className, engine::ui::Widget* widget,
                                              const rapidjson::Value& customProperties);

    // The one reader, made on first use (registering the export's classes and
    // readers) with a non-throwing allocation: null when that fails, and the
    // next call tries again.
    static GUIReader* getInstance();

    // The folder of the file being read, ending in "/", or "".
    const std::string& getFilePath() const { return _filePath; }
    void setFilePath(const std::string& path) { _filePath = path; }

    // Stores the size under fileName + "width" and fileName + "height".
    void recordDesignSize(const std::string& fileName, const engine::Size& size);
    // The size recorded for fileName; zero when none was.
    engine::Size getDesignSize(const std::string& fileName) const;
    const engine::ValueMap& getDesignSizes() const { return _designSizes; }

    // Offers a program's own widget class to files under className (its
    // creator registered with the object factory), with the object (not
    // retained) and function that parse its custom properties.
    void registerTypeAndCallback(const std::string& className, engine::ObjectFactory::Instance creator,
                                 engine::Ref* target, CustomParse callback);
    // Calls the class's parse function when it has a target and a function;
    // otherwise nothing happens.
    void applyCustomProperties(const std::string& className, engine::ui::Widget* widget,
                               const rapidjson::Value& customProperties) const;

    // Whether a name from a file may be created: one of the export's
    // widget classes and readers, or a registered custom class.
    bool isRegisteredName(const std::string& name) const { return _names.count(name) != 0; }
    // The object the factory makes for such a name; null for any other name.
    engine::Ref* createObject(const std::string& name);

private:
    GUIReader();
    void registerEntry(const std::string& name, engine::ObjectFactory::Instance creator);

    std::string _filePath;
    engine::ValueMap _designSizes;
    std::map<std::string, CustomParse> _customParsers;
    std::map<std::string, engine::Ref*> _customTargets;
    std::set<std::string> _names;
    std::vector<std::pair<std::string, engine::ObjectFactory::Instance>> _entries;
};

} // namespace editor
