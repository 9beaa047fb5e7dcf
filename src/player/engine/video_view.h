#pragma once

#include "engine/video_controller.h"

#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

#include <functional>

class ScreenSaverInhibitor;
class VideoSurface;

// The video view of one player screen: the picture of its controller, with the screen's overlay (the
// view's QML children) on top.
//
// The picture is fitted as `fit` says, on black, centred. While playing it keeps the screen awake; when
// the program goes to the background (its window minimised or hidden, the program hidden or suspended)
// it pauses, and does not resume by itself. A window that only lost the keyboard focus plays on. In full
// screen the picture and the overlay move to a page over the whole window and the window itself goes
// full screen; the window leaving full screen by other means (F11, the window manager) takes the video
// out of it too.
//
// With `overWindow` set, outside full screen, the picture and the overlay are drawn in a native window
// of their own at the view's place: the scene graph redraws a whole window for every picture, and on a
// software renderer drawing the screen around the picture again costs many times the video. Only for a
// view that nothing of the window but its popups covers while it is set; while a popup reaches over
// the view the native window is moved out of sight.
//
// With `embeddedPicture` cleared, the view is black while it is neither over the window nor in full
// screen (its screen sliding or fading, or covered by another): the picture is then never drawn in the
// main window's own scene, which would need a render context there of its own.
class VideoView : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(VideoController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool fullScreen READ isFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(
        bool keepScreenAwake READ keepScreenAwake WRITE setKeepScreenAwake NOTIFY keepScreenAwakeChanged)
    Q_PROPERTY(bool pauseInBackground READ pauseInBackground WRITE setPauseInBackground NOTIFY
            pauseInBackgroundChanged)
    Q_PROPERTY(bool overWindow READ overWindow WRITE setOverWindow NOTIFY overWindowChanged)
    Q_PROPERTY(
        bool embeddedPicture READ embeddedPicture WRITE setEmbeddedPicture NOTIFY embeddedPictureChanged)
    Q_PROPERTY(QQuickItem *stage READ stage CONSTANT)
    Q_PROPERTY(QQmlListProperty<QObject> contentData READ contentData)
    Q_CLASSINFO("DefaultProperty", "contentData")

public:
    enum Fit { Fill, Contain, Cover, FitWidth, FitHeight, None, ScaleDown };
    Q_ENUM(Fit)

    explicit VideoView(QQuickItem *parent = nullptr);
    ~VideoView() override;

    [[nodiscard]] VideoController *controller() const { return m_controller; }
    void setController(VideoController *controller);
    [[nodiscard]] Fit fit() const { return m_fit; }
    // The view's update operation for the fit.
    Q_INVOKABLE void setFit(VideoView::Fit fit);
    [[nodiscard]] bool keepScreenAwake() const { return m_keepScreenAwake; }
    void setKeepScreenAwake(bool on);
    [[nodiscard]] bool pauseInBackground() const { return m_pauseInBackground; }
    void setPauseInBackground(bool on);
    [[nodiscard]] bool overWindow() const { return m_overWindow; }
    void setOverWindow(bool on);
    [[nodiscard]] bool embeddedPicture() const { return m_embeddedPicture; }
    void setEmbeddedPicture(bool on);
    // Whether the picture is drawn over the window now (for tests).
    [[nodiscard]] bool drawnOverWindow() const { return m_child != nullptr; }
    // Whether the native window the picture is drawn in is out of sight (a popup reaches over the view).
    [[nodiscard]] bool overWindowParked() const;
    [[nodiscard]] QQuickItem *stage() const { return m_stage; }
    [[nodiscard]] VideoSurface *surface() const { return m_surface; }
    QQmlListProperty<QObject> contentData();

    [[nodiscard]] bool isFullScreen() const { return m_page != nullptr; }
    Q_INVOKABLE void enterFullScreen();
    // Leaves full screen; fullScreenExited() follows once the window shows the result (also when the view
    // was not in full screen). `done` runs at the same moment.
    Q_INVOKABLE void exitFullScreen();
    void exitFullScreen(std::function<void()> done);

    // The mpv settings for a fit, for a picture of `video` shown in `view` (any unit, same for both sides).
    struct FitSettings
    {
        bool keepAspect = true;
        double panscan = 0;
        QString unscaled = QStringLiteral("no");
        double zoom = 0; // log2 of the scale relative to "contain"
        bool operator==(const FitSettings &) const = default;
    };
    static FitSettings fitSettings(Fit fit, QSizeF video, QSizeF view);

public Q_SLOTS:
    void handleApplicationState(Qt::ApplicationState state);
    void handleWindowVisibility(QWindow::Visibility visibility);

Q_SIGNALS:
    void controllerChanged();
    void fitChanged();
    void fullScreenChanged();
    void fullScreenExited();
    void keepScreenAwakeChanged();
    void pauseInBackgroundChanged();
    void overWindowChanged();
    void embeddedPictureChanged();
    // A new picture of the video has been drawn.
    void frameRendered();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    MpvPlayer *player() const;
    void applyFit();
    void applySubtitleSize(MpvPlayer *p);
    void layoutStage();
    void updateInhibition();
    void finishExit();
    void pauseForBackground();
    void hideCovered();
    void showCovered();
    void updatePlacement();
    void holdPicture();
    void floatOverWindow();
    void sinkIntoView();
    void placeFloat();
    void releaseFloatLater();
    bool coveredByPopup(const QRectF &scene) const;
    static QQuickWindow *hostWindow(QQuickWindow *main);
    static void park(QQuickWindow *host);

    QPointer<VideoController> m_controller;
    QQuickItem *m_stage = nullptr;
    VideoSurface *m_surface = nullptr;
    QQuickItem *m_page = nullptr;
    QPointer<QQuickWindow> m_fullScreenWindow;
    // What the full-screen page covers, with the opacity it had.
    QList<QPair<QPointer<QQuickItem>, qreal>> m_covered;
    bool m_overWindow = false;
    bool m_embeddedPicture = true;
    // The native window that holds the stage while the picture is drawn over the window.
    QPointer<QQuickWindow> m_child;
    QMetaObject::Connection m_frameConnection;
    QWindow::Visibility m_visibilityBefore = QWindow::Windowed;
    Fit m_fit = Contain;
    FitSettings m_appliedFit;
    bool m_fitApplied = false;
    double m_subtitleHeight = 0;
    bool m_keepScreenAwake = true;
    bool m_pauseInBackground = true;
    ScreenSaverInhibitor *m_inhibitor = nullptr;
    bool m_exitPending = false;
    std::vector<std::function<void()>> m_exitCallbacks;
    QTimer m_exitFallback;
    QMetaObject::Connection m_swapConnection;
    QMetaObject::Connection m_visibilityConnection;
    QList<QMetaObject::Connection> m_playerConnections;
};
