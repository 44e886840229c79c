/*
 * Builds the engine's built-in GL programs from a table of keys and shader sources, and hands them
 * out by key from one shared instance. Creating that instance runs init, which compiles the whole
 * table into the key map and then subscribes to the configuration event. When the event fires, the
 * lit programs are compiled again inside the same GLProgram objects, so pointers held elsewhere
 * stay attached. The map owns one reference to each program, given back when an entry is replaced,
 * when a rebuild fails and in the destructor.
 */
#include "engine/renderer/GLProgramCache.h"

#include "engine/events/EventListenerCustom.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/shaders/BuiltinShaders.h"
#include "engine/renderer/EngineServices.h"

#include <cstdio>
#include <new>

namespace engine {

namespace {

// Holds the reference that came from new. The config listener also compares against it to tell
// whether its own cache is still the current one.
GLProgramCache* s_sharedGLProgramCache = nullptr;

// The newlines at both ends keep the directive on a line of its own between the light macros and
// the first line of the source, as the GLSL preprocessor requires.
const char* const kNormalMappingLine = "\n#define USE_NORMAL_MAPPING 1 \n";

// How a built-in program is put together.
struct BuiltInProgram {
    // Also the key in _programs, so of two rows with equal keys the later build would replace the
    // earlier one.
    const char* key;
    const char* const* vertex;
    const char* const* fragment;
    bool lit;           // the light macros go in front of both sources
    bool normalMapping; // and then the normal-map line
};

// Indexed by GLProgramCache::BuiltInType. The sources are referred to by
// address: their pointers are constant-initialised in another unit.
const BuiltInProgram* builtInPrograms() {
    using namespace shaders;
    // The rows must follow the order of BuiltInType, because the enum value is the index: type 0
    // reads the first row. The array bound rejects surplus rows, but a missing one still compiles
    // and leaves a zeroed entry at the end, with a null key and null source addresses.
    static const BuiltInProgram table[GLProgramCache::kShaderType_MAX] = {
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &positionTextureColorVert, &positionTextureColorFrag,
         false, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &positionTextureColorNoMVPVert,
         &positionTextureColorFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &positionTextureColorVert,
         &positionTextureColorAlphaTestFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, &positionTextureColorNoMVPVert,
         &positionTextureColorAlphaTestFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_COLOR, &positionColorVert, &positionColorFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, &positionColorTexAsPointsizeVert,
         &positionColorFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &positionTextureColorNoMVPVert, &positionColorFrag,
         false, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE, &positionTextureVert, &positionTextureFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &positionTextureVert, &positionTextureUColorFrag,
         false, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &positionTextureColorVert,
         &positionTextureA8ColorFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_U_COLOR, &positionUColorVert, &positionColorFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, &positionLengthTextureColorVert,
         &positionLengthTextureColorFrag, false, false},
        {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &positionTextureColorVert,
         &labelDistanceFieldNormalFrag, false, false},
        {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &positionTextureColorVert,
         &labelDistanceFieldGlowFrag, false, false},
        {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, &positionTextureColorNoMVPVert, &uiGrayScaleFrag, false,
         false},
        {GLProgram::SHADER_NAME_LABEL_NORMAL, &positionTextureColorVert, &labelNormalFrag, false, false},
        {GLProgram::SHADER_NAME_LABEL_OUTLINE, &positionTextureColorVert, &labelOutlineFrag, false, false},
        {GLProgram::SHADER_3D_POSITION, &positionTexture3DVert, &color3DFrag, false, false},
        {GLProgram::SHADER_3D_POSITION_TEXTURE, &positionTexture3DVert, &colorTexture3DFrag, false, false},
        {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, &skinPositionTexture3DVert, &colorTexture3DFrag, false,
         false},
        {GLProgram::SHADER_3D_POSITION_NORMAL, &positionNormalTexture3DVert, &colorNormal3DFrag, true, false},
        {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, &positionNormalTexture3DVert,
         &colorNormalTexture3DFrag, true, false},
        {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, &skinPositionNormalTexture3DVert,
         &colorNormalTexture3DFrag, true, false},
        {GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE, &positionNormalTexture3DVert,
         &colorNormalTexture3DFrag, true, true},
        {GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE, &skinPositionNormalTexture3DVert,
         &colorNormalTexture3DFrag, true, true},
        {GLProgram::SHADER_3D_PARTICLE_TEXTURE, &particle3DVert, &particleTexture3DFrag, false, false},
        {GLProgram::SHADER_3D_PARTICLE_COLOR, &particle3DVert, &particleColor3DFrag, false, false},
        {GLProgram::SHADER_3D_SKYBOX, &skyboxVert, &skyboxFrag, false, false},
        {GLProgram::SHADER_3D_TERRAIN, &terrainVert, &terrainFrag, false, false},
        {GLProgram::SHADER_CAMERA_CLEAR, &cameraClearVert, &cameraClearFrag, false, false},
        {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR, &positionTextureColorVert,
         &etc1AlphaPositionTextureColorFrag, false, false},
        {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP, &positionTextureColorNoMVPVert,
         &etc1AlphaPositionTextureColorFrag, false, false},
        {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY, &positionTextureColorVert,
         &etc1AlphaPositionTextureGrayFrag, false, false},
        {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP, &positionTextureColorNoMVPVert,
         &etc1AlphaPositionTextureGrayFrag, false, false},
        {GLProgram::SHADER_LAYER_RADIAL_GRADIENT, &layerRadialGradientVert, &layerRadialGradientFrag, false,
         false},
    };
    return table;
}

} // namespace

