/*
 * Builds OpenGL ES 2 shader programs and feeds their uniforms while skipping values that have not
 * changed. Creation runs in a fixed order: compile and attach, bind attribute locations, link,
 * record the active variables, then look up the built-in locations and sampler units. Code that
 * does not go through createWithByteArrays has to call initWithByteArrays, link and updateUniforms
 * itself, in that order. The setters share one byte cache keyed by location, and they act on
 * whichever program is current, so use() must come before them. Per draw, setUniformsForBuiltins
 * takes matrices and time from the engine services and sends only the groups that updateUniforms
 * found in use.
 */
#include "engine/renderer/GLProgram.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/EngineServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace engine {

// ---------------------------------------------------------------------------
// Names

const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
    "ShaderPositionTextureColorAlphaTest_NoMV";
const char* GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* GLProgram::SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
const char* GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
const char* GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE = "Shader3DPositionBumpedNormalTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE =
    "Shader3DSkinPositionBumpedNormalTexture";
const char* GLProgram::SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
const char* GLProgram::SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
const char* GLProgram::SHADER_3D_SKYBOX = "Shader3DSkybox";
const char* GLProgram::SHADER_3D_TERRAIN = "Shader3DTerrain";
const char* GLProgram::SHADER_CAMERA_CLEAR = "ShaderCameraClear";
// The leading # is part of the key, so a lookup by literal text has to include it.
const char* GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR = "#ShaderETC1ASPositionTextureColor";
const char* GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP =
    "#ShaderETC1ASPositionTextureColor_noMVP";
const char* GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY = "#ShaderETC1ASPositionTextureGray";
const char* GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP =
    "#ShaderETC1ASPositionTextureGray_noMVP";
const char* GLProgram::SHADER_LAYER_RADIAL_GRADIENT = "ShaderLayerRadialGradient";

// Not declared in SHADER_UNIFORMS, so a shader that wants this uniform must declare it itself. Its
// location is looked up with the other built-ins, but setUniformsForBuiltins never sends a value
// for it.
const char* GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "ENG_AmbientColor";
// From here to the samplers, each name must match its declaration in SHADER_UNIFORMS letter for
// letter. A name changed on one side only makes the lookup return -1, and the uniform is then
// silently left unset.
const char* GLProgram::UNIFORM_NAME_P_MATRIX = "ENG_PMatrix";
const char* GLProgram::UNIFORM_NAME_MULTIVIEW_P_MATRIX = "ENG_MultiViewPMatrix";
const char* GLProgram::UNIFORM_NAME_MV_MATRIX = "ENG_MVMatrix";
const char* GLProgram::UNIFORM_NAME_MVP_MATRIX = "ENG_MVPMatrix";
const char* GLProgram::UNIFORM_NAME_MULTIVIEW_MVP_MATRIX = "ENG_MultiViewMVPMatrix";
const char* GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "ENG_NormalMatrix";
const char* GLProgram::UNIFORM_NAME_TIME = "ENG_Time";
const char* GLProgram::UNIFORM_NAME_SIN_TIME = "ENG_SinTime";
const char* GLProgram::UNIFORM_NAME_COS_TIME = "ENG_CosTime";
const char* GLProgram::UNIFORM_NAME_RANDOM01 = "ENG_Random01";
const char* GLProgram::UNIFORM_NAME_SAMPLER0 = "ENG_Texture0";
const char* GLProgram::UNIFORM_NAME_SAMPLER1 = "ENG_Texture1";
const char* GLProgram::UNIFORM_NAME_SAMPLER2 = "ENG_Texture2";
const char* GLProgram::UNIFORM_NAME_SAMPLER3 = "ENG_Texture3";
// Outside the built-in location array and also absent from SHADER_UNIFORMS. Because parseUniforms
// skips the ENG_ prefix, getUniform does not find it either; its location comes from
// getUniformLocation.
const char* GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "ENG_alpha_value";

