/*
 * Fills three category columns and hands the lock switches on to DbHelper. start() raises the
 * shared flag and calls load(), which starts three reads and waits for them in the order live,
 * movies, series; after each wait the column leaves its loading state and refresh() copies its
 * list from DbHelper and sets the rows. refresh() also runs on each DbHelper notification. The db
 * must be set before start(), since load() does nothing without one.
 */
#include "screens/parental/parental_control_screen.h"

#include "session/global_methods_variables.h"

#include <QLoggingCategory>

#include <numeric>

Q_LOGGING_CATEGORY(lcParentalScreen, "zentora.parental.screen")

namespace {
const QHash<int, QByteArray> kRoles { { ParentalControlScreen::NameRole, "name" },
    { ParentalControlScreen::LockedRole, "locked" } };

template<typename Category> RowsModel *makeModel(const QList<Category> &list, QObject *parent)
{
    // The reader keeps a reference to the list, not a copy, so the list must stay in place as long
    // as the model reads rows. A new list assigned to the same member is seen at once.
    return new RowsModel(
        kRoles,
        [&list](int at, int role) -> QVariant {
            const Category &c = list.at(at);
            if (role == ParentalControlScreen::NameRole) return c.categoryName.value_or(QString());
            if (role == ParentalControlScreen::LockedRole) return c.isLocked != 0;
            return {};
        },
        parent);
}

// One row per category, known by its id; a lock changes the row's digest, so only its switch moves.
template<typename Category> void show(RowsModel *model, const QList<Category> &list)
{
    // Every category gets a row in list order: three categories give 0, 1, 2. The toggle methods
    // rely on this when they use a row as a list index.
    QVector<int> rows(list.size());
    std::iota(rows.begin(), rows.end(), 0);
    const RowIdentityOf identity(
        [&](int i) { return quint64(qHash(list.at(i).categoryId.value_or(QString()))); },
        [&](int i) { return quint64(list.at(i).isLocked != 0); });
    model->setRows(std::move(rows), identity);
}
} // namespace

ParentalControlScreen::ParentalControlScreen(QObject *parent)
    : QObject(parent)
    , m_liveModel(makeModel(m_live, this))
    , m_movieModel(makeModel(m_movies, this))
    , m_seriesModel(makeModel(m_series, this))
{ }

ParentalControlScreen::~ParentalControlScreen()
{
    finish();
}

void ParentalControlScreen::finish()
{
    // A screen that was never started leaves the shared flag alone, and the destructor does
    // nothing more after an explicit finish().
    if (!m_started) return;
    m_started = false;
    auto &g = GlobalMethodsVarialbles::instance();
    g.parentalScreenOpen = false;
    g.announceValues();
}

void ParentalControlScreen::setDb(DbHelper *db)
{
    if (m_db == db) return;
    // Without this the former DbHelper's notifications would go on calling refresh().
    if (m_db) disconnect(m_db, nullptr, this, nullptr);
    m_db = db;
    if (m_db) connect(m_db, &DbHelper::notified, this, &ParentalControlScreen::refresh);
    Q_EMIT dbChanged();
}

void ParentalControlScreen::start()
{
    // A repeated call loads nothing; after finish() a new start() raises the flag and loads again.
    if (m_started) return;
    m_started = true;
    auto &g = GlobalMethodsVarialbles::instance();
    g.parentalScreenOpen = true;
    g.announceValues();
    load();
}

QCoro::Task<void> ParentalControlScreen::load()
{
    QPointer<DbHelper> db = m_db;
    if (!db) co_return;
    QPointer<ParentalControlScreen> self(this);
    const QString key = GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
    // The three reads queue at once on the connection; each column shows its rows when its read is done.
    auto live = db->getAllLiveCategory(key);
    auto movies = db->getAllCategoriesMovie();
    auto series = db->getAllCategoriesSeries();
    // A column whose read failed shows no rows rather than a spinner for ever.
    try {
        co_await live;
    } catch (const std::exception &e) {
        qCWarning(lcParentalScreen) << "live categories could not be loaded:" << e.what();
    }
    // The screen may be destroyed during a read, so each wait is followed by this test before a
    // member is used.
    if (!self) co_return;
    // The loading state has to end before refresh(), which skips a column that is still loading;
    // the other way round the rows would be missing until the next notification.
    m_liveModel->setLoading(false);
    refresh();
    try {
        // A movie read that ends before the live one is still shown only after it, because the
        // waits run one after another.
        co_await movies;
    } catch (const std::exception &e) {
        qCWarning(lcParentalScreen) << "movie categories could not be loaded:" << e.what();
    }
    if (!self) co_return;
    m_movieModel->setLoading(false);
    refresh();
    try {
        co_await series;
    } catch (const std::exception &e) {
        qCWarning(lcParentalScreen) << "series categories could not be loaded:" << e.what();
    }
    if (!self) co_return;
    m_seriesModel->setLoading(false);
    refresh();
}

void ParentalControlScreen::refresh()
{
    if (!m_db) return;
    // A notification can arrive while reads are running; a column still loading is passed over and
    // gets its rows from load() later.
    if (!m_liveModel->loading()) {
        m_live = m_db->liveCatoriesForParental();
        show(m_liveModel, m_live);
    }
    if (!m_movieModel->loading()) {
        m_movies = m_db->movieCatoriesForParental();
        show(m_movieModel, m_movies);
    }
    if (!m_seriesModel->loading()) {
        m_series = m_db->seriesCatoriesForParental();
        show(m_seriesModel, m_series);
    }
}

void ParentalControlScreen::toggleLive(int row)
{
    // The row is checked against the list last copied by refresh(). The switch moves when
    // refresh() copies the changed list, not here.
    if (m_db && row >= 0 && row < m_live.size()) m_db->liveHideUnhide(m_live.at(row));
}

void ParentalControlScreen::toggleMovie(int row)
{
    if (m_db && row >= 0 && row < m_movies.size()) m_db->movieHideUnhide(m_movies.at(row));
}

void ParentalControlScreen::toggleSeries(int row)
{
    if (m_db && row >= 0 && row < m_series.size()) m_db->seriesHideUnhide(m_series.at(row));
}
