/*
 * Keeps many strips of elements in one array and turns them into a single camera-facing triangle
 * mesh. Each chain is a ring buffer inside its own slot range; edits only set dirty flags, and
 * render rebuilds buffers, vertices and indices as the flags require before queueing the draw. The
 * ribbon trail builds on this by binding nodes to free chains: its update lays new elements behind
 * each moving node, shortens the tail to match and fades older elements. Resizing empties the
 * chains, so sizes have to be settled before elements are added.
 */
#include "engine/scripted-particles/PSBillboardChain.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

// ---------------------------------------------------------------------------
// Chains

PSBillboardChain::PSBillboardChain(const std::string& textureFile, size_t maxElements, size_t numberOfChains,
                                   bool useTextureCoords, bool useColours, bool dynamic)
    : _elementsPerChain(maxElements), _chainCount(numberOfChains), _useTextureCoords(useTextureCoords),
      _useVertexColours(useColours), _dynamic(dynamic), _textureFile(textureFile) {
    // The depth test and culling values set here last only until setUpGraphics, called at the end
    // of the constructor, turns both on; blending stays as set. The retain is balanced by the
    // release in the destructor.
    _stateBlock = RenderState::StateBlock::create();
    if (_stateBlock) {
        _stateBlock->retain();
        _stateBlock->setCullFace(false);
        _stateBlock->setCullFaceSide(GL_BACK);
        _stateBlock->setDepthTest(false);
        _stateBlock->setDepthWrite(false);
        _stateBlock->setBlend(true);
    }
    resizeContainers();
    setUpGraphics(textureFile);
}

PSBillboardChain::~PSBillboardChain() {
    delete _meshCommand;
    for (Ref* owned : std::initializer_list<Ref*>{_stateBlock, _glProgramState, _vertexBuffer, _indexBuffer}) {
        if (owned) {
            owned->release();
        }
    }
}

void PSBillboardChain::setUpGraphics(const std::string& textureFile) {
    replaceRetained(_glProgramState, createParticleProgramState(textureFile, &_texture));
    delete _meshCommand;
    _meshCommand = newParticleMeshCommand();
    if (_stateBlock) {
        _stateBlock->setDepthTest(true);
        _stateBlock->setDepthWrite(false);
        _stateBlock->setCullFaceSide(GL_BACK);
        _stateBlock->setCullFace(true);
    }
}

// Only flags are set, so several setters in a row cost a single rebuild at the next render.
void PSBillboardChain::markAllDirty() {
    _indexContentDirty = true;
    _vertexContentDirty = true;
    _buffersNeedRecreating = true;
}

void PSBillboardChain::setElementsPerChain(size_t count) {
    _elementsPerChain = count;
    resizeContainers();
    markAllDirty();
}

// Every chain is empty afterwards, because resizeContainers resets all heads and tails.
void PSBillboardChain::setChainCount(size_t count) {
    _chainCount = count;
    resizeContainers();
    markAllDirty();
}

void PSBillboardChain::setUseTextureCoords(bool use) {
    _useTextureCoords = use;
    markAllDirty();
}

void PSBillboardChain::setUseVertexColours(bool use) {
    _useVertexColours = use;
    markAllDirty();
}

void PSBillboardChain::setDynamic(bool dynamic) {
    _dynamic = dynamic;
    markAllDirty();
}

// Texture coordinates live in the vertices alone, so neither the indices nor the buffers have to
// be rebuilt.
void PSBillboardChain::setTexCoordDirection(TexCoordDirection direction) {
    _texCoordDirection = direction;
    _vertexContentDirty = true;
}

void PSBillboardChain::setOtherTexCoordRange(float start, float end) {
    _otherTexCoordRange[0] = start;
    _otherTexCoordRange[1] = end;
    _vertexContentDirty = true;
}

void PSBillboardChain::setDepthTest(bool enabled) {
    if (_stateBlock) {
        _stateBlock->setDepthTest(enabled);
    }
}

void PSBillboardChain::setDepthWrite(bool enabled) {
    if (_stateBlock) {
        _stateBlock->setDepthWrite(enabled);
    }
}

