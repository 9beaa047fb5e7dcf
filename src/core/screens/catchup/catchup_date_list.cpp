/*
 * Fetches a channel's archive listing in a coroutine and turns it into two row lists, days and
 * shows. The parsed days stay in m_listing, while the display entries go into the DbHelper lists
 * from which both row models read their data. Row n of the day list is therefore day n of
 * m_listing, and the two must be replaced together. A day choice rebuilds the shows from m_listing
 * without another request, and a show choice packs the selected entries into a signal. The
 * database and channel must be set before start().
 */
#include "screens/catchup/catchup_date_list.h"

#include "guide/epg_guide.h"
#include "net/http_client.h"
#include "net/player_api.h"
#include "screens/catchup/catchup_models.h"
#include "screens/common/navigator.h"
#include "session/global_methods_variables.h"

#include <QLoggingCategory>

#include <numeric>

Q_LOGGING_CATEGORY(lcCatchupDays, "zentora.catchup.days")

CatchupDateList::CatchupDateList(QObject *parent)
    : QObject(parent)
    , m_days(new RowsModel(
          CatchupRoles::names(),
          [this](int at, int role) {
              // The list belongs to the DbHelper, not to the model, so both its existence and its
              // current length are checked on each read; a row beyond it gives an empty QVariant.
              return m_db && at < m_db->catchupDateList.size()
                  ? CatchupRoles::categoryData(m_db->catchupDateList.at(at), role)
                  : QVariant();
          },
          this))
    , m_shows(new RowsModel(
          CatchupRoles::names(),
          [this](int at, int role) {
              return m_db && at < m_db->showList.size() ? CatchupRoles::showData(m_db->showList.at(at), role)
                                                        : QVariant();
          },
          this))
{ }

CatchupDateList::~CatchupDateList() = default;

void CatchupDateList::setDb(DbHelper *db)
{
    // Setting the same database again must return here, or the rows already listed would be
    // cleared.
    if (m_db == db) return;
    m_db = db;
    m_days->clear();
    m_shows->clear();
    Q_EMIT dbChanged();
}

QVariantMap CatchupDateList::channel() const
{
    return m_channel ? CatchupRecords::channelMap(*m_channel) : QVariantMap();
}

void CatchupDateList::setChannel(const QVariantMap &channel)
{
    // Only stores the channel; the listing is requested by open().
    m_channel = CatchupRecords::channelOf(channel);
    Q_EMIT channelChanged();
}

QString CatchupDateList::channelName() const
{
    return m_channel ? m_channel->name.value_or(QString()) : QString();
}

Show CatchupDateList::showOf(const ArchiveListing::Programme &p)
{
    Show s;
    s.start = p.start;
    s.end = p.end;
    s.title = p.title;
    // In the user's time format, as every other programme time.
    const auto &g = GlobalMethodsVarialbles::instance();
    // A programme from 18:00 to 19:30 gives the two converted times joined by " - "; s.start and
    // s.end keep the listing's own texts.
    s.timeRange = g.epgDateConvert(p.startAt) + QStringLiteral(" - ") + g.epgDateConvert(p.endAt);
    return s;
}

void CatchupDateList::start()
{
    // The flag stays raised even when open() ends early, so later calls do nothing.
    if (m_started) return;
    m_started = true;
    QCoro::connect(open(), this, [](bool) {});
}

QCoro::Task<bool> CatchupDateList::open()
{
    m_started = true;
    // The screen or the database can be destroyed while the request is suspended, so both are held
    // as guarded pointers and tested after the wait.
    QPointer<CatchupDateList> self = this;
    QPointer<DbHelper> db = m_db;
    if (!db) co_return false;
    ArchiveListing::Listing listing;
    if (m_channel && m_channel->streamId) {
        const auto &g = GlobalMethodsVarialbles::instance();
        const QUrl url = PlayerApi::simpleDataTableUrl(g.serverUrl, g.userInfo.username.value_or(QString()),
            g.userInfo.password.value_or(QString()), *m_channel->streamId);
        Navigator::instance().showLoader();
        const HttpResponse reply = co_await Http::get(url);
        // Closed before the check below, so that the loader goes away even if this object no
        // longer exists.
        Navigator::instance().closeLoader();
        if (!self || !db) co_return false;
        if (reply.ok() && !reply.body.isEmpty()) listing = ArchiveListing::read(reply.body);
        if (listing.skipped > 0)
            qCInfo(lcCatchupDays) << "archive listing:" << listing.skipped << "unreadable entries left out";
        if (!reply.ok())
            qCInfo(lcCatchupDays) << "archive listing not received: status" << reply.status
                                  << (reply.timedOut ? "(timed out)" : "");
        else if (!listing.answered)
            qCInfo(lcCatchupDays) << "the archive reply is not a listing";
    }
    // A missing channel or stream id, a failed request and an empty archive all arrive here with
    // no days and end the same way.
    if (listing.days.isEmpty()) {
        GlobalMethodsVarialbles::instance().showSnackBar(kNoCatchup);
        Q_EMIT closeRequested();
        co_return false;
    }
    // Must precede showDays() and showShows(), which both read m_listing.
    m_listing = std::move(listing.days);
    m_selectedDayIndex = 0;
    showDays();
    showShows();
    Q_EMIT selectionChanged();
    co_return true;
}

