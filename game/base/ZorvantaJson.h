#pragma once

#include "engine/foundation/Ref.h"
#include "game/base/Json.h"

#include <string>

namespace engine {
class __String;
}

// Entry point for the game's JSON data files: reads a file of the bundle and
// gives the text of a scalar member. The instance lives for the frame in
// which it was made; nothing keeps state in it.
class ZorvantaJson : public engine::Ref {
public:
    // The instance of this frame, made when there is none.
    static ZorvantaJson* getInstance();

    ~ZorvantaJson() override;
    virtual bool init();

    // The whole text of "<name>.json" found through the search paths; empty
    // when the file cannot be read.
    virtual std::string readJsonFile(const std::string& name);

    // New autoreleased string with the text of the member when it is a string,
    // number, boolean or null; "null" when value is no object or lacks the key.
    // Throws json::invalid_type_cast when the member is an object or an array.
    static engine::__String* getString(const json::value& value, const std::string& key);

protected:
    ZorvantaJson() = default;
    template <class T> friend T* createAutoreleased();
};
