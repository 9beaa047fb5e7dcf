#include "screens/live/live_tv_screen.h"

#include "net/player_api.h"
#include "session/global_methods_variables.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLive, "zentora.live")

namespace {

QString accountOfUser()
{
    return GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
}

} // namespace

LiveTVScreen::LiveTVScreen(QObject *parent)
    : PlaybackSource(parent)
    , m_categories(new RowsModel(
          LiveRoles::names(),
          [this](int at, int role) {
              return m_db && at < m_db->liveCategories.size()
                  ? LiveRoles::categoryData(m_db->liveCategories.at(at), role)
                  : QVariant();
          },
          this))
    , m_channels(new RowsModel(
          LiveRoles::names(), [this](int at, int role) { return channelData(at, role); }, this))
    , m_epgChannels(new RowsModel(
          LiveRoles::names(), [this](int at, int role) { return channelData(at, role); }, this))
    , m_epg(new EpgRowsModel(this))
{
    const auto &g = GlobalMethodsVarialbles::instance();
    m_streamBase = PlayerApi::liveBase(
        g.serverUrl, g.userInfo.username.value_or(QString()), g.userInfo.password.value_or(QString()));
    m_numberTimer.setSingleShot(true);
    m_numberTimer.setInterval(kNumberPauseMs);
    connect(&m_numberTimer, &QTimer::timeout, this, [this] { commitNumber(); });
    connect(this, &LiveTVScreen::loadsChanged, this, &LiveTVScreen::showLoads);
    connect(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::guideInstalled, this,
        [this](const QString &key) {
            if (key == accountOfUser()) QCoro::connect(reloadGuide(), this, [] {});
        });
}

LiveTVScreen::~LiveTVScreen() = default;

QVariant LiveTVScreen::channelData(int at, int role) const
{
    return m_db && at < m_db->allLiveChannels.size()
        ? LiveRoles::channelData(m_db->allLiveChannels.at(at), role)
        : QVariant();
}

void LiveTVScreen::showLoads()
{
    m_categories->setLoading(!m_categoriesLoaded);
    m_channels->setLoading(!m_channelsLoaded);
    m_epgChannels->setLoading(!m_channelsLoaded);
    m_epg->setLoading(!m_epgLoaded);
}

void LiveTVScreen::setDb(DbHelper *db)
{
    if (m_db == db) return;
    if (m_dbConnection) disconnect(m_dbConnection);
    m_db = db;
    m_categories->clear();
    m_channels->clear();
    m_epgChannels->clear();
    if (db) m_dbConnection = connect(db, &DbHelper::notified, this, &LiveTVScreen::scheduleRefresh);
    // The shared state already holds lists and choices: show them.
    scheduleRefresh();
    Q_EMIT dbChanged();
}

void LiveTVScreen::setStartIndex(int v)
{
    m_startIndex = v;
    Q_EMIT startChanged();
}

void LiveTVScreen::setStartMode(int v)
{
    m_startMode = v;
    Q_EMIT startChanged();
}

RowsModel *LiveTVScreen::liveCatories()
{
    if (m_refreshPending) refresh();
    return m_categories;
}

RowsModel *LiveTVScreen::liveChannels()
{
    if (m_refreshPending) refresh();
    return m_channels;
}

RowsModel *LiveTVScreen::liveChannelsForEpg()
{
    if (m_refreshPending) refresh();
    return m_epgChannels;
}

EpgRowsModel *LiveTVScreen::epgList()
{
    if (m_refreshPending) refresh();
    return m_epg;
}

// Every setter of the shared state notifies, often several times in one step (and the player notifies
// on each of its events); the lists are worked out once, after the step.
void LiveTVScreen::scheduleRefresh()
{
    if (m_refreshPending) return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_refreshPending) refresh();
        },
        Qt::QueuedConnection);
}

