#pragma once

#include "db/db_connection.h"
#include "net/http_client.h"
#include "records/model.h"

#include <QCoro/QCoroTask>

// The three ways an account is checked with its server, and what each does with the answer.
namespace AccountLogin {

enum class Flow {
    NewLogin, // the login screen adds an account
    StartupCheck, // the splash re-checks the account marked as logged in
    OpenStored, // the user list opens a stored account
};

struct Result
{
    bool ok = false;
    QString message; // the message to show when !ok
    UserModel model; // the parsed reply (when it parsed)
};

// Judges a login reply by the decision table of the flow. On a parsed reply the model is also made the
// app-wide userModel (before the account's own values are looked at).
Result judge(Flow flow, const HttpResponse &reply);

// Sends the login request and judges the answer.
QCoro::Task<Result> check(Flow flow, QString server, QString user, QString pass);

// The whole login of a new account: check, then replace any stored account of the same key, store the
// account with its server facts and its built-in guide source, and make it the active account.
// `db` is the connection of the login screen's private instance.
QCoro::Task<Result> newLogin(DbConnection &db, QString server, QString user, QString pass);

// Opens a stored account from the user list: check it with its server row, then write it back as the
// logged-in account and make it active.
QCoro::Task<Result> openStored(DbConnection &db, UserInfo stored, QList<ServerInfo> servers);

// The start-up check of the account already made active (no writes on success).
QCoro::Task<Result> startupCheck();

// Texts of the decision table.
inline const QString kLoginFailed = QStringLiteral("Login failed...");
inline const QString kLoginFailedStartup = QStringLiteral("LOGIN FAILED!!!");
inline const QString kInvalidCredentials = QStringLiteral("Invalid Username or Password");
inline const QString kNetworkError = QStringLiteral("Network error...");
inline const QString kExpired = QStringLiteral("Your account has been expired");
inline const QString kSuspended = QStringLiteral("Your account has been suspended");
inline const QString kDeleteAndLogin = QStringLiteral("Please delete this user and login again!!!");

} // namespace AccountLogin
