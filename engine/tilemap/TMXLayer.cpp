/*
 * Turns one layer of a tile map into quads of a sprite batch, without a node per tile. Creation
 * loads the tileset image, takes or copies the layer's cells and reads the geometry from the map
 * description; setupTiles must run afterwards to build the quads. One shared sprite is given the
 * rectangle, position, depth and flips of each non-empty cell in turn, and its quad is appended to
 * the atlas. A list beside the atlas gets one number per quad, so the two have to grow and shrink
 * together.
 */
#include "engine/tilemap/TMXLayer.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/foundation/__Array.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/renderer/EngineServices.h"
#include "engine/tilemap/TMXMapInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {

// A cell coordinate as an int, saturating instead of overflowing.
int64_t cellInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9.0e18 || value <= -9.0e18) {
        return value > 0 ? INT64_MAX : INT64_MIN;
    }
    return static_cast<int64_t>(value);
}

int truncToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return value >= INT_MAX ? INT_MAX : (value <= INT_MIN ? INT_MIN : static_cast<int>(value));
}

bool isOdd(float value) {
    // Comparing with 0 rather than 1 matters for negative numbers, as -3 % 2 is -1 in C++. A
    // fraction is cut off first, so 2.5 counts as even.
    return cellInt(value) % 2 != 0;
}

} // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    auto* layer = new (std::nothrow) TMXLayer();
    if (layer && layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

TMXLayer::TMXLayer() = default;

// The shared sprite is unhooked before its release, so that it keeps no link to a destroyed layer
// if something else still retains it. The cells came from malloc or calloc, here or in the map
// reader, and so go back through free.
TMXLayer::~TMXLayer() {
    if (_tileSet) {
        _tileSet->release();
    }
    if (_reusedTile) {
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->release();
    }
    eng_c_array_free(_atlasIndexArray);
    std::free(_tiles);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (!tilesetInfo || !layerInfo || !mapInfo) {
        return false;
    }
    const EngineServices& engine = services();
    // The image is loaded and the batch set up before anything is taken from layerInfo, so a
    // failure up to that point leaves the cells with their owner.
    Texture2D* texture = engine.textureCache->addImage(tilesetInfo->_sourceImage);
    if (!texture) {
        return false;
    }
    const Size size = layerInfo->_layerSize;
    const double wanted = static_cast<double>(size.width) * size.height * 0.35 + 1.0;
    const ssize_t capacity = static_cast<ssize_t>(std::min<double>(wanted, TextureAtlas::MAX_CAPACITY));
    if (!SpriteBatchNode::initWithTexture(texture, capacity)) {
        return false;
    }

    _layerName = layerInfo->_name;
    _layerSize = size;
    // The layer takes the cells over; cells another layer already took are copied.
    const int64_t cells = layerInfo->_tiles ? layerInfo->getCellCount() : 0;
    // Ownership moves by clearing the flag: layerInfo's destructor then leaves the block alone and
    // this layer's destructor frees it.
    if (layerInfo->_ownTiles) {
        _tiles = layerInfo->_tiles;
        layerInfo->_ownTiles = false;
    } else if (cells > 0) {
        _tiles = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(cells) * sizeof(uint32_t)));
        if (_tiles) {
            std::memcpy(_tiles, layerInfo->_tiles, static_cast<size_t>(cells) * sizeof(uint32_t));
        }
    }
    _opacity = layerInfo->_opacity;
    _properties = layerInfo->getProperties();
    _contentScaleFactor = engine.contentScale;
    _tileSet = tilesetInfo;
    _tileSet->retain();
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();
    _staggerAxis = mapInfo->getStaggerAxis();
    _staggerIndex = mapInfo->getStaggerIndex();
    _hexSideLength = mapInfo->getHexSideLength();

    // This call reads the tile size, orientation, stagger settings and side length, so those
    // members have to be filled in first. It answers in pixels, hence the division by the scale.
    const Vec2 offset = calculateLayerOffset(layerInfo->_offset);
    setPosition(Vec2(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor));

    _atlasIndexArray = eng_c_array_new(
        static_cast<ssize_t>(std::min<int64_t>(cells, TextureAtlas::MAX_CAPACITY) + 1));

    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const float side = static_cast<float>(_hexSideLength);
    Size pixels;
    if (_layerOrientation == TMXOrientationHex) {
        if (_staggerAxis == TMXStaggerAxis_X) {
            pixels.width = (tw + side) * static_cast<float>(cellInt(size.width * 0.5f)) +
                           tw * static_cast<float>(cellInt(size.width) % 2);
            pixels.height = th * (size.height + 0.5f);
        } else {
            pixels.width = tw * (size.width + 0.5f);
            pixels.height = (th + side) * static_cast<float>(cellInt(size.height * 0.5f)) +
                            th * static_cast<float>(cellInt(size.height) % 2);
        }
    } else {
        pixels = Size(size.width * tw, size.height * th);
    }
    setContentSize(Size(pixels.width / _contentScaleFactor, pixels.height / _contentScaleFactor));

    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

