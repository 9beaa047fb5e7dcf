/*
 * Fetches a URL into memory with get(), or streams its body to a device with download(). Both send
 * the same kind of request through the calling thread's own manager, attach a Deadline to the
 * reply, wait for it to finish and let finish() turn the reply into an HttpResponse. The time-out
 * and the earned rate are shared by the whole process, while managers are kept per thread.
 * Failures come back as fields of the response.
 */
#include "net/http_client.h"

#include "util/redact.h"
#include "util/work_progress.h"

#include <QIODevice>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadStorage>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>

Q_LOGGING_CATEGORY(lcHttp, "zentora.http")

namespace {
// Atomic because transfers on several threads read these while a setter may change them.
std::atomic<int> g_timeout { Http::kDefaultTimeoutMs };
std::atomic<qint64> g_earnedRate { Http::kDefaultEarnedBytesPerSecond };

// Aborts the reply once it has run past its deadline; the abort reads as a time-out. Checked on a
// timer, as a trickling reply may stay just under the inactivity time-out between its bytes.
class Deadline : public QObject
{
public:
    // Being a child of the reply, it is deleted with it, so m_reply cannot dangle; its expired()
    // must be read before the reply goes.
    explicit Deadline(QNetworkReply *reply)
        : QObject(reply)
        , m_reply(reply)
    {
        m_clock.start();
        connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64) { m_received = received; });
        connect(&m_timer, &QTimer::timeout, this, &Deadline::check);
        m_timer.start(250);
    }

    [[nodiscard]] bool expired() const { return m_expired; }

private:
    void check()
    {
        // The limit grows with the bytes received, so a long download that keeps its pace is left
        // running.
        if (m_clock.elapsed() <= Http::deadlineMs(m_received)) return;
        // Set before abort(), which emits finished at once: finish() relies on it to tell a passed
        // deadline from an inactivity time-out.
        m_expired = true;
        m_timer.stop();
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_received = 0;
    bool m_expired = false;
};

// Lower-cased throughout, as isLatin1() compares exactly: `text/xml; Charset="UTF-8"; x=y` gives
// `utf-8`. Empty when the header names no charset.
QString charsetOf(const QNetworkReply *reply)
{
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
    const int i = type.indexOf(QStringLiteral("charset="));
    if (i < 0) return {};
    QString cs = type.mid(i + 8).trimmed();
    const int end = cs.indexOf(QLatin1Char(';'));
    if (end >= 0) cs = cs.left(end);
    cs.remove(QLatin1Char('"'));
    return cs.trimmed();
}

bool isLatin1(const QString &charset)
{
    return charset == QLatin1String("iso-8859-1") || charset == QLatin1String("latin1")
        || charset == QLatin1String("latin-1") || charset == QLatin1String("us-ascii")
        || charset == QLatin1String("ascii") || charset == QLatin1String("windows-1252");
}

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest req(url);
    // An inactivity limit, restarted by each arriving byte; Deadline bounds the total.
    req.setTransferTimeout(g_timeout.load());
    // Follows redirects, except from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Zentora/0.1"));
    return req;
}

// An HTTP error status is not a transport error: a 404 leaves `error` empty and shows only in
// `status`. Status 0 means no response headers came, so there the reply's own error text is kept.
void finish(QNetworkReply *reply, HttpResponse &out, const Deadline &deadline)
{
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.charset = charsetOf(reply);
    if (reply->error() == QNetworkReply::OperationCanceledError
        || reply->error() == QNetworkReply::TimeoutError) {
        out.timedOut = true;
        out.error = deadline.expired() ? QStringLiteral("past its deadline") : QStringLiteral("timed out");
    } else if (reply->error() != QNetworkReply::NoError && out.status == 0) {
        out.error = reply->errorString();
    } else if (reply->error() != QNetworkReply::NoError
        && reply->error() < QNetworkReply::ContentAccessDenied) {
        // A transport failure after the headers (connection reset in the middle of the body).
        out.error = reply->errorString();
    }
    if (!out.error.isEmpty())
        qCDebug(lcHttp).noquote() << "request failed:" << Redact::url(reply->url())
                                  << Redact::text(out.error);
}
} // namespace

QString HttpResponse::text() const
{
    if (isLatin1(charset)) return QString::fromLatin1(body);
    return QString::fromUtf8(body);
}

// Latin-1 is re-encoded, so byte E9 becomes C3 A9; a body in any other charset is passed on
// unchanged.
QByteArray HttpResponse::utf8() const
{
    if (isLatin1(charset)) return QString::fromLatin1(body).toUtf8();
    return body;
}

namespace Http {

void setTimeoutMs(int ms)
{
    g_timeout = ms;
}

int timeoutMs()
{
    return g_timeout.load();
}

void setEarnedBytesPerSecond(qint64 bytes)
{
    // At least 1, since deadlineMs() divides by it.
    g_earnedRate = qMax<qint64>(1, bytes);
}

// With a time-out of 10,000 ms and a rate of 50,000 bytes per second, 5,000,000 received bytes
// allow 20,000 + 100,000 = 120,000 ms.
qint64 deadlineMs(qint64 received)
{
    return 2 * qint64(g_timeout.load()) + received * 1000 / g_earnedRate.load();
}

QNetworkAccessManager *manager()
{
    // A manager may only be used on the thread it lives in; the storage deletes each one when its
    // thread ends.
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData()) managers.setLocalData(new QNetworkAccessManager);
    return managers.localData();
}

QCoro::Task<HttpResponse> get(QUrl url)
{
    HttpResponse out;
    std::unique_ptr<QNetworkReply> reply(manager()->get(makeRequest(url)));
    const auto *deadline = new Deadline(reply.get());
    // -1 sets no limit on the wait itself: the transfer time-out and the Deadline end a stalled
    // reply.
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    if (reply->isOpen()) out.body = reply->readAll(); // an aborted reply is closed
    finish(reply.get(), out, *deadline);
    co_return out;
}

// The body goes to the sink alone and `body` stays empty. The sink must outlive the task.
QCoro::Task<HttpResponse> download(QUrl url, QIODevice *sink)
{
    HttpResponse out;
    std::unique_ptr<QNetworkReply> reply(manager()->get(makeRequest(url)));
    // Without a limit the network layer reads the socket as fast as it can and queues everything the sink
    // has not taken yet: a 300 MB guide then sat in memory whole and, read back out of those queues, took
    // five times as long to arrive.
    reply->setReadBufferSize(4 << 20);
    const auto *deadline = new Deadline(reply.get());
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [r = reply.get(), sink] {
        const QByteArray chunk = r->readAll();
        WorkProgress::received(chunk.size());
        if (sink->write(chunk) != chunk.size()) r->abort();
    });
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    // Takes what was still buffered when the reply finished.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    if (!rest.isEmpty()) sink->write(rest);
    finish(reply.get(), out, *deadline);
    co_return out;
}

} // namespace Http
