#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"

#include <GLES2/gl2.h>

#include <string>
#include <sys/types.h>

namespace engine {

class Texture2D;

// An array of textured quads that share one texture, mirrored into a GL
// vertex buffer; any contiguous range of them is drawn with one glDrawElements.
// Owners write quads through the operations below or directly through
// getQuads, and resize the atlas before they need more quads than its
// capacity. Arguments outside the quads in use or the capacity are ignored.
class TextureAtlas : public Ref {
public:
    // The most quads an atlas holds: the 16-bit indices of quad q reach
    // vertex 4q + 3, which must stay below 65,536.
    static constexpr ssize_t MAX_CAPACITY = 16384;

    TextureAtlas();
    ~TextureAtlas() override;

    // Retains the texture (which may be null) and makes room for capacity
    // quads, none in use. False when the capacity is negative or above
    // MAX_CAPACITY or memory runs out; the texture is then not kept.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    // Retains the new texture and releases the old one; quads are kept.
    void setTexture(Texture2D* texture);

    // The quads for direct writing; marks the atlas for upload.
    V3F_C4B_T2F_Quad* getQuads();
    // Reading them leaves the atlas as it is.
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    // Copies the quad to index (below the capacity); the quads in use grow to
    // cover it.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // Moves the quads from index (at most the number in use) up by one and
    // stores the quad there; needs a free slot.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // Moves the quads after index (one in use) down by one.
    void removeQuadAtIndex(ssize_t index);
    // No quads in use; nothing is uploaded until quads are added again.
    void removeAllQuads();
    // For owners that filled quads through getQuads: the count in use is
    // raised (or lowered) by amount, kept within 0 and the capacity.
    void increaseTotalQuadsWith(ssize_t amount);

    // Keeps the first min(quads in use, capacity) quads. On failure (negative
    // or too large a capacity, no memory) nothing changes and false is returned.
    bool resizeCapacity(ssize_t capacity);

    // All quads in use.
    void drawQuads();
    // count quads from quad start, cut at the capacity. Uploads the quads in
    // use first when they changed.
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start);

    virtual std::string getDescription() const;

protected:
    void setupIndices();
    void setupVBOandVAO();
    void setupVBO();
    void mapBuffers();
    void releaseResources();

    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
};

} // namespace engine
