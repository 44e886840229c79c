/*
 * Judges whether the texts, touch targets and named pieces of the running scene can be seen, read
 * and hit, and collects what fails in a Report. inspect() walks the node trees in drawing order to
 * find them, then draws the scene several times: as it stands, without its texts, and with the
 * texts or the targets alone on black and on white. Comparing these frames pixel by pixel gives
 * opacity, coverage and contrast. Node visibility is the state the steps share, so whatever is
 * hidden for one frame must be shown again before the next step. keepPicture() frames the faulty
 * parts of a finished report.
 */
#include "tests/support/Legibility.h"

#include "engine/foundation/StringUtils.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/renderer/linux/TextRendererLinux.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontFreeType.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/NativeViewHost.h"
#include "engine/ui/Widget.h"
#include "tests/support/ContrastRatio.h"
#include "tests/support/ReviewSheet.h"

#include <GLES2/gl2.h>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

namespace legibility {

namespace {

using engine::Label;
using engine::Node;
using engine::Rect;
using engine::Vec2;

// A box of window pixels, from the bottom left, x0 <= x < x1.
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    // A meet of two boxes that lie apart comes out inside out: {0,0,10,10} with {20,0,30,10} gives
    // x0 20 and x1 10. That counts as empty here, so callers meet first and test afterwards.
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    // Zero for an inside-out box, so that areas and buffer sizes worked out from the sides do not
    // turn negative.
    int width() const { return std::max(0, x1 - x0); }
    int height() const { return std::max(0, y1 - y0); }
    PixelBox meet(const PixelBox& other) const {
        return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
    }
    // An empty box adds nothing, wherever its edges lie. Loops rely on this to start from
    // PixelBox() and join as they go; without the two tests the union would stretch to the corner
    // (0,0).
    PixelBox join(const PixelBox& other) const {
        if (empty()) return other;
        if (other.empty()) return *this;
        return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
    }
};

// Pixel buffers kept from one frame to the next: a fresh buffer of a large
// profile's frame was zero-filled and page-faulted in on every read, which
// cost more than the reads themselves.
std::vector<std::vector<uint8_t>>& spareBuffers() {
    // Filled by the Frame destructor and emptied by Frame::take(). One list serves all frames and
    // has no lock, so frames must be made and dropped on one thread.
    static std::vector<std::vector<uint8_t>> spare;
    return spare;
}

// A part of a frame read back: its box of window pixels and their colours,
// rows from the bottom as GL gives them.
struct Frame {
    // Frames move but do not copy: a buffer has one owner, which hands it back to the spare list
    // once.
    Frame() = default;
    Frame(Frame&&) = default;
    Frame& operator=(Frame&&) = default;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame() {
        // A frame that was moved from or that took no buffer has no storage worth keeping; the
        // test keeps such empty vectors out of the list.
        if (rgba.capacity() > 0) spareBuffers().push_back(std::move(rgba));
    }

    // Room for the box, in a kept buffer when one is spare (its old
    // contents are overwritten by the read).
    void take(const PixelBox& area) {
        box = area;
        // Four bytes a pixel: a box of 200 by 50 needs 40000. The sides are widened before
        // multiplying so that a large box does not overflow int.
        const size_t size = static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()) * 4;
        std::vector<std::vector<uint8_t>>& spare = spareBuffers();
        // The largest spare buffer: every one soon holds a whole frame.
        auto largest = std::max_element(spare.begin(), spare.end(), [](const auto& a, const auto& b) {
            return a.size() < b.size();
        });
        if (largest != spare.end()) {
            rgba = std::move(*largest);
            spare.erase(largest);
        }
        // Buffers only grow, so a reused one may be longer than the box needs. The picture's size
        // must be taken from box, not from rgba.size().
        if (rgba.size() < size) rgba.resize(size);
    }

    PixelBox box;
    std::vector<uint8_t> rgba;

    // The box doubles as the mark of success: readBack() leaves it empty when there was nothing to
    // read and empties it when GL reports an error.
    bool read() const { return !box.empty(); }
    // x from the left, y from the bottom, of the window; inside the box.
    const uint8_t* at(int x, int y) const {
        // Offsets count from the box's own corner. In a box 100 wide that starts at (10,20), pixel
        // (12,21) is 1 * 100 + 2 = 102 pixels in, at byte 408. Nothing checks the range, so
        // callers meet their boxes with the frame's first.
        return rgba.data() + (static_cast<size_t>(y - box.y0) * static_cast<size_t>(box.width()) +
                              static_cast<size_t>(x - box.x0)) * 4;
    }
    uint8_t* at(int x, int y) { return const_cast<uint8_t*>(static_cast<const Frame*>(this)->at(x, y)); }
};

// The smallest upright rectangle holding the points.
Rect boundsOf(const std::array<Vec2, 4>& points) {
    // Starts from the first point and not from zero, which would pull the origin into the bounds
    // of points lying elsewhere.
    float left = points[0].x, right = points[0].x, bottom = points[0].y, top = points[0].y;
    for (const Vec2& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    return Rect(left, bottom, right - left, top - bottom);
}

// Design units to window pixels, as the view maps them.
struct PixelMap {
    // The scales are window pixels per design unit and must not be zero, since toWorld() divides
    // by them. The origin is the viewport's offset, already in pixels.
    float scaleX = 1;
    float scaleY = 1;
    Vec2 origin;
    int width = 0;
    int height = 0;

    Vec2 toPixels(const Vec2& point) const {
        return Vec2(point.x * scaleX + origin.x, point.y * scaleY + origin.y);
    }
    // The pixels whose centres lie in the box of the world points.
    PixelBox cover(const std::array<Vec2, 4>& corners) const {
        const Rect bounds = boundsOf(corners);
        const Vec2 low = toPixels(Vec2(bounds.getMinX(), bounds.getMinY()));
        const Vec2 high = toPixels(Vec2(bounds.getMaxX(), bounds.getMaxY()));
        // Rounding both edges picks the pixels by their centres. Edges at 10.4 and 12.6 become 10
        // and 13, so pixels 10 to 12 belong, with centres 10.5 to 12.5. Boxes that share an edge
        // therefore share no pixel.
        return {static_cast<int>(std::lround(low.x)), static_cast<int>(std::lround(low.y)),
                static_cast<int>(std::lround(high.x)), static_cast<int>(std::lround(high.y))};
    }
    PixelBox frame() const { return {0, 0, width, height}; }
    // The world rectangle whose pixels are the box's.
    Rect toWorld(const PixelBox& box) const {
        // Undoes toPixels(), so that a backdrop can be laid over just the pixels that will be read
        // back.
        return Rect((box.x0 - origin.x) / scaleX, (box.y0 - origin.y) / scaleY, box.width() / scaleX,
                    box.height() / scaleY);
    }
};

// After a rotation the corners no longer stand in the order given here; users pass them through
// boundsOf(), which does not depend on it.
std::array<Vec2, 4> worldCorners(const engine::Mat4& toWorld, const Rect& rect) {
    std::array<Vec2, 4> corners;
    const Vec2 local[4] = {{rect.getMinX(), rect.getMinY()},
                           {rect.getMaxX(), rect.getMinY()},
                           {rect.getMinX(), rect.getMaxY()},
                           {rect.getMaxX(), rect.getMaxY()}};
    for (int i = 0; i < 4; ++i) {
        engine::Vec3 point(local[i].x, local[i].y, 0);
        toWorld.transformPoint(&point);
        corners[static_cast<size_t>(i)] = Vec2(point.x, point.y);
    }
    return corners;
}

// The box is upright even when the node is turned, and then larger than the node: a square of 100
// turned by 45 degrees gets a box about 141 wide.
Rect worldBox(Node* node, const Rect& local) { return boundsOf(worldCorners(node->getNodeToWorldTransform(), local)); }

// Rectangles that lie apart give one of zero width or height, not a negative size.
Rect meetRects(const Rect& a, const Rect& b) {
    const float left = std::max(a.getMinX(), b.getMinX());
    const float bottom = std::max(a.getMinY(), b.getMinY());
    const float right = std::min(a.getMaxX(), b.getMaxX());
    const float top = std::min(a.getMaxY(), b.getMaxY());
    return Rect(left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom));
}

// --- colour --------------------------------------------------------------

double lowPercentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    // The index is cut down, not rounded: at a fraction of 0.1, 101 values give the element at
    // index 10, and five values give index 0, the lowest. nth_element puts that one value in place
    // without sorting the rest, which is why the list is taken by copy.
    const size_t at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

// Each channel's median is taken by itself, so the result can be a colour that no single pixel
// has. An even count takes the upper of the two middle values, and an empty list gives black, so
// callers check for emptiness where it matters.
std::array<uint8_t, 3> medianColour(std::vector<std::array<uint8_t, 3>> colours) {
    std::array<uint8_t, 3> out{0, 0, 0};
    if (colours.empty()) return out;
    for (size_t c = 0; c < 3; ++c) {
        std::vector<uint8_t> channel;
        channel.reserve(colours.size());
        for (const auto& colour : colours) channel.push_back(colour[c]);
        std::nth_element(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(channel.size() / 2),
                         channel.end());
        out[c] = channel[channel.size() / 2];
    }
    return out;
}