const char* GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
// This name and the three after it get no fixed location before linking. The linker chooses one,
// so drawing code has to read it from the VertexAttrib record or getAttribLocation instead of
// assuming the enum number.
const char* GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";
const char* GLProgram::ATTRIBUTE_NAME_TANGENT = "a_tangent";
const char* GLProgram::ATTRIBUTE_NAME_BINORMAL = "a_binormal";

// Declaring everything for every shader costs no locations: the linker drops uniforms that the
// code does not use, and their lookup then gives -1, which is how updateUniforms learns what a
// program needs. The array size 4 must agree with the loops and the count in
// setUniformsForBuiltins.
const char* GLProgram::SHADER_UNIFORMS = "uniform mat4 ENG_PMatrix;\n"
                                         "uniform mat4 ENG_MultiViewPMatrix[4];\n"
                                         "uniform mat4 ENG_MVMatrix;\n"
                                         "uniform mat4 ENG_MVPMatrix;\n"
                                         "uniform mat4 ENG_MultiViewMVPMatrix[4];\n"
                                         "uniform mat3 ENG_NormalMatrix;\n"
                                         "uniform vec4 ENG_Time;\n"
                                         "uniform vec4 ENG_SinTime;\n"
                                         "uniform vec4 ENG_CosTime;\n"
                                         "uniform vec4 ENG_Random01;\n"
                                         "uniform sampler2D ENG_Texture0;\n"
                                         "uniform sampler2D ENG_Texture1;\n"
                                         "uniform sampler2D ENG_Texture2;\n"
                                         "uniform sampler2D ENG_Texture3;\n"
                                         "//ENG INCLUDES END\n\n";

namespace {

// Calls visit (name, size, type) for each active attribute or uniform of a
// linked program, as getActive (glGetActiveAttrib or glGetActiveUniform)
// reports them; countName and lengthName are the matching program queries.
template <class GetActive, class Visit>
void forEachActiveVariable(GLuint program, GLenum countName, GLenum lengthName, GetActive getActive,
                           Visit visit) {
    // Starts at 0 so that a failed query, which leaves the variable untouched, ends in the early
    // return.
    GLint count = 0;
    glGetProgramiv(program, countName, &count);
    if (count < 1) {
        return;
    }
    // The longest name in the program, terminator included; it sizes one buffer that is reused for
    // all the variables.
    GLint length = 0;
    glGetProgramiv(program, lengthName, &length);
    if (length <= 0) {
        return;
    }
    // One byte more than GL is told about, so the terminator written below fits even when the
    // clamped length equals the full buffer length.
    std::vector<GLchar> name(static_cast<size_t>(length) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        GLsizei written = 0;
        getActive(program, static_cast<GLuint>(i), length, &written, &size, &type, name.data());
        // GL reports the characters written without the terminator. The clamp keeps a negative or
        // oversized report from indexing outside the buffer.
        name[static_cast<size_t>(std::clamp<GLsizei>(written, 0, length))] = '\0';
        // The visitor gets its own string, because the next turn of the loop overwrites the
        // buffer.
        visit(std::string(name.data()), size, type);
    }
}

// GLSL ES gives fragment shaders no default float precision, so one of these lines must come
// before the float uniforms in SHADER_UNIFORMS or the header itself would not compile.
const char* const kVertexPrecision = "precision highp float;\n precision highp int;\n";
const char* const kFragmentPrecision = "precision mediump float;\n precision mediump int;\n";

// The built-in uniform names in the order of the location array.
const char* const* builtInUniformNames() {
    // Indexed by the UNIFORM_* enum, so both orders have to change together. A new enum value
    // without a name here would leave a null pointer at the end, which updateUniforms would pass
    // to GL.
    static const char* const names[GLProgram::UNIFORM_MAX] = {
        GLProgram::UNIFORM_NAME_AMBIENT_COLOR,      GLProgram::UNIFORM_NAME_P_MATRIX,
        GLProgram::UNIFORM_NAME_MULTIVIEW_P_MATRIX, GLProgram::UNIFORM_NAME_MV_MATRIX,
        GLProgram::UNIFORM_NAME_MVP_MATRIX,         GLProgram::UNIFORM_NAME_MULTIVIEW_MVP_MATRIX,
        GLProgram::UNIFORM_NAME_NORMAL_MATRIX,      GLProgram::UNIFORM_NAME_TIME,
        GLProgram::UNIFORM_NAME_SIN_TIME,           GLProgram::UNIFORM_NAME_COS_TIME,
        GLProgram::UNIFORM_NAME_RANDOM01,           GLProgram::UNIFORM_NAME_SAMPLER0,
        GLProgram::UNIFORM_NAME_SAMPLER1,           GLProgram::UNIFORM_NAME_SAMPLER2,
        GLProgram::UNIFORM_NAME_SAMPLER3,
    };
    return names;
}

// Discards pending GL errors so that a later glGetError call does not report something raised
// here. At most 32 are read per call.
void drainGLErrors() {
    // A lost context keeps reporting; a bounded loop cannot hang on it.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Returns the driver's compile log, or an empty string when there is none. GL_INFO_LOG_LENGTH
// counts the terminator while the written count does not, so the final resize trims it: a log of
// "error" reports length 6, writes 5 and ends as 5 characters.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, &text[0]);
    text.resize(static_cast<size_t>(std::clamp<GLsizei>(written, 0, length)));
    return text;
}

// The counterpart of shaderLog for link messages; it must be called before the failed program is
// deleted, as link() does.
std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, &text[0]);
    text.resize(static_cast<size_t>(std::clamp<GLsizei>(written, 0, length)));
    return text;
}

