/*
 * Connects the engine's view interface to one platform view, a window or a headless surface. The
 * init methods turn the GL context attributes into formats kept in file-level statics, ask
 * EngEGLView for a view in those formats and hand it to adopt, which takes ownership and sets the
 * sizes. Calls are forwarded while _eaglview is non-null; end or the destructor deletes it. The
 * statics are shared by every view in the process and have no lock.
 */
#include "engine/shell/linux/GLViewImpl.h"

#include "engine/events/IMEDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngDirectorCaller.h"
#include "engine/shell/linux/EngEGLView.h"

#include <new>

namespace engine {

namespace {

unsigned s_pixelFormat = EngES2Renderer::kRGB565;
unsigned s_depthFormat = EngES2Renderer::kDepth16;
int s_multisamplingCount = 0;

// Needs convertAttrs to have run: the two formats come from the statics it fills, while the bit
// counts are read afresh from the attributes. They can differ: 8-8-8-0 colour in a fresh process
// gives kRGB565 beside bit counts of 8, 8, 8 and 0.
EngEGLView::Format currentFormat() {
    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    EngEGLView::Format format;
    format.pixelFormat = s_pixelFormat;
    format.depthFormat = s_depthFormat;
    format.redBits = attrs.redBits;
    format.greenBits = attrs.greenBits;
    format.blueBits = attrs.blueBits;
    format.alphaBits = attrs.alphaBits;
    format.depthBits = attrs.depthBits;
    format.stencilBits = attrs.stencilBits;
    return format;
}

Rect profileRect() {
    const DeviceProfile& profile = DeviceProfile::current();
    return Rect(0.0f, 0.0f, static_cast<float>(profile.pixelWidth), static_cast<float>(profile.pixelHeight));
}

} // namespace

// Colour and depth are matched separately, so one can change while the other stays: 8-8-8-8 with
// depth 16 and stencil 0 selects kRGBA8 and leaves s_depthFormat alone.
void GLViewImpl::convertAttrs() {
    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8) {
        s_pixelFormat = EngES2Renderer::kRGBA8;
    } else if (attrs.redBits == 5 && attrs.greenBits == 6 && attrs.blueBits == 5 && attrs.alphaBits == 0) {
        s_pixelFormat = EngES2Renderer::kRGB565;
    }
    if (attrs.depthBits == 24 && attrs.stencilBits == 8) {
        s_depthFormat = EngES2Renderer::kDepth24Stencil8;
    } else if (attrs.depthBits == 0 && attrs.stencilBits == 0) {
        s_depthFormat = EngES2Renderer::kDepthNone;
    }
    s_multisamplingCount = attrs.multisamplingCount;
}

unsigned GLViewImpl::getPixelFormat() {
    return s_pixelFormat;
}

unsigned GLViewImpl::getDepthFormat() {
    return s_depthFormat;
}

int GLViewImpl::getMultisamplingCount() {
    return s_multisamplingCount;
}

// The pointer must really be an EngEGLView, as the cast from void* checks nothing. The context
// attributes are not converted here, because the platform view already exists.
GLViewImpl* GLViewImpl::createWithEAGLView(void* eaglview) {
    if (!eaglview) {
        return nullptr;
    }
    auto* view = new (std::nothrow) GLViewImpl();
    if (!view) {
        return nullptr;
    }
    view->adopt(static_cast<EngEGLView*>(eaglview));
    view->autorelease();
    return view;
}

