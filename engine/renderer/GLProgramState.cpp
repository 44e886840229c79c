/*
 * Stores the uniform values and vertex attribute pointers used to draw with a GLProgram, and sends
 * them to GL on request. Setters find a uniform by name and only record the value; apply then puts
 * the program in use, sends the attributes and finally the uniforms. The stored values point at
 * records owned by the program, so lookups and apply steps first call updateUniformsAndAttributes,
 * which fetches those records again when the dirty flag is set. Auto-bindings are kept as pairs of
 * names and offered to the registered resolvers when a node is bound.
 */
#include "engine/renderer/GLProgramState.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace engine {

// ---------------------------------------------------------------------------
// UniformValue

UniformValue::UniformValue() {
    // Zeroed so that a value nobody has set holds zeros and a null texture pointer, not leftover
    // memory.
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram)
    : _uniform(uniform), _glprogram(glprogram) {
    std::memset(&_value, 0, sizeof(_value));
}

// Copies the raw bytes, then adds a reference for a held texture so that each copy can release its
// own. For array values only the pointer is copied, and both copies read the same caller-owned
// array.
UniformValue::UniformValue(const UniformValue& other)
    : _uniform(other._uniform), _glprogram(other._glprogram), _type(other._type),
      _holdsTexture(other._holdsTexture) {
    std::memcpy(&_value, &other._value, sizeof(_value));
    if (_holdsTexture && _value.tex.texture) {
        _value.tex.texture->retain();
    }
}

UniformValue& UniformValue::operator=(const UniformValue& other) {
    if (this != &other) {
        // Take the new reference before dropping the old: both may be the same texture.
        if (other._holdsTexture && other._value.tex.texture) {
            other._value.tex.texture->retain();
        }
        // Releases through the old _value, so it has to run before the memcpy below replaces the
        // pointer.
        dropTexture();
        _uniform = other._uniform;
        _glprogram = other._glprogram;
        _type = other._type;
        _holdsTexture = other._holdsTexture;
        std::memcpy(&_value, &other._value, sizeof(_value));
    }
    return *this;
}

UniformValue::~UniformValue() {
    dropTexture();
}

// Gives back the reference taken by setTexture or by a copy. Clearing the flag makes a second call
// do nothing, so setters and the destructor can call it without checking. The flag is separate
// from the pointer because a null texture can also be a value that was set.
void UniformValue::dropTexture() {
    if (_holdsTexture) {
        if (_value.tex.texture) {
            _value.tex.texture->release();
        }
        _value.tex.texture = nullptr;
        _holdsTexture = false;
    }
}

// The old texture is dropped before the write, while its pointer is sure to be intact. The other
// setters keep this order.
void UniformValue::setFloat(float value) {
    dropTexture();
    _value.floatValue = value;
    _type = Type::VALUE;
}

// Keeps the pointer and not the floats, so the array must stay alive and in place until the last
// apply that uses it. Changes made to the array in the meantime are sent by the next apply.
void UniformValue::setFloatv(ssize_t size, const float* pointer) {
    dropTexture();
    _value.floatv.pointer = pointer;
    // Clamped before narrowing to GLsizei: -1 becomes 0, 4 stays 4, and anything above INT32_MAX
    // becomes INT32_MAX instead of wrapping.
    _value.floatv.size = static_cast<GLsizei>(std::max<ssize_t>(0, std::min<ssize_t>(size, INT32_MAX)));
    _type = Type::POINTER;
}

void UniformValue::setVec3(const Vec3& value) {
    dropTexture();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
    _type = Type::VALUE;
}

// Passes the vectors on as plain floats starting at the first x, which relies on Vec3 being three
// floats without padding. The null test avoids forming a member address from a null pointer. The
// array must outlive its use, as in setFloatv.
void UniformValue::setVec3v(ssize_t size, const Vec3* pointer) {
    dropTexture();
    _value.v3f.pointer = pointer ? &pointer->x : nullptr;
    _value.v3f.size = static_cast<GLsizei>(std::max<ssize_t>(0, std::min<ssize_t>(size, INT32_MAX)));
    _type = Type::POINTER;
}

