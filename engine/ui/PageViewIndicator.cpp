/*
 * Draws a pager's position as a line of dot sprites and one marker sprite. Resetting the page
 * count adds or removes dots and lays them out again; indicating an index then hides the dot there
 * and puts the marker in its place. The colour, scale and opacity of the dots are stored as well
 * as applied, so that dots made later match the existing ones.
 */
#include "engine/ui/PageViewIndicator.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/scene/SceneUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/BuiltInPictures.h"

#include <new>

namespace engine {
namespace ui {

namespace {

// The marker sits over the dots.
constexpr int kMarkerZOrder = 1;

} // namespace

PageViewIndicator* PageViewIndicator::create() {
    return autoreleasedIfInitialised(new (std::nothrow) PageViewIndicator(),
                                     [](PageViewIndicator* indicator) { return indicator->init(); });
}

PageViewIndicator::~PageViewIndicator() {
    _indexNodes.clear();
}

bool PageViewIndicator::init() {
    if (!ProtectedNode::init()) {
        return false;
    }
    _currentIndexNode = utils::createSpriteFromBase64(kCirclePngBase64);
    // Creation fails without the marker, which is why the other methods use _currentIndexNode
    // without a null check.
    if (!_currentIndexNode) {
        return false;
    }
    // Stays hidden until reset has made at least one dot for it to cover.
    _currentIndexNode->setVisible(false);
    _currentIndexNode->setScale(_indexNodesScale);
    addProtectedChild(_currentIndexNode, kMarkerZOrder);
    return true;
}

void PageViewIndicator::setDirection(ScrollView::Direction direction) {
    _direction = direction;
    rearrange();
}

// A change in the number of dots also uncovers the marked one, so the caller should follow with
// indicate to place the marker again.
void PageViewIndicator::reset(ssize_t numberOfTotalPages) {
    while (_indexNodes.size() < numberOfTotalPages) {
        const ssize_t before = _indexNodes.size();
        increaseNumberOfPages();
        if (_indexNodes.size() == before) {
            // A dot whose picture cannot be made: no more dots.
            break;
        }
    }
    while (_indexNodes.size() > numberOfTotalPages) {
        decreaseNumberOfPages();
    }
    rearrange();
    _currentIndexNode->setVisible(!_indexNodes.empty());
}

void PageViewIndicator::indicate(ssize_t index) {
    if (index < 0 || index >= _indexNodes.size()) {
        return;
    }
    Sprite* node = _indexNodes.at(index);
    // Sprites are compared, not indices, because removing dots from the front puts a different
    // sprite at the same index.
    if (_currentOverlappingIndexNode == node) {
        return;
    }
    if (_currentOverlappingIndexNode) {
        // The dot left behind is shown again before the new one is hidden, so at most one dot is
        // missing from the row.
        _currentOverlappingIndexNode->setVisible(true);
    }
    _currentOverlappingIndexNode = node;
    _currentOverlappingIndexNode->setVisible(false);
    _currentIndexNode->setPosition(_currentOverlappingIndexNode->getPosition());
}

void PageViewIndicator::rearrange() {
    if (_indexNodes.empty()) {
        return;
    }
    const bool horizontal = _direction == ScrollView::Direction::HORIZONTAL;
    // Every dot is as large as the first one.
    const Size indexNodeSize = _indexNodes.front()->getContentSize();
    const float sizeValue = horizontal ? indexNodeSize.width : indexNodeSize.height;
    const ssize_t numberOfItems = _indexNodes.size();
    const float totalSizeValue =
        sizeValue * numberOfItems + _spaceBetweenIndexNodes * static_cast<float>(numberOfItems - 1);
    // Three dots 20 wide with a gap of 23 span 3 * 20 + 2 * 23 = 106, so the centres lie at -53 +
    // 10 = -43, then 0 and 43. The sizes are content sizes, which do not include the dots' scale.
    float posValue = -(totalSizeValue / 2.0f) + (sizeValue / 2.0f);
    for (Sprite* indexNode : _indexNodes) {
        const Vec2 position = horizontal ? Vec2(posValue, indexNodeSize.height / 2.0f)
                                         : Vec2(indexNodeSize.width / 2.0f, -posValue);
        indexNode->setPosition(position);
        posValue += sizeValue + _spaceBetweenIndexNodes;
    }
}

void PageViewIndicator::increaseNumberOfPages() {
    // The overlap is cleared even if no dot can be made below, so the next indicate places the
    // marker afresh.
    if (_currentOverlappingIndexNode) {
        _currentOverlappingIndexNode->setVisible(true);
        _currentOverlappingIndexNode = nullptr;
    }
    Sprite* indexNode = nullptr;
    if (_useDefaultTexture) {
        // The same picture as the marker. Otherwise the stored type selects the source, and a type
        // that is neither LOCAL nor PLIST leaves the pointer null, which ends the loop in reset.
        indexNode = utils::createSpriteFromBase64(kCirclePngBase64);
    } else if (_indexNodesTexType == Widget::TextureResType::LOCAL) {
        indexNode = Sprite::create(_indexNodesTextureFile);
    } else if (_indexNodesTexType == Widget::TextureResType::PLIST) {
        indexNode = Sprite::createWithSpriteFrameName(_indexNodesTextureFile);
    }
    if (!indexNode) {
        return;
    }
    indexNode->setColor(_indexNodesColor);
    indexNode->setScale(_indexNodesScale);
    indexNode->setOpacity(_indexNodesOpacity);
    // Added at the default order, below the marker's order of 1.
    addProtectedChild(indexNode);
    _indexNodes.pushBack(indexNode);
}

void PageViewIndicator::decreaseNumberOfPages() {
    // The marked dot may be the one about to go, so the pointer is cleared first and cannot
    // dangle.
    if (_currentOverlappingIndexNode) {
        _currentOverlappingIndexNode->setVisible(true);
        _currentOverlappingIndexNode = nullptr;
    }
    if (_indexNodes.empty()) {
        return;
    }
    Sprite* first = _indexNodes.front();
    // The vector still holds its reference here, so the sprite stays valid until the erase.
    removeProtectedChild(first, true);
    _indexNodes.erase(0);
}

void PageViewIndicator::setSpaceBetweenIndexNodes(float space) {
    if (_spaceBetweenIndexNodes == space) {
        return;
    }
    _spaceBetweenIndexNodes = space;
    rearrange();
}

void PageViewIndicator::setSelectedIndexColor(const Color3B& color) {
    _currentIndexNode->setColor(color);
}

const Color3B& PageViewIndicator::getSelectedIndexColor() const {
    return _currentIndexNode->getColor();
}

void PageViewIndicator::setIndexNodesColor(const Color3B& color) {
    // Remembered for dots made later; the marker has its own colour, set through
    // setSelectedIndexColor.
    _indexNodesColor = color;
    for (Sprite* indexNode : _indexNodes) {
        indexNode->setColor(color);
    }
}

void PageViewIndicator::setIndexNodesScale(float scale) {
    if (_indexNodesScale == scale) {
        return;
    }
    _indexNodesScale = scale;
    // The marker is scaled along with the dots so that it stays the size of the one it replaces.
    _currentIndexNode->setScale(scale);
    for (Sprite* indexNode : _indexNodes) {
        indexNode->setScale(scale);
    }
    rearrange();
}

void PageViewIndicator::setIndexNodesOpacity(uint8_t opacity) {
    // Applies to the page dots only; the marker keeps its own opacity.
    _indexNodesOpacity = opacity;
    for (Sprite* indexNode : _indexNodes) {
        indexNode->setOpacity(opacity);
    }
}

void PageViewIndicator::setIndexNodesTexture(const std::string& texName, Widget::TextureResType texType) {
    // Only stores the choice for increaseNumberOfPages. Dots already made and the marker keep
    // their pictures, so call this before the first reset.
    _useDefaultTexture = false;
    _indexNodesTextureFile = texName;
    _indexNodesTexType = texType;
}

} // namespace ui
} // namespace engine
