#pragma once

#include "engine/foundation/Types.h"
#include "engine/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

namespace engine {

class GLProgram;
class TextureAtlas;

// Draws every quad of a texture atlas with one program and blend function
// (the storage of sprite batch nodes).
class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override;

    // The texture name is taken from the atlas's texture now; the program and
    // the atlas are not retained and must outlive the frame.
    void init(float globalZOrder, GLProgram* shader, const BlendFunc& blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);

    // Program, built-in uniforms, texture on unit 0, blend function, then the
    // atlas's quads.
    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getShader() const { return _shader; }
    const BlendFunc& getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

protected:
    GLuint _textureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

} // namespace engine
