#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include "screens/common/rows_model.h"
#include "state/database_helper.h"

// The parental-control screen's steps: the live, movie and series categories of the active account in
// three columns (each with its spinner until loaded), a switch per category that locks or frees it, and
// parentalScreenOpen while the screen exists (the PIN dialog opens in change mode then).
class ParentalControlScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(RowsModel *liveCategories READ liveCategories CONSTANT)
    Q_PROPERTY(RowsModel *movieCategories READ movieCategories CONSTANT)
    Q_PROPERTY(RowsModel *seriesCategories READ seriesCategories CONSTANT)

public:
    enum Role { NameRole = Qt::UserRole + 1, LockedRole };
    Q_ENUM(Role)

    explicit ParentalControlScreen(QObject *parent = nullptr);
    ~ParentalControlScreen() override;

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] RowsModel *liveCategories() const { return m_liveModel; }
    [[nodiscard]] RowsModel *movieCategories() const { return m_movieModel; }
    [[nodiscard]] RowsModel *seriesCategories() const { return m_seriesModel; }

    // Sets parentalScreenOpen and starts the three loads on db.
    Q_INVOKABLE void start();
    // The screen leaves the navigation: parentalScreenOpen ends (also when the object goes).
    Q_INVOKABLE void finish();
    QCoro::Task<void> load();
    // The rows again from db's category lists (they changed).
    Q_INVOKABLE void refresh();

    // The switch of a row: locks the category when free, frees it when locked.
    Q_INVOKABLE void toggleLive(int row);
    Q_INVOKABLE void toggleMovie(int row);
    Q_INVOKABLE void toggleSeries(int row);

Q_SIGNALS:
    void dbChanged();

private:
    QPointer<DbHelper> m_db;
    RowsModel *m_liveModel;
    RowsModel *m_movieModel;
    RowsModel *m_seriesModel;
    QList<LiveCategory> m_live;
    QList<MovieCategory> m_movies;
    QList<SeriesCategory> m_series;
    bool m_started = false;
};
