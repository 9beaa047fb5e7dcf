#pragma once

#include <QQmlNetworkAccessManagerFactory>

// The network access of the QML engine (the pictures of channels, posters, covers).
//
// Qt's picture loader asks for HTTP pipelining. Many servers mishandle pipelined requests (the demo
// server's HTTP library answers only the first of them on a connection), and Qt then hands pictures
// to the wrong requests: channel logos showed another channel's picture or none. Requests go one at a
// time per connection instead, as browsers do.
class PictureNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override;
};
