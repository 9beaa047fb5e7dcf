#include "net/picture_network.h"

#include "platform/user_folders.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>

// Addresses of pictures that failed in this session, shared by the access managers of every thread.
struct PictureNetworkFactory::Failures
{
    QMutex mutex;
    QSet<QUrl> urls;

    bool contains(const QUrl &url)
    {
        QMutexLocker lock(&mutex);
        return urls.contains(url);
    }
    void insert(const QUrl &url)
    {
        QMutexLocker lock(&mutex);
        urls.insert(url);
    }
};

namespace {

constexpr int kTransferTimeoutMs = 30000;

// Keeps every picture received whole, whatever the server's cache headers say: many picture hosts send
// "no-cache" or no expiry at all, and the pictures are still wanted at once and offline. A kept copy
// counts as fresh for a month after it was last fetched or confirmed (then it is asked for again with
// its validators, so a changed logo arrives in the end); the headers that forbid using it are left out
// (Qt would not answer from it otherwise). Error pages are not kept, or a missing logo would stay missing
// after the server got it back.
class PictureDiskCache : public QNetworkDiskCache
{
public:
    using QNetworkDiskCache::QNetworkDiskCache;

    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override
    {
        const int status = metaData.attributes().value(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status >= 300) return nullptr;
        return QNetworkDiskCache::prepare(kept(metaData));
    }

    void updateMetaData(const QNetworkCacheMetaData &metaData) override
    {
        QNetworkDiskCache::updateMetaData(kept(metaData));
    }

private:
    static constexpr int kFreshDays = 30;

    static QNetworkCacheMetaData kept(const QNetworkCacheMetaData &metaData)
    {
        QNetworkCacheMetaData copy(metaData);
        copy.setSaveToDisk(true);
        QNetworkCacheMetaData::RawHeaderList headers = copy.rawHeaders();
        headers.removeIf([](const QNetworkCacheMetaData::RawHeader &header) {
            return header.first.compare("Cache-Control", Qt::CaseInsensitive) == 0
                || header.first.compare("Pragma", Qt::CaseInsensitive) == 0
                || header.first.compare("Expires", Qt::CaseInsensitive) == 0;
        });
        copy.setRawHeaders(headers);
        const QDateTime fresh = QDateTime::currentDateTimeUtc().addDays(kFreshDays);
        if (!copy.expirationDate().isValid() || copy.expirationDate() < fresh) copy.setExpirationDate(fresh);
        return copy;
    }
};

class PictureAccessManager : public QNetworkAccessManager
{
public:
    PictureAccessManager(std::shared_ptr<PictureNetworkFactory::Failures> failures, QObject *parent)
        : QNetworkAccessManager(parent)
        , m_failures(std::move(failures))
    {
        setTransferTimeout(kTransferTimeoutMs);
    }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkRequest r(request);
        r.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
        const QUrl url = r.url();
        const bool remote = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
        if (!remote || op != GetOperation) return QNetworkAccessManager::createRequest(op, r, data);

        // A failed picture is answered from the cache alone, which fails at once without a request.
        const bool failedBefore = m_failures->contains(url);
        r.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
            failedBefore ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferCache);
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, r, data);
        if (!failedBefore) {
            connect(reply, &QNetworkReply::finished, reply, [reply, failures = m_failures, url] {
                // A cancelled load is a row scrolled out of view, not a broken picture.
                const auto error = reply->error();
                if (error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError)
                    failures->insert(url);
            });
        }
        return reply;
    }

private:
    std::shared_ptr<PictureNetworkFactory::Failures> m_failures;
};

} // namespace

PictureNetworkFactory::PictureNetworkFactory(const QString &cacheFolder, qint64 maxCacheBytes)
    : m_cacheFolder(cacheFolder)
    , m_maxCacheBytes(maxCacheBytes)
    , m_failures(std::make_shared<Failures>())
{ }

PictureNetworkFactory::~PictureNetworkFactory() = default;

QNetworkAccessManager *PictureNetworkFactory::create(QObject *parent)
{
    auto *manager = new PictureAccessManager(m_failures, parent);
    auto *cache = new PictureDiskCache(manager);
    cache->setCacheDirectory(m_cacheFolder.isEmpty() ? UserFolders::pictureCache() : m_cacheFolder);
    cache->setMaximumCacheSize(m_maxCacheBytes);
    manager->setCache(cache);
    return manager;
}
