#pragma once

#include "screens/common/db_watch.h"
#include "screens/common/list_index.h"
#include "screens/common/list_traits.h"
#include "screens/common/poster_rows.h"
#include "screens/common/rows_model.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "state/kind_lists.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcPosterGrid)

// A poster screen (movies, series): the two loads and the category to open on, the category panel and
// the poster grid (with the searches, the sort and the "CONTINUE WATCHING" order), choosing a category
// or an item, the hearts and clear marks, and the sort. What differs between the kinds is data: the
// shared state's fields of the kind (PosterGridFields) and the properties the kind's information
// screen takes (informationProperties).
class PosterGridScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DbHelper *db READ db WRITE setDb NOTIFY dbChanged)
    Q_PROPERTY(int startMode READ startMode WRITE setStartMode NOTIFY startModeChanged)
    Q_PROPERTY(RowsModel *categories READ categories CONSTANT)
    Q_PROPERTY(RowsModel *items READ items CONSTANT)
    Q_PROPERTY(int selectedCatIndex READ selectedCatIndex NOTIFY selectionChanged)

public:
    // Opened from a favourite: the favourites.
    static constexpr int kFavouritesMode = 2;

    explicit PosterGridScreen(QObject *parent = nullptr)
        : QObject(parent)
    { }

    [[nodiscard]] DbHelper *db() const { return m_db; }
    void setDb(DbHelper *db);
    [[nodiscard]] int startMode() const { return m_startMode; }
    void setStartMode(int v);
    [[nodiscard]] RowsModel *categories();
    [[nodiscard]] RowsModel *items();
    [[nodiscard]] int selectedCatIndex() const { return m_selectedCatIndex; }

    // Recomputes the shown lists now (they are otherwise recomputed once per burst of notifications).
    Q_INVOKABLE virtual void refresh() = 0;

    // ---- Steps ------------------------------------------------------------------------------------------
    // Opening: both searches emptied, the start category settled, then the categories and the items
    // loaded. A failed load leaves its list loading.
    virtual QCoro::Task<void> open() = 0;
    Q_INVOKABLE void start();
    Q_INVOKABLE virtual void chooseCategory(int row) = 0;
    // A tile chosen: setFav follows the item, and the information screen is asked for with the
    // properties it takes (informationRequested).
    Q_INVOKABLE virtual void chooseItem(int row) = 0;
    Q_INVOKABLE virtual void toggleFavourite(int row) = 0;
    // The clear mark of a "CONTINUE WATCHING" tile: that item leaves "CONTINUE WATCHING".
    Q_INVOKABLE virtual void clearRecent(int row) = 0;
    Q_INVOKABLE virtual void setSortValue(int sort) = 0;
    [[nodiscard]] Q_INVOKABLE virtual int sortValue() const = 0;
    // Leaving: the search texts go.
    Q_INVOKABLE virtual void leave() = 0;

Q_SIGNALS:
    void dbChanged();
    void startModeChanged();
    void selectionChanged();
    // The view shows the information screen with these properties.
    void informationRequested(const QVariantMap &properties);
    // After a category choice the grid goes back to its top.
    void itemsToTop();

protected:
    QPointer<DbHelper> m_db;
    int m_startMode = 0;
    RowsModel *m_categories = nullptr;
    RowsModel *m_items = nullptr;
    DbWatch m_watch { this, [this] { refresh(); } };
    bool m_started = false;
    bool m_categoriesLoaded = false;
    bool m_itemsLoaded = false;
    int m_selectedCatIndex = 0;
};

// Where a poster screen finds its kind's fields of the shared state, its loads, its favourite and
// "CONTINUE WATCHING" operations and its sort preference.
template<typename Item> struct PosterGridFields;

