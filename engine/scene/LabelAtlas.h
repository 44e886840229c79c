#pragma once

#include "engine/scene/AtlasNode.h"

#include <string>

namespace engine {

class Texture2D;

// One line of text drawn from a character map: a texture cut into cells of
// equal size, cell k showing the character startCharMap + k.
class LabelAtlas : public AtlasNode {
public:
    // An empty label, autoreleased, not initialised.
    static LabelAtlas* create();

    ~LabelAtlas() override;

    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    virtual void setString(const std::string& label);
    virtual const std::string& getString() const { return _string; }

protected:
    LabelAtlas();

    std::string _string;
    int _mapStartChar = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
};

} // namespace engine