// Byte count of `count` items of `itemBytes`, or 0 when it would not fit.
} // namespace

// ---------------------------------------------------------------------------
// Creation

GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    // Without headers each shader gets the default precision lines, and without defines nothing is
    // inserted before its source.
    return createWithByteArrays(vShaderByteArray, fShaderByteArray, std::string(), std::string());
}

GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeHeaders,
                                           const std::string& compileTimeDefines) {
    // The nothrow form turns an allocation failure into a null result, the same answer callers
    // already handle for a failed build.
    auto* program = new (std::nothrow) GLProgram();
    if (!program) {
        return nullptr;
    }
    // The short circuit matters: link() runs only after both shaders compiled. On failure the
    // object has not yet been autoreleased, so a plain delete is its single release, and the
    // destructor frees whatever GL objects were made.
    if (!program->initWithByteArrays(vShaderByteArray, fShaderByteArray, compileTimeHeaders,
                                     compileTimeDefines) ||
        !program->link()) {
        // A program that does not build is of no use to anyone: the log has
        // been written, the caller gets nothing.
        delete program;
        return nullptr;
    }
    // Has to follow the link, since uniform locations do not exist before it. It also leaves the
    // new program current.
    program->updateUniforms();
    program->autorelease();
    return program;
}

GLProgram::GLProgram() {
    // The zeros are placeholders, not valid locations. All the flags start clear as well, so
    // setUniformsForBuiltins sends nothing until updateUniforms has filled both.
    std::fill(std::begin(_builtInUniforms), std::end(_builtInUniforms), 0);
}

// Shader names are still nonzero here only if linking failed or never ran, because a successful
// link() deletes them. Needs the GL context that created the objects to be current.
GLProgram::~GLProgram() {
    if (_vertShader) {
        glDeleteShader(_vertShader);
    }
    if (_fragShader) {
        glDeleteShader(_fragShader);
    }
    _vertShader = _fragShader = 0;
    if (_program) {
        // Deletion goes through the same cache that use() goes through; calling glDeleteProgram
        // directly would bypass it.
        GLStateCache::deleteProgram(_program);
    }
    clearHashForUniforms();
}

bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    return initWithByteArrays(vShaderByteArray, fShaderByteArray, std::string(), std::string());
}

// In this overload the third string holds the defines, not the headers; the default precision
// lines stay in force.
bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                   const std::string& compileTimeDefines) {
    return initWithByteArrays(vShaderByteArray, fShaderByteArray, std::string(), compileTimeDefines);
}