// Gives each chain a contiguous slot range: with 20 elements per chain the ranges start at 0, 20,
// 40 and so on. Old element values may remain in the array but no longer count, since head and
// tail are marked empty.
void PSBillboardChain::resizeContainers() {
    _elements.resize(_elementsPerChain * _chainCount);
    _segments.resize(_chainCount);
    for (size_t i = 0; i < _chainCount; ++i) {
        _segments[i].start = i * _elementsPerChain;
        _segments[i].head = ChainSegment::SEGMENT_EMPTY;
        _segments[i].tail = ChainSegment::SEGMENT_EMPTY;
    }
}

// The ring fills downward and the newest element is the head. With 4 slots the elements go to 3,
// 2, 1, 0; a fifth wraps to slot 3, meets the tail there, pushes the tail to 2 and so replaces the
// oldest element.
void PSBillboardChain::addChainElement(size_t chainIndex, const ChainElement& element) {
    if (chainIndex >= _chainCount || _elementsPerChain == 0) {
        return;
    }
    ChainSegment& segment = _segments[chainIndex];
    if (segment.head == ChainSegment::SEGMENT_EMPTY) {
        segment.head = _elementsPerChain - 1;
        segment.tail = segment.head;
    } else {
        segment.head = previousSlot(segment.head);
        if (segment.head == segment.tail) {
            segment.tail = previousSlot(segment.tail);
        }
    }
    _elements[segment.start + segment.head] = element;
    _indexContentDirty = true;
    _vertexContentDirty = true;
}

// Drops the oldest element, the one at the tail. Removing the last one must mark the chain empty,
// because equal head and tail otherwise mean one element.
void PSBillboardChain::removeChainElement(size_t chainIndex) {
    if (chainIndex >= _chainCount || isEmpty(chainIndex)) {
        return;
    }
    ChainSegment& segment = _segments[chainIndex];
    if (segment.head == segment.tail) {
        segment.head = ChainSegment::SEGMENT_EMPTY;
        segment.tail = ChainSegment::SEGMENT_EMPTY;
    } else {
        segment.tail = previousSlot(segment.tail);
    }
    _indexContentDirty = true;
    _vertexContentDirty = true;
}

// The index counts from the head, so 0 is the newest element. Head and tail do not move, which is
// why the index data stays valid.
void PSBillboardChain::updateChainElement(size_t chainIndex, size_t elementIndex, const ChainElement& element) {
    if (chainIndex >= _chainCount || _elementsPerChain == 0) {
        return;
    }
    const ChainSegment& segment = _segments[chainIndex];
    _elements[segment.start + (segment.head + elementIndex) % _elementsPerChain] = element;
    _vertexContentDirty = true;
}

// The reference points into the shared element array, so it must not be kept across a change of
// the chain count or the elements per chain.
const ChainElement& PSBillboardChain::getChainElement(size_t chainIndex, size_t elementIndex) const {
    assert(chainIndex < _chainCount && _elementsPerChain > 0);
    const ChainSegment& segment = _segments[chainIndex];
    return _elements[segment.start + (segment.head + elementIndex) % _elementsPerChain];
}

// Handles a ring that wraps: with 20 slots, head 18 and tail 1, the unsigned difference underflows
// and adding 20 brings it to 4, for slots 18, 19, 0 and 1. An empty chain would count as 1, so
// callers test isEmpty first.
size_t PSBillboardChain::getElementCount(size_t chainIndex) const {
    const ChainSegment& segment = _segments[chainIndex];
    size_t count = segment.tail - segment.head + 1;
    if (segment.tail < segment.head) {
        count += _elementsPerChain;
    }
    return count;
}

void PSBillboardChain::clearChain(size_t chainIndex) {
    if (chainIndex >= _chainCount) {
        return;
    }
    _segments[chainIndex].head = ChainSegment::SEGMENT_EMPTY;
    _segments[chainIndex].tail = ChainSegment::SEGMENT_EMPTY;
    _indexContentDirty = true;
    _vertexContentDirty = true;
}