GLViewImpl* GLViewImpl::create(const std::string& viewName) {
    auto* view = new (std::nothrow) GLViewImpl();
    if (!view) {
        return nullptr;
    }
    if (!view->initWithFullScreen(viewName)) {
        // The object is deleted directly because autorelease is only called after a successful
        // init.
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

GLViewImpl* GLViewImpl::createHeadless(const std::string& viewName, std::string* error) {
    auto* view = new (std::nothrow) GLViewImpl();
    if (!view) {
        return nullptr;
    }
    if (!view->initHeadless(viewName, profileRect(), error)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool GLViewImpl::initWithFullScreen(const std::string& viewName) {
    return initWithRect(viewName, profileRect(), 1.0f);
}

// Only the rectangle's size counts, and the casts drop fractions: 640.9 becomes 640 pixels.
// convertAttrs has to come before currentFormat, and nothing is adopted on failure.
bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor) {
    (void)frameZoomFactor;
    convertAttrs();
    std::string error;
    EngEGLView* platformView = EngEGLView::createWindow(
        viewName.empty() ? std::string("engine") : viewName, static_cast<int>(rect.size.width),
        static_cast<int>(rect.size.height), DeviceProfile::current().contentScale, currentFormat(), &error);
    if (!platformView) {
        log("%s", error.c_str());
        return false;
    }
    adopt(platformView);
    return true;
}

bool GLViewImpl::initHeadless(const std::string& viewName, const Rect& rect, std::string* error) {
    (void)viewName;
    convertAttrs();
    std::string why;
    EngEGLView* platformView =
        EngEGLView::createHeadless(static_cast<int>(rect.size.width), static_cast<int>(rect.size.height),
                                   DeviceProfile::current().contentScale, currentFormat(), &why);
    if (!platformView) {
        log("%s", why.c_str());
        if (error) *error = why;
        return false;
    }
    adopt(platformView);
    return true;
}

// Expects no platform view to be held yet, since the pointer is simply overwritten. The sizes are
// read back from the view rather than taken from the request, so both resolutions match what was
// created.
void GLViewImpl::adopt(EngEGLView* view) {
    _eaglview = view;
    _eaglview->input().setTarget(this);
    const Size size(static_cast<float>(view->getWidth()), static_cast<float>(view->getHeight()));
    _screenSize = size;
    _designResolutionSize = size;
}

GLViewImpl::~GLViewImpl() {
    delete _eaglview;
    _eaglview = nullptr;
}

// The director goes first, while the platform view still exists. Clearing the pointer keeps the
// destructor from deleting the view twice and turns later swapBuffers and pollEvents calls into
// no-ops. release comes last because it may destroy this object.
void GLViewImpl::end() {
    EngDirectorCaller::destroy();
    // The window goes at once; the view object follows its last reference.
    delete _eaglview;
    _eaglview = nullptr;
    release();
}

bool GLViewImpl::isOpenGLReady() {
    return _eaglview != nullptr;
}

void GLViewImpl::swapBuffers() {
    if (_eaglview) {
        _eaglview->swapBuffers();
    }
}

// The flag makes repeated calls silent: opening twice in a row sends one pair of show
// notifications. It changes only after both dispatch calls have returned.
void GLViewImpl::setIMEKeyboardState(bool open) {
    IMEKeyboardNotificationInfo info{Rect::ZERO, Rect::ZERO, 0.0f};
    IMEDispatcher* dispatcher = IMEDispatcher::getInstance();
    if (open && !_isKeyboardShown) {
        dispatcher->dispatchKeyboardWillShow(info);
        dispatcher->dispatchKeyboardDidShow(info);
        _isKeyboardShown = true;
    } else if (!open && _isKeyboardShown) {
        dispatcher->dispatchKeyboardWillHide(info);
        dispatcher->dispatchKeyboardDidHide(info);
        _isKeyboardShown = false;
    }
}

bool GLViewImpl::windowShouldClose() {
    return _eaglview && _eaglview->windowShouldClose();
}

void GLViewImpl::pollEvents() {
    if (_eaglview) {
        _eaglview->pollEvents();
    }
}

bool GLViewImpl::setContentScaleFactor(float scaleFactor) {
    // The frame keeps its pixel size: there is nothing to lay out again.
    _scaleX = _scaleY = scaleFactor;
    return true;
}

// Without a platform view the scale is 1, which makes isRetinaDisplay false.
float GLViewImpl::getContentScaleFactor() const {
    return _eaglview ? _eaglview->getContentScaleFactor() : 1.0f;
}

bool GLViewImpl::isRetinaDisplay() const {
    return getContentScaleFactor() == 2.0f;
}

void* GLViewImpl::getEAGLView() const {
    return _eaglview;
}

} // namespace engine
