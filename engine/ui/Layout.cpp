/*
 * Arranges child widgets through a layout manager, draws an optional colour and picture behind
 * them, clips them to the layout's box and moves focus among them. Changes to children or size
 * raise dirty flags; visit then adapts the renderers, arranges the children and takes one of three
 * drawing paths: plain, stencil or scissor. The clipping paths queue callbacks around the
 * children's drawing, so that work happens when the queue runs. Focus is a recursive search
 * through nested layouts, where _isFocusPassing marks a layout being entered and makes it choose a
 * child instead of moving on to a sibling.
 */
#include "engine/ui/Layout.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/foundation/ObjectFactory.h"
#include "engine/math/AffineTransform.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/StencilStateManager.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/shell/GLView.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <climits>
#include <new>

namespace engine {
namespace ui {

namespace {

Ref* createLayoutObject() {
    return Layout::create();
}

const ObjectFactory::TypeInfo kLayoutType("Layout", &createLayoutObject);

// A widget that focus may be handed to: any widget but a layout holding no
// widget that is not a layout (handing focus to that one would come straight
// back to the layout that handed it).
bool isFocusCandidate(Node* node) {
    auto* widget = dynamic_cast<Widget*>(node);
    if (!widget) {
        return false;
    }
    auto* layout = dynamic_cast<Layout*>(widget);
    return !layout || layout->hasNonLayoutWidget();
}

// The middle of the widget in world space; a layout counts by the sum of its
// children's sizes.
Vec2 worldCentre(Widget* widget) {
    const auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

// A distance cut towards zero to a whole number in the int range.
float wholeDistance(float d) {
    // Converting a float outside the int range is undefined in C++, so both ends are caught before
    // the cast. This matters for a layout without widgets, whose distance stays at FLT_MAX or
    // -FLT_MAX. Ordinary values lose their fraction: 40.7 becomes 40.
    if (d >= static_cast<float>(INT_MAX)) {
        return static_cast<float>(INT_MAX);
    }
    if (d <= static_cast<float>(INT_MIN)) {
        return static_cast<float>(INT_MIN);
    }
    return static_cast<float>(static_cast<int>(d));
}

} // namespace

Layout::Layout() : _stencilStateManager(new StencilStateManager()) {
    // The callbacks capture this and run when the renderer executes the queued commands, not when
    // visit queues them. The layout and its _stencilStateManager therefore have to outlive the
    // queue they were put in.
    _beforeVisitCmdStencil.drawCallback = [this]() { _stencilStateManager->onBeforeVisit(); };
    _afterDrawStencilCmd.drawCallback = [this]() { _stencilStateManager->onAfterDrawStencil(); };
    _afterVisitCmdStencil.drawCallback = [this]() { _stencilStateManager->onAfterVisit(); };
    _beforeVisitCmdScissor.drawCallback = [this]() { onBeforeVisitScissor(); };
    _afterVisitCmdScissor.drawCallback = [this]() { onAfterVisitScissor(); };
}

Layout::~Layout() {
    // The stencil is not a child of the layout, so no parent frees it. This release balances the
    // retain in setClippingEnabled.
    if (_clippingStencil) {
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
    delete _stencilStateManager;
    onPassFocusToChild = nullptr;
}

Layout* Layout::create() {
    return autoreleasedIfInitialised(new (std::nothrow) Layout(),
                                     [](Layout* layout) { return layout->init(); });
}

bool Layout::init() {
    if (!Widget::init()) {
        return false;
    }
    setIgnoreSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // Until findProperSearchingFunctor picks a rule, focus entering the layout goes to the nearest
    // child.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

std::string Layout::getDescription() const {
    return "Layout";
}

// --- children ----------------------------------------------------------------

void Layout::addChild(Node* child) {
    if (child) {
        addChild(child, child->getLocalZOrder(), child->getTag());
    }
}

void Layout::addChild(Node* child, int localZOrder) {
    if (child) {
        addChild(child, localZOrder, child->getTag());
    }
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    // The parameter is supplied before the child is added, so the child already has the kind the
    // layout manager needs at the next doLayout. Children that are not widgets take no parameter.
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    if (child) {
        // The child takes over the layout's global order because the clipping commands are queued
        // with that order. With another one, it could be sorted out from between the two scissor
        // commands and drawn unclipped.
        child->setGlobalZOrder(_globalZOrder);
    }
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    if (child) {
        child->setGlobalZOrder(_globalZOrder);
    }
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

void Layout::setGlobalZOrder(float globalZOrder) {
    Widget::setGlobalZOrder(globalZOrder);
    // The stencil is outside the child list, so the order is passed on by hand here, just as the
    // camera mask, onEnter and onExit are in the methods below.
    if (_clippingStencil) {
        _clippingStencil->setGlobalZOrder(globalZOrder);
    }
    for (Node* child : _children) {
        child->setGlobalZOrder(globalZOrder);
    }
}

void Layout::setCameraMask(unsigned short mask, bool applyChildren) {
    Widget::setCameraMask(mask, applyChildren);
    if (_clippingStencil) {
        _clippingStencil->setCameraMask(mask, applyChildren);
    }
}

void Layout::onEnter() {
    Widget::onEnter();
    if (_clippingStencil) {
        _clippingStencil->onEnter();
    }
    // The cached rect is in world space and depends on the ancestors, which may differ each time
    // the layout enters the scene.
    _clippingRectDirty = true;
    _doLayoutDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (_clippingStencil) {
        _clippingStencil->onExit();
    }
    _clippingParent = nullptr;
    _clippingRectDirty = true;
}

// --- arrangement -------------------------------------------------------------

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    // Children added under the former type may hold the wrong kind of parameter. Going from
    // VERTICAL to HORIZONTAL keeps their parameters, as both use the linear kind; going to
    // RELATIVE replaces them with fresh ones, and the old settings are gone from the child.
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            supplyTheLayoutParameterLackToChild(widget);
        }
    }
    _doLayoutDirty = true;
}

void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    if (!child) {
        return;
    }
    switch (_layoutType) {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        // The cast gives null both for a child without a parameter and for one of another kind, so
        // one test covers both. A parameter of the right kind is kept with its settings.
        if (!dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter())) {
            child->setLayoutParameter(LinearLayoutParameter::create());
        }
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter())) {
            child->setLayoutParameter(RelativeLayoutParameter::create());
        }
        break;
    default: break;
    }
}