void PSBillboardChain::clearAllChains() {
    for (size_t i = 0; i < _chainCount; ++i) {
        clearChain(i);
    }
}

void PSBillboardChain::recreateBuffers() {
    if (!_buffersNeedRecreating) {
        return;
    }
    replaceRetained(_vertexBuffer, static_cast<VertexBuffer*>(nullptr));
    replaceRetained(_indexBuffer, static_cast<IndexBuffer*>(nullptr));
    _vertices.clear();
    _indices.clear();
    _indexCountUsed = 0;
    const size_t slots = _elementsPerChain * _chainCount;
    if (slots > kMaxSlots) {
        // More slots than 16-bit indices address: nothing is drawn rather
        // than strips joined to the wrong vertices.
        if (!_reportedSize) {
            log("PSBillboardChain: %zu chains of %zu elements are more than 16-bit indices address; not drawn",
                _chainCount, _elementsPerChain);
            _reportedSize = true;
        }
        // Clearing the flag stops the attempt from repeating each frame; a later change of size
        // sets it again. The emptied vertex list makes render return early.
        _buffersNeedRecreating = false;
        return;
    }
    if (slots == 0) {
        _buffersNeedRecreating = false;
        return;
    }
    replaceRetained(_vertexBuffer,
                    VertexBuffer::create(sizeof(ParticleVertex), static_cast<int>(2 * slots), GL_STATIC_DRAW));
    ParticleVertex blank;
    // White is what remains visible when vertex colours are off, since refillVertices then leaves
    // the colours alone. Switching them off recreates the buffers, which also wipes colours
    // written earlier.
    blank.color = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    _vertices.assign(2 * slots, blank);
    replaceRetained(_indexBuffer,
                    IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, static_cast<int>(6 * slots), GL_STATIC_DRAW));
    // Sized for six indices per slot, more than the strips can need, because a chain of n elements
    // has only n - 1 pieces.
    _indices.assign(6 * slots, 0);
    // A buffer that could not be made is tried again at the next rebuild.
    _buffersNeedRecreating = !_vertexBuffer || !_indexBuffer;
    _indexContentDirty = true;
    _vertexContentDirty = true;
}

// Writes two vertices per element, one on each side of the strip. Chains with fewer than two
// elements have no direction and are skipped here and in refillIndices alike.
void PSBillboardChain::refillVertices(const Mat4& cameraWorld) {
    recreateBuffers();
    if (!_vertexContentDirty || _vertices.empty()) {
        return;
    }
    // Elements 12 to 14 of the matrix are its translation, which is the camera's position in the
    // world.
    const Vec3 eye(cameraWorld.m[12], cameraWorld.m[13], cameraWorld.m[14]);
    for (size_t chain = 0; chain < _chainCount; ++chain) {
        const ChainSegment& segment = _segments[chain];
        if (isEmpty(chain) || getElementCount(chain) < 2) {
            continue;
        }
        size_t e = segment.head;
        while (true) {
            const ChainElement& current = _elements[segment.start + e];
            Vec3 tangent;
            // The ends use their single neighbour, while inner elements use the line between both
            // neighbours, which smooths the bend. For points (0,0,0), (10,0,0) and (10,10,0) the
            // middle tangent is (10,10,0).
            if (e == segment.head) {
                tangent = _elements[segment.start + nextSlot(e)].position - current.position;
            } else if (e == segment.tail) {
                tangent = current.position - _elements[segment.start + previousSlot(e)].position;
            } else {
                tangent = _elements[segment.start + nextSlot(e)].position -
                          _elements[segment.start + previousSlot(e)].position;
            }
            Vec3 perpendicular;
            // A vector at right angles to both the strip and the line to the camera makes the
            // strip face the viewer. Half the width goes to each side, so a width of 10 moves the
            // vertices 5 units either way.
            Vec3::cross(tangent, eye - current.position, &perpendicular);
            perpendicular.normalize();
            perpendicular = perpendicular * (current.width * 0.5f);

            // Vertex places follow the slot, not the order along the chain: slot 21 owns vertices
            // 42 and 43. The index code relies on the same mapping, so the two must change
            // together.
            const size_t slot = segment.start + e;
            ParticleVertex& minus = _vertices[2 * slot];
            ParticleVertex& plus = _vertices[2 * slot + 1];
            minus.position = current.position - perpendicular;
            plus.position = current.position + perpendicular;
            if (_useVertexColours) {
                minus.color = current.colour;
                plus.color = current.colour;
            }
            if (_useTextureCoords) {
                // The element's own coordinate runs along the strip and the other range spans its
                // width; the direction setting decides which of them is u and which is v.
                if (_texCoordDirection == TexCoordDirection::U) {
                    minus.uv = Vec2(current.texCoord, _otherTexCoordRange[0]);
                    plus.uv = Vec2(current.texCoord, _otherTexCoordRange[1]);
                } else {
                    minus.uv = Vec2(_otherTexCoordRange[0], current.texCoord);
                    plus.uv = Vec2(_otherTexCoordRange[1], current.texCoord);
                }
            }
            // The test comes after the vertices are written because the tail needs its pair too.
            // The index loop stops before the tail, as no piece follows it.
            if (e == segment.tail) {
                break;
            }
            e = nextSlot(e);
        }
    }
    if (_vertexBuffer) {
        _vertexBuffer->updateVertices(_vertices.data(), static_cast<int>(_vertices.size()), 0);
    }
    _vertexContentDirty = false;
}

