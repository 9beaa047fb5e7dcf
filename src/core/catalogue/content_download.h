#pragma once

#include "catalogue/content_kind.h"
#include "db/db_connection.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

// Replaces the stored catalogue of one kind of an account with the server's: fetches the item and the
// category lists, rebuilds the rows (keeping the "FAV" and "RECENT" copies whose item still exists, with
// the user state a fresh row takes over from them), writes the pseudo categories and counts every
// category. Answers 1 when the catalogue was fetched and stored, 0 otherwise.
namespace ContentDownload {

// The account whose catalogue is replaced, and how its server is reached.
struct Account
{
    QString key; // the account key: the userid of every row
    QString server;
    QString user;
    QString password;
};

// For LiveChannel, MovieModel and SeriesModel. A download started while one of the same kind runs for the
// same account joins it and answers its result.
template<typename Item> QCoro::Task<int> download(DbConnection &connection, Account account);

// What a download makes of the two replies, without the network or the database (for the fuzz harnesses
// and tests). freshRows: the item rows in the order they are written (no stored copies to take over, no
// locked category); nullopt where the download would fail. categoryRows: the category rows, with the
// given number of fresh items per stored category id.
template<typename Item> std::optional<QList<Item>> freshRows(QByteArray body, const QString &key);
template<typename Item>
std::optional<QList<typename Catalogue::ContentKind<Item>::Category>> categoryRows(
    QByteArray body, const QString &key, const QHash<QString, int> &perCategory);

} // namespace ContentDownload
