/*
 * Carries out the shared state object's general database operations, its account and guide source
 * calls, and its player and guide line fields. Database work is passed as jobs to one connection
 * made on first use; results come back through tasks, and some are also kept in memory. Player
 * setters write to the active PlayerState, or to a stand-by one that keeps the last values when no
 * player is active. Its changes reach the screens as playerChanged, while the setters also emit
 * notified.
 */
#include "state/database_helper.h"

#include "db/schema.h"
#include "db/table_ops.h"
#include "platform/secret_store.h"
#include "session/account_store.h"
#include "session/global_methods_variables.h"

const QStringList &DbHelper::schemaStatements()
{
    return Schema::statements();
}

QString DbHelper::databasePath()
{
    return Schema::databasePath();
}

void DbHelper::setDatabasePath(const QString &path)
{
    Schema::setDatabasePath(path);
}

DbHelper::DbHelper(QObject *parent)
    : QObject(parent)
{
    // The key must be known before any credential is read or written on the worker thread.
    SecretStore::instance().initialize();
    m_playerControlTimer = new QTimer(this);
    m_playerControlTimer->setSingleShot(true);
    m_playerControlTimer->start(5000);
    // The stand-by state is made here and owned by this object, so playerState() has something to
    // return before the first player is activated.
    m_lastPlayer = new PlayerState(this);
    forwardPlayerChanges(m_lastPlayer);
    // The guide lines carry their times as text: written again in the new format at once.
    connect(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::timeFormatChanged, this, [this] {
        // The channel is unset until setEpg has run, and then there are no lines to write again.
        if (m_epgLinesChannel) setEpg(*m_epgLinesChannel);
    });
}

DbHelper::~DbHelper() = default;

DbConnection &DbHelper::db()
{
    // The path is read once, at this moment: a later setDatabasePath does not move a connection
    // that already exists.
    if (!m_connection) m_connection = std::make_unique<DbConnection>(databasePath(), &Schema::create);
    return *m_connection;
}

// ---------------------------------------------------------------------------------------------------
// Generic operations

QCoro::Task<void> DbHelper::insertRows(QString table, TableOps::RowEmitter rows)
{
    // The job's function owns the table name and the row emitter, because it runs on the worker
    // thread and must not refer to the caller's data.
    auto job
        = db().run([table, rows = std::move(rows)](SqliteDb &db) { TableOps::insertAll(db, table, rows); });
    co_await job;
}

QCoro::Task<void> DbHelper::insertCommon(QString table, QList<ColumnMap> rows)
{
    co_await insertRows(std::move(table), [rows = std::move(rows)](const TableOps::RowSink &sink) {
        for (const ColumnMap &r : rows)
            sink(r);
    });
}

QCoro::Task<int> DbHelper::deleteCommon(QString table, QString accountKey)
{
    auto job
        = db().run([table, accountKey](SqliteDb &db) { TableOps::deleteAccountRows(db, table, accountKey); });
    co_await job;
    // A constant, not the number of rows deleted.
    co_return 0;
}

QCoro::Task<int> DbHelper::countRow(QString table, QString accountKey, QString categoryId)
{
    auto job = db().run([table, accountKey, categoryId](SqliteDb &db) {
        return TableOps::countInCategory(db, table, accountKey, categoryId);
    });
    co_return co_await job;
}

QCoro::Task<int> DbHelper::deleteDataExceptFavRecent(QString table, QString accountKey)
{
    auto job = db().run(
        [table, accountKey](SqliteDb &db) { CatalogueStore::deleteExceptCopies(db, table, accountKey); });
    co_await job;
    co_return 0;
}

QCoro::Task<int> DbHelper::deleteFav(QString table, qint64 rowId)
{
    // Goes by the row id alone: nothing here checks that the row is a favourite, and the lists in
    // memory are not touched.
    auto job = db().run([table, rowId](SqliteDb &db) { TableOps::deleteById(db, table, rowId); });
    co_await job;
    co_return 0;
}

