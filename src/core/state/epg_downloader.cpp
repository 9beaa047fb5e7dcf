#include "state/epg_downloader.h"

#include "guide/guide_store.h"
#include "guide/xmltv_reader.h"
#include "net/player_api.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/clock.h"
#include "util/off_thread.h"
#include "util/redact.h"

#include <QBuffer>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <functional>

namespace {

QString accountKeyNow()
{
    return GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
}

// Opens the document to install; null when it cannot be opened.
using Opener = std::function<std::unique_ptr<QIODevice>()>;
// Asked once the document has been read, before its guide is committed: whether it may be.
using Accept = std::function<bool()>;

// Parses the document straight into the account's stored guide, on a DbHelper of its own (the parse runs
// on that connection's worker, off the user-interface thread), then stamps the source and publishes the
// guide in allEpg. allEpg is emptied first unless the caller does that itself (`emptyFirst`).
QCoro::Task<int> install(
    Opener open, QString key, Accept accept = [] { return true; }, bool emptyFirst = true)
{
    auto &g = GlobalMethodsVarialbles::instance();
    if (emptyFirst) releaseElsewhere(std::exchange(g.allEpg, EpgGuide()));
    try {
        DbHelper own;
        auto job = own.db().run([open = std::move(open), accept = std::move(accept), key](SqliteDb &db) {
            const std::unique_ptr<QIODevice> device = open();
            if (!device) return Xmltv::Parsed { Xmltv::Parsed::Unreadable, {}, 0 };
            // Dropped without commit (a document that turns out unreadable, a failed write), the installer
            // rolls back and the stored guide stays as it was.
            GuideStore::Installer installer(db, key);
            Xmltv::Parsed parsed = Xmltv::read(*device, installer);
            if (parsed.outcome == Xmltv::Parsed::Installable && !accept()) {
                parsed.outcome = Xmltv::Parsed::Refused;
                return parsed;
            }
            if (parsed.outcome == Xmltv::Parsed::Installable) {
                parsed.guide = installer.commit();
                // The write-ahead log now holds the whole guide. Copied back here, on the worker, it is not
                // left to the close of this connection, which the user-interface thread waits for.
                // Committed already: a failed copy costs only that wait.
                try {
                    db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                } catch (const DbError &) { }
            }
            return parsed;
        });
        Xmltv::Parsed parsed = co_await job;
        if (parsed.skipped > 0) qCDebug(lcEpg) << parsed.skipped << "programmes skipped";
        if (parsed.outcome == Xmltv::Parsed::Refused) co_return 0;
        if (parsed.outcome != Xmltv::Parsed::Installable) {
            qCDebug(lcEpg) << "guide not installed:"
                           << (parsed.outcome == Xmltv::Parsed::NoProgramme ? "no programme"
                                                                            : "unreadable document");
            co_return 0;
        }
        co_await own.updateEpgSource(
            QStringLiteral("lastUpdate"), Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        releaseElsewhere(std::exchange(g.allEpg, parsed.guide));
        qCDebug(lcEpg) << "guide installed:" << parsed.guide.size() << "programmes";
        g.announceGuide(key);
        co_return 1;
    } catch (const std::exception &e) {
        qCDebug(lcEpg).noquote() << "guide install failed:" << Redact::text(QString::fromUtf8(e.what()));
        co_return 0;
    }
}

// A guide download of the same address started while one runs joins it.
struct RunningDownload
{
    QString url;
    QFuture<int> result;
    quint64 serial = 0;
};
quint64 g_serial = 0;
std::optional<RunningDownload> g_running;

} // namespace

namespace EpgDownloader {

QCoro::Task<int> installEpg(QByteArray document)
{
    Opener open = [document = std::move(document)]() -> std::unique_ptr<QIODevice> {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(document);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    };
    co_return co_await install(std::move(open), accountKeyNow());
}

QCoro::Task<int> installEpgFile(QString path)
{
    Opener open = [path]() -> std::unique_ptr<QIODevice> {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) return nullptr;
        return file;
    };
    co_return co_await install(std::move(open), accountKeyNow());
}

QCoro::Task<int> downloadEpg()
{
    const QString urlText = GlobalMethodsVarialbles::instance().epgSourceUrl;
    if (urlText.trimmed().isEmpty()) {
        qCDebug(lcEpg) << "no guide source";
        co_return 0;
    }
    if (g_running && g_running->url == urlText) co_return co_await g_running->result;

    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    const quint64 serial = ++g_serial;
    g_running = RunningDownload { urlText, promise->future(), serial };
    int result = 0;
    const QString key = accountKeyNow();
    // The document is parsed while it arrives: a guide of hundreds of megabytes takes about as long to
    // come as to read. What the parse installs is committed only if the whole transfer succeeded.
    auto arriving = std::make_shared<Xmltv::Arriving>();
    auto work = [arriving, url = PlayerApi::toUrl(urlText)] {
        arriving->receive(url);
        return true;
    };
    auto transfer = offThread(std::move(work));
    Opener open = [arriving] { return arriving->reader(); };
    Accept accept = [arriving] { return arriving->outcome().ok() && arriving->size() > 0; };
    // allEpg is emptied for an install, as it always was, but only once the document has come: a download
    // that fails leaves the guide in memory as it was.
    result = co_await install(std::move(open), key, std::move(accept), false);
    try {
        co_await transfer;
    } catch (const std::exception &) {
        // receive() ends the transfer for its readers whatever happens; its outcome says the rest.
    }
    const HttpResponse reply = arriving->outcome();
    if (!reply.ok()) {
        qCDebug(lcEpg).noquote() << "guide request failed: status" << reply.status
                                 << Redact::text(reply.error);
        result = 0;
    } else if (arriving->size() == 0) {
        qCDebug(lcEpg) << "guide reply is empty";
        result = 0;
    } else if (result == 0) {
        releaseElsewhere(std::exchange(GlobalMethodsVarialbles::instance().allEpg, EpgGuide()));
    }
    // The body's file goes with its last holder: removing hundreds of megabytes is no work for this thread.
    QThreadPool::globalInstance()->start([arriving = std::move(arriving)]() mutable { arriving.reset(); });
    if (g_running && g_running->serial == serial) g_running.reset();
    promise->addResult(result);
    promise->finish();
    co_return result;
}

} // namespace EpgDownloader
