#include "state/epg_downloader.h"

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

#include <QCoro/QCoroFuture>

#include <functional>

namespace {

QString accountKeyNow()
{
    return GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
}

// Stores a parsed guide for the account and publishes it in allEpg; the writes run on an own DbHelper.
QCoro::Task<int> store(Xmltv::Parsed parsed, QString key)
{
    auto &g = GlobalMethodsVarialbles::instance();
    if (parsed.skipped > 0) qCDebug(lcEpg) << parsed.skipped << "programmes skipped";
    if (parsed.outcome != Xmltv::Parsed::Installable) {
        qCDebug(lcEpg) << "guide not installed:"
                       << (parsed.outcome == Xmltv::Parsed::NoProgramme ? "no programme"
                                                                        : "unreadable document");
        co_return 0;
    }
    try {
        DbHelper own;
        co_await own.replaceGuide(key, parsed.guide);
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

// Parse on a background worker, then store.
QCoro::Task<int> install(std::function<Xmltv::Parsed(const QString &)> parse)
{
    releaseElsewhere(std::exchange(GlobalMethodsVarialbles::instance().allEpg, EpgGuide()));
    const QString key = accountKeyNow();
    Xmltv::Parsed parsed;
    try {
        auto work = [parse = std::move(parse), key] { return parse(key); };
        parsed = co_await offThread(std::move(work));
    } catch (const std::exception &e) {
        qCDebug(lcEpg).noquote() << "guide parse failed:" << Redact::text(QString::fromUtf8(e.what()));
        co_return 0;
    }
    co_return co_await store(std::move(parsed), key);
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
    std::function<Xmltv::Parsed(const QString &)> parse
        = [document = std::move(document)](const QString &key) mutable {
              QBuffer buffer(&document);
              buffer.open(QIODevice::ReadOnly);
              return Xmltv::read(buffer, key);
          };
    co_return co_await install(std::move(parse));
}

QCoro::Task<int> installEpgFile(QString path)
{
    std::function<Xmltv::Parsed(const QString &)> parse = [path](const QString &key) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return Xmltv::Parsed { Xmltv::Parsed::Unreadable, {}, 0 };
        return Xmltv::read(file, key);
    };
    co_return co_await install(std::move(parse));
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
    auto work = [url = PlayerApi::toUrl(urlText), key] { return Xmltv::fetch(url, key); };
    Xmltv::Fetched fetched;
    try {
        fetched = co_await offThread(std::move(work));
    } catch (const std::exception &e) {
        // The answer still goes out: a joined caller must never wait forever.
        fetched.reply.error = QString::fromUtf8(e.what());
    }
    if (!fetched.reply.ok()) {
        qCDebug(lcEpg).noquote() << "guide request failed: status" << fetched.reply.status
                                 << Redact::text(fetched.reply.error);
    } else if (fetched.size == 0) {
        qCDebug(lcEpg) << "guide reply is empty";
    } else {
        releaseElsewhere(std::exchange(GlobalMethodsVarialbles::instance().allEpg, EpgGuide()));
        result = co_await store(std::move(fetched.parsed), key);
    }
    if (g_running && g_running->serial == serial) g_running.reset();
    promise->addResult(result);
    promise->finish();
    co_return result;
}

} // namespace EpgDownloader