QCoro::Task<void> DbHelper::updateMediaContent(QString interval)
{
    auto &g = GlobalMethodsVarialbles::instance();
    try {
        co_await AccountStore::setUpdateIntervals(db(), g.userInfo.recordid.value_or(QString()), interval);
    } catch (const std::exception &e) {
        // Nobody waits for this write: the user hears of its failure here.
        g.reportWriteFailure(
            QStringLiteral("Could not save the update interval"), QString::fromUtf8(e.what()));
        co_return;
    }
    // Reached only after the write succeeded, so a failed write leaves the old intervals in
    // memory.
    g.userInfo.liveUpdateInDays = interval;
    g.userInfo.movieUpdateInDays = interval;
    g.userInfo.seriesUpdateInDays = interval;
}

// ---------------------------------------------------------------------------------------------------
// Accounts

QCoro::Task<UserModel> DbHelper::insertUser(UserModel model)
{
    // Passed as a copy, since the same model is handed back to the caller.
    co_await AccountStore::insertUser(db(), model);
    co_return model;
}

QCoro::Task<QList<UserInfo>> DbHelper::getUsersInfo()
{
    return AccountStore::users(db());
}

QCoro::Task<QList<ServerInfo>> DbHelper::getServerInfo()
{
    return AccountStore::servers(db());
}

QCoro::Task<int> DbHelper::updateUser(UserModel model)
{
    co_await AccountStore::updateUser(db(), std::move(model));
    co_return 0;
}

// The end of this task means only that the deletion is queued. Operations issued later on this
// connection run after it, because its jobs keep their order.
QCoro::Task<void> DbHelper::deleteUser(QString accountKey)
{
    // Queued, not waited for: the caller goes on while the account's rows go.
    auto job = AccountStore::deleteUser(db(), std::move(accountKey));
    Q_UNUSED(job);
    co_return;
}

QCoro::Task<void> DbHelper::clearLoggedIn(bool onlyMarked)
{
    return AccountStore::clearLoggedIn(db(), onlyMarked);
}

QCoro::Task<void> DbHelper::writeLastUpdate(QString column, QString value, QString accountKey)
{
    return AccountStore::writeLastUpdate(db(), std::move(column), std::move(value), std::move(accountKey));
}

// ---------------------------------------------------------------------------------------------------
// EPG sources

QCoro::Task<EpgSource> DbHelper::insertEpgSource(EpgSource source)
{
    // The caller gets its source back with the id of the new row filled in.
    source.id = co_await AccountStore::insertEpgSource(db(), source);
    co_return source;
}

QCoro::Task<QList<EpgSource>> DbHelper::getAllEpgSource()
{
    QList<EpgSource> sources = co_await AccountStore::epgSources(db());
    // Assigned after the read has succeeded, so a failed read keeps the previous list. No signal
    // is sent.
    m_epgSources = sources;
    co_return sources;
}

QCoro::Task<void> DbHelper::updateEpgSource(QString column, QVariant value)
{
    // The target is the default source held in memory, not the row marked in the table. With no
    // default loaded the id is -1.
    const qint64 id = GlobalMethodsVarialbles::instance().defaultEpgSource.id.value_or(-1);
    return AccountStore::updateEpgSource(db(), id, std::move(column), std::move(value));
}

QCoro::Task<void> DbHelper::makeDefaultEpgSource(qint64 id)
{
    // Changes the table only. The list from getAllEpgSource and the app-wide defaultEpgSource stay
    // as they are until someone assigns them, and updateEpgSource goes by the latter.
    return AccountStore::makeDefaultEpgSource(db(), id);
}

QCoro::Task<int> DbHelper::deleteEpgSource(qint64 id)
{
    co_await AccountStore::deleteEpgSource(db(), id);
    co_return 0;
}

// ---------------------------------------------------------------------------------------------------
// Fields with their own rules

void DbHelper::setDateTime()
{
    // In the user's time format: at 4:05 in the afternoon "16:05 PM", or "04:05 PM" on the 12-hour clock.
    m_dateTime = GlobalMethodsVarialbles::instance().clockText(QTime::currentTime());
    Q_EMIT notified();
}

// ---------------------------------------------------------------------------------------------------
// Player fields

void DbHelper::forwardPlayerChanges(PlayerState *state)
{
    // A change signal missing from this list would not reach the screens through playerChanged, so
    // a new player field needs its signal added here. The signals must share one signature for the
    // list to compile.
    for (const auto changed :
        { &PlayerState::playingChanged, &PlayerState::bufferingChanged, &PlayerState::positionChanged,
            &PlayerState::positionTextChanged, &PlayerState::durationChanged, &PlayerState::volumeChanged,
            &PlayerState::muteChanged, &PlayerState::controlsShownChanged, &PlayerState::titleChanged })
        connect(state, changed, this, &DbHelper::playerChanged);
}