void LiveTVScreen::refresh()
{
    m_refreshPending = false;
    if (!m_db) return;
    const DbHelper &d = *m_db;
    // Categories are few and are known by their id; what a row shows is its name and count.
    const RowIdentityOf categories(
        [&d](int at) { return quint64(qHash(d.liveCategories.at(at).categoryId.value_or(QString()))); },
        [&d](int at) {
            const LiveCategory &c = d.liveCategories.at(at);
            return quint64(qHashMulti(0, c.categoryName.value_or(QString()), c.totalChannel));
        });
    m_categories->setRows(listedCategories(d.liveCategories, d.searchLiveCategory()), categories);
    const ListQuery channels { d.liveChannelSearch(), d.selectChannelCatWise(), d.sort() };
    m_channels->setRows(
        m_index.rows(d.allLiveChannels, d.liveChannelsRevision(), d.liveCategories, channels), m_index);
    m_epgChannels->setRows(m_index.markedRows(d.allLiveChannels, d.liveChannelsRevision(), d.liveCategories,
                               d.searchEpgChannel(), ListTraits<LiveChannel>::HasGuide),
        m_index);
    m_epg->setProgrammes(d.epgList());
}

QList<LiveChannel> LiveTVScreen::shownChannels()
{
    QList<LiveChannel> out;
    for (const int i : liveChannels()->rows())
        out.append(m_db->allLiveChannels.at(i));
    return out;
}

QList<LiveCategory> LiveTVScreen::shownCategories()
{
    QList<LiveCategory> out;
    for (const int i : liveCatories()->rows())
        out.append(m_db->liveCategories.at(i));
    return out;
}

QList<LiveChannel> LiveTVScreen::shownEpgChannels()
{
    QList<LiveChannel> out;
    for (const int i : liveChannelsForEpg()->rows())
        out.append(m_db->allLiveChannels.at(i));
    return out;
}

QString LiveTVScreen::streamUrl(const LiveChannel &c) const
{
    return PlayerApi::liveStreamUrl(m_streamBase, c.streamId.value_or(0));
}

void LiveTVScreen::setSelection(int catIndex, int channelIndex)
{
    m_selectedCatIndex = catIndex;
    m_selectedChannelIndex = channelIndex;
    Q_EMIT selectionChanged();
}

void LiveTVScreen::start()
{
    if (m_started) return;
    m_started = true;
    QCoro::connect(open(), this, [] {});
}

QCoro::Task<void> LiveTVScreen::open()
{
    m_started = true;
    QPointer<LiveTVScreen> self = this;
    QPointer<DbHelper> db = m_db;
    if (!db) co_return;
    // Opened from a favourite tile: the favourites, at that tile's channel.
    db->liveSelectedCatIndex(m_startMode == 2 ? 2 : 0);
    const QString account = accountOfUser();

    // Started together so the connection runs them in this order: the selection is settled by the
    // categories before the channels are listed.
    auto categoriesTask = db->getAllLiveCategory(account);
    auto channelsTask = db->getAllChannels(account);
    auto guideTask = db->getAllEpg(account);

    try {
        const QList<LiveCategory> categories = co_await categoriesTask;
        if (!self || !db) co_return;
        if (!categories.isEmpty()) {
            const int at = db->liveSelectedCatIndex();
            m_selectedCategory = categories.value(at);
            m_selectedCatIndex = at;
        }
        m_categoriesLoaded = true;
        refresh();
        Q_EMIT selectionChanged();
        Q_EMIT loadsChanged();
    } catch (const std::exception &e) {
        qCWarning(lcLive) << "live categories could not be loaded:" << e.what();
    }

    try {
        // Only whether there are any: a copy of the list kept in this frame (alive until the guide has
        // loaded) would make every change to the loaded list copy all of it.
        const bool anyChannel = !(co_await channelsTask).isEmpty();
        if (!self || !db) co_return;
        m_channelsLoaded = true;
        refresh();
        const QVector<int> &rows = m_channels->rows();
        if (anyChannel && !rows.isEmpty()) {
            int at = 0;
            if (m_startMode == 2 && m_startIndex >= 0 && m_startIndex < rows.size()) at = m_startIndex;
            // The guide load that follows fills the guide lines of this first channel.
            play(at, false);
        }
        Q_EMIT loadsChanged();
    } catch (const std::exception &e) {
        qCWarning(lcLive) << "live channels could not be loaded:" << e.what();
    }

    try {
        co_await guideTask;
        if (!self || !db) co_return;
        m_epgLoaded = true;
        if (m_current) db->setEpg(m_current->epgChannelId.value_or(QString()));
        refresh();
        Q_EMIT loadsChanged();
    } catch (const std::exception &e) {
        qCWarning(lcLive) << "the guide could not be loaded:" << e.what();
    }
}