void Layout::requestDoLayout() {
    _doLayoutDirty = true;
}

void Layout::forceDoLayout() {
    requestDoLayout();
    doLayout();
}

void Layout::doLayout() {
    if (!_doLayoutDirty) {
        return;
    }
    // Sorting comes first so that the manager walks the children in their final order. For a type
    // without a manager the children keep the positions they were given.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager()) {
        manager->doLayout(this);
    }
    // Cleared last, so a request raised on this layout while the manager moves its children counts
    // as met by this pass and does not cause another one in the next frame.
    _doLayoutDirty = false;
}

LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
    case Type::VERTICAL: return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL: return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE: return RelativeLayoutManager::create();
    default: return nullptr;
    }
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    setStencilClippingSize();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage) {
        _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
        // A nine-slice background follows the layout's size. A simple one keeps the picture's own
        // size and is only centred again.
        _backGroundImage->setPreferredSize(_backGroundScale9Enabled ? _contentSize : _backGroundImageTextureSize);
    }
    if (_colorRender) {
        _colorRender->setContentSize(_contentSize);
    }
    if (_gradientRender) {
        _gradientRender->setContentSize(_contentSize);
    }
}

// --- drawing -----------------------------------------------------------------

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    // Both steps come before any drawing path, so the children are drawn at their new positions in
    // the same frame. doLayout returns at once when nothing is dirty.
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
    } else if (_clippingType == ClippingType::STENCIL) {
        stencilClippingVisit(renderer, parentTransform, parentFlags);
    } else {
        scissorClippingVisit(renderer, parentTransform, parentFlags);
    }
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // With stencil clipping on but no stencil node, which happens when DrawNode::create failed,
    // nothing is drawn, neither the background nor the children.
    if (!_visible || !_clippingStencil) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    MatrixStack* matrices = services().matrixStack;
    matrices->push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // The group holds the stencil commands and the children in a queue of its own, which keeps
    // them together when the outer queue is sorted. The commands are members because the renderer
    // is handed their addresses. pushGroup and popGroup must stay paired, like the matrix push and
    // pop.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmdStencil.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdStencil);
    // The order here is fixed: the stencil shape is drawn between the first two callbacks, the
    // children come after the second, and the last callback ends the clipping. Moving the children
    // ahead of the second callback would draw them while the mask is still being made.
    _clippingStencil->visit(renderer, _modelViewTransform, flags);
    _afterDrawStencilCmd.init(_globalZOrder);
    renderer->addCommand(&_afterDrawStencilCmd);

    visitInDrawOrder(renderer, flags);

    _afterVisitCmdStencil.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdStencil);
    renderer->popGroup();
    matrices->pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A moved or resized ancestor changes the world rect without any call to this layout's
    // onSizeChanged, so the parent's flags have to invalidate the cache as well.
    if (parentFlags & kFlagsDirtyMask) {
        _clippingRectDirty = true;
    }
    _beforeVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdScissor);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor() {
    GLView* view = hasEngineServices() ? services().glView : nullptr;
    if (!view) {
        return;
    }
    // The former test state and box are saved in the layout itself, so nested clipping works like
    // a stack: the inner layout saves the outer box here and puts it back in onAfterVisitScissor
    // before the outer one restores its own.
    _scissorOldState = view->isScissorEnabled();
    if (!_scissorOldState) {
        glEnable(GL_SCISSOR_TEST);
    }
    // This runs while the queue is drawn and fills _clippingRect if it is dirty.
    // onAfterVisitScissor compares the saved box with the same _clippingRect, so it writes the box
    // back just when this method changed it.
    const Rect& clip = getClippingRect();
    _clippingOldRect = view->getScissorRect();
    if (!clip.equals(_clippingOldRect)) {
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    }
}