void UniformValue::setVec4(const Vec4& value) {
    dropTexture();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
    _type = Type::VALUE;
}

// Follows setVec3v, with four packed floats to an element and the same demand on the array's
// lifetime.
void UniformValue::setVec4v(ssize_t size, const Vec4* pointer) {
    dropTexture();
    _value.v4f.pointer = pointer ? &pointer->x : nullptr;
    _value.v4f.size = static_cast<GLsizei>(std::max<ssize_t>(0, std::min<ssize_t>(size, INT32_MAX)));
    _type = Type::POINTER;
}

// Copies the whole matrix, so the caller's object may change or go away afterwards, unlike the
// arrays given to the pointer setters.
void UniformValue::setMat4(const Mat4& value) {
    dropTexture();
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
    _type = Type::VALUE;
}

// Setting the texture already held returns before any reference is taken, so repeated calls do not
// pile up references.
void UniformValue::setTexture(Texture2D* texture, GLuint textureUnit) {
    if (_holdsTexture && _value.tex.texture == texture) {
        return;
    }
    if (texture) {
        texture->retain();
    }
    dropTexture();
    _value.tex.texture = texture;
    // The GL name is read here, and apply binds this stored copy. A null texture gives name 0,
    // which GL reserves for the default texture.
    _value.tex.textureId = texture ? texture->getName() : 0;
    _value.tex.textureUnit = textureUnit;
    _holdsTexture = true;
    _type = Type::VALUE;
}

// GL uniform calls write to the program in use, so the owning state must have called use on this
// program beforehand. A value without a record or a program is skipped.
void UniformValue::apply() {
    if (!_uniform || !_glprogram) {
        return;
    }
    const GLint location = _uniform->location;
    if (_type == Type::POINTER) {
        // The shader's declared type picks the call. Only float and float vector types have an
        // array form here; for ints, matrices and samplers nothing is sent.
        switch (_uniform->type) {
        case GL_FLOAT:
            _glprogram->setUniformLocationWith1fv(location, _value.floatv.pointer,
                                                  static_cast<unsigned int>(_value.floatv.size));
            break;
        case GL_FLOAT_VEC2:
            // Reads floatv, the fields that setFloatv fills, so a vec2 array is handed over as
            // plain floats.
            _glprogram->setUniformLocationWith2fv(location, _value.floatv.pointer,
                                                  static_cast<unsigned int>(_value.floatv.size));
            break;
        case GL_FLOAT_VEC3:
            _glprogram->setUniformLocationWith3fv(location, _value.v3f.pointer,
                                                  static_cast<unsigned int>(_value.v3f.size));
            break;
        case GL_FLOAT_VEC4:
            _glprogram->setUniformLocationWith4fv(location, _value.v4f.pointer,
                                                  static_cast<unsigned int>(_value.v4f.size));
            break;
        default:
            break;
        }
        return;
    }

    // The choice again follows the type declared in the shader and not the setter that was used,
    // so the two have to match for the right field to be read.
    switch (_uniform->type) {
    case GL_INT:
        _glprogram->setUniformLocationWith1i(location, _value.intValue);
        break;
    case GL_FLOAT:
        _glprogram->setUniformLocationWith1f(location, _value.floatValue);
        break;
    case GL_FLOAT_VEC2:
        _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
        break;
    case GL_FLOAT_VEC3:
        _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1],
                                             _value.v3Value[2]);
        break;
    case GL_FLOAT_VEC4:
        _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1],
                                             _value.v4Value[2], _value.v4Value[3]);
        break;
    case GL_FLOAT_MAT4:
        _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
        break;
    case GL_SAMPLER_2D:
        // A sampler uniform holds a texture unit and not a texture name. With unit 2 and name 7,
        // the uniform is set to 2 and texture 7 is bound to unit 2.
        _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
        GLStateCache::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
        break;
    case GL_SAMPLER_CUBE:
        _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
        GLStateCache::bindTextureN(_value.tex.textureUnit, _value.tex.textureId, GL_TEXTURE_CUBE_MAP);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// VertexAttribValue

