#pragma once

#include <QPointer>
#include <QQuickItem>

#include <atomic>
#include <memory>
#include <mutex>

class MpvCore;
class VideoController;

// Where the render context's update notices go. mpv calls back on its own threads, possibly after the
// item is gone; the item clears the target under the lock when it is destroyed.
struct VideoUpdateSink
{
    std::mutex mutex;
    QQuickItem *target = nullptr;
    // New pictures drawn, counted on the render thread before the frame that shows them is swapped (the
    // queued notice of each arrives after that swap).
    std::atomic<quint64> picturesDrawn { 0 };
};

// The surface that mpv draws into, through its render API, on the scene graph's render thread. The video
// view holds it below its overlay.
//
// It draws through a render node in one of two ways. When it covers the whole window (the full-screen
// players, and the live preview in its own native window), mpv draws straight into the window, below the
// overlay: on a software renderer the extra copy of every picture costs as much as drawing it. Otherwise
// (the preview while pages slide over it) mpv draws into a texture of the surface's size, which is copied
// into place, so the content around it stays.
//
// Moved to another window, the surface gets a new node there: the core takes one render context at a
// time, so the new one is made once the old window's renderer has freed its own.
class VideoSurface : public QQuickItem
{
    Q_OBJECT

public:
    explicit VideoSurface(QQuickItem *parent = nullptr);
    ~VideoSurface() override;

    void setController(VideoController *controller);
    [[nodiscard]] VideoController *controller() const { return m_controller; }
    [[nodiscard]] std::shared_ptr<VideoUpdateSink> sink() const { return m_sink; }
    // A held surface draws black and keeps no render context.
    void setHeld(bool held);
    [[nodiscard]] bool held() const { return m_held; }
    // New pictures drawn so far; may be read on any thread, as the window's frameSwapped is emitted on the
    // render thread (for benchmarks: which swap first showed a picture).
    [[nodiscard]] quint64 picturesDrawn() const { return m_sink->picturesDrawn.load(); }
    // Whether the last frame drew straight into the window (for tests).
    [[nodiscard]] bool drawsIntoWindow() const { return m_direct; }

    // Notices from the render thread, delivered on the GUI thread.
    void rendererContextCreated(const MpvCore *core, bool replacement);
    void rendererContextFreed(const MpvCore *core);
    void rendererFrameDrawn();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    QPointer<VideoController> m_controller;
    std::shared_ptr<VideoUpdateSink> m_sink;
    bool m_direct = false;
    bool m_held = false;
};