void Layout::onAfterVisitScissor() {
    GLView* view = hasEngineServices() ? services().glView : nullptr;
    if (!view) {
        return;
    }
    // The box goes back also when the test was off, so whoever saved it
    // finds it as it was.
    if (!_clippingOldRect.equals(_clippingRect)) {
        view->setScissorInPoints(_clippingOldRect.origin.x, _clippingOldRect.origin.y,
                                 _clippingOldRect.size.width, _clippingOldRect.size.height);
    }
    if (!_scissorOldState) {
        glDisable(GL_SCISSOR_TEST);
    }
}

// --- clipping ----------------------------------------------------------------

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) {
        return;
    }
    _clippingEnabled = enabled;
    // Scissor clipping needs no node of its own; the flag alone is enough. Only the stencil type
    // builds or frees something here.
    if (_clippingType != ClippingType::STENCIL) {
        return;
    }
    if (_clippingEnabled) {
        _clippingStencil = DrawNode::create();
        if (!_clippingStencil) {
            return;
        }
        _clippingStencil->setGlobalZOrder(_globalZOrder);
        // A node made while the layout is already running has missed the layout's onEnter, so it
        // gets its own now. The branch that frees it mirrors this with onExit.
        if (_running) {
            _clippingStencil->onEnter();
        }
        // DrawNode::create returns an autoreleased node, as create methods do here, and nothing
        // else holds it. Without the retain it would be gone when the autorelease pool is next
        // drained.
        _clippingStencil->retain();
        setStencilClippingSize();
    } else if (_clippingStencil) {
        if (_running) {
            _clippingStencil->onExit();
        }
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) {
        return;
    }
    const bool enabled = _clippingEnabled;
    // Clipping goes off under the old type and on again under the new one, so a stencil is freed
    // or built by the type it belongs to. Assigning the type directly would leave a STENCIL layout
    // without its node, or keep one that is no longer used.
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize() {
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || !_clippingStencil) {
        return;
    }
    // The mask is the layout's own box in local space. For a content size of 200 by 100 the
    // corners are (0, 0), (200, 0), (200, 100) and (0, 100). clear comes first because drawPolygon
    // adds to what the node already holds, and a former larger box would still let drawing
    // through.
    const Vec2 rect[4] = {Vec2::ZERO, Vec2(_contentSize.width, 0.0f),
                          Vec2(_contentSize.width, _contentSize.height), Vec2(0.0f, _contentSize.height)};
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, Color4F(0.0f, 1.0f, 0.0f, 1.0f), 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

