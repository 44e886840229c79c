/*
 * Reads JSON files and turns members of parsed JSON objects into engine strings. getString gives
 * the text "null" for an absent member or a value that is not an object, so callers cannot tell
 * absence from that text.
 */
#include "game/base/ZorvantaJson.h"

#include "engine/foundation/__String.h"
#include "engine/platform/FileUtils.h"
#include "game/base/FrameInstance.h"

ZorvantaJson* ZorvantaJson::getInstance() { return FrameInstance<ZorvantaJson>::get(); }

ZorvantaJson::~ZorvantaJson() { FrameInstance<ZorvantaJson>::forget(this); }

bool ZorvantaJson::init() { return true; }

std::string ZorvantaJson::readJsonFile(const std::string& name) {
    return engine::FileUtils::getInstance()->getStringFromFile(name + ".json");
}

engine::__String* ZorvantaJson::getString(const json::value& value, const std::string& key) {
    if (value.type == json::kind::object && value.members) {
        const auto found = value.members->find(key);
        if (found != value.members->end()) {
            const json::kind type = found->second.type;
            // Only scalars have a text to return; SocialShareInfo::createFromJson catches this
            // exception and gives up the record.
            if (type == json::kind::object || type == json::kind::array) {
                throw json::invalid_type_cast();
            }
            return engine::__String::create(found->second.text);
        }
    }
    return engine::__String::create("null");
}
