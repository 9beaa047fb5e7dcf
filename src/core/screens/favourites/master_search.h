#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include "screens/common/list_index.h"
#include "screens/common/rows_model.h"
#include "state/database_helper.h"

// The favourites screen's steps: the favourite channels, movies and series of the active account in
// three strips (stored order, locked ones left out), the live position a channel opens at, and the hearts
// that remove a favourite on the spot.
class MasterSearch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(RowsModel *liveFavourites READ liveFavourites CONSTANT)
    Q_PROPERTY(RowsModel *movieFavourites READ movieFavourites CONSTANT)
    Q_PROPERTY(RowsModel *seriesFavourites READ seriesFavourites CONSTANT)

public:
    enum Role { NameRole = Qt::UserRole + 1, IconRole, RatingRole };
    Q_ENUM(Role)

    explicit MasterSearch(QObject *parent = nullptr);

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] RowsModel *liveFavourites() const { return m_liveModel; }
    [[nodiscard]] RowsModel *movieFavourites() const { return m_movieModel; }
    [[nodiscard]] RowsModel *seriesFavourites() const { return m_seriesModel; }

    // Starts the three loads (once per opening); each strip shows its spinner until its load is done, and
    // keeps it when the load fails.
    Q_INVOKABLE void start();
    QCoro::Task<void> load();
    // The strips again from the loaded lists (a screen in between may have changed them).
    Q_INVOKABLE void refresh();

    // Where the channel of that strip row stands in the live screen's FAVOURITES list, which follows the
    // live sort order: the live screen opens there. -1 for a row outside the strip.
    [[nodiscard]] Q_INVOKABLE int liveStartIndex(int row) const;
    // The heart of a tile: the favourite goes, and its strip loses the tile.
    Q_INVOKABLE void removeLive(int row);
    Q_INVOKABLE void removeMovie(int row);
    Q_INVOKABLE void removeSeries(int row);

Q_SIGNALS:
    void dbChanged();

private:
    QPointer<DbHelper> m_db;
    RowsModel *m_liveModel;
    RowsModel *m_movieModel;
    RowsModel *m_seriesModel;
    QList<LiveChannel> m_live;
    QList<MovieModel> m_movies;
    QList<SeriesModel> m_series;
    // The loaded lists the strips were made from: the strips are made again only when one moved.
    struct Seen
    {
        const void *data = nullptr;
        qsizetype size = -1;
        quint64 revision = 0;
        bool operator==(const Seen &) const = default;
    };
    Seen m_seenLive, m_seenMovies, m_seenSeries;
    bool m_liveLoaded = false, m_moviesLoaded = false, m_seriesLoaded = false;
    QMetaObject::Connection m_notified;
};