const Rect& Layout::getClippingRect() {
    if (!_clippingRectDirty) {
        return _clippingRect;
    }
    const Vec2 world = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    // t.a and t.d are the horizontal and vertical scale of an unrotated node: at a world scale of
    // 2, a box 200 wide covers 400.
    const float scissorWidth = _contentSize.width * t.a;
    const float scissorHeight = _contentSize.height * t.d;

    // Looked up afresh each time, so a parent that has left the tree (or
    // died) since the last time is never used.
    _clippingParent = nullptr;
    // The climb ends at the first clipping layout, or at the first ancestor that is not a layout.
    // One level is enough, since that layout's own rect has already been cut by the clipping
    // layouts it finds above itself.
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout) {
            break;
        }
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }

    float x = world.x - scissorWidth * _anchorPoint.x;
    float y = world.y - scissorHeight * _anchorPoint.y;
    float width = scissorWidth;
    float height = scissorHeight;
    if (_clippingParent) {
        // The rect is cut to its overlap with the parent's. With anchor zero, take a box at (50,
        // 20) of 200 by 100 and a parent rect at (100, 0) of 120 by 80. The left offset -50 moves
        // x to 100 and leaves width 150; the right offset 250 - 220 = 30 leaves 120; the top
        // offset 120 - 80 = 40 leaves height 60; the bottom offset 20 changes nothing. The result
        // is (100, 20) with 120 by 60.
        const Rect parentRect = _clippingParent->getClippingRect();
        const float leftOffset = world.x - parentRect.origin.x;
        if (leftOffset < 0.0f) {
            x = parentRect.origin.x;
            width += leftOffset;
        }
        const float rightOffset = (world.x + scissorWidth) - (parentRect.origin.x + parentRect.size.width);
        if (rightOffset > 0.0f) {
            width -= rightOffset;
        }
        const float topOffset = (world.y + scissorHeight) - (parentRect.origin.y + parentRect.size.height);
        if (topOffset > 0.0f) {
            height -= topOffset;
        }
        const float bottomOffset = world.y - parentRect.origin.y;
        if (bottomOffset < 0.0f) {
            y = parentRect.origin.y;
            height += bottomOffset;
        }
        // A box wholly outside its parent ends with a negative width or height. Zero makes it an
        // empty scissor box; glScissor rejects negative sizes.
        if (width < 0.0f) {
            width = 0.0f;
        }
        if (height < 0.0f) {
            height = 0.0f;
        }
    }
    _clippingRect = Rect(x, y, width, height);
    _clippingRectDirty = false;
    return _clippingRect;
}

// --- background --------------------------------------------------------------

