// The catalogue's list loaders and the replacement of a kind's rows by a download.
#include "database_helper.h"
#include "global_methods_variables.h"

#include <QThreadPool>

namespace {

// A list of 100,000 records takes tens of milliseconds to free; the previous list of a loader is handed
// to a pool thread for that, so the user-interface thread never stalls on it.
template<typename Record>
void releaseElsewhere(QList<Record> &&old)
{
    if (old.size() < 5000)
        return;
    QThreadPool::globalInstance()->start([list = std::move(old)]() mutable { list = QList<Record>(); });
}

template<typename Record>
void assignList(QList<Record> &field, QList<Record> fresh)
{
    QList<Record> old = std::exchange(field, std::move(fresh));
    releaseElsewhere(std::move(old));
}

QString activeAccount()
{
    return GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
}

// The category to open the movie and series screens on: "FAVOURITES" when asked for it, else
// "CONTINUE WATCHING" when it has entries, else "ALL". An empty list leaves the selection as it was.
template<typename Category>
std::pair<int, QString> openingCategory(const QList<Category> &list, int selectedIndex)
{
    if (selectedIndex == 2)
        return {2, DbHelper::kFav};
    if (list.size() > 1 && list.at(1).totalChannel >= 1)
        return {1, DbHelper::kRecent};
    return {0, DbHelper::kAll};
}

void bindAndStep(SqlStatement &st, const QVariantList &values)
{
    st.bindAll(values);
    st.execute();
}

} // namespace

std::vector<SqlRow> DbHelper::queryCatalogue(SqliteDb &db, const QString &table, const QString &accountKey, bool copiesOnly)
{
    // Stored order is row order; ORDER BY keeps it whatever index a later version adds.
    if (copiesOnly)
        return db.query(QStringLiteral("SELECT * FROM %1 WHERE userid=? AND categoryId IN (?,?) ORDER BY id").arg(table),
                        {accountKey, kFav, kRecent});
    return db.query(QStringLiteral("SELECT * FROM %1 WHERE userid=? ORDER BY id").arg(table), {accountKey});
}

QCoro::Task<QList<LiveCategory>> DbHelper::getAllLiveCategory(QString accountKey)
{
    QList<LiveCategory> list = co_await readCatalogue<LiveCategory>(QStringLiteral("LIVE_CATEGORY"), accountKey);
    liveCategories = list;
    if (!list.isEmpty()) {
        if (m_liveSelectedCatIndex == 2) {
            m_selectChannelCatWise = kFav;
        } else {
            const auto recent = std::find_if(list.cbegin(), list.cend(),
                                             [](const LiveCategory &c) { return c.categoryId == kRecent; });
            if (m_liveSelectedCatIndex == 0 && recent != list.cend() && recent->totalChannel >= 1) {
                m_liveSelectedCatIndex = 1;
                m_selectChannelCatWise = kRecent;
            } else {
                m_liveSelectedCatIndex = 0;
                m_selectChannelCatWise = kAll;
            }
        }
    }
    co_return list;
}

QCoro::Task<QList<LiveChannel>> DbHelper::getAllChannels(QString accountKey)
{
    QList<LiveChannel> list = co_await readCatalogue<LiveChannel>(QStringLiteral("LIVE_CHANNEL"), accountKey);
    assignList(allLiveChannels, list);
    m_sort = GlobalMethodsVarialbles::instance().liveSortValue;
    co_return list;
}

QCoro::Task<QList<MovieCategory>> DbHelper::getAllCategoriesMovie()
{
    QList<MovieCategory> list = co_await readCatalogue<MovieCategory>(QStringLiteral("MOVIES_CATEGORY"), activeAccount());
    movieCategories = list;
    if (!list.isEmpty())
        std::tie(m_movieSelectedCatIndex, m_selectMovieCategory) = openingCategory(list, m_movieSelectedCatIndex);
    co_return list;
}

QCoro::Task<QList<MovieModel>> DbHelper::getAllMovies()
{
    QList<MovieModel> list = co_await readCatalogue<MovieModel>(QStringLiteral("MOVIES"), activeAccount());
    assignList(allMovies, list);
    m_sort = GlobalMethodsVarialbles::instance().movieSortValue;
    co_return list;
}

QCoro::Task<QList<SeriesCategory>> DbHelper::getAllCategoriesSeries()
{
    QList<SeriesCategory> list = co_await readCatalogue<SeriesCategory>(QStringLiteral("SERIES_CATEGORY"), activeAccount());
    seriesCategories = list;
    if (!list.isEmpty())
        std::tie(m_seriesSelectedCatIndex, m_selectSeriesCategory) = openingCategory(list, m_seriesSelectedCatIndex);
    co_return list;
}

QCoro::Task<QList<SeriesModel>> DbHelper::getAllSeries()
{
    QList<SeriesModel> list = co_await readCatalogue<SeriesModel>(QStringLiteral("SERIES"), activeAccount());
    assignList(allSeries, list);
    m_sort = GlobalMethodsVarialbles::instance().seriesSortValue;
    co_return list;
}

QCoro::Task<void> DbHelper::replaceRows(QString table, QString accountKey, bool keepCopies, RowEmitter rows,
                                        QList<qint64> deleteIds)
{
    auto job = db().run([table, accountKey, keepCopies, rows = std::move(rows), deleteIds](SqliteDb &db) {
        SqlTransaction tx(db);
        if (keepCopies) {
            // A row whose category is NULL is no copy either: it goes with the others.
            db.execute(QStringLiteral("DELETE FROM %1 WHERE userid=? AND (categoryId IS NULL OR categoryId NOT IN (?,?))").arg(table),
                       {accountKey, kFav, kRecent});
        } else {
            db.execute(QStringLiteral("DELETE FROM %1 WHERE userid=?").arg(table), {accountKey});
        }
        std::unique_ptr<SqlStatement> insert;
        QStringList keys;
        rows([&](const ColumnMap &row) {
            if (!insert || row.keys() != keys) {
                keys = row.keys();
                const QString marks = QStringLiteral("?,").repeated(keys.size()).chopped(1);
                insert = std::make_unique<SqlStatement>(
                    db.handle(), QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(table, keys.join(QLatin1Char(',')), marks));
            }
            bindAndStep(*insert, row.values());
        });
        insert.reset();
        if (!deleteIds.isEmpty()) {
            SqlStatement del(db.handle(), QStringLiteral("DELETE FROM %1 WHERE id=? AND userid=?").arg(table));
            for (const qint64 id : deleteIds)
                bindAndStep(del, {qlonglong(id), accountKey});
        }
        tx.commit();
    });
    co_await job;
}