// The largest difference in any one channel: (250,10,10) against (240,30,10) is 20. It is at most
// 255 for colours in range.
int colourDistance(const uint8_t* a, const std::array<float, 3>& b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, static_cast<int>(std::fabs(a[c] - b[static_cast<size_t>(c)])));
    return d;
}

// What a node painted at a pixel, from its frames on black and on white:
// per channel the colour it adds (on black) and the share of what lay
// behind that still shows; its opacity is one minus the mean share.
struct Paint {
    // The added colour runs from 0 to 255, while the shares and the opacity run from 0 to 1.
    float add[3];
    float through[3];
    float alpha;
};

Paint paintAt(const Frame& onBlack, const Frame& onWhite, int x, int y) {
    const uint8_t* k = onBlack.at(x, y);
    const uint8_t* h = onWhite.at(x, y);
    Paint p{};
    float sum = 0;
    for (int c = 0; c < 3; ++c) {
        p.add[c] = k[c];
        // White text at half strength reads 128 on black and 255 on white: 127 / 255 leaves about
        // 0.5 of the background showing, so the opacity is about 0.5 too. The clamp takes up
        // rounding that makes the white frame darker than the black one.
        p.through[c] = std::clamp((h[c] - k[c]) / 255.0f, 0.0f, 1.0f);
        sum += p.through[c];
    }
    p.alpha = 1.0f - sum / 3.0f;
    return p;
}

// What the painted pixel shows over the colour behind it.
std::array<uint8_t, 3> shownOver(const Paint& p, const uint8_t* behind) {
    // With 128 added and 0.5 let through, a background channel of 100 shows as 178. Sums beyond
    // 255 are clamped, as an eight-bit frame does.
    std::array<uint8_t, 3> out{};
    for (int c = 0; c < 3; ++c) {
        out[static_cast<size_t>(c)] =
            static_cast<uint8_t>(std::clamp(std::lround(p.add[c] + p.through[c] * behind[c]), 0L, 255L));
    }
    return out;
}

bool near(const uint8_t* a, const uint8_t* b, int tolerance) {
    return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance &&
           std::abs(a[2] - b[2]) <= tolerance;
}

// Rounding in GL's blending and the eight-bit frames.
constexpr int kShownTolerance = 10;

// --- drawing ---------------------------------------------------------------

// Reads the box of the view's frame as drawn.
Frame readBack(engine::GLViewImpl* view, const PixelBox& box) {
    Frame frame;
    // With no view or an empty box the frame goes back unread, and its read() says so.
    engine::EngEGLView* platform = view ? view->getPlatformView() : nullptr;
    if (!platform || box.empty()) return frame;
    platform->makeContextCurrent();
    // The framebuffer binding and the pack alignment are remembered here and put back below,
    // because the engine goes on drawing in the same context.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Errors left by earlier calls are drained first; otherwise the check after the read would
    // blame this read for them.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_FRAMEBUFFER, platform->renderer().defaultFrameBuffer());
    // Rows must follow each other without padding, because Frame::at() reckons a row as exactly
    // width times four bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    frame.take(box);
    glReadPixels(box.x0, box.y0, box.width(), box.height(), GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    // Buffer contents after a failed read mean nothing, so the box is emptied and read() turns
    // false. The buffer itself still returns to the spare list.
    if (glGetError() != GL_NO_ERROR) frame.box = PixelBox();
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return frame;
}

// Draws the running scene as it stands, the scheduler held so that no time
// passes, and reads the box back. Only the part read is measured: on the
// software rasteriser, reading the whole of a large profile's frame cost
// more than drawing it.
Frame drawFrame(engine::Director* director, const PixelBox& box) {
    // A director that was already paused stays paused afterwards; only a pause made here is
    // undone.
    const bool paused = director->isPaused();
    director->pause();
    director->mainLoop(0.0f);
    if (!paused) director->resume();
    // With an empty box the scene is still drawn and only the reading is skipped. inspect() uses
    // that to let nodes settle into place before it measures them.
    return readBack(dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView()), box);
}

// Draws a backdrop of one colour over an area, then the nodes it is given, each with its parent's transform in the scene, as the scene would
// have drawn them. Everything else in the scene is hidden meanwhile.
class IsolatedDrawing : public Node {
public:
    static IsolatedDrawing* make(const std::vector<Node*>& nodes) {
        auto* drawing = new IsolatedDrawing();
        drawing->init();
        drawing->autorelease();
        // Plain pointers, not retained: the nodes must outlive this drawing, which drawAlone()
        // adds and removes within one call.
        drawing->_nodes = nodes;
        drawing->_backdrop = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255), 1, 1);
        // The backdrop is not a child of this node, so nothing else holds it; the destructor gives
        // this reference back. Its size of 1 by 1 stands only until setBackdrop() is called.
        drawing->_backdrop->retain();
        return drawing;
    }
    ~IsolatedDrawing() override {
        if (_backdrop) _backdrop->release();
    }

    void setBackdrop(const engine::Color4B& colour, const Rect& area) {
        _backdrop->setColor(engine::Color3B(colour.r, colour.g, colour.b));
        _backdrop->setOpacity(colour.a);
        _backdrop->setPosition(area.origin);
        _backdrop->setContentSize(area.size);
    }

    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override {
        if (!isVisible()) return;
        // The backdrop goes first, so that the nodes blend over its plain colour and over nothing
        // of the scene.
        _backdrop->visit(renderer, parentTransform, parentFlags | kFlagsDirtyMask);
        for (Node* node : _nodes) {
            Node* parent = node->getParent();
            // The nodes stay where they are in the tree and are not children of this one, so each
            // is given its real parent's transform; this drawing's own would put them in the wrong
            // place. The dirty flag asks for their transforms to be worked out anew.
            const engine::Mat4 world = parent ? parent->getNodeToWorldTransform() : engine::Mat4::IDENTITY;
            node->visit(renderer, world, kFlagsDirtyMask);
        }
    }

private:
    std::vector<Node*> _nodes;
    engine::LayerColor* _backdrop = nullptr;
};

// The nodes drawn alone over a backdrop on `area` (world), on black and on
// white, the box read back.
std::pair<Frame, Frame> drawAlone(engine::Director* director, const std::vector<Node*>& nodes, const Rect& area,
                                  const PixelBox& box) {
    engine::Scene* scene = director->getRunningScene();
    std::vector<Node*> hidden;
    for (Node* child : scene->getChildren()) {
        if (!child->isVisible() || dynamic_cast<engine::Camera*>(child)) continue;
        // A child that is itself to be drawn has to stay visible, or its visit from the isolated
        // drawing would show nothing. Its ordinary drawing ends up beneath the backdrop.
        if (std::find(nodes.begin(), nodes.end(), child) != nodes.end()) continue;
        // The base's: a class's own visibility rules are not wanted here.
        child->Node::setVisible(false);
        // Only children that were visible are noted, so that showing them again below does not
        // reveal any that the scene itself had hidden.
        hidden.push_back(child);
    }
    // The views over the scene draw after it, over the backdrop: those the
    // nodes are picked from are drawn by the isolated drawing instead.
    if (Node* views = engine::ui::NativeViewHost::getInstance()->getTree()) {
        for (Node* child : views->getChildren()) {
            if (!child->isVisible()) continue;
            child->Node::setVisible(false);
            hidden.push_back(child);
        }
    }
    IsolatedDrawing* drawing = IsolatedDrawing::make(nodes);
    // The highest local order puts the drawing after the scene's other children, so that its
    // backdrop covers whatever they still draw.
    scene->addChild(drawing, std::numeric_limits<int>::max());
    drawing->setBackdrop(engine::Color4B(0, 0, 0, 255), area);
    // Black first, then white: paintAt() takes the frames in this order, and the same nodes at the
    // same moment must stand in both for their difference to give the opacity.
    Frame onBlack = drawFrame(director, box);
    drawing->setBackdrop(engine::Color4B(255, 255, 255, 255), area);
    Frame onWhite = drawFrame(director, box);
    drawing->removeFromParentAndCleanup(true);
    for (Node* node : hidden) node->Node::setVisible(true);
    return {std::move(onBlack), std::move(onWhite)};
}

// --- what is on the screen ----------------------------------------------------

struct ShownText {
    // The clip is in world units and means something only when clipped is true. The label is not
    // retained, so the entry is good for one inspection.
    Label* label;
    bool clipped;
    Rect clip;
};

struct Found {
    std::vector<ShownText> texts;
    std::vector<Target> targets;
    std::unordered_set<Node*> walked;
    // Must be set before walk() runs: at zero, every target would pass for a backdrop of half the
    // window and be dropped.
    float windowArea = 0; // design units
};

// True for an empty string as well.
bool blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; });
}

// A row of underscores laid under another label draws a rule line, not text.
bool ruleLine(const std::string& text) {
    // Blank text is ruled out first, since a string of spaces alone would pass the second test.
    return !blank(text) && std::all_of(text.begin(), text.end(), [](char c) { return c == '_' || c == ' '; });
}