GLProgramCache::GLProgramCache() = default;

// Gives back one reference for each entry. A program that somebody else has retained lives on, but
// can no longer be found by key.
GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) {
        entry.second->release();
    }
    _programs.clear();
    if (_configListener) {
        // The listener must not outlive the cache it rebuilds.
        // Gone with the director when the director's destruction frees the cache.
        if (hasEngineServices() && services().eventDispatcher) {
            // Unsubscribing comes before the release below, while the cache's own reference still
            // keeps the listener pointer valid.
            services().removeEventListener(_configListener);
        }
        // Balances the retain in init, and runs whether or not the dispatcher still exists.
        _configListener->release();
        _configListener = nullptr;
    }
}

// The global is already set while init runs, so code reached from the builds that asks for the
// instance gets this partly filled cache instead of starting a second one. Returns null when the
// allocation or init fails, and the next call then tries again.
GLProgramCache* GLProgramCache::getInstance() {
    if (!s_sharedGLProgramCache) {
        s_sharedGLProgramCache = new (std::nothrow) GLProgramCache();
        if (s_sharedGLProgramCache && !s_sharedGLProgramCache->init()) {
            delete s_sharedGLProgramCache;
            s_sharedGLProgramCache = nullptr;
        }
    }
    return s_sharedGLProgramCache;
}

// Clears the global before the release, so that if another holder keeps the object alive, its
// config listener no longer sees it as the live cache. Without a cache the call does nothing.
void GLProgramCache::destroyInstance() {
    if (s_sharedGLProgramCache) {
        GLProgramCache* cache = s_sharedGLProgramCache;
        s_sharedGLProgramCache = nullptr;
        cache->release();
    }
}

// Ignores the result of the builds on purpose of the contract: a cache with some programs left out
// is still usable, and getGLProgram returns null for their keys.
bool GLProgramCache::init() {
    loadDefaultGLPrograms();

    // A cache made before any director hears no configuration reloads.
    if (hasEngineServices() && services().eventDispatcher) {
        GLProgramCache* self = this;
        // The lambda holds a bare pointer and takes no reference, as a reference would keep the
        // cache alive for as long as the listener. The destructor unsubscribes instead.
        _configListener = EventListenerCustom::create("config_file_loaded", [self](EventCustom*) {
            // Only the live cache is rebuilt.
            if (s_sharedGLProgramCache == self) {
                self->reloadDefaultGLProgramsRelativeToLights();
            }
        });
        if (_configListener) {
            _configListener->retain();
            services().addEventListenerWithFixedPriority(_configListener, -1);
        }
    }
    return true;
}

// The pointer is borrowed: no reference is added, so a caller that keeps it must retain it. The
// lookup uses find because operator[] would insert a null entry for an unknown key, and the
// destructor calls release on each entry.
GLProgram* GLProgramCache::getGLProgram(const std::string& key) {
    auto it = _programs.find(key);
    return it != _programs.end() ? it->second : nullptr;
}

