#pragma once

#include "records/model.h"
#include "screens/common/db_watch.h"
#include "screens/common/rows_model.h"
#include "state/database_helper.h"
#include "state/playback_source.h"

#include <QPointer>

#include <optional>

// The series player screen's state and steps: the episode playing and the season whose episodes next
// and previous walk, where an episode resumes, when it is recorded as being watched (with the series in
// "CONTINUE WATCHING"), saving its position when it is left, and the seasons and episodes over the video.
//
// It is the playback source of the screen's player: it asks for a stream with openStream() and the
// player asks back where to resume and whether the episode still needs recording.
class SeriesPlayer : public PlaybackSource
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    // What the information screen hands over: the series row's key, and the season's position in the
    // season bar and the episode's in that season's strip (the seasons and episodes are in the shared
    // state while the series is open).
    Q_PROPERTY(QString seriesCategoryId READ seriesCategoryId WRITE setSeriesCategoryId NOTIFY currentChanged)
    Q_PROPERTY(double seriesId READ seriesIdValue WRITE setSeriesIdValue NOTIFY currentChanged)
    Q_PROPERTY(int seasonPosition READ seasonIndex WRITE setSeasonPosition NOTIFY currentChanged)
    Q_PROPERTY(int episodePosition READ currentIndex WRITE setEpisodePosition NOTIFY currentChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(int seasonIndex READ seasonIndex NOTIFY currentChanged)
    Q_PROPERTY(RowsModel *seasonsOnPlayer READ seasonsOnPlayer CONSTANT)
    Q_PROPERTY(RowsModel *episodesOnPlayer READ episodesOnPlayer CONSTANT)

public:
    explicit SeriesPlayer(QObject *parent = nullptr);
    ~SeriesPlayer() override;

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] QString seriesCategoryId() const { return m_seriesCategoryId; }
    void setSeriesCategoryId(const QString &id);
    [[nodiscard]] double seriesIdValue() const { return double(m_seriesId); }
    void setSeriesIdValue(double id);
    void setSeasonPosition(int at);
    void setEpisodePosition(int at);

    [[nodiscard]] std::optional<Episode> currentEpisode() const { return m_current; }
    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    [[nodiscard]] int seasonIndex() const { return m_seasonIndex; }
    [[nodiscard]] QString title() const { return m_current ? m_current->title : QString(); }
    [[nodiscard]] RowsModel *seasonsOnPlayer() { return m_seasons; }
    [[nodiscard]] RowsModel *episodesOnPlayer() { return m_episodes; }
    Q_INVOKABLE void refresh();

    // The stream address of an episode: server + "/series/" + user + "/" + pass + "/" + episodeId + "." +
    // extension.
    [[nodiscard]] QString streamUrl(const Episode &e) const;

    // ---- Steps ------------------------------------------------------------------------------------------
    // Start (before the player starts): the episode handed over, its title shown.
    Q_INVOKABLE void begin();
    // Writes the position shown and the length to the episode's record and the series' "CONTINUE
    // WATCHING" row; nothing at position 0.
    Q_INVOKABLE void savePosition();
    // Next (forward) or previous episode of the season playing. Next on the last episode plays the one
    // before it; with nothing to walk the same episode opens again.
    Q_INVOKABLE void playNextPrevious(bool forward);
    // The list button: the list opens on the season playing.
    Q_INVOKABLE void openList();
    // A season of the list: the list shows it, and next and previous walk it; the episode playing does
    // not change.
    Q_INVOKABLE void chooseSeasonOnPlayer(int row);
    // An episode of the list: the episode playing is saved and the chosen one plays.
    Q_INVOKABLE void chooseEpisodeOnPlayer(int row);
    // The screen closes: the position is saved.
    Q_INVOKABLE void closing();

    // ---- What the player plays ---------------------------------------------------------------------------
    [[nodiscard]] QString playbackUrl() const override
    {
        return m_current ? streamUrl(*m_current) : QString();
    }
    [[nodiscard]] std::optional<double> resumePosition() const override;
    [[nodiscard]] bool playingRecorded() override;
    QCoro::Task<bool> recordPlaying() override;
    [[nodiscard]] bool playbackShown() const override { return !m_closed; }
    [[nodiscard]] QString artworkUrl() const override
    {
        return m_current ? m_current->movieImage.value_or(QString()) : QString();
    }

Q_SIGNALS:
    void dbChanged();
    void currentChanged();
    // The list panel closes (an episode was chosen in it).
    void listDone();

private:
    void resolve();
    void play(const Episode &e, int index);
    [[nodiscard]] std::optional<SeriesModel> seriesRow() const;

    QPointer<DbHelper> m_db;
    QString m_seriesCategoryId;
    qint64 m_seriesId = 0;
    std::optional<SeriesModel> m_series;
    std::optional<Episode> m_current;
    int m_currentIndex = 0;
    int m_seasonIndex = 0;
    QString m_streamBase;
    bool m_closed = false;
    RowsModel *m_seasons;
    RowsModel *m_episodes;
    DbWatch m_watch { this, [this] { refresh(); } };
};
