#pragma once

#include "engine/scene/AtlasNode.h"
#include "engine/scene/LabelProtocol.h"

#include <string>

namespace engine {

class Texture2D;

// One line of text drawn from a character map: a texture cut into cells of
// equal size, cell k showing the character startCharMap + k. One quad per
// byte of the text; a byte whose cell lies outside the grid leaves its cell
// empty.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // An empty label, autoreleased, not initialised.
    static LabelAtlas* create();

    ~LabelAtlas() override;

    // False when the atlas node cannot be made.
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }

    void updateAtlasValues() override;
    std::string getDescription() const override;

protected:
    LabelAtlas();

    void updateColor() override;

    std::string _string;
    int _mapStartChar = 0;
};

} // namespace engine
