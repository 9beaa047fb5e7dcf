// The programme guide at provider scale: 1,000,000 programmes on about 2,000 channels (some 300 MB of
// XMLTV) from the demo server on 127.0.0.1.
//
//  - downloadEpg end to end, against a reference measured in the same run: the same transfer to a file,
//    an expat stream parse with the least work that gives the same rows, and the same inserts with one
//    prepared statement in one transaction;
//  - the peak memory the install adds;
//  - with that guide stored, the live screen's guide load (getAllEpg) plus a setEpg, and the memory the
//    loaded guide holds;
//  - a guide of about 1 GB installs;
//  - the longest stall of the user-interface thread during each of these.
#include "bench_support.h"
#include "net/http_client.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "state/epg_downloader.h"

#include <QTemporaryDir>
#include <QTemporaryFile>

#include <expat.h>
#include <sqlite3.h>

#include <cstring>

using namespace Bench;

namespace {

const QString kAccount = QStringLiteral("demohttp://bench");

void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        qFatal("reference insert failed: %s", sqlite3_errmsg(db));
}

// The reference: every programme inserted as soon as its end tag is read.
struct Reference
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *insert = nullptr;
    GuideTime::LocalZone zone;
    bool inProgramme = false;
    int depth = 0, programmeDepth = 0;
    std::optional<qint64> start, stop;
    std::string channel, text, title, desc;
    int child = 0; // 1 title, 2 desc
    qint64 rows = 0;

    static void XMLCALL onStart(void *user, const XML_Char *name, const XML_Char **atts)
    {
        auto &r = *static_cast<Reference *>(user);
        ++r.depth;
        if (!r.inProgramme && std::strcmp(name, "programme") == 0) {
            r.inProgramme = true;
            r.programmeDepth = r.depth;
            r.start = r.stop = std::nullopt;
            r.channel.clear();
            r.title.clear();
            r.desc.clear();
            for (int i = 0; atts[i]; i += 2) {
                if (std::strcmp(atts[i], "start") == 0)
                    r.start = GuideTime::parseXmltv(atts[i + 1]);
                else if (std::strcmp(atts[i], "stop") == 0)
                    r.stop = GuideTime::parseXmltv(atts[i + 1]);
                else if (std::strcmp(atts[i], "channel") == 0)
                    r.channel = atts[i + 1];
            }
        } else if (r.inProgramme && r.depth == r.programmeDepth + 1) {
            r.child = std::strcmp(name, "title") == 0 ? 1 : std::strcmp(name, "desc") == 0 ? 2 : 0;
            r.text.clear();
        }
    }
    static void XMLCALL onText(void *user, const XML_Char *s, int len)
    {
        auto &r = *static_cast<Reference *>(user);
        if (r.inProgramme && r.depth > r.programmeDepth) r.text.append(s, size_t(len));
    }
    static void XMLCALL onEnd(void *user, const XML_Char *)
    {
        auto &r = *static_cast<Reference *>(user);
        if (r.inProgramme && r.depth == r.programmeDepth + 1) {
            if (r.child == 1 && r.title.empty())
                r.title = r.text;
            else if (r.child == 2 && r.desc.empty())
                r.desc = r.text;
        } else if (r.inProgramme && r.depth == r.programmeDepth) {
            r.inProgramme = false;
            if (r.start && r.stop && !r.channel.empty()) {
                char startText[23], stopText[23];
                r.zone.format(*r.start, startText);
                r.zone.format(*r.stop, stopText);
                check(r.db,
                    sqlite3_bind_text(r.insert, 2, r.channel.data(), int(r.channel.size()), SQLITE_STATIC));
                check(r.db, sqlite3_bind_text(r.insert, 3, startText, 23, SQLITE_STATIC));
                check(r.db, sqlite3_bind_text(r.insert, 4, stopText, 23, SQLITE_STATIC));
                check(r.db, sqlite3_bind_text(r.insert, 5, r.desc.data(), int(r.desc.size()), SQLITE_STATIC));
                check(
                    r.db, sqlite3_bind_text(r.insert, 6, r.title.data(), int(r.title.size()), SQLITE_STATIC));
                check(r.db, sqlite3_step(r.insert));
                sqlite3_reset(r.insert);
                ++r.rows;
            }
        }
        --r.depth;
    }
};

