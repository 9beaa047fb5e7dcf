#include "screens/dashboard/dashboard_screen.h"

#include "platform/url_opener.h"
#include "screens/common/navigator.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/clock.h"
#include "util/last_update.h"
#include "util/redact.h"

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDashboard, "zentora.dashboard")

namespace {
const QString kServerError = QStringLiteral("Internal server error!!!");

QHash<DbHelper *, int> &usesOf()
{
    static QHash<DbHelper *, int> uses;
    return uses;
}
// Instances replaced while in use; deleted when their last use ends.
QList<QPointer<DbHelper>> &retired()
{
    static QList<QPointer<DbHelper>> list;
    return list;
}

void retire(DbHelper *db)
{
    if (!db) return;
    if (usesOf().value(db) > 0)
        retired().append(db);
    else
        db->deleteLater();
}

// Shown for an account whose server sent no such date; a number that is not a time shows as it came.
QString dateText(const std::optional<QString> &unixSeconds, const QString &absent)
{
    if (!unixSeconds || unixSeconds->trimmed().isEmpty() || unixSeconds->compare(QLatin1String("null")) == 0)
        return absent;
    bool ok = false;
    const qint64 secs = unixSeconds->trimmed().toLongLong(&ok);
    return ok ? GlobalMethodsVarialbles::timeStamptoDate(secs) : *unixSeconds;
}
} // namespace

DashboardScreen::DbInUse::DbInUse(DbHelper *db)
    : m_db(db)
{
    if (db) ++usesOf()[db];
}

DashboardScreen::DbInUse::~DbInUse()
{
    DbHelper *db = m_db.data();
    if (!db) return;
    if (--usesOf()[db] > 0) return;
    usesOf().remove(db);
    if (retired().removeAll(db) > 0) db->deleteLater();
}

DashboardScreen::DashboardScreen(QObject *parent)
    : QObject(parent)
{
    auto &g = GlobalMethodsVarialbles::instance();
    // A new private instance for every dashboard; the settings screen keeps using it after we go.
    DbHelper *previous = g.dashboardDb.data();
    g.dashboardDb = new DbHelper(&g);
    retire(previous);

    g.expiryDateText = dateText(g.userInfo.expDate, QStringLiteral("Unlimited"));
    g.createdDateText = dateText(g.userInfo.createdAt, QStringLiteral("-"));
    g.announceAccount();

    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &DashboardScreen::tick);
}

DashboardScreen::~DashboardScreen() = default;

void DashboardScreen::setClockTarget(DbHelper *db)
{
    m_clockTarget = db;
    if (db) {
        tick(); // the clock shows the time at once, not the initial "12:00 AM"
        m_clock.start();
    } else {
        m_clock.stop();
    }
    Q_EMIT clockTargetChanged();
}

void DashboardScreen::tick()
{
    if (m_clockTarget) m_clockTarget->setDateTime();
}

QString DashboardScreen::makerAddress()
{
    return UrlOpener::kMakerAddress;
}

QString DashboardScreen::expiryText() const
{
    return QStringLiteral("Expire : ") + GlobalMethodsVarialbles::instance().expiryDateText;
}

void DashboardScreen::openMakerPage()
{
    UrlOpener::open(QUrl(UrlOpener::kMakerAddress));
}

QString DashboardScreen::sectionName(Section section)
{
    switch (section) {
    case Section::Live:
        return QStringLiteral("live");
    case Section::Movies:
        return QStringLiteral("movies");
    case Section::Series:
        return QStringLiteral("series");
    case Section::Catchup:
        return QStringLiteral("catchup");
    }
    return {};
}

std::optional<DashboardScreen::Section> DashboardScreen::sectionFromName(const QString &name)
{
    for (Section s : { Section::Live, Section::Movies, Section::Series, Section::Catchup }) {
        if (sectionName(s) == name) return s;
    }
    return std::nullopt;
}

void DashboardScreen::sectionTap(const QString &name)
{
    const auto section = sectionFromName(name);
    if (!section || m_downloading) return;
    const UserInfo &u = GlobalMethodsVarialbles::instance().userInfo;
    QString last, interval;
    switch (*section) {
    case Section::Live:
    case Section::Catchup:
        last = u.liveLastUpdates;
        interval = u.liveUpdateInDays;
        break;
    case Section::Movies:
        last = u.movieLastUpdate;
        interval = u.movieUpdateInDays;
        break;
    case Section::Series:
        last = u.seriesLastUpdated;
        interval = u.seriesUpdateInDays;
        break;
    }
    if (!LastUpdate::isDue(last, interval, Clock::now())) {
        Q_EMIT openSection(name);
        return;
    }
    download(*section);
}

void DashboardScreen::downloadLiveTvFromApi(bool openCatchup)
{
    download(openCatchup ? Section::Catchup : Section::Live);
}

void DashboardScreen::downloadMoviesFromApi()
{
    download(Section::Movies);
}

void DashboardScreen::downloadSeriesFromApi()
{
    download(Section::Series);
}

QCoro::Task<bool> DashboardScreen::download(Section section)
{
    // One download at a time: the loader covers the tiles, this also covers calls from code.
    if (m_downloading) co_return false;
    auto &g = GlobalMethodsVarialbles::instance();
    if (!g.dashboardDb) g.dashboardDb = new DbHelper(&g);
    QPointer<DashboardScreen> self(this);
    DbHelper *db = g.dashboardDb.data();
    DbInUse inUse(db);
    m_downloading = true;
    Q_EMIT downloadingChanged();
    Navigator::instance().showLoader();

    const QString name = sectionName(section);
    int answer = 0;
    try {
        switch (section) {
        case Section::Live:
        case Section::Catchup:
            answer = co_await db->downloadLiveTV();
            break;
        case Section::Movies:
            answer = co_await db->downloadMovies();
            break;
        case Section::Series:
            answer = co_await db->downloadSeries();
            break;
        }
    } catch (const std::exception &e) {
        qCWarning(lcDashboard).noquote()
            << "download of" << name << "failed:" << Redact::text(QString::fromUtf8(e.what()));
        answer = 0;
    }

    if (answer == 1) {
        const QString stamp = LastUpdate::format(Clock::now());
        const QString key = g.userInfo.recordid.value_or(QString());
        QString column;
        switch (section) {
        case Section::Live:
        case Section::Catchup:
            column = QStringLiteral("liveLastUpdates");
            g.userInfo.liveLastUpdates = stamp;
            break;
        case Section::Movies:
            column = QStringLiteral("movieLastUpdate");
            g.userInfo.movieLastUpdate = stamp;
            break;
        case Section::Series:
            column = QStringLiteral("seriesLastUpdated");
            g.userInfo.seriesLastUpdated = stamp;
            break;
        }
        db->writeLastUpdate(column, stamp, key); // not waited for
    } else {
        g.showSnackBar(kServerError);
    }
    Navigator::instance().closeLoader();
    if (self) {
        m_downloading = false;
        Q_EMIT downloadingChanged();
        Q_EMIT downloadFinished(name, answer == 1);
        if (answer == 1) Q_EMIT openSection(name);
    }
    co_return answer == 1;
}
