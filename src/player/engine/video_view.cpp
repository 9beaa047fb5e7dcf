#include "engine/video_view.h"

#include "engine/mpv_player.h"
#include "engine/player_engine.h"
#include "engine/screensaver_inhibitor.h"
#include "engine/video_controller.h"
#include "engine/video_surface.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGSimpleRectNode>

#include <algorithm>
#include <cmath>

VideoView::VideoView(QQuickItem *parent)
    : QQuickItem(parent)
{
    // The stage holds the picture and the overlay; it is what moves to the full-screen page.
    m_stage = new QQuickItem(this);
    m_stage->setClip(true);
    m_surface = new VideoSurface(m_stage);
    m_surface->setZ(-1);
    connect(m_stage, &QQuickItem::widthChanged, this, [this] {
        m_surface->setWidth(m_stage->width());
        applyFit();
    });
    connect(m_stage, &QQuickItem::heightChanged, this, [this] {
        m_surface->setHeight(m_stage->height());
        applyFit();
    });
    connect(m_surface, &VideoSurface::destroyed, this, [this] { m_surface = nullptr; });

    m_inhibitor = new ScreenSaverInhibitor(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &VideoView::handleApplicationState);
    // The window may be known already (an item made with its parent), or come later.
    const auto followWindow = [this](QQuickWindow *w) {
        disconnect(m_visibilityConnection);
        if (w)
            m_visibilityConnection
                = connect(w, &QWindow::visibilityChanged, this, &VideoView::handleWindowVisibility);
    };
    connect(this, &QQuickItem::windowChanged, this, followWindow);
    followWindow(window());

    m_exitFallback.setSingleShot(true);
    m_exitFallback.setInterval(500);
    connect(&m_exitFallback, &QTimer::timeout, this, &VideoView::finishExit);
}

VideoView::~VideoView()
{
    sinkIntoView();
    if (m_page) {
        // Take the stage back so it is destroyed with this item, not left on the window.
        showCovered();
        m_stage->setParentItem(this);
        delete m_page;
        m_page = nullptr;
    }
    m_inhibitor->setInhibited(false);
}

QQmlListProperty<QObject> VideoView::contentData()
{
    // The view's QML children (the overlay) become children of the stage, so they follow it into full
    // screen.
    return m_stage->property("data").value<QQmlListProperty<QObject>>();
}

MpvPlayer *VideoView::player() const
{
    return m_controller ? m_controller->player() : nullptr;
}

void VideoView::setController(VideoController *controller)
{
    if (m_controller == controller) return;
    for (const auto &c : std::as_const(m_playerConnections))
        disconnect(c);
    m_playerConnections.clear();
    if (m_controller) disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_surface) m_surface->setController(controller);
    if (controller) {
        connect(controller, &VideoController::frameRendered, this, &VideoView::frameRendered);
        if (MpvPlayer *p = controller->player()) {
            m_playerConnections << connect(p, &MpvPlayer::playingChanged, this, &VideoView::updateInhibition);
            m_playerConnections << connect(p, &MpvPlayer::videoSizeChanged, this, &VideoView::applyFit);
            m_playerConnections << connect(
                p, &MpvPlayer::disposedChanged, this, &VideoView::updateInhibition);
        }
    }
    m_fitApplied = false;
    m_subtitleHeight = 0;
    applyFit();
    updateInhibition();
    Q_EMIT controllerChanged();
}

void VideoView::setFit(Fit fit)
{
    if (fit == m_fit) return;
    m_fit = fit;
    applyFit();
    Q_EMIT fitChanged();
}

VideoView::FitSettings VideoView::fitSettings(Fit fit, QSizeF video, QSizeF view)
{
    FitSettings s;
    switch (fit) {
    case Fill:
        s.keepAspect = false;
        break;
    case Contain:
        break;
    case Cover:
        // The picture is scaled until it fills the view; the overflow is cropped.
        s.panscan = 1.0;
        break;
    case FitWidth:
    case FitHeight:
        if (video.width() > 0 && video.height() > 0 && view.width() > 0 && view.height() > 0) {
            const double sx = view.width() / video.width();
            const double sy = view.height() / video.height();
            const double contain = std::min(sx, sy);
            s.zoom = std::log2((fit == FitWidth ? sx : sy) / contain);
        }
        break;
    case None:
        s.unscaled = QStringLiteral("yes");
        break;
    case ScaleDown:
        s.unscaled = QStringLiteral("downscale-big");
        break;
    }
    return s;
}