// The node's children and protected children in the order its visit draws
// them (the node itself between those below zero and the rest): the
// isolated frames draw what they pick in that order, so that what covers
// what stays as it is.
std::vector<Node*> inDrawOrder(Node* node) {
    // Nodes of equal order are drawn as they arrived, so the arrival number settles ties: orders
    // 0, -1, 0 with arrivals 1, 2, 3 come out as arrivals 2, 1, 3.
    auto sorted = [](std::vector<Node*> nodes) {
        std::stable_sort(nodes.begin(), nodes.end(), [](Node* a, Node* b) {
            return a->getLocalZOrder() != b->getLocalZOrder() ? a->getLocalZOrder() < b->getLocalZOrder()
                                                              : a->getOrderOfArrival() < b->getOrderOfArrival();
        });
        return nodes;
    };
    const std::vector<Node*> children = sorted({node->getChildren().begin(), node->getChildren().end()});
    std::vector<Node*> guarded;
    if (auto* shielded = dynamic_cast<engine::ProtectedNode*>(node)) {
        guarded = sorted({shielded->getProtectedChildren().begin(), shielded->getProtectedChildren().end()});
    }
    std::vector<Node*> out;
    auto below = [](Node* n) { return n->getLocalZOrder() < 0; };
    // Below zero the ordinary children come before the protected ones; from zero up it is the
    // other way round, so a widget's own pictures lie beneath the children added to it.
    for (Node* n : children) if (below(n)) out.push_back(n);
    for (Node* n : guarded) if (below(n)) out.push_back(n);
    for (Node* n : guarded) if (!below(n)) out.push_back(n);
    for (Node* n : children) if (!below(n)) out.push_back(n);
    return out;
}

// Collects texts and targets depth first, in drawing order, which the later checks read as what
// lies over what. underRoot and the clip are passed by value: they hold for a node's subtree and
// do not leak to its siblings. A hidden node ends the walk for everything below it.
void walk(Node* node, bool underRoot, bool clipped, Rect clip, const Settings& settings, Found* found) {
    if (!node || !node->isVisible() || dynamic_cast<engine::Camera*>(node)) return;
    // A scroll view lists its inner container's children as its own, and
    // the container among its protected children: each node counts once.
    if (!found->walked.insert(node).second) return;
    // A modal node takes over the screen, so what was collected before it, and so drawn beneath
    // it, no longer counts. Its own subtree and whatever is drawn later are still collected.
    if (settings.modal && settings.modal(node)) {
        found->texts.clear();
        found->targets.clear();
    }
    // Once a node is in scope its whole subtree is. With neither roots nor a scope test given,
    // everything is.
    if (!underRoot) {
        underRoot = (settings.roots.empty() && !settings.inScope) ||
                    std::find(settings.roots.begin(), settings.roots.end(), node) != settings.roots.end() ||
                    (settings.inScope && settings.inScope(node));
    }
    if (underRoot) {
        auto* label = dynamic_cast<Label*>(node);
        // A label that is blank although a text was meant for it. Such labels are kept only in the
        // run without frames, where checkTextAlone() reports them.
        const bool lost = label && blank(label->getString()) && settings.textsOnly && settings.textMeantFor &&
                          !blank(settings.textMeantFor(label));
        if (label && (lost || !blank(label->getString())) && !ruleLine(label->getString()) &&
            label->getDisplayedOpacity() > 0) {
            // Asking the size lays the text out, so that its glyph quads are
            // current: frames that ran undrawn left changes waiting for a visit.
            const Rect box = worldBox(label, Rect(Vec2::ZERO, label->getContentSize()));
            // A label partly inside its clip is kept whole, and the covered share later shows how
            // much is cut off. One wholly outside it, such as a row scrolled away, is not a fault
            // and is left out.
            const bool inside = !clipped || box.intersectsRect(clip);
            if (inside) found->texts.push_back({label, clipped, clip});
        }
        std::vector<Target> targets;
        // The caller's finder has first say; the widget rule is asked only when it returns false,
        // so that one node is not listed by both.
        const bool handled = settings.findTargets && settings.findTargets(node, &targets);
        if (!handled) findWidgetTarget(node, &targets);
        for (Target& target : targets) {
            // Half the window or more: a backdrop that takes stray touches
            // (or closes a popup), not something a child aims at.
            if (target.box.size.width * target.box.size.height >= 0.5f * found->windowArea) continue;
            if (clipped) {
                // Only the part inside the clipping panel can be touched, so the size rules later
                // judge the cut box and not the full one.
                if (!target.box.intersectsRect(clip)) continue;
                target.box = meetRects(target.box, clip);
            }
            found->targets.push_back(target);
        }
    }
    auto* layout = dynamic_cast<engine::ui::Layout*>(node);
    if (layout && layout->isClippingEnabled()) {
        // Set after the node's own text and targets were taken, so a panel clips its children but
        // not itself. Nested panels narrow the clip further.
        const Rect box = worldBox(node, Rect(Vec2::ZERO, node->getContentSize()));
        clip = clipped ? meetRects(clip, box) : box;
        clipped = true;
    }
    for (Node* child : inDrawOrder(node)) walk(child, underRoot, clipped, clip, settings, found);
}

// Line breaks and tabs become spaces so that a report stays on one line. A text over 48 bytes
// keeps its first 45 and three dots, 48 again. Problems and measures are matched by this string,
// so both must be made with it.
std::string quoted(const std::string& text) {
    std::string flat;
    for (char c : text) flat += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    if (flat.size() > 48) flat = flat.substr(0, 45) + "...";
    return "\"" + flat + "\"";
}

// The label's glyphs as boxes of window pixels (a system-font label's text
// sprite as one).
std::vector<PixelBox> glyphBoxes(Label* label, const PixelMap& map) {
    std::vector<PixelBox> boxes;
    const engine::Mat4 toWorld = label->getNodeToWorldTransform();
    if (engine::Sprite* sprite = label->getTextSprite()) {
        // The sprite's bounding box is in the label's space, so the label's own transform takes it
        // to the world.
        const Rect local = sprite->getBoundingBox();
        boxes.push_back(map.cover(worldCorners(toWorld, local)));
        return boxes;
    }
    for (engine::SpriteBatchNode* batch : label->getBatchNodes()) {
        engine::TextureAtlas* atlas = batch ? batch->getTextureAtlas() : nullptr;
        // A batch without an atlas has no glyphs to give; the other batches are still read.
        if (!atlas) continue;
        const engine::V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
            const engine::V3F_C4B_T2F_Quad& q = quads[i];
            // Quads that are fully transparent at two opposite corners ink nothing and would only
            // widen the text's box.
            if (q.tl.colors.a == 0 && q.br.colors.a == 0) continue;
            const float left = std::min({q.tl.vertices.x, q.bl.vertices.x, q.tr.vertices.x, q.br.vertices.x});
            const float right = std::max({q.tl.vertices.x, q.bl.vertices.x, q.tr.vertices.x, q.br.vertices.x});
            const float bottom = std::min({q.tl.vertices.y, q.bl.vertices.y, q.tr.vertices.y, q.br.vertices.y});
            const float top = std::max({q.tl.vertices.y, q.bl.vertices.y, q.tr.vertices.y, q.br.vertices.y});
            // Quads without area, such as one a space may leave, have no pixels to look at.
            if (right <= left || top <= bottom) continue;
            boxes.push_back(map.cover(worldCorners(toWorld, Rect(left, bottom, right - left, top - bottom))));
        }
    }
    return boxes;
}

// The y axis's length through the node's transform to the scene.
float worldScale(Node* node) {
    const engine::Mat4 m = node->getNodeToWorldTransform();
    // A plain scale of 2 gives m[5] = 2 and m[4] = 0; the same scale turned by a quarter moves the
    // 2 into m[4]. The length is 2 either way, so rotation does not change the text's size.
    return std::sqrt(m.m[4] * m.m[4] + m.m[5] * m.m[5]);
}

float fontSize(Label* label) {
    switch (label->getLabelType()) {
    case engine::LabelType::TRUE_TYPE: return label->getRenderingFontSize();
    case engine::LabelType::SYSTEM_FONT: return label->getSystemFontSize();
    case engine::LabelType::BITMAP_FONT:
        // Without a size set for the bitmap font, the line height stands in for it.
        return label->getBMFontSize() > 0 ? label->getBMFontSize() : label->getLineHeight();
    default: return label->getLineHeight();
    }
}

bool boldFace(Label* label) {
    if (label->isBold()) return true;
    std::string face = label->getLabelType() == engine::LabelType::TRUE_TYPE ? label->getTTFConfig().fontFilePath
                                                                              : label->getSystemFontName();
    // Only the file's own name is searched, so that a folder with one of the marks in its name
    // does not make every face in it bold.
    const size_t slash = face.rfind('/');
    if (slash != std::string::npos) face = face.substr(slash + 1);
    // The short marks keep their dash and dot: they match a name ending in "-B.ttf" but not any
    // capital B within a name.
    for (const char* mark : {"Bold", "bold", "Black", "Heavy", "-B.", "-BI."}) {
        if (face.find(mark) != std::string::npos) return true;
    }
    return label->getLabelType() == engine::LabelType::TRUE_TYPE && label->getTTFConfig().bold;
}

// The first colour runs to 255 and the second to 1, so the product is again on the scale of 0 to
// 255 that the frames use: 200 times 0.5 is 100.
std::array<float, 3> times(const engine::Color3B& a, const engine::Color4F& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}

