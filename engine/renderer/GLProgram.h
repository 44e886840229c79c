#pragma once

#include "engine/foundation/Ref.h"
#include "engine/math/Mat4.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// One active user uniform of a linked program.
struct Uniform {
    GLint location;
    GLint size; // array length as GL reports it
    GLenum type;
    std::string name;
};

// One active vertex attribute of a linked program.
struct VertexAttrib {
    GLuint index; // the attribute location
    GLint size;
    GLenum type;
    std::string name;
};

// A compiled and linked shader program. Every shader is compiled behind a
// precision line and a header declaring the engine's built-in uniforms; the
// common attributes are bound to fixed locations before linking; the active
// attributes and user uniforms are recorded by name; the built-in uniforms a
// program uses are filled per draw from the director. Every uniform setter
// goes through a per-location cache of the last bytes sent, so that sending
// the same value again costs no GL call. Main thread only.
class GLProgram : public Ref {
public:
    // The engine's vertex attribute numbers; the first seven are also the
    // locations bound before linking.
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_BLEND_WEIGHT,
        VERTEX_ATTRIB_BLEND_INDEX,
        VERTEX_ATTRIB_TANGENT,
        VERTEX_ATTRIB_BINORMAL,
        VERTEX_ATTRIB_MAX,
    };

    // Indices of the built-in uniform locations.
    enum {
        UNIFORM_AMBIENT_COLOR = 0,
        UNIFORM_P_MATRIX,
        UNIFORM_MULTIVIEW_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_MULTIVIEW_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Keys of the built-in programs (GLProgramCache).
    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* SHADER_NAME_POSITION_COLOR;
    static const char* SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE;
    static const char* SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE;
    static const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* SHADER_NAME_POSITION_U_COLOR;
    static const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* SHADER_NAME_POSITION_GRAYSCALE;
    static const char* SHADER_NAME_LABEL_NORMAL;
    static const char* SHADER_NAME_LABEL_OUTLINE;
    static const char* SHADER_3D_POSITION;
    static const char* SHADER_3D_POSITION_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* SHADER_3D_POSITION_NORMAL;
    static const char* SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;
    static const char* SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE;
    static const char* SHADER_3D_PARTICLE_COLOR;
    static const char* SHADER_3D_PARTICLE_TEXTURE;
    static const char* SHADER_3D_SKYBOX;
    static const char* SHADER_3D_TERRAIN;
    static const char* SHADER_CAMERA_CLEAR;
    static const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR;
    static const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY;
    static const char* SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP;
    static const char* SHADER_LAYER_RADIAL_GRADIENT;

    // Built-in uniform names, in the order of the location array.
    static const char* UNIFORM_NAME_AMBIENT_COLOR;
    static const char* UNIFORM_NAME_P_MATRIX;
    static const char* UNIFORM_NAME_MULTIVIEW_P_MATRIX;
    static const char* UNIFORM_NAME_MV_MATRIX;
    static const char* UNIFORM_NAME_MVP_MATRIX;
    static const char* UNIFORM_NAME_MULTIVIEW_MVP_MATRIX;
    static const char* UNIFORM_NAME_NORMAL_MATRIX;
    static const char* UNIFORM_NAME_TIME;
    static const char* UNIFORM_NAME_SIN_TIME;
    static const char* UNIFORM_NAME_COS_TIME;
    static const char* UNIFORM_NAME_RANDOM01;
    static const char* UNIFORM_NAME_SAMPLER0;
    static const char* UNIFORM_NAME_SAMPLER1;
    static const char* UNIFORM_NAME_SAMPLER2;
    static const char* UNIFORM_NAME_SAMPLER3;
    // The alpha-test threshold of the alpha-test programs.
    static const char* UNIFORM_NAME_ALPHA_TEST_VALUE;

    // Vertex attribute names, by attribute number.
    static const char* ATTRIBUTE_NAME_POSITION;
    static const char* ATTRIBUTE_NAME_COLOR;
    static const char* ATTRIBUTE_NAME_TEX_COORD;
    static const char* ATTRIBUTE_NAME_TEX_COORD1;
    static const char* ATTRIBUTE_NAME_TEX_COORD2;
    static const char* ATTRIBUTE_NAME_TEX_COORD3;
    static const char* ATTRIBUTE_NAME_NORMAL;
    static const char* ATTRIBUTE_NAME_BLEND_WEIGHT;
    static const char* ATTRIBUTE_NAME_BLEND_INDEX;
    static const char* ATTRIBUTE_NAME_TANGENT;
    static const char* ATTRIBUTE_NAME_BINORMAL;

    // The header put before every shader source.
    static const char* SHADER_UNIFORMS;

    // A compiled and linked program, autoreleased; null when a shader fails to
    // compile or the program fails to link (the GL log is written).
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeHeaders,
                                           const std::string& compileTimeDefines);

    GLProgram();
    ~GLProgram() override;

    // Creates the GL program and compiles and attaches the shaders; false
    // when a shader fails to compile. Either source may be null.
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                            const std::string& compileTimeDefines);
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                            const std::string& compileTimeHeaders, const std::string& compileTimeDefines);

    // Binds the fixed attribute locations and links; false on failure (the
    // program name is then 0).
    bool link();
    // Looks up the built-in uniforms and sets the sampler units.
    void updateUniforms();
    // Makes the program current through the GL state cache.
    void use();

    // Record of a user uniform or attribute by name, or null.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }

    // GL's own answer; -1 for a name the program lacks.
    GLint getUniformLocation(const std::string& attributeName) const;
    GLint getAttribLocation(const std::string& attributeName) const;
    // Takes effect at the next link.
    void bindAttribLocation(const std::string& attributeName, GLuint index) const;

    // Location of a built-in uniform (UNIFORM_* index); -1 when unused.
    GLint getBuiltInUniformLocation(int index) const;

    // Cached setters: the GL call is made only when the bytes differ from
    // the last ones sent to the location. Negative locations are ignored.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);

    // Fills the built-in uniforms the program uses, with the top of the
    // director's model-view stack or the given model-view matrix.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    // Forgets every GL name and location (nothing is deleted) and empties the
    // value cache, ready for initWithByteArrays again.
    void reset();

    GLuint getProgram() const { return _program; }
    GLuint getVertexShader() const { return _vertShader; }
    GLuint getFragmentShader() const { return _fragShader; }

    // "<GLProgram = ADDRESS | Program = n, VertexShader = n, FragmentShader = n>"
    virtual std::string getDescription() const;

    // The compile-time define list ("A 1;B") as #define lines.
    static std::string convertDefines(const std::string& compileTimeDefines);

    // Which groups of built-in uniforms the program uses.
    struct Flags {
        unsigned int usesTime : 1;
        unsigned int usesNormal : 1;
        unsigned int usesMVP : 1;
        unsigned int usesMultiViewMVP : 1;
        unsigned int usesMV : 1;
        unsigned int usesP : 1;
        unsigned int usesMultiViewP : 1;
        unsigned int usesRandom : 1;
    };
    const Flags& getBuiltInFlags() const { return _flags; }

protected:
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source,
                       const std::string& compileTimeHeaders, const std::string& convertedDefines);
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();
    // Records the bytes for the location; false when they equal the last ones
    // sent (or the location is negative), meaning no GL call is needed.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);
    // The same for count items of itemBytes each; false when the total
    // overflows.
    bool updateUniformArray(GLint location, const GLvoid* data, unsigned int count, unsigned int itemBytes);
    void clearHashForUniforms();

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX] = {};
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    // The last bytes sent to each location.
    std::unordered_map<GLint, std::vector<unsigned char>> _hashForUniforms;
    Flags _flags = {};
};

} // namespace engine