void Layout::addBackGroundImage() {
    _backGroundImage = Scale9Sprite::create();
    if (!_backGroundImage) {
        return;
    }
    _backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_backGroundImage, -1, -1);
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) {
        return;
    }
    if (!_backGroundImage) {
        addBackGroundImage();
        if (!_backGroundImage) {
            return;
        }
        // addBackGroundImage makes a SIMPLE sprite, so a nine-slice setting made earlier is
        // applied here.
        _backGroundImage->setRenderingType(_backGroundScale9Enabled ? Scale9Sprite::RenderingType::SLICE
                                                                    : Scale9Sprite::RenderingType::SIMPLE);
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    switch (_bgImageTexType) {
    case TextureResType::LOCAL: _backGroundImage->initWithFile(fileName); break;
    case TextureResType::PLIST: _backGroundImage->initWithSpriteFrameName(fileName); break;
    default: break;
    }
    // The picture's own size is taken before setPreferredSize can change the sprite. It is what a
    // simple background goes back to when slicing is switched off.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
    _backGroundImage->setPreferredSize(_backGroundScale9Enabled ? _contentSize : _backGroundImageTextureSize);
    // Colour and opacity are remembered even while there is no sprite, so values set before the
    // first picture take effect here.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (_backGroundScale9Enabled == enabled) {
        return;
    }
    _backGroundScale9Enabled = enabled;
    if (!_backGroundImage) {
        addBackGroundImage();
        // With no picture named yet this returns at once and leaves an empty sprite, which the
        // next setBackGroundImage fills.
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
        if (!_backGroundImage) {
            return;
        }
    }
    _backGroundImage->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                               : Scale9Sprite::RenderingType::SIMPLE);
    _backGroundImage->setPreferredSize(enabled ? _contentSize : _backGroundImageTextureSize);
    // setBackGroundImageCapInsets passes insets to the sprite only in nine-slice mode, so insets
    // stored earlier are sent again now that the mode may be on.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage) {
        _backGroundImage->setCapInsets(capInsets);
    }
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    if (_backGroundImage) {
        _backGroundImage->setColor(color);
    }
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage) {
        _backGroundImage->setOpacity(opacity);
    }
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (_colorType == type) {
        return;
    }
    // The drop flags look at the outgoing type, so they must be worked out before _colorType
    // changes. Going from SOLID to GRADIENT removes the solid layer and builds the gradient; going
    // to NONE only removes.
    const bool dropSolid = _colorType == BackGroundColorType::NONE || _colorType == BackGroundColorType::SOLID;
    const bool dropGradient =
        _colorType == BackGroundColorType::NONE || _colorType == BackGroundColorType::GRADIENT;
    if (dropSolid && _colorRender) {
        removeProtectedChild(_colorRender, true);
        _colorRender = nullptr;
    }
    if (dropGradient && _gradientRender) {
        removeProtectedChild(_gradientRender, true);
        _gradientRender = nullptr;
    }
    _colorType = type;
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        _colorRender = LayerColor::create();
        if (_colorRender) {
            _colorRender->setContentSize(_contentSize);
            _colorRender->setOpacity(_cOpacity);
            _colorRender->setColor(_cColor);
            // The colour layer goes in at -2 and the background picture at -1, so the picture is
            // drawn over the colour.
            addProtectedChild(_colorRender, -2, -1);
        }
        break;
    case BackGroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        if (_gradientRender) {
            _gradientRender->setContentSize(_contentSize);
            _gradientRender->setOpacity(_cOpacity);
            _gradientRender->setStartColor(_gStartColor);
            _gradientRender->setEndColor(_gEndColor);
            _gradientRender->setVector(_alongVector);
            addProtectedChild(_gradientRender, -2, -1);
        }
        break;
    default: break;
    }
}

void Layout::setBackGroundColor(const Color3B& color) {
    _cColor = color;
    if (_colorRender) {
        _colorRender->setColor(color);
    }
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
    _gStartColor = startColor;
    if (_gradientRender) {
        _gradientRender->setStartColor(startColor);
    }
    _gEndColor = endColor;
    if (_gradientRender) {
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _cOpacity = opacity;
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        if (_colorRender) {
            _colorRender->setOpacity(opacity);
        }
        break;
    case BackGroundColorType::GRADIENT:
        if (_gradientRender) {
            _gradientRender->setOpacity(opacity);
        }
        break;
    default: break;
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender) {
        _gradientRender->setVector(vector);
    }
}

// --- copying -----------------------------------------------------------------

Widget* Layout::createCloneInstance() {
    return Layout::create();
}

void Layout::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Layout*>(widget);
    if (!model) {
        return;
    }
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_bgImageTexType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    // The setters both store a value and pass it to an existing layer, so the colours may follow
    // the type: the layer is built with this layout's old values and then takes the model's.
    setBackGroundColorType(model->_colorType);
    setBackGroundColor(model->_cColor);
    setBackGroundColor(model->_gStartColor, model->_gEndColor);
    setBackGroundColorOpacity(model->_cOpacity);
    setBackGroundColorVector(model->_alongVector);
    setLayoutType(model->_layoutType);
    // setClippingType switches clipping off and on around its change, so enabling first still ends
    // with the right stencil for the model's type.
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    _isInterceptTouch = model->_isInterceptTouch;
}

// --- focus navigation ----------------------------------------------------------

