#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"

#include <GLES2/gl2.h>

#include <string>

namespace engine {

class Camera;
class GLProgramState;
class TextureCube;

// What a camera's pass starts from. The camera asks its brush to draw once per
// pass, after it has set its viewport and before the scene is visited. The
// plain brush draws nothing.
class CameraBackgroundBrush : public Ref {
public:
    enum class BrushType {
        NONE = 0,
        DEPTH = 1,
        SKYBOX = 3,
    };

    // A brush that draws nothing, autoreleased.
    static CameraBackgroundBrush* createNoneBrush();
    // A brush that resets the depth buffer to depth (1.0 is the far plane)
    // and leaves colour and stencil alone; null when it cannot be built.
    static CameraBackgroundBrush* createDepthBrush(float depth = 0.0f);
    // A cube-map sky from six images (+x, -x, +y, -y, +z, -z); null when the
    // cube texture cannot be made.
    static CameraBackgroundBrush*
    createSkyboxBrush(const std::string& positive_x, const std::string& negative_x,
                      const std::string& positive_y, const std::string& negative_y,
                      const std::string& positive_z, const std::string& negative_z);

    ~CameraBackgroundBrush() override;

    virtual BrushType getBrushType() const { return BrushType::NONE; }
    virtual void drawBackground(Camera* camera) { (void)camera; }
    virtual bool isValid() { return true; }
    virtual bool init() { return true; }

    GLProgramState* getGLProgramState() const { return _glProgramState; }

protected:
    CameraBackgroundBrush();

    // Retained by the subclass that sets it, released here.
    GLProgramState* _glProgramState = nullptr;
};

// Writes one depth over the whole viewport with a screen quad drawn at that
// depth, colour writes masked off and stencil writes off.
class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
public:
    static CameraBackgroundDepthBrush* create(float depth);

    ~CameraBackgroundDepthBrush() override;

    BrushType getBrushType() const override { return BrushType::DEPTH; }
    void drawBackground(Camera* camera) override;
    bool init() override;

    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }

protected:
    CameraBackgroundDepthBrush();

    float _depth = 0.0f;
    // Whether the quad's colour is written too; off, so only depth changes.
    GLboolean _clearColor = GL_FALSE;
    V3F_C4B_T2F_Quad _quad;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
};

// Draws a cube textured with a cube map around the camera, turned with the
// camera but never moved with it.
class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush {
public:
    // A brush without a texture yet, autoreleased; null when it cannot be built.
    static CameraBackgroundSkyBoxBrush* create();

    ~CameraBackgroundSkyBoxBrush() override;

    BrushType getBrushType() const override { return BrushType::SKYBOX; }
    void drawBackground(Camera* camera) override;
    bool isValid() override { return _actived; }
    bool init() override;

    // Retains the new texture, releases the old one and samples it as "u_Env".
    void setTexture(TextureCube* texture);
    TextureCube* getTexture() const { return _texture; }

    void setActived(bool actived) { _actived = actived; }
    bool isActived() const { return _actived; }
    void setTextureValid(bool valid) { _textureValid = valid; }

protected:
    CameraBackgroundSkyBoxBrush();
    // (Re)builds the cube's vertex and index buffers.
    void initBuffer();

    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    TextureCube* _texture = nullptr;
    bool _actived = true;
    bool _textureValid = true;
};

} // namespace engine
