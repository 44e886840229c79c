#pragma once

#include "engine/foundation/Ref.h"

#include <string>
#include <unordered_map>

namespace engine {

class EventListenerCustom;
class GLProgram;

// The engine's built-in shader programs, each under a fixed key. All of them
// are built on the first getInstance (a GL context must be current then); the
// lit 3-D programs are rebuilt in place when the "config_file_loaded" event is
// dispatched, since their sources depend on the configured light counts.
// Main thread only.
class GLProgramCache : public Ref {
public:
    // Built-in program types, in the order they are built.
    enum BuiltInType {
        kShaderType_PositionTextureColor = 0,
        kShaderType_PositionTextureColor_noMVP,
        kShaderType_PositionTextureColorAlphaTest,
        kShaderType_PositionTextureColorAlphaTestNoMV,
        kShaderType_PositionColor,
        kShaderType_PositionColorTextureAsPointsize,
        kShaderType_PositionColor_noMVP,
        kShaderType_PositionTexture,
        kShaderType_PositionTexture_uColor,
        kShaderType_PositionTextureA8Color,
        kShaderType_Position_uColor,
        kShaderType_PositionLengthTexureColor,
        kShaderType_LabelDistanceFieldNormal,
        kShaderType_LabelDistanceFieldGlow,
        kShaderType_UIGrayScale,
        kShaderType_LabelNormal,
        kShaderType_LabelOutline,
        kShaderType_3DPosition,
        kShaderType_3DPositionTex,
        kShaderType_3DSkinPositionTex,
        kShaderType_3DPositionNormal,
        kShaderType_3DPositionNormalTex,
        kShaderType_3DSkinPositionNormalTex,
        kShaderType_3DPositionBumpedNormalTex,
        kShaderType_3DSkinPositionBumpedNormalTex,
        kShaderType_3DParticleTex,
        kShaderType_3DParticleColor,
        kShaderType_3DSkyBox,
        kShaderType_3DTerrain,
        kShaderType_CameraClear,
        kShaderType_ETC1ASPositionTextureColor,
        kShaderType_ETC1ASPositionTextureColor_noMVP,
        kShaderType_ETC1ASPositionTextureGray,
        kShaderType_ETC1ASPositionTextureGray_noMVP,
        kShaderType_LayerRadialGradient,
        kShaderType_MAX,
    };

    // The cache; the first call builds every built-in program.
    static GLProgramCache* getInstance();
    // Releases the cache; the next getInstance makes a new one.
    static void destroyInstance();

    ~GLProgramCache() override;

    bool init();

    // The program under the key, or null.
    GLProgram* getGLProgram(const std::string& key);

    // Builds every built-in program. A program that fails to build is logged
    // and left out of the cache. Returns whether all of them were built.
    bool loadDefaultGLPrograms();
    // Rebuilds the five lit programs in place with the current light counts.
    void reloadDefaultGLProgramsRelativeToLights();
    // Compiles and links `program` as the built-in of that type; false (with
    // the GL log written) when it does not build or the type is unknown.
    bool loadDefaultGLProgram(GLProgram* program, int type);

    // The #define lines of the configured light counts.
    std::string getShaderMacrosForLight() const;

    // The key of a built-in type; null for a type outside the table.
    static const char* getBuiltInKey(int type);

protected:
    GLProgramCache();

    std::unordered_map<std::string, GLProgram*> _programs;
    EventListenerCustom* _configListener = nullptr;
};

} // namespace engine
