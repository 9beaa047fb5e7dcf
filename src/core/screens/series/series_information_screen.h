#pragma once

#include "catalogue/series_info.h"
#include "records/model.h"
#include "screens/common/db_watch.h"
#include "screens/common/rows_model.h"
#include "state/database_helper.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

// The series information screen's state and steps: the seasons and episodes fetched from the server at
// each opening (held in the shared state while the series is open), the watching records of the series
// matched to them (and pruned when their episode has gone), the season bar and the episode strip, and
// the player started for a chosen episode, or at once for the episode last watched.
//
// The series is the row of the loaded list with its key (its category and series id), looked up at each
// use: the player rewrites that row while this screen waits under it.
class SeriesInformationScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(QString seriesCategoryId READ seriesCategoryId WRITE setSeriesCategoryId NOTIFY seriesChanged)
    Q_PROPERTY(double seriesId READ seriesIdValue WRITE setSeriesIdValue NOTIFY seriesChanged)
    Q_PROPERTY(QString name READ name NOTIFY seriesChanged)
    Q_PROPERTY(QString cover READ cover NOTIFY seriesChanged)
    Q_PROPERTY(QString director READ director NOTIFY seriesChanged)
    Q_PROPERTY(QString releaseDate READ releaseDate NOTIFY seriesChanged)
    Q_PROPERTY(QString genre READ genre NOTIFY seriesChanged)
    Q_PROPERTY(QString cast READ cast NOTIFY seriesChanged)
    Q_PROPERTY(QString rating READ rating NOTIFY seriesChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY seriesChanged)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY detailsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY detailsChanged)
    Q_PROPERTY(RowsModel *seasons READ seasons CONSTANT)
    Q_PROPERTY(RowsModel *episodes READ episodes CONSTANT)
    Q_PROPERTY(int selectedSeason READ selectedSeason NOTIFY selectionChanged)

public:
    static inline const QString kSeriesFailed = QStringLiteral("Could not load the series");

    explicit SeriesInformationScreen(QObject *parent = nullptr);
    ~SeriesInformationScreen() override;

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] QString seriesCategoryId() const { return m_categoryId; }
    void setSeriesCategoryId(const QString &id);
    [[nodiscard]] qint64 seriesId() const { return m_seriesId; }
    [[nodiscard]] double seriesIdValue() const { return double(m_seriesId); }
    void setSeriesIdValue(double id);

    // The series' row as it is now; none once it left the loaded list.
    [[nodiscard]] std::optional<SeriesModel> series() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString cover() const;
    [[nodiscard]] QString director() const;
    [[nodiscard]] QString releaseDate() const;
    [[nodiscard]] QString genre() const;
    [[nodiscard]] QString cast() const;
    [[nodiscard]] QString rating() const;
    [[nodiscard]] QString plot() const;
    [[nodiscard]] QString backdrop() const { return m_backdrop; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] RowsModel *seasons() { return m_seasons; }
    [[nodiscard]] RowsModel *episodes() { return m_episodes; }
    [[nodiscard]] int selectedSeason() const { return m_selectedSeason; }

    // ---- Steps ------------------------------------------------------------------------------------------
    // The fetch under the loader, once per screen (coming back from the player fetches nothing).
    Q_INVOKABLE void start();
    QCoro::Task<void> fetch();
    // Takes a reply (the body of a successful request) as the fetch does; false when it is no series.
    QCoro::Task<bool> take(QByteArray body, QList<Episode> records);
    Q_INVOKABLE void chooseSeason(int position);
    // An episode of the strip: the position shown goes to 0 and the player is asked for.
    Q_INVOKABLE void chooseEpisode(int row);
    // The screen is left: a reply that arrives later changes nothing.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void dbChanged();
    void seriesChanged();
    void detailsChanged();
    void selectionChanged();
    // The view pushes the series player with these properties.
    void playRequested(const QVariantMap &properties);
    // The series could not be had: the view goes back to the series grid.
    void closeRequested();
    // The view moves the strip's keyboard position to this row (the episode the player started on).
    void episodeShown(int row);

private:
    void select(int position);
    QVariantMap playerProperties(int row) const;

    QPointer<DbHelper> m_db;
    QString m_categoryId;
    qint64 m_seriesId = 0;
    QString m_backdrop;
    bool m_loading = false;
    bool m_started = false;
    bool m_left = false;
    int m_selectedSeason = -1;
    RowsModel *m_seasons;
    RowsModel *m_episodes;
    DbWatch m_watch { this, [this] { refresh(); }, [this] { Q_EMIT seriesChanged(); } };
};