// raw holds the glyph boxes as laid out and may reach past the window. shown stays false for a
// text too faint to judge, and inspect() then drops the whole entry.
struct TextPixels {
    TextMeasure measure;
    std::vector<PixelBox> ink; // glyph boxes narrowed to their ink
    std::vector<PixelBox> raw;
    bool shown = false;
};

// Rounded to whole percents: 0.946 reads "95 %", so a share just under a limit can print as the
// limit itself.
std::string percent(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f %%", share * 100);
    return text;
}

std::string ratio(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f:1", value);
    return text;
}

std::string rgb(const std::array<uint8_t, 3>& c) {
    return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")";
}

// How far glyphs, touch areas and pieces may reach past an edge: the
// rounding of their boxes to whole pixels and a pixel of anti-aliasing.
constexpr int kReach = 2;

// The window's rule: no glyph box reaches past its edges.
void checkInsideWindow(const std::string& subject, const std::vector<PixelBox>& glyphs, const PixelBox& frame,
                       Report* report) {
    for (const PixelBox& raw : glyphs) {
        // The slack applies on each side: a glyph starting at pixel -2 passes and one at -3 does
        // not.
        if (raw.x0 < -kReach || raw.y0 < -kReach || raw.x1 > frame.x1 + kReach || raw.y1 > frame.y1 + kReach) {
            report->problems.push_back({Rule::OutsideWindow, subject,
                                        "glyphs reach pixels (" + std::to_string(raw.x0) + "," + std::to_string(raw.y0) +
                                            ")-(" + std::to_string(raw.x1) + "," + std::to_string(raw.y1) +
                                            ") of a " + std::to_string(frame.x1) + "x" + std::to_string(frame.y1) +
                                            " window"});
            // One problem for each text is enough; the first glyph found outside stands for the
            // rest.
            return;
        }
    }
}

// Works in passes over the glyph boxes: the strongest opacity first, then the solid pixels, each
// compared with the frame as drawn to see whether it shows and sorted into fill, outline or shadow
// by its colour. Coverage and contrast follow from those counts. The four frames must show the
// same moment, and all but the whole one share the text area as their box.
TextPixels measureText(const ShownText& shown, std::vector<PixelBox> raw, const PixelMap& map, float pointsPerUnit,
                       const Frame& whole, const Frame& behind, const Frame& onBlack, const Frame& onWhite,
                       Report* report) {
    Label* label = shown.label;
    TextPixels out;
    out.measure.label = label;
    out.measure.subject = quoted(label->getString());
    out.raw = std::move(raw);
    const PixelBox frame = map.frame();

    // The text's opacity at each pixel of its glyphs (all of which lie in
    // the part of the frames read).
    float strongest = 0;
    for (const PixelBox& raw : out.raw) {
        // Cut to the pixels read back, because at() does not check its range.
        const PixelBox box = raw.meet(onBlack.box);
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) strongest = std::max(strongest, paintAt(onBlack, onWhite, x, y).alpha);
        }
    }
    const bool inWindow = std::any_of(out.raw.begin(), out.raw.end(),
                                      [&](const PixelBox& b) { return !b.meet(frame).empty(); });
    // Text wholly outside the window has no pixels and so no opacity either. It must not pass for
    // faded out here, or the window rule below would not report it.
    if (inWindow && strongest < 0.2f) return out; // inks nothing: faded out
    out.shown = true;

    // A font size of 24 under a world scale of 1.5, at 0.5 points per design unit, is 18 points on
    // the screen.
    const float size = fontSize(label) * worldScale(label) * pointsPerUnit;
    const bool bold = boldFace(label);
    out.measure.points = size;
    // Bold text counts as large from its own limit, and large text is held to the large-text
    // contrast further down.
    out.measure.large = size >= kLargeTextPoints || (bold && size >= kLargeBoldTextPoints);

    // The colours each part of the text is drawn in, as the shader mixes them.
    const engine::Color3B tint = label->getDisplayedColor();
    // Only true-type labels have their text colour mixed in; for other kinds the displayed colour
    // alone tells the fill. These colours serve to sort pixels, while the contrast is taken from
    // what the frames show.
    const engine::Color4B text = label->getTextColor();
    const std::array<float, 3> fill = label->getLabelType() == engine::LabelType::TRUE_TYPE
                                          ? times(tint, engine::Color4F(text))
                                          : std::array<float, 3>{float(tint.r), float(tint.g), float(tint.b)};
    const bool outlined = label->getLabelEffectType() == engine::LabelEffect::OUTLINE && label->getOutlineSize() > 0;
    const std::array<float, 3> outline = times(engine::Color3B(255, 255, 255), label->getEffectColor());
    const bool shadowed = label->isShadowEnabled();
    const std::array<float, 3> shadow = times(engine::Color3B(255, 255, 255), label->getShadowColor());
    const float outlinePoints = label->getOutlineSize() * worldScale(label) * pointsPerUnit;

    // Pixels of overlapping glyph boxes count once.
    PixelBox all;
    for (const PixelBox& raw : out.raw) all = all.join(raw.meet(onBlack.box));
    // One mark for each pixel of the box around all glyphs, set when that pixel has been counted,
    // so that neighbouring glyph boxes do not count it twice.
    std::vector<uint8_t> seen(static_cast<size_t>(all.width()) * static_cast<size_t>(std::max(0, all.height())), 0);

    size_t core = 0, visible = 0;
    std::vector<double> fillRatios, outlineRatios;
    std::vector<std::array<uint8_t, 3>> fillColours, outlineColours;
    for (const PixelBox& raw : out.raw) {
        const PixelBox box = raw.meet(onBlack.box);
        // Starts inside out, so that the first inked pixel sets every side. A box {10,20,14,26}
        // starts as {14,26,10,20}, and ink at pixel (11,22) makes it {11,22,12,23}.
        PixelBox ink{box.x1, box.y1, box.x0, box.y0};
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                const Paint paint = paintAt(onBlack, onWhite, x, y);
                // The limits are shares of the strongest opacity, so a label faded to half is
                // judged like a full one. Ink counts from 0.3, to take in soft edges; the solid
                // core that is counted and compared needs 0.75.
                if (paint.alpha > 0.3f * strongest) {
                    ink.x0 = std::min(ink.x0, x);
                    ink.y0 = std::min(ink.y0, y);
                    ink.x1 = std::max(ink.x1, x + 1);
                    ink.y1 = std::max(ink.y1, y + 1);
                }
                uint8_t& mark = seen[static_cast<size_t>(y - all.y0) * static_cast<size_t>(all.width()) +
                                     static_cast<size_t>(x - all.x0)];
                if (mark || paint.alpha < 0.75f * strongest) continue;
                mark = 1;
                ++core;
                const uint8_t* under = behind.at(x, y);
                // What the pixel should show if nothing lay over the text. A frame that differs by
                // more than the tolerance means something covers or cuts it there, and the pixel
                // counts as core but not as visible.
                const std::array<uint8_t, 3> expected = shownOver(paint, under);
                const uint8_t* now = whole.at(x, y);
                if (!near(now, expected.data(), kShownTolerance)) continue;
                ++visible;
                // Which part of the text this is, by the colour it adds; the
                // colour as it shows where a glyph covers the pixel whole
                // (edges blend with what lies behind, which the eye does not
                // read as the text's colour).
                uint8_t own[3];
                std::array<uint8_t, 3> ink{};
                for (int c = 0; c < 3; ++c) {
                    // Dividing by the opacity undoes the mixing: an edge pixel that adds 128 at an
                    // opacity of 0.5 belongs to a colour of 255. The floor of 0.01 keeps the
                    // division away from zero.
                    const float unmixed = paint.add[c] / std::max(paint.alpha, 0.01f);
                    own[c] = static_cast<uint8_t>(std::clamp(std::lround(unmixed), 0L, 255L));
                    // The label's own fading is kept: a colour of 200 at a strongest opacity of
                    // 0.6 over a background of 100 reads as 120 + 40 = 160.
                    ink[static_cast<size_t>(c)] = static_cast<uint8_t>(
                        std::clamp(std::lround(unmixed * strongest + (1.0f - strongest) * under[c]), 0L, 255L));
                }
                const int toFill = colourDistance(own, fill);
                // No real distance comes near 1000, so a missing outline or shadow cannot win the
                // comparison.
                const int toOutline = outlined ? colourDistance(own, outline) : 1000;
                const int toShadow = shadowed ? colourDistance(own, shadow) : 1000;
                // Shadow pixels say nothing about how well the letters read, so they stay out of
                // the contrast. They have been counted for the covered share by now.
                if (toShadow < toFill && toShadow < toOutline) continue;
                // On a tie the pixel goes to the fill.
                if (toOutline < toFill) {
                    outlineRatios.push_back(testsupport::contrastRatio(ink.data(), under));
                    outlineColours.push_back(ink);
                } else {
                    fillRatios.push_back(testsupport::contrastRatio(ink.data(), under));
                    fillColours.push_back(ink);
                }
            }
        }
        // A glyph without inked pixels keeps its laid-out box, so it still counts when texts are
        // tested for overlap.
        out.ink.push_back(ink.empty() ? raw : ink);
    }
    PixelBox inked;
    for (const PixelBox& ink : out.ink) inked = inked.join(ink);
    out.measure.pixels = Rect(static_cast<float>(inked.x0), static_cast<float>(inked.y0),
                              static_cast<float>(inked.width()), static_cast<float>(inked.height()));
    // Zero when no solid pixel was found; the covered rule therefore asks for core > 0 before it
    // believes the share.
    out.measure.visibleShare = core ? static_cast<double>(visible) / static_cast<double>(core) : 0.0;

    checkInsideWindow(out.measure.subject, out.raw, frame, report);
    // Outside the window there are no pixels to judge, and the window rule has reported the text
    // already.
    if (!inWindow) return out;

    // Up to a twentieth may be hidden: 960 of 1000 solid pixels showing is 0.96 and passes, 940
    // does not.
    if (core > 0 && out.measure.visibleShare < 0.95) {
        report->problems.push_back({Rule::Covered, out.measure.subject,
                                    percent(out.measure.visibleShare) + " of its glyphs shown" +
                                        (shown.clipped ? " (inside a clipping panel)" : "")});
    }

    // Contrast, from the pixels that show.
    const double needed = out.measure.large ? kLargeTextContrast : kTextContrast;
    // The value a tenth of the way up stands for the text: it shows a weak stretch of background,
    // yet a few odd pixels cannot fail the whole. Without any fill pixels it is 0.
    const double fillContrast = lowPercentile(fillRatios, 0.1);
    double best = fillContrast;
    std::string reading = "fill " + rgb(medianColour(fillColours)) + " " + ratio(fillContrast) + " over what lies behind";
    // An outline thinner than a point is not credited with helping the reader, so the fill then
    // has to carry the contrast alone.
    if (outlined && outlinePoints >= 1.0f && !outlineColours.empty()) {
        const double outlineContrast = lowPercentile(outlineRatios, 0.1);
        const std::array<uint8_t, 3> fillMedian = medianColour(fillColours);
        const std::array<uint8_t, 3> outlineMedian = medianColour(outlineColours);
        // Without fill pixels the median would be a mere default black, so the edge contrast is
        // taken as 0.
        const double edge = fillColours.empty() ? 0.0 : testsupport::contrastRatio(fillMedian.data(), outlineMedian.data());
        // One good contrast is enough: white letters on white score 1:1 as a fill, but a dark
        // outline around them makes them readable, and the edge value says so.
        best = std::max({best, outlineContrast, edge});
        reading += ", outline " + rgb(outlineMedian) + " " + ratio(outlineContrast) + ", fill against outline " +
                   ratio(edge);
    }
    out.measure.contrast = best;
    out.measure.fillContrast = fillContrast;
    // A text with no visible pixel has nothing to measure here and is left to the covered rule.
    if (visible > 0 && best < needed) {
        char size[32];
        std::snprintf(size, sizeof size, "%.1f pt%s", static_cast<double>(out.measure.points), bold ? " bold" : "");
        report->problems.push_back({Rule::Contrast, out.measure.subject,
                                    ratio(best) + ", needs " + ratio(needed) + " (" + size + "; " + reading + ")"});
    }
    return out;
}