// Compiles whichever sources are given and attaches them to a fresh program, without linking.
// Attribute locations can still be chosen with bindAttribLocation between this call and link().
// After a false return the GL objects stay owned by this object and are freed by the destructor,
// reset() or the next init.
bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                   const std::string& compileTimeHeaders,
                                   const std::string& compileTimeDefines) {
    // A second init without reset would otherwise lose the objects made before.
    if (_vertShader) {
        glDeleteShader(_vertShader);
    }
    if (_fragShader) {
        glDeleteShader(_fragShader);
    }
    if (_program) {
        GLStateCache::deleteProgram(_program);
    }

    // A result of 0 is not checked here; link() refuses it.
    _program = glCreateProgram();
    const std::string defines = convertDefines(compileTimeDefines);

    // Must happen before the first compile. If the vertex shader failed with the old names still
    // in place, _fragShader would name a shader already deleted above, and the destructor would
    // delete it a second time.
    _vertShader = _fragShader = 0;

    if (vShaderByteArray) {
        if (!compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray, compileTimeHeaders, defines)) {
            engine::log("GLProgram: failed to compile the vertex shader");
            return false;
        }
    }
    if (fShaderByteArray) {
        if (!compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray, compileTimeHeaders, defines)) {
            engine::log("GLProgram: failed to compile the fragment shader");
            return false;
        }
    }

    if (_vertShader) {
        glAttachShader(_program, _vertShader);
    }
    if (_fragShader) {
        glAttachShader(_program, _fragShader);
    }

    // A new program starts with its own uniform values, and its locations may repeat the old
    // numbers. Cached bytes from the previous program would make the setters skip values this one
    // has never received.
    clearHashForUniforms();
    return true;
}

// Splits the list at semicolons and writes each piece on its own #define line. For "A 1;B" a
// closing semicolon is added and the result is a newline, "#define A 1", a newline, "#define B"
// and a last newline. Pieces are copied as they are, so a value follows its name after a space,
// not an equals sign.
std::string GLProgram::convertDefines(const std::string& compileTimeDefines) {
    if (compileTimeDefines.empty()) {
        return std::string();
    }
    std::string text = compileTimeDefines;
    // The loop emits a piece only when it meets its semicolon, so without this the last define
    // would be lost.
    if (text.back() != ';') {
        text += ';';
    }
    std::string result;
    size_t start = 0;
    for (size_t semicolon = text.find(';'); semicolon != std::string::npos;
         semicolon = text.find(';', start)) {
        // Skips empty pieces, as in "A;;B", which would otherwise give a #define without a name
        // and break compilation.
        if (semicolon > start) {
            result += "\n#define ";
            result.append(text, start, semicolon - start);
        }
        start = semicolon + 1;
    }
    // Ends the last define line; the shader source follows directly and would otherwise run on
    // into the macro's text.
    result += '\n';
    return result;
}

// Hands GL four strings that it reads as one source: precision or custom headers, the uniform
// declarations, the defines, then the shader. The defines therefore affect only the shader's own
// text, and line numbers in the driver's log count the lines put in front.
bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source,
                              const std::string& compileTimeHeaders, const std::string& convertedDefines) {
    if (!source) {
        return false;
    }
    // Custom headers replace the precision line instead of adding to it. Headers for a fragment
    // shader must therefore set a float precision themselves. Being first, they are also the one
    // place where a #version directive can go.
    const char* precision = compileTimeHeaders.empty()
                                ? (type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision)
                                : compileTimeHeaders.c_str();
    const GLchar* sources[] = {precision, SHADER_UNIFORMS, convertedDefines.c_str(), source};

    *shader = glCreateShader(type);
    // The null length array tells GL that each string ends at its terminator.
    glShaderSource(*shader, static_cast<GLsizei>(sizeof(sources) / sizeof(*sources)), sources, nullptr);
    glCompileShader(*shader);

    // Stays 0 if the query fails, for instance because no shader could be created, so that case is
    // reported as a failed compile.
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (!status) {
        // The failed shader keeps its name here; it goes with the program.
        engine::log("GLProgram: %s shader compile log:\n%s", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
                    shaderLog(*shader).c_str());
        return false;
    }
    return status == GL_TRUE;
}

