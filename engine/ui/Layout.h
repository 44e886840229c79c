#pragma once

#include "engine/foundation/Types.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/ui/LayoutManager.h"
#include "engine/ui/Widget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class DrawNode;
class LayerColor;
class LayerGradient;
class StencilStateManager;

namespace ui {

class Scale9Sprite;

// The container widget: arranges its widget children absolutely, in a
// column, in a row or relative to one another (lazily, at most once a
// frame, after a change asked for it), can clip what it draws to its own
// rectangle through the stencil buffer or the scissor box, shows a colour or
// gradient and a picture below its children, and moves focus between its
// children by direction. Main thread only.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type : int32_t { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType : int32_t { STENCIL = 0, SCISSOR = 1 };
    enum class BackGroundColorType : int32_t { NONE = 0, SOLID = 1, GRADIENT = 2 };

    // A new autoreleased layout, or null when init fails.
    static Layout* create();

    ~Layout() override;

    // --- layout -------------------------------------------------------------
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    // Arranges now.
    virtual void forceDoLayout();
    // Arranges on the next visit.
    virtual void requestDoLayout();
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return getContentSize(); }
    const Vector<Node*>& getLayoutElements() const override { return getChildren(); }
    bool isLayoutDirty() const { return _doLayoutDirty; }

    // --- clipping -----------------------------------------------------------
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // The scissor rectangle in world (design) units: this layout's box cut
    // by the nearest clipping layout above it.
    const Rect& getClippingRect();
    // The stencil shape; null unless stencil clipping is on.
    DrawNode* getClippingStencil() const { return _clippingStencil; }

    // --- background -----------------------------------------------------------
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    Scale9Sprite* getBackGroundImage() const { return _backGroundImage; }
    const std::string& getBackGroundImageFileName() const { return _backGroundImageFileName; }

    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _cColor; }
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const { return _gStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }
    LayerColor* getColorRender() const { return _colorRender; }
    LayerGradient* getGradientRender() const { return _gradientRender; }

    // --- focus ------------------------------------------------------------------
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    // Chooses the index of the child that receives focus when it enters
    // this layout, from the direction and the widget that had focus.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;
    bool isPassFocusToChild() const { return _isFocusPassing; }
    void setPassFocusToChild(bool pass) { _isFocusPassing = pass; }
    // Sum of the children's sizes, as focus distances measure a layout.
    Size getLayoutAccumulatedSize() const;
    // Some widget below is not a layout: focus can be handed into this layout.
    bool hasNonLayoutWidget();

    // --- node -------------------------------------------------------------------
    std::string getDescription() const override;
    bool init() override;
    void setGlobalZOrder(float globalZOrder) override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;
    using Widget::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    // Hands the layout a parameter of its kind when the widget lacks one.
    void supplyTheLayoutParameterLackToChild(Widget* child);

protected:
    Layout();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void setStencilClippingSize();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void addBackGroundImage();

    // Focus navigation between children.
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    float calculateNearestDistance(Widget* baseWidget);
    float calculateFarthestDistance(Widget* baseWidget);
    // The nearest or farthest of the two above.
    int findChildWidgetIndex(FocusDirection direction, Widget* baseWidget, bool farthest);
    float calculateDistance(Widget* baseWidget, bool farthest);
    Widget* getChildWidgetByIndex(ssize_t index) const;
    Widget* findFirstNonLayoutWidget();
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    // Whether moving in the direction leaves every layout above the widget.
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    // Focus handed into a child layout (or returned to its parent).
    Widget* passFocusInto(Layout* layout, FocusDirection direction);

    Scale9Sprite* _backGroundImage = nullptr;
    bool _backGroundScale9Enabled = false;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    Color3B _cColor = Color3B::WHITE;
    Color3B _gStartColor = Color3B::WHITE;
    Color3B _gEndColor = Color3B::WHITE;
    Vec2 _alongVector{0.0f, -1.0f};
    uint8_t _cOpacity = 255;

    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr;
    bool _scissorOldState = false;
    Rect _clippingOldRect;
    Rect _clippingRect;
    // Found afresh by each recomputation of the clipping rectangle and used
    // only inside it; not owned.
    Layout* _clippingParent = nullptr;
    bool _clippingRectDirty = true;

    StencilStateManager* _stencilStateManager = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    bool _doLayoutDirty = true;
    bool _isInterceptTouch = false;
    bool _isFocusPassing = false;
};

} // namespace ui
} // namespace engine
