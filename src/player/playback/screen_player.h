#pragma once

#include "playback/player_core.h"
#include "state/database_helper.h"
#include "state/playback_source.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

// The player of one screen, made in QML: a PlayerCore of the screen's kind over the screen's playback
// source (its openStream() opens an item, its releasePlayer() lets the player go) and the screen's
// video view.
//
// The kind is fixed once the core exists. Made in QML, the core exists once all properties are set;
// made in C++, at the first core() call (or when db is set), so set the kind first.
//
// The live screen releases its preview player while another screen covers it (release()) and makes a
// new one that reopens the chosen channel when it is shown again (resume()); the full-screen players
// release theirs when they close.
class ScreenPlayer : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(PlayerCore::Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(PlaybackSource *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(PlayerCore *core READ core NOTIFY coreChanged)
    Q_PROPERTY(VideoView *videoView READ videoView WRITE setVideoView NOTIFY videoViewChanged)

public:
    explicit ScreenPlayer(QObject *parent = nullptr);
    ~ScreenPlayer() override;

    [[nodiscard]] PlayerCore::Kind kind() const { return m_kind; }
    void setKind(PlayerCore::Kind kind);
    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] PlaybackSource *source() const { return m_source; }
    void setSource(PlaybackSource *source);
    // Made once the shared state is known (QML: once every property is set).
    [[nodiscard]] PlayerCore *core();
    [[nodiscard]] VideoView *videoView() const { return m_view; }
    void setVideoView(VideoView *view);
    // Released by release() or by the source (the screen was left).
    [[nodiscard]] bool released() const { return m_core && m_core->closing(); }

    // The retry stops and the engine player is disposed (a failure is only logged).
    Q_INVOKABLE void release();
    // After a release: a new player in the same view opens the source's item again. Nothing happens
    // while the player is not released.
    Q_INVOKABLE void resume();

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void kindChanged();
    void dbChanged();
    void sourceChanged();
    void coreChanged();
    void videoViewChanged();

private:
    void ensureCore();

    PlayerCore::Kind m_kind = PlayerCore::Live;
    bool m_building = false;
    QPointer<DbHelper> m_db;
    QPointer<PlaybackSource> m_source;
    QPointer<VideoView> m_view;
    PlayerCore *m_core = nullptr;
};