// Gives the common attributes the same locations in all programs, so vertex set-up can use the
// VERTEX_ATTRIB_* numbers without asking each program. Binding a name the shader does not declare
// is harmless in GL.
void GLProgram::bindPredefinedVertexAttribs() {
    static const struct {
        const char* name;
        GLuint index;
    } attributes[] = {
        {ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},
        {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
        {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD},
        {ATTRIBUTE_NAME_TEX_COORD1, VERTEX_ATTRIB_TEX_COORD1},
        {ATTRIBUTE_NAME_TEX_COORD2, VERTEX_ATTRIB_TEX_COORD2},
        {ATTRIBUTE_NAME_TEX_COORD3, VERTEX_ATTRIB_TEX_COORD3},
        {ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL},
    };
    for (const auto& attribute : attributes) {
        glBindAttribLocation(_program, attribute.index, attribute.name);
    }
}

// Links and then records what the linker kept. On failure the program is deleted, but the compiled
// shaders remain until the destructor, reset() or the next init. On success the built-in locations
// are still not known: updateUniforms() has to follow.
bool GLProgram::link() {
    if (_program == 0) {
        return false;
    }
    // GL applies attribute bindings only at link time, so this must come first. It also overrides
    // an earlier bindAttribLocation call for any of these seven names, while bindings of other
    // names are kept.
    bindPredefinedVertexAttribs();
    glLinkProgram(_program);

    // Asking for the status now makes the driver finish linking here rather
    // than at first use.
    GLint status = GL_TRUE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    if (status == 0) {
        // The log is read before the deletion below, which would take it away.
        engine::log("GLProgram: failed to link program %u:\n%s", _program, programLog(_program).c_str());
        GLStateCache::deleteProgram(_program);
        // Zero makes the lookups answer -1 and keeps the destructor from deleting the program
        // again.
        _program = 0;
        return false;
    }

    // Active variables are defined only for a linked program, so both records are filled after the
    // status check.
    parseVertexAttribs();
    parseUniforms();

    // Deleting an attached shader only marks it; GL keeps it until the program goes. From here on
    // getVertexShader and getFragmentShader return 0.
    if (_vertShader) {
        glDeleteShader(_vertShader);
    }
    if (_fragShader) {
        glDeleteShader(_fragShader);
    }
    _vertShader = _fragShader = 0;
    return status == GL_TRUE;
}

void GLProgram::parseVertexAttribs() {
    forEachActiveVariable(_program, GL_ACTIVE_ATTRIBUTES, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, glGetActiveAttrib,
                          [this](const std::string& attributeName, GLint size, GLenum type) {
                              // The key is the attribute name, so linking again overwrites its
                              // entry instead of adding a second one.
                              VertexAttrib& attribute = _vertexAttribs[attributeName];
                              attribute.size = size;
                              attribute.type = type;
                              attribute.name = attributeName;
                              // The enumeration index is not the attribute's location, so the
                              // location has to be asked for by name.
                              attribute.index =
                                  static_cast<GLuint>(glGetAttribLocation(_program, attributeName.c_str()));
                          });
}

// Records the uniforms that users set themselves. The name is taken by value because the array
// suffix is cut off before it serves as the key.
void GLProgram::parseUniforms() {
    forEachActiveVariable(_program, GL_ACTIVE_UNIFORMS, GL_ACTIVE_UNIFORM_MAX_LENGTH, glGetActiveUniform,
                          [this](std::string uniformName, GLint size, GLenum type) {
                              // Built-in uniforms have their own location array, so they stay out
                              // of this map. The prefix is thereby reserved: a user uniform
                              // starting with ENG_ would not be found by getUniform.
                              if (uniformName.compare(0, 4, "ENG_") == 0) {
                                  return;
                              }
                              // Arrays come back as "name[0]"; they are kept under the bare name.
                              const size_t bracket = uniformName.rfind('[');
                              // A uniform declared as weights[8] is reported as "weights[0]" with
                              // size 8 and is stored as "weights" with size 8. GL accepts the bare
                              // name as the location of the first element.
                              if (bracket != std::string::npos) {
                                  uniformName.resize(bracket);
                              }
                              const GLint location = glGetUniformLocation(_program, uniformName.c_str());
                              drainGLErrors();
                              Uniform& uniform = _userUniforms[uniformName];
                              uniform.location = location;
                              uniform.size = size;
                              uniform.type = type;
                              uniform.name = uniformName;
                          });
}

// Fills the built-in locations and derives the per-draw flags from them. Call it after each link,
// since a new link may move or drop uniforms.
void GLProgram::updateUniforms() {
    const char* const* names = builtInUniformNames();
    for (int i = 0; i < UNIFORM_MAX; ++i) {
        // Without a program all locations become -1, so all flags clear and the sampler loop does
        // nothing.
        _builtInUniforms[i] = _program ? glGetUniformLocation(_program, names[i]) : -1;
    }

    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMultiViewP = _builtInUniforms[UNIFORM_MULTIVIEW_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesMultiViewMVP = _builtInUniforms[UNIFORM_MULTIVIEW_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    // One flag covers three uniforms. When only some of them are active, the others keep location
    // -1 and the setter ignores them.
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // glUniform calls act on the current program, so the sampler values below would otherwise go
    // to another one.
    use();

    // Fixes ENG_Texture0 to ENG_Texture3 on texture units 0 to 3. Relies on the four
    // UNIFORM_SAMPLER values being consecutive. The program keeps these values, so they are not
    // sent again per draw.
    for (int unit = 0; unit < 4; ++unit) {
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) {
            setUniformLocationWith1i(location, unit);
        }
    }

    // Nothing raised while setting up may stay pending for the next caller.
    drainGLErrors();
}

void GLProgram::use() {
    GLStateCache::useProgram(_program);
}

// ---------------------------------------------------------------------------
// Lookups

Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    return it != _userUniforms.end() ? &it->second : nullptr;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it != _vertexAttribs.end() ? &it->second : nullptr;
}

// Asks GL directly, so unlike getUniform it also answers for ENG_ names and for single elements
// such as "weights[2]". Before linking the answer is -1 as well.
GLint GLProgram::getUniformLocation(const std::string& attributeName) const {
    if (_program == 0) {
        return -1;
    }
    return glGetUniformLocation(_program, attributeName.c_str());
}

GLint GLProgram::getAttribLocation(const std::string& attributeName) const {
    if (_program == 0) {
        return -1;
    }
    return glGetAttribLocation(_program, attributeName.c_str());
}

void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const {
    if (_program != 0) {
        glBindAttribLocation(_program, index, attributeName.c_str());
    }
}

// An index out of range gives the same -1 as an unused uniform, so the result can go straight to a
// setter, which ignores it.
GLint GLProgram::getBuiltInUniformLocation(int index) const {
    return index >= 0 && index < UNIFORM_MAX ? _builtInUniforms[index] : -1;
}

// After a successful link both shader numbers print as 0, because link() has given the shaders up.
std::string GLProgram::getDescription() const {
    return StringUtils::format("<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                               reinterpret_cast<size_t>(this), static_cast<int>(_program),
                               static_cast<int>(_vertShader), static_cast<int>(_fragShader));
}

// ---------------------------------------------------------------------------
// Uniform value cache

bool GLProgram::updateUniformArray(GLint location, const GLvoid* data, unsigned int count,
                                   unsigned int itemBytes) {
    // An array whose size in bytes does not fit is refused, not cached short.
    if (count > std::numeric_limits<unsigned int>::max() / itemBytes) {
        return false;
    }
    return updateUniformLocation(location, data, count * itemBytes);
}

// Decides whether a value has to be sent and stores it in the same step. A true result obliges the
// caller to make the GL call, or the cache will claim a value the program does not hold. The
// comparison is by bytes, so 0.0f and -0.0f count as different and are sent again.
bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes) {
    if (location < 0) {
        return false;
    }
    if (bytes > 0 && !data) {
        return false;
    }
    auto it = _hashForUniforms.find(location);
    if (it == _hashForUniforms.end()) {
        // A first value is sent even when it is zero, since nothing is recorded yet about this
        // location.
        const auto* begin = static_cast<const unsigned char*>(data);
        _hashForUniforms.emplace(location, std::vector<unsigned char>(begin, begin + bytes));
        return true;
    }
    std::vector<unsigned char>& stored = it->second;
    // A longer value than before is stored whole and sent without comparing, because part of it
    // has no earlier bytes to compare with.
    if (stored.size() < bytes) {
        stored.resize(bytes);
        if (bytes > 0) {
            std::memcpy(stored.data(), data, bytes);
        }
        return true;
    }
    // Only the leading bytes are compared when less is sent than is stored. After an array {1, 2,
    // 3, 4}, sending {1, 2} returns false, because GL still holds those two elements.
    if (bytes == 0 || std::memcmp(stored.data(), data, bytes) == 0) {
        return false;
    }
    // The stored length stays; only the leading bytes change.
    std::memcpy(stored.data(), data, bytes);
    return true;
}

