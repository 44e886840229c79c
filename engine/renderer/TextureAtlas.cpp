/*
 * Keeps quads in a CPU array and draws ranges of them from a GL vertex buffer and an index buffer.
 * Edits touch only the CPU array and the count in use, and those that change quad data set _dirty;
 * the next draw that passes its range checks uploads the quads in use and clears the flag.
 * Initialisation must come before drawing, because it creates the GL buffers; with vertex array
 * objects the attribute layout is recorded once, otherwise it is set again for each draw. Resizing
 * replaces the CPU arrays and refills the same GL buffers.
 */
#include "engine/renderer/TextureAtlas.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/EngineServices.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
constexpr size_t kIndicesPerQuad = 6;
constexpr size_t kIndexBytesPerQuad = kIndicesPerQuad * sizeof(GLushort);

// The offsets are relative to whichever buffer is bound to GL_ARRAY_BUFFER at the time of the
// call, so the vertex buffer must be bound first. Colour bytes are normalised: 255 reaches the
// shader as 1.0.
void setVertexAttribPointers() {
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

bool useVertexArrayObjects() {
    return Configuration::getInstance()->supportsShareableVAO() && glext::hasVertexArrayObjects();
}

} // namespace

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas() {
    releaseResources();
}

// Returns the atlas to its empty state. Names and pointers are reset as they are freed, so calling
// it again does nothing harmful; the destructor, each init and a failed init all rely on that.
void TextureAtlas::releaseResources() {
    std::free(_quads);
    _quads = nullptr;
    std::free(_indices);
    _indices = nullptr;
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) {
        glDeleteBuffers(2, _buffersVBO);
        _buffersVBO[0] = _buffersVBO[1] = 0;
    }
    if (_VAOname != 0) {
        glext::deleteVertexArrays(1, &_VAOname);
        _VAOname = 0;
        GLStateCache::bindVAO(0);
    }
    if (_texture) {
        _texture->release();
        _texture = nullptr;
    }
    _capacity = 0;
    _totalQuads = 0;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    // A second init starts over.
    releaseResources();

    if (capacity < 0 || capacity > MAX_CAPACITY) {
        return false;
    }
    _totalQuads = 0;
    _capacity = capacity;
    _texture = texture;
    if (_texture) {
        _texture->retain();
    }

    const size_t count = static_cast<size_t>(capacity);
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count, kQuadBytes));
    _indices = static_cast<GLushort*>(std::calloc(count, kIndexBytesPerQuad));
    // For a capacity of 0, calloc may return null without having failed, so null counts as an
    // error only when quads were requested.
    if (capacity > 0 && (!_quads || !_indices)) {
        releaseResources();
        return false;
    }

    setupIndices();
    if (useVertexArrayObjects()) {
        setupVBOandVAO();
    } else {
        setupVBO();
    }
    _dirty = true;
    return true;
}

// Each quad becomes two triangles sharing the edge between its second and third vertices, which
// they traverse in opposite directions so both have the same winding. Quad 2 starts at vertex 8
// and gets 8, 9, 10 and 11, 10, 9. The contents depend only on the capacity, so editing quads
// never touches the indices.
void TextureAtlas::setupIndices() {
    for (ssize_t q = 0; q < _capacity; ++q) {
        GLushort* out = _indices + q * kIndicesPerQuad;
        const GLushort first = static_cast<GLushort>(q * 4);
        out[0] = first;
        out[1] = static_cast<GLushort>(first + 1);
        out[2] = static_cast<GLushort>(first + 2);
        out[3] = static_cast<GLushort>(first + 3);
        out[4] = static_cast<GLushort>(first + 2);
        out[5] = static_cast<GLushort>(first + 1);
    }
}

void TextureAtlas::setupVBOandVAO() {
    glext::genVertexArrays(1, &_VAOname);
    GLStateCache::bindVAO(_VAOname);

    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * _capacity), _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    setVertexAttribPointers();

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kIndexBytesPerQuad * _capacity), _indices,
                 GL_STATIC_DRAW);

    // The vertex array object is unbound first because the element buffer binding is part of its
    // state; clearing that binding earlier would leave it without indices.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TextureAtlas::setupVBO() {
    glGenBuffers(2, _buffersVBO);
    mapBuffers();
}

// Reallocates both GL buffers at the current capacity under their existing names, so a vertex
// array object that refers to them stays valid. Without buffers it does nothing.
void TextureAtlas::mapBuffers() {
    if (_buffersVBO[0] == 0) {
        return;
    }
    // Keeps the element buffer binds below from altering the state of a bound vertex array object.
    GLStateCache::bindVAO(0);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * _capacity), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kIndexBytesPerQuad * _capacity), _indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::setTexture(Texture2D* texture) {
    // Retaining before releasing keeps the texture alive when the same one is set again.
    if (texture) {
        texture->retain();
    }
    if (_texture) {
        _texture->release();
    }
    _texture = texture;
}