void checkTextSize(const TextMeasure& text, Report* report) {
    // The slack of 0.05 lets through a text that misses the minimum by float rounding alone.
    if (text.points + 0.05f >= kSmallestTextPoints) return;
    char detail[48];
    std::snprintf(detail, sizeof detail, "%.1f pt, needs %.0f pt", static_cast<double>(text.points),
                  static_cast<double>(kSmallestTextPoints));
    report->problems.push_back({Rule::SmallText, text.subject, detail});
}

// The characters of the label's text that the face drawing it has no glyph
// of its own for, each once.
std::u32string charactersWithoutGlyph(Label* label) {
    std::u32string text;
    std::u32string missing;
    // Text that does not convert is not judged, and the empty result reads as nothing missing.
    if (!engine::StringUtils::UTF8ToUTF32(label->getString(), text)) return missing;
    // The system text renderer picks its own face for the name, so it is asked itself and not an
    // atlas.
    if (label->getLabelType() == engine::LabelType::SYSTEM_FONT) {
        return engine::TextRendererLinux::charactersWithoutGlyph(label->getSystemFontName(), label->getString());
    }
    engine::FontAtlas* atlas = label->getFontAtlas();
    auto* face = atlas ? dynamic_cast<engine::FontFreeType*>(atlas->getFont()) : nullptr;
    // A face with another character map than Unicode is asked in its own codes.
    if (face && face->getEncoding() != engine::FontFreeType::kEncodingUnicode) return missing;
    for (char32_t ch : text) {
        // Control characters and spaces draw nothing by design, and a character already listed is
        // not asked for again.
        if (ch < 0x20 || engine::StringUtils::isUnicodeSpace(ch) || missing.find(ch) != std::u32string::npos) continue;
        engine::LetterDefinition letter;
        // A FreeType face is asked directly. Other fonts, such as bitmap ones, are asked through
        // the atlas's letter table, and without an atlas every character counts as missing.
        const bool has = face ? face->hasGlyph(ch) : atlas && atlas->getLetterDefinitionForChar(ch, letter);
        if (!has) missing.push_back(ch);
    }
    return missing;
}

// "\"С\" (U+0421), \"м\" (U+043C) ..." for the first few characters.
std::string characterList(const std::u32string& chars) {
    std::string list;
    // Eight missing characters list the first six and end in "and 2 more".
    const size_t shown = std::min<size_t>(chars.size(), 6);
    for (size_t i = 0; i < shown; ++i) {
        std::string utf8;
        engine::StringUtils::UTF32ToUTF8(std::u32string(1, chars[i]), utf8);
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(chars[i]));
        list += (i ? ", \"" : "\"") + utf8 + "\" (" + code + ")";
    }
    if (chars.size() > shown) list += " and " + std::to_string(chars.size() - shown) + " more";
    return list;
}

// The rules of a text measured without frames: its glyphs, the window and
// the button it stands on.
void checkTextAlone(const ShownText& shown, const std::vector<PixelBox>& glyphs, const PixelMap& map,
                    const Settings& settings, Report* report) {
    Label* label = shown.label;
    // walk() keeps a blank label only when textMeantFor gave a text for it, so calling that
    // function on the next line is sound. The meant text becomes the subject because the label has
    // none to quote.
    const bool lost = blank(label->getString());
    const std::string subject = quoted(lost ? settings.textMeantFor(label) : label->getString());
    const std::u32string missing = charactersWithoutGlyph(label);
    if (!missing.empty()) {
        report->problems.push_back(
            {Rule::MissingGlyph, subject, "font " + fontName(label) + " has no glyph for " + characterList(missing)});
    }
    PixelBox all;
    for (const PixelBox& glyph : glyphs) all = all.join(glyph);
    if (all.empty()) {
        char size[32];
        std::snprintf(size, sizeof size, "%g", static_cast<double>(fontSize(label)));
        // When glyphs are missing, that problem already explains the empty picture, so a second
        // one is not added.
        if (missing.empty()) {
            report->problems.push_back({Rule::NothingDrawn, subject,
                                        lost ? "its label holds none of it: its font could not be opened"
                                             : "no glyph is drawn in font " + fontName(label) + " at size " + size});
        }
        return;
    }
    // Kept for the picture of a failing screen, which frames the faulty texts.
    TextMeasure measure;
    measure.label = label;
    measure.subject = subject;
    measure.pixels = Rect(static_cast<float>(all.x0), static_cast<float>(all.y0), static_cast<float>(all.width()),
                          static_cast<float>(all.height()));
    report->texts.push_back(measure);
    checkInsideWindow(subject, glyphs, map.frame(), report);

    Rect button;
    // The caller's own rule for buttons goes first, and the nearest button widget above the label
    // is the fallback.
    const bool found = (settings.findButton && settings.findButton(label, &button)) || findWidgetButton(label, &button);
    if (!found) return;
    const PixelBox picture = map.cover(worldCorners(engine::Mat4::IDENTITY, button));
    // Only a text whose middle lies on the button counts as standing on it. A caption hung beside
    // or below its button is a child of it too and may lie outside.
    const int middleX = (all.x0 + all.x1) / 2;
    const int middleY = (all.y0 + all.y1) / 2;
    if (middleX < picture.x0 || middleX >= picture.x1 || middleY < picture.y0 || middleY >= picture.y1) return;
    std::string past;
    const auto side = [&past](int pixels, const char* edge) {
        // Negative distances mean the text ends inside the button. A text from 90 to 215 on a
        // button from 100 to 200 is 10 pixels past the left edge and 15 past the right, and both
        // are listed.
        if (pixels > kReach) past += (past.empty() ? "" : ", ") + std::to_string(pixels) + " pixels past its " + edge;
    };
    side(picture.x0 - all.x0, "left edge");
    side(all.x1 - picture.x1, "right edge");
    side(all.y1 - picture.y1, "top edge");
    side(picture.y0 - all.y0, "bottom edge");
    if (!past.empty()) {
        report->problems.push_back({Rule::PastButton, subject,
                                    past + " (button " + std::to_string(picture.width()) + " pixels wide, text " +
                                        std::to_string(all.width()) + "; font " + fontName(label) + ")"});
    }
}