std::string TMXLayer::getDescription() const {
    return StringUtils::format("<TMXLayer | tag = %d, size = %d,%d>", _tag, truncToInt(_mapTileSize.width),
                               truncToInt(_mapTileSize.height));
}

Value TMXLayer::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

ssize_t TMXLayer::getAtlasIndexCount() const {
    return _atlasIndexArray ? _atlasIndexArray->num : 0;
}

ssize_t TMXLayer::getAtlasIndexEntry(ssize_t index) const {
    if (!_atlasIndexArray || index < 0 || index >= _atlasIndexArray->num) {
        return -1;
    }
    // The slots are pointer-sized but hold plain integers, put there by appendTileForGID; they
    // must not be dereferenced.
    return static_cast<ssize_t>(reinterpret_cast<intptr_t>(_atlasIndexArray->arr[index]));
}

// ---------------------------------------------------------------------------
// Set-up

void TMXLayer::setupTiles() {
    Texture2D* texture = _textureAtlas ? _textureAtlas->getTexture() : nullptr;
    if (!texture || !_tileSet) {
        return;
    }
    // The tileset derives its column count from this image size, so it has to be known before
    // appendTileForGID asks for the first rectangle.
    _tileSet->_imageSize = texture->getContentSizeInPixels();
    texture->setAliasTexParameters();
    // The properties come before the tiles because getVertexZForPos uses what they set. They also
    // take effect on a layer that has no cells.
    parseInternalProperties();
    if (!_tiles) {
        return;
    }

    const ssize_t quadsBefore = _textureAtlas->getTotalQuads();
    _droppedTiles = 0;
    const int64_t width = cellInt(_layerSize.width);
    const int64_t height = cellInt(_layerSize.height);
    const int64_t cells = width * height;
    const bool hexAlongX = _layerOrientation == TMXOrientationHex && _staggerAxis == TMXStaggerAxis_X;
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            int64_t column = x;
            if (hexAlongX) {
                // Drawing order: the columns that stick out come last.
                if (_staggerIndex == TMXStaggerIndex_Odd) {
                    // With the odd columns sticking out, the even ones are visited first. For a
                    // width of 5, half is 3 and x from 0 to 4 gives the columns 0, 2, 4, 1, 3.
                    const int64_t half = (width + 1) / 2;
                    column = static_cast<double>(x) < width / 2.0 ? 2 * x : (x - half) * 2 + 1;
                } else {
                    // Here the odd columns come first: a width of 5 makes half 2, and the order is
                    // 1, 3, 0, 2, 4.
                    const int64_t half = width / 2;
                    column = x < half ? 2 * x + 1 : (x - half) * 2;
                }
            }
            const int64_t index = y * width + column;
            if (index < 0 || index >= cells) {
                continue;
            }
            const uint32_t gid = _tiles[index];
            if (gid != 0) {
                appendTileForGID(gid, Vec2(static_cast<float>(column), static_cast<float>(y)));
            }
        }
    }
    if (_droppedTiles > 0) {
        log("TMXLayer: layer \"%s\" has %lld tiles more than its atlas holds (%ld drawn); they are not drawn",
            _layerName.c_str(), static_cast<long long>(_droppedTiles),
            static_cast<long>(_textureAtlas->getTotalQuads() - quadsBefore));
    }
}