template<> struct PosterGridFields<MovieModel>
{
    static QString search(const DbHelper &d) { return d.searchMovie(); }
    static void setSearch(DbHelper &d, const QString &t) { d.searchMovie(t); }
    static void setCategorySearch(DbHelper &d, const QString &t) { d.searchMovieCategory(t); }
    static QString categorySearch(const DbHelper &d) { return d.searchMovieCategory(); }
    static QString selectedCategory(const DbHelper &d) { return d.selectMovieCategory(); }
    static void selectCategory(DbHelper &d, const QString &id) { d.selectMovieCategory(id); }
    static int openingIndex(const DbHelper &d) { return d.movieSelectedCatIndex(); }
    static void setOpeningIndex(DbHelper &d, int at) { d.movieSelectedCatIndex(at); }
    static auto loadCategories(DbHelper &d) { return d.getAllCategoriesMovie(); }
    static auto loadItems(DbHelper &d) { return d.getAllMovies(); }
    static auto toggleFavourite(DbHelper &d, MovieModel m) { return d.addRemoveFavMovie(std::move(m)); }
    static auto deleteRecent(DbHelper &d, qint64 id) { return d.deleteRecentMovie(id); }
    static constexpr IntPreference sortPreference = Pref::SortMovie;
    static int sortValue() { return GlobalMethodsVarialbles::instance().movieSortValue; }
    static const char *what() { return "movies"; }
};

template<> struct PosterGridFields<SeriesModel>
{
    static QString search(const DbHelper &d) { return d.searchSeries(); }
    static void setSearch(DbHelper &d, const QString &t) { d.searchSeries(t); }
    static void setCategorySearch(DbHelper &d, const QString &t) { d.searchSeriesCat(t); }
    static QString categorySearch(const DbHelper &d) { return d.searchSeriesCat(); }
    static QString selectedCategory(const DbHelper &d) { return d.selectSeriesCategory(); }
    static void selectCategory(DbHelper &d, const QString &id) { d.selectSeriesCategory(id); }
    static int openingIndex(const DbHelper &d) { return d.seriesSelectedCatIndex(); }
    static void setOpeningIndex(DbHelper &d, int at) { d.seriesSelectedCatIndex(at); }
    static auto loadCategories(DbHelper &d) { return d.getAllCategoriesSeries(); }
    static auto loadItems(DbHelper &d) { return d.getAllSeries(); }
    static auto toggleFavourite(DbHelper &d, SeriesModel s) { return d.addRemoveFavSeries(std::move(s)); }
    static auto deleteRecent(DbHelper &d, qint64 id) { return d.deleteRecentSeries(id); }
    static constexpr IntPreference sortPreference = Pref::SortSeries;
    static int sortValue() { return GlobalMethodsVarialbles::instance().seriesSortValue; }
    static const char *what() { return "series"; }
};

