// The guide's fronts: the statements and the questions are guide/'s; here they meet epgRows, the
// now-and-next fields and the app-wide guide.
#include "guide/guide_store.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/clock.h"

QCoro::Task<EpgGuide> DbHelper::getAllEpg(QString accountKey)
{
    // The lambda holds its own copy of the key, so the job does not depend on this coroutine's
    // parameter.
    auto job = db().run([accountKey](SqliteDb &db) { return GuideStore::read(db, accountKey); });
    EpgGuide guide = co_await job;
    // The exchange installs the new guide first and hands the old one to releaseElsewhere. epgRows
    // and the app-wide allEpg are replaced with no suspension between them.
    releaseElsewhere(std::exchange(epgRows, guide));
    releaseElsewhere(std::exchange(GlobalMethodsVarialbles::instance().allEpg, guide));
    co_return guide;
}

QCoro::Task<void> DbHelper::replaceGuide(QString accountKey, EpgGuide guide)
{
    auto job = db().run([accountKey, guide](SqliteDb &db) { GuideStore::write(db, accountKey, guide); });
    co_await job;
}

void DbHelper::setEpg(const QString &channelId)
{
    // The channel is remembered along with the lines worked out for it from epgRows at this
    // moment.
    m_epgLinesChannel = channelId;
    const GuideStore::NowAndNext lines = GuideStore::nowAndNext(
        epgRows, channelId, Clock::nowMs(), GlobalMethodsVarialbles::instance().timeFormatPattern);
    setEpgLines(lines.titles, lines.descs, lines.progress);
}

QList<Epg> DbHelper::epgList() const
{
    return GuideStore::upcoming(epgRows, epgId(), Clock::nowMs());
}

QCoro::Task<QList<Epg>> DbHelper::getNextEpg(QList<Epg> list, qint64 timeMs)
{
    // This filters the list handed in, leaving epgRows and the database alone.
    return GuideStore::startingFrom(std::move(list), timeMs);
}
