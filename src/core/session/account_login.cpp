/*
 * Checks an account with its server and, for a new or a reopened account, stores it and makes it
 * the active one. The three entry points all go through check, which sends the request and leaves
 * the verdict to judge; the Flow value selects the message texts and the few rules that differ.
 * newLogin and openStored then complete the server's reply with the facts only this program knows,
 * fill the GlobalMethodsVarialbles singleton and announce the account last. A refusal, or an
 * exception caught while storing, is returned as a Result with ok false and a message to show.
 */
#include "session/account_login.h"

#include "net/player_api.h"
#include "session/account_store.h"
#include "session/global_methods_variables.h"
#include "util/clock.h"
#include "util/redact.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLogin, "zentora.login")

namespace AccountLogin {
namespace {

QString failureText(Flow flow)
{
    return flow == Flow::StartupCheck ? kLoginFailedStartup : kLoginFailed;
}

std::optional<UserModel> parse(const HttpResponse &reply)
{
    QJsonParseError err {};
    const QJsonDocument doc = QJsonDocument::fromJson(reply.utf8(), &err);
    // Valid JSON is not enough: an array, for instance, is rejected like a syntax error, since the
    // model is read from an object.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return UserModel::fromJson(doc.object());
}

Result failed(const QString &message, UserModel model = {})
{
    return Result { false, message, std::move(model) };
}

} // namespace

Result judge(Flow flow, const HttpResponse &reply)
{
    // Step 1: no answer at all (no connection, time-out).
    if (!reply.error.isEmpty()) return failed(failureText(flow));

    std::optional<UserModel> model;
    // Outside the start-up check the body has to parse before the status counts. In NewLogin a
    // status 500 with an HTML page therefore gives kLoginFailed, while the same status with a
    // harmless JSON object gives kNetworkError.
    if (flow != Flow::StartupCheck) {
        model = parse(reply);
        if (!model) return failed(failureText(flow));
    }
    // Step 2: the server's way of saying "wrong credentials", wherever it stands in the body.
    if (reply.text().contains(QLatin1String("auth\":0")))
        return failed(kInvalidCredentials, model.value_or(UserModel()));
    // Step 3.
    if (reply.status != 200)
        return failed(
            flow == Flow::NewLogin ? kNetworkError : failureText(flow), model.value_or(UserModel()));
    // Only the start-up check arrives here without a model; it parses once the status is known to
    // be 200.
    if (!model) {
        model = parse(reply);
        if (!model) return failed(failureText(flow));
    }
    GlobalMethodsVarialbles::instance().userModel = *model;

    const UserInfo info = model->userInfo.value_or(UserInfo());
    // Step 4: an absent or unreadable auth counts as not 0.
    if (info.auth && *info.auth == 0) return failed(kExpired, *model);
    const QString status = info.status.value_or(QString());
    if (status == QLatin1String("Expired")) return failed(kExpired, *model);
    // The flows look for different words. "Suspended" during the start-up check matches nothing
    // here and falls through to step 8, where it is still refused, but with the server's message
    // or the failure text.
    const QString suspended
        = flow == Flow::StartupCheck ? QStringLiteral("Disabled") : QStringLiteral("Suspended");
    if (status == suspended) return failed(kSuspended, *model);
    // The only way to be accepted. The comparison is exact, so an empty status or "active" is
    // refused below.
    if (status == QLatin1String("Active")) return Result { true, QString(), *model };
    // Step 8: the server's own words; a reply without any gets the flow's failure text.
    const QString message = info.message.value_or(QString());
    return failed(message.isEmpty() ? failureText(flow) : message, *model);
}

QCoro::Task<Result> check(Flow flow, QString server, QString user, QString pass)
{
    // Registered before the address is built, because that address contains the password and is
    // logged two lines further down.
    Redact::addSecret(pass);
    const QUrl url = PlayerApi::loginUrl(server, user, pass);
    qCDebug(lcLogin).noquote() << "checking account at" << Redact::url(url);
    const HttpResponse reply = co_await Http::get(url);
    Result result = judge(flow, reply);
    qCDebug(lcLogin).noquote() << "login answer: status" << reply.status
                               << (result.ok ? "accepted" : "refused:") << Redact::text(result.message);
    co_return result;
}

QCoro::Task<Result> newLogin(DbConnection &db, QString server, QString user, QString pass)
{
    // Trimmed before both the request and the key, so that " bob " and "bob" lead to the same key
    // and the older entry is replaced.
    server = server.trimmed();
    user = user.trimmed();
    pass = pass.trimmed();
    Result result = co_await check(Flow::NewLogin, server, user, pass);
    if (!result.ok) co_return result;

    auto &g = GlobalMethodsVarialbles::instance();
    const QString key = accountKey(user, server);
    try {
        // Any stored account of the same key goes first, with its catalogue and its guide sources.
        AccountStore::deleteUser(db, key);
        // Neither this nor the delete is waited for; they rely on the connection running its jobs
        // in order, ahead of the inserts queued below. With false the mark is cleared on every
        // row, which leaves the new account as the only marked one.
        AccountStore::clearLoggedIn(db, false);

        UserInfo info = result.model.userInfo.value_or(UserInfo());
        // A reply without the credentials keeps the typed ones: every later request needs them.
        if (!info.username || info.username->isEmpty()) info.username = user;
        if (!info.password || info.password->isEmpty()) info.password = pass;
        Redact::addSecret(*info.password);
        info.recordid = key;
        info.nickName = QString();
        info.isLogedin = 1;
        info.ism3u = 0;
        // The number is in hours, whatever the field names say: 24 means one download a day.
        info.liveUpdateInDays = info.movieUpdateInDays = info.seriesUpdateInDays = QStringLiteral("24");
        // The old catalogue of this key was deleted above, so no section counts as downloaded yet.
        info.liveLastUpdates.clear();
        info.movieLastUpdate.clear();
        info.seriesLastUpdated.clear();
        info.liveplayer = info.movieplayer = info.seriesplayer = info.multiscreenplayer = info.m3uplayer = 0;
        g.savePreference(Pref::DataUpdate, QString::fromUtf8(Pref::DataUpdate.fallback));

        ServerInfo serverInfo = result.model.serverInfo.value_or(ServerInfo());
        // One key links the account, its server row and its guide source. getServers and
        // openStored find the server row by it, and deleteUser removes everything that carries it.
        serverInfo.recordid = key;
        serverInfo.serverurl = server;

        g.userInfo = info;
        g.serverInfo = serverInfo;
        g.serverUrl = server;

        EpgSource source;
        source.userid = key;
        source.isDefault = 1;
        source.inBuilt = 1;
        source.sourceName = QStringLiteral("Inbuilt EPG Source");
        // Both optionals hold a value here because of the fallbacks above. The address uses the
        // credentials finally kept, which may be those of the reply and not the typed ones.
        source.sourceUrl = PlayerApi::epgUrlText(server, *info.username, *info.password);
        source.lastUpdate = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        g.defaultEpgSource = source;
        g.epgSourceUrl = source.sourceUrl;
        source.id = co_await AccountStore::insertEpgSource(db, source);
        // Assigned a second time because the row id is known only after the insert; until then the
        // global holds the source without it.
        g.defaultEpgSource = source;

        UserModel model;
        model.userInfo = info;
        model.serverInfo = serverInfo;
        // Awaited so that a failed write reaches the catch below and the account is not announced.
        co_await AccountStore::insertUser(db, model);
        // The caller gets the completed record with key and credentials, not the bare reply.
        result.model = model;
        g.userModel = model;
        g.announceAccount();
        g.announceValues();
    } catch (const std::exception &e) {
        qCWarning(lcLogin).noquote() << "storing the account failed:"
                                     << Redact::text(QString::fromUtf8(e.what()));
        co_return failed(kLoginFailed, result.model);
    }
    co_return result;
}

QCoro::Task<Result> openStored(DbConnection &db, UserInfo stored, QList<ServerInfo> servers)
{
    const QString key = stored.recordid.value_or(QString());
    const auto it = std::find_if(servers.cbegin(), servers.cend(),
        [&](const ServerInfo &s) { return s.recordid.value_or(QString()) == key; });
    // Without a server row there is no address to ask, so the call ends before any request is
    // sent.
    if (it == servers.cend()) co_return failed(kDeleteAndLogin);
    const ServerInfo storedServer = *it;
    const QString serverUrl = storedServer.serverurl.value_or(QString());
    Result result = co_await check(Flow::OpenStored, serverUrl, stored.username.value_or(QString()),
        stored.password.value_or(QString()));
    if (!result.ok) co_return result;

    auto &g = GlobalMethodsVarialbles::instance();
    try {
        // With true only rows that carry the mark are written. The job is queued ahead of the read
        // and the update that follow on the same connection.
        AccountStore::clearLoggedIn(db, true);
        const QList<EpgSource> sources = co_await AccountStore::epgSources(db);
        for (const EpgSource &s : sources) {
            if (s.isDefault == 1) {
                g.defaultEpgSource = s;
                g.epgSourceUrl = s.sourceUrl;
                break;
            }
        }
        // The reply supplies the account's current state, while everything the server does not
        // know is copied from the stored row: key, nickname, intervals, last updates and player
        // choices. updateUser writes this record over that row, so a field left out here would
        // lose its stored value.
        UserInfo info = result.model.userInfo.value_or(UserInfo());
        if (!info.username || info.username->isEmpty()) info.username = stored.username;
        if (!info.password || info.password->isEmpty()) info.password = stored.password;
        info.recordid = stored.recordid;
        info.nickName = stored.nickName;
        info.createdAt = stored.createdAt;
        info.liveUpdateInDays = stored.liveUpdateInDays;
        info.movieUpdateInDays = stored.movieUpdateInDays;
        info.seriesUpdateInDays = stored.seriesUpdateInDays;
        info.liveLastUpdates = stored.liveLastUpdates;
        info.movieLastUpdate = stored.movieLastUpdate;
        info.seriesLastUpdated = stored.seriesLastUpdated;
        info.liveplayer = stored.liveplayer;
        info.movieplayer = stored.movieplayer;
        info.seriesplayer = stored.seriesplayer;
        info.multiscreenplayer = stored.multiscreenplayer;
        info.m3uplayer = stored.m3uplayer;
        info.isLogedin = 1;
        info.ism3u = 0;
        ServerInfo serverInfo = result.model.serverInfo.value_or(ServerInfo());
        // updateUser finds the server row by recordid, and the next opening needs serverurl, so
        // both come from the stored row.
        serverInfo.recordid = storedServer.recordid;
        serverInfo.serverurl = storedServer.serverurl;
        g.userInfo = info;
        g.serverInfo = serverInfo;
        UserModel model;
        model.userInfo = info;
        model.serverInfo = serverInfo;
        AccountStore::updateUser(db, model); // not waited for
        g.serverUrl = serverUrl;
        g.userModel = model;
        result.model = model;
        // Announced after all the globals are set, so that a listener reading them finds the
        // account, its server and its model in step.
        g.announceAccount();
        g.announceValues();
    } catch (const std::exception &e) {
        qCWarning(lcLogin).noquote() << "opening the account failed:"
                                     << Redact::text(QString::fromUtf8(e.what()));
        co_return failed(kLoginFailed, result.model);
    }
    co_return result;
}

QCoro::Task<Result> startupCheck()
{
    // Expects userInfo and serverInfo to be filled already, which the splash does in getUsers and
    // getServers. check takes its strings by value, so a later change of the globals does not
    // affect the running request.
    const auto &g = GlobalMethodsVarialbles::instance();
    co_return co_await check(Flow::StartupCheck, g.serverInfo.serverurl.value_or(QString()),
        g.userInfo.username.value_or(QString()), g.userInfo.password.value_or(QString()));
}

} // namespace AccountLogin