bool overlaps(const PixelBox& a, const PixelBox& b) {
    const PixelBox m = a.meet(b);
    // One shared row or column of pixels is put down to rounding and anti-aliasing; two in both
    // directions make an overlap.
    return m.width() >= 2 && m.height() >= 2;
}

// A node counts as inside itself. Callers that look for true nesting have to rule out the same
// node first.
bool inside(Node* node, Node* ancestor) {
    for (Node* n = node; n; n = n->getParent()) {
        if (n == ancestor) return true;
    }
    return false;
}

void markBox(Frame* frame, const PixelBox& box) {
    // at() does not check its range, so the outline is drawn around the part of the box that lies
    // in the frame. A box cut by the window's edge gets its line along that edge.
    const PixelBox clipped = box.meet(frame->box);
    if (clipped.empty()) return;
    auto paint = [frame](int x, int y) {
        uint8_t* p = frame->at(x, y);
        p[0] = 255;
        p[1] = 0;
        p[2] = 255;
        p[3] = 255;
    };
    for (int x = clipped.x0; x < clipped.x1; ++x) {
        paint(x, clipped.y0);
        paint(x, clipped.y1 - 1);
    }
    for (int y = clipped.y0; y < clipped.y1; ++y) {
        paint(clipped.x0, y);
        paint(clipped.x1 - 1, y);
    }
}

} // namespace

const char* ruleName(Rule rule) {
    switch (rule) {
    case Rule::OutsideWindow: return "outside the window";
    case Rule::Covered: return "covered";
    case Rule::Overlap: return "overlaps another text";
    case Rule::Contrast: return "low contrast";
    case Rule::SmallTarget: return "touch target too small";
    case Rule::TargetOutsideWindow: return "touch target outside the window";
    case Rule::CoveredTarget: return "touch target covered";
    case Rule::TargetUnderTarget: return "touch target under another";
    case Rule::SmallText: return "text too small";
    case Rule::PieceOutsideWindow: return "piece outside the window";
    case Rule::PieceCut: return "piece cut by the window's edge";
    case Rule::PieceCovered: return "piece covered";
    case Rule::MissingGlyph: return "character without a glyph";
    case Rule::PastButton: return "past its button's edge";
    case Rule::NothingDrawn: return "shows nothing";
    }
    return "?";
}

// These are the rules that checkTextAlone() can raise, itself or through checkInsideWindow(). A
// rule added there belongs in this list too.
bool measuredWithoutFrames(Rule rule) {
    return rule == Rule::MissingGlyph || rule == Rule::PastButton || rule == Rule::NothingDrawn ||
           rule == Rule::OutsideWindow;
}

bool findWidgetButton(Label* label, Rect* box) {
    // Starts at the parent, so the label itself is not considered, and takes the nearest button.
    // With a null label or no button above it, the box is left as it was.
    for (Node* node = label ? label->getParent() : nullptr; node; node = node->getParent()) {
        if (auto* button = dynamic_cast<engine::ui::Button*>(node)) {
            *box = worldBox(button, Rect(Vec2::ZERO, button->getContentSize()));
            return true;
        }
    }
    return false;
}

namespace {

// A path without a slash is returned whole.
std::string fileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string fontName(Label* label) {
    switch (label->getLabelType()) {
    case engine::LabelType::TRUE_TYPE: {
        const std::string named = fileName(label->getFontFilePath());
        engine::FontAtlas* atlas = label->getFontAtlas();
        auto* face = atlas ? dynamic_cast<engine::FontFreeType*>(atlas->getFont()) : nullptr;
        // The face in the atlas can differ from the file the label names. When it does, both are
        // given, since the drawn one decides which glyphs exist.
        const std::string drawn = face ? fileName(face->getFontName()) : named;
        return "\"" + named + "\"" + (drawn == named ? "" : " drawn with \"" + drawn + "\"");
    }
    case engine::LabelType::SYSTEM_FONT:
        return "system font \"" + label->getSystemFontName() + "\" (" +
               fileName(engine::TextRendererLinux::fontFileForName(label->getSystemFontName())) + ")";
    case engine::LabelType::BITMAP_FONT: return "bitmap font \"" + label->getBMFontFilePath() + "\"";
    default: return "character map";
    }
}

// Subjects must match exactly, so a text is asked for in its quoted and shortened form.
bool Report::has(Rule rule, const std::string& subject) const {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const Problem& p) { return p.rule == rule && p.subject == subject; });
}

std::string Report::describe() const {
    std::ostringstream text;
    for (const Problem& p : problems) text << ruleName(p.rule) << ": " << p.subject << " (" << p.detail << ")\n";
    return text.str();
}

namespace {

// The first text shown in the node's subtree, children before protected ones.
std::string firstText(Node* node, int depth = 0) {
    // The depth limit bounds the search in deep trees; nodes more than eight levels down are not
    // looked at.
    if (!node || !node->isVisible() || depth > 8) return "";
    if (auto* label = dynamic_cast<Label*>(node)) {
        if (!blank(label->getString())) return label->getString();
    }
    for (Node* child : node->getChildren()) {
        const std::string text = firstText(child, depth + 1);
        if (!text.empty()) return text;
    }
    if (auto* shielded = dynamic_cast<engine::ProtectedNode*>(node)) {
        for (Node* child : shielded->getProtectedChildren()) {
            const std::string text = firstText(child, depth + 1);
            if (!text.empty()) return text;
        }
    }
    return "";
}

} // namespace

// Prefers the name given to the node, then its class with the first text in it, then its class
// with its tag, so that a report points at something recognisable on the screen.
std::string nodeName(Node* node) {
    if (!node) return "?";
    if (!node->getName().empty()) return node->getName();
    int status = 0;
    // The demangler allocates the string, so it is freed below once copied; freeing null after a
    // failure does nothing. The raw type name is used in that case.
    char* demangled = abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status);
    std::string kind = status == 0 && demangled ? demangled : typeid(*node).name();
    std::free(demangled);
    // Drops the namespaces: "engine::ui::Button" becomes "Button".
    const size_t colon = kind.rfind("::");
    if (colon != std::string::npos) kind = kind.substr(colon + 2);
    const std::string text = firstText(node);
    if (!text.empty()) return kind + " " + quoted(text);
    return kind + " tag " + std::to_string(node->getTag());
}

// World boxes of the node and of what is shown beneath it, one by one and in drawing order. A
// hidden or fully transparent node and a particle system drop out together with their subtrees.
std::vector<Rect> drawnParts(Node* node) {
    std::vector<Rect> parts;
    std::function<void(Node*)> add = [&](Node* each) {
        if (!each->isVisible() || each->getDisplayedOpacity() == 0 || dynamic_cast<engine::ParticleSystem*>(each)) {
            return;
        }
        const Rect own = each->getBoundingBox();
        // A node without a size adds no box, but its children are still visited, since a bare
        // container can hold pictures.
        if (own.size.width > 0 && own.size.height > 0) {
            Node* parent = each->getParent();
            // A bounding box is given in the parent's space, so it is the parent's transform that
            // takes it to the world.
            parts.push_back(parent ? worldBox(parent, own) : own);
        }
        for (Node* child : inDrawOrder(each)) add(child);
    };
    if (node) add(node);
    return parts;
}

Rect drawnBox(Node* node) {
    Rect box;
    bool any = false;
    for (const Rect& part : drawnParts(node)) {
        // The first part is taken as it is; joining it to the default rectangle would stretch the
        // box to the origin. A node that draws nothing gives that default.
        if (!any) {
            box = part;
            any = true;
            continue;
        }
        const float left = std::min(box.getMinX(), part.getMinX());
        const float bottom = std::min(box.getMinY(), part.getMinY());
        box = Rect(left, bottom, std::max(box.getMaxX(), part.getMaxX()) - left,
                   std::max(box.getMaxY(), part.getMaxY()) - bottom);
    }
    return box;
}