// The flag is set at the call, not at the write. Writing through a kept pointer after a draw needs
// another getQuads or setDirty to be uploaded.
V3F_C4B_T2F_Quad* TextureAtlas::getQuads() {
    _dirty = true;
    return _quads;
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    if (!quad || index < 0 || index >= _capacity) {
        return;
    }
    // Writing past the end brings the skipped slots into use as they are: with 2 quads in use,
    // index 5 makes the count 6.
    _totalQuads = std::max(index + 1, _totalQuads);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    if (!quad || index < 0 || index > _totalQuads || _totalQuads >= _capacity) {
        return;
    }
    const ssize_t moving = _totalQuads - index;
    ++_totalQuads;
    if (moving > 0) {
        // The ranges overlap, hence memmove. With 5 quads in use and index 2, quads 2 to 4 move to
        // slots 3 to 5.
        std::memmove(&_quads[index + 1], &_quads[index], kQuadBytes * static_cast<size_t>(moving));
    }
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
    if (index < 0 || index >= _totalQuads) {
        return;
    }
    const ssize_t moving = _totalQuads - index - 1;
    if (moving > 0) {
        std::memmove(&_quads[index], &_quads[index + 1], kQuadBytes * static_cast<size_t>(moving));
    }
    --_totalQuads;
    _dirty = true;
}

// Neither the array nor _dirty changes; drawQuads then returns early on a count of 0.
void TextureAtlas::removeAllQuads() {
    _totalQuads = 0;
}

void TextureAtlas::increaseTotalQuadsWith(ssize_t amount) {
    _totalQuads = std::clamp<ssize_t>(_totalQuads + amount, 0, _capacity);
}

// Pointers obtained earlier from getQuads are invalid after a successful change of capacity.
bool TextureAtlas::resizeCapacity(ssize_t newCapacity) {
    if (newCapacity == _capacity) {
        return true;
    }
    if (newCapacity < 0 || newCapacity > MAX_CAPACITY) {
        return false;
    }

    // The new arrays are made before the old ones are let go, so that a
    // failure leaves the atlas exactly as it was.
    const size_t count = static_cast<size_t>(newCapacity);
    auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count, kQuadBytes));
    auto* indices = static_cast<GLushort*>(std::calloc(count, kIndexBytesPerQuad));
    if (newCapacity > 0 && (!quads || !indices)) {
        std::free(quads);
        std::free(indices);
        return false;
    }
    // Copies by capacity rather than by count in use, so quads written through getQuads but not
    // yet counted survive. Shrinking from 10 to 6 with 8 in use copies 6 and lowers the count to
    // 6.
    const ssize_t kept = std::min(_capacity, newCapacity);
    if (kept > 0) {
        std::memcpy(quads, _quads, kQuadBytes * static_cast<size_t>(kept));
    }
    std::free(_quads);
    std::free(_indices);
    _quads = quads;
    _indices = indices;
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;

    setupIndices();
    mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() {
    drawNumberOfQuads(_totalQuads, 0);
}

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start) {
    if (numberOfQuads <= 0 || start < 0 || start >= _capacity || _buffersVBO[0] == 0) {
        return;
    }
    // With a capacity of 10, asking for 5 quads from 8 draws 2.
    numberOfQuads = std::min(numberOfQuads, _capacity - start);

    if (_texture) {
        GLStateCache::bindTextureWithAlpha(_texture);
    } else {
        GLStateCache::bindTexture2D(0);
    }

    const auto indexCount = static_cast<GLsizei>(numberOfQuads * kIndicesPerQuad);
    // With an element buffer bound, this argument is a byte offset: quad 3 starts at 3 * 12 = 36.
    const void* firstIndex =
        reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * kIndexBytesPerQuad);
    // Covers all quads in use, not just the range drawn, because one flag stands for the whole
    // array.
    const auto usedBytes = static_cast<GLsizeiptr>(kQuadBytes * _totalQuads);

    if (_VAOname != 0 && Configuration::getInstance()->supportsMapBuffer()) {
        if (_dirty) {
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            // New storage (draws still reading the old one need not be
            // waited for), filled by the driver in the same call when every
            // quad is in use: one copy, no mapping.
            const auto capacityBytes = static_cast<GLsizeiptr>(kQuadBytes * _capacity);
            if (usedBytes == capacityBytes) {
                glBufferData(GL_ARRAY_BUFFER, capacityBytes, _quads, GL_DYNAMIC_DRAW);
            } else {
                glBufferData(GL_ARRAY_BUFFER, capacityBytes, nullptr, GL_DYNAMIC_DRAW);
                if (usedBytes > 0) {
                    glBufferSubData(GL_ARRAY_BUFFER, 0, usedBytes, _quads);
                }
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GLStateCache::bindVAO(_VAOname);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        GLStateCache::bindVAO(0);
    } else {
        // Bound even when nothing has changed, since the attribute pointers set below refer to it.
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            if (usedBytes > 0) {
                glBufferSubData(GL_ARRAY_BUFFER, 0, usedBytes, _quads);
            }
            _dirty = false;
        }
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setVertexAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    Renderer* renderer = services().renderer;
    renderer->addDrawCalls(1);
    // Counts indices, so a quad adds 6 rather than 4.
    renderer->addDrawnVertices(static_cast<size_t>(indexCount));
}

std::string TextureAtlas::getDescription() const {
    return StringUtils::format("<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
}

} // namespace engine