VertexAttribValue::VertexAttribValue() = default;

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib) : _vertexAttrib(vertexAttrib) {}

// Records the arguments for a later glVertexAttribPointer call and copies no vertex data. The
// enabled flag marks that there is something to send; it also decides whether the attribute gets a
// bit in the state's mask when that is rebuilt.
void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   GLvoid* pointer) {
    _size = size;
    _type = type;
    _normalized = normalized;
    _stride = stride;
    _pointer = pointer;
    _enabled = true;
}

// GL ties the pointer to the buffer bound to GL_ARRAY_BUFFER at this moment, so the vertex buffer
// must be bound first, and the pointer is then an offset into it. Switching the array on is a
// separate step, done through the mask in applyAttributes.
void VertexAttribValue::apply() {
    if (_enabled && _vertexAttrib) {
        glVertexAttribPointer(_vertexAttrib->index, _size, _type, _normalized, _stride, _pointer);
    }
}

// ---------------------------------------------------------------------------
// AutoBindingResolver

namespace {

// A local static exists from the first call on, so a resolver that is itself a global can register
// whatever the order in which globals are built. The list is then also destroyed after that
// resolver.
std::vector<AutoBindingResolver*>& resolverList() {
    static std::vector<AutoBindingResolver*> resolvers;
    return resolvers;
}

// Attribute locations beyond this do not fit the enabled mask.
constexpr GLuint kMaskBits = 32;

} // namespace

// The list does not own its resolvers. Its order is the order of construction, which decides who
// is asked first in applyAutoBinding.
AutoBindingResolver::AutoBindingResolver() {
    resolverList().push_back(this);
}

// Leaves the list so that applyAutoBinding cannot call a destroyed object; erase keeps the order
// of the others.
AutoBindingResolver::~AutoBindingResolver() {
    auto& resolvers = resolverList();
    auto it = std::find(resolvers.begin(), resolvers.end(), this);
    if (it != resolvers.end()) {
        resolvers.erase(it);
    }
}

const std::vector<AutoBindingResolver*>& AutoBindingResolver::getResolvers() {
    return resolverList();
}

// ---------------------------------------------------------------------------
// GLProgramState

GLProgramState* GLProgramState::create(GLProgram* glprogram) {
    if (!glprogram) {
        return nullptr;
    }
    auto* state = new (std::nothrow) GLProgramState();
    if (state && state->init(glprogram)) {
        // The caller gets an autoreleased object and must retain it to keep it.
        state->autorelease();
        return state;
    }
    // Reached with null when the allocation failed, in which case delete does nothing, or with a
    // state whose init refused the program.
    delete state;
    return nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram) {
    GLProgramStateCache* cache = GLProgramStateCache::getInstance();
    return cache ? cache->getGLProgramState(glprogram) : nullptr;
}

// The first use of the program cache builds all built-in programs, so this call may need a current
// GL context. An unknown name gives null without asking the state cache.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName) {
    GLProgramCache* programCache = GLProgramCache::getInstance();
    GLProgram* program = programCache ? programCache->getGLProgram(glProgramName) : nullptr;
    return program ? getOrCreateWithGLProgram(program) : nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName,
                                                             Texture2D* texture) {
    // A nonzero alpha texture name means the alpha lives in a texture of its own, which the plain
    // programs do not sample. Three names are swapped for their ETC1AS counterparts, so
    // SHADER_NAME_POSITION_TEXTURE_COLOR becomes SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR; other
    // names pass through unchanged.
    if (texture && texture->getAlphaTextureName() != 0) {
        if (glProgramName == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR) {
            return getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR);
        }
        if (glProgramName == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP) {
            return getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP);
        }
        if (glProgramName == GLProgram::SHADER_NAME_POSITION_GRAYSCALE) {
            // Grey sprites draw in eye space.
            return getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP);
        }
    }
    return getOrCreateWithGLProgramName(glProgramName);
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() {
    // The values point into the program's records: they go first.
    _uniforms.clear();
    _attributes.clear();
    if (_glprogram) {
        _glprogram->release();
        _glprogram = nullptr;
    }
}

