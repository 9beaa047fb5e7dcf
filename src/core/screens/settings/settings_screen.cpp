/*
 * Backs the settings for automatic updates, manual section downloads and the time format. Choices
 * are saved as preferences, while the texts the screen shows are put in the shared state through
 * DbHelper. openAutomation() fills those texts from the stored values; chooseInterval() and
 * update() then replace the ones they affect. Downloads run one at a time, guarded by m_updating.
 */
#include "screens/settings/settings_screen.h"

#include "platform/preferences.h"
#include "screens/common/section_download.h"
#include "session/global_methods_variables.h"
#include "util/clock.h"
#include "util/last_update.h"

#include <array>

namespace {
// The label is both shown and stored as the preference, so rewording one would leave values
// already saved without a match. The hours are what the update schedule is given.
struct Interval
{
    const char *label;
    int hours;
};
// The order is part of the contract: the screen passes back a position from intervalLabels().
// Index 2 is "1 DAY", 24 hours.
constexpr std::array<Interval, 9> kIntervals { { { "6 HOURS", 6 }, { "12 HOURS", 12 }, { "1 DAY", 24 },
    { "2 DAYS", 48 }, { "3 DAYS", 72 }, { "4 DAYS", 96 }, { "5 DAYS", 120 }, { "6 DAYS", 144 },
    { "7 DAYS", 168 } } };

const QString kShownForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");
} // namespace

SettingsScreen::SettingsScreen(QObject *parent)
    : QObject(parent)
{ }

void SettingsScreen::setDb(DbHelper *db)
{
    if (m_db == db) return;
    m_db = db;
    Q_EMIT dbChanged();
}

QStringList SettingsScreen::intervalLabels()
{
    QStringList labels;
    for (const Interval &i : kIntervals)
        labels.append(QString::fromLatin1(i.label));
    return labels;
}

// Gives 0 for an index outside the table. No interval has 0 hours, so chooseInterval() can use it
// as the sign of a bad index.
int SettingsScreen::hoursOf(int index)
{
    return index >= 0 && index < int(kIntervals.size()) ? kIntervals.at(size_t(index)).hours : 0;
}

QString SettingsScreen::shownLastUpdate(const QString &stored)
{
    if (stored.isEmpty()) return QStringLiteral("NEVER");
    const QDateTime at = LastUpdate::parse(stored);
    // A text this program did not write shows as it is stored rather than as a blank.
    return at.isValid() ? at.toString(kShownForm) : stored;
}

void SettingsScreen::openAutomation()
{
    if (!m_db) return;
    const QString label = Preferences::instance().value(Pref::DataUpdate);
    // With no stored choice, the preference's own fallback label is shown.
    m_db->contentUpdateDays(label.isEmpty() ? QString::fromUtf8(Pref::DataUpdate.fallback) : label);
    const UserInfo &u = GlobalMethodsVarialbles::instance().userInfo;
    m_db->lastUpdate(shownLastUpdate(u.liveLastUpdates));
    m_db->lastUpdateMovie(shownLastUpdate(u.movieLastUpdate));
    m_db->lastUpdateSeries(shownLastUpdate(u.seriesLastUpdated));
}

void SettingsScreen::chooseInterval(int index)
{
    const int hours = hoursOf(index);
    // Has to precede the at() below, which needs a valid index.
    if (hours == 0 || !m_db) return;
    const QString label = QString::fromLatin1(kIntervals.at(size_t(index)).label);
    m_db->contentUpdateDays(label);
    GlobalMethodsVarialbles::instance().savePreference(Pref::DataUpdate, label);
    m_db->updateMediaContent(QString::number(hours)); // not waited for; a failure is reported there
}

void SettingsScreen::updateNow(const QString &section)
{
    update(section);
}

QCoro::Task<bool> SettingsScreen::update(QString section)
{
    const auto kind = SectionDownload::fromName(section);
    // One flag covers all sections, so a second request during a download is refused. It returns
    // false without any signal, as does an unknown section name.
    if (!kind || m_updating) co_return false;
    QPointer<SettingsScreen> self(this);
    m_updating = true;
    Q_EMIT updatingChanged();
    // The dashboard's download: under the loader, the last update stamped, the failure shown.
    const bool ok = co_await SectionDownload::fetch(*kind);
    if (!self) co_return ok;
    if (ok && m_db) {
        // Taken after the download, so it shows when the section finished. Live and catch-up share
        // one stamp.
        const QString now = Clock::now().toString(kShownForm);
        switch (*kind) {
        case SectionDownload::Section::Live:
        case SectionDownload::Section::Catchup:
            m_db->lastUpdate(now);
            break;
        case SectionDownload::Section::Movies:
            m_db->lastUpdateMovie(now);
            break;
        case SectionDownload::Section::Series:
            m_db->lastUpdateSeries(now);
            break;
        }
    }
    // Cleared before the signals, so a handler of updateFinished can start the next section
    // straight away.
    m_updating = false;
    Q_EMIT updatingChanged();
    Q_EMIT updateFinished(section, ok);
    co_return ok;
}

void SettingsScreen::chooseTimeFormat(const QString &pattern)
{
    // The comparison is case-sensitive because case is all that separates the two patterns; any
    // other text leaves the preference unchanged.
    if (pattern != QLatin1String("hh") && pattern != QLatin1String("HH")) return;
    GlobalMethodsVarialbles::instance().savePreference(Pref::TimeFormat, pattern);
}
