/*
 * Downloads a section's catalogue on the shared dashboardDb and keeps a DbHelper alive for as long
 * as a download runs on it. The DbInUse guards and retire() share two tables, a use count per
 * instance and a list of instances replaced while in use. Whichever comes last, the retirement or
 * the end of the last use, schedules the deletion. fetch() holds such a guard from before its
 * first wait until it returns.
 */
#include "screens/common/section_download.h"

#include "screens/common/navigator.h"
#include "session/global_methods_variables.h"
#include "util/clock.h"
#include "util/last_update.h"
#include "util/redact.h"

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSectionDownload, "zentora.download")

namespace {
const QString kServerError = QStringLiteral("Internal server error!!!");

// An instance has an entry only while it is in use; the last guard removes it, so an absent entry
// reads as 0.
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

void retireNow(DbHelper *db)
{
    if (!db) return;
    if (usesOf().value(db) > 0)
        retired().append(db);
    else
        db->deleteLater();
}

} // namespace

namespace SectionDownload {

void retire(DbHelper *db)
{
    retireNow(db);
}

DbInUse::DbInUse(DbHelper *db)
    : m_db(db)
{
    if (db) ++usesOf()[db];
}

DbInUse::~DbInUse()
{
    DbHelper *db = m_db.data();
    if (!db) return;
    // With two guards on one instance the first to go leaves 1 and returns here; only the second
    // reaches 0 and goes on to the deletion.
    if (--usesOf()[db] > 0) return;
    usesOf().remove(db);
    // An instance that was never retired is still the current one and must stay. removeAll() also
    // drops repeated entries, so deleteLater() is called once.
    if (retired().removeAll(db) > 0) db->deleteLater();
}

QString name(Section section)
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

std::optional<Section> fromName(const QString &text)
{
    // Compares with what name() returns, so the spellings live in one place; the match is
    // case-sensitive, and "Live" gives no section.
    for (Section s : { Section::Live, Section::Movies, Section::Series, Section::Catchup }) {
        if (name(s) == text) return s;
    }
    return std::nullopt;
}

QCoro::Task<bool> fetch(Section section)
{
    auto &g = GlobalMethodsVarialbles::instance();
    if (!g.dashboardDb) g.dashboardDb = new DbHelper(&g);
    DbHelper *db = g.dashboardDb.data();
    // Lives in the coroutine's frame, so it spans the co_await below: a dashboard created
    // meanwhile may retire this instance, but db stays valid.
    DbInUse inUse(db);
    Navigator::instance().showLoader();

    const QString label = name(section);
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
        qCWarning(lcSectionDownload).noquote()
            << "download of" << label << "failed:" << Redact::text(QString::fromUtf8(e.what()));
        answer = 0;
    }

    if (answer == 1) {
        const QString stamp = LastUpdate::format(Clock::now());
        const QString key = g.userInfo.recordid.value_or(QString());
        QString column;
        switch (section) {
        case Section::Live:
        // Both sections come from the same download, so a catch-up download also makes live TV
        // count as fresh.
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
    co_return answer == 1;
}

} // namespace SectionDownload
