#pragma once

#include "engine/foundation/Ref.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class GLProgram;
class GLProgramState;
class Node;
class Texture2D;
struct Uniform;
struct VertexAttrib;

// The value of one user uniform of a program state: a plain value (float,
// vectors, matrix, texture) or a reference to caller-owned float arrays that
// are read at every apply. A value holding a texture keeps one reference to
// it, whatever the sampler kind.
class UniformValue {
public:
    enum class Type : int32_t { VALUE = 0, POINTER = 1 };

    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* glprogram);
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    void setFloat(float value);
    void setFloatv(ssize_t size, const float* pointer);
    void setVec3(const Vec3& value);
    void setVec3v(ssize_t size, const Vec3* pointer);
    void setVec4(const Vec4& value);
    void setVec4v(ssize_t size, const Vec4* pointer);
    void setMat4(const Mat4& value);
    // Keeps one reference to the texture; the same texture again changes nothing.
    void setTexture(Texture2D* texture, GLuint textureUnit);

    // Sends the value through the program's cached setters.
    void apply();

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }
    Type getType() const { return _type; }
    // The texture held, or null.
    Texture2D* getTexture() const { return _holdsTexture ? _value.tex.texture : nullptr; }
    GLuint getTextureUnit() const { return _holdsTexture ? _value.tex.textureUnit : 0; }

private:
    friend class GLProgramState;

    // Gives back the texture reference, if any, before the area is reused.
    void dropTexture();

    Uniform* _uniform = nullptr;
    GLProgram* _glprogram = nullptr;
    Type _type = Type::VALUE;
    bool _holdsTexture = false;

    union U {
        float floatValue;
        int intValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            GLuint textureId;
            GLuint textureUnit;
            Texture2D* texture;
        } tex;
        struct {
            const float* pointer;
            GLsizei size;
        } floatv;
        struct {
            const float* pointer;
            GLsizei size;
        } v3f;
        struct {
            const float* pointer;
            GLsizei size;
        } v4f;
    } _value;
};

// The value of one vertex attribute: where its data comes from.
class VertexAttribValue {
public:
    VertexAttribValue();
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);

    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer);
    // glVertexAttribPointer when a pointer was set.
    void apply();

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    void setVertexAttrib(VertexAttrib* vertexAttrib) { _vertexAttrib = vertexAttrib; }
    bool isEnabled() const { return _enabled; }

private:
    VertexAttrib* _vertexAttrib = nullptr;
    bool _enabled = false;
    GLint _size = 0;
    GLenum _type = 0;
    GLboolean _normalized = GL_FALSE;
    GLsizei _stride = 0;
    GLvoid* _pointer = nullptr;
};

// Resolves auto-binding names of a program state's uniforms against a node.
// A resolver joins the process-wide list when constructed and leaves it when
// destroyed; the list is asked in the order resolvers joined it.
class AutoBindingResolver {
public:
    virtual ~AutoBindingResolver();
    // True when this resolver took care of the binding.
    virtual bool resolveAutoBinding(GLProgramState* programState, Node* node, const std::string& uniformName,
                                    const std::string& autoBinding) = 0;

    // The live resolvers, in the order they joined.
    static const std::vector<AutoBindingResolver*>& getResolvers();

protected:
    AutoBindingResolver();
};

// A program with a value for each of its user uniforms and vertex
// attributes and the texture unit of each texture uniform: what nodes and
// render commands draw with. Main thread only.
class GLProgramState : public Ref {
public:
    // A private state of the program, autoreleased.
    static GLProgramState* create(GLProgram* glprogram);
    // The program's shared state from the state cache.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
    // The shared state of the built-in program of the key; null when no
    // built-in program has that key.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);
    // The same, with the key switched to the separate-alpha program when the
    // texture has an alpha texture.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName, Texture2D* texture);

    GLProgramState();
    ~GLProgramState() override;

    bool init(GLProgram* program);

    // A private copy (texture references taken once more), autoreleased,
    // without a node binding.
    GLProgramState* clone() const;

    // Program, built-ins, attributes and uniforms.
    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    GLProgram* getGLProgram() const { return _glprogram; }

    uint32_t getVertexAttribsFlags() const;
    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, GLvoid* pointer);

    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformVec4v(const std::string& uniformName, ssize_t size, const Vec4* pointer);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    // Gives the name a texture unit of its own (4, 5, ... in order of first
    // use) and binds the texture there at apply.
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);

    // The value of the named user uniform, or null.
    UniformValue* getUniformValue(const std::string& uniformName);

    // Remembers the node (not retained) and resolves the auto-bindings.
    void setNodeBinding(Node* node);
    Node* getNodeBinding() const { return _nodeBinding; }
    // Forgets the node when it is the one bound: a node lets go of its state
    // this way, so that a shared state never points at a dead node.
    void unbindNode(const Node* node) {
        if (_nodeBinding == node) {
            _nodeBinding = nullptr;
        }
    }

protected:
    // Points the value tables at the program's records after construction or cloning.
    void updateUniformsAndAttributes();
    void applyAutoBinding(const std::string& uniformName, const std::string& autoBinding);

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    int _textureUnitIndex = 4;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
    Node* _nodeBinding = nullptr;
    std::unordered_map<std::string, std::string> _autoBindings;
};

} // namespace engine
