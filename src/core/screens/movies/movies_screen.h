#pragma once

#include "screens/common/list_index.h"
#include "screens/common/list_traits.h"
#include "screens/common/rows_model.h"
#include "state/database_helper.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

// The movies screen's state and steps: the two loads and the category to open on, the category panel
// and the poster grid (with the searches, the sort and the "CONTINUE WATCHING" order), choosing a
// category or a movie, the hearts and clear marks, and the sort.
class MoviesScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(int startMode READ startMode WRITE setStartMode NOTIFY startModeChanged)
    Q_PROPERTY(RowsModel *moviesCategories READ moviesCategories CONSTANT)
    Q_PROPERTY(RowsModel *movies READ movies CONSTANT)
    Q_PROPERTY(int selectedCatIndex READ selectedCatIndex NOTIFY selectionChanged)

public:
    // Opened from a favourite movie: the favourites.
    static constexpr int kFavouritesMode = 2;

    explicit MoviesScreen(QObject *parent = nullptr);
    ~MoviesScreen() override;

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] int startMode() const { return m_startMode; }
    void setStartMode(int v);

    [[nodiscard]] RowsModel *moviesCategories();
    [[nodiscard]] RowsModel *movies();
    [[nodiscard]] int selectedCatIndex() const { return m_selectedCatIndex; }

    // The shown lists as records (tests, benchmarks).
    [[nodiscard]] QList<MovieModel> shownMovies();
    [[nodiscard]] QList<MovieCategory> shownCategories();
    // Recomputes the shown lists now (they are otherwise recomputed once per burst of notifications).
    Q_INVOKABLE void refresh();

    // ---- Steps ------------------------------------------------------------------------------------------
    // Opening: both searches emptied, the start category settled, then the categories and the movies
    // loaded. A failed load leaves its list loading.
    QCoro::Task<void> open();
    Q_INVOKABLE void start();
    Q_INVOKABLE void chooseCategory(int row);
    // A tile chosen: setFav follows the movie, and the information screen is asked for with the
    // properties it takes (informationRequested).
    Q_INVOKABLE void chooseMovie(int row);
    Q_INVOKABLE void toggleFavourite(int row);
    // The clear mark of a "CONTINUE WATCHING" tile: that movie leaves "CONTINUE WATCHING".
    Q_INVOKABLE void clearRecent(int row);
    Q_INVOKABLE void setSortValue(int sort);
    [[nodiscard]] Q_INVOKABLE int sortValue() const;
    // Leaving: the search texts go.
    Q_INVOKABLE void leave();

    // The information screen's properties for the movie at a row of the grid.
    [[nodiscard]] QVariantMap informationProperties(int row);

Q_SIGNALS:
    void dbChanged();
    void startModeChanged();
    void selectionChanged();
    // The view shows the information screen with these properties.
    void informationRequested(const QVariantMap &properties);
    // After a category choice the grid goes back to its top.
    void moviesToTop();

private:
    void scheduleRefresh();

    QPointer<DbHelper> m_db;
    int m_startMode = 0;
    ListIndex<MovieModel> m_index;
    RowsModel *m_categories;
    RowsModel *m_movies;
    bool m_refreshPending = false;
    bool m_started = false;
    bool m_categoriesLoaded = false;
    bool m_moviesLoaded = false;
    int m_selectedCatIndex = 0;
    std::optional<MovieCategory> m_selectedCategory;
    QMetaObject::Connection m_dbConnection;
};
