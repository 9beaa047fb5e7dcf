// The program's start with a stored account (the account checked with the demo server) until the
// dashboard is drawn, against a minimal Qt Quick window drawing one page (bench_minimal_window), in the
// same run. Each side is a fresh process, timed from its start until it says "drawn": the program's side
// is this benchmark run again as a child that takes main's steps (startup, engine, shared state, the
// root window), watching for the first frame swapped after the dashboard became the current page.
// Rounds alternate between the two so that load from elsewhere on the machine falls on both.
#include "../bench_report.h"
#include "demo_server.h"
#include "engine/player_engine.h"
#include "engine/session_bus.h"
#include "platform/secret_store.h"
#include "playback/mpris_service.h"
#include "playback/player_qml.h"
#include "screens/qml_registration.h"
#include "state/database_helper.h"
#include "stored_data.h"
#include "test_environment.h"
#include "util/memory.h"
#include "util/redact.h"

#include "../../src/app/startup.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRounds = 7;
const char *const kChildVariable = "ZENTORA_BENCH_START_CHILD";

// main's steps, then "drawn" once a frame taken with the dashboard current has been swapped.
int child(int argc, char **argv)
{
    Memory::configureAllocator();
    PlayerEngine::prepareGraphics();
    Startup::beforeApplication(argc, argv);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Redact::install();
    if (const int rc = Startup::prepare(app); rc != 0) return rc;
    PlayerEngine::initialize();
    SecretStore::instance().initialize();
    auto *shared = new DbHelper(&app);
    ZentoraQml::registerCore(shared);
    ZentoraPlayer::registerQmlTypes();
    new MprisService(shared, SessionBus::ifAny(), &app);
    QQmlApplicationEngine engine;
    ZentoraQml::prepareEngine(&engine);
    engine.load(QUrl(QStringLiteral("qrc:/MyWidget.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QObject *stack = window ? window->findChild<QObject *>(QStringLiteral("navigationStack")) : nullptr;
    if (!stack) return 1;
    static std::atomic<bool> marked { false };
    static std::atomic<bool> armed { false };
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [stack] {
        auto *page = stack->property("currentItem").value<QQuickItem *>();
        if (page && page->objectName() == QStringLiteral("dashboardScreen")) marked = true;
    });
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [] { armed = marked.load(); },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            if (!armed) return;
            std::printf("drawn\n");
            std::fflush(stdout);
            std::_Exit(0);
        },
        Qt::DirectConnection);
    return app.exec();
}

// Milliseconds from the process's start until it said "drawn", or -1.
double timeProcess(const QString &program, const QStringList &arguments, bool asChild)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (asChild) env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    QByteArray out;
    while (!out.contains("drawn") && t.elapsed() < 60000) {
        if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning) break;
        out += p.readAllStandardOutput();
    }
    const double ms = out.contains("drawn") ? double(t.nsecsElapsed()) / 1e6 : -1;
    p.kill();
    p.waitForFinished(5000);
    if (ms < 0) std::fprintf(stderr, "%s: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return ms;
}

QString joined(const QList<double> &v)
{
    QStringList s;
    for (double x : v)
        s << QString::number(x, 'f', 0);
    return s.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) return child(argc, argv);

    // The children inherit the folders kept apart from the user's, and the account stored here.
    TestEnvironment::isolate();
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    QCoreApplication app(argc, argv);
    DemoServer server;
    if (!server.start()) {
        std::fprintf(stderr, "demo server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    StoredData::store({ StoredData::storedAccount(QStringLiteral("demo"), server.baseUrl(), 1) });

    const QString self = QCoreApplication::applicationFilePath();
    const QString minimal = QStringLiteral(ZENTORA_MINIMAL_WINDOW);
    // Once each unmeasured: the files both read come from the disk cache afterwards.
    timeProcess(self, {}, true);
    timeProcess(minimal, {}, false);
    QList<double> ours, theirs;
    for (int round = 0; round < kRounds; ++round) {
        const double our = timeProcess(self, {}, true);
        if (our >= 0) ours << our;
        const double their = timeProcess(minimal, {}, false);
        if (their >= 0) theirs << their;
    }
    std::printf("start to the dashboard drawn, ms: %s\n", qPrintable(joined(ours)));
    std::printf("start to a minimal page drawn, ms: %s\n", qPrintable(joined(theirs)));
    const bool complete = ours.size() == kRounds && theirs.size() == kRounds;
    if (!complete) std::printf("some rounds did not complete\n");
    const double ratio = median(theirs) > 0 ? median(ours) / median(theirs) : 99;
    std::printf("GOAL app_start_to_dashboard_vs_minimal_window measured=%.2f limit=3.00 %s\n", ratio,
        ratio <= 3 ? "ok" : "over");
    std::fflush(stdout);
    return complete ? 0 : 1;
}
