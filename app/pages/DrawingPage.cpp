/*
 * Builds a scene of static vector shapes, looping particle effects and a nested stencil clip, then
 * lets touches add a streak or a burst on top. Set-up runs once and in order: the shapes' draw
 * node has to exist before the clipped galaxy adds its outlines to it. Z orders keep the layers
 * apart, from the backdrop at 0 through shapes and effects at 1, the clip at 2 and the trail at 3
 * to explosions at 4. The touch listener only passes points on to the three public touch methods,
 * which share the start point and the current trail.
 */
#include "app/pages/DrawingPage.h"

#include "app/DemoPages.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Touch.h"
#include "engine/particles/ParticleExamples.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/StencilStateManager.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/MotionStreak.h"

#include <cmath>
#include <new>
#include <vector>

using namespace engine;

namespace demo {

namespace {

constexpr float kPi = 3.14159265f;

// Shows its children only where its shape (a node drawn first, into the
// stencil buffer only) covers the screen; clippings nest.
class StencilClip : public Node {
public:
    static StencilClip* create(Node* shape) {
        auto* clip = new (std::nothrow) StencilClip();
        clip->_shape = shape;
        // The shape is not a child, so nothing else here keeps it alive; the destructor gives this
        // reference back.
        shape->retain();
        // The stencil calls sit in callbacks because drawing is queued: they have to run when the
        // renderer reaches them, not while the tree is being visited. The callbacks can hold a
        // bare pointer, as they belong to commands that are members of the same node.
        clip->_beforeShape.drawCallback = [clip]() { clip->_stencil.onBeforeVisit(); };
        clip->_afterShape.drawCallback = [clip]() { clip->_stencil.onAfterDrawStencil(); };
        clip->_afterContent.drawCallback = [clip]() { clip->_stencil.onAfterVisit(); };
        clip->autorelease();
        return clip;
    }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        if (!_visible) {
            return;
        }
        // Brings _modelViewTransform up to date before it is handed to the shape as its parent
        // transform.
        const uint32_t flags = processParentFlags(parentTransform, parentFlags);
        // All three commands take this node's global z, so ordering by that value cannot put one
        // of them ahead of another.
        _beforeShape.init(_globalZOrder);
        _afterShape.init(_globalZOrder);
        _afterContent.init(_globalZOrder);

        // The order is the clipping: set up the stencil, draw the shape into it, switch to testing
        // against it, draw the children, restore. A nested clip puts its whole sequence between
        // the outer one's second and third commands, which is how both shapes come to apply.
        renderer->addCommand(&_beforeShape);
        _shape->visit(renderer, _modelViewTransform, flags);
        renderer->addCommand(&_afterShape);
        Node::visit(renderer, parentTransform, parentFlags);
        renderer->addCommand(&_afterContent);
    }

private:
    ~StencilClip() override {
        if (_shape) {
            _shape->release();
        }
    }

