// The programme guide at provider scale: 1,000,000 programmes on about 2,000 channels (some 360 MB of
// XMLTV, a description of its own for nearly every programme, as real feeds have) from the demo server
// on 127.0.0.1.
//
//  - downloadEpg end to end, plain and gzip-compressed, against a reference measured in the same run: the
//    same transfer to a file, (zlib's inflate,) an expat stream parse with the least work that gives the
//    same rows, and the same inserts with one prepared statement in one transaction;
//  - the peak of resident memory the install adds;
//  - with that guide stored, the live screen's guide load (getAllEpg) plus a setEpg, and the resident
//    memory the loaded guide holds;
//  - a guide of about 1 GB installs every programme, and the peak of resident memory it adds;
//  - the longest stall of the user-interface thread during each of these.
#include "../bench_report.h"
#include "bench_support.h"
#include "net/http_client.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "state/epg_downloader.h"
#include "util/memory.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThreadPool>

#include <expat.h>
#include <sqlite3.h>
#include <zlib.h>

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

// The document's bytes from the file, inflated when they are gzip-compressed.
class Source
{
public:
    explicit Source(QIODevice &file)
        : m_file(file)
    {
        const QByteArray magic = file.peek(2);
        m_gzip = magic.size() == 2 && uchar(magic[0]) == 0x1f && uchar(magic[1]) == 0x8b;
        if (m_gzip && inflateInit2(&m_z, 16 + MAX_WBITS) != Z_OK) qFatal("reference: no inflate");
        m_in.resize(1 << 20);
    }
    ~Source()
    {
        if (m_gzip) inflateEnd(&m_z);
    }
    qint64 read(char *out, qint64 size)
    {
        if (!m_gzip) return m_file.read(out, size);
        m_z.next_out = reinterpret_cast<Bytef *>(out);
        m_z.avail_out = uInt(size);
        while (m_z.avail_out > 0 && !m_ended) {
            if (m_z.avail_in == 0) {
                const qint64 n = m_file.read(m_in.data(), m_in.size());
                if (n <= 0) break;
                m_z.next_in = reinterpret_cast<Bytef *>(m_in.data());
                m_z.avail_in = uInt(n);
            }
            const int rc = inflate(&m_z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                m_ended = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR)
                qFatal("reference: damaged gzip data");
        }
        return size - qint64(m_z.avail_out);
    }

private:
    QIODevice &m_file;
    bool m_gzip = false, m_ended = false;
    z_stream m_z {};
    QByteArray m_in;
};

