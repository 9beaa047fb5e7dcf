#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>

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
};

// The surface that mpv draws into, through its render API, on the scene graph's render thread. The video
// view holds it below its overlay.
class VideoSurface : public QQuickFramebufferObject
{
    Q_OBJECT

public:
    explicit VideoSurface(QQuickItem *parent = nullptr);
    ~VideoSurface() override;

    Renderer *createRenderer() const override;

    void setController(VideoController *controller);
    [[nodiscard]] VideoController *controller() const { return m_controller; }
    [[nodiscard]] std::shared_ptr<VideoUpdateSink> sink() const { return m_sink; }

    // Notices from the renderer, delivered on the GUI thread.
    void rendererContextCreated(const MpvCore *core);
    void rendererContextFreed(const MpvCore *core);
    void rendererFrameDrawn();

private:
    QPointer<VideoController> m_controller;
    std::shared_ptr<VideoUpdateSink> m_sink;
};