// The steps of a poster screen over one kind.
template<typename Item> class PosterGridScreenOf : public PosterGridScreen
{
    using Fields = PosterGridFields<Item>;
    using Lists = KindLists<Item>;
    using Category = std::decay_t<decltype(Lists::categories(std::declval<DbHelper &>()).first())>;

public:
    explicit PosterGridScreenOf(QObject *parent = nullptr)
        : PosterGridScreen(parent)
    {
        m_categories = PosterRows::categoriesModel<Item>(this);
        m_items = PosterRows::itemsModel<Item>(this);
    }

    // The shown lists as records (tests, benchmarks).
    [[nodiscard]] QList<Item> shownItems()
    {
        QList<Item> out;
        for (const int i : items()->rows())
            out.append(Lists::items(*m_db).at(i));
        return out;
    }
    [[nodiscard]] QList<Category> shownCategories()
    {
        QList<Category> out;
        for (const int i : categories()->rows())
            out.append(Lists::categories(*m_db).at(i));
        return out;
    }
    // The item at a row of the grid; none outside it.
    [[nodiscard]] const Item *itemAt(int row)
    {
        const QVector<int> rows = items()->rows();
        if (!m_db || row < 0 || row >= rows.size()) return nullptr;
        return &Lists::items(*m_db).at(rows.at(row));
    }
    // The category chosen in the panel (none before the categories are loaded).
    [[nodiscard]] std::optional<Category> selectedCategory() const { return m_selectedCategory; }

    void refresh() override
    {
        m_watch.settled();
        if (!m_db) return;
        const DbHelper &d = *m_db;
        // The lists show what the shared state holds; the spinners say whether this screen's loads ended.
        const auto &cats = Lists::categories(d);
        m_categories->setRows(
            listedCategories(cats, Fields::categorySearch(d)), PosterRows::categoryIdentity(cats));
        const ListQuery q { Fields::search(d), Fields::selectedCategory(d), d.sort() };
        m_items->setRows(
            m_index.rows(Lists::items(d), Lists::revision(d), cats, q, &Lists::edit(d)), m_index);
        m_categories->setLoading(!m_categoriesLoaded);
        m_items->setLoading(!m_itemsLoaded);
    }

    QCoro::Task<void> open() override
    {
        m_started = true;
        QPointer<PosterGridScreen> self = this;
        QPointer<DbHelper> db = m_db;
        if (!db) co_return;
        Fields::setSearch(*db, QString());
        Fields::setCategorySearch(*db, QString());
        Fields::setOpeningIndex(*db, m_startMode == kFavouritesMode ? 2 : 0);

        // Started together so that the connection runs them in this order: the category to open on is
        // settled before the items are listed.
        auto categoriesTask = Fields::loadCategories(*db);
        auto itemsTask = Fields::loadItems(*db);
        try {
            const auto loaded = co_await categoriesTask;
            if (!self || !db) co_return;
            if (!loaded.isEmpty()) {
                m_selectedCatIndex = Fields::openingIndex(*db);
                m_selectedCategory = loaded.value(m_selectedCatIndex);
            }
            m_categoriesLoaded = true;
            refresh();
            Q_EMIT selectionChanged();
        } catch (const std::exception &e) {
            qCWarning(lcPosterGrid) << Fields::what() << "categories could not be loaded:" << e.what();
        }
        try {
            co_await itemsTask;
            if (!self || !db) co_return;
            m_itemsLoaded = true;
            refresh();
            db->notifyListeners();
        } catch (const std::exception &e) {
            qCWarning(lcPosterGrid) << Fields::what() << "could not be loaded:" << e.what();
        }
    }

    void chooseCategory(int row) override
    {
        if (!m_db) return;
        const QVector<int> rows = categories()->rows();
        if (row < 0 || row >= rows.size()) return;
        if (!Fields::search(*m_db).isEmpty()) Fields::setSearch(*m_db, QString());
        const Category c = Lists::categories(*m_db).at(rows.at(row));
        m_selectedCategory = c;
        m_selectedCatIndex = row;
        Q_EMIT selectionChanged();
        Fields::selectCategory(*m_db, c.categoryId.value_or(QString()));
        refresh();
        Q_EMIT itemsToTop();
    }

    void chooseItem(int row) override
    {
        const QVariantMap properties = informationProperties(row);
        const Item *item = itemAt(row);
        if (properties.isEmpty() || !item) return;
        m_db->setFav(int(item->isFav));
        Q_EMIT informationRequested(properties);
    }

    void toggleFavourite(int row) override
    {
        if (const Item *item = itemAt(row))
            QCoro::connect(Fields::toggleFavourite(*m_db, *item), this, [] {});
    }

    void clearRecent(int row) override
    {
        const Item *item = itemAt(row);
        if (!item || ListTraits<Item>::category(*item) != DbHelper::kRecent || !item->id) return;
        QCoro::connect(Fields::deleteRecent(*m_db, *item->id), this, [] {});
    }

    void setSortValue(int sort) override
    {
        if (!m_db || sort < 0 || sort > 3) return;
        m_db->sort(sort);
        GlobalMethodsVarialbles::instance().savePreference(Fields::sortPreference, sort);
    }

    [[nodiscard]] int sortValue() const override { return Fields::sortValue(); }

    void leave() override
    {
        if (!m_db) return;
        Fields::setSearch(*m_db, QString());
        Fields::setCategorySearch(*m_db, QString());
    }

    // The information screen's properties for the item at a row of the grid; empty outside the grid.
    [[nodiscard]] virtual QVariantMap informationProperties(int row) = 0;

protected:
    ListIndex<Item> m_index;
    std::optional<Category> m_selectedCategory;
};