bool GLProgramState::init(GLProgram* glprogram) {
    if (!glprogram) {
        return false;
    }
    // Retained before the old program is released, since both may be the same object and the
    // release could otherwise free it.
    glprogram->retain();
    if (_glprogram) {
        _glprogram->release();
    }
    _glprogram = glprogram;

    for (auto& attrib : _glprogram->getVertexAttribs()) {
        // The value keeps this address, so the record is asked for by name from the program that
        // owns it.
        VertexAttrib* record = _glprogram->getVertexAttrib(attrib.first);
        _attributes[attrib.first] = VertexAttribValue(record);
    }
    for (auto& uniform : _glprogram->getUniforms()) {
        Uniform* record = _glprogram->getUniform(uniform.first);
        // Values are keyed by location, and names lead to locations. A uniform at location 3 has
        // its value in _uniforms[3], and _uniformsByName maps its name to 3.
        _uniforms[record->location] = UniformValue(record, _glprogram);
        _uniformsByName[uniform.first] = record->location;
    }
    return true;
}

// The copy shares the program but has its own values, which can then change independently. Array
// values are the exception, as both states keep pointing at the same caller-owned data.
GLProgramState* GLProgramState::clone() const {
    auto* copy = new (std::nothrow) GLProgramState();
    if (!copy) {
        return nullptr;
    }
    copy->_glprogram = _glprogram;
    if (copy->_glprogram) {
        copy->_glprogram->retain();
    }
    copy->_attributes = _attributes;
    copy->_vertexAttribsFlags = _vertexAttribsFlags;
    copy->_uniformsByName = _uniformsByName;
    copy->_uniforms = _uniforms; // each texture held gains a reference
    copy->_uniformAttributeValueDirty = _uniformAttributeValueDirty;
    // The counter and the map of units belong together: with the counter left behind, the copy
    // could give a new sampler a unit that is already taken.
    copy->_textureUnitIndex = _textureUnitIndex;
    copy->_boundTextureUnits = _boundTextureUnits;
    copy->_autoBindings = _autoBindings;
    // The copy belongs to no node yet. Its auto-bindings are offered to the resolvers once
    // setNodeBinding is called on it.
    copy->_nodeBinding = nullptr;
    copy->autorelease();
    return copy;
}

// Returns at once unless the dirty flag is set, so callers can run it first every time. Records
// are fetched again by name, while values and attribute pointers are kept. The keys of _uniforms
// stay as they were, but apply reads the location from the fresh record, so a uniform whose
// location moved is still sent to the right place.
void GLProgramState::updateUniformsAndAttributes() {
    if (!_uniformAttributeValueDirty || !_glprogram) {
        return;
    }
    for (auto& entry : _uniformsByName) {
        UniformValue& value = _uniforms[entry.second];
        value._uniform = _glprogram->getUniform(entry.first);
        value._glprogram = _glprogram;
    }

    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes) {
        VertexAttrib* record = _glprogram->getVertexAttrib(entry.first);
        entry.second.setVertexAttrib(record);
        // Only attributes that have been given a pointer count: indices 0 and 3 give 1 | 8 = 9.
        // The bound also keeps the shift below 32, beyond which it is undefined for a 32-bit
        // value.
        if (record && entry.second.isEnabled() && record->index < kMaskBits) {
            _vertexAttribsFlags |= 1u << record->index;
        }
    }
    _uniformAttributeValueDirty = false;
}

// The program has to be in use before the uniforms are sent, so applyGLProgram must stay ahead of
// applyUniforms.
void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    updateUniformsAndAttributes();
    if (!_glprogram) {
        return;
    }
    // Must precede the built-in uniforms, which are written to the program in use.
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

// With no attribute bits set it leaves GL's attribute state alone, so arrays set up by other code
// stay as they are. Passing false sends the pointers but leaves enabling the arrays to the caller.
void GLProgramState::applyAttributes(bool applyAttribFlags) {
    updateUniformsAndAttributes();
    if (_vertexAttribsFlags == 0) {
        return;
    }
    if (applyAttribFlags) {
        GLStateCache::enableVertexAttribs(_vertexAttribsFlags);
    }
    for (auto& attribute : _attributes) {
        attribute.second.apply();
    }
}

