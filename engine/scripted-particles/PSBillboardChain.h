#pragma once
// Strips that face the camera: a billboard chain keeps any number of
// chains, each a ring of elements (position, width, colour), and draws them
// all as one mesh, two vertices an element. A ribbon trail is a chain per
// followed node: its head follows the node, elements are laid at a fixed
// spacing, the tail is pulled in to keep the length, and older elements fade.
// Used by the ribbon-trail and beam renderers.
// Depends on: PSRender (vertex format and drawing parts), the scene node.

#include "engine/scripted-particles/PSRender.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Node;

struct ChainElement {
    ChainElement() = default;
    ChainElement(const Vec3& position, float width, float texCoord, const Vec4& colour,
                 const Quaternion& orientation)
        : position(position), width(width), texCoord(texCoord), colour(colour), orientation(orientation) {}

    Vec3 position;
    float width = 0.0f;
    float texCoord = 0.0f;
    Vec4 colour;
    Quaternion orientation;
};

struct ChainSegment {
    static constexpr size_t SEGMENT_EMPTY = static_cast<size_t>(-1);
    size_t start = 0;
    size_t head = SEGMENT_EMPTY;
    size_t tail = SEGMENT_EMPTY;
};

class PSBillboardChain {
public:
    enum class TexCoordDirection { U = 0, V = 1 };

    // Vertex numbers and index positions are 16-bit: at most this many slots
    // (elements per chain times chains) are drawn.
    static constexpr size_t kMaxSlots = 10922;

    PSBillboardChain(const std::string& textureFile = "", size_t maxElements = 20, size_t numberOfChains = 1,
                     bool useTextureCoords = true, bool useColours = true, bool dynamic = true);
    PSBillboardChain(const PSBillboardChain&) = delete;
    PSBillboardChain& operator=(const PSBillboardChain&) = delete;
    virtual ~PSBillboardChain();

    virtual void setElementsPerChain(size_t count);
    virtual size_t getElementsPerChain() const { return _elementsPerChain; }
    virtual void setChainCount(size_t count);
    virtual size_t getChainCount() const { return _chainCount; }
    virtual void setUseTextureCoords(bool use);
    virtual bool getUseTextureCoords() const { return _useTextureCoords; }
    virtual void setTexCoordDirection(TexCoordDirection direction);
    virtual TexCoordDirection getTexCoordDirection() const { return _texCoordDirection; }
    virtual void setOtherTexCoordRange(float start, float end);
    virtual const float* getOtherTexCoordRange() const { return _otherTexCoordRange; }
    virtual void setUseVertexColours(bool use);
    virtual bool getUseVertexColours() const { return _useVertexColours; }
    virtual void setDynamic(bool dynamic);
    virtual bool getDynamic() const { return _dynamic; }

    // Stores the element at a new head; a full ring drops its oldest element.
    virtual void addChainElement(size_t chainIndex, const ChainElement& element);
    // Drops the oldest element.
    virtual void removeChainElement(size_t chainIndex);
    // The element elementIndex places from the head.
    virtual void updateChainElement(size_t chainIndex, size_t elementIndex, const ChainElement& element);
    virtual const ChainElement& getChainElement(size_t chainIndex, size_t elementIndex) const;
    // tail - head + 1 around the ring; an empty chain reads 1, as its
    // markers are equal.
    virtual size_t getElementCount(size_t chainIndex) const;
    virtual void clearChain(size_t chainIndex);
    virtual void clearAllChains();

    void setDepthTest(bool enabled);
    void setDepthWrite(bool enabled);
    RenderState::StateBlock* getStateBlock() const { return _stateBlock; }
    Texture2D* getTexture() const { return _texture; }

    // One draw of every chain holding two elements or more.
    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem);

    const std::vector<ChainSegment>& getSegments() const { return _segments; }
    const std::vector<ParticleVertex>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    // The index entries the latest rebuild wrote: what is drawn.
    size_t getIndexCountUsed() const { return _indexCountUsed; }
    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    IndexBuffer* getIndexBuffer() const { return _indexBuffer; }

