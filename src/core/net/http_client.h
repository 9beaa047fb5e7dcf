#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;
class QIODevice;

struct HttpResponse
{
    int status = 0; // 0 when no HTTP answer arrived
    QByteArray body; // raw bytes as received (gzip transfer encoding already removed)
    QString charset; // from Content-Type, lower-cased; "" when none
    QString error; // transport failure ("" when an HTTP answer arrived)
    bool timedOut = false; // no data for the inactivity time-out, or past the overall deadline

    [[nodiscard]] bool ok() const { return error.isEmpty() && status == 200; }
    // The body decoded by its charset (UTF-8, Latin-1 or ASCII; UTF-8 when none is given).
    [[nodiscard]] QString text() const;
    // The body as UTF-8 bytes, for JSON readers.
    [[nodiscard]] QByteArray utf8() const;
};

// HTTP GET with a transfer-inactivity time-out and an overall deadline, one QNetworkAccessManager per
// thread.
namespace Http {

constexpr int kDefaultTimeoutMs = 30000;
// The inactivity time-out of every request; tests shorten it.
void setTimeoutMs(int ms);
int timeoutMs();

// A reply that trickles a few bytes now and then never trips the inactivity time-out, so every request
// also has an overall deadline: twice the inactivity time-out, plus one second for every `bytes` bytes
// received. A large guide on a slow line keeps earning time; one byte a second does not.
constexpr qint64 kDefaultEarnedBytesPerSecond = 1024;
void setEarnedBytesPerSecond(qint64 bytes);
// The time a transfer that has received `received` bytes may take in all.
[[nodiscard]] qint64 deadlineMs(qint64 received);
QNetworkAccessManager *manager();

QCoro::Task<HttpResponse> get(QUrl url);
// Streams the body into a device as it arrives (for bodies too big to hold); HttpResponse.body stays empty.
QCoro::Task<HttpResponse> download(QUrl url, QIODevice *sink);

} // namespace Http
