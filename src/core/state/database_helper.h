#pragma once

#include "catalogue/catalogue_store.h"
#include "catalogue/content_kind.h"
#include "catalogue/favourites.h"
#include "catalogue/list_edit.h"
#include "db/db_connection.h"
#include "guide/epg_guide.h"
#include "records/model.h"
#include "state/player_state.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Declares a field with its getter and its setter of the same name: the setter assigns, then notifies
// (also when the value is unchanged).
#define ZENTORA_FIELD(Type, name, init)                                                                      \
public:                                                                                                      \
    [[nodiscard]] Type name() const                                                                          \
    {                                                                                                        \
        return m_##name;                                                                                     \
    }                                                                                                        \
    void name(const Type &value)                                                                             \
    {                                                                                                        \
        m_##name = value;                                                                                    \
        Q_EMIT notified();                                                                                   \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    Type m_##name = init;

// The shared state of the screens and the front of every database operation.
//
// Every setter assigns and then emits notified(); list loaders assign without notifying. Each instance
// keeps its own connection, whose statements run in the order issued on a worker thread; operations
// return tasks the caller may co_await or deliberately leave running. The operations' statements live
// with their concern (db/, catalogue/, guide/, session/); what is here ties them to the lists and fields
// of this object and to the app-wide values.
class DbHelper : public QObject
{
    Q_OBJECT

    Q_PROPERTY(QString dateTime READ dateTime NOTIFY notified)
    Q_PROPERTY(int liveSelectedCatIndex READ liveSelectedCatIndex WRITE liveSelectedCatIndex NOTIFY notified)
    Q_PROPERTY(QString searchLiveCategory READ searchLiveCategory WRITE searchLiveCategory NOTIFY notified)
    Q_PROPERTY(int sort READ sort WRITE sort NOTIFY notified)
    Q_PROPERTY(QString liveChannelSearch READ liveChannelSearch WRITE liveChannelSearch NOTIFY notified)
    Q_PROPERTY(
        QString selectChannelCatWise READ selectChannelCatWise WRITE selectChannelCatWise NOTIFY notified)
    Q_PROPERTY(QString searchEpgChannel READ searchEpgChannel WRITE searchEpgChannel NOTIFY notified)
    Q_PROPERTY(QString channelName READ channelName WRITE setChannelName NOTIFY playerChanged)
    Q_PROPERTY(QString epgTitle1 READ epgTitle1 NOTIFY notified)
    Q_PROPERTY(QString epgDesc1 READ epgDesc1 NOTIFY notified)
    Q_PROPERTY(QString epgTitle2 READ epgTitle2 NOTIFY notified)
    Q_PROPERTY(QString epgDesc2 READ epgDesc2 NOTIFY notified)
    Q_PROPERTY(QString epgTitle3 READ epgTitle3 NOTIFY notified)
    Q_PROPERTY(QString epgDesc3 READ epgDesc3 NOTIFY notified)
    Q_PROPERTY(QString epgTitle4 READ epgTitle4 NOTIFY notified)
    Q_PROPERTY(QString epgDesc4 READ epgDesc4 NOTIFY notified)
    Q_PROPERTY(QString epgId READ epgId WRITE epgId NOTIFY notified)
    Q_PROPERTY(double epgProgress READ epgProgress NOTIFY notified)
    Q_PROPERTY(int selectedCatIndexOnMoviePlayer READ selectedCatIndexOnMoviePlayer WRITE
            selectedCatIndexOnMoviePlayer NOTIFY notified)
    Q_PROPERTY(
        int movieSelectedCatIndex READ movieSelectedCatIndex WRITE movieSelectedCatIndex NOTIFY notified)
    Q_PROPERTY(QString searchMovieCategory READ searchMovieCategory WRITE searchMovieCategory NOTIFY notified)
    Q_PROPERTY(QString searchMovie READ searchMovie WRITE searchMovie NOTIFY notified)
    Q_PROPERTY(QString selectMovieCategory READ selectMovieCategory WRITE selectMovieCategory NOTIFY notified)
    Q_PROPERTY(QString selectMovieCatWiseOnPlayer READ selectMovieCatWiseOnPlayer WRITE
            selectMovieCatWiseOnPlayer NOTIFY notified)
    Q_PROPERTY(int setFav READ setFav WRITE setFav NOTIFY notified)
    Q_PROPERTY(
        int seriesSelectedCatIndex READ seriesSelectedCatIndex WRITE seriesSelectedCatIndex NOTIFY notified)
    Q_PROPERTY(
        QString selectSeriesCategory READ selectSeriesCategory WRITE selectSeriesCategory NOTIFY notified)
    Q_PROPERTY(QString searchSeries READ searchSeries WRITE searchSeries NOTIFY notified)
    Q_PROPERTY(QString searchSeriesCat READ searchSeriesCat WRITE searchSeriesCat NOTIFY notified)
    Q_PROPERTY(int selectEpisodesSeasonWise READ selectEpisodesSeasonWise WRITE selectEpisodesSeasonWise
            NOTIFY notified)
    Q_PROPERTY(int episodesSeasonWiseOnPlayer READ episodesSeasonWiseOnPlayer WRITE episodesSeasonWiseOnPlayer
            NOTIFY notified)
    Q_PROPERTY(QString selectCatchup READ selectCatchup WRITE selectCatchup NOTIFY notified)
    Q_PROPERTY(
        QString searchCatchupChannel READ searchCatchupChannel WRITE searchCatchupChannel NOTIFY notified)
    Q_PROPERTY(QString contentUpdateDays READ contentUpdateDays WRITE contentUpdateDays NOTIFY notified)
    Q_PROPERTY(QString lastUpdate READ lastUpdate WRITE lastUpdate NOTIFY notified)
    Q_PROPERTY(QString lastUpdateMovie READ lastUpdateMovie WRITE lastUpdateMovie NOTIFY notified)
    Q_PROPERTY(QString lastUpdateSeries READ lastUpdateSeries WRITE lastUpdateSeries NOTIFY notified)
    Q_PROPERTY(bool showPlayerControl READ showPlayerControl WRITE showPlayerControl NOTIFY playerChanged)
    Q_PROPERTY(bool buffering READ buffering WRITE buffering NOTIFY playerChanged)
    Q_PROPERTY(bool playing READ playing WRITE playing NOTIFY playerChanged)
    Q_PROPERTY(double volume READ volume WRITE volume NOTIFY playerChanged)
    Q_PROPERTY(bool mute READ mute WRITE mute NOTIFY playerChanged)
    Q_PROPERTY(double positionSlider READ positionSlider WRITE positionSlider NOTIFY playerChanged)
    Q_PROPERTY(double duration READ duration WRITE duration NOTIFY playerChanged)
    Q_PROPERTY(QString position READ position WRITE position NOTIFY playerChanged)

public:
    explicit DbHelper(QObject *parent = nullptr);
    ~DbHelper() override;

    // The pseudo category ids written in front of (and after) the server's categories.
    static inline const QString &kAll = Catalogue::kAll;
    static inline const QString &kRecent = Catalogue::kRecent;
    static inline const QString &kFav = Catalogue::kFav;
    static inline const QString &kAdded = Catalogue::kAdded;

    // ------------------------------------------------------------------------------------------------
    // Connection and generic operations

    // The database file every instance opens: zentora.db in the documents folder. Tests may point it
    // elsewhere before the first DbHelper opens its connection.
    static QString databasePath();
    static void setDatabasePath(const QString &path);
    // The eleven table statements, run in this order on every new connection.
    static const QStringList &schemaStatements();

    // This instance's connection, created on first use; the file is opened and the table statements run
    // by its first job.
    DbConnection &db();

    // Writes the rows (column maps in one table's column order) in one transaction: all or nothing.
    QCoro::Task<void> insertCommon(QString table, QList<ColumnMap> rows);
    template<typename Record> QCoro::Task<void> insertCommon(QString table, QList<Record> records)
    {
        return insertRows(std::move(table), CatalogueStore::emitterOf(std::move(records)));
    }
    QCoro::Task<int> deleteCommon(QString table, QString accountKey);
    QCoro::Task<int> countRow(QString table, QString accountKey, QString categoryId);
    QCoro::Task<int> deleteDataExceptFavRecent(QString table, QString accountKey);
    QCoro::Task<int> deleteFav(QString table, qint64 rowId);
    // The active account's three update intervals, in the file and then in memory; a failed write is
    // reported on the message bar (callers do not wait for it).
    QCoro::Task<void> updateMediaContent(QString interval);

    // ------------------------------------------------------------------------------------------------
    // Accounts and EPG sources (the statements in session/account_store.h)

    QCoro::Task<UserModel> insertUser(UserModel model);
    QCoro::Task<QList<UserInfo>> getUsersInfo();
    QCoro::Task<QList<ServerInfo>> getServerInfo();
    QCoro::Task<int> updateUser(UserModel model);
    // Deletes the account and its catalogue, episodes and EPG sources (its guide rows stay) in one
    // transaction; returns as soon as the transaction is queued.
    QCoro::Task<void> deleteUser(QString accountKey);
    // "UPDATE USERS_INFO SET isLogedin='0'" (onlyMarked: "... WHERE isLogedin='1'").
    QCoro::Task<void> clearLoggedIn(bool onlyMarked);
    // Writes one last-update column (liveLastUpdates, movieLastUpdate, seriesLastUpdated) of an account.
    QCoro::Task<void> writeLastUpdate(QString column, QString value, QString accountKey);

    QCoro::Task<EpgSource> insertEpgSource(EpgSource source);
    QCoro::Task<QList<EpgSource>> getAllEpgSource();
    QCoro::Task<void> updateEpgSource(QString column, QVariant value);
    QCoro::Task<int> deleteEpgSource(qint64 id);
    // "UPDATE EPG_SOURCE SET isDefault=0", then the source's isDefault 1, in one transaction.
    QCoro::Task<void> makeDefaultEpgSource(qint64 id);
    [[nodiscard]] QList<EpgSource> epgSource() const { return m_epgSources; }

    // ------------------------------------------------------------------------------------------------
    // Catalogue lists and their replacement by a download (database_helper_catalogue.cpp; the statements
    // and the download itself in catalogue/)
    //
    // The loaders read the account's rows in stored order, convert them on the connection's worker,
    // assign their list field and settle the selection fields without notifying. A row that cannot be
    // converted fails the load (the task rethrows).

    // LIVE_CATEGORY of the account into liveCategories; settles liveSelectedCatIndex/selectChannelCatWise.
    QCoro::Task<QList<LiveCategory>> getAllLiveCategory(QString accountKey);
    // LIVE_CHANNEL of the account into allLiveChannels; sort becomes liveSortValue.
    QCoro::Task<QList<LiveChannel>> getAllChannels(QString accountKey);
    // The active account's MOVIES_CATEGORY into movieCategories; settles movieSelectedCatIndex and
    // selectMovieCategory.
    QCoro::Task<QList<MovieCategory>> getAllCategoriesMovie();
    // The active account's MOVIES into allMovies; sort becomes movieSortValue.
    QCoro::Task<QList<MovieModel>> getAllMovies();
    // The same for series: seriesCategories (seriesSelectedCatIndex, selectSeriesCategory) and allSeries.
    QCoro::Task<QList<SeriesCategory>> getAllCategoriesSeries();
    QCoro::Task<QList<SeriesModel>> getAllSeries();

    // Replace the active account's catalogue of a kind with the server's on this instance's connection:
    // 1 when fetched and stored, 0 otherwise. A successful live download starts the guide download
    // without waiting for it.
    QCoro::Task<int> downloadLiveTV();
    QCoro::Task<int> downloadMovies();
    QCoro::Task<int> downloadSeries();

    // The account's rows of a catalogue table in stored order (copiesOnly: its "FAV" and "RECENT" rows).
    template<typename Record>
    QCoro::Task<QList<Record>> readCatalogue(QString table, QString accountKey, bool copiesOnly = false)
    {
        return CatalogueStore::read<Record>(db(), std::move(table), std::move(accountKey), copiesOnly);
    }
    // One transaction: the account's rows of an item table, except its "FAV" and "RECENT" copies, are
    // replaced by `rows` (written in the order of the indices in `order`, or as listed when it is empty),
    // and the copy rows with the given ids are deleted. A failure leaves the previous rows in place.
    template<typename Record>
    QCoro::Task<void> replaceItems(QString table, QString accountKey, QList<Record> rows,
        QList<qint64> staleCopyIds, std::vector<qsizetype> order = {})
    {
        return CatalogueStore::replace(db(), std::move(table), std::move(accountKey), true,
            CatalogueStore::emitterOf(std::move(rows), std::move(order)), std::move(staleCopyIds));
    }
    // One transaction: all the account's rows of a category table are replaced by `rows`.
    template<typename Record>
    QCoro::Task<void> replaceCategories(QString table, QString accountKey, QList<Record> rows)
    {
        return CatalogueStore::replace(db(), std::move(table), std::move(accountKey), false,
            CatalogueStore::emitterOf(std::move(rows)), {});
    }

    // ------------------------------------------------------------------------------------------------
    // Programme guide (database_helper_guide.cpp; the statements and the questions in guide/)
    //
    // The guide in memory is an EpgGuide (compact and shared), held in epgRows and in
    // GlobalMethodsVarialbles::allEpg; EpgGuide::toList() gives it as Epg records.

    // Reads the account's EPG rows in stored order (ascending start) on the connection's worker into
    // epgRows and allEpg (no notification). A row whose start or stop cannot be read is left out; a
    // failed read (the task rethrows) leaves both as they were.
    QCoro::Task<EpgGuide> getAllEpg(QString accountKey);
    // Fills epgTitle1..4, epgDesc1..4 and epgProgress for a guide channel id from epgRows at the current
    // time, then notifies. Answers at once: the channel's programmes are found through the guide's index.
    // The times are in the user's time format; a change of it fills the lines again.
    Q_INVOKABLE void setEpg(const QString &channelId);
    // The programmes of the channel epgId in stored order whose stop is not before now.
    [[nodiscard]] QList<Epg> epgList() const;
    // The entries of the list whose start is at or after the time (ms since the epoch), in list order.
    // Runs on a background worker.
    static QCoro::Task<QList<Epg>> getNextEpg(QList<Epg> list, qint64 timeMs);
    // One transaction: the account's EPG rows are replaced by the guide's programmes, in the guide's order.
    QCoro::Task<void> replaceGuide(QString accountKey, EpgGuide guide);

    // ------------------------------------------------------------------------------------------------
    // In-memory lists (assigned by the loaders without notifying)

    QList<LiveCategory> liveCategories;
    // Whoever changes allLiveChannels (replaces it or writes a row in place) calls touchLiveChannels():
    // the live lists keep an index of it and rebuild that index when the revision moves.
    QList<LiveChannel> allLiveChannels;
    [[nodiscard]] quint64 liveChannelsRevision() const { return m_liveChannelsRevision; }
    void touchLiveChannels() { ++m_liveChannelsRevision; }
    // A writer that knows exactly what it changed says so: the lists' indexes then read those rows only.
    void touchLiveChannels(ListEdit edit)
    {
        m_liveChannelsEdit = stamped(m_liveChannelsRevision, std::move(edit));
    }
    [[nodiscard]] const ListEdit &liveChannelsEdit() const { return m_liveChannelsEdit; }
    QList<MovieCategory> movieCategories;
    // The same for allMovies: its writers call touchMovies().
    QList<MovieModel> allMovies;
    [[nodiscard]] quint64 moviesRevision() const { return m_moviesRevision; }
    void touchMovies() { ++m_moviesRevision; }
    void touchMovies(ListEdit edit) { m_moviesEdit = stamped(m_moviesRevision, std::move(edit)); }
    [[nodiscard]] const ListEdit &moviesEdit() const { return m_moviesEdit; }
    QList<SeriesCategory> seriesCategories;
    // The same for allSeries: its writers call touchSeries().
    QList<SeriesModel> allSeries;
    [[nodiscard]] quint64 seriesRevision() const { return m_seriesRevision; }
    void touchSeries() { ++m_seriesRevision; }
    void touchSeries(ListEdit edit) { m_seriesEdit = stamped(m_seriesRevision, std::move(edit)); }
    [[nodiscard]] const ListEdit &seriesEdit() const { return m_seriesEdit; }
    // The account and newest id of a list's last whole read: every stored row of that account up to the
    // id was read into the list (and only writes the list mirrors have removed any since).
    struct ReadUpTo
    {
        QString account;
        qint64 id = 0;
    };
    [[nodiscard]] const ReadUpTo &liveChannelsRead() const { return m_liveChannelsRead; }
    [[nodiscard]] const ReadUpTo &moviesRead() const { return m_moviesRead; }
    [[nodiscard]] const ReadUpTo &seriesRead() const { return m_seriesRead; }
    QList<Episode> recentEpisodes;
    QList<SeriesCategory> seasons;
    QList<Episode> episodes;
    QList<LiveCategory> catchupDateList;
    QList<Show> showList;
    EpgGuide epgRows; // the guide as last read by getAllEpg

    // ------------------------------------------------------------------------------------------------
    // Methods that change several fields

    Q_INVOKABLE void setDateTime();
    // ------------------------------------------------------------------------------------------------
    // Player fields: the active player's values (its PlayerState), or the last ones a player left.
    //
    // A player's own updates reach playerChanged() only, so a position event rebuilds no screen; the
    // setters below write the active player's state and then notify as every setter does.

    [[nodiscard]] PlayerState *playerState() const
    {
        return m_activePlayer ? m_activePlayer.data() : m_lastPlayer;
    }
    // The player whose values the fields show from now on (the last one made or opened).
    void activatePlayerState(PlayerState *state);
    // A player going: when it was the active one, the fields keep its last values.
    void releasePlayerState(PlayerState *state);
    [[nodiscard]] bool showPlayerControl() const { return playerState()->controlsShown(); }
    void showPlayerControl(bool value);
    [[nodiscard]] bool buffering() const { return playerState()->buffering(); }
    void buffering(bool value);
    [[nodiscard]] bool playing() const { return playerState()->playing(); }
    void playing(bool value);
    [[nodiscard]] double volume() const { return playerState()->volume(); }
    void volume(double value);
    [[nodiscard]] bool mute() const { return playerState()->mute(); }
    void mute(bool value);
    [[nodiscard]] double positionSlider() const { return playerState()->position(); }
    void positionSlider(double value);
    [[nodiscard]] double duration() const { return playerState()->duration(); }
    void duration(double value);
    [[nodiscard]] QString channelName() const { return playerState()->title(); }
    void setChannelName(const QString &name);
    // Cancels the controls' hide timer and notifies (whatever value is given).
    void playerControlTimer(QTimer *ignored = nullptr);
    // Replaces the hide timer by a one-shot 8-second timer that hides the controls.
    Q_INVOKABLE void hidePlayerControls();
    [[nodiscard]] QTimer *playerControlTimerObject() const { return m_playerControlTimer; }
    // Stores nothing and only notifies.
    Q_INVOKABLE void completed();
    // Stores the text before its first ".".
    void position(const QString &durationText);
    [[nodiscard]] QString position() const { return playerState()->positionText(); }
    // Notifies without changing anything (for steps that changed list contents in place).
    Q_INVOKABLE void notifyListeners() { Q_EMIT notified(); }

    // ------------------------------------------------------------------------------------------------
    // Favourites and recently watched (database_helper_library.cpp; the statements in catalogue/)
    //
    // "FAV" and "RECENT" rows are copies of an item's row in its own table. An item is known by the
    // server's id (streamId for channels and movies, seriesId for series). Each change runs in one
    // transaction. A heart changes the lists and the category count at once (listeners are notified),
    // then writes; a failed write puts the lists back (notifying again) and is reported on the message
    // bar. The other changes reach the lists only after they committed, and then listeners are notified
    // once; a failed one changes nothing and is reported on the message bar.

    // Adds the item's favourite row when it has none, else removes it; the flags of the item's other rows
    // and the "FAVOURITES" count follow. Movies and series also set setFav (1 added, 0 removed). The task
    // ends when the write has ended and the lists show what the file holds.
    QCoro::Task<void> addRemoveFavLive(LiveChannel copy);
    // The channels' identity column, which the first heart would otherwise make on the UI thread (a scan
    // of the whole list), made by a caller off that thread: taken when it is the loaded list's.
    void adoptLiveIdentities(Favourites::IdentityColumn column);
    QCoro::Task<void> addRemoveFavMovie(MovieModel copy);
    QCoro::Task<void> addRemoveFavSeries(SeriesModel copy);
    // The unlocked "FAV" rows of the loaded list, in stored order.
    [[nodiscard]] QList<LiveChannel> liveChannelAllFav() const;
    [[nodiscard]] QList<MovieModel> moviesAllFav() const;
    [[nodiscard]] QList<SeriesModel> seriesAllFav() const;

    // Record what is being played as "RECENT" (once per item); always answer true.
    QCoro::Task<bool> addRecentWatchLive(LiveChannel copy);
    QCoro::Task<bool> addRecentWatchMovie(MovieModel copy);
    // Records the episode (its position and length set) and points the series' "RECENT" row at it.
    QCoro::Task<bool> addRecentWatchEpisode(Episode episode, SeriesModel series);
    // Writes the resume position and length into every row of the movie (matched by its streamId in its
    // account). Changes the list at once; does not notify.
    QCoro::Task<void> updateRecentMovie(MovieModel movie, double position, double length);
    QCoro::Task<void> updateRecentEpisode(Episode episode);
    // The active account's EPISODE rows of a series into recentEpisodes (no notification).
    QCoro::Task<QList<Episode>> getRecentlyWatchedEpisode(qint64 seriesId);
    // Remove one "RECENT" row by its id (the clear mark of a "CONTINUE WATCHING" tile). A series' EPISODE
    // rows stay.
    QCoro::Task<void> deleteRecentMovie(qint64 id);
    QCoro::Task<void> deleteRecentSeries(qint64 id);
    QCoro::Task<void> deleteRecentLive(qint64 id);
    // The largest recentlyWatchedId of the account's "RECENT" rows in LIVE_CHANNEL, MOVIES or SERIES; 0
    // when there is none.
    QCoro::Task<int> getMaxIdRecentWatch(QString table, QString accountKey);

    // ------------------------------------------------------------------------------------------------
    // Parental control (database_helper_parental.cpp; the statements in catalogue/parental_locks.h)

    // The category lists without "ALL", "RECENT" and "FAV": the categories a lock can be put on.
    [[nodiscard]] QList<LiveCategory> liveCatoriesForParental() const;
    [[nodiscard]] QList<MovieCategory> movieCatoriesForParental() const;
    [[nodiscard]] QList<SeriesCategory> seriesCatoriesForParental() const;
    // Locks the category (found by its categoryId in the lists) when it is free, frees it when locked:
    // the category, its items and their copies change in the lists at once and listeners are notified;
    // the rows are written on the connection's worker. A failed write puts the lists back and reports
    // "Could not save the lock". True when the new lock is stored.
    QCoro::Task<bool> liveHideUnhide(LiveCategory category);
    QCoro::Task<bool> movieHideUnhide(MovieCategory category);
    QCoro::Task<bool> seriesHideUnhide(SeriesCategory category);

Q_SIGNALS:
    void notified();
    // A player field changed.
    void playerChanged();

private:
    QCoro::Task<void> insertRows(QString table, TableOps::RowEmitter rows);
    template<typename Item> QCoro::Task<int> download();
    template<typename Item> QCoro::Task<void> toggleFavourite(Item copy);
    template<typename Item> QCoro::Task<bool> addRecent(Item copy);
    template<typename Item> QCoro::Task<void> deleteRecent(qint64 id);
    template<typename Item, typename Category> QCoro::Task<bool> hideUnhide(Category category);

    void forwardPlayerChanges(PlayerState *state);

    // Favourite writes on their way, per item: how many, and what the file held after the last one ended.
    struct FavouriteWrites
    {
        int pending = 0;
        bool stored = false;
        int storedCount = -1;
        std::optional<qint64> storedId;
    };
    QHash<QString, FavouriteWrites> m_favouriteWrites;
    // Where a heart finds the item's rows (KindLists<Item>::identities).
    template<typename> friend struct KindLists;
    Favourites::IdentityColumn m_liveIdentities;
    Favourites::IdentityColumn m_movieIdentities;
    Favourites::IdentityColumn m_seriesIdentities;

    std::unique_ptr<DbConnection> m_connection;
    quint64 m_liveChannelsRevision = 0;
    ListEdit m_liveChannelsEdit;
    ListEdit m_moviesEdit;
    ListEdit m_seriesEdit;
    ReadUpTo m_liveChannelsRead;
    ReadUpTo m_moviesRead;
    ReadUpTo m_seriesRead;
    static ListEdit stamped(quint64 &revision, ListEdit edit)
    {
        edit.revision = ++revision;
        return edit;
    }
    quint64 m_moviesRevision = 0;
    quint64 m_seriesRevision = 0;
    QTimer *m_playerControlTimer = nullptr;
    QPointer<PlayerState> m_activePlayer;
    PlayerState *m_lastPlayer = nullptr;
    QList<EpgSource> m_epgSources;
    QString m_dateTime = QStringLiteral("12:00 AM");
    QString m_epgTitle1, m_epgDesc1, m_epgTitle2, m_epgDesc2, m_epgTitle3, m_epgDesc3, m_epgTitle4,
        m_epgDesc4;
    double m_epgProgress = 0;
    std::optional<QString> m_epgLinesChannel; // the channel of the guide lines, once setEpg ran

public:
    [[nodiscard]] QString dateTime() const { return m_dateTime; }
    [[nodiscard]] QString epgTitle1() const { return m_epgTitle1; }
    [[nodiscard]] QString epgDesc1() const { return m_epgDesc1; }
    [[nodiscard]] QString epgTitle2() const { return m_epgTitle2; }
    [[nodiscard]] QString epgDesc2() const { return m_epgDesc2; }
    [[nodiscard]] QString epgTitle3() const { return m_epgTitle3; }
    [[nodiscard]] QString epgDesc3() const { return m_epgDesc3; }
    [[nodiscard]] QString epgTitle4() const { return m_epgTitle4; }
    [[nodiscard]] QString epgDesc4() const { return m_epgDesc4; }
    [[nodiscard]] double epgProgress() const { return m_epgProgress; }

    // Live TV and its guide
    ZENTORA_FIELD(int, liveSelectedCatIndex, 0)
    ZENTORA_FIELD(QString, searchLiveCategory, QString())
    ZENTORA_FIELD(int, sort, 0)
    ZENTORA_FIELD(QString, liveChannelSearch, QString())
    ZENTORA_FIELD(QString, selectChannelCatWise, QString())
    ZENTORA_FIELD(QString, searchEpgChannel, QString())
    ZENTORA_FIELD(QString, epgId, QString())
    // Movies
    ZENTORA_FIELD(int, selectedCatIndexOnMoviePlayer, 0)
    ZENTORA_FIELD(int, movieSelectedCatIndex, 0)
    ZENTORA_FIELD(QString, searchMovieCategory, QString())
    ZENTORA_FIELD(QString, searchMovie, QString())
    ZENTORA_FIELD(QString, selectMovieCategory, QString())
    ZENTORA_FIELD(QString, selectMovieCatWiseOnPlayer, QString())
    ZENTORA_FIELD(int, setFav, 0)
    // Series
    ZENTORA_FIELD(int, seriesSelectedCatIndex, 0)
    ZENTORA_FIELD(QString, selectSeriesCategory, QString())
    ZENTORA_FIELD(QString, searchSeries, QString())
    ZENTORA_FIELD(QString, searchSeriesCat, QString())
    ZENTORA_FIELD(int, selectEpisodesSeasonWise, 0)
    ZENTORA_FIELD(int, episodesSeasonWiseOnPlayer, 0)
    // Catch-up
    ZENTORA_FIELD(QString, selectCatchup, QString())
    ZENTORA_FIELD(QString, searchCatchupChannel, QString())
    // Content update
    ZENTORA_FIELD(QString, contentUpdateDays, QStringLiteral("1 DAY"))
    ZENTORA_FIELD(QString, lastUpdate, QString())
    ZENTORA_FIELD(QString, lastUpdateMovie, QString())
    ZENTORA_FIELD(QString, lastUpdateSeries, QString())

public:
    // For the guide's operations, which set the eight lines and the progress together.
    void setEpgLines(const QStringList &titles, const QStringList &descs, double progress);
};
