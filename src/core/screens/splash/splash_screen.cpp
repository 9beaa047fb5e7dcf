/*
 * Takes the program from start to its first page: preferences are loaded, then a coroutine looks
 * for the account marked as logged in, finds its server row and has the server confirm it. Each
 * step returns a code, and only GoOn lets the next step run, so the first other code decides the
 * page. The steps pass their findings on through the GlobalMethodsVarialbles singleton: getUsers
 * sets userInfo, getServers matches its recordid to set serverInfo, and validateUser needs both.
 * They therefore have to run in that order.
 */
#include "screens/splash/splash_screen.h"

#include "screens/common/navigator.h"
#include "session/account_login.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/redact.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSplash, "zentora.splash")

namespace {
const QString kStoreUnreadable = QStringLiteral("Could not read the stored accounts");
}

SplashScreen::SplashScreen(QObject *parent)
    : QObject(parent)
    , m_db(std::make_shared<DbHelper>())
{ }

SplashScreen::~SplashScreen() = default;

void SplashScreen::start()
{
    startupApp();
    // Routing replaces this screen; let the logo reach the window first.
    QTimer::singleShot(0, this, [this] { route(); });
}

void SplashScreen::startupApp()
{
    GlobalMethodsVarialbles::instance().loadPreferences();
}

QCoro::Task<int> SplashScreen::getUsers()
{
    // This copy of the shared pointer keeps the helper alive across the awaits, even if the screen
    // is destroyed meanwhile.
    auto db = m_db;
    const QList<UserInfo> users = co_await db->getUsersInfo();
    if (users.isEmpty()) co_return NoAccount;
    auto &g = GlobalMethodsVarialbles::instance();
    const auto marked
        = std::find_if(users.cbegin(), users.cend(), [](const UserInfo &u) { return u.isLogedin == 1; });
    // Accounts exist but none is marked, so the user has to pick one: the code leads to the user
    // list, not to the login screen.
    if (marked == users.cend()) co_return NoUsableAccount;
    g.userInfo = *marked;
    Redact::addSecret(marked->password.value_or(QString()));

    const QList<EpgSource> sources = co_await db->getAllEpgSource();
    // The first source flagged as default wins. With none flagged both globals stay as they are
    // and the routing still goes on.
    for (const EpgSource &s : sources) {
        if (s.isDefault == 1) {
            g.defaultEpgSource = s;
            g.epgSourceUrl = s.sourceUrl;
            break;
        }
    }
    g.announceAccount();
    co_return GoOn;
}

QCoro::Task<int> SplashScreen::getServers()
{
    auto db = m_db;
    const QList<ServerInfo> servers = co_await db->getServerInfo();
    auto &g = GlobalMethodsVarialbles::instance();
    const QString key = g.userInfo.recordid.value_or(QString());
    for (const ServerInfo &s : servers) {
        if (s.recordid.value_or(QString()) == key) {
            g.serverInfo = s;
            g.serverUrl = s.serverurl.value_or(QString());
            g.announceValues();
            co_return GoOn;
        }
    }
    co_return NoUsableAccount;
}

QCoro::Task<int> SplashScreen::validateUser()
{
    const AccountLogin::Result result = co_await AccountLogin::startupCheck();
    if (result.ok) co_return Valid;
    GlobalMethodsVarialbles::instance().showSnackBar(result.message);
    co_return NoUsableAccount;
}

void SplashScreen::goToPage(int code)
{
    switch (code) {
    case NoAccount:
        Navigator::instance().replaceAll(Navigator::kLogin);
        break;
    case NoUsableAccount:
        Navigator::instance().replaceAll(Navigator::kUserList);
        break;
    case Valid:
        Navigator::instance().replaceAll(Navigator::kDashboard);
        break;
    default:
        break;
    }
}

QCoro::Task<int> SplashScreen::route()
{
    // The screen can be destroyed during an await, so self is tested before the next member call
    // or signal.
    QPointer<SplashScreen> self(this);
    int code = GoOn;
    try {
        code = co_await getUsers();
        if (!self) co_return -1;
        if (code == GoOn) code = co_await getServers();
        if (!self) co_return -1;
    } catch (const std::exception &e) {
        // The routing takes no step: the splash stays and says why.
        qCWarning(lcSplash).noquote()
            << "reading the accounts failed:" << Redact::text(QString::fromUtf8(e.what()));
        GlobalMethodsVarialbles::instance().showSnackBar(kStoreUnreadable);
        if (self) Q_EMIT self->routingFailed(kStoreUnreadable);
        co_return -1;
    }
    // validateUser uses no member and goToPage is static, so from here only the signal depends on
    // the screen still existing.
    if (code == GoOn) code = co_await validateUser();
    goToPage(code);
    if (self) Q_EMIT self->routed(code);
    co_return code;
}