void VideoView::applyFit()
{
    MpvPlayer *p = player();
    if (!p) return;
    const FitSettings s
        = fitSettings(m_fit, QSizeF(p->videoSize()), QSizeF(m_stage->width(), m_stage->height()));
    applySubtitleSize(p);
    if (m_fitApplied && s == m_appliedFit) return;
    m_fitApplied = true;
    m_appliedFit = s;
    p->setMpvProperty("keepaspect", s.keepAspect ? QStringLiteral("yes") : QStringLiteral("no"));
    p->setMpvProperty("panscan", QString::number(s.panscan, 'f', 3));
    p->setMpvProperty("video-unscaled", s.unscaled);
    p->setMpvProperty("video-zoom", QString::number(s.zoom, 'f', 6));
}

void VideoView::applySubtitleSize(MpvPlayer *p)
{
    // mpv measures subtitle sizes and margins as if the picture were 720 high and scales them with the
    // view; the subtitles keep their own size (text 32, margins 16 and 24) whatever the view's height.
    const double height = m_stage->height();
    if (height <= 0 || height == m_subtitleHeight) return;
    m_subtitleHeight = height;
    const double k = 720.0 / height;
    p->setMpvProperty("sub-scale", QString::number(k, 'f', 4));
    p->setMpvProperty("sub-margin-x", QString::number(std::clamp(qRound(16 * k), 0, 300)));
    p->setMpvProperty("sub-margin-y", QString::number(std::clamp(qRound(24 * k), 0, 600)));
}

void VideoView::setKeepScreenAwake(bool on)
{
    if (on == m_keepScreenAwake) return;
    m_keepScreenAwake = on;
    updateInhibition();
    Q_EMIT keepScreenAwakeChanged();
}

void VideoView::setPauseInBackground(bool on)
{
    if (on == m_pauseInBackground) return;
    m_pauseInBackground = on;
    Q_EMIT pauseInBackgroundChanged();
}

void VideoView::updateInhibition()
{
    MpvPlayer *p = player();
    m_inhibitor->setInhibited(m_keepScreenAwake && p && !p->disposed() && p->playing());
}

void VideoView::handleApplicationState(Qt::ApplicationState state)
{
    // Inactive is only a window that lost the focus (the user clicked another one): it plays on.
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) pauseForBackground();
}

void VideoView::handleWindowVisibility(QWindow::Visibility visibility)
{
    // Desktop platforms report a minimised window here, not as an application state.
    if (visibility == QWindow::Minimized || visibility == QWindow::Hidden) {
        pauseForBackground();
        return;
    }
    // The window left full screen by other means than this view (F11, the window manager): the video
    // leaves it too, and the window stays as the user put it.
    if (m_page && visibility != QWindow::FullScreen) {
        m_visibilityBefore = visibility;
        exitFullScreen();
    }
}

void VideoView::pauseForBackground()
{
    // Coming back leaves the choice to the user.
    if (!m_pauseInBackground) return;
    if (MpvPlayer *p = player(); p && p->playing()) p->pause();
}

void VideoView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    layoutStage();
}

void VideoView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && !value.window) releaseFloatLater();
    if (change == ItemVisibleHasChanged || (change == ItemSceneChange && value.window)) updatePlacement();
    if (change == ItemSceneChange && !value.window && m_page) {
        // Leaving the window while in full screen: the page belongs to the old window.
        showCovered();
        m_stage->setParentItem(this);
        delete m_page;
        m_page = nullptr;
        layoutStage();
        Q_EMIT fullScreenChanged();
    }
}

void VideoView::layoutStage()
{
    holdPicture();
    if (m_child) {
        placeFloat();
        update();
    } else if (m_page) {
        m_page->setSize(m_page->parentItem() ? m_page->parentItem()->size() : m_page->size());
        m_stage->setPosition({ 0, 0 });
        m_stage->setSize(m_page->size());
    } else {
        m_stage->setPosition({ 0, 0 });
        m_stage->setSize(size());
    }
}

