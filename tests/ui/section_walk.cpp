/*
 * Carries a window test from process set-up to its exit code. The order is prepare, the
 * application object, open, then loginAsDemo or the section's own steps, and finish last. open
 * settles the server address, window size and picture folder that the later calls read. Failed
 * checks are logged and added to one shared count instead of stopping the run, and finish turns
 * that count into the exit code.
 */
#include "section_walk.h"

#include "demo_server.h"
#include "engine/player_engine.h"
#include "playback/player_qml.h"
#include "state/database_helper.h"
#include "test_environment.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

void SectionWalk::prepare()
{
    TestEnvironment::isolate();
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    UiHarness::prepareGraphics();
}

SectionWalk::SectionWalk(QString section)
    : m_section(std::move(section))
{ }

// Defined here because the header only forward-declares DemoServer, and unique_ptr needs the
// complete type to delete it.
SectionWalk::~SectionWalk() = default;

bool SectionWalk::open(const QCoreApplication &app)
{
    PlayerEngine::initialize();
    QCommandLineParser args;
    args.addOption(
        { QStringLiteral("server"), QStringLiteral("demo server address"), QStringLiteral("url") });
    args.addOption({ QStringLiteral("size"), QStringLiteral("window size"), QStringLiteral("WxH"),
        QStringLiteral("1280x720") });
    args.addOption({ QStringLiteral("out"), QStringLiteral("output folder"), QStringLiteral("dir") });
    args.process(app);
    server = args.value(QStringLiteral("server"));
    if (server.isEmpty()) {
        // Held in a member so that the server keeps running after open returns.
        m_ownServer = std::make_unique<DemoServer>();
        if (!m_ownServer->start()) {
            qCritical("the demo server did not start: %s", qPrintable(m_ownServer->errorString()));
            return false;
        }
        server = m_ownServer->baseUrl();
    }
    // "1280x720" splits into 1280 and 720; a part that is missing or not a number becomes 0.
    const QStringList wh = args.value(QStringLiteral("size")).split(QLatin1Char('x'));
    size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
    outDir = args.value(QStringLiteral("out"));
    db = UiHarness::registerOnce();
    // QML resolves type names while it loads, so the registrations come before ui.load.
    ZentoraPlayer::registerQmlTypes();
    if (!ui.load(size)) {
        qCritical("the window did not open");
        return false;
    }
    return true;
}

bool SectionWalk::loginAsDemo()
{
    check(ui.waitForPage(QStringLiteral("loginScreen")), QStringLiteral("login shown"));
    ui.click(QStringLiteral("userNameField"));
    ui.type(QStringLiteral("demo"));
    ui.click(QStringLiteral("passwordField"));
    ui.type(QStringLiteral("demo"));
    ui.click(QStringLiteral("serverField"));
    ui.type(server);
    ui.click(QStringLiteral("loginButton"));
    // Kept in a variable because a failure is both counted by check and returned, letting the
    // caller skip steps that need the dashboard.
    const bool shown = ui.waitForPage(QStringLiteral("dashboardScreen"));
    check(shown, QStringLiteral("dashboard after login"));
    UiHarness::settle(500);
    return shown;
}

void SectionWalk::check(bool ok, const QString &what)
{
    if (!ok) {
        qCritical("%s ui: %s", qPrintable(m_section), qPrintable(what));
        ++failures;
    } else {
        qInfo("ok: %s", qPrintable(what));
    }
}

bool SectionWalk::waitFor(const std::function<bool()> &cond, int ms)
{
    return QTest::qWaitFor(cond, ms);
}

// A missing object and an empty text both give an empty string.
QString SectionWalk::textOf(const QString &objectName) const
{
    QObject *o = ui.find(objectName);
    return o ? o->property("text").toString() : QString();
}

int SectionWalk::countOf(const QString &objectName) const
{
    QQuickItem *item = ui.item(objectName);
    return item ? item->property("count").toInt() : -1;
}

QQuickItem *SectionWalk::rowItem(const QString &list, int row) const
{
    // Stays null when the list is not found or the call by name fails.
    QQuickItem *tile = nullptr;
    if (QQuickItem *view = ui.item(list))
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, row));
    return tile;
}

void SectionWalk::save(const QString &name)
{
    if (outDir.isEmpty()) return;
    QDir().mkpath(outDir);
    UiHarness::settle(800);
    // The shot number is raised before use and padded to two digits: with m_shot at 2, section
    // "movies" and name "screen" give 1280x720_movies_03_screen.png.
    const QString file = QDir(outDir).filePath(QStringLiteral("%1x%2_%3_%4_%5.png")
                                                   .arg(size.width())
                                                   .arg(size.height())
                                                   .arg(m_section)
                                                   .arg(++m_shot, 2, 10, QLatin1Char('0'))
                                                   .arg(name));
    // A picture that cannot be written counts as a failed check and so changes the exit code.
    check(ui.grab().save(file), QStringLiteral("wrote ") + file);
}

void SectionWalk::finish()
{
    // Tearing the engine down can wait forever on Qt's picture-loading thread after network pictures
    // were loaded (seen with Qt 6.4 under Xvfb); the checks are done, so the process ends here.
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit runs no destructors and need not flush stdio, hence the explicit flushes before it.
    std::_Exit(failures == 0 ? 0 : 1);
}
