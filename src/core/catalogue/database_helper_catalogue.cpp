// The catalogue's list loaders and the replacement of a kind's rows by a download.
#include "session/global_methods_variables.h"
#include "state/database_helper.h"

#include <QStringEncoder>
#include <QThreadPool>

#include <sqlite3.h>

namespace {

// A list of 100,000 records takes tens of milliseconds to free; the previous list of a loader is handed
// to a pool thread for that, so the user-interface thread never stalls on it.
template<typename Record> void releaseElsewhere(QList<Record> &&old)
{
    if (old.size() < 5000) return;
    QThreadPool::globalInstance()->start([list = std::move(old)]() mutable { list = QList<Record>(); });
}

template<typename Record> void assignList(QList<Record> &field, QList<Record> fresh)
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
    if (selectedIndex == 2) return { 2, DbHelper::kFav };
    if (list.size() > 1 && list.at(1).totalChannel >= 1) return { 1, DbHelper::kRecent };
    return { 0, DbHelper::kAll };
}

void bindAndStep(SqlStatement &st, const QVariantList &values)
{
    st.bindAll(values);
    st.execute();
}

// Rows of one record type name the same columns, the very same texts: compared by address first.
bool sameKeys(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).constData() != b.at(i).constData() && a.at(i) != b.at(i)) return false;
    }
    return true;
}

// The insert of a catalogue table's rows: hundreds of thousands of rows in one go, so texts are turned
// into UTF-8 in buffers kept from row to row instead of a new allocation per value.
class RowInserter
{
public:
    RowInserter(SqliteDb &db, const QString &table, const QStringList &keys)
        : m_db(db.handle())
        , m_buffers(size_t(keys.size()))
    {
        const QByteArray sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                   .arg(table, keys.join(QLatin1Char(',')),
                                       QStringLiteral("?,").repeated(keys.size()).chopped(1))
                                   .toUtf8();
        check(sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_stmt, nullptr));
    }
    ~RowInserter() { sqlite3_finalize(m_stmt); }
    RowInserter(const RowInserter &) = delete;
    RowInserter &operator=(const RowInserter &) = delete;

    void insert(const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            bind(i, values.at(i));
        check(sqlite3_step(m_stmt));
        sqlite3_reset(m_stmt);
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw DbError(std::string("catalogue insert failed: ") + sqlite3_errmsg(m_db));
    }
    void bind(int i, const QVariant &v)
    {
        if (!v.isValid() || v.isNull()) {
            check(sqlite3_bind_null(m_stmt, i + 1));
            return;
        }
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Bool:
            check(sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong()));
            return;
        case QMetaType::Double:
            check(sqlite3_bind_double(m_stmt, i + 1, v.toDouble()));
            return;
        case QMetaType::QString:
            text(i, *static_cast<const QString *>(v.constData()));
            return;
        default:
            text(i, v.toString());
        }
    }
    void text(int i, QStringView s)
    {
        QByteArray &buffer = m_buffers[size_t(i)];
        if (buffer.size() < s.size() * 3) buffer.resize(s.size() * 3);
        const char *end = m_encoder.appendToBuffer(buffer.data(), s);
        // Valid until the next bind of this column, which comes after the step.
        check(sqlite3_bind_text(
            m_stmt, i + 1, buffer.constData(), int(end - buffer.constData()), SQLITE_STATIC));
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    std::vector<QByteArray> m_buffers;
    QStringEncoder m_encoder { QStringEncoder::Utf8, QStringEncoder::Flag::Stateless };
};

} // namespace

std::vector<SqlRow> DbHelper::queryCatalogue(
    SqliteDb &db, const QString &table, const QString &accountKey, bool copiesOnly)
{
    // Stored order is row order; ORDER BY keeps it whatever index a later version adds.
    if (copiesOnly)
        return db.query(
            QStringLiteral("SELECT * FROM %1 WHERE userid=? AND categoryId IN (?,?) ORDER BY id").arg(table),
            { accountKey, kFav, kRecent });
    return db.query(QStringLiteral("SELECT * FROM %1 WHERE userid=? ORDER BY id").arg(table), { accountKey });
}

QCoro::Task<QList<LiveCategory>> DbHelper::getAllLiveCategory(QString accountKey)
{
    QList<LiveCategory> list
        = co_await readCatalogue<LiveCategory>(QStringLiteral("LIVE_CATEGORY"), accountKey);
    liveCategories = list;
    if (!list.isEmpty()) {
        if (m_liveSelectedCatIndex == 2) {
            m_selectChannelCatWise = kFav;
        } else {
            const auto recent = std::find_if(
                list.cbegin(), list.cend(), [](const LiveCategory &c) { return c.categoryId == kRecent; });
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
    touchLiveChannels();
    m_sort = GlobalMethodsVarialbles::instance().liveSortValue;
    co_return list;
}

QCoro::Task<QList<MovieCategory>> DbHelper::getAllCategoriesMovie()
{
    QList<MovieCategory> list
        = co_await readCatalogue<MovieCategory>(QStringLiteral("MOVIES_CATEGORY"), activeAccount());
    movieCategories = list;
    if (!list.isEmpty())
        std::tie(m_movieSelectedCatIndex, m_selectMovieCategory)
            = openingCategory(list, m_movieSelectedCatIndex);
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
    QList<SeriesCategory> list
        = co_await readCatalogue<SeriesCategory>(QStringLiteral("SERIES_CATEGORY"), activeAccount());
    seriesCategories = list;
    if (!list.isEmpty())
        std::tie(m_seriesSelectedCatIndex, m_selectSeriesCategory)
            = openingCategory(list, m_seriesSelectedCatIndex);
    co_return list;
}

QCoro::Task<QList<SeriesModel>> DbHelper::getAllSeries()
{
    QList<SeriesModel> list = co_await readCatalogue<SeriesModel>(QStringLiteral("SERIES"), activeAccount());
    assignList(allSeries, list);
    m_sort = GlobalMethodsVarialbles::instance().seriesSortValue;
    co_return list;
}

QCoro::Task<void> DbHelper::replaceRows(
    QString table, QString accountKey, bool keepCopies, RowEmitter rows, QList<qint64> deleteIds)
{
    auto job = db().run([table, accountKey, keepCopies, rows = std::move(rows), deleteIds](SqliteDb &db) {
        SqlTransaction tx(db);
        if (keepCopies) {
            // A row whose category is NULL is no copy either: it goes with the others.
            db.execute(
                QStringLiteral(
                    "DELETE FROM %1 WHERE userid=? AND (categoryId IS NULL OR categoryId NOT IN (?,?))")
                    .arg(table),
                { accountKey, kFav, kRecent });
        } else {
            db.execute(QStringLiteral("DELETE FROM %1 WHERE userid=?").arg(table), { accountKey });
        }
        std::unique_ptr<RowInserter> insert;
        QStringList keys;
        rows([&](const ColumnMap &row) {
            if (!insert || !sameKeys(row.keys(), keys)) {
                keys = row.keys();
                insert = std::make_unique<RowInserter>(db, table, keys);
            }
            insert->insert(row.values());
        });
        insert.reset();
        if (!deleteIds.isEmpty()) {
            SqlStatement del(
                db.handle(), QStringLiteral("DELETE FROM %1 WHERE id=? AND userid=?").arg(table));
            for (const qint64 id : deleteIds)
                bindAndStep(del, { qlonglong(id), accountKey });
        }
        tx.commit();
    });
    co_await job;
}
