/*
 * Connects the skeleton runtime to the engine's textures, files and vertex format. Through the
 * hooks, an atlas page gets a retained texture as its renderer object. The loader then has the
 * runtime's atlas loader make each attachment, and configureAttachment replaces the atlas region
 * in a region's or mesh's renderer object with an AttachmentVertices that points at the page's
 * texture. The hooks must therefore be installed before an atlas is loaded.
 */
#include "engine/skeleton/AttachmentLoader.h"

#include "engine/skeleton/AttachmentVertices.h"
#include "engine/skeleton/runtime/Atlas.h"
#include "engine/foundation/Data.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/EngineServices.h"

#include <string>

namespace {

using skeleton::AttachmentVertices;

// Every region is one quad: two triangles over its four corners.
unsigned short kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

// The wrapped loader goes first, then the base part, then the object itself, which
// EngineAttachmentLoader_create made with new.
void disposeLoader(skAttachmentLoader* base) {
    auto* loader = static_cast<EngineAttachmentLoader*>(base);
    skAttachmentLoader_dispose(loader->atlasAttachmentLoader);
    skAttachmentLoader_deinit(loader);
    delete loader;
}

skAttachment* createAttachment(skAttachmentLoader* base, skSkin* skin, skAttachmentType type, const char* name,
                               const char* path) {
    auto* loader = static_cast<EngineAttachmentLoader*>(base);
    skAttachment* attachment =
        skAttachmentLoader_createAttachment(loader->atlasAttachmentLoader, skin, type, name, path);
    if (!attachment) {
        // The runtime calls this loader, not the wrapped one, so the reason for a failure is
        // carried over to where it can be seen.
        loader->error = loader->atlasAttachmentLoader->error;
    }
    return attachment;
}

// Follows region to page to the texture createPageTexture stored there; null when the attachment
// has no atlas region.
engine::Texture2D* pageTexture(void* atlasRegion) {
    const auto* region = static_cast<const skAtlasRegion*>(atlasRegion);
    return region ? static_cast<engine::Texture2D*>(region->page->rendererObject) : nullptr;
}

// uvs holds u, v pairs and must have two floats for each vertex: vertex 3 reads uvs[6] and uvs[7].
void copyUVs(AttachmentVertices* vertices, const float* uvs) {
    engine::V3F_C4B_T2F* verts = vertices->_triangles->verts;
    for (int i = 0; i < vertices->_triangles->vertCount; ++i) {
        verts[i].texCoords = engine::Tex2F(uvs[i * 2], uvs[i * 2 + 1]);
    }
}

void configureAttachment(skAttachmentLoader* loader, skAttachment* attachment) {
    // The wrapped loader made the attachment; from here on it belongs to this loader, whose
    // disposeAttachment knows how to free the vertices.
    attachment->attachmentLoader = loader;
    if (attachment->type == SK_ATTACHMENT_REGION) {
        auto* region = static_cast<skRegionAttachment*>(attachment);
        // rendererObject is read as an atlas region here and overwritten below, so this must run
        // only once for an attachment.
        auto* vertices = new AttachmentVertices(pageTexture(region->rendererObject), 4, kQuadTriangles, 6);
        copyUVs(vertices, region->uvs);
        region->rendererObject = vertices;
    } else if (attachment->type == SK_ATTACHMENT_MESH) {
        auto* mesh = static_cast<skMeshAttachment*>(attachment);
        // worldVerticesLength counts floats, two to a vertex: 8 floats make 4 vertices. The
        // indices are borrowed, so mesh->triangles must not be resized while the vertices live.
        auto* vertices = new AttachmentVertices(pageTexture(mesh->rendererObject), mesh->worldVerticesLength / 2,
                                                mesh->triangles.data(), static_cast<int>(mesh->triangles.size()));
        copyUVs(vertices, mesh->uvs.data());
        mesh->rendererObject = vertices;
    }
}

// Undoes configureAttachment: other attachment types got no vertices and are left alone. Only the
// vertices are deleted, not the texture or the indices.
void disposeAttachment(skAttachmentLoader*, skAttachment* attachment) {
    if (attachment->type == SK_ATTACHMENT_REGION) {
        auto* region = static_cast<skRegionAttachment*>(attachment);
        delete static_cast<AttachmentVertices*>(region->rendererObject);
        region->rendererObject = nullptr;
    } else if (attachment->type == SK_ATTACHMENT_MESH) {
        auto* mesh = static_cast<skMeshAttachment*>(attachment);
        delete static_cast<AttachmentVertices*>(mesh->rendererObject);
        mesh->rendererObject = nullptr;
    }
}

// --- hooks --------------------------------------------------------------

bool createPageTexture(skAtlasPage* page, const char* path) {
    engine::TextureCache* cache = engine::services().textureCache;
    engine::Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    if (!texture) {
        return false;
    }
    // Keeps the texture alive for the page even if the cache lets go of it; disposePageTexture
    // gives this reference back.
    texture->retain();
    texture->setTexParameters(skeleton::texParamsForPage(page, texture->hasMipmaps()));
    page->rendererObject = texture;
    // The page takes its size from the loaded texture, in pixels.
    page->width = texture->getPixelsWide();
    page->height = texture->getPixelsHigh();
    return true;
}

void disposePageTexture(skAtlasPage* page) {
    static_cast<engine::Texture2D*>(page->rendererObject)->release();
}

// Returns the file's bytes and sets *length, or returns null and leaves *length alone when the
// file is missing, empty or longer than maxLength.
char* readResourceFile(const char* path, size_t maxLength, size_t* length) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty()) {
        return nullptr;
    }
    const long size = files->getFileSize(fullPath);
    // Checked before reading, so an oversized file is never loaded. The test for size <= 0 comes
    // first because a negative size would turn huge in the cast.
    if (size <= 0 || static_cast<unsigned long>(size) > maxLength) {
        return nullptr;
    }
    engine::Data data = files->getDataFromFile(fullPath);
    // The file may have changed since its size was asked, so the bytes actually read are checked
    // too.
    if (data.isNull() || static_cast<size_t>(data.getSize()) > maxLength) {
        return nullptr;
    }
    ssize_t taken = 0;
    // Takes the buffer out of data, which would otherwise free it on return; the caller owns it
    // now.
    unsigned char* bytes = data.takeBuffer(&taken);
    *length = static_cast<size_t>(taken);
    return reinterpret_cast<char*>(bytes);
}

