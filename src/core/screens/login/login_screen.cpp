/*
 * Drives the login form: it reports whether accounts are stored, validates the typed fields and
 * carries a login through to the dashboard or a failure message. login() checks the fields, puts
 * the server into the shared session object and starts loginClick(), which reads it from there and
 * holds the busy flag and the loader for the length of the request. Both coroutines keep a
 * QPointer to the screen and their own share of the database helper, because the screen can be
 * destroyed while they wait.
 */
#include "screens/login/login_screen.h"

#include "screens/common/navigator.h"
#include "session/account_login.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/redact.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcLoginScreen, "zentora.login.screen")

LoginScreen::LoginScreen(QObject *parent)
    : QObject(parent)
    , m_db(std::make_shared<DbHelper>())
{ }

LoginScreen::~LoginScreen() = default;

void LoginScreen::loadUsers()
{
    // The task is dropped on purpose: a QCoro task starts at once and runs on without an owner.
    readUsers();
}

QCoro::Task<void> LoginScreen::readUsers()
{
    QPointer<LoginScreen> self(this);
    auto db = m_db;
    bool any = false;
    try {
        any = !(co_await db->getUsersInfo()).isEmpty();
    } catch (const std::exception &e) {
        // A failed read counts as no accounts; usersLoaded is still emitted below.
        qCWarning(lcLoginScreen).noquote()
            << "reading the accounts failed:" << Redact::text(QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    m_hasUsers = any;
    Q_EMIT hasUsersChanged();
    Q_EMIT usersLoaded();
}

QString LoginScreen::checkFields(const QString &user, const QString &pass, const QString &server)
{
    if (user.trimmed().isEmpty()) return QStringLiteral("Please enter username");
    if (pass.trimmed().isEmpty()) return QStringLiteral("Please enter password");
    if (server.trimmed().isEmpty()) return QStringLiteral("Please enter URL");
    // As typed: leading spaces are refused although the trimmed text would pass.
    if (!server.startsWith(QLatin1String("http"))) return QStringLiteral("Please enter valid URL");
    return {};
}

bool LoginScreen::login(const QString &user, const QString &pass, const QString &server)
{
    if (m_busy) return false;
    const QString problem = checkFields(user, pass, server);
    if (!problem.isEmpty()) {
        GlobalMethodsVarialbles::instance().showSnackBar(problem);
        return false;
    }
    auto &g = GlobalMethodsVarialbles::instance();
    g.serverUrl = server.trimmed();
    g.announceValues();
    // Runs up to its first suspension before returning, so m_busy is already set when login()
    // returns true; true means started, not logged in.
    loginClick(user.trimmed(), pass.trimmed());
    return true;
}

void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT busyChanged();
}

// The strings are taken by value because the coroutine outlives the caller's temporaries.
QCoro::Task<bool> LoginScreen::loginClick(QString user, QString pass)
{
    QPointer<LoginScreen> self(this);
    auto db = m_db;
    auto &g = GlobalMethodsVarialbles::instance();
    setBusy(true);
    Navigator::instance().showLoader();
    AccountLogin::Result result;
    try {
        result = co_await AccountLogin::newLogin(db->db(), g.serverUrl, user, pass);
    } catch (const std::exception &e) {
        qCWarning(lcLoginScreen).noquote() << "login failed:" << Redact::text(QString::fromUtf8(e.what()));
        result = AccountLogin::Result { false, AccountLogin::kLoginFailed, {} };
    }
    Navigator::instance().closeLoader();
    if (result.ok) {
        Navigator::instance().replaceAll(Navigator::kDashboard);
    } else {
        g.showSnackBar(result.message);
    }
    // Checked only after the navigation, which happens even if the screen is gone; busy is cleared
    // before loginFinished, so a handler may log in again.
    if (self) {
        setBusy(false);
        Q_EMIT loginFinished(result.ok, result.message);
    }
    co_return result.ok;
}
