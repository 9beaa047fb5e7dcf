#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

// The programme guide of the active account: fetched from the default guide source, stored in EPG and
// published as the app-wide guide.
namespace EpgDownloader {

// Fetches GlobalMethodsVarialbles::epgSourceUrl and installs it for the active account: 1 when a guide
// was installed, 0 otherwise (any status but 200, an empty body, a network failure, a failed install). A
// download of the same address started while one runs joins it.
QCoro::Task<int> downloadEpg();

// Installs a guide document for the active account, replacing its stored guide in one transaction and
// stamping the default EPG source's "lastUpdate": 1 when installed, 0 when the document holds no readable
// programme or cannot be read, in which case the stored guide stays as it was. allEpg is emptied first and
// holds the new guide after a successful install.
QCoro::Task<int> installEpg(QByteArray document);
QCoro::Task<int> installEpgFile(QString path);

} // namespace EpgDownloader
