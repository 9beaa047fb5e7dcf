#include "video_surface.h"

#include "mpv_player.h"
#include "player_engine.h"
#include "video_controller.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace {
void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

void onMpvUpdate(void *ctx)
{
    // Any mpv thread: only post a repaint request.
    auto *sink = static_cast<VideoUpdateSink *>(ctx);
    std::lock_guard lock(sink->mutex);
    if (sink->target)
        QMetaObject::invokeMethod(sink->target, "update", Qt::QueuedConnection);
}

// Posts a notice to the surface on the GUI thread, if the surface still exists.
template<typename Fn>
void postToSurface(const std::shared_ptr<VideoUpdateSink> &sink, Fn fn)
{
    if (!sink)
        return;
    std::lock_guard lock(sink->mutex);
    if (auto *surface = static_cast<VideoSurface *>(sink->target))
        QMetaObject::invokeMethod(surface, [surface, fn] { fn(surface); }, Qt::QueuedConnection);
}

// Lives on the render thread. It holds a reference to the core for as long as its render context exists,
// so the core can only be destroyed after the context is freed. It talks to the GUI thread only through
// queued notices to the surface.
class VideoRenderer : public QQuickFramebufferObject::Renderer
{
public:
    ~VideoRenderer() override { freeContext(); }

    void synchronize(QQuickFramebufferObject *item) override
    {
        // The GUI thread is blocked here: the item and its controller may be read.
        auto *surface = static_cast<VideoSurface *>(item);
        VideoController *controller = surface->controller();
        std::shared_ptr<MpvCore> core = controller ? controller->core() : nullptr;
        if (!m_sink)
            m_sink = surface->sink();
        if (core != m_core) {
            freeContext();
            m_core = std::move(core);
            if (m_core)
                createContext();
        }
    }

    void render() override
    {
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        if (!m_context) {
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        QOpenGLFramebufferObject *fbo = framebufferObject();
        mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flipY = 0;
        // Draw at once: Qt paces the frames, and blocking here would hold up the scene graph.
        int block = 0;
        mpv_render_frame_info info{};
        const bool newFrame
            = mpv_render_context_get_info(m_context, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info}) >= 0
            && (info.flags & MPV_RENDER_FRAME_INFO_PRESENT) && !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW);
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(m_context, params);
        if (newFrame)
            postToSurface(m_sink, [](VideoSurface *s) { s->rendererFrameDrawn(); });
    }

private:
    void createContext()
    {
        mpv_opengl_init_params glInit{procAddress, nullptr};
        mpv_render_param display{MPV_RENDER_PARAM_INVALID, nullptr};
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
                display.type = MPV_RENDER_PARAM_X11_DISPLAY;
                display.data = x11->display();
            }
        }
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
                                     display,
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        const int rc = mpv_render_context_create(&m_context, m_core->handle(), params);
        if (rc < 0) {
            qCWarning(lcPlayer) << "could not create the render context:" << mpv_error_string(rc);
            m_context = nullptr;
            return;
        }
        mpv_render_context_set_update_callback(m_context, onMpvUpdate, m_sink.get());
        const MpvCore *raw = m_core.get();
        postToSurface(m_sink, [raw](VideoSurface *s) { s->rendererContextCreated(raw); });
    }

    void freeContext()
    {
        if (m_context) {
            // No update callback runs after this returns.
            mpv_render_context_free(m_context);
            m_context = nullptr;
            const MpvCore *raw = m_core.get();
            postToSurface(m_sink, [raw](VideoSurface *s) { s->rendererContextFreed(raw); });
        }
        // Now the core may go (its destruction runs on the teardown worker).
        m_core.reset();
    }

    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<VideoUpdateSink> m_sink;
    mpv_render_context *m_context = nullptr;
};
} // namespace

VideoSurface::VideoSurface(QQuickItem *parent) : QQuickFramebufferObject(parent), m_sink(std::make_shared<VideoUpdateSink>())
{
    m_sink->target = this;
    setMirrorVertically(false);
}

VideoSurface::~VideoSurface()
{
    {
        std::lock_guard lock(m_sink->mutex);
        m_sink->target = nullptr;
    }
    // The renderer frees its context soon after; from now on nothing can be drawn for this controller.
    if (m_controller)
        m_controller->viewGone();
}

void VideoSurface::rendererContextCreated(const MpvCore *core)
{
    if (m_controller)
        m_controller->renderContextCreated(core);
}

void VideoSurface::rendererContextFreed(const MpvCore *core)
{
    if (m_controller)
        m_controller->renderContextFreed(core);
}

void VideoSurface::rendererFrameDrawn()
{
    if (m_controller)
        m_controller->newFrameRendered();
}

QQuickFramebufferObject::Renderer *VideoSurface::createRenderer() const
{
    return new VideoRenderer;
}

void VideoSurface::setController(VideoController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &VideoController::coreChanged, this, &QQuickItem::update);
    update();
}
