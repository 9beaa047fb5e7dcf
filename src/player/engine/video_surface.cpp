#include "engine/video_surface.h"

#include "engine/mpv_player.h"
#include "engine/player_engine.h"
#include "engine/video_controller.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRenderNode>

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
    if (sink->target) QMetaObject::invokeMethod(sink->target, "update", Qt::QueuedConnection);
}

// Posts a notice to the surface on the GUI thread, if the surface still exists.
template<typename Fn> void postToSurface(const std::shared_ptr<VideoUpdateSink> &sink, Fn fn)
{
    if (!sink) return;
    std::lock_guard lock(sink->mutex);
    if (auto *surface = static_cast<VideoSurface *>(sink->target))
        QMetaObject::invokeMethod(
            surface, [surface, fn] { fn(surface); }, Qt::QueuedConnection);
}

// Lives on the render thread, in the scene graph. It holds a reference to the core for as long as its
// render context exists, so the core can only be destroyed after the context is freed. It talks to the
// GUI thread only through queued notices to the surface.
class VideoRenderNode : public QSGRenderNode
{
public:
    ~VideoRenderNode() override
    {
        // The scene graph's GL context is current here.
        freeContext();
        delete m_fbo;
    }

    // Runs while the GUI thread is blocked: the item and its controller may be read.
    void sync(VideoSurface *item, bool direct)
    {
        VideoController *controller = item->controller();
        std::shared_ptr<MpvCore> core = controller && !item->held() ? controller->core() : nullptr;
        if (!m_sink) m_sink = item->sink();
        if (core != m_core) {
            freeContext();
            m_core = std::move(core);
        }
        // The core takes one render context at a time: after the surface moved to another window, the
        // old window's renderer may not have let go of its context yet. Its notice brings another try.
        if (m_core && !m_context) createContext();
        QQuickWindow *w = item->window();
        const qreal dpr = w ? w->effectiveDevicePixelRatio() : 1.0;
        const QRectF scene = item->mapRectToScene(item->boundingRect());
        m_localRect = item->boundingRect();
        m_pixelRect = QRect(qRound(scene.x() * dpr), qRound(scene.y() * dpr), qRound(scene.width() * dpr),
            qRound(scene.height() * dpr));
        m_targetSize = w ? (QSizeF(w->size()) * dpr).toSize() : m_pixelRect.size();
        // The picture stays inside the item and inside every clipping item around it.
        QRectF clip = scene;
        for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
            if (p->clip()) clip &= p->mapRectToScene(p->boundingRect());
        }
        m_clipRect = QRect(qRound(clip.x() * dpr), qRound(clip.y() * dpr), qRound(clip.width() * dpr),
            qRound(clip.height() * dpr));
        m_direct = direct;
        // The item was updated: mpv has something new, or the geometry changed.
        m_needRender = true;
    }

    void render(const RenderState *state) override
    {
        QOpenGLContext *ctx = QOpenGLContext::currentContext();
        QOpenGLExtraFunctions *gl = ctx->extraFunctions();
        GLint target = 0;
        gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
        // The render target is bound, but Qt's GL backend sets its viewport per draw: the viewport here is
        // not the target's, so its size comes from the window.
        const int targetHeight = m_targetSize.height();
        if (m_pixelRect.isEmpty()) return;

        Q_UNUSED(state);
        // mpv sets its viewport, scissor and blending, but takes the rest of the state as GL's defaults.
        // Qt's GL backend leaves GL as its last pipeline set it, even one of an earlier frame: after the
        // screens' opaque items the depth test was still on, and every fragment of a picture drawn straight
        // into the window failed it (a black full screen).
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDepthMask(GL_FALSE);
        gl->glDisable(GL_STENCIL_TEST);
        gl->glDisable(GL_CULL_FACE);
        gl->glDisable(GL_BLEND);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Clipping by the items around, computed at sync time: the render state's scissor rectangle is not
        // in target pixels with Qt 6.4's GL backend.
        gl->glEnable(GL_SCISSOR_TEST);
        scissorToClip(gl, targetHeight);

        if (!m_context) {
            // Nothing to show yet: the view is black.
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }

        if (m_direct) {
            // mpv fills the whole target: only done when the surface covers the whole window.
            const bool fresh = newFrameQueued();
            draw(target, m_targetSize.width(), m_targetSize.height());
            if (fresh) pictureDrawn();
            return;
        }

        if (!m_fbo || m_fbo->size() != m_pixelRect.size()) {
            delete m_fbo;
            m_fbo = new QOpenGLFramebufferObject(m_pixelRect.size());
            m_needRender = true;
        }
        if (m_needRender) {
            m_needRender = false;
            const bool fresh = newFrameQueued();
            gl->glDisable(GL_SCISSOR_TEST);
            draw(GLint(m_fbo->handle()), m_fbo->width(), m_fbo->height());
            // mpv leaves its own scissor box behind (in the texture's pixels), which would clip the copy
            // below away.
            gl->glEnable(GL_SCISSOR_TEST);
            scissorToClip(gl, targetHeight);
            if (fresh) pictureDrawn();
        }
        // Copy into place (GL counts rows from the bottom).
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo->handle());
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
        const int y0 = targetHeight - m_pixelRect.y() - m_pixelRect.height();
        gl->glBlitFramebuffer(0, 0, m_fbo->width(), m_fbo->height(), m_pixelRect.x(), y0,
            m_pixelRect.x() + m_pixelRect.width(), y0 + m_pixelRect.height(), GL_COLOR_BUFFER_BIT,
            GL_NEAREST);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
    }

    void releaseResources() override
    {
        delete m_fbo;
        m_fbo = nullptr;
    }

    StateFlags changedStates() const override
    {
        return DepthState | StencilState | ScissorState | ColorState | BlendState | CullState | ViewportState
            | RenderTargetState;
    }

    RenderingFlags flags() const override
    {
        return m_direct ? RenderingFlags() : RenderingFlags(BoundedRectRendering);
    }

    QRectF rect() const override { return m_localRect; }