// Sends the stored values on each call, changed or not, because another user of the same program
// may have overwritten them in GL. Sampler values bind their textures as well.
void GLProgramState::applyUniforms() {
    updateUniformsAndAttributes();
    for (auto& uniform : _uniforms) {
        uniform.second.apply();
    }
}

// Returns the mask as it stands; a pending refresh is not run here.
uint32_t GLProgramState::getVertexAttribsFlags() const {
    return _vertexAttribsFlags;
}

// The refresh runs first because it rebuilds the mask and the record used below. A name the
// program lacks is ignored, so callers may offer attributes that the shader does not use.
void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, GLvoid* pointer) {
    updateUniformsAndAttributes();
    auto it = _attributes.find(name);
    if (it == _attributes.end() || !it->second.getVertexAttrib()) {
        return;
    }
    it->second.setPointer(size, type, normalized, stride, pointer);
    const GLuint location = it->second.getVertexAttrib()->index;
    if (location < kMaskBits) {
        // Setting the bit here saves a full refresh: location 2 adds 1u << 2 = 4. A location of 32
        // or more keeps its pointer but gets no bit.
        _vertexAttribsFlags |= 1u << location;
    }
}

// The setters below share this path: refresh, then name to location, then location to value. The
// result points into _uniforms and is not for keeping beyond the life of the state. An unknown
// name gives null.
UniformValue* GLProgramState::getUniformValue(const std::string& uniformName) {
    updateUniformsAndAttributes();
    auto name = _uniformsByName.find(uniformName);
    if (name == _uniformsByName.end()) {
        return nullptr;
    }
    auto value = _uniforms.find(name->second);
    return value != _uniforms.end() ? &value->second : nullptr;
}

// Only stores the value; GL receives it at the next applyUniforms. A name the program does not
// have is ignored without a message, as in the setters that follow.
void GLProgramState::setUniformFloat(const std::string& uniformName, float value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setFloat(value);
    }
}

// The array is not copied, so it has to outlive the applies that read it. The same holds for the
// Vec3 and Vec4 array setters.
void GLProgramState::setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setFloatv(size, pointer);
    }
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec3(value);
    }
}

void GLProgramState::setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec3v(size, pointer);
    }
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec4(value);
    }
}

void GLProgramState::setUniformVec4v(const std::string& uniformName, ssize_t size, const Vec4* pointer) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec4v(size, pointer);
    }
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setMat4(value);
    }
}

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture) {
    UniformValue* v = getUniformValue(uniformName);
    if (!v) {
        return;
    }
    // A sampler keeps the unit it got first. If the counter stands at 4, the first sampler set
    // takes 4 and the next takes 5, and setting the first again still uses 4.
    auto unit = _boundTextureUnits.find(uniformName);
    if (unit != _boundTextureUnits.end()) {
        v->setTexture(texture, static_cast<GLuint>(unit->second));
    } else {
        // The counter moves on even when the texture is null, so the unit stays reserved for this
        // name.
        const int newUnit = _textureUnitIndex++;
        _boundTextureUnits[uniformName] = newUnit;
        v->setTexture(texture, static_cast<GLuint>(newUnit));
    }
}

// The node is stored before the loop because applyAutoBinding passes _nodeBinding on. No reference
// is taken, and a null node is handed to the resolvers as well.
void GLProgramState::setNodeBinding(Node* node) {
    _nodeBinding = node;
    for (const auto& binding : _autoBindings) {
        applyAutoBinding(binding.first, binding.second);
    }
}

void GLProgramState::applyAutoBinding(const std::string& uniformName, const std::string& autoBinding) {
    // The first resolver to return true ends the search; if none does, this function leaves the
    // uniform as it was. The loop walks the live list, so a resolver must not create or destroy
    // resolvers while it is being asked.
    for (AutoBindingResolver* resolver : AutoBindingResolver::getResolvers()) {
        if (resolver->resolveAutoBinding(this, _nodeBinding, uniformName, autoBinding)) {
            break;
        }
    }
}

} // namespace engine