void VideoView::enterFullScreen()
{
    QQuickWindow *w = window();
    if (m_page || !w) return;
    sinkIntoView();
    QQuickItem *root = w->contentItem();
    m_page = new QQuickItem(root);
    // Above every screen of the window; popups stay above it in the window's overlay layer.
    m_page->setZ(1e6);
    connect(root, &QQuickItem::widthChanged, m_page, [this] { layoutStage(); });
    connect(root, &QQuickItem::heightChanged, m_page, [this] { layoutStage(); });
    m_stage->setParentItem(m_page);
    layoutStage();
    hideCovered();
    m_fullScreenWindow = w;
    m_visibilityBefore = w->visibility();
    if (m_visibilityBefore == QWindow::Hidden || m_visibilityBefore == QWindow::AutomaticVisibility)
        m_visibilityBefore = QWindow::Windowed;
    w->showFullScreen();
    Q_EMIT fullScreenChanged();
}

void VideoView::hideCovered()
{
    // The screens under the page are not drawn while it covers them: the scene graph redraws the whole
    // window for every picture, and on a software renderer drawing them costs as much as the video.
    // Opacity 0 leaves them out of the rendering without touching their visibility, focus or state.
    // Popups (the window's overlay layer) stay above the page and are drawn.
    QQuickItem *root = m_page->parentItem();
    for (QQuickItem *child : root->childItems()) {
        if (child == m_page || child->z() > m_page->z() || child->inherits("QQuickOverlay")) continue;
        m_covered.append({ child, child->opacity() });
        child->setOpacity(0);
    }
}

void VideoView::showCovered()
{
    for (const auto &[item, opacity] : std::as_const(m_covered))
        if (item) item->setOpacity(opacity);
    m_covered.clear();
}

void VideoView::setOverWindow(bool on)
{
    if (on == m_overWindow) return;
    m_overWindow = on;
    updatePlacement();
    Q_EMIT overWindowChanged();
}

void VideoView::setEmbeddedPicture(bool on)
{
    if (on == m_embeddedPicture) return;
    m_embeddedPicture = on;
    holdPicture();
    Q_EMIT embeddedPictureChanged();
}

void VideoView::holdPicture()
{
    // On a software renderer a render context in the main window compiles the player's shaders for a
    // second or so on its render thread, and then pushes the screens' own programs out of its cache.
    if (m_surface) m_surface->setHeld(!m_embeddedPicture && !m_child && !m_page);
}

void VideoView::updatePlacement()
{
    const bool wanted = m_overWindow && !m_page && window() && isVisible();
    if (wanted && !m_child)
        floatOverWindow();
    else if (!wanted && m_child)
        sinkIntoView();
}

void VideoView::floatOverWindow()
{
    QQuickWindow *w = window();
    // A native window of its own inside the main one: each picture redraws only the picture and its
    // overlay, and the main window draws only when something in it changes. It takes the mouse for the
    // overlay's controls.
    m_child = hostWindow(w);
    m_stage->setParentItem(m_child->contentItem());
    holdPicture();
    setFlag(ItemHasContents, true);
    update();
    placeFloat();
    // The view moves with the layouts around it, and popups of the main window may come over it: both are
    // looked at before each frame of the main window is drawn.
    m_frameConnection = connect(w, &QQuickWindow::afterAnimating, this, &VideoView::placeFloat);
}

void VideoView::sinkIntoView()
{
    if (!m_child) return;
    disconnect(m_frameConnection);
    m_stage->setParentItem(this);
    // Kept for the next view (and it may be delivering the event that brought us here).
    park(m_child);
    m_child = nullptr;
    setFlag(ItemHasContents, false);
    update();
    layoutStage();
}

QQuickWindow *VideoView::hostWindow(QQuickWindow *main)
{
    // Kept for the next opening once made: a new window costs its first frame on the UI thread, and a
    // new graphics context compiles every shader again.
    const auto hosts
        = main->findChildren<QQuickWindow *>(QStringLiteral("videoOverWindow"), Qt::FindDirectChildrenOnly);
    for (QQuickWindow *host : hosts)
        if (host->contentItem()->childItems().isEmpty()) return host;
    auto *host = new QQuickWindow;
    host->setObjectName(QStringLiteral("videoOverWindow"));
    host->setParent(main);
    // Never the keyboard's window: the keys stay with the screen.
    host->setFlags(Qt::Widget | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    host->setColor(Qt::black);
    return host;
}

void VideoView::releaseFloatLater()
{
    if (!m_child) return;
    // The window may be being destroyed, its items walked one by one: none of them may be moved or
    // deleted now. The stage comes back afterwards.
    disconnect(m_frameConnection);
    QPointer<QQuickWindow> child = m_child;
    m_child = nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, child] {
            // A native window that went with its main window took its content item along, and the
            // stage was left without a parent.
            QQuickItem *parent = m_stage->parentItem();
            if (!parent || (child && parent == child->contentItem())) {
                m_stage->setParentItem(this);
                setFlag(ItemHasContents, false);
                layoutStage();
            }
            if (child) park(child);
        },
        Qt::QueuedConnection);
}

