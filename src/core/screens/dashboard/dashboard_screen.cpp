/*
 * Runs the home screen: the constructor puts a fresh DbHelper in dashboardDb and prepares the
 * account's date texts, and a timer renews the clock while a target is set. A tile tap goes to
 * sectionTap(), which either emits openSection at once or goes through download(), which emits it
 * after a successful fetch. m_downloading is the gate shared by all ways of starting a download.
 */
#include "screens/dashboard/dashboard_screen.h"

#include "platform/url_opener.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/clock.h"
#include "util/last_update.h"
#include "util/redact.h"

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDashboard, "zentora.dashboard")

namespace {
// Shown for an account whose server sent no such date; a number that is not a time shows as it came.
QString dateText(const std::optional<QString> &unixSeconds, const QString &absent)
{
    // A missing value, a blank one and the literal text "null" all count as no date.
    if (!unixSeconds || unixSeconds->trimmed().isEmpty() || unixSeconds->compare(QLatin1String("null")) == 0)
        return absent;
    bool ok = false;
    const qint64 secs = unixSeconds->trimmed().toLongLong(&ok);
    return ok ? GlobalMethodsVarialbles::timeStamptoDate(secs) : *unixSeconds;
}
} // namespace

DashboardScreen::DashboardScreen(QObject *parent)
    : QObject(parent)
{
    auto &g = GlobalMethodsVarialbles::instance();
    // A new private instance for every dashboard; the settings screen keeps using it after we go.
    DbHelper *previous = g.dashboardDb.data();
    g.dashboardDb = new DbHelper(&g);
    // Comes after dashboardDb has its new instance, so nobody picks up the retired one there. A
    // download still running on the old instance keeps it until it ends.
    SectionDownload::retire(previous);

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
    // The target is a QPointer: if it is destroyed without setClockTarget(nullptr), the timer
    // keeps running but its ticks do nothing.
    if (m_clockTarget) m_clockTarget->setDateTime();
}

QString DashboardScreen::sectionName(Section section)
{
    return SectionDownload::name(section);
}

std::optional<DashboardScreen::Section> DashboardScreen::sectionFromName(const QString &name)
{
    return SectionDownload::fromName(name);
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

void DashboardScreen::sectionTap(const QString &name)
{
    const auto section = sectionFromName(name);
    // An unknown name, or a tap during a download, is ignored without any signal.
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
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and the result arrives through the signals.
    download(*section);
}

void DashboardScreen::downloadLiveTvFromApi(bool openCatchup)
{
    // Both choices download the same catalogue; the flag decides which section name the signals
    // carry, and so which screen opens.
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
    // The screen may be destroyed while the download is awaited. After the wait its members and
    // signals are used only if this pointer is still set, while the caller gets the result either
    // way.
    QPointer<DashboardScreen> self(this);
    m_downloading = true;
    Q_EMIT downloadingChanged();
    const bool ok = co_await SectionDownload::fetch(section);
    if (self) {
        const QString name = sectionName(section);
        // Cleared before the signals, so a slot reacting to them can start the next download
        // instead of being turned away by the gate.
        m_downloading = false;
        Q_EMIT downloadingChanged();
        Q_EMIT downloadFinished(name, ok);
        if (ok) Q_EMIT openSection(name);
    }
    co_return ok;
}
