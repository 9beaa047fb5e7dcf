#pragma once

#include <QCoro/QCoroTask>

class DbHelper;

// Replaces the stored catalogue of the active account with the server's, kind by kind.
// Each answers 1 when the catalogue was fetched and stored, 0 otherwise.
namespace ContentDownloader {
QCoro::Task<int> downloadLiveTV(DbHelper &db);
QCoro::Task<int> downloadMovies(DbHelper &db);
QCoro::Task<int> downloadSeries(DbHelper &db);
} // namespace ContentDownloader
