/*
 * Keeps the engine's settings in a string-keyed dictionary and adds what the GL context reports.
 * getInstance creates the object and init stores the build facts; gatherGPUInfo, which needs a
 * current context, reads the GL strings and limits and then hands the extension list to
 * applyExtensions. Probed limits and flags go both into a typed field and into the dictionary that
 * getValue and getInfo read. The file-local helpers turn failed GL queries into an empty text or
 * 0.
 */
#include "engine/foundation/Configuration.h"

#include "engine/events/EventCustom.h"

#include <GLES2/gl2.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

const char* engineVersion() {
    return "engine-1.0";
}

namespace engine {

namespace {

Configuration* s_sharedConfiguration = nullptr;

// The multisample-count limit (GL_MAX_SAMPLES and its extension aliases).
constexpr GLenum kMaxSamplesLimit = 0x8D57;

// Extensions that make the multisample-count limit a valid query on an ES 2
// context, where asking for it without one of them is an invalid enum. From
// OpenGL ES 3.0 on the limit is part of the core API.
constexpr const char* kMultisampleExtensions[] = {
    "GL_APPLE_framebuffer_multisample", "GL_EXT_multisampled_render_to_texture",
    "GL_EXT_framebuffer_multisample",   "GL_ANGLE_framebuffer_multisample",
    "GL_NV_framebuffer_multisample",
};

// glGetString returns null when it fails, for example without a current context; the empty text
// keeps strncmp and Value from receiving null.
const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The major number of an "OpenGL ES <major>.<minor> ..." version text; 0 when
// the text has another form.
long glesMajorVersion(const char* version) {
    static const char prefix[] = "OpenGL ES ";
    // The array size counts the terminating zero, so one is taken off. In "OpenGL ES 3.2 x" the
    // digits start at the 3 and strtol stops at the point, giving 3; "OpenGL ES-CM 1.1" fails this
    // prefix test and gives 0.
    if (std::strncmp(version, prefix, sizeof prefix - 1) != 0) {
        return 0;
    }
    const char* digits = version + sizeof prefix - 1;
    return std::isdigit(static_cast<unsigned char>(*digits)) ? std::strtol(digits, nullptr, 10) : 0;
}

bool multisampleLimitAvailable(const char* version, const char* extensions) {
    if (glesMajorVersion(version) >= 3) {
        return true;
    }
    for (const char* extension : kMultisampleExtensions) {
        if (glExtensionListContains(extensions, extension)) {
            return true;
        }
    }
    return false;
}

// GL leaves the variable untouched when a query fails, so the starting 0 is what the caller then
// gets.
int glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace

bool glExtensionListContains(const char* extensionList, const char* name) {
    if (!extensionList || !name) {
        return false;
    }
    const size_t nameLength = std::strlen(name);
    if (nameLength == 0) {
        return false;
    }
    const char* cursor = extensionList;
    while (*cursor) {
        while (*cursor == ' ') {
            ++cursor;
        }
        const char* tokenStart = cursor;
        while (*cursor && *cursor != ' ') {
            ++cursor;
        }
        // The whole token must match: looking for "GL_OES_depth24" in "GL_OES_depth24_x" compares
        // 14 with 16 characters and moves on. Trailing spaces leave a token of length 0, which
        // cannot match because the name is not empty.
        const size_t tokenLength = static_cast<size_t>(cursor - tokenStart);
        if (tokenLength == nameLength && std::memcmp(tokenStart, name, nameLength) == 0) {
            return true;
        }
    }
    return false;
}

Configuration* Configuration::getInstance() {
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration) {
            s_sharedConfiguration->init();
        }
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() {
    if (s_sharedConfiguration) {
        Configuration* configuration = s_sharedConfiguration;
        // Cleared before the release, so code run by the destructor that asks for the
        // configuration does not get the dying object.
        s_sharedConfiguration = nullptr;
        configuration->release();
    }
}

Configuration::Configuration() : _loadedEvent(new EventCustom("config_file_loaded")) {}

Configuration::~Configuration() {
    delete _loadedEvent;
    // Covers a last release that did not go through destroyInstance. After destroyInstance the
    // pointer is already null or belongs to a newer object, which must stay.
    if (s_sharedConfiguration == this) {
        s_sharedConfiguration = nullptr;
    }
}

bool Configuration::init() {
    _valueDict["engine.version"] = Value(engineVersion());
    _valueDict["engine.compiled_with_profiler"] = Value(false);
    _valueDict["engine.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["engine.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::store(const char* key, Value value) {
    _valueDict[key] = std::move(value);
}

void Configuration::gatherGPUInfo() {
    store("gl.vendor", Value(glText(GL_VENDOR)));
    store("gl.renderer", Value(glText(GL_RENDERER)));
    const char* version = glText(GL_VERSION);
    store("gl.version", Value(version));

    // Kept as the raw pointer, null included; glExtensionListContains accepts null, and the flags
    // looked up in the list then become false.
    _glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));

    _maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    store("gl.max_texture_size", Value(_maxTextureSize));

    _maxTextureUnits = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    store("gl.max_texture_units", Value(_maxTextureUnits));

    // Needs the version and the extension list read above. The limit is queried only where one of
    // them allows it, so no invalid-enum error is left behind for a later glGetError; otherwise it
    // counts as 0.
    _maxSamplesAllowed = multisampleLimitAvailable(version, _glExtensions) ? glInteger(kMaxSamplesLimit) : 0;
    store("gl.max_samples_allowed", Value(_maxSamplesAllowed));

    applyExtensions(_glExtensions);
}

// Records what the driver reports. The dictionary can therefore say true for ETC1 or S3TC while
// supportsETC and supportsS3TC still return false.
void Configuration::applyExtensions(const char* extensions) {
    const auto present = [extensions](const char* name) { return glExtensionListContains(extensions, name); };

    _supportsETC1 = present("GL_OES_compressed_ETC1_RGB8_texture");
    store("gl.supports_ETC1", Value(_supportsETC1));

    _supportsS3TC = present("GL_EXT_texture_compression_s3tc");
    store("gl.supports_S3TC", Value(_supportsS3TC));

    _supportsATITC = present("GL_AMD_compressed_ATC_texture");
    store("gl.supports_ATITC", Value(_supportsATITC));

    _supportsPVRTC = present("GL_IMG_texture_compression_pvrtc");
    store("gl.supports_PVRTC", Value(_supportsPVRTC));

    // Every OpenGL ES 2 implementation takes textures of any size.
    _supportsNPOT = true;
    store("gl.supports_NPOT", Value(_supportsNPOT));

    _supportsBGRA8888 = present("GL_IMG_texture_format_BGRA8888");
    store("gl.supports_BGRA8888", Value(_supportsBGRA8888));

    _supportsDiscardFramebuffer = present("GL_EXT_discard_framebuffer");
    store("gl.supports_discard_framebuffer", Value(_supportsDiscardFramebuffer));

    _supportsShareableVAO = present("GL_OES_vertex_array_object");
    store("gl.supports_vertex_array_object", Value(_supportsShareableVAO));

    _supportsOESMapBuffer = present("GL_OES_mapbuffer");
    store("gl.supports_OES_map_buffer", Value(_supportsOESMapBuffer));

    _supportsOESDepth24 = present("GL_OES_depth24");
    store("gl.supports_OES_depth24", Value(_supportsOESDepth24));

    _supportsOESPackedDepthStencil = present("GL_OES_packed_depth_stencil");
    store("gl.supports_OES_packed_depth_stencil", Value(_supportsOESPackedDepthStencil));
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    const auto found = _valueDict.find(key);
    if (found != _valueDict.end()) {
        return found->second;
    }
    return defaultValue;
}

std::string Configuration::getInfo() const {
    return Value(_valueDict).getDescription();
}

} // namespace engine
