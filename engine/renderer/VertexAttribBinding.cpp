/*
 * Connects a mesh part's vertex layout to the attributes a GL program reads, and shares one
 * binding among users of the same mesh part and program state. Creation looks through the list of
 * live bindings first; a new one collects the program's attributes, gives them offsets from the
 * layout and, where vertex array objects are in use, records everything in one. Bind then needs
 * only that object, or else sets the buffers and attributes each time. Call unbind after drawing.
 */
#include "engine/renderer/VertexAttribBinding.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MeshPart.h"
#include "engine/renderer/VertexIndexBuffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

namespace engine {

namespace {

// Not retaining: a binding leaves the list when it dies.
std::vector<VertexAttribBinding*>& liveBindings() {
    static std::vector<VertexAttribBinding*> bindings;
    return bindings;
}

// Read once GL has answered with a usable number.
GLint s_maxVertexAttribs = 0;

// Attribute names by the engine's attribute number.
const std::array<std::string, GLProgram::VERTEX_ATTRIB_MAX>& attributeNames() {
    // The order must follow the engine's attribute numbers, since the layout's number is the
    // index: 0 gives the position, 6 the normal.
    static const std::array<std::string, GLProgram::VERTEX_ATTRIB_MAX> names = {
        GLProgram::ATTRIBUTE_NAME_POSITION,    GLProgram::ATTRIBUTE_NAME_COLOR,
        GLProgram::ATTRIBUTE_NAME_TEX_COORD,   GLProgram::ATTRIBUTE_NAME_TEX_COORD1,
        GLProgram::ATTRIBUTE_NAME_TEX_COORD2,  GLProgram::ATTRIBUTE_NAME_TEX_COORD3,
        GLProgram::ATTRIBUTE_NAME_NORMAL,      GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT,
        GLProgram::ATTRIBUTE_NAME_BLEND_INDEX, GLProgram::ATTRIBUTE_NAME_TANGENT,
        GLProgram::ATTRIBUTE_NAME_BINORMAL,
    };
    return names;
}

} // namespace

VertexAttribBinding::VertexAttribBinding() = default;

VertexAttribBinding::~VertexAttribBinding() {
    auto& bindings = liveBindings();
    const auto it = std::find(bindings.begin(), bindings.end(), this);
    // A binding whose init failed was never listed, so not finding it is normal.
    if (it != bindings.end()) {
        bindings.erase(it);
    }
    // The values point into the program's records: they go first.
    _attributes.clear();
    if (_meshIndexData) {
        _meshIndexData->release();
        _meshIndexData = nullptr;
    }
    if (_glProgramState) {
        _glProgramState->release();
        _glProgramState = nullptr;
    }
    if (_handle != 0) {
        // Unbound first so that the state cache does not keep a name which GL may hand out again
        // for another object.
        if (GLStateCache::getBoundVAO() == _handle) {
            GLStateCache::bindVAO(0);
        }
        glext::deleteVertexArrays(1, &_handle);
        _handle = 0;
    }
}

VertexAttribBinding* VertexAttribBinding::create(MeshPart* meshIndexData, GLProgramState* glProgramState) {
    if (!meshIndexData || !glProgramState) {
        return nullptr;
    }
    for (VertexAttribBinding* binding : liveBindings()) {
        if (binding->_meshIndexData == meshIndexData && binding->_glProgramState == glProgramState) {
            // Given out without an extra reference, like a new autoreleased one, so a caller that
            // keeps it must retain it.
            return binding;
        }
    }
    auto* binding = new (std::nothrow) VertexAttribBinding();
    if (binding && binding->init(meshIndexData, glProgramState)) {
        binding->autorelease();
        // Listed only after a successful init, so a half-built binding is never shared.
        liveBindings().push_back(binding);
        return binding;
    }
    // The destructor gives back whatever init had retained before it failed; deleting null does
    // nothing.
    delete binding;
    return nullptr;
}

bool VertexAttribBinding::init(MeshPart* meshIndexData, GLProgramState* glProgramState) {
    if (s_maxVertexAttribs == 0) {
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &s_maxVertexAttribs);
        if (s_maxVertexAttribs <= 0) {
            // Back to 0, so the next binding asks GL again instead of keeping an unusable answer.
            s_maxVertexAttribs = 0;
            log("VertexAttribBinding: the device reports no vertex attributes");
            return false;
        }
    }