private:
    void scissorToClip(QOpenGLExtraFunctions *gl, int targetHeight) const
    {
        gl->glScissor(m_clipRect.x(), targetHeight - m_clipRect.y() - m_clipRect.height(), m_clipRect.width(),
            m_clipRect.height());
    }

    void pictureDrawn()
    {
        if (!m_sink) return;
        ++m_sink->picturesDrawn;
        postToSurface(m_sink, [](VideoSurface *s) { s->rendererFrameDrawn(); });
    }

    bool newFrameQueued()
    {
        mpv_render_frame_info info {};
        return mpv_render_context_get_info(m_context, { MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info }) >= 0
            && (info.flags & MPV_RENDER_FRAME_INFO_PRESENT) && !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW);
    }

    void draw(GLint fbo, int width, int height)
    {
        mpv_opengl_fbo target { fbo, width, height, 0 };
        int flipY = 1;
        // Draw at once: Qt paces the frames, and blocking here would hold up the scene graph.
        int block = 0;
        mpv_render_param params[]
            = { { MPV_RENDER_PARAM_OPENGL_FBO, &target }, { MPV_RENDER_PARAM_FLIP_Y, &flipY },
                  { MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block }, { MPV_RENDER_PARAM_INVALID, nullptr } };
        mpv_render_context_render(m_context, params);
    }

    void createContext()
    {
        mpv_opengl_init_params glInit { procAddress, nullptr };
        mpv_render_param display { MPV_RENDER_PARAM_INVALID, nullptr };
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
                display.type = MPV_RENDER_PARAM_X11_DISPLAY;
                display.data = x11->display();
            }
        }
        mpv_render_param params[]
            = { { MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL) },
                  { MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit }, display,
                  { MPV_RENDER_PARAM_INVALID, nullptr } };
        const int rc = mpv_render_context_create(&m_context, m_core->handle(), params);
        if (rc < 0) {
            qCDebug(lcPlayer) << "no render context yet:" << mpv_error_string(rc);
            m_context = nullptr;
            return;
        }
        mpv_render_context_set_update_callback(m_context, onMpvUpdate, m_sink.get());
        const MpvCore *raw = m_core.get();
        const bool replacement = m_core->renderContextsMade.fetch_add(1) > 0;
        postToSurface(
            m_sink, [raw, replacement](VideoSurface *s) { s->rendererContextCreated(raw, replacement); });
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
    QOpenGLFramebufferObject *m_fbo = nullptr;
    QRectF m_localRect;
    QRect m_pixelRect;
    QRect m_clipRect;
    QSize m_targetSize;
    bool m_direct = false;
    bool m_needRender = true;
};
} // namespace

VideoSurface::VideoSurface(QQuickItem *parent)
    : QQuickItem(parent)
    , m_sink(std::make_shared<VideoUpdateSink>())
{
    m_sink->target = this;
    setFlag(ItemHasContents);
}

VideoSurface::~VideoSurface()
{
    {
        std::lock_guard lock(m_sink->mutex);
        m_sink->target = nullptr;
    }
    // The renderer frees its context soon after; from now on nothing can be drawn for this controller.
    if (m_controller) m_controller->viewGone();
}

void VideoSurface::rendererContextCreated(const MpvCore *core, bool replacement)
{
    if (m_controller) m_controller->renderContextCreated(core, replacement);
}

void VideoSurface::rendererContextFreed(const MpvCore *core)
{
    if (m_controller) m_controller->renderContextFreed(core);
    // The renderer of another window may have been waiting for this context to go.
    update();
}

void VideoSurface::rendererFrameDrawn()
{
    if (m_controller) m_controller->newFrameRendered();
}

QSGNode *VideoSurface::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<VideoRenderNode *>(old);
    if (!node) node = new VideoRenderNode;
    // Straight into the window only when nothing of the window is left around the picture.
    QQuickWindow *w = window();
    const QRectF scene = mapRectToScene(boundingRect());
    m_direct = w && std::abs(scene.x()) < 0.5 && std::abs(scene.y()) < 0.5
        && std::abs(scene.width() - w->width()) < 0.5 && std::abs(scene.height() - w->height()) < 0.5;
    node->sync(this, m_direct);
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

void VideoSurface::setHeld(bool held)
{
    if (held == m_held) return;
    m_held = held;
    update();
}

void VideoSurface::setController(VideoController *controller)
{
    if (m_controller == controller) return;
    if (m_controller) disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller) connect(controller, &VideoController::coreChanged, this, &QQuickItem::update);
    update();
}