void PSBillboardChain::refillIndices() {
    recreateBuffers();
    if (!_indexContentDirty || _indices.empty()) {
        return;
    }
    // Indices are packed without gaps across chains, so skipped chains take no room and one count
    // describes the whole draw.
    size_t position = 0;
    for (size_t chain = 0; chain < _chainCount; ++chain) {
        const ChainSegment& segment = _segments[chain];
        if (isEmpty(chain) || getElementCount(chain) < 2) {
            continue;
        }
        for (size_t e = segment.head; e != segment.tail; e = nextSlot(e)) {
            // The mask keeps the slot within 15 bits, so twice the slot plus one still fits a
            // 16-bit index. For slots 3 and 4 this gives b = 6 and c = 8, and the triangles 6, 7,
            // 8 and 7, 9, 8.
            const auto b = static_cast<uint16_t>(2 * ((segment.start + e) & 0x7FFF));
            const auto c = static_cast<uint16_t>(2 * ((segment.start + nextSlot(e)) & 0x7FFF));
            const uint16_t six[6] = {b, static_cast<uint16_t>(b + 1), c,
                                     static_cast<uint16_t>(b + 1), static_cast<uint16_t>(c + 1), c};
            std::copy(six, six + 6, _indices.begin() + static_cast<std::ptrdiff_t>(position));
            position += 6;
        }
    }
    // Only what this rebuild wrote is drawn: entries past it belong to
    // earlier, longer chains.
    _indexCountUsed = position;
    if (_indexBuffer && position > 0) {
        _indexBuffer->updateIndices(_indices.data(), static_cast<int>(position), 0);
    }
    _indexContentDirty = false;
}

void PSBillboardChain::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    if (_chainCount == 0) {
        return;
    }
    // With no visiting camera the matrix stays at its default and the strips are turned toward
    // that matrix's translation instead.
    Mat4 cameraWorld;
    if (const Camera* camera = Camera::getVisitingCamera()) {
        cameraWorld = camera->getNodeToWorldTransform();
    }
    refillVertices(cameraWorld);
    refillIndices();
    if (_vertices.empty() || _indexCountUsed == 0) {
        return;
    }
    // The texture is looked up without loading: a texture gone from the
    // cache draws untextured until it is back.
    const EngineServices& engine = services();
    assert(engine.textureCache && "the director publishes its texture cache");
    Texture2D* cached = _textureFile.empty() ? nullptr : engine.textureCache->getTextureForKey(_textureFile);
    // Graphics are set up again only when the cache and the held texture disagree: with an empty
    // name once the texture has gone, and with the real name once it is back.
    if (!cached && _texture) {
        setUpGraphics("");
    } else if (cached && !_texture) {
        setUpGraphics(_textureFile);
    }
    ParticleMeshDraw draw;
    draw.command = _meshCommand;
    draw.programState = _glProgramState;
    draw.stateBlock = _stateBlock;
    draw.texture = _texture;
    draw.vertexBuffer = _vertexBuffer;
    draw.indexBuffer = _indexBuffer;
    const BlendFunc blend = particleSystem ? particleSystem->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
    queueParticleMesh(renderer, draw, _vertices, _vertices.size(), _indices, _indexCountUsed, transform, blend);
}