    // Both are retained before the checks that can fail, so the destructor's releases balance on
    // every way out.
    meshIndexData->retain();
    _meshIndexData = meshIndexData;
    glProgramState->retain();
    _glProgramState = glProgramState;

    VertexBuffer* vertexBuffer = meshIndexData->getVertexBuffer();
    IndexBuffer* indexBuffer = meshIndexData->getIndexBuffer();
    if (!vertexBuffer || !indexBuffer) {
        log("VertexAttribBinding: the mesh part has no vertex or index buffer");
        return false;
    }

    // Must come before the layout loop, which can only fill in attributes already found in the
    // program.
    parseAttributes();

    const GLsizei stride = vertexBuffer->getSizePerVertex();
    // Each attribute starts where the one before ends: sizes of 12, 4 and 8 bytes give offsets 0,
    // 12 and 16 and need a stride of at least 24. The 64-bit sum cannot overflow before the check
    // refuses it.
    int64_t offset = 0;
    for (const MeshVertexAttrib& attrib : meshIndexData->getVertexLayout()) {
        // A layout that runs past the vertex would point GL outside it.
        if (attrib.attribSizeBytes < 0 || offset + attrib.attribSizeBytes > stride) {
            log("VertexAttribBinding: the vertex layout does not fit its %d-byte vertices",
                static_cast<int>(stride));
            return false;
        }
        // Attribute numbers the engine does not know are left out, like
        // attributes the program does not read.
        if (attrib.vertexAttrib >= 0 && attrib.vertexAttrib < GLProgram::VERTEX_ATTRIB_MAX) {
            setVertexAttribPointer(attributeNames()[static_cast<size_t>(attrib.vertexAttrib)], attrib.size,
                                   attrib.type, GL_FALSE, stride,
                                   reinterpret_cast<GLvoid*>(static_cast<uintptr_t>(offset)));
        }
        // Advances for skipped attributes too, because their bytes are still in the vertex.
        offset += attrib.attribSizeBytes;
    }

    if (glext::vertexArraysInUse()) {
        glext::genVertexArrays(1, &_handle);
        GLStateCache::bindVAO(_handle);
        // The vertex buffer must be bound when the pointers are set, because each pointer call
        // records the buffer bound at that time.
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer->getVBO());
        GLStateCache::enableVertexAttribsOfBoundVAO(_vertexAttribsFlags);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->getVBO());
        applyAttributes();
        // The object is unbound before the buffers: clearing the index buffer while it is bound
        // would remove the index buffer from it.
        GLStateCache::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    return true;
}

void VertexAttribBinding::parseAttributes() {
    _attributes.clear();
    // The mask starts empty and gains a bit only when an attribute gets a pointer, so program
    // attributes absent from the mesh are not enabled.
    _vertexAttribsFlags = 0;
    GLProgram* program = _glProgramState->getGLProgram();
    if (!program) {
        return;
    }
    for (const auto& entry : program->getVertexAttribs()) {
        _attributes.emplace(entry.first, VertexAttribValue(program->getVertexAttrib(entry.first)));
    }
}

void VertexAttribBinding::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                                 GLboolean normalized, GLsizei stride, GLvoid* pointer) {
    const auto it = _attributes.find(name);
    if (it == _attributes.end()) {
        return;
    }
    it->second.setPointer(size, type, normalized, stride, pointer);
    const GLuint location = it->second.getVertexAttrib()->index;
    if (location < static_cast<GLuint>(GLStateCache::kMaxVertexAttribs)) {
        // One bit per attribute location: location 3 sets the value 8. The test above keeps the
        // shift within the locations the state cache handles.
        _vertexAttribsFlags |= 1u << location;
    }
}

void VertexAttribBinding::applyAttributes() {
    for (auto& entry : _attributes) {
        entry.second.apply();
    }
}

void VertexAttribBinding::bind() {
    if (_handle != 0) {
        GLStateCache::bindVAO(_handle);
        return;
    }
    // The arrays first: enabling unbinds any vertex array object, and the
    // index buffer binding belongs to the one bound when it is made.
    GLStateCache::enableVertexAttribs(_vertexAttribsFlags);
    glBindBuffer(GL_ARRAY_BUFFER, _meshIndexData->getVertexBuffer()->getVBO());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _meshIndexData->getIndexBuffer()->getVBO());
    applyAttributes();
}

void VertexAttribBinding::unbind() {
    if (_handle != 0) {
        // The buffer bindings need no clearing on this path, since bind changed only the vertex
        // array object.
        GLStateCache::bindVAO(0);
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace engine
