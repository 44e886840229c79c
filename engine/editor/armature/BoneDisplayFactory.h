#pragma once

// Makes a bone's display nodes from its display records and moves the shown
// one with the bone every frame.

#include <string>

namespace editor {

class Bone;
class DecorativeDisplay;
class Skin;

class BoneDisplayFactory {
public:
    static void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void updateDisplay(Bone* bone, float dt, bool dirty);

    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                                  Skin* skin);
    // A description file that cannot be loaded leaves the display empty.
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
};

} // namespace editor
