#pragma once

#include "engine/renderer/Texture2D.h"
#include "engine/ui/Widget.h"

#include <string>

namespace engine {
namespace ui {

class Scale9Sprite;

// The picture widget: one nine-slice sprite that stretches, or slices, its
// picture to the widget's size.
class ImageView : public Widget, public BlendProtocol {
public:
    // Autoreleased, or null when init fails.
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);

    void setBlendFunc(const BlendFunc& blendFunc) override;
    BlendFunc getBlendFunc() const override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    bool init() override;

    // An empty name keeps the picture.
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Insets wider than the picture collapse to its middle line.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    const std::string& getTextureFile() const { return _textureFile; }
    TextureResType getResourceType() const { return _imageTexType; }
    Scale9Sprite* getImageRenderer() const { return _imageRenderer; }

    void setIgnoreSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _imageTextureSize; }
    std::string getDescription() const override;
    void setGLProgram(GLProgram* glProgram) override;
    void setGLProgramState(GLProgramState* glProgramState) override;

protected:
    ImageView() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void setupTexture();

    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    TextureResType _imageTexType = TextureResType::LOCAL;
    Scale9Sprite* _imageRenderer = nullptr;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty = true;
    std::string _textureFile;
};

} // namespace ui
} // namespace engine
