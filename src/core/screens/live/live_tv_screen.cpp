#include "screens/live/live_tv_screen.h"

#include "catalogue/catalogue_store.h"
#include "net/player_api.h"
#include "session/global_methods_variables.h"
#include "util/off_thread.h"

#include <QLoggingCategory>

#include <memory>
#include <numeric>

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

void LiveTVScreen::classBegin()
{
    if (m_started) return;
    m_indexPending = true;
    showLoads();
}

QVariant LiveTVScreen::channelData(int at, int role) const
{
    if (m_pageShown)
        return at >= 0 && at < m_page.size() ? LiveRoles::channelData(m_page.at(at), role) : QVariant();
    return m_db && at >= 0 && at < m_db->allLiveChannels.size()
        ? LiveRoles::channelData(m_db->allLiveChannels.at(at), role)
        : QVariant();
}

const LiveChannel &LiveTVScreen::channelAt(int position) const
{
    return m_pageShown ? m_page.at(position) : m_db->allLiveChannels.at(position);
}

ListQuery LiveTVScreen::channelQuery() const
{
    return { m_db->liveChannelSearch(), m_db->selectChannelCatWise(), m_db->sort() };
}

void LiveTVScreen::showLoads()
{
    const bool listed = m_channelsLoaded && !m_indexPending;
    m_categories->setLoading(!m_categoriesLoaded);
    m_channels->setLoading(!listed && !m_pageShown);
    m_epgChannels->setLoading(!listed);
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
    const ListQuery channels = channelQuery();
    if (m_indexPending) {
        // The first page stays while it answers the question; another category or search waits for the
        // index with the spinner.
        if (m_pageShown
            && (channels.search != m_pageQuery.search || channels.categoryId != m_pageQuery.categoryId)) {
            m_pageShown = false;
            m_page.clear();
            m_channels->clear();
            showLoads();
        }
        m_epg->setProgrammes(d.epgList());
        return;
    }
    QVector<int> rows = m_index.rows(
        d.allLiveChannels, d.liveChannelsRevision(), d.liveCategories, channels, &d.liveChannelsEdit());
    if (m_pageShown) {
        // The whole list takes over from its first page: the rows that are the same stay in the view.
        const QVector<int> &shown = m_channels->rows();
        int same = 0;
        while (same < shown.size() && same < rows.size()) {
            const LiveChannel &was = m_page.at(shown.at(same));
            const LiveChannel &now = d.allLiveChannels.at(rows.at(same));
            if (!was.id || was.id != now.id
                || ListTraits<LiveChannel>::shown(was) != ListTraits<LiveChannel>::shown(now))
                break;
            ++same;
        }
        m_pageShown = false;
        m_channels->takeOver(std::move(rows), m_index, same);
        m_page.clear();
        showLoads();
    } else {
        m_channels->setRows(std::move(rows), m_index);
    }
    m_epgChannels->setRows(
        m_index.markedRows(d.allLiveChannels, d.liveChannelsRevision(), d.liveCategories,
            d.searchEpgChannel(), ListTraits<LiveChannel>::HasGuide, &d.liveChannelsEdit()),
        m_index);
    m_epg->setProgrammes(d.epgList());
}