void CatchupDateList::showDays()
{
    QList<LiveCategory> entries;
    for (const ArchiveListing::Day &d : std::as_const(m_listing)) {
        LiveCategory e;
        e.id = 0;
        // The category fields are reused for a day: the id carries the start text of its first
        // programme, so each day needs at least one, and the name carries the formatted date.
        e.categoryId = d.programmes.first().start;
        e.categoryName = ArchiveListing::dayText(d.date);
        e.isLocked = 0;
        e.totalChannel = d.programmes.size();
        entries.append(e);
    }
    m_db->catchupDateList = entries;
    const RowIdentityOf identity(
        [this](int at) { return quint64(qHash(m_listing.at(at).date.toJulianDay())); },
        [this](int at) { return quint64(m_listing.at(at).programmes.size()); });
    QVector<int> rows(entries.size());
    std::iota(rows.begin(), rows.end(), 0);
    m_days->setRows(rows, identity);
    m_days->setLoading(false);
    m_db->notifyListeners();
}

void CatchupDateList::showShows()
{
    if (m_selectedDayIndex < 0 || m_selectedDayIndex >= m_listing.size()) return;
    QList<Show> shows;
    for (const ArchiveListing::Programme &p : m_listing.at(m_selectedDayIndex).programmes)
        shows.append(showOf(p));
    // Assigned before setRows(), because the model's data and the identity function below read the
    // titles from this list.
    m_db->showList = shows;
    // Another day is another list: the view starts it from the top.
    const quint64 day = quint64(m_listing.at(m_selectedDayIndex).date.toJulianDay()) << 20;
    // The shift leaves the low 20 bits for the row, so rows below 1,048,576 of different days
    // cannot share a value: row 3 of Julian day 2460000 gives 2460000 * 1048576 + 3.
    const RowIdentityOf identity([day](int at) { return day + quint64(at); },
        [this](int at) { return quint64(qHash(m_db->showList.at(at).title)); });
    QVector<int> rows(shows.size());
    std::iota(rows.begin(), rows.end(), 0);
    m_shows->setRows(rows, identity);
    m_shows->setLoading(false);
    m_db->notifyListeners();
}

void CatchupDateList::chooseDay(int row)
{
    // Checked against m_listing, which showShows() indexes with the stored day.
    if (!m_db || row < 0 || row >= m_listing.size()) return;
    m_selectedDayIndex = row;
    showShows();
    Q_EMIT selectionChanged();
    Q_EMIT showsToTop();
}

void CatchupDateList::chooseShow(int row)
{
    if (!m_db || !m_channel || row < 0 || row >= m_db->showList.size()) return;
    // The day entry is read from the DbHelper's list, so the selected index is checked against
    // that list rather than m_listing.
    if (m_selectedDayIndex < 0 || m_selectedDayIndex >= m_db->catchupDateList.size()) return;
    Q_EMIT openPlayer({ { QStringLiteral("channel"), CatchupRecords::channelMap(*m_channel) },
        { QStringLiteral("dateEntry"),
            CatchupRecords::categoryMap(m_db->catchupDateList.at(m_selectedDayIndex)) },
        { QStringLiteral("show"), CatchupRecords::showMap(m_db->showList.at(row)) },
        { QStringLiteral("dayIndex"), m_selectedDayIndex }, { QStringLiteral("showIndex"), row } });
}