void DbHelper::activatePlayerState(PlayerState *state)
{
    // Activating the same state twice would otherwise connect its signals again and send
    // playerChanged twice for each change.
    if (!state || state == m_activePlayer) return;
    // A former player that is still running must no longer announce changes, as the fields now
    // show another one.
    if (m_activePlayer) disconnect(m_activePlayer, nullptr, this, nullptr);
    m_activePlayer = state;
    forwardPlayerChanges(state);
    Q_EMIT playerChanged();
}

void DbHelper::releasePlayerState(PlayerState *state)
{
    // A player that was already replaced changes nothing: if A is activated, then B, the release
    // of A leaves B's values showing.
    if (!state || state != m_activePlayer) return;
    disconnect(state, nullptr, this, nullptr);
    // Cleared before the copy, so that whoever reads a field while the values are being assigned
    // already gets the stand-by state. The leaving state must still be alive for that copy.
    m_activePlayer = nullptr;
    m_lastPlayer->assign(*state);
    Q_EMIT playerChanged();
}

void DbHelper::showPlayerControl(bool value)
{
    playerState()->setControlsShown(value);
    Q_EMIT notified();
}

void DbHelper::buffering(bool value)
{
    playerState()->setBuffering(value);
    Q_EMIT notified();
}

void DbHelper::playing(bool value)
{
    playerState()->setPlaying(value);
    Q_EMIT notified();
}

void DbHelper::volume(double value)
{
    playerState()->setVolume(value);
    Q_EMIT notified();
}

void DbHelper::mute(bool value)
{
    playerState()->setMute(value);
    Q_EMIT notified();
}

void DbHelper::positionSlider(double value)
{
    // Sets the numeric position; the text form has its own setter, position().
    playerState()->setPosition(value);
    Q_EMIT notified();
}

void DbHelper::duration(double value)
{
    playerState()->setDuration(value);
    Q_EMIT notified();
}

void DbHelper::setChannelName(const QString &name)
{
    playerState()->setTitle(name);
    Q_EMIT notified();
}

void DbHelper::playerControlTimer(QTimer *)
{
    // The timeout connection made by hidePlayerControls stays, but a stopped timer does not fire;
    // the next call there replaces it.
    m_playerControlTimer->stop();
    Q_EMIT notified();
}

void DbHelper::hidePlayerControls()
{
    m_playerControlTimer->stop();
    // Drops the connection of an earlier call. Without this, three calls would hide the controls
    // three times at one timeout.
    m_playerControlTimer->disconnect(this);
    connect(m_playerControlTimer, &QTimer::timeout, this, [this] { showPlayerControl(false); });
    // Starting a running timer begins its wait anew: calls at 0 and 5 seconds hide the controls at
    // 13 seconds.
    m_playerControlTimer->start(8000);
}

void DbHelper::completed()
{
    Q_EMIT notified();
}

void DbHelper::position(const QString &durationText)
{
    // Cuts the fraction: "0:01:23.456" becomes "0:01:23". A text without a dot is kept whole, and
    // one that starts with a dot becomes empty.
    const int dot = durationText.indexOf(QLatin1Char('.'));
    playerState()->setPositionText(dot < 0 ? durationText : durationText.left(dot));
    Q_EMIT notified();
}

void DbHelper::setEpgLines(const QStringList &titles, const QStringList &descs, double progress)
{
    QString *t[] = { &m_epgTitle1, &m_epgTitle2, &m_epgTitle3, &m_epgTitle4 };
    QString *d[] = { &m_epgDesc1, &m_epgDesc2, &m_epgDesc3, &m_epgDesc4 };
    // value(i) gives an empty string past the end of a list, so with two titles the third and
    // fourth are cleared instead of keeping old text. Entries after the fourth are ignored.
    for (int i = 0; i < 4; ++i) {
        *t[i] = titles.value(i);
        *d[i] = descs.value(i);
    }
    m_epgProgress = progress;
    // Sent once, after the eight lines and the progress are set, so listeners do not see a mix of
    // old and new values.
    Q_EMIT notified();
}