double reference(const QString &url, const QString &dbPath, qint64 &rows)
{
    QElapsedTimer t;
    t.start();
    QTemporaryFile file;
    file.open();
    const HttpResponse reply = wait(Http::download(QUrl(url), &file));
    if (!reply.ok()) qFatal("reference: guide request failed");
    file.flush();
    file.seek(0);

    Reference r;
    sqlite3_open(dbPath.toUtf8().constData(), &r.db);
    for (const QString &statement : DbHelper::schemaStatements())
        check(r.db, sqlite3_exec(r.db, statement.toUtf8().constData(), nullptr, nullptr, nullptr));
    check(r.db, sqlite3_exec(r.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    check(r.db,
        sqlite3_prepare_v2(r.db, "INSERT INTO EPG(userid,channel,start,stop,desc,title) VALUES(?,?,?,?,?,?)",
            -1, &r.insert, nullptr));
    const QByteArray account = kAccount.toUtf8();
    check(r.db, sqlite3_bind_text(r.insert, 1, account.constData(), int(account.size()), SQLITE_STATIC));

    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &r);
    XML_SetElementHandler(p, Reference::onStart, Reference::onEnd);
    XML_SetCharacterDataHandler(p, Reference::onText);
    while (true) {
        void *buffer = XML_GetBuffer(p, 1 << 20);
        const qint64 n = file.read(static_cast<char *>(buffer), 1 << 20);
        if (XML_ParseBuffer(p, int(std::max<qint64>(0, n)), n <= 0) == XML_STATUS_ERROR)
            qFatal("reference: guide does not parse");
        if (n <= 0) break;
    }
    XML_ParserFree(p);
    sqlite3_finalize(r.insert);
    check(r.db, sqlite3_exec(r.db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(r.db);
    rows = r.rows;
    return msSince(t);
}

struct Install
{
    double ms = 0, stallMs = 0, busyInStallMs = 0, longestBusyMs = 0, peakAddedMb = 0;
    qint64 rows = 0;
};

// downloadEpg on the database file set before; the peak memory is counted from the resident set at the start.
Install install()
{
    auto &g = GlobalMethodsVarialbles::instance();
    g.allEpg = EpgGuide();
    resetPeak();
    const double base = rssMb();
    StallMeter meter;
    QElapsedTimer t;
    meter.start();
    t.start();
    const int result = wait(EpgDownloader::downloadEpg());
    Install out;
    out.ms = msSince(t);
    out.stallMs = meter.stop();
    out.busyInStallMs = meter.busyInLongestGapMs();
    out.longestBusyMs = meter.longestBusyMs();
    out.peakAddedMb = peakMb() - base;
    out.rows = result == 1 ? g.allEpg.size() : -1;
    g.allEpg = EpgGuide();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    QCoreApplication app(argc, argv);
    const bool skipBig = app.arguments().contains(QStringLiteral("--no-1gb"));
    std::printf(
        "longest gap of a 10 ms timer on the idle UI thread (machine baseline): %.1f ms\n", idleStallMs());
    std::fflush(stdout);

    auto &g = GlobalMethodsVarialbles::instance();
    g.userInfo.recordid = kAccount;
    int file = 0;
    auto fresh = [&] { return home.path() + QStringLiteral("/db-%1.db").arg(++file); };

    {
        Server server({ "--live", "2000", "--programmes", "1000000" });
        g.epgSourceUrl = server.baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo");

        // The first install measures the memory (nothing allocated before it); then reference and install
        // alternate, the best of each counts.
        DbHelper::setDatabasePath(fresh());
        QList<Install> runs { install() };
        QList<double> refs;
        qint64 refRows = 0;
        for (int round = 0; round < 2; ++round) {
            refs << reference(g.epgSourceUrl, fresh(), refRows);
            DbHelper::setDatabasePath(fresh());
            runs << install();
        }
        // Over the stored guide: the daily update.
        const Install update = install();
        const double ref = *std::min_element(refs.begin(), refs.end());
        double best = runs.first().ms;
        Install worst = update;
        double busy = update.longestBusyMs;
        for (const Install &r : runs) {
            best = std::min(best, r.ms);
            worst = r.stallMs > worst.stallMs ? r : worst;
            busy = std::max(busy, r.longestBusyMs);
            if (r.rows != refRows)
                qFatal("the install stored %lld programmes, the reference %lld", r.rows, refRows);
        }
        const double stall = worst.stallMs;
        std::printf("guide of %lld programmes: downloadEpg %.0f ms, reference %.0f ms, ratio %.2f; update "
                    "over the stored guide "
                    "%.0f ms (ratio %.2f); peak memory added by the install %.0f MB; longest UI stall %.1f "
                    "ms (the UI thread "
                    "working %.1f ms of it); longest UI work between two ticks %.1f ms\n",
            refRows, best, ref, best / ref, update.ms, update.ms / ref, runs.first().peakAddedMb, stall,
            worst.busyInStallMs, busy);
        std::fflush(stdout);
        goal(QStringLiteral("guide_download_vs_reference"), best / ref, 1.5);
        goal(QStringLiteral("guide_install_peak_added_mb"), runs.first().peakAddedMb, 300);
        goal(QStringLiteral("guide_download_ui_stall_ms"), stall, 50);

        // The live screen opening with that guide stored: a fresh connection each time, the best of three.
        double loadMs = 0, loadStall = 0, loadBusy = 0, heldMb = 0, rssAdded = 0, setEpgUs = 0, epgListMs = 0;
        int coming = 0;
        QString line;
        qint64 programmes = 0;
        for (int round = 0; round < 3; ++round) {
            g.allEpg = EpgGuide();
            DbHelper db;
            resetPeak();
            const double base = rssMb();
            StallMeter meter;
            QElapsedTimer t;
            meter.start();
            t.start();
            const EpgGuide guide = wait(db.getAllEpg(kAccount));
            const QString channel = guide.at(guide.size() / 2).channel;
            db.setEpg(channel);
            const double ms = msSince(t);
            loadStall = std::max(loadStall, meter.stop());
            loadBusy = std::max(loadBusy, meter.longestBusyMs());
            if (round > 0 && ms >= loadMs) continue;
            loadMs = ms;
            heldMb = guide.bytes() / 1048576.0;
            rssAdded = rssMb() - base;
            programmes = guide.size();
            QElapsedTimer one;
            one.start();
            for (int i = 0; i < 100; ++i)
                db.setEpg(guide.at((i * 7919) % guide.size()).channel);
            setEpgUs = one.nsecsElapsed() / 1e3 / 100;
            db.epgId(channel);
            one.start();
            coming = int(db.epgList().size());
            epgListMs = msSince(one);
            db.setEpg(channel);
            line = db.epgTitle1();
        }
        std::printf("getAllEpg + setEpg with %lld programmes stored: %.0f ms; guide held %.0f MB (resident "
                    "set +%.0f MB); "
                    "setEpg alone %.0f us; epgList %.2f ms (%d entries); longest UI stall %.1f ms; longest "
                    "UI work between two "
                    "ticks %.1f ms; line 1: %s\n",
            programmes, loadMs, heldMb, rssAdded, setEpgUs, epgListMs, coming, loadStall, loadBusy,
            qPrintable(line));
        std::fflush(stdout);
        goal(QStringLiteral("guide_load_and_set_ms"), loadMs, 1000);
        goal(QStringLiteral("guide_held_mb"), heldMb, 200);
        goal(QStringLiteral("guide_load_ui_stall_ms"), loadStall, 50);
    }

    if (!skipBig) {
        // About 1 GB of XMLTV.
        Server server({ "--live", "2000", "--programmes", "3400000" });
        g.epgSourceUrl = server.baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo");
        DbHelper::setDatabasePath(fresh());
        const Install big = install();
        std::printf("guide of about 1 GB: %s, %lld programmes in %.0f ms; peak memory added %.0f MB; longest "
                    "UI stall %.1f ms "
                    "(the UI thread working %.1f ms of it)\n",
            big.rows > 0 ? "installed" : "NOT installed", big.rows, big.ms, big.peakAddedMb, big.stallMs,
            big.busyInStallMs);
        std::fflush(stdout);
        goal(QStringLiteral("guide_1gb_install_failures"), big.rows > 0 ? 0 : 1, 0);
        goal(QStringLiteral("guide_1gb_ui_stall_ms"), big.stallMs, 50);
    }
    return 0;
}