bool Layout::hasNonLayoutWidget() {
    return findFirstNonLayoutWidget() != nullptr;
}

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // Focus is entering this layout, either handed down by passFocusInto or because the layout
    // itself holds it. The mark is cleared before the search, so the next call treats the layout
    // as one to move within.
    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(getParent());
        _isFocusPassing = false;
        Widget* next = passFocusToChild(direction, current);
        if (!next) {
            return nullptr;
        }
        // passFocusToChild gives back a layout only when this one has no child that can take
        // focus. The parent is then asked to carry on, marked as passing so that it chooses among
        // its own children.
        if (dynamic_cast<Layout*>(next) && parent) {
            parent->_isFocusPassing = true;
            return parent->findNextFocusedWidget(direction, this);
        }
        return next;
    }
    if (current && !current->isFocused() && !dynamic_cast<Layout*>(current)) {
        return current;
    }
    bool along = false;
    bool forward = false;
    switch (_layoutType) {
    case Type::VERTICAL:
        along = direction == FocusDirection::UP || direction == FocusDirection::DOWN;
        forward = direction == FocusDirection::DOWN;
        break;
    case Type::HORIZONTAL:
        along = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
        forward = direction == FocusDirection::RIGHT;
        break;
    default: return current;
    }
    // Along the layout's axis, focus steps to a sibling: DOWN and RIGHT go up the child index, UP
    // and LEFT go down. Across the axis no sibling qualifies, so the search leaves the layout,
    // unless no enclosing layout has room in that direction either, and then focus stays on
    // current.
    if (along) {
        return forward ? getNextFocusedWidget(direction, current) : getPreviousFocusedWidget(direction, current);
    }
    if (!isLastWidgetInContainer(this, direction)) {
        return Widget::findNextFocusedWidget(direction, this);
    }
    return current;
}

Widget* Layout::passFocusInto(Layout* layout, FocusDirection direction) {
    // The mark makes findNextFocusedWidget take its entering branch. Without it the layout would
    // try to move on from itself as if it were one of its own children.
    layout->_isFocusPassing = true;
    return layout->findNextFocusedWidget(direction, layout);
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    bool anyCandidate = false;
    for (Node* child : _children) {
        if (isFocusCandidate(child)) {
            anyCandidate = true;
            break;
        }
    }
    if (!anyCandidate) {
        return this;
    }
    Widget* previous = getCurrentFocusedWidget();
    // The rule is chosen anew for each entry from the widget that holds focus now, and it has to
    // be set before onPassFocusToChild is called on the next line.
    findProperSearchingFunctor(direction, previous);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, previous) : 0;
    Widget* next = getChildWidgetByIndex(index);
    if (auto* layout = dynamic_cast<Layout*>(next)) {
        return passFocusInto(layout, direction);
    }
    // The event is sent only where a plain widget is reached. Nested layouts return above, so a
    // whole chain of them sends one event, from the innermost.
    dispatchFocusEvent(current, next);
    return next;
}

void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget) {
    // Without a focused widget there is no side to enter from, so the function already held stays
    // in place. Otherwise it is replaced below.
    if (!baseWidget) {
        return;
    }
    Widget* first = findFirstNonLayoutWidget();
    if (!first) {
        return;
    }
    const Vec2 a = worldCentre(baseWidget);
    const Vec2 b = worldCentre(first);
    // Nearest is used when the first widget lies ahead in the direction of travel, farthest when
    // it lies behind. Moving DOWN from a centre at y 300 to a first widget at y 200 gives nearest;
    // from y 100 it gives farthest. Equal centres give nearest for RIGHT and farthest for the
    // other three.
    bool nearest = true;
    switch (direction) {
    case FocusDirection::LEFT: nearest = a.x > b.x; break;
    case FocusDirection::RIGHT: nearest = !(a.x > b.x); break;
    case FocusDirection::UP: nearest = a.y < b.y; break;
    case FocusDirection::DOWN: nearest = a.y > b.y; break;
    }
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findNearestChildWidgetIndex(d, base); };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findFarthestChildWidgetIndex(d, base); };
    }
}