namespace {

// Visibility is a flag on each node, so a node may be marked visible and still not show because
// one above it is hidden.
bool shownWithAncestors(Node* node) {
    for (Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

// The pieces' rules: boxes, the window and what covers them in the order
// the scene draws.
void measurePieces(engine::Scene* scene, const Settings& settings, const PixelMap& map, Report* report) {
    if (settings.pieces.empty()) return;
    // Every shown node's place in the drawing, and the covers with theirs.
    std::unordered_map<Node*, int> drawn;
    std::vector<std::pair<Node*, int>> covers;
    int order = 0;
    std::function<void(Node*)> walkDrawing = [&](Node* node) {
        if (!node->isVisible() || dynamic_cast<engine::Camera*>(node)) return;
        // Numbers rise in drawing order, so a higher one is drawn later and lies on top. Only
        // nodes under the scene get a number.
        drawn[node] = order++;
        if (settings.coversPieces && node != scene && settings.coversPieces(node)) covers.push_back({node, drawn[node]});
        for (Node* child : inDrawOrder(node)) walkDrawing(child);
    };
    walkDrawing(scene);

    const auto pixelBox = [&map](const Rect& world) {
        // A box without any size stands for nothing drawn and must not count when the parts are
        // joined.
        if (world.size.width <= 0 && world.size.height <= 0) return PixelBox();
        return map.cover(worldCorners(engine::Mat4::IDENTITY, world));
    };
    const auto toRect = [](const PixelBox& b) {
        return Rect(static_cast<float>(b.x0), static_cast<float>(b.y0), static_cast<float>(b.width()),
                    static_cast<float>(b.height()));
    };
    const auto within = [](Node* node, const std::vector<Node*>& roots) {
        return std::any_of(roots.begin(), roots.end(), [node](Node* root) { return inside(node, root); });
    };
    const PixelBox window = map.frame();
    for (const Piece& piece : settings.pieces) {
        PixelBox box;
        std::vector<PixelBox> parts;
        int first = -1;
        for (Node* node : piece.nodes) {
            // Nodes that are hidden or not in this scene add nothing, and a piece left with no box
            // is passed over without a problem.
            if (!node || !shownWithAncestors(node) || drawn.find(node) == drawn.end()) continue;
            for (const Rect& part : drawnParts(node)) {
                parts.push_back(pixelBox(part));
                box = box.join(parts.back());
            }
            // The earliest drawn node of the piece decides what can cover it: anything drawn after
            // that one may lie over some part.
            first = first < 0 ? drawn[node] : std::min(first, drawn[node]);
        }
        if (box.empty()) continue;
        PieceMeasure measure;
        measure.piece = piece;
        measure.pixels = toRect(box);
        const PixelBox seen = box.meet(window);
        // A sliver no wider than the rounding slack does not count as showing.
        measure.shows = seen.width() > kReach && seen.height() > kReach;
        const bool whole = box.x0 >= -kReach && box.y0 >= -kReach && box.x1 <= window.x1 + kReach &&
                           box.y1 <= window.y1 + kReach;
        const std::string extent = "its box reaches pixels (" + std::to_string(box.x0) + "," + std::to_string(box.y0) +
                                   ")-(" + std::to_string(box.x1) + "," + std::to_string(box.y1) + ") of a " +
                                   std::to_string(window.x1) + "x" + std::to_string(window.y1) + " window";
        // A needed piece must lie wholly in the window. Any other may be entirely outside, as when
        // it is scrolled away, but not cut by the edge while it still shows.
        if (!whole && piece.needed) {
            report->problems.push_back({Rule::PieceOutsideWindow, piece.name, extent});
        } else if (!whole && measure.shows) {
            report->problems.push_back({Rule::PieceCut, piece.name, extent});
        }
        if (measure.shows) {
            for (const auto& [cover, coverOrder] : covers) {
                // Skips covers drawn before the piece and those that are part of it; the next test
                // skips covers that contain it.
                if (coverOrder <= first || within(cover, piece.nodes)) continue;
                if (std::any_of(piece.nodes.begin(), piece.nodes.end(),
                                [cover = cover](Node* node) { return node && inside(node, cover); })) {
                    continue;
                }
                // Part by part: the box of a turned or spread piece holds
                // more than it draws.
                const PixelBox over = pixelBox(drawnBox(cover));
                double sharedArea = 0, partsArea = 0;
                bool hit = false;
                for (const PixelBox& part : parts) {
                    const PixelBox inWindow = part.meet(window);
                    const PixelBox shared = inWindow.meet(over);
                    partsArea += static_cast<double>(inWindow.width()) * inWindow.height();
                    // The share is taken over the parts' visible areas. Two parts of 100 by 50
                    // with half of one under the cover give 2500 of 10000, 25 %. Strips no wider
                    // than the slack are left out of the covered sum.
                    if (shared.width() <= kReach || shared.height() <= kReach) continue;
                    hit = true;
                    sharedArea += static_cast<double>(shared.width()) * shared.height();
                }
                if (!hit) continue;
                const double share = partsArea > 0 ? std::min(1.0, sharedArea / partsArea) : 1.0;
                report->problems.push_back({Rule::PieceCovered, piece.name, percent(share) + " of it under " + nodeName(cover)});
            }
        }
        report->pieces.push_back(measure);
    }
}

} // namespace

bool findWidgetTarget(Node* node, std::vector<Target>* targets) {
    auto* widget = dynamic_cast<engine::ui::Widget*>(node);
    // Layouts are left to the caller's own finder, because a panel that takes touches is mostly a
    // container and not something to aim at.
    if (!widget || dynamic_cast<engine::ui::Layout*>(node)) return false;
    // False means no target was added. walk() ignores the result, but a caller's finder can use it
    // to tell whether the widget rule applied.
    if (!widget->isTouchEnabled() || !widget->isEnabled()) return false;
    targets->push_back({nodeName(node), node, worldBox(node, widget->getTouchArea())});
    return true;
}

// The order of the steps matters: particles are hidden first, the nodes are found, the frames are
// drawn, and only then are texts and targets judged. The runs for texts only and for pieces only
// return early, before any frame is read back.
Report inspect(engine::Director* director, const Settings& settings) {
    Report report;
    engine::Scene* scene = director->getRunningScene();
    auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
    if (!scene || !view || !view->getPlatformView()) {
        report.problems.push_back({Rule::Covered, "(screen)", "no running scene or off-screen view to draw"});
        return report;
    }
    // Particles (sparkles, bursts, puffs) pass over what they cover: they
    // are left out of every frame, so that where they happen to be at this
    // instant decides nothing.
    std::vector<Node*> particles;
    std::function<void(Node*)> findParticles = [&](Node* node) {
        if (!node->isVisible()) return;
        if (dynamic_cast<engine::ParticleSystem*>(node)) {
            // A particle system is hidden with all below it, so the search does not go further
            // down. Only visible ones are noted, which is why showing every noted one again is
            // right.
            node->Node::setVisible(false);
            particles.push_back(node);
            return;
        }
        for (Node* child : inDrawOrder(node)) findParticles(child);
    };
    findParticles(scene);
    // Shows the particles again on each way out of the function, the early returns included. It
    // refers to the list above, which is declared earlier and so outlives it.
    struct Restore {
        std::vector<Node*>& nodes;
        ~Restore() {
            for (Node* node : nodes) node->Node::setVisible(true);
        }
    } restore{particles};

    Found found;
    found.windowArea = director->getVisibleSize().width * director->getVisibleSize().height;
    // The views over the scene take the place of their widgets when those
    // draw: one frame puts them where they show before they are measured.
    Node* views = engine::ui::NativeViewHost::getInstance()->getTree();
    if (views && views->getChildrenCount() > 0) drawFrame(director, PixelBox());
    walk(scene, false, false, Rect::ZERO, settings, &found);
    // Walked after the scene because these views are drawn over it: their entries come later in
    // the lists, and a modal view among them clears what the scene had given.
    if (views) walk(views, false, false, Rect::ZERO, settings, &found);

    PixelMap map;
    map.scaleX = view->getScaleX();
    map.scaleY = view->getScaleY();
    map.origin = view->getViewPortRect().origin;
    map.width = view->getPlatformView()->getWidth();
    map.height = view->getPlatformView()->getHeight();
    if (settings.textsOnly) {
        for (const ShownText& t : found.texts) checkTextAlone(t, glyphBoxes(t.label, map), map, settings, &report);
        return report;
    }
    const PixelBox window = map.frame();
    // Pixels per design unit over pixels per point: a scale of 1.5 on a screen with 3 pixels a
    // point makes one unit half a point.
    const float pointsPerUnit = map.scaleY / settings.pixelsPerPoint;
    if (!settings.pieces.empty()) {
        // Drawn once first: a widget places its pictures when it is drawn,
        // and frames that ran undrawn left that waiting.
        drawFrame(director, PixelBox());
        measurePieces(scene, settings, map, &report);
    }
    if (settings.piecesOnly) return report;

    // Where the texts' glyphs and the targets lie: the part of the window
    // that is read back.
    std::vector<std::vector<PixelBox>> glyphs;
    PixelBox textArea;
    for (const ShownText& t : found.texts) {
        // One entry for each text, in the order of found.texts; the measuring loop below reads
        // both by the same index. targetBoxes goes with found.targets in the same way.
        glyphs.push_back(glyphBoxes(t.label, map));
        for (const PixelBox& g : glyphs.back()) textArea = textArea.join(g.meet(window));
    }
    std::vector<PixelBox> targetBoxes;
    PixelBox targetArea;
    for (const Target& target : found.targets) {
        targetBoxes.push_back(map.cover(worldCorners(engine::Mat4::IDENTITY, target.box)).meet(window));
        targetArea = targetArea.join(targetBoxes.back());
    }
    // Two pixels more on each side take in anti-aliased edges, without going past the window,
    // where there is nothing to read.
    const auto padded = [&window](const PixelBox& b) {
        return b.empty() ? b : PixelBox{b.x0 - 2, b.y0 - 2, b.x1 + 2, b.y1 + 2}.meet(window);
    };
    textArea = padded(textArea);
    targetArea = padded(targetArea);
    // The whole frame has to cover both areas, because texts and targets are each compared with
    // it.
    const PixelBox readArea = textArea.join(targetArea);

    // The frames.
    const Frame whole = drawFrame(director, readArea);
    std::vector<Node*> texts;
    for (const ShownText& t : found.texts) {
        bool nested = false;
        // A label inside another listed label is drawn along with it. Drawing it again by itself
        // would blend it twice and falsify its opacity.
        for (const ShownText& other : found.texts) nested = nested || (other.label != t.label && inside(t.label, other.label));
        if (!nested) texts.push_back(t.label);
    }
    for (Node* label : texts) label->Node::setVisible(false);
    const Frame behind = drawFrame(director, textArea);
    // walk() collects visible labels only, so showing them all again restores the scene as it was.
    for (Node* label : texts) label->Node::setVisible(true);
    const std::pair<Frame, Frame> textsAlone = drawAlone(director, texts, map.toWorld(textArea), textArea);
    std::vector<Node*> targetNodes;
    for (const Target& t : found.targets) {
        if (!t.node) continue;
        bool nested = false;
        for (const Target& other : found.targets) {
            // As with the texts, a target inside another is drawn by the outer one, and the same
            // node listed for several targets is drawn once.
            nested = nested || (other.node && other.node != t.node && inside(t.node, other.node));
        }
        if (!nested && std::find(targetNodes.begin(), targetNodes.end(), t.node) == targetNodes.end()) {
            targetNodes.push_back(t.node);
        }
    }
    std::pair<Frame, Frame> targetsAlone;
    if (!targetNodes.empty()) targetsAlone = drawAlone(director, targetNodes, map.toWorld(targetArea), targetArea);
    // With nothing on the screen to measure, empty frames are no failure. Missing target frames do
    // not stop the run either; the coverage test below is then skipped.
    if (!readArea.empty() && (!whole.read() || (!textArea.empty() && (!behind.read() || !textsAlone.first.read() ||
                                                                     !textsAlone.second.read())))) {
        report.problems.push_back({Rule::Covered, "(screen)", "the frames could not be read back"});
        return report;
    }

    // Texts.
    std::vector<TextPixels> measured;
    for (size_t i = 0; i < found.texts.size(); ++i) {
        TextPixels m = measureText(found.texts[i], glyphs[i], map, pointsPerUnit, whole, behind, textsAlone.first,
                                   textsAlone.second, &report);
        if (m.shown) {
            checkTextSize(m.measure, &report);
            report.texts.push_back(m.measure);
            measured.push_back(std::move(m));
        }
    }
    for (size_t i = 0; i < measured.size(); ++i) {
        for (size_t j = i + 1; j < measured.size(); ++j) {
            bool hit = false;
            for (const PixelBox& a : measured[i].ink) {
                // Ink boxes are compared, not laid-out ones, so the empty margins around glyphs do
                // not count as touching. Each pair is reported under both texts, so that a lookup
                // by either subject finds it.
                for (const PixelBox& b : measured[j].ink) hit = hit || overlaps(a, b);
            }
            if (!hit) continue;
            report.problems.push_back({Rule::Overlap, measured[i].measure.subject, "with " + measured[j].measure.subject});
            report.problems.push_back({Rule::Overlap, measured[j].measure.subject, "with " + measured[i].measure.subject});
        }
    }

    // Touch targets, in the order they are drawn: a later one that is not
    // part of an earlier one takes the touches where it lies over it.
    for (size_t i = 0; i < found.targets.size(); ++i) {
        const Target& target = found.targets[i];
        const PixelBox& box = targetBoxes[i];
        TargetMeasure m;
        m.target = target;
        m.pixels = Rect(static_cast<float>(box.x0), static_cast<float>(box.y0), static_cast<float>(box.width()),
                        static_cast<float>(box.height()));
        // The shorter side decides: 88 by 132 pixels at 2 pixels a point is 44 points. The box is
        // already cut to the window, so a target half off the screen is judged by the half that
        // can be touched.
        m.points = box.empty() ? 0.0f : static_cast<float>(std::min(box.width(), box.height())) / settings.pixelsPerPoint;
        // Where the whole touch area lies, the window's edges aside.
        const PixelBox area = map.cover(worldCorners(engine::Mat4::IDENTITY, target.box));
            if (!area.empty() && (area.x0 < -kReach || area.y0 < -kReach || area.x1 > window.x1 + kReach ||
                              area.y1 > window.y1 + kReach)) {
            report.problems.push_back({Rule::TargetOutsideWindow, target.name,
                                       "its touch area reaches pixels (" + std::to_string(area.x0) + "," +
                                           std::to_string(area.y0) + ")-(" + std::to_string(area.x1) + "," +
                                           std::to_string(area.y1) + ") of a " + std::to_string(window.x1) + "x" +
                                           std::to_string(window.y1) + " window"});
        }
        // Half a point of slack allows for edges rounded to whole pixels.
        if (m.points + 0.5f < kMinimumTargetPoints) {
            char detail[64];
            std::snprintf(detail, sizeof detail, "%.0f x %.0f points", box.width() / settings.pixelsPerPoint,
                          box.height() / settings.pixelsPerPoint);
            report.problems.push_back({Rule::SmallTarget, target.name, detail});
        }
        if (target.node && targetsAlone.first.read() && !box.empty()) {
            size_t opaque = 0, shown = 0;
            for (int y = box.y0; y < box.y1; ++y) {
                for (int x = box.x0; x < box.x1; ++x) {
                    const Paint paint = paintAt(targetsAlone.first, targetsAlone.second, x, y);
                    // Only nearly solid pixels are compared: their colour does not depend on what
                    // lies behind, so the drawing on black can stand for how they should look on
                    // the screen.
                    if (paint.alpha < 0.97f) continue;
                    ++opaque;
                    shown += near(whole.at(x, y), targetsAlone.first.at(x, y), kShownTolerance);
                }
            }
            // Something worth seeing: a twentieth of its area drawn opaquely.
            if (opaque > 0 && opaque * 20 >= static_cast<size_t>(box.width()) * static_cast<size_t>(box.height())) {
                m.visibleShare = static_cast<double>(shown) / static_cast<double>(opaque);
                if (m.visibleShare < 0.9) {
                    report.problems.push_back({Rule::CoveredTarget, target.name, percent(m.visibleShare) + " of it shown"});
                }
            }
        }
        // An empty box is left out, as its area would be the divisor. A box of 100 by 50 with 40
        // by 50 of it under a later target has a share of 0.4, over the limit of a quarter.
        for (size_t j = i + 1; j < found.targets.size() && !box.empty(); ++j) {
            const Target& later = found.targets[j];
            // Touches on a target nested in another belong together, so neither counts as hiding
            // the other. Targets without a node cannot be placed in the tree and are always
            // compared.
            if (target.node && later.node && (inside(later.node, target.node) || inside(target.node, later.node))) continue;
            const PixelBox shared = box.meet(targetBoxes[j]);
            const double share = shared.empty() ? 0.0
                                                : static_cast<double>(shared.width()) * shared.height() /
                                                      (static_cast<double>(box.width()) * box.height());
            if (share > 0.25) {
                report.problems.push_back(
                    {Rule::TargetUnderTarget, target.name, percent(share) + " of it under " + later.name});
            }
        }
        report.targets.push_back(m);
    }

    // For whoever looks into what the check saw: every frame it read.
    if (!settings.framesFolder.empty()) {
        const std::pair<const char*, const Frame*> frames[] = {
            {"whole", &whole},
            {"behind", &behind},
            {"texts-on-black", &textsAlone.first},
            {"texts-on-white", &textsAlone.second},
            {"targets-on-black", &targetsAlone.first},
            {"targets-on-white", &targetsAlone.second}};
        for (const auto& [name, f] : frames) {
            // Frames that were not needed or not read have an empty box and are passed over. The
            // size comes from the box because the buffer behind it may be longer.
            if (f->read()) {
                testsupport::saveReviewPicture(settings.framesFolder, name, f->rgba.data(), f->box.width(),
                                               f->box.height());
            }
        }
    }
    return report;
}

// Draws the whole window afresh and frames each measured text, target and piece whose subject has
// a problem. The boxes come from the report, so the scene must not have moved since inspect().
// Problems without a measured entry, such as a text that drew nothing, get no frame.
void keepPicture(engine::Director* director, const Report& report, const std::string& sheet,
                 const std::string& name) {
    auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
    if (!view || !view->getPlatformView()) return;
    const PixelBox window{0, 0, view->getPlatformView()->getWidth(), view->getPlatformView()->getHeight()};
    Frame picture = drawFrame(director, window);
    if (!picture.read()) return;
    const auto boxOf = [](const Rect& r) {
        return PixelBox{static_cast<int>(r.getMinX()), static_cast<int>(r.getMinY()), static_cast<int>(r.getMaxX()),
                        static_cast<int>(r.getMaxY())};
    };
    // Matched by subject alone, so two texts that read the same are both framed even if only one
    // of them is at fault.
    const auto faulty = [&report](const std::string& subject) {
        return std::any_of(report.problems.begin(), report.problems.end(),
                           [&](const Problem& p) { return p.subject == subject; });
    };
    for (const TextMeasure& t : report.texts) {
        if (faulty(t.subject)) markBox(&picture, boxOf(t.pixels));
    }
    for (const TargetMeasure& t : report.targets) {
        if (faulty(t.target.name)) markBox(&picture, boxOf(t.pixels));
    }
    for (const PieceMeasure& p : report.pieces) {
        if (faulty(p.piece.name)) markBox(&picture, boxOf(p.pixels));
    }
    testsupport::saveReviewPicture(sheet, name, picture.rgba.data(), window.width(), window.height());
}

} // namespace legibility
