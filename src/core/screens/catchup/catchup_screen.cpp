/*
 * Lists the live channels that have an archive, and the categories holding them, from the rows of
 * the shared DbHelper. refresh() builds both lists through one ListIndex, whose answers are
 * positions in allLiveChannels, not copies of channels. A notice from the DbHelper only schedules
 * a refresh; the model getters flush it, so the steps that use a row number go through a getter
 * first. open() loads the data and selects "ALL".
 */
#include "screens/catchup/catchup_screen.h"

#include "screens/catchup/catchup_models.h"
#include "session/global_methods_variables.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCatchup, "zentora.catchup")

namespace {

constexpr std::uint8_t kArchive = ListTraits<LiveChannel>::HasArchive;

QString accountOfUser()
{
    return GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
}

} // namespace

CatchupScreen::CatchupScreen(QObject *parent)
    : QObject(parent)
    , m_categories(new RowsModel(
          CatchupRoles::names(),
          [this](int at, int role) {
              // refresh() replaces m_categoryList before the model gets its new rows, so a
              // position the model still holds can lie past the end and then reads as an invalid
              // value.
              return at < m_categoryList.size() ? CatchupRoles::categoryData(m_categoryList.at(at), role)
                                                : QVariant();
          },
          this))
    , m_channels(new RowsModel(
          CatchupRoles::names(), [this](int at, int role) { return channelData(at, role); }, this))
{
    connect(this, &CatchupScreen::loadsChanged, this, [this] {
        m_categories->setLoading(!m_categoriesLoaded);
        m_channels->setLoading(!m_channelsLoaded);
    });
}

CatchupScreen::~CatchupScreen() = default;

QVariant CatchupScreen::channelData(int at, int role) const
{
    return m_db && at < m_db->allLiveChannels.size()
        ? CatchupRoles::channelData(m_db->allLiveChannels.at(at), role)
        : QVariant();
}

void CatchupScreen::setDb(DbHelper *db)
{
    if (m_db == db) return;
    m_db = db;
    // The rows shown so far are positions in the previous database's lists, so they go before the
    // new one is read.
    m_categories->clear();
    m_channels->clear();
    m_watch.follow(db);
    m_watch.schedule();
    Q_EMIT dbChanged();
}

RowsModel *CatchupScreen::catchupCategory()
{
    m_watch.flush();
    return m_categories;
}

RowsModel *CatchupScreen::catchupChannel()
{
    m_watch.flush();
    return m_channels;
}

void CatchupScreen::refresh()
{
    // Stands before the null check so that a refresh pending without a database is settled as
    // well.
    m_watch.settled();
    if (!m_db) return;
    const DbHelper &d = *m_db;

    // Counted from the archive channels the lists show, so a category's count is what choosing it lists.
    const QVector<int> archived = m_index.rows(d.allLiveChannels, d.liveChannelsRevision(), d.liveCategories,
        ListQuery { {}, DbHelper::kAll, 0, kArchive }, &d.liveChannelsEdit());
    // Archive channels in categories "5", "5" and "7" give counts of 2 and 1: "ALL" shows 3, and a
    // category "9" finds 0 and is left out.
    QHash<QString, int> counts;
    for (const int i : archived)
        ++counts[d.allLiveChannels.at(i).categoryId.value_or(QString())];
    LiveCategory all;
    all.id = 0;
    all.categoryId = DbHelper::kAll;
    all.categoryName = DbHelper::kAll;
    all.parentId = 0;
    all.totalChannel = archived.size();
    QList<LiveCategory> list { all };
    // Taken by value because the total is overwritten for this list only; the stored category
    // keeps its own.
    for (LiveCategory c : d.liveCategories) {
        const QString id = c.categoryId.value_or(QString());
        if (c.isLocked || id == DbHelper::kAll || id == DbHelper::kFav || id == DbHelper::kRecent) continue;
        const int n = counts.value(id);
        if (n < 1) continue;
        c.totalChannel = n;
        list.append(c);
    }
    m_categoryList = list;
    // The first function tells which row it is, the second what it shows: when a count goes from 4
    // to 5, the first value stays and the second changes. Both read m_categoryList, which must be
    // assigned before.
    const RowIdentityOf categories(
        [this](int at) { return quint64(qHash(m_categoryList.at(at).categoryId.value_or(QString()))); },
        [this](int at) {
            const LiveCategory &c = m_categoryList.at(at);
            return quint64(qHashMulti(0, c.categoryName.value_or(QString()), c.totalChannel));
        });
    QVector<int> rows(m_categoryList.size());
    std::iota(rows.begin(), rows.end(), 0);
    m_categories->setRows(rows, categories);

    // A search text overrides the category in the index, so matches from other categories are
    // listed too.
    const ListQuery channels { d.searchCatchupChannel(), d.selectCatchup(), 0, kArchive };
    m_channels->setRows(m_index.rows(d.allLiveChannels, d.liveChannelsRevision(), d.liveCategories, channels,
                            &d.liveChannelsEdit()),
        m_index);
}