// A mipmap filter's single-level form.
GLenum singleLevel(GLenum filter) {
    // The first half of a GL mipmap filter name is the filter within a level, and that half is
    // kept: GL_NEAREST_MIPMAP_LINEAR becomes GL_NEAREST.
    switch (filter) {
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_NEAREST_MIPMAP_LINEAR:
        return GL_NEAREST;
    case GL_LINEAR_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_LINEAR:
        return GL_LINEAR;
    default:
        return filter;
    }
}

} // namespace

EngineAttachmentLoader* EngineAttachmentLoader_create(skAtlas* atlas) {
    auto* loader = new EngineAttachmentLoader();
    skAttachmentLoader_init(loader, disposeLoader, createAttachment, configureAttachment, disposeAttachment);
    // The atlas is only passed on to the wrapped loader.
    loader->atlasAttachmentLoader = skAtlasAttachmentLoader_create(atlas);
    return loader;
}

namespace skeleton {

void installEngineHooks() {
    skHooks hooks;
    hooks.createTexture = createPageTexture;
    hooks.disposeTexture = disposePageTexture;
    hooks.readFile = readResourceFile;
    skHooks_set(&hooks);
}

// Codes 3 and 7 give the same filter; an unknown code gives GL_LINEAR.
GLenum filterForPageCode(int code) {
    switch (code) {
    case 1:
        return GL_NEAREST;
    case 2:
        return GL_LINEAR;
    case 3:
        return GL_LINEAR_MIPMAP_LINEAR;
    case 4:
        return GL_NEAREST_MIPMAP_NEAREST;
    case 5:
        return GL_LINEAR_MIPMAP_NEAREST;
    case 6:
        return GL_NEAREST_MIPMAP_LINEAR;
    case 7:
        return GL_LINEAR_MIPMAP_LINEAR;
    default:
        return GL_LINEAR;
    }
}

GLenum wrapForPageCode(int code) {
    return code == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

engine::Texture2D::TexParams texParamsForPage(const skAtlasPage* page, bool hasMipmaps) {
    const GLenum minFilter = filterForPageCode(page->minFilter);
    // With minFilter 5 and magFilter 3, a texture with mipmaps gets GL_LINEAR_MIPMAP_NEAREST and
    // GL_LINEAR; without mipmaps both are GL_LINEAR.
    return {hasMipmaps ? minFilter : singleLevel(minFilter), singleLevel(filterForPageCode(page->magFilter)),
            wrapForPageCode(page->uWrap), wrapForPageCode(page->vWrap)};
}

} // namespace skeleton