bool VideoView::coveredByPopup(const QRectF &scene) const
{
    // Popups live in the main window's overlay layer, which the native window would hide: while one
    // reaches over the view (a dialog, its dimmed background, a menu), the picture steps aside.
    QQuickItem *root = window() ? window()->contentItem() : nullptr;
    if (!root) return false;
    for (QQuickItem *layer : root->childItems()) {
        if (!layer->inherits("QQuickOverlay") || !layer->isVisible()) continue;
        for (QQuickItem *popup : layer->childItems()) {
            if (!popup->isVisible() || popup->opacity() <= 0) continue;
            if (popup->mapRectToScene(popup->boundingRect()).intersects(scene)) return true;
        }
    }
    return false;
}

void VideoView::placeFloat()
{
    if (!m_child) return;
    const QRectF scene = mapRectToScene(boundingRect());
    const QRect geometry = scene.toAlignedRect();
    if (m_child->size() != geometry.size()) m_child->resize(geometry.size());
    if (m_stage->position() != QPointF()) m_stage->setPosition({ 0, 0 });
    if (m_stage->size() != QSizeF(geometry.size())) m_stage->setSize(geometry.size());
    if (geometry.isEmpty() || coveredByPopup(scene))
        park(m_child);
    else if (m_child->geometry() != geometry)
        m_child->setGeometry(geometry);
    if (!m_child->isVisible()) m_child->show();
}

void VideoView::park(QQuickWindow *host)
{
    // Out of sight beyond the main window's corner, but never hidden: a hidden window stops drawing, so
    // its renderer would keep the picture's render context that another window's renderer waits for,
    // and showing it again would hold the UI thread for its first frame.
    const QSize size = host->size();
    const QPoint away(-size.width() - 64, -size.height() - 64);
    if (host->position() != away) host->setPosition(away);
}

bool VideoView::overWindowParked() const
{
    return m_child && m_child->x() < 0 && m_child->y() < 0;
}

QSGNode *VideoView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // Under the native window (and in its place while a popup covers it): black, as the picture's edges.
    if (!m_child) {
        delete old;
        return nullptr;
    }
    auto *node = static_cast<QSGSimpleRectNode *>(old);
    if (!node) node = new QSGSimpleRectNode(boundingRect(), Qt::black);
    node->setRect(boundingRect());
    return node;
}

void VideoView::exitFullScreen()
{
    exitFullScreen(nullptr);
}

void VideoView::exitFullScreen(std::function<void()> done)
{
    if (done) m_exitCallbacks.push_back(std::move(done));
    if (m_page) {
        showCovered();
        m_stage->setParentItem(this);
        delete m_page;
        m_page = nullptr;
        layoutStage();
        if (m_fullScreenWindow) m_fullScreenWindow->setVisibility(m_visibilityBefore);
        updatePlacement();
        Q_EMIT fullScreenChanged();
    }
    if (m_exitPending) return;
    m_exitPending = true;
    // Done when the window has drawn itself in its restored state; a window that does not draw (hidden,
    // minimised) completes after a short while.
    if (QQuickWindow *w = window(); w && w->isExposed()) {
        m_swapConnection
            = connect(w, &QQuickWindow::frameSwapped, this, &VideoView::finishExit, Qt::QueuedConnection);
        w->update();
    }
    m_exitFallback.start();
}

void VideoView::finishExit()
{
    if (!m_exitPending) return;
    m_exitPending = false;
    disconnect(m_swapConnection);
    m_exitFallback.stop();
    auto callbacks = std::move(m_exitCallbacks);
    m_exitCallbacks.clear();
    Q_EMIT fullScreenExited();
    for (auto &cb : callbacks)
        cb();
}
