#pragma once

#include "playback/player_core.h"
#include "screens/common/playback_source.h"
#include "state/database_helper.h"

#include <QObject>
#include <QPointer>

// The preview player of the live TV screen: one live PlayerCore over the screen's playback source (its
// openStream() opens a channel, its releasePlayer() lets the player go) and the screen's video view.
//
// Another screen pushed over the live screen releases the player (release()); coming back makes a new
// one that reopens the channel chosen (resume()).
class LivePlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(PlaybackSource *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(PlayerCore *core READ core NOTIFY coreChanged)
    Q_PROPERTY(VideoView *videoView READ videoView WRITE setVideoView NOTIFY videoViewChanged)

public:
    explicit LivePlayer(QObject *parent = nullptr);
    ~LivePlayer() override;

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] PlaybackSource *source() const { return m_source; }
    void setSource(PlaybackSource *source);
    // Made once the shared state is known (QML may set it after the other properties).
    [[nodiscard]] PlayerCore *core();
    [[nodiscard]] VideoView *videoView() const { return m_view; }
    void setVideoView(VideoView *view);
    // Released by release() or by the source (the screen was left).
    [[nodiscard]] bool released() const { return m_core && m_core->closing(); }

    // The retry stops and the engine player is disposed (a failure is only logged).
    Q_INVOKABLE void release();
    // After a release: a new player in the same view opens the source's channel again. Nothing happens
    // while the player is not released.
    Q_INVOKABLE void resume();

Q_SIGNALS:
    void dbChanged();
    void sourceChanged();
    void coreChanged();
    void videoViewChanged();

private:
    void ensureCore();

    QPointer<DbHelper> m_db;
    QPointer<PlaybackSource> m_source;
    QPointer<VideoView> m_view;
    PlayerCore *m_core = nullptr;
};