namespace {

bool isDirection(Widget::FocusDirection direction) {
    const auto value = static_cast<int32_t>(direction);
    return value >= 0 && value <= 3;
}

} // namespace

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    return findChildWidgetIndex(direction, baseWidget, false);
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    return findChildWidgetIndex(direction, baseWidget, true);
}

int Layout::findChildWidgetIndex(FocusDirection direction, Widget* baseWidget, bool farthest) {
    // There is nothing to measure from, so the first child that can take focus wins. The fallback
    // 0 may name a child that cannot take it; getChildWidgetByIndex searches on from there.
    if (!baseWidget || baseWidget == this) {
        for (ssize_t i = 0; i < _children.size(); ++i) {
            if (isFocusCandidate(_children.at(i))) {
                return static_cast<int>(i);
            }
        }
        return 0;
    }
    if (!isDirection(direction) || _children.empty()) {
        return 0;
    }
    // The start value loses to any real distance, and the comparison below is strict, so of two
    // children equally far away the one with the lower index is kept.
    float best = farthest ? -FLT_MAX : FLT_MAX;
    int found = 0;
    const Vec2 centre = worldCentre(baseWidget);
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (!isFocusCandidate(child)) {
            continue;
        }
        auto* layout = dynamic_cast<Layout*>(child);
        // A nested layout counts by its nearest or farthest inner widget, not by its own middle.
        // The static_cast holds because isFocusCandidate has already shown the child to be a
        // widget.
        const float d = layout ? layout->calculateDistance(baseWidget, farthest)
                               : (worldCentre(static_cast<Widget*>(child)) - centre).length();
        if (farthest ? d > best : d < best) {
            best = d;
            found = static_cast<int>(i);
        }
    }
    return found;
}

float Layout::calculateNearestDistance(Widget* baseWidget) {
    return calculateDistance(baseWidget, false);
}

float Layout::calculateFarthestDistance(Widget* baseWidget) {
    return calculateDistance(baseWidget, true);
}

float Layout::calculateDistance(Widget* baseWidget, bool farthest) {
    float best = farthest ? -FLT_MAX : FLT_MAX;
    const Vec2 centre = worldCentre(baseWidget);
    for (Node* child : _children) {
        float d = 0.0f;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            d = layout->calculateDistance(baseWidget, farthest);
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            d = (worldCentre(widget) - centre).length();
        } else {
            continue;
        }
        // Cutting the fraction makes widgets less than one unit apart able to tie, and the earlier
        // one then stays. It also turns the start value returned by a nested layout without
        // widgets into an int limit, which real distances still beat.
        d = wholeDistance(d);
        if (farthest ? best < d : best > d) {
            best = d;
        }
    }
    return best;
}

Size Layout::getLayoutAccumulatedSize() const {
    Size size;
    int widgets = 0;
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            const Size inner = layout->getLayoutAccumulatedSize();
            size = Size(size.width + inner.width, size.height + inner.height);
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++widgets;
            const LayoutParameter* parameter = widget->getLayoutParameter();
            const Margin margin = parameter ? parameter->getMargin() : Margin::ZERO;
            const Size own = widget->getContentSize();
            // Each pair of margins is counted at half its sum: left 10 and right 20 add 15 to the
            // width. A widget without a parameter adds its own size only.
            size = Size(size.width + own.width + (margin.left + margin.right) * 0.5f,
                        size.height + own.height + (margin.top + margin.bottom) * 0.5f);
        }
    }
    if (widgets > 0) {
        // The loop adds up both dimensions, but across the axis widgets lie side by side, so that
        // sum is brought back to an average. Three widgets of 100 by 50 in a HORIZONTAL layout
        // without margins sum to 300 by 150; shared is 2/3, the height loses 100 and the result is
        // 300 by 50. With one widget shared is 0.
        const float shared = static_cast<float>(widgets - 1) / static_cast<float>(widgets);
        if (_layoutType == Type::HORIZONTAL) {
            size.height -= size.height * shared;
        } else if (_layoutType == Type::VERTICAL) {
            size.width -= size.width * shared;
        }
    }
    return size;
}

