// zentora_screenshots --server URL --size WxH --out DIR
//
// Drives the shipped window through its first screens the way a user does, against a running demo
// server, in a fresh isolated home, and writes a PNG of each screen, as the X screen shows it, into DIR:
// splash, login (empty, a check message, a refused password, the loader), dashboard, account dialog,
// user list, delete dialog and entry screen.
#include "screens/common/navigator.h"
#include "session/global_methods_variables.h"
#include "test_environment.h"
#include "ui_harness.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTest>

namespace {
int g_failures = 0;

void fail(const QString &why)
{
    qCritical("screenshots: %s", qPrintable(why));
    ++g_failures;
}
} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    UiHarness::prepareGraphics();
    QGuiApplication app(argc, argv);

    QCommandLineParser args;
    args.addOption(
        { QStringLiteral("server"), QStringLiteral("demo server address"), QStringLiteral("url") });
    args.addOption({ QStringLiteral("size"), QStringLiteral("window size"), QStringLiteral("WxH"),
        QStringLiteral("1280x720") });
    args.addOption({ QStringLiteral("out"), QStringLiteral("output folder"), QStringLiteral("dir") });
    args.addHelpOption();
    args.process(app);
    const QString server = args.value(QStringLiteral("server"));
    const QStringList wh = args.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    const QDir out(args.value(QStringLiteral("out")));
    if (server.isEmpty() || !size.isValid() || args.value(QStringLiteral("out")).isEmpty()) {
        args.showHelp(2);
    }
    QDir().mkpath(out.path());
    const QString prefix = QStringLiteral("%1x%2_").arg(size.width()).arg(size.height());
    int shot = 0;

    UiHarness ui;
    const auto save = [&](const QString &name) {
        UiHarness::settle(700);
        const QString file = out.filePath(
            prefix + QStringLiteral("%1_%2.png").arg(++shot, 2, 10, QLatin1Char('0')).arg(name));
        if (!ui.grab().save(file))
            fail(QStringLiteral("could not write ") + file);
        else
            qInfo("wrote %s", qPrintable(file));
    };
    const auto expectPage = [&](const QString &page) {
        if (!ui.waitForPage(page)) fail(QStringLiteral("expected %1, on %2").arg(page, ui.currentPage()));
    };
    const auto expectMessage = [&](const QString &text) {
        if (!ui.waitForMessage(text))
            fail(QStringLiteral("expected the message \"%1\", got \"%2\"").arg(text, ui.message()));
    };

    // The splash routes on its first frame; hold the route to see it, then let it go on.
    Navigator::instance().blockSignals(true);
    if (!ui.load(size)) {
        fail(QStringLiteral("the window did not open"));
        return 1;
    }
    expectPage(QStringLiteral("splashScreen"));
    save(QStringLiteral("splash"));
    Navigator::instance().blockSignals(false);
    Navigator::instance().replaceAll(Navigator::kLogin);

    expectPage(QStringLiteral("loginScreen"));
    save(QStringLiteral("login"));

    ui.click(QStringLiteral("loginButton"));
    expectMessage(QStringLiteral("Please enter username"));
    save(QStringLiteral("login_empty_fields"));

    ui.click(QStringLiteral("userNameField"));
    ui.type(QStringLiteral("demo"));
    ui.click(QStringLiteral("passwordField"));
    ui.type(QStringLiteral("wrongpass"));
    ui.click(QStringLiteral("serverField"));
    ui.type(server);
    ui.click(QStringLiteral("loginButton"));
    expectMessage(QStringLiteral("Invalid Username or Password"));
    save(QStringLiteral("login_wrong_password"));

    Navigator::instance().showLoader();
    save(QStringLiteral("login_loader"));
    Navigator::instance().closeLoader();

    ui.click(QStringLiteral("passwordField"));
    ui.key(Qt::Key_A, Qt::ControlModifier);
    ui.type(QStringLiteral("demo"));
    ui.click(QStringLiteral("loginButton"));
    expectPage(QStringLiteral("dashboardScreen"));
    UiHarness::settle(4200); // the message bar of the refused login has gone
    save(QStringLiteral("dashboard"));

    ui.click(QStringLiteral("accountInfoButton"));
    save(QStringLiteral("account_dialog"));
    ui.key(Qt::Key_Escape);

    ui.click(QStringLiteral("dashboardUserListButton"));
    expectPage(QStringLiteral("userListScreen"));
    save(QStringLiteral("user_list"));

    ui.click(QStringLiteral("deleteUserButton"));
    save(QStringLiteral("delete_dialog"));
    ui.key(Qt::Key_Escape);
    UiHarness::settle(300);

    ui.click(QStringLiteral("addUserButton"));
    expectPage(QStringLiteral("entryScreen"));
    save(QStringLiteral("entry"));

    ui.unload();
    return g_failures == 0 ? 0 : 1;
}
