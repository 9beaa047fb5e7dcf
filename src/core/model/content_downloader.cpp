#include "content_downloader.h"

#include "database_helper.h"

// Placeholder until the catalogue synchronisation lands.
namespace ContentDownloader {
QCoro::Task<int> downloadLiveTV(DbHelper &) { co_return 0; }
QCoro::Task<int> downloadMovies(DbHelper &) { co_return 0; }
QCoro::Task<int> downloadSeries(DbHelper &) { co_return 0; }
} // namespace ContentDownloader