void TMXLayer::parseInternalProperties() {
    auto it = _properties.find("eng_vertexz");
    if (it == _properties.end()) {
        return;
    }
    // Automatic depth gives each tile the depth of its cell. The alpha test goes with it because a
    // transparent texel would otherwise still write its depth and could hide tiles drawn later
    // behind it.
    if (it->second.asString() == "automatic") {
        _useAutomaticVertexZ = true;
        const float alphaFuncValue = getProperty("eng_alpha_func").asFloat();
        GLProgramState* state =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
        if (state) {
            setGLProgramState(state);
            GLProgram* program = state->getGLProgram();
            const GLint location = program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
            // Setting a uniform acts on the program in use, so the program is bound first.
            program->use();
            program->setUniformLocationWith1f(location, alphaFuncValue);
        }
    } else {
        _vertexZvalue = it->second.asInt();
    }
}

Sprite* TMXLayer::appendTileForGID(uint32_t gid, const Vec2& pos) {
    // The flag bits are masked out for the comparison. A number below the first gid does not
    // belong to this tileset, and the unsigned subtraction in getRectForGID would wrap round.
    if (gid == 0 || static_cast<int64_t>(gid & kTMXFlippedMask) < _tileSet->_firstGid) {
        return nullptr;
    }
    if (_tileSet->getColumnCount() <= 0) {
        return nullptr;
    }
    if (_textureAtlas->getTotalQuads() >= TextureAtlas::MAX_CAPACITY) {
        ++_droppedTiles;
        return nullptr;
    }
    // The tileset measures in pixels while the sprite gets points: at a scale of 2, a tile 64
    // pixels wide becomes 32.
    Rect rect = _tileSet->getRectForGID(gid);
    rect = Rect(rect.origin.x / _contentScaleFactor, rect.origin.y / _contentScaleFactor,
                rect.size.width / _contentScaleFactor, rect.size.height / _contentScaleFactor);
    const ssize_t z = getZForPos(pos);

    Sprite* tile = reusedTileWithRect(rect);
    if (!tile) {
        return nullptr;
    }
    setupTileSprite(tile, pos, gid);

    // Appending is right only because setupTiles visits the cells in the order in which getZForPos
    // numbers them, so the list stays ascending.
    const ssize_t index = _atlasIndexArray->num;
    const ssize_t quadsBefore = _textureAtlas->getTotalQuads();
    insertQuadFromSprite(tile, index);
    // A full atlas takes no quad: the index list must not get an entry either.
    if (_textureAtlas->getTotalQuads() != quadsBefore + 1) {
        return nullptr;
    }
    eng_c_array_insert_value_at_index(_atlasIndexArray, reinterpret_cast<void*>(static_cast<intptr_t>(z)), index);
    return tile;
}

