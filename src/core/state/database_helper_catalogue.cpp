// The catalogue's list loaders and downloads: the statements and the download itself are catalogue/'s;
// here they meet the lists, the selection fields and the active account.
#include "catalogue/content_download.h"
#include "catalogue/favourites.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "state/epg_downloader.h"

using CatalogueStore::assignList;

namespace {

// With no record id in the session this gives an empty string, so the loaders below still run,
// with an empty account key.
QString activeAccount()
{
    return GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
}

// The category to open the movie and series screens on: "FAVOURITES" when asked for it, else
// "CONTINUE WATCHING" when it has entries, else "ALL". An empty list leaves the selection as it was.
template<typename Category>
std::pair<int, QString> openingCategory(const QList<Category> &list, int selectedIndex)
{
    // The favourites choice is tested before the list is looked at, so a reload keeps it even when
    // the category counts are zero.
    if (selectedIndex == 2) return { 2, DbHelper::kFav };
    // This goes by position: the second entry is taken as CONTINUE WATCHING, and the size test
    // keeps at(1) in range. With selectedIndex 1 and a count of 0 there, the result is { 0, kAll
    // }.
    if (list.size() > 1 && list.at(1).totalChannel >= 1) return { 1, DbHelper::kRecent };
    return { 0, DbHelper::kAll };
}

} // namespace

QCoro::Task<QList<LiveCategory>> DbHelper::getAllLiveCategory(QString accountKey)
{
    QList<LiveCategory> list = co_await readCatalogue<LiveCategory>(
        Catalogue::ContentKind<LiveChannel>::categoryTable, accountKey);
    liveCategories = list;
    if (!list.isEmpty()) {
        if (m_liveSelectedCatIndex == 2) {
            m_selectChannelCatWise = kFav;
        } else {
            // Unlike openingCategory, the live list looks the category up by its id, so its place
            // in the list does not matter. The result may be cend(), which is why that is tested
            // before totalChannel is read.
            const auto recent = std::find_if(
                list.cbegin(), list.cend(), [](const LiveCategory &c) { return c.categoryId == kRecent; });
            if (m_liveSelectedCatIndex == 0 && recent != list.cend() && recent->totalChannel >= 1) {
                m_liveSelectedCatIndex = 1;
                m_selectChannelCatWise = kRecent;
            } else {
                m_liveSelectedCatIndex = 0;
                m_selectChannelCatWise = kAll;
            }
        }
    }
    co_return list;
}

QCoro::Task<QList<LiveChannel>> DbHelper::getAllChannels(QString accountKey)
{
    QList<LiveChannel> list
        = co_await readCatalogue<LiveChannel>(Catalogue::ContentKind<LiveChannel>::itemTable, accountKey);
    assignList(allLiveChannels, list);
    // This must follow assignList, since the newest id is taken from the member list.
    // toggleFavourite compares the account kept here with the item's own, and only on a match
    // passes the list's row ids and this newest id to the write.
    m_liveChannelsRead = { accountKey, Favourites::newestId(allLiveChannels) };
    touchLiveChannels();
    // The three item loaders share m_sort, so it holds the sort value of whichever finished last.
    m_sort = GlobalMethodsVarialbles::instance().liveSortValue;
    co_return list;
}

QCoro::Task<QList<MovieCategory>> DbHelper::getAllCategoriesMovie()
{
    QList<MovieCategory> list = co_await readCatalogue<MovieCategory>(
        Catalogue::ContentKind<MovieModel>::categoryTable, activeAccount());
    movieCategories = list;
    // Without this test an empty list would reset the selection to index 0 and "ALL", as
    // openingCategory does not check for it.
    if (!list.isEmpty())
        std::tie(m_movieSelectedCatIndex, m_selectMovieCategory)
            = openingCategory(list, m_movieSelectedCatIndex);
    co_return list;
}

QCoro::Task<QList<MovieModel>> DbHelper::getAllMovies()
{
    // The account is taken once, before the read suspends, so m_moviesRead names the account whose
    // rows were asked for even if the active one changes meanwhile.
    const QString account = activeAccount();
    QList<MovieModel> list
        = co_await readCatalogue<MovieModel>(Catalogue::ContentKind<MovieModel>::itemTable, account);
    assignList(allMovies, list);
    m_moviesRead = { account, Favourites::newestId(allMovies) };
    touchMovies();
    m_sort = GlobalMethodsVarialbles::instance().movieSortValue;
    co_return list;
}

QCoro::Task<QList<SeriesCategory>> DbHelper::getAllCategoriesSeries()
{
    QList<SeriesCategory> list = co_await readCatalogue<SeriesCategory>(
        Catalogue::ContentKind<SeriesModel>::categoryTable, activeAccount());
    seriesCategories = list;
    if (!list.isEmpty())
        std::tie(m_seriesSelectedCatIndex, m_selectSeriesCategory)
            = openingCategory(list, m_seriesSelectedCatIndex);
    co_return list;
}

QCoro::Task<QList<SeriesModel>> DbHelper::getAllSeries()
{
    // As with the movies, one copy of the account serves both the read and the m_seriesRead
    // marker.
    const QString account = activeAccount();
    QList<SeriesModel> list
        = co_await readCatalogue<SeriesModel>(Catalogue::ContentKind<SeriesModel>::itemTable, account);
    assignList(allSeries, list);
    m_seriesRead = { account, Favourites::newestId(allSeries) };
    touchSeries();
    m_sort = GlobalMethodsVarialbles::instance().seriesSortValue;
    co_return list;
}

// ---------------------------------------------------------------------------------------------------
// Downloads

template<typename Item> QCoro::Task<int> DbHelper::download()
{
    // The session's values are copied into account before the download starts; a missing one
    // becomes an empty string.
    const auto &g = GlobalMethodsVarialbles::instance();
    ContentDownload::Account account { g.userInfo.recordid.value_or(QString()),
        g.serverInfo.serverurl.value_or(QString()), g.userInfo.username.value_or(QString()),
        g.userInfo.password.value_or(QString()) };
    co_return co_await ContentDownload::download<Item>(db(), std::move(account));
}

QCoro::Task<int> DbHelper::downloadLiveTV()
{
    const int result = co_await download<LiveChannel>();
    // The guide follows a live download on its own; nobody waits for it.
    if (result == 1) {
        // Dropping a QCoro task does not cancel it, so the guide download runs on after this
        // function returns, and its outcome does not alter result.
        auto guide = EpgDownloader::downloadEpg();
        Q_UNUSED(guide);
    }
    co_return result;
}

QCoro::Task<int> DbHelper::downloadMovies()
{
    return download<MovieModel>();
}

QCoro::Task<int> DbHelper::downloadSeries()
{
    return download<SeriesModel>();
}
