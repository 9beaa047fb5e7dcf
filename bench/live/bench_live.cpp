// The live screen's list work on big catalogues: one search keystroke and one category change with
// 30,000 and 200,000 channels, and the opening of the screen (categories, channels and a 1,000,000-
// programme guide read from the database) until the first channel is handed to the player, with 30,000
// and 200,000 channels, the process's first opening apart from the later ones. Windowless: the screen's
// logic without its view.
#include "../bench_report.h"
#include "../catalogue/bench_support.h"
#include "live_bench_support.h"
#include "screens/live/live_tv_screen.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/memory.h"
#include "wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

namespace {

void lists(int channels)
{
    DbHelper db;
    livebench::fill(db, channels, 200);
    db.selectChannelCatWise(QStringLiteral("ALL"));
    db.sort(2);
    LiveTVScreen screen;
    screen.setDb(&db);
    screen.refresh(); // the first evaluation after a load builds the name index once
    QElapsedTimer t;
    QList<double> keystrokes;
    // Five different searches typed letter by letter, each from an empty field; the last one taken back
    // letter by letter, as a user correcting a typo does.
    const QStringList typedTexts = { QStringLiteral("sport arena 1"), QStringLiteral("kids gold 7"),
        QStringLiteral("world news 12"), QStringLiteral("HD max 3"), QStringLiteral("cinema live 45") };
    for (const QString &typed : typedTexts) {
        for (int n = 0; n <= typed.size(); ++n) {
            db.liveChannelSearch(typed.left(n));
            t.start();
            screen.refresh();
            keystrokes << t.nsecsElapsed() / 1e6;
        }
    }
    const QString last = typedTexts.last();
    for (int n = int(last.size()) - 1; n >= 0; --n) {
        db.liveChannelSearch(last.left(n));
        t.start();
        screen.refresh();
        keystrokes << t.nsecsElapsed() / 1e6;
    }
    db.liveChannelSearch(QString());
    QList<double> categories;
    for (int round = 0; round < 40; ++round) {
        t.start();
        screen.chooseCategory(round % 10 == 0 ? 0 : 3 + round % 200);
        categories << t.nsecsElapsed() / 1e6;
    }
    // A heart: the channel's flag written in place and its "FAV" copy appended (as the favourites code
    // does, moving the list's revision), then the lists again, their index built anew.
    QList<double> hearts;
    for (int round = 0; round < 5; ++round) {
        t.start();
        LiveChannel &c = db.allLiveChannels[round * 97];
        c.isFav = 1;
        LiveChannel copy = c;
        copy.oldCategoryId = *c.categoryId;
        copy.categoryId = QStringLiteral("FAV");
        db.allLiveChannels.append(copy);
        db.touchLiveChannels();
        screen.refresh();
        hearts << t.nsecsElapsed() / 1e6;
    }
    std::printf(
        "%d channels: keystroke median %.2f ms (max %.2f), category change median %.2f ms (max %.2f), "
        "lists after a heart median %.1f ms (max %.1f)\n",
        channels, median(keystrokes), *std::max_element(keystrokes.begin(), keystrokes.end()),
        median(categories), *std::max_element(categories.begin(), categories.end()), median(hearts),
        *std::max_element(hearts.begin(), hearts.end()));
    // The lists' share only: what the user waits for, up to the frame drawn, is bench_live_window's.
}

// The screen opened on a database of `channels` channels and a 1,000,000-programme guide: the time until
// the first channel is handed to the player and the longest stall of the user-interface thread. The
// process's first opening (nothing cached, nothing indexed yet) is reported apart from the later ones.
void opening(int channels)
{
    QTemporaryDir dir;
    DbHelper::setDatabasePath(dir.filePath(QStringLiteral("bench.db")));
    auto &g = GlobalMethodsVarialbles::instance();
    g.userInfo.recordid = QStringLiteral("u");
    g.userInfo.username = QStringLiteral("demo");
    g.userInfo.password = QStringLiteral("demo");
    g.serverUrl = QStringLiteral("http://127.0.0.1:1");
    {
        DbHelper writer;
        DbHelper source;
        livebench::fill(source, channels, 200);
        for (LiveCategory &c : source.liveCategories)
            c.userid = QStringLiteral("u");
        wait(writer.replaceCategories(
            QStringLiteral("LIVE_CATEGORY"), QStringLiteral("u"), source.liveCategories));
        wait(writer.replaceItems(
            QStringLiteral("LIVE_CHANNEL"), QStringLiteral("u"), source.allLiveChannels, {}));
        QList<Epg> programmes;
        programmes.reserve(1000000);
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < 1000000; ++i) {
            Epg e;
            e.userid = QStringLiteral("u");
            e.channel = QStringLiteral("ch%1").arg(i % 30000);
            e.start = start.addSecs(1800 * (i / 30000));
            e.stop = e.start.addSecs(1800);
            e.title = QStringLiteral("Programme %1").arg(i);
            e.desc = QStringLiteral("What happens in programme %1").arg(i);
            programmes << e;
        }
        std::sort(programmes.begin(), programmes.end(),
            [](const Epg &a, const Epg &b) { return a.start < b.start; });
        wait(writer.replaceGuide(QStringLiteral("u"), EpgGuide::fromList(programmes)));
    }
    g.allEpg = EpgGuide();
    QList<double> later;
    double first = 0, stall = 0, busy = 0;
    for (int round = 0; round < 4; ++round) {
        DbHelper db;
        LiveTVScreen screen;
        screen.setDb(&db);
        Bench::StallMeter meter;
        QElapsedTimer t;
        double played = -1;
        QObject::connect(&screen, &LiveTVScreen::openStream, [&] { played = t.nsecsElapsed() / 1e6; });
        meter.start();
        t.start();
        wait(screen.open());
        stall = std::max(stall, meter.stop());
        busy = std::max(busy, meter.longestBusyMs());
        std::printf("%d channels, %s opening: first channel handed to the player after %.1f ms, guide loaded "
                    "after %.1f ms\n",
            channels, round == 0 ? "first" : "a later", played, t.nsecsElapsed() / 1e6);
        if (round == 0)
            first = played;
        else
            later << played;
    }
    std::printf("%d channels: longest UI stall while opening %.1f ms; longest UI work between two ticks %.1f "
                "ms\n",
        channels, stall, busy);
    // What a heart and a play cost the database worker with this many channels stored: the item's copy
    // found, written and counted (the list work on the UI thread is timed above and in the window).
    {
        DbHelper db;
        wait(db.getAllChannels(QStringLiteral("u")));
        QList<double> hearts, plays;
        QElapsedTimer t;
        for (int round = 0; round < 10; ++round) {
            const LiveChannel channel = db.allLiveChannels.at(round / 2 * 101);
            t.start();
            wait(db.addRemoveFavLive(channel));
            hearts << t.nsecsElapsed() / 1e6;
            t.start();
            wait(db.addRecentWatchLive(db.allLiveChannels.at(round * 37)));
            plays << t.nsecsElapsed() / 1e6;
        }
        std::printf("%d channels: a heart stored in %.1f ms (median of %lld), a play recorded in %.1f ms\n",
            channels, median(hearts), static_cast<long long>(hearts.size()), median(plays));
    }
    goal(QStringLiteral("live_open_%1_first_to_first_channel_ms").arg(channels), first, 800);
    goal(QStringLiteral("live_open_%1_later_to_first_channel_ms").arg(channels), median(later), 800);
    goal(QStringLiteral("live_open_%1_ui_stall_ms").arg(channels), stall, 50);
}

} // namespace

int main(int argc, char **argv)
{
    // The program's allocator settings, as main has them.
    Memory::configureAllocator();
    QCoreApplication app(argc, argv);
    lists(30000);
    lists(200000);
    opening(30000);
    opening(200000);
    return 0;
}