Sprite* TMXLayer::reusedTileWithRect(const Rect& rect) {
    // One sprite serves as the mould for the layer's quads. It is made for the first tile and
    // retained until the destructor runs; a caller may use it only until the next tile is
    // appended.
    if (!_reusedTile) {
        _reusedTile = Sprite::createWithTexture(_textureAtlas->getTexture(), rect, false);
        if (!_reusedTile) {
            return nullptr;
        }
        _reusedTile->setBatchNode(this);
        _reusedTile->retain();
    } else {
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile;
}

// The sprite still carries the previous tile's anchor, flips and rotation, so all of them are
// reset first; leaving one out would pass it on to the next tile.
void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) {
    const Vec2 corner = getPositionAt(pos);
    sprite->setPosition(corner);
    sprite->setPositionZ(static_cast<float>(getVertexZForPos(pos)));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(_opacity);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);

    if (gid & kTMXTileDiagonalFlag) {
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size& size = sprite->getContentSize();
        // A turned tile swaps its sides, so its centre lies half the height to the right and half
        // the width up. With the corner at (100, 200) and a tile of 32 by 64 that is (132, 216);
        // the centred anchor then lets it turn in place.
        sprite->setPosition(Vec2(corner.x + size.height / 2, corner.y + size.width / 2));
        const uint32_t flags = gid & (kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
        // The diagonal flag swaps the tile's axes. That is shown as a quarter turn, with a
        // mirroring added when the horizontal and vertical flags are both set or both clear.
        if (flags == kTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flags == kTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flags == (kTMXTileHorizontalFlag | kTMXTileVerticalFlag)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (gid & kTMXTileHorizontalFlag) {
            sprite->setFlippedX(true);
        }
        if (gid & kTMXTileVerticalFlag) {
            sprite->setFlippedY(true);
        }
    }
}

// ---------------------------------------------------------------------------
// Geometry

Vec2 TMXLayer::calculateLayerOffset(const Vec2& pos) {
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const float side = static_cast<float>(_hexSideLength);
    Vec2 offset;
    switch (_layerOrientation) {
    case TMXOrientationOrtho:
        // Rows count downwards while y grows upwards, hence the minus: an offset of (2, 3) with
        // tiles of 32 by 32 gives (64, -96).
        offset = Vec2(pos.x * tw, -pos.y * th);
        break;
    case TMXOrientationIso:
        // A step in x moves half a tile right and down, a step in y half a tile left and down: (2,
        // 1) with tiles of 64 by 32 gives (32, -48).
        offset = Vec2(tw / 2 * (pos.x - pos.y), th / 2 * (-pos.x - pos.y));
        break;
    case TMXOrientationHex:
        if (_staggerAxis == TMXStaggerAxis_Y) {
            const float shift = _staggerIndex == TMXStaggerIndex_Even ? static_cast<float>(truncToInt(tw / 2)) : 0;
            offset = Vec2(pos.x * tw + shift, -pos.y * (th - (tw - side) / 2));
        } else if (_staggerAxis == TMXStaggerAxis_X) {
            const float shift = _staggerIndex == TMXStaggerIndex_Odd ? static_cast<float>(truncToInt(th / 2)) : 0;
            offset = Vec2(pos.x * (tw - (tw - side) / 2), shift - pos.y * th);
        }
        break;
    case TMXOrientationStaggered:
        offset = Vec2(pos.x * tw + (isOdd(std::fabs(pos.y)) ? tw / 2 : 0), -pos.y * th / 2);
        break;
    default:
        break;
    }
    return offset;
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) {
    Vec2 position;
    switch (_layerOrientation) {
    case TMXOrientationOrtho:
        position = getPositionForOrthoAt(pos);
        break;
    case TMXOrientationIso:
        position = getPositionForIsoAt(pos);
        break;
    case TMXOrientationHex:
        position = getPositionForHexAt(pos);
        break;
    case TMXOrientationStaggered:
        position = getPositionForStaggeredAt(pos);
        break;
    default:
        break;
    }
    return Vec2(position.x / _contentScaleFactor, position.y / _contentScaleFactor);
}

Vec2 TMXLayer::getPositionForOrthoAt(const Vec2& pos) {
    // Row 0 is the top one, so in a layer of 10 rows it lies 9 tile heights up and row 9 lies at
    // 0.
    return Vec2(pos.x * _mapTileSize.width, (_layerSize.height - pos.y - 1) * _mapTileSize.height);
}

Vec2 TMXLayer::getPositionForIsoAt(const Vec2& pos) {
    // For a layer of 10 by 10 with tiles of 64 by 32, cell (0, 0) lands at (288, 288), the top of
    // the diamond, and cell (9, 9) at (288, 0), its bottom.
    return Vec2(_mapTileSize.width / 2 * (_layerSize.width + pos.x - pos.y - 1),
                _mapTileSize.height / 2 * (_layerSize.height * 2 - pos.x - pos.y - 2));
}

Vec2 TMXLayer::getPositionForHexAt(const Vec2& pos) {
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const float side = static_cast<float>(_hexSideLength);
    const Vec2 tileOffset = _tileSet ? _tileSet->_tileOffset : Vec2::ZERO;
    // The stagger index picks the way in which odd rows or columns move. With Odd, odd rows go
    // half a tile right and odd columns half a tile down; with Even they go left and up.
    const float f = _staggerIndex == TMXStaggerIndex_Odd ? 1.0f : -1.0f;
    if (_staggerAxis == TMXStaggerAxis_Y) {
        // Rows are the tile height less one slanted part from each other: th 60 and side 30 give
        // 45. The tile offset counts y downwards, so it is subtracted.
        return Vec2(pos.x * tw + (isOdd(pos.y) ? tw / 2 * f : 0) + tileOffset.x,
                    (_layerSize.height - pos.y - 1) * (th - (th - side) / 2) - tileOffset.y);
    }
    if (_staggerAxis == TMXStaggerAxis_X) {
        return Vec2(pos.x * (tw - (tw - side) / 2) + tileOffset.x,
                    (_layerSize.height - pos.y - 1) * th + (isOdd(pos.x) ? th / 2 * -f : 0) - tileOffset.y);
    }
    return Vec2::ZERO;
}

Vec2 TMXLayer::getPositionForStaggeredAt(const Vec2& pos) {
    return Vec2(pos.x * _mapTileSize.width + (isOdd(pos.y) ? _mapTileSize.width / 2 : 0),
                (_layerSize.height - pos.y - 1) * (_mapTileSize.height / 2));
}

int TMXLayer::getVertexZForPos(const Vec2& pos) {
    if (!_useAutomaticVertexZ) {
        return _vertexZvalue;
    }
    switch (_layerOrientation) {
    case TMXOrientationIso: {
        // Cells further down the diamond get a larger depth: in a layer of 10 by 10, cell (0, 0)
        // has -20 and cell (9, 9) has -2.
        const double total = static_cast<double>(cellInt(_layerSize.width + _layerSize.height));
        return truncToInt(-(total - (static_cast<double>(pos.x) + pos.y)));
    }
    case TMXOrientationOrtho:
    case TMXOrientationHex:
    case TMXOrientationStaggered:
        return truncToInt(-(static_cast<double>(_layerSize.height) - pos.y));
    default:
        return 0;
    }
}

// Numbers a cell by its place in the drawing order, which is row by row and left to right except
// for hexagons staggered along x. There the result must agree with the column order in setupTiles,
// or the index list would no longer ascend.
ssize_t TMXLayer::getZForPos(const Vec2& pos) const {
    double z = static_cast<double>(pos.x) + static_cast<double>(pos.y) * _layerSize.width;
    if (_layerOrientation == TMXOrientationHex && _staggerAxis == TMXStaggerAxis_X) {
        const bool odd = isOdd(pos.x);
        const double half = static_cast<double>(pos.x) / 2 + static_cast<double>(pos.y) * _layerSize.width;
        if (_staggerIndex == TMXStaggerIndex_Odd) {
            // Odd columns follow the even ones of their row. In a width of 5, column 3 of row 0
            // gives 1.5 + 3 = 4.5, cut to 4 on return, and setupTiles does visit it fifth.
            z = odd ? half + std::ceil(_layerSize.width / 2.0) : half;
        } else {
            z = odd ? half : half + std::floor(_layerSize.width / 2.0);
        }
    }
    return static_cast<ssize_t>(cellInt(z));
}

// ---------------------------------------------------------------------------
// Children

void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {}

void TMXLayer::removeChild(Node* child, bool cleanup) {
    if (!child) {
        return;
    }
    if (child->getParent() != this) {
        log("TMXLayer::removeChild: not a child of this layer; ignored");
        return;
    }
    if (auto* sprite = dynamic_cast<Sprite*>(child)) {
        // The atlas index is read before the base class takes the sprite out. The list entry goes
        // at that same index, so that later entries keep matching their quads.
        const ssize_t atlasIndex = sprite->getAtlasIndex();
        const ssize_t cell = getAtlasIndexEntry(atlasIndex);
        if (cell >= 0) {
            if (_tiles && cell < cellInt(_layerSize.width) * cellInt(_layerSize.height)) {
                _tiles[cell] = 0;
            }
            eng_c_array_remove_value_at_index(_atlasIndexArray, atlasIndex);
        }
    }
    SpriteBatchNode::removeChild(child, cleanup);
}

} // namespace engine
