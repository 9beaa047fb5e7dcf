#pragma once

#include "records/model.h"
#include "state/database_helper.h"
#include "state/playback_source.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <optional>

// The catch-up player's state and steps: the show playing, its timeshift address, the title, and the
// previous and next shows of the same day. It records nothing as recently watched and saves no
// position: a show always starts where the server's timeshift stream starts.
//
// It is the playback source of the view's player: a retry reopens playbackUrl(), which is the timeshift
// address of the show playing, built anew.
class CatchupPlayerScreen : public PlaybackSource
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(QVariantMap channel READ channel WRITE setChannel NOTIFY argumentsChanged)
    Q_PROPERTY(QVariantMap dateEntry READ dateEntry WRITE setDateEntry NOTIFY argumentsChanged)
    Q_PROPERTY(QVariantMap show READ show WRITE setShow NOTIFY showChanged)
    Q_PROPERTY(int dayIndex READ dayIndex WRITE setDayIndex NOTIFY argumentsChanged)
    Q_PROPERTY(int showIndex READ showIndex WRITE setShowIndex NOTIFY showChanged)
    Q_PROPERTY(QString title READ title NOTIFY showChanged)

public:
    explicit CatchupPlayerScreen(QObject *parent = nullptr);
    ~CatchupPlayerScreen() override;

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] QVariantMap channel() const;
    void setChannel(const QVariantMap &channel);
    [[nodiscard]] QVariantMap dateEntry() const;
    void setDateEntry(const QVariantMap &entry);
    [[nodiscard]] QVariantMap show() const;
    void setShow(const QVariantMap &show);
    [[nodiscard]] int dayIndex() const { return m_dayIndex; }
    void setDayIndex(int index);
    // The position of the show playing in the day's show list.
    [[nodiscard]] int showIndex() const { return m_currentIndex; }
    void setShowIndex(int index);
    // The day of the date list, " - ", the show's title (01-Mar-2024 - Evening News).
    [[nodiscard]] QString title() const;
    [[nodiscard]] Show currentShow() const { return m_currentShow; }

    // server + "/timeshift/" + user + "/" + pass + "/" + minutes + "/" + yyyy-MM-dd:HH-mm + "/" +
    // streamId + ".ts" for the show playing; "" when its times cannot be read (nothing is opened).
    [[nodiscard]] Q_INVOKABLE QString catchupVideoUrl() const;

    // ---- Steps ------------------------------------------------------------------------------------------
    // The next (forward) or previous show of the day: on the last show "next" plays the one before it,
    // on the first "previous" reopens it.
    Q_INVOKABLE void playNextPrevious(bool forward);
    // The screen closes: the progress goes back to 0 and no retry opens anything any more.
    Q_INVOKABLE void leave();

    // ---- What the player plays ----------------------------------------------------------------------------
    [[nodiscard]] QString playbackUrl() const override { return catchupVideoUrl(); }
    [[nodiscard]] bool playbackShown() const override { return !m_leaving; }
    [[nodiscard]] QString artworkUrl() const override
    {
        return m_channel ? m_channel->streamIcon.value_or(QString()) : QString();
    }

Q_SIGNALS:
    void dbChanged();
    void argumentsChanged();
    void showChanged();

private:
    QPointer<DbHelper> m_db;
    std::optional<LiveChannel> m_channel;
    std::optional<LiveCategory> m_dateEntry;
    Show m_currentShow;
    int m_dayIndex = 0;
    int m_currentIndex = 0;
    bool m_leaving = false;
};
