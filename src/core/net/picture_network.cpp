#include "net/picture_network.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

class NoPipelining : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkRequest r(request);
        r.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
        return QNetworkAccessManager::createRequest(op, r, data);
    }
};

} // namespace

QNetworkAccessManager *PictureNetworkFactory::create(QObject *parent)
{
    return new NoPipelining(parent);
}