QCoro::Task<void> LiveTVScreen::reloadGuide()
{
    // The guide download that follows a live download ends after the screen opened: show the new
    // guide at once rather than at the next opening.
    QPointer<LiveTVScreen> self = this;
    QPointer<DbHelper> db = m_db;
    if (!db || !m_epgLoaded) co_return;
    try {
        auto guideTask = db->getAllEpg(accountOfUser());
        co_await guideTask;
        if (!self || !db) co_return;
        if (m_current) db->setEpg(m_current->epgChannelId.value_or(QString()));
        refresh();
    } catch (const std::exception &e) {
        qCWarning(lcLive) << "the new guide could not be loaded:" << e.what();
    }
}

void LiveTVScreen::play(int row, bool withGuide)
{
    const QVector<int> &rows = m_channels->rows();
    if (!m_db || row < 0 || row >= rows.size()) return;
    m_current = m_db->allLiveChannels.at(rows.at(row));
    m_selectedChannelIndex = row;
    Q_EMIT selectionChanged();
    m_db->setChannelName(m_current->name.value_or(QString()));
    if (withGuide) m_db->setEpg(m_current->epgChannelId.value_or(QString()));
    Q_EMIT openStream(streamUrl(*m_current));
}

void LiveTVScreen::chooseCategory(int row)
{
    if (!m_db) return;
    const QVector<int> rows = liveCatories()->rows();
    if (row < 0 || row >= rows.size()) return;
    if (!m_db->liveChannelSearch().isEmpty()) m_db->liveChannelSearch(QString());
    const LiveCategory c = m_db->liveCategories.at(rows.at(row));
    m_selectedCategory = c;
    setSelection(row, 0);
    m_db->selectChannelCatWise(c.categoryId.value_or(QString()));
    refresh();
    Q_EMIT channelsToTop();
}

void LiveTVScreen::chooseCategoryOnPlayer(int row)
{
    if (!m_db) return;
    const QVector<int> rows = liveCatories()->rows();
    if (row < 0 || row >= rows.size()) return;
    const LiveCategory c = m_db->liveCategories.at(rows.at(row));
    m_selectedCategory = c;
    setSelection(row, 0);
    m_db->selectChannelCatWise(c.categoryId.value_or(QString()));
    refresh();
    Q_EMIT scrollCategoriesTo(row);
}

void LiveTVScreen::chooseChannel(int row)
{
    (void)liveChannels();
    play(row, true);
    Q_EMIT scrollChannelsTo(row);
}

void LiveTVScreen::playNextPrevious(bool forward)
{
    if (!m_db || !m_current) return;
    const QVector<int> rows = liveChannels()->rows();
    if (!rows.isEmpty()) {
        int at = m_selectedChannelIndex;
        // Next on the last channel goes back one; previous on the first stays.
        if (forward && at + 1 < rows.size())
            ++at;
        else if (at > 0 && at - 1 < rows.size())
            --at;
        if (at != m_selectedChannelIndex) m_current = m_db->allLiveChannels.at(rows.at(at));
        m_selectedChannelIndex = at;
        Q_EMIT selectionChanged();
    }
    m_db->setChannelName(m_current->name.value_or(QString()));
    m_db->setEpg(m_current->epgChannelId.value_or(QString()));
    Q_EMIT openStream(streamUrl(*m_current));
    if (!rows.isEmpty()) Q_EMIT scrollChannelsTo(m_selectedChannelIndex);
}