Widget* Layout::getChildWidgetByIndex(ssize_t index) const {
    const ssize_t count = _children.size();
    if (count == 0) {
        return nullptr;
    }
    // An index out of range starts from the first child, and the search then goes once round the
    // list. With four children and index 2 the order is 2, 3, 0, 1. Null therefore means that no
    // child can take focus.
    if (index < 0 || index >= count) {
        index = 0;
    }
    for (ssize_t i = index; i < count; ++i) {
        if (isFocusCandidate(_children.at(i))) {
            return static_cast<Widget*>(_children.at(i));
        }
    }
    for (ssize_t i = 0; i < index; ++i) {
        if (isFocusCandidate(_children.at(i))) {
            return static_cast<Widget*>(_children.at(i));
        }
    }
    return nullptr;
}

Widget* Layout::findFirstNonLayoutWidget() {
    // The search goes depth first in child order, and a nested layout without widgets is passed
    // over. The widget found may therefore belong to an inner layout.
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* found = layout->findFirstNonLayoutWidget()) {
                return found;
            }
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current) {
    const ssize_t index = _children.getIndex(current);
    if (index - 1 >= 0) {
        Widget* previous = getChildWidgetByIndex(index - 1);
        if (!previous) {
            return current;
        }
        // A layout never keeps the focus handed to it while it has a candidate inside; it passes
        // it on and sends the event itself.
        if (auto* layout = dynamic_cast<Layout*>(previous)) {
            return passFocusInto(layout, direction);
        }
        dispatchFocusEvent(current, previous);
        return previous;
    }
    // This layout has no earlier child, but an enclosing one still has room in this direction, so
    // the search goes on with this layout as the starting widget.
    if (!isLastWidgetInContainer(current, direction)) {
        return Widget::findNextFocusedWidget(direction, this);
    }
    return dynamic_cast<Layout*>(current) ? current : getCurrentFocusedWidget();
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current) {
    // One past the current child. When that equals the child count, the current child is the last
    // and the search moves outwards.
    const ssize_t index = _children.getIndex(current) + 1;
    if (index < _children.size()) {
        Widget* next = getChildWidgetByIndex(index);
        if (!next) {
            return current;
        }
        if (auto* layout = dynamic_cast<Layout*>(next)) {
            return passFocusInto(layout, direction);
        }
        dispatchFocusEvent(current, next);
        return next;
    }
    if (!isLastWidgetInContainer(current, direction)) {
        return Widget::findNextFocusedWidget(direction, this);
    }
    // No enclosing layout can go further, so focus stays where it is: on current if that is a
    // layout, otherwise on the widget that holds it.
    return dynamic_cast<Layout*>(current) ? current : getCurrentFocusedWidget();
}

bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const {
    // Climbs one layout per turn for as long as the parent offers no way on in this direction.
    // True means the top was reached without finding one; false means some layout on the way still
    // has a sibling to offer.
    for (;;) {
        auto* parent = dynamic_cast<Layout*>(widget ? widget->getParent() : nullptr);
        if (!parent) {
            return true;
        }
        const Vector<Node*>& siblings = parent->getChildren();
        const ssize_t index = siblings.getIndex(widget);
        const bool first = index == 0;
        const bool last = index == siblings.size() - 1;
        bool keepGoing = false;
        // A parent is passed by when the direction runs across its axis or the widget is at that
        // end of it. Going RIGHT from the last widget of a row inside a column, both row and
        // column are passed; if the column is the first of two in an outer row, that row stops the
        // climb with false.
        switch (parent->getLayoutType()) {
        case Type::HORIZONTAL:
            keepGoing = direction == FocusDirection::UP || direction == FocusDirection::DOWN ||
                        (direction == FocusDirection::RIGHT && last) || (direction == FocusDirection::LEFT && first);
            break;
        case Type::VERTICAL:
            keepGoing = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT ||
                        (direction == FocusDirection::DOWN && last) || (direction == FocusDirection::UP && first);
            break;
        // The other layout types have no axis to judge by, so the climb ends here and the widget
        // does not count as last.
        default: return false;
        }
        if (!keepGoing) {
            return false;
        }
        widget = parent;
    }
}

} // namespace ui
} // namespace engine