    Node* _shape = nullptr;
    StencilStateManager _stencil;
    CustomCommand _beforeShape;
    CustomCommand _afterShape;
    CustomCommand _afterContent;
};

// Points of a regular polygon (or a circle, with many sides).
std::vector<Vec2> regularPolygon(const Vec2& centre, float radius, int sides, float turn) {
    std::vector<Vec2> points;
    for (int i = 0; i < sides; ++i) {
        // The first point lies at the angle turn and the rest follow anticlockwise. Three sides
        // with a turn of a quarter circle give 90, 210 and 330 degrees, a triangle standing on its
        // base.
        const float angle = turn + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
        points.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
    return points;
}

// A five-pointed star as a fan around its centre: the centre, then the ten
// outline points, then the first again.
std::vector<Vec2> starFan(const Vec2& centre, float outer, float inner) {
    // Starting from the centre matters because the star is concave: triangles fanned out from a
    // tip would spill over the notches.
    std::vector<Vec2> fan{centre};
    for (int i = 0; i <= 10; ++i) {
        // Points are 36 degrees apart from straight up, even ones at the outer radius and odd ones
        // at the inner. At i = 10 the remainder is 0, so the last point equals the first exactly
        // and the fan closes without a gap.
        const float angle = kPi / 2.0f + kPi * static_cast<float>(i % 10) / 5.0f;
        const float radius = i % 2 == 0 ? outer : inner;
        fan.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
    return fan;
}

// The directory must end in a slash, since the name is simply appended. The result may be null,
// and callers then leave that effect out.
ParticleSystemQuad* effect(const std::string& particleDir, const char* name) {
    ParticleSystemQuad* system = ParticleSystemQuad::create(particleDir + name);
    if (!system) {
        log("engine-demo: the particle list %s%s could not be loaded", particleDir.c_str(), name);
    }
    return system;
}

} // namespace

DrawingPage* DrawingPage::create(const std::string& assetDir) {
    auto* page = new (std::nothrow) DrawingPage();
    if (page && page->initWithAssets(assetDir)) {
        page->autorelease();
        return page;
    }
    delete page;
    return nullptr;
}

bool DrawingPage::initWithAssets(const std::string& assetDir) {
    if (!Scene::init()) {
        return false;
    }
    _assetDir = assetDir;
    const Size size = getContentSize();
    addChild(LayerColor::create(Color4B(22, 26, 38, 255)));
    addShapes(size);

    const std::string particleDir = assetDir + "/particles/";
    _fountain = effect(particleDir, "fountain.plist");
    if (_fountain) {
        // Positions are fractions of the page size, so the layout follows the screen.
        _fountain->setPosition(Vec2(size.width * 0.12f, size.height * 0.06f));
        addChild(_fountain, 1);
    }
    _fire = effect(particleDir, "fire.plist");
    if (_fire) {
        _fire->setPosition(Vec2(size.width * 0.32f, size.height * 0.06f));
        addChild(_fire, 1);
    }
    // Needs _shapes, which addShapes has set above.
    addClippedGalaxy(size, particleDir);

    auto* touches = EventListenerTouchOneByOne::create();
    // Returning true claims the touch; without that the listener would get neither its moves nor
    // its end.
    touches->onTouchBegan = [this](Touch* touch, Event*) {
        touchBegan(touch->getLocation());
        return true;
    };
    touches->onTouchMoved = [this](Touch* touch, Event*) { touchMoved(touch->getLocation()); };
    touches->onTouchEnded = [this](Touch* touch, Event*) { touchEnded(touch->getLocation()); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(touches, this);
    return true;
}

void DrawingPage::addShapes(const Size& size) {
    _shapes = DrawNode::create();
    addChild(_shapes, 1);
    // Radii and line widths are all taken from the height, so shapes keep their proportions when
    // the page gets wider.
    const float unit = size.height;

    // Round-capped segments of three widths.
    const Color4F segmentColors[] = {Color4F(0.95f, 0.35f, 0.3f, 1.0f), Color4F(0.3f, 0.8f, 0.45f, 1.0f),
                                     Color4F(0.35f, 0.55f, 0.95f, 1.0f)};
    for (int i = 0; i < 3; ++i) {
        // The segments start at 0.90, 0.84 and 0.78 of the height, with radii of 0.008, 0.016 and
        // 0.024.
        const float y = unit * (0.9f - 0.06f * static_cast<float>(i));
        _shapes->drawSegment(Vec2(size.width * 0.06f, y), Vec2(size.width * 0.34f, y - unit * 0.03f),
                             unit * (0.008f + 0.008f * static_cast<float>(i)), segmentColors[i]);
    }

    // Bordered polygons: a triangle, a square and a pentagon.
    const Color4F fills[] = {Color4F(0.95f, 0.6f, 0.2f, 1.0f), Color4F(0.2f, 0.7f, 0.7f, 1.0f),
                             Color4F(0.6f, 0.35f, 0.8f, 1.0f)};
    for (int i = 0; i < 3; ++i) {
        const Vec2 centre(size.width * (0.1f + 0.11f * static_cast<float>(i)), unit * 0.62f);
        // 3 + i sides gives three, four and five corners. The quarter turn puts the first corner
        // on top, so the square stands on its tip.
        const std::vector<Vec2> polygon = regularPolygon(centre, unit * 0.06f, 3 + i, kPi / 2.0f);
        _shapes->drawPolygon(polygon.data(), static_cast<int>(polygon.size()), fills[i], unit * 0.006f,
                             Color4F(1.0f, 1.0f, 1.0f, 1.0f));
    }

    // A solid rectangle.
    _shapes->drawSolidRect(Vec2(size.width * 0.06f, unit * 0.44f), Vec2(size.width * 0.36f, unit * 0.49f),
                           Color4F(0.85f, 0.85f, 0.3f, 1.0f));
}

void DrawingPage::addClippedGalaxy(const Size& size, const std::string& particleDir) {
    _windowCentre = Vec2(size.width * 0.78f, size.height * 0.6f);
    _windowRadius = size.height * 0.2f;

    // The outlines, drawn unclipped under the galaxy.
    const std::vector<Vec2> circle = regularPolygon(_windowCentre, _windowRadius, 64, 0.0f);
    // The tips reach 0.23 of the page height from the centre and the notches 0.09, against 0.20
    // for the circle.
    const std::vector<Vec2> star = starFan(_windowCentre, _windowRadius * 1.15f, _windowRadius * 0.45f);
    // The circle's 64 points are all different, so the line has to be closed by the flag.
    _shapes->drawPoly(circle.data(), static_cast<unsigned int>(circle.size()), true,
                      Color4F(0.5f, 0.5f, 0.6f, 1.0f));
    // Skips the fan's centre point. The remaining eleven already end where they began, so this
    // outline is left open.
    _shapes->drawPoly(star.data() + 1, static_cast<unsigned int>(star.size() - 1), false,
                      Color4F(0.5f, 0.5f, 0.6f, 1.0f));

    // The star's tips reach past the circle, so the galaxy shows where both allow.
    DrawNode* circleShape = DrawNode::create();
    circleShape->drawPolygon(circle.data(), static_cast<int>(circle.size()), Color4F(1, 1, 1, 1), 0.0f,
                             Color4F());
    DrawNode* starShape = DrawNode::create();
    starShape->drawPolygon(star.data(), static_cast<int>(star.size()), Color4F(1, 1, 1, 1), 0.0f, Color4F());

    StencilClip* outer = StencilClip::create(circleShape);
    StencilClip* inner = StencilClip::create(starShape);
    // Neither clip is moved from the origin, so the shapes and the galaxy can all use page
    // coordinates.
    outer->addChild(inner);
    addChild(outer, 2);

    _galaxy = effect(particleDir, "galaxy.plist");
    if (_galaxy) {
        _galaxy->setPosition(_windowCentre);
        inner->addChild(_galaxy);
    }
}

void DrawingPage::touchBegan(const Vec2& point) {
    _touchStart = point;
    if (_trail) {
        _trail->removeFromParentAndCleanup(true);
    }
    // The old streak may be gone once removed, so the pointer is replaced at once. If creation
    // fails it becomes null, and touchMoved then does nothing.
    _trail = MotionStreak::create(kTrailFade, kTrailMinSegment, kTrailStroke, Color3B::WHITE,
                                  _assetDir + "/line.png");
    if (_trail) {
        addChild(_trail, 3);
        _trail->setPosition(point);
    }
}

void DrawingPage::touchMoved(const Vec2& point) {
    if (_trail) {
        _trail->setPosition(point);
    }
}

void DrawingPage::touchEnded(const Vec2& point) {
    touchMoved(point);
    // Measures start to end, not the path between, so a long swipe that returns to its start also
    // counts as a click. From (100, 100), ending at (103, 104) is 5 away and explodes; (106, 108)
    // is exactly 10 and does not.
    if (point.distance(_touchStart) >= kClickDistance) {
        return;
    }
    ParticleExplosion* explosion = ParticleExplosion::create();
    if (explosion) {
        explosion->setPosition(point);
        // The explosion takes itself off the page when it ends, so only the count is kept and no
        // pointer to it.
        explosion->setAutoRemoveOnFinish(true);
        addChild(explosion, 4);
        ++_explosions;
    }
}

engine::Scene* createDrawingPage(const PageContext& context) {
    return DrawingPage::create(context.assetDir);
}

} // namespace demo
