#pragma once

#include "engine/foundation/Types.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widget.h"

#include <cstdint>
#include <string>

namespace engine {

class Sprite;

namespace ui {

// A row (or column) of dots, one per page, centred on the node's origin;
// the current page's dot is covered by a marker dot. Main thread only.
class PageViewIndicator : public ProtectedNode {
public:
    // A new autoreleased indicator with no dots, or null.
    static PageViewIndicator* create();

    ~PageViewIndicator() override;

    // HORIZONTAL lays the dots along x, anything else along y (first on top).
    void setDirection(ScrollView::Direction direction);
    // Makes as many dots as pages: new dots are added at the end, surplus
    // ones removed from the front.
    void reset(ssize_t numberOfTotalPages);
    // Moves the marker over the dot of the index; out of range does nothing.
    void indicate(ssize_t index);

    void setSpaceBetweenIndexNodes(float space);
    float getSpaceBetweenIndexNodes() const { return _spaceBetweenIndexNodes; }
    void setSelectedIndexColor(const Color3B& color);
    const Color3B& getSelectedIndexColor() const;
    void setIndexNodesColor(const Color3B& color);
    const Color3B& getIndexNodesColor() const { return _indexNodesColor; }
    void setIndexNodesScale(float scale);
    float getIndexNodesScale() const { return _indexNodesScale; }
    void setIndexNodesOpacity(uint8_t opacity);
    uint8_t getIndexNodesOpacity() const { return _indexNodesOpacity; }
    // Pictures of new dots; type LOCAL is a file, PLIST a sprite frame.
    void setIndexNodesTexture(const std::string& texName,
                              Widget::TextureResType texType = Widget::TextureResType::LOCAL);

    const Vector<Sprite*>& getIndexNodes() const { return _indexNodes; }
    Sprite* getCurrentIndexNode() const { return _currentIndexNode; }

protected:
    PageViewIndicator() = default;
    bool init() override;

    void increaseNumberOfPages();
    void decreaseNumberOfPages();
    void rearrange();

    ScrollView::Direction _direction = ScrollView::Direction::HORIZONTAL;
    Vector<Sprite*> _indexNodes;
    Sprite* _currentIndexNode = nullptr;
    // The page dot under the marker; not owned beyond _indexNodes.
    Sprite* _currentOverlappingIndexNode = nullptr;
    float _spaceBetweenIndexNodes = 23.0f;
    float _indexNodesScale = 0.3f;
    Color3B _indexNodesColor = Color3B::WHITE;
    uint8_t _indexNodesOpacity = 255;
    bool _useDefaultTexture = true;
    std::string _indexNodesTextureFile;
    Widget::TextureResType _indexNodesTexType = Widget::TextureResType::LOCAL;
};

} // namespace ui
} // namespace engine
