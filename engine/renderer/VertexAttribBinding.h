#pragma once

#include "engine/foundation/Ref.h"
#include "engine/renderer/GLProgramState.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class MeshPart;

// Connects one mesh part's buffers to one program state: where each
// attribute the program reads lies in the interleaved vertex buffer. With
// vertex array objects the set-up is recorded once and bind is one cached
// bind; without, bind redoes it. Bindings are shared per (mesh part,
// program state). Main thread only.
class VertexAttribBinding : public Ref {
public:
    // The live binding of the pair, or a new autoreleased one; null when the
    // device reports no vertex attributes or an argument is null.
    static VertexAttribBinding* create(MeshPart* meshIndexData, GLProgramState* glProgramState);

    ~VertexAttribBinding() override;

    void bind();
    void unbind();

    // Bit n set when the attribute at location n has a pointer set-up.
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    MeshPart* getMeshIndexData() const { return _meshIndexData; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }

protected:
    VertexAttribBinding();

    bool init(MeshPart* meshIndexData, GLProgramState* glProgramState);
    // A disabled value for every active attribute of the program.
    void parseAttributes();
    // A name the program does not read changes nothing.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, GLvoid* pointer);
    void applyAttributes();

    GLuint _handle = 0;
    MeshPart* _meshIndexData = nullptr;
    GLProgramState* _glProgramState = nullptr;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    uint32_t _vertexAttribsFlags = 0;
};

} // namespace engine