void LiveTVScreen::toggleFavourite(int row)
{
    const QVector<int> rows = liveChannels()->rows();
    if (!m_db || row < 0 || row >= rows.size()) return;
    QCoro::connect(m_db->addRemoveFavLive(m_db->allLiveChannels.at(rows.at(row))), this, [] {});
}

void LiveTVScreen::clearRecent(int row)
{
    const QVector<int> rows = liveChannels()->rows();
    if (!m_db || row < 0 || row >= rows.size()) return;
    const LiveChannel &c = m_db->allLiveChannels.at(rows.at(row));
    if (c.categoryId != DbHelper::kRecent || !c.id) return;
    QCoro::connect(m_db->deleteRecentLive(*c.id), this, [] {});
}

void LiveTVScreen::setSortValue(int sort)
{
    if (!m_db || sort < 0 || sort > 3) return;
    m_db->sort(sort);
    GlobalMethodsVarialbles::instance().savePreference(Pref::SortLive, sort);
}

int LiveTVScreen::sortValue() const
{
    return GlobalMethodsVarialbles::instance().liveSortValue;
}

void LiveTVScreen::chooseEpgChannel(int row)
{
    const QVector<int> rows = liveChannelsForEpg()->rows();
    if (!m_db || row < 0 || row >= rows.size()) return;
    m_db->epgId(m_db->allLiveChannels.at(rows.at(row)).epgChannelId.value_or(QString()));
    refresh();
}

void LiveTVScreen::showChannelGuide()
{
    if (!m_db) return;
    m_db->epgId(m_current ? m_current->epgChannelId.value_or(QString()) : QString());
    refresh();
    Q_EMIT channelGuideRequested();
}

void LiveTVScreen::refreshGuide()
{
    if (m_db && m_current) m_db->setEpg(m_current->epgChannelId.value_or(QString()));
}

void LiveTVScreen::typeDigit(int digit)
{
    if (digit < 0 || digit > 9) return;
    // Channel numbers of real line-ups have at most five digits; more is a stuck key.
    if (m_typed.size() >= 6) m_typed.clear();
    m_typed += QString::number(digit);
    m_numberTimer.start();
    Q_EMIT typedNumberChanged();
}

bool LiveTVScreen::commitNumber()
{
    m_numberTimer.stop();
    const QString typed = m_typed;
    m_typed.clear();
    Q_EMIT typedNumberChanged();
    bool ok = false;
    const qint64 num = typed.toLongLong(&ok);
    if (!ok || !m_db) return false;
    const QVector<int> rows = liveChannels()->rows();
    for (int r = 0; r < rows.size(); ++r) {
        if (m_db->allLiveChannels.at(rows.at(r)).num == num) {
            play(r, true);
            Q_EMIT scrollChannelsTo(r);
            return true;
        }
    }
    GlobalMethodsVarialbles::instance().showSnackBar(QStringLiteral("No channel %1 in this list").arg(num));
    return false;
}

void LiveTVScreen::cancelNumber()
{
    m_numberTimer.stop();
    m_typed.clear();
    Q_EMIT typedNumberChanged();
}

void LiveTVScreen::leave()
{
    m_numberTimer.stop();
    Q_EMIT releasePlayer();
    setSelection(0, 0);
}

bool LiveTVScreen::currentShownAsRecent()
{
    if (!m_db || !m_current) return false;
    for (const int i : liveChannels()->rows()) {
        const LiveChannel &c = m_db->allLiveChannels.at(i);
        if (c.categoryId == DbHelper::kRecent && c.num == m_current->num) return true;
    }
    return false;
}

QCoro::Task<bool> LiveTVScreen::recordCurrent()
{
    if (!m_db || !m_current) co_return true;
    QPointer<DbHelper> db = m_db;
    const bool gate = co_await db->addRecentWatchLive(*m_current);
    co_return gate;
}