QList<LiveCategory> CatchupScreen::shownCategories()
{
    (void)catchupCategory();
    return m_categoryList;
}

QList<LiveChannel> CatchupScreen::shownChannels()
{
    QList<LiveChannel> out;
    for (const int i : catchupChannel()->rows())
        out.append(m_db->allLiveChannels.at(i));
    return out;
}

void CatchupScreen::start()
{
    if (m_started) return;
    m_started = true;
    QCoro::connect(open(), this, [] {});
}

QCoro::Task<void> CatchupScreen::open()
{
    m_started = true;
    // The screen or the database can be destroyed while a load is awaited, so no member may be
    // touched after a co_await until both pointers are checked.
    QPointer<CatchupScreen> self = this;
    QPointer<DbHelper> db = m_db;
    if (!db) co_return;
    m_selectedCatIndex = 0;
    Q_EMIT selectionChanged();
    const QString account = accountOfUser();
    // Started together: the connection runs them in this order.
    auto channelsTask = db->getAllChannels(account);
    auto categoriesTask = db->getAllLiveCategory(account);
    try {
        co_await channelsTask;
        if (!self || !db) co_return;
        m_channelsLoaded = true;
    } catch (const std::exception &e) {
        qCWarning(lcCatchup) << "live channels could not be loaded:" << e.what();
    }
    // A separate try, so that the categories are still awaited when the channels failed.
    try {
        co_await categoriesTask;
        if (!self || !db) co_return;
        m_categoriesLoaded = true;
    } catch (const std::exception &e) {
        qCWarning(lcCatchup) << "live categories could not be loaded:" << e.what();
    }
    // Checked again because the catch above arrives here without having done so.
    if (!self || !db) co_return;
    // "ALL" is listed also for an account without categories (with 0 channels).
    m_selectedCatIndex = 0;
    // The selection is set before the refresh, which reads it for the channel query. loadsChanged
    // comes last, so the models leave their loading state with the rows already in place.
    db->selectCatchup(DbHelper::kAll);
    refresh();
    Q_EMIT selectionChanged();
    Q_EMIT loadsChanged();
}

void CatchupScreen::chooseCategory(int row)
{
    if (!m_db) return;
    (void)catchupCategory();
    if (row < 0 || row >= m_categoryList.size()) return;
    // Left in place, the search would go on hiding the chosen category's channels.
    if (!m_db->searchCatchupChannel().isEmpty()) m_db->searchCatchupChannel(QString());
    m_selectedCatIndex = row;
    Q_EMIT selectionChanged();
    m_db->selectCatchup(m_categoryList.at(row).categoryId.value_or(QString()));
    refresh();
    Q_EMIT channelsToTop();
}

void CatchupScreen::chooseChannel(int row)
{
    // The row indexes this list, and the entry there is the channel's position: with { 4, 9, 12 },
    // row 1 opens channel 9.
    const QVector<int> rows = catchupChannel()->rows();
    if (!m_db || row < 0 || row >= rows.size()) return;
    Q_EMIT openDateList(CatchupRecords::channelMap(m_db->allLiveChannels.at(rows.at(row))));
}