QList<LiveChannel> LiveTVScreen::shownChannels()
{
    QList<LiveChannel> out;
    for (const int i : liveChannels()->rows())
        out.append(channelAt(i));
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
    // The channel lists wait for the index of the list read below; a refresh meanwhile leaves them be.
    m_indexPending = true;

    try {
        const QList<LiveCategory> categories = co_await db->getAllLiveCategory(account);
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

    // The first rows of the chosen category are asked of the file before the whole list: with 200,000
    // channels reading all of them takes seconds, the first page milliseconds. The selection is settled
    // by the categories now; the jobs run in this order on the connection.
    const int sort = GlobalMethodsVarialbles::instance().liveSortValue;
    const ListQuery pageQuery { db->liveChannelSearch(), db->selectChannelCatWise(), sort };
    CatalogueStore::FirstRows ask { pageQuery.categoryId, pageQuery.search, sort, {}, kPageRows };
    for (const LiveCategory &c : db->liveCategories) {
        if (c.isLocked) ask.lockedCategories << c.categoryId.value_or(QString());
    }
    auto pageTask = CatalogueStore::readFirst<LiveChannel>(db->db(), account, ask);
    auto channelsTask = db->getAllChannels(account);
    auto guideTask = db->getAllEpg(account);

    // `whole`: the rows are the whole list's, not its first page.
    const auto playFirst = [this](bool whole) {
        const QVector<int> &rows = m_channels->rows();
        if (m_current || rows.isEmpty()) return;
        int at = 0;
        if (m_startMode == 2 && m_startIndex >= 0 && m_startIndex < rows.size()) {
            at = m_startIndex;
        } else if (m_startMode == 2 && m_startIndex > 0 && !whole && rows.size() >= kPageRows) {
            // The favourite tile's channel may lie beyond the first page: it waits for the whole list.
            return;
        }
        // The guide load that follows fills the guide lines of this first channel.
        play(at, false);
    };

    try {
        QList<LiveChannel> page = co_await pageTask;
        if (!self || !db) co_return;
        if (m_indexPending && !page.isEmpty()) {
            showPage(std::move(page), pageQuery);
            playFirst(false);
        }
    } catch (const std::exception &e) {
        // Only the early rows are missing: the whole list follows.
        qCWarning(lcLive) << "the first live channels could not be read:" << e.what();
    }

    try {
        // Only whether there are any: a copy of the list kept in this frame (alive until the guide has
        // loaded) would make every change to the loaded list copy all of it.
        const bool anyChannel = !(co_await channelsTask).isEmpty();
        if (!self || !db) co_return;
        co_await indexOffThread();
        if (!self || !db) co_return;
        m_channelsLoaded = true;
        refresh();
        if (anyChannel) playFirst(true);
        Q_EMIT loadsChanged();
    } catch (const std::exception &e) {
        qCWarning(lcLive) << "live channels could not be loaded:" << e.what();
    }
    if (self && m_indexPending) {
        // The list could not be read: the lists answer from what is in memory.
        m_indexPending = false;
        refresh();
        showLoads();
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

void LiveTVScreen::showPage(QList<LiveChannel> page, const ListQuery &query)
{
    m_page = std::move(page);
    m_pageQuery = query;
    m_pageShown = true;
    QVector<int> rows(m_page.size());
    std::iota(rows.begin(), rows.end(), 0);
    const RowIdentityOf identity([this](int at) { return quint64(m_page.at(at).id.value_or(-1 - at)); },
        [this](int at) { return ListTraits<LiveChannel>::shown(m_page.at(at)); });
    m_channels->setRows(std::move(rows), identity);
    showLoads();
}

QCoro::Task<void> LiveTVScreen::indexOffThread()
{
    QPointer<LiveTVScreen> self = this;
    const DbHelper &d = *m_db;
    // Lower-casing 200,000 names and sorting them is the pool's work. The list is shared, not copied; the
    // index keeps its address, so an unchanged list is found in step afterwards.
    // The hearts' identity column too, which the first heart would make.
    struct Built
    {
        ListIndex<LiveChannel> index;
        Favourites::IdentityColumn identities;
    };
    auto work = [list = d.allLiveChannels, revision = d.liveChannelsRevision(), categories = d.liveCategories,
                    query = channelQuery(), epgSearch = d.searchEpgChannel()]() {
        auto built = std::make_shared<Built>();
        (void)built->index.rows(list, revision, categories, query);
        (void)built->index.markedRows(
            list, revision, categories, epgSearch, ListTraits<LiveChannel>::HasGuide);
        (void)built->identities.of(list, revision, ListEdit {});
        return built;
    };
    std::shared_ptr<Built> built = co_await offThread(std::move(work));
    if (!self) co_return;
    m_index = std::move(built->index);
    if (m_db) m_db->adoptLiveIdentities(std::move(built->identities));
    m_indexPending = false;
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
    m_current = channelAt(rows.at(row));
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
        if (at != m_selectedChannelIndex) m_current = channelAt(rows.at(at));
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
    QCoro::connect(m_db->addRemoveFavLive(channelAt(rows.at(row))), this, [] {});
}

void LiveTVScreen::clearRecent(int row)
{
    const QVector<int> rows = liveChannels()->rows();
    if (!m_db || row < 0 || row >= rows.size()) return;
    const LiveChannel &c = channelAt(rows.at(row));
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
        if (channelAt(rows.at(r)).num == num) {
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
        const LiveChannel &c = channelAt(i);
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
