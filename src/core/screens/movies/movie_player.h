#pragma once

#include "records/model.h"
#include "screens/common/db_watch.h"
#include "screens/common/list_index.h"
#include "screens/common/list_traits.h"
#include "screens/common/rows_model.h"
#include "state/database_helper.h"
#include "state/playback_source.h"

#include <QPointer>

#include <optional>

// The movie player screen's state and steps: the movie playing and the list that next and previous
// walk, where a movie resumes, when it is recorded as being watched, saving its position when it is left,
// and the movie list over the video (its categories, then their movies).
//
// It is the playback source of the screen's player: it asks for a stream with openStream() and the
// player asks back where to resume and whether the movie still needs recording.
class MoviePlayer : public PlaybackSource
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    // The four values the information screen hands over: the movie row's key, the category chosen on the
    // movies screen, and the two positions there.
    Q_PROPERTY(QString movieCategoryId READ movieCategoryId WRITE setMovieCategoryId NOTIFY currentChanged)
    Q_PROPERTY(double streamId READ streamIdValue WRITE setStreamIdValue NOTIFY currentChanged)
    Q_PROPERTY(QString categoryId READ categoryId WRITE setCategoryId NOTIFY currentChanged)
    Q_PROPERTY(int moviePosition READ currentIndex WRITE setMoviePosition NOTIFY currentChanged)
    Q_PROPERTY(int categoryPosition READ categoryPosition WRITE setCategoryPosition NOTIFY currentChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(RowsModel *categoriesOnPlayer READ categoriesOnPlayer CONSTANT)
    Q_PROPERTY(RowsModel *moviesOnPlayer READ moviesOnPlayer CONSTANT)

public:
    explicit MoviePlayer(QObject *parent = nullptr);
    ~MoviePlayer() override;

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] QString movieCategoryId() const
    {
        return m_current ? m_current->categoryId.toString() : m_movieCategoryId;
    }
    void setMovieCategoryId(const QString &id);
    [[nodiscard]] double streamIdValue() const
    {
        return double(m_current ? m_current->streamId : m_streamId);
    }
    void setStreamIdValue(double id);
    [[nodiscard]] QString categoryId() const { return m_categoryId; }
    void setCategoryId(const QString &id);
    void setMoviePosition(int at);
    [[nodiscard]] int categoryPosition() const { return m_categoryPosition; }
    void setCategoryPosition(int at);

    [[nodiscard]] std::optional<MovieModel> currentMovie() const { return m_current; }
    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    [[nodiscard]] QString title() const { return m_current ? m_current->name.toString() : QString(); }
    [[nodiscard]] RowsModel *categoriesOnPlayer();
    [[nodiscard]] RowsModel *moviesOnPlayer();
    // The shown lists as records (tests).
    [[nodiscard]] QList<MovieModel> shownMoviesOnPlayer();
    Q_INVOKABLE void refresh();

    // The stream address of a movie: server + "/movie/" + user + "/" + pass + "/" + streamId + "." +
    // extension.
    [[nodiscard]] QString streamUrl(const MovieModel &m) const;

    // ---- Steps ------------------------------------------------------------------------------------------
    // Start (before the player starts): the list's category is the one of the movies screen, and the
    // title is the movie's.
    Q_INVOKABLE void begin();
    // Writes the position shown and the length to every row of the movie; nothing at position 0.
    Q_INVOKABLE void savePosition();
    // Next (forward) or previous movie of the player's list, else of the movies screen's grid. Next on the
    // last movie plays the one before it; with nothing to walk the same movie opens again.
    Q_INVOKABLE void playNextPrevious(bool forward);
    // The list button: the list opens on the category of the movie playing.
    Q_INVOKABLE void openList();
    // A category of the list: the list shows it; the movie playing does not change.
    Q_INVOKABLE void chooseCategoryOnPlayer(int row);
    // A movie of the list: the movie playing is saved and the chosen one plays.
    Q_INVOKABLE void chooseMovieOnPlayer(int row);
    // The screen closes: the list's category position goes back to 0 and the position is saved.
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
        return m_current ? m_current->streamIcon.value_or(QString()) : QString();
    }

Q_SIGNALS:
    void dbChanged();
    void currentChanged();
    // The list panel closes (a movie was chosen in it).
    void listDone();

private:
    void resolve();
    void play(const MovieModel &m, int index);
    [[nodiscard]] QVector<int> gridRows();

    QPointer<DbHelper> m_db;
    QString m_movieCategoryId;
    qint64 m_streamId = 0;
    QString m_categoryId;
    int m_categoryPosition = 0;
    std::optional<MovieModel> m_current;
    int m_currentIndex = 0;
    QString m_streamBase;
    bool m_closed = false;
    ListIndex<MovieModel> m_index;
    RowsModel *m_categories;
    RowsModel *m_movies;
    DbWatch m_watch { this, [this] { refresh(); } };
};