protected:
    virtual void resizeContainers();
    virtual void prepareVertexLayout() {}
    virtual void recreateBuffers();
    virtual void refillVertices(const Mat4& cameraWorld);
    virtual void refillIndices();
    void setUpGraphics(const std::string& textureFile);
    bool isEmpty(size_t chainIndex) const { return _segments[chainIndex].head == ChainSegment::SEGMENT_EMPTY; }
    // The slot after or before slot within a ring.
    size_t nextSlot(size_t slot) const { return slot + 1 == _elementsPerChain ? 0 : slot + 1; }
    size_t previousSlot(size_t slot) const { return slot == 0 ? _elementsPerChain - 1 : slot - 1; }
    ChainElement& element(size_t chainIndex, size_t slot) { return _elements[_segments[chainIndex].start + slot]; }
    void markAllDirty();

    size_t _elementsPerChain;
    size_t _chainCount;
    bool _useTextureCoords;
    bool _useVertexColours;
    bool _dynamic;
    bool _buffersNeedRecreating = true;
    bool _indexContentDirty = true;
    bool _vertexContentDirty = true;
    TexCoordDirection _texCoordDirection = TexCoordDirection::U;
    float _otherTexCoordRange[2] = {0.0f, 1.0f};
    std::vector<ChainElement> _elements;
    std::vector<ChainSegment> _segments;

    MeshCommand* _meshCommand = nullptr;
    RenderState::StateBlock* _stateBlock = nullptr;
    Texture2D* _texture = nullptr;
    GLProgramState* _glProgramState = nullptr;
    IndexBuffer* _indexBuffer = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    std::vector<ParticleVertex> _vertices;
    std::vector<uint16_t> _indices;
    size_t _indexCountUsed = 0;
    std::string _textureFile;
    bool _reportedSize = false;
};

class PSRibbonTrail : public PSBillboardChain {
public:
    PSRibbonTrail(const std::string& textureFile = "", size_t maxElements = 20, size_t numberOfChains = 1,
                  bool useTextureCoords = true, bool useColours = true);
    ~PSRibbonTrail() override = default;

    // A node is followed only while a chain is free: further nodes are refused.
    virtual void addNode(Node* node);
    virtual void removeNode(Node* node);
    // SEGMENT_EMPTY for a node that is not followed.
    virtual size_t getChainOfNode(Node* node) const;
    virtual void setTrailLength(float length);
    virtual float getTrailLength() const { return _trailLength; }
    virtual void setInitialColour(size_t chainIndex, const Vec4& colour);
    virtual void setInitialColour(size_t chainIndex, float r, float g, float b, float a = 1.0f);
    virtual const Vec4& getInitialColour(size_t chainIndex) const { return _initialColours[chainIndex]; }
    virtual void setColourChange(size_t chainIndex, const Vec4& valuePerSecond);
    virtual void setInitialWidth(size_t chainIndex, float width);
    virtual float getInitialWidth(size_t chainIndex) const { return _initialWidths[chainIndex]; }
    virtual void setWidthChange(size_t chainIndex, float widthDeltaPerSecond);
    virtual float getWidthChange(size_t chainIndex) const { return _widthChanges[chainIndex]; }
    virtual void setColourChange(size_t chainIndex, float r, float g, float b, float a);
    virtual const Vec4& getColourChange(size_t chainIndex) const { return _colourChanges[chainIndex]; }

    void setElementsPerChain(size_t count) override;
    void setChainCount(size_t count) override;
    void clearChain(size_t chainIndex) override;

    // The frame's work: fading (through the accumulator all trails share),
    // then, with followNodes, every followed node drives its chain.
    void update(float delta, bool followNodes = true);

    void setReferenceNode(Node* node) { _referenceNode = node; }
    Node* getReferenceNode() const { return _referenceNode; }
    float getElementLength() const { return _elementLength; }
    bool isFading() const { return _fades; }
    const std::vector<size_t>& getFreeChains() const { return _freeChains; }
    const std::vector<Node*>& getNodes() const { return _nodes; }

    // The fading accumulator shared by every trail of the process.
    static float& fadeAccumulator();

protected:
    void manageController();
    void updateTrail(size_t chainIndex, Node* node);
    void resetTrail(size_t chainIndex, Node* node);
    void resetAllTrails();
    void fadeTrails(float delta);
    Vec3 nodePosition(Node* node) const;

    std::vector<Node*> _nodes;
    std::vector<size_t> _nodeChains;
    std::vector<size_t> _freeChains;
    std::unordered_map<Node*, size_t> _chainOfNode;
    float _trailLength = 100.0f;
    float _elementLength = 5.0f;
    float _squaredElementLength = 25.0f;
    std::vector<Vec4> _initialColours;
    std::vector<Vec4> _colourChanges;
    std::vector<float> _initialWidths;
    std::vector<float> _widthChanges;
    Node* _referenceNode = nullptr;
    bool _fades = false;
    // Where each chain's node was when it last drove the chain, while a
    // further call at that place would change nothing (the head piece then
    // ended shorter than an element). The technique updates every trail once
    // per particle: only the first call a frame does the work.
    struct Followed {
        Vec3 position;
        bool settled = false;
    };
    std::vector<Followed> _followed;
    void unsettle(size_t chainIndex) {
        if (chainIndex < _followed.size()) {
            _followed[chainIndex].settled = false;
        }
    }
    void unsettleAll() {
        for (Followed& followed : _followed) {
            followed.settled = false;
        }
    }
};

} // namespace engine