// Needed whenever the GL program changes, because the recorded bytes describe the uniforms of one
// program object.
void GLProgram::clearHashForUniforms() {
    _hashForUniforms.clear();
}

// This and the setters below share a pattern: pack the arguments into contiguous bytes, ask the
// cache, and call GL only on true. The program must be current, because the cache is updated
// whichever program GL is using.
void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) {
        glUniform1i(location, i1);
    }
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) {
        glUniform1f(location, f1);
    }
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform2f(location, f1, f2);
    }
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform3f(location, f1, f2, f3);
    }
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform4f(location, f1, f2, f3, f4);
    }
}

// In the array setters the count is in vectors, not floats: three items take 12 bytes here and 24
// in the 2fv form. A null pointer with a nonzero count is ignored.
void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    if (updateUniformArray(location, floats, numberOfArrays, sizeof(float))) {
        glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    if (updateUniformArray(location, floats, numberOfArrays, sizeof(float) * 2)) {
        glUniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    if (updateUniformArray(location, floats, numberOfArrays, sizeof(float) * 3)) {
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    if (updateUniformArray(location, floats, numberOfArrays, sizeof(float) * 4)) {
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

// Each matrix is nine packed floats in column order. OpenGL ES 2 requires GL_FALSE for the
// transpose argument, so row-ordered data has to be turned round by the caller.
void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformArray(location, matrixArray, numberOfMatrices, sizeof(float) * 9)) {
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformArray(location, matrixArray, numberOfMatrices, sizeof(float) * 16)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

// ---------------------------------------------------------------------------
// Built-in uniforms per draw

void GLProgram::setUniformsForBuiltins() {
    // Without engine services or a matrix stack the model-view matrix falls back to identity, as
    // the projection does in the overload below.
    const MatrixStack* matrices = hasEngineServices() ? services().matrixStack : nullptr;
    setUniformsForBuiltins(matrices ? matrices->get(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW) : Mat4::IDENTITY);
}

// Sends each built-in group whose flag is set. It does not make the program current, so use() must
// have been called. Unchanged matrices cost a comparison but no GL call, thanks to the setters'
// cache.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    // Read at each draw rather than kept: programs may outlive a director, and
    // draw without one with identity matrices.
    const EngineServices* engine = hasEngineServices() ? &services() : nullptr;
    const MatrixStack* director = engine ? engine->matrixStack : nullptr;
    const Mat4 projection =
        director ? director->get(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) : Mat4::IDENTITY;
    // Capped at 4, the size of the multi-view arrays in SHADER_UNIFORMS and of the local buffers
    // below.
    const size_t stackCount =
        director ? std::min<size_t>(director->getProjectionStackSize(), 4) : static_cast<size_t>(0);

    if (_flags.usesP) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    }

    if (_flags.usesMultiViewP) {
        // Four 16-float matrices packed back to back, as glUniformMatrix4fv expects. With two
        // projections on the stack, slots 0 and 1 take them and slots 2 and 3 get identity, so no
        // slot is left undefined.
        GLfloat matrices[4 * 16];
        for (size_t i = 0; i < 4; ++i) {
            const Mat4& matrix = i < stackCount ? director->getProjection(i) : Mat4::IDENTITY;
            std::memcpy(matrices + i * 16, matrix.m, sizeof(matrix.m));
        }
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MULTIVIEW_P_MATRIX], matrices, 4);
    }

    if (_flags.usesMV) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    }

    if (_flags.usesMVP) {
        // The order matters: the model-view matrix applies to the vertex first, then the
        // projection.
        const Mat4 matrixMVP = projection * modelView;
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], matrixMVP.m, 1);
    }

    if (_flags.usesMultiViewMVP) {
        GLfloat matrices[4 * 16];
        for (size_t i = 0; i < 4; ++i) {
            // Slots past the stack get plain identity, without the model-view matrix.
            const Mat4 matrix =
                i < stackCount ? director->getProjection(i) * modelView : Mat4::IDENTITY;
            std::memcpy(matrices + i * 16, matrix.m, sizeof(matrix.m));
        }
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MULTIVIEW_MVP_MATRIX], matrices, 4);
    }

    // Normals need the inverse transpose of the model-view matrix to stay perpendicular under
    // uneven scaling. With a scale of 2 along x only, the x part of a normal is multiplied by 0.5.
    if (_flags.usesNormal) {
        Mat4 mvInverse = modelView;
        // Elements 12 to 14 hold the translation, which must not affect directions.
        mvInverse.m[12] = mvInverse.m[13] = mvInverse.m[14] = 0.0f;
        mvInverse.inverse();
        mvInverse.transpose();
        // Takes the upper left 3x3 part column by column, skipping every fourth element, to match
        // the mat3 layout.
        const GLfloat normalMat[9] = {mvInverse.m[0], mvInverse.m[1], mvInverse.m[2],
                                      mvInverse.m[4], mvInverse.m[5], mvInverse.m[6],
                                      mvInverse.m[8], mvInverse.m[9], mvInverse.m[10]};
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normalMat, 1);
    }

    if (_flags.usesTime) {
        // Read from the services, not from a clock, so all programs drawn with the same frameTime
        // see the same time. Without services it stays 0.
        const float time = engine ? engine->frameTime : 0.0f;
        // For a time of 8 this sends (0.8, 8, 16, 32).
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2, time * 4);
        // Only the last component is a sine, and in the next call a cosine; the first three are
        // plain fractions of the time. For a time of 8 they are 1, 2 and 4.
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::cos(time));
    }

    if (_flags.usesRandom) {
        // Scales by 1 / 2^31. Where RAND_MAX is 2147483647 the results run from 0 to 1, and 1
        // itself can occur because the largest integers round up when converted to float.
        constexpr float kScale = 1.0f / 2147483648.0f;
        const float x = static_cast<float>(std::rand()) * kScale;
        const float y = static_cast<float>(std::rand()) * kScale;
        const float z = static_cast<float>(std::rand()) * kScale;
        const float w = static_cast<float>(std::rand()) * kScale;
        // Fresh numbers on each call mean the cache will rarely save this GL call, and the shared
        // std::rand sequence moves on by four per draw.
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], x, y, z, w);
    }
}

// ---------------------------------------------------------------------------
// Reset

void GLProgram::reset() {
    // The GL objects are given back here: nothing else keeps their names, and
    // a rebuilt program would otherwise leave them behind.
    if (_vertShader) {
        glDeleteShader(_vertShader);
    }
    if (_fragShader) {
        glDeleteShader(_fragShader);
    }
    if (_program) {
        GLStateCache::deleteProgram(_program);
    }
    // The names are cleared so that neither the destructor nor a following initWithByteArrays
    // deletes the same objects again.
    _vertShader = 0;
    _fragShader = 0;
    _program = 0;
    std::fill(std::begin(_builtInUniforms), std::end(_builtInUniforms), 0);
    // The rebuilt program may reuse the same location numbers, so old bytes must not suppress its
    // first values.
    clearHashForUniforms();
}

} // namespace engine