// ---------------------------------------------------------------------------
// Ribbon trails

PSRibbonTrail::PSRibbonTrail(const std::string& textureFile, size_t maxElements, size_t numberOfChains,
                             bool useTextureCoords, bool useColours)
    : PSBillboardChain(textureFile, maxElements, 0, useTextureCoords, useColours, true) {
    // The base is built with 0 chains so that setChainCount sees every chain as new and puts it on
    // the free list. Had the base received the real count, the list would stay empty and no node
    // could be added.
    setTrailLength(100.0f);
    setChainCount(numberOfChains);
    setTexCoordDirection(TexCoordDirection::V);
}

float& PSRibbonTrail::fadeAccumulator() {
    // One value shared by all trails, returned by reference so that update can both add to it and
    // reset it.
    static float accumulator = 0.0f;
    return accumulator;
}

void PSRibbonTrail::setElementsPerChain(size_t count) {
    PSBillboardChain::setElementsPerChain(count);
    // The trail length is split evenly: 100 over 20 elements gives pieces of 5. A count of 0
    // avoids the division and takes the whole length.
    _elementLength = count > 0 ? _trailLength / static_cast<float>(count) : _trailLength;
    _squaredElementLength = _elementLength * _elementLength;
    unsettleAll();
    resetAllTrails();
}