// Valid types run from 0 to 34; kShaderType_MAX is 35 and is refused like a negative number.
const char* GLProgramCache::getBuiltInKey(int type) {
    if (type < 0 || type >= kShaderType_MAX) {
        return nullptr;
    }
    return builtInPrograms()[type].key;
}

// Carries on after a failure, so one bad shader costs only its own key. Called again on a filled
// cache, it puts new objects in the map, whereas the reload for lights reuses the existing ones.
bool GLProgramCache::loadDefaultGLPrograms() {
    bool allBuilt = true;
    for (int type = 0; type < kShaderType_MAX; ++type) {
        auto* program = new (std::nothrow) GLProgram();
        if (!program) {
            allBuilt = false;
            continue;
        }
        const char* key = builtInPrograms()[type].key;
        if (!loadDefaultGLProgram(program, type)) {
            engine::log("GLProgramCache: the built-in program \"%s\" could not be built", key);
            program->release();
            allBuilt = false;
            continue;
        }
        // The reference from new passes to the map in both branches. An old entry is released only
        // now that its successor has been built, so a failed build leaves it in place.
        auto it = _programs.find(key);
        if (it != _programs.end()) {
            it->second->release();
            it->second = program;
        } else {
            _programs.emplace(key, program);
        }
    }
    return allBuilt;
}

// Works on the object alone and touches neither the map nor the reference counts. The && makes
// linking depend on a successful compile.
bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) {
    if (!program || type < 0 || type >= kShaderType_MAX) {
        return false;
    }
    const BuiltInProgram& entry = builtInPrograms()[type];
    bool built = false;
    if (entry.lit) {
        // Read afresh for each build, which is how a rebuild picks up changed light counts.
        std::string prefix = getShaderMacrosForLight();
        if (entry.normalMapping) {
            prefix += kNormalMappingLine;
        }
        // The macros go in front because a definition only affects the text after it. A bumped
        // program gets the light macros, then the normal-map line, then the source.
        const std::string vertex = prefix + *entry.vertex;
        const std::string fragment = prefix + *entry.fragment;
        built = program->initWithByteArrays(vertex.c_str(), fragment.c_str()) && program->link();
    } else {
        built = program->initWithByteArrays(*entry.vertex, *entry.fragment) && program->link();
    }
    program->updateUniforms();
    return built;
}

// Each count falls back to 1 when there is no Configuration.
std::string GLProgramCache::getShaderMacrosForLight() const {
    Configuration* configuration = Configuration::getInstance();
    const int directional = configuration ? configuration->getMaxDirectionalLightNum() : 1;
    const int point = configuration ? configuration->getMaxPointLightNum() : 1;
    const int spot = configuration ? configuration->getMaxSpotLightNum() : 1;
    // The fixed text takes 98 characters and a 32-bit int at most 11, so the longest result is 98
    // + 33 = 131 characters plus the terminator.
    char text[255];
    std::snprintf(text, sizeof text,
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n"
                  "\n#define MAX_SPOT_LIGHT_NUM %d \n",
                  directional, point, spot);
    return text;
}

void GLProgramCache::reloadDefaultGLProgramsRelativeToLights() {
    // These are the types whose table row has lit set. A new lit row has to be listed here too, or
    // its program keeps the light counts it was first built with.
    static const int litTypes[] = {
        kShaderType_3DPositionNormal,
        kShaderType_3DPositionNormalTex,
        kShaderType_3DSkinPositionNormalTex,
        kShaderType_3DPositionBumpedNormalTex,
        kShaderType_3DSkinPositionBumpedNormalTex,
    };
    for (int type : litTypes) {
        const char* key = builtInPrograms()[type].key;
        GLProgram* program = getGLProgram(key);
        // A key that is absent, for instance because its first build failed, is skipped and not
        // tried again.
        if (!program) {
            continue;
        }
        program->reset();
        if (!loadDefaultGLProgram(program, type)) {
            // Users that hold the object keep it, but the cache no longer
            // hands out a program that cannot draw.
            engine::log("GLProgramCache: the built-in program \"%s\" could not be rebuilt", key);
            // The entry goes before the release, so the map never holds a pointer to a freed
            // program. The key comes from the table and outlives the entry.
            _programs.erase(key);
            program->release();
        }
    }
}

} // namespace engine
