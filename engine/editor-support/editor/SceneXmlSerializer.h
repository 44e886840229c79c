#pragma once

// The converter of editor project files into scene-file tables. For now it
// holds what the readers hand it while they convert: the sprite sheets that
// the converted document refers to, as string offsets in the builder in use.

#include <cstdint>
#include <vector>

namespace editor {

class SceneXmlSerializer {
public:
    static SceneXmlSerializer* getInstance();

    std::vector<uint32_t> spriteSheetNames;

private:
    SceneXmlSerializer() = default;
};

} // namespace editor