void PSRibbonTrail::setChainCount(size_t count) {
    const size_t oldCount = _chainCount;
    PSBillboardChain::setChainCount(count);
    _initialColours.resize(count, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    _colourChanges.resize(count, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    _initialWidths.resize(count, 10.0f);
    _widthChanges.resize(count, 0.0f);
    // The base call has just emptied all chains, so remembered node positions no longer describe
    // anything and are discarded.
    _followed.assign(count, Followed());
    if (count < oldCount) {
        _freeChains.erase(std::remove_if(_freeChains.begin(), _freeChains.end(),
                                         [count](size_t chain) { return chain >= count; }),
                          _freeChains.end());
    } else {
        for (size_t chain = oldCount; chain < count; ++chain) {
            // Inserting at the front while addNode takes from the back hands out low numbers
            // first: three new chains are stored as 2, 1, 0 and chain 0 goes first.
            _freeChains.insert(_freeChains.begin(), chain);
        }
    }
    resetAllTrails();
}

// A chain that a node follows does not stay empty: its trail restarts at the node's current
// position.
void PSRibbonTrail::clearChain(size_t chainIndex) {
    PSBillboardChain::clearChain(chainIndex);
    unsettle(chainIndex);
    for (size_t i = 0; i < _nodeChains.size(); ++i) {
        if (_nodeChains[i] == chainIndex) {
            resetTrail(chainIndex, _nodes[i]);
            break;
        }
    }
}

void PSRibbonTrail::setTrailLength(float length) {
    _trailLength = length;
    _elementLength = _elementsPerChain > 0 ? length / static_cast<float>(_elementsPerChain) : length;
    _squaredElementLength = _elementLength * _elementLength;
    unsettleAll();
}

void PSRibbonTrail::addNode(Node* node) {
    if (_freeChains.empty() || !node || _chainOfNode.count(node) != 0) {
        return;
    }
    const size_t chain = _freeChains.back();
    _freeChains.pop_back();
    // Entries at the same place in _nodeChains and _nodes belong together, and _chainOfNode
    // repeats the pairing for lookup by node. Adding and removing must keep all three in step.
    _nodeChains.push_back(chain);
    _chainOfNode[node] = chain;
    resetTrail(chain, node);
    _nodes.push_back(node);
}

void PSRibbonTrail::removeNode(Node* node) {
    auto found = std::find(_nodes.begin(), _nodes.end(), node);
    if (found == _nodes.end()) {
        return;
    }
    const auto place = static_cast<size_t>(found - _nodes.begin());
    const size_t chain = _nodeChains[place];
    // Calls the base version on purpose: the node is still listed here, so this class's own
    // clearChain would start the trail anew.
    PSBillboardChain::clearChain(chain);
    unsettle(chain);
    _freeChains.push_back(chain);
    _nodes.erase(found);
    _nodeChains.erase(_nodeChains.begin() + static_cast<std::ptrdiff_t>(place));
    _chainOfNode.erase(node);
}

// An unknown node yields SEGMENT_EMPTY, which callers must check before using the result as a
// chain index.
size_t PSRibbonTrail::getChainOfNode(Node* node) const {
    auto found = _chainOfNode.find(node);
    return found == _chainOfNode.end() ? ChainSegment::SEGMENT_EMPTY : found->second;
}

void PSRibbonTrail::setInitialColour(size_t chainIndex, const Vec4& colour) {
    if (chainIndex < _initialColours.size()) {
        _initialColours[chainIndex] = colour;
    }
}

void PSRibbonTrail::setInitialColour(size_t chainIndex, float r, float g, float b, float a) {
    setInitialColour(chainIndex, Vec4(r, g, b, a));
}

void PSRibbonTrail::setColourChange(size_t chainIndex, const Vec4& valuePerSecond) {
    if (chainIndex < _colourChanges.size()) {
        _colourChanges[chainIndex] = valuePerSecond;
        manageController();
    }
}

void PSRibbonTrail::setColourChange(size_t chainIndex, float r, float g, float b, float a) {
    setColourChange(chainIndex, Vec4(r, g, b, a));
}

void PSRibbonTrail::setInitialWidth(size_t chainIndex, float width) {
    if (chainIndex < _initialWidths.size()) {
        _initialWidths[chainIndex] = width;
    }
}

void PSRibbonTrail::setWidthChange(size_t chainIndex, float widthDeltaPerSecond) {
    if (chainIndex < _widthChanges.size()) {
        _widthChanges[chainIndex] = widthDeltaPerSecond;
        manageController();
    }
}

// Recomputed after each change of a fade rate, so that update can skip fading altogether while all
// rates are zero.
void PSRibbonTrail::manageController() {
    _fades = false;
    for (size_t i = 0; i < _chainCount && !_fades; ++i) {
        const Vec4& change = _colourChanges[i];
        _fades = _widthChanges[i] != 0.0f || change.x != 0.0f || change.y != 0.0f || change.z != 0.0f ||
                 change.w != 0.0f;
    }
}

Vec3 PSRibbonTrail::nodePosition(Node* node) const {
    Vec3 position = node->getPosition3D();
    if (_referenceNode) {
        const Mat4 toReference = _referenceNode->getWorldToNodeTransform();
        // The fourth component of 1 makes the matrix's translation apply, as a position needs.
        toReference.transformVector(position.x, position.y, position.z, 1.0f, &position);
    }
    return position;
}

void PSRibbonTrail::resetTrail(size_t chainIndex, Node* node) {
    // The base version is needed here, because this class's clearChain calls resetTrail and the
    // two would recurse without end.
    PSBillboardChain::clearChain(chainIndex);
    unsettle(chainIndex);
    const ChainElement element(nodePosition(node), _initialWidths[chainIndex], 0.0f, _initialColours[chainIndex],
                               node->getRotationQuat());
    // Two equal elements are the least a trail can work with: the head moves with the node while
    // the one behind it is the fixed point that distances are measured from.
    addChainElement(chainIndex, element);
    addChainElement(chainIndex, element);
}

void PSRibbonTrail::resetAllTrails() {
    for (size_t i = 0; i < _nodes.size(); ++i) {
        resetTrail(_nodeChains[i], _nodes[i]);
    }
}

void PSRibbonTrail::update(float delta, bool followNodes) {
    if (_fades) {
        float& accumulator = fadeAccumulator();
        if (accumulator > 0.5f) {
            fadeTrails(delta);
            accumulator = 0.0f;
        }
        accumulator += delta;
    }
    // Fading above still runs when following is switched off, so a trail can die away without
    // growing.
    if (!followNodes) {
        return;
    }
    for (const auto& entry : _chainOfNode) {
        updateTrail(entry.second, entry.first);
    }
}

void PSRibbonTrail::updateTrail(size_t chainIndex, Node* node) {
    if (chainIndex >= _chainCount || _elementsPerChain < 2 || isEmpty(chainIndex)) {
        return;
    }
    // This is a reference to the live segment, so each element added in the loop moves the head
    // seen by the next pass.
    const ChainSegment& segment = _segments[chainIndex];
    const Vec3 position = nodePosition(node);
    Followed& followed = _followed[chainIndex];
    // An unmoved node needs no work once its head piece is shorter than one element.
    if (followed.settled && followed.position == position) {
        return;
    }
    bool done = false;
    float finalSquaredLength = 0.0f;
    while (!done) {
        const ChainElement& next = element(chainIndex, nextSlot(segment.head));
        Vec3 difference = position - next.position;
        const float squaredLength = difference.lengthSquared();
        if (squaredLength >= _squaredElementLength) {
            ChainElement& head = element(chainIndex, segment.head);
            // Pins the old head exactly one element length from its neighbour, then adds a new
            // head at the node. With length 5, the neighbour at 0 and the node at 12, the passes
            // pin elements at 5 and 10 and leave a head piece of 2.
            head.position = next.position + difference * (_elementLength / std::sqrt(squaredLength));
            const Vec3 movedHead = head.position;
            addChainElement(chainIndex, ChainElement(position, _initialWidths[chainIndex], 0.0f,
                                                     _initialColours[chainIndex], node->getRotationQuat()));
            difference = position - movedHead;
            finalSquaredLength = difference.lengthSquared();
            done = finalSquaredLength <= _squaredElementLength;
        } else {
            element(chainIndex, segment.head).position = position;
            finalSquaredLength = squaredLength;
            done = true;
        }
        // When the ring is full, the tail piece shrinks by what the head piece has grown, keeping
        // the trail's length steady: with elements of 5 and a head piece of 2, the tail piece
        // becomes 3. The length check avoids dividing by zero when both points coincide.
        if (nextSlot(segment.tail) == segment.head) {
            const ChainElement& preTail = element(chainIndex, previousSlot(segment.tail));
            ChainElement& tail = element(chainIndex, segment.tail);
            const Vec3 tailPiece = tail.position - preTail.position;
            const float tailLength = tailPiece.length();
            if (tailLength > 1e-6f) {
                tail.position = preTail.position + tailPiece * ((_elementLength - difference.length()) / tailLength);
            }
        }
    }
    // A head piece exactly one element long would lay another element on a
    // further call; anything shorter leaves the chain as it is.
    followed.position = position;
    followed.settled = finalSquaredLength < _squaredElementLength;
    _vertexContentDirty = true;
}

void PSRibbonTrail::fadeTrails(float delta) {
    for (size_t chain = 0; chain < _chainCount; ++chain) {
        if (isEmpty(chain) || getElementCount(chain) < 2) {
            continue;
        }
        const ChainSegment& segment = _segments[chain];
        size_t e = segment.head;
        do {
            // Stepping before the first change spares the head, which keeps the initial width and
            // colour. Rates are subtracted, so a positive one shrinks: width 10 at 4 per second
            // over 0.5 seconds becomes 8, and it stops at 0.
            e = nextSlot(e);
            ChainElement& faded = element(chain, e);
            faded.width = std::max(0.0f, faded.width - _widthChanges[chain] * delta);
            faded.colour = faded.colour - _colourChanges[chain] * delta;
            faded.colour.clamp(Vec4(0.0f, 0.0f, 0.0f, 0.0f), Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        } while (e != segment.tail);
    }
    _vertexContentDirty = true;
}

} // namespace engine
