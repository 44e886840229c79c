#pragma once

// The engine's side of the skeleton runtime: the attachment loader that gives
// every region and mesh its ready-made vertices, and the hooks through which
// atlas pages get their textures and the runtime reads files.

#include "engine/skeleton/runtime/Attachments.h"
#include "engine/renderer/Texture2D.h"

struct skAtlasAttachmentLoader;
struct skAtlasPage;

// Wraps the runtime's atlas loader: attachments are made by it, then each
// region and mesh gets a skeleton::AttachmentVertices as its renderer object.
struct EngineAttachmentLoader : skAttachmentLoader {
    skAtlasAttachmentLoader* atlasAttachmentLoader = nullptr;
};

EngineAttachmentLoader* EngineAttachmentLoader_create(skAtlas* atlas);

namespace skeleton {

// Installs the engine's hooks in the runtime: page textures from the
// director's texture cache, files through the file utilities. Idempotent.
void installEngineHooks();

// The GL filter of a page filter code (1 nearest ... 7) and the GL wrap of a
// page wrap code (1 clamp to edge, else repeat).
GLenum filterForPageCode(int code);
GLenum wrapForPageCode(int code);
// The texture parameters of a page. A texture without mipmaps cannot sample
// with a mipmap filter: it gets the filter's single-level form instead, and
// magnification always takes the single-level form.
engine::Texture2D::TexParams texParamsForPage(const skAtlasPage* page, bool hasMipmaps);

} // namespace skeleton