// Over a stored guide (update) the account's rows are deleted first, in the same transaction.
double reference(const QString &url, const QString &dbPath, qint64 &rows, bool update = false)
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
    if (update) {
        const QByteArray sql = "DELETE FROM EPG WHERE userid='" + kAccount.toUtf8() + "'";
        check(r.db, sqlite3_exec(r.db, sql.constData(), nullptr, nullptr, nullptr));
    }
    check(r.db,
        sqlite3_prepare_v2(r.db, "INSERT INTO EPG(userid,channel,start,stop,desc,title) VALUES(?,?,?,?,?,?)",
            -1, &r.insert, nullptr));
    const QByteArray account = kAccount.toUtf8();
    check(r.db, sqlite3_bind_text(r.insert, 1, account.constData(), int(account.size()), SQLITE_STATIC));

    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &r);
    XML_SetElementHandler(p, Reference::onStart, Reference::onEnd);
    XML_SetCharacterDataHandler(p, Reference::onText);
    Source source(file);
    while (true) {
        void *buffer = XML_GetBuffer(p, 1 << 20);
        const qint64 n = source.read(static_cast<char *>(buffer), 1 << 20);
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
    // A guide released earlier is freed on a pool thread: done before the resident set is taken.
    QThreadPool::globalInstance()->waitForDone();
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

// Programmes of the account stored in the database file.
qint64 storedRows(const QString &dbPath)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM EPG WHERE userid=?", -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray key = kAccount.toUtf8();
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// CPU time of all the process's threads, in ms: next to a wall-clock time on a busy machine, it tells the
// work from the waiting.
double processCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Load
{
    QList<double> ms, heldMb, cpuMs;
    double stallMs = 0, busyMs = 0, setEpgUs = 0, epgListMs = 0, bytesMb = 0;
    int coming = 0;
    QString line;
    qint64 programmes = 0;
};

// The live screen opening with the guide of the database file set before: a fresh connection each time,
// `rounds` times. The resident memory the loaded guide holds is taken with the guide alive, after the
// load's passing allocations went back to the system.
Load measureLoad(int rounds)
{
    auto &g = GlobalMethodsVarialbles::instance();
    Load out;
    for (int round = 0; round < rounds; ++round) {
        g.allEpg = EpgGuide();
        QThreadPool::globalInstance()->waitForDone();
        DbHelper db;
        // What earlier guides left to the allocator would hide what this one takes.
        malloc_trim(0);
        resetPeak();
        const double base = rssMb();
        StallMeter meter;
        QElapsedTimer t;
        meter.start();
        t.start();
        const double cpuBefore = processCpuMs();
        const EpgGuide guide = wait(db.getAllEpg(kAccount));
        const QString channel = guide.at(guide.size() / 2).channel;
        db.setEpg(channel);
        out.ms << msSince(t);
        out.cpuMs << processCpuMs() - cpuBefore;
        out.stallMs = std::max(out.stallMs, meter.stop());
        out.busyMs = std::max(out.busyMs, meter.longestBusyMs());
        malloc_trim(0);
        out.heldMb << rssMb() - base;
        out.bytesMb = guide.bytes() / 1048576.0;
        out.programmes = guide.size();
        QElapsedTimer one;
        one.start();
        for (int i = 0; i < 100; ++i)
            db.setEpg(guide.at((i * 7919) % guide.size()).channel);
        out.setEpgUs = one.nsecsElapsed() / 1e3 / 100;
        db.epgId(channel);
        one.start();
        out.coming = int(db.epgList().size());
        out.epgListMs = msSince(one);
        db.setEpg(channel);
        out.line = db.epgTitle1();
    }
    return out;
}

void printLoad(const char *what, const Load &l)
{
    std::printf("%s with %lld programmes stored: %.0f ms (the process's CPU time in it %.0f ms); guide held: "
                "resident set +%.0f MB (its arrays and texts %.0f MB); setEpg alone %.0f us; epgList %.2f ms "
                "(%d entries); longest UI stall %.1f ms; longest UI work between two ticks %.1f ms; line 1: "
                "%s\n",
        what, l.programmes, median(l.ms), median(l.cpuMs), median(l.heldMb), l.bytesMb, l.setEpgUs,
        l.epgListMs, l.coming, l.stallMs, l.busyMs, qPrintable(l.line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // The program's allocator settings, as main has them.
    Memory::configureAllocator();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    QCoreApplication app(argc, argv);
    // --no-1gb leaves the 1 GB guide out; --load-only measures only the guide loads, --only-1gb only the
    // 1 GB guide (for profiling them).
    const bool loadOnly = app.arguments().contains(QStringLiteral("--load-only"));
    const bool onlyBig = app.arguments().contains(QStringLiteral("--only-1gb"));
    const bool skipBig = loadOnly || app.arguments().contains(QStringLiteral("--no-1gb"));
    std::printf(
        "longest gap of a 10 ms timer on the idle UI thread (machine baseline): %.1f ms\n", idleStallMs());
    std::fflush(stdout);

    auto &g = GlobalMethodsVarialbles::instance();
    g.userInfo.recordid = kAccount;
    int file = 0;
    auto fresh = [&] { return home.path() + QStringLiteral("/db-%1.db").arg(++file); };

    if (!onlyBig) {
        Server server({ "--live", "2000", "--programmes", "1000000" });
        const QString plainUrl = server.baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo");
        QString lastFile, lastRefFile;
        if (loadOnly) {
            qint64 rows = 0;
            lastRefFile = fresh();
            reference(plainUrl, lastRefFile, rows);
            g.epgSourceUrl = plainUrl;
            DbHelper::setDatabasePath(fresh());
            if (install().rows != rows) qFatal("the install stored another number of programmes");
        }
        for (const bool gzip : { false, true }) {
            if (loadOnly) break;
            const char *name = gzip ? "guide_gzip" : "guide";
            g.epgSourceUrl = plainUrl + (gzip ? QStringLiteral("&gzip=1") : QString());
            // Reference and install alternate on fresh files; each round's ratio pairs runs made moments
            // apart, the median of the rounds counts. Every install measures its own peak of resident
            // memory.
            QList<Install> runs;
            QList<double> refs, ratios, peaks, ms;
            qint64 refRows = 0;
            for (int round = 0; round < 3; ++round) {
                lastRefFile = fresh();
                refs << reference(g.epgSourceUrl, lastRefFile, refRows);
                lastFile = fresh();
                DbHelper::setDatabasePath(lastFile);
                runs << install();
                ratios << runs.last().ms / refs.last();
                peaks << runs.last().peakAddedMb;
                ms << runs.last().ms;
            }
            // Over the stored guide: the daily update, against the reference's update of its last file.
            const Install update = install();
            qint64 ignored = 0;
            const double refUpdate = reference(g.epgSourceUrl, lastRefFile, ignored, true);
            Install worst = update;
            double busy = update.longestBusyMs;
            for (const Install &r : runs) {
                worst = r.stallMs > worst.stallMs ? r : worst;
                busy = std::max(busy, r.longestBusyMs);
                if (r.rows != refRows)
                    qFatal("the install stored %lld programmes, the reference %lld", r.rows, refRows);
            }
            const qint64 stored = storedRows(lastFile);
            if (stored != refRows)
                qFatal("the database holds %lld programmes, the reference stored %lld", stored, refRows);
            std::printf("%s of %lld programmes: downloadEpg %.0f ms, reference %.0f ms, ratio %.2f; update "
                        "over the stored guide %.0f ms (reference %.0f ms); "
                        "peak resident memory added by the install %.0f MB; longest UI stall %.1f ms (the "
                        "UI thread working %.1f ms of it); longest UI work between two ticks %.1f ms "
                        "(medians of 3 rounds)\n",
                name, refRows, median(ms), median(refs), median(ratios), update.ms, refUpdate, median(peaks),
                worst.stallMs, worst.busyInStallMs, busy);
            std::fflush(stdout);
            goal(QStringLiteral("%1_install_vs_reference").arg(QLatin1String(name)), median(ratios), 1.2);
            goal(QStringLiteral("%1_install_peak_added_mb").arg(QLatin1String(name)), median(peaks), 64);
            goal(QStringLiteral("%1_download_ui_stall_ms").arg(QLatin1String(name)), worst.stallMs, 50);
        }

        // The live screen opening with that guide stored by the install; then with the same guide stored by
        // the reference, another program's writing, which loads from the rows themselves (printed only).
        const Load load = measureLoad(3);
        printLoad("getAllEpg + setEpg", load);
        goal(QStringLiteral("guide_load_and_set_ms"), median(load.ms), 500);
        goal(QStringLiteral("guide_held_mb"), median(load.heldMb), 150);
        goal(QStringLiteral("guide_load_ui_stall_ms"), load.stallMs, 50);
        DbHelper::setDatabasePath(lastRefFile);
        printLoad("getAllEpg + setEpg of a guide written by another program", measureLoad(1));
    }

    if (!skipBig) {
        // About 1 GB of XMLTV: every programme must be stored.
        constexpr qint64 kBig = 3400000;
        Server server({ "--live", "2000", "--programmes", QString::number(kBig) });
        g.epgSourceUrl = server.baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo");
        const QString path = fresh();
        DbHelper::setDatabasePath(path);
        const Install big = install();
        const qint64 stored = storedRows(path);
        std::printf("guide of about 1 GB: %lld programmes served, %lld in the guide, %lld stored in %.0f ms; "
                    "peak resident memory added %.0f MB; longest UI stall %.1f ms (the UI thread working "
                    "%.1f ms of it)\n",
            kBig, big.rows, stored, big.ms, big.peakAddedMb, big.stallMs, big.busyInStallMs);
        std::fflush(stdout);
        goal(QStringLiteral("guide_1gb_programmes_missing"),
            double(kBig - std::min(stored, big.rows < 0 ? 0 : big.rows)), 0);
        goal(QStringLiteral("guide_1gb_install_peak_added_mb"), big.peakAddedMb, 64);
        goal(QStringLiteral("guide_1gb_ui_stall_ms"), big.stallMs, 50);
    }
    return 0;
}
