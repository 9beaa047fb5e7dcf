#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

#include <memory>

// The network access of the QML engine: the pictures of channels, movies and series.
//
// Qt's picture loader asks for HTTP pipelining. Many servers mishandle pipelined requests (the demo
// server's HTTP library answers only the first of them on a connection), and Qt then hands pictures
// to the wrong requests: channel logos showed another channel's picture or none. Requests go one at a
// time per connection instead, as browsers do.
//
// Pictures keep their address for life, so every picture received is kept in a bounded disk cache and
// shown from there without asking the server again: at once on the next visit, and offline. A picture
// that could not be had is remembered for the rest of the session and not asked for again, so scrolling
// past a channel with a dead logo does not send a request every time its row comes back into view.
//
// The engine calls create() on each thread that loads pictures; the access managers it makes share one
// cache folder and one memory of failed pictures.
class PictureNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    static constexpr qint64 kDefaultCacheBytes = 300LL * 1024 * 1024;

    // `cacheFolder` empty: UserFolders::pictureCache().
    explicit PictureNetworkFactory(
        const QString &cacheFolder = {}, qint64 maxCacheBytes = kDefaultCacheBytes);
    ~PictureNetworkFactory() override;

    QNetworkAccessManager *create(QObject *parent) override;

    struct Failures;

private:
    QString m_cacheFolder;
    qint64 m_maxCacheBytes;
    std::shared_ptr<Failures> m_failures;
};
