#pragma once

#include "engine/foundation/Types.h"
#include "engine/renderer/RenderCommand.h"

#include <GLES2/gl2.h>

namespace engine {

class GLProgramState;
class Primitive;
class Renderer;

// Draws one primitive (vertex data with an optional index buffer) with a
// texture, a blend function and a program state.
class PrimitiveCommand : public RenderCommand {
public:
    PrimitiveCommand();
    ~PrimitiveCommand() override;

    // The program state and the primitive are not retained and must outlive
    // the frame.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              Primitive* primitive, const Mat4& mv, uint32_t flags);

    // Texture on unit 0, blend function, program state, the primitive's draw,
    // and one draw call with the primitive's count in the statistics.
    void execute() const;
    // The same, counting on the renderer that calls it; the form without one
    // counts on the published renderer.
    void execute(Renderer& renderer) const;

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    Primitive* getPrimitive() const { return _primitive; }
    const Mat4& getModelView() const { return _mv; }

protected:
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    Primitive* _primitive = nullptr;
    Mat4 _mv;
};

} // namespace engine
