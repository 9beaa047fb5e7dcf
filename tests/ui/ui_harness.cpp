#include "ui_harness.h"

#include <QDir>

#include "screen_capture.h"

#include "engine/mpv_library.h"
#include "engine/player_engine.h"
#include "playback/player_qml.h"
#include "screens/qml_registration.h"
#include "state/database_helper.h"
#include "util/memory.h"
#include "util/redact.h"
#include "wait.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QTest>

namespace {
void collect(QObject *root, const QString &name, QList<QObject *> &hits)
{
    if (!root) return;
    if (root->objectName() == name && !hits.contains(root)) hits << root;
    for (QObject *child : root->findChildren<QObject *>(name))
        if (!hits.contains(child)) hits << child;
    // Popup contents and list delegates hang below other items than their QObject parents.
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems())
            collect(child, name, hits);
    }
}

// Of several items of one name (a list's rows, a delegate on its way out) the one shown wins.
QObject *pick(const QList<QObject *> &hits)
{
    for (QObject *hit : hits) {
        auto *item = qobject_cast<QQuickItem *>(hit);
        if (item && item->isVisible() && item->window()) return hit;
    }
    return hits.value(0);
}
} // namespace

void UiHarness::prepareGraphics()
{
    Memory::configureAllocator();
    PlayerEngine::prepareGraphics();
}

DbHelper *UiHarness::registerOnce()
{
    static DbHelper *shared = nullptr;
    if (!shared) {
        // What main does, in its order.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Redact::install();
        PlayerEngine::initialize();
        // Opened now rather than by the first player, whose steps the tests and benchmarks time.
        MpvLibrary::load();
        shared = new DbHelper(qApp);
        ZentoraQml::registerCore(shared);
        ZentoraPlayer::registerQmlTypes();
    }
    return shared;
}

UiHarness::~UiHarness()
{
    unload();
}

QQmlEngine *UiHarness::engine()
{
    static QQmlEngine *e = nullptr;
    if (!e) {
        registerOnce();
        e = new QQmlEngine(qApp);
        ZentoraQml::prepareEngine(e);
    }
    return e;
}

bool UiHarness::load(QSize size)
{
    unload();
    QQmlComponent component(engine(), QUrl(QStringLiteral("qrc:/MyWidget.qml")));
    QObject *root = component.create();
    if (!root) {
        qWarning().noquote() << "the root did not load:" << component.errorString();
        return false;
    }
    m_window = qobject_cast<QQuickWindow *>(root);
    if (!m_window) {
        delete root;
        return false;
    }
    // As the application's engine does: pages made a piece per frame are made by the window's frames.
    engine()->setIncubationController(m_window->incubationController());
    m_window->resize(size);
    m_window->setPosition(0, 0);
    m_window->show();
    m_window->requestActivate();
    if (!QTest::qWaitForWindowExposed(m_window)) return false;
    return QTest::qWaitFor([&] { return m_window->size() == size; }, 5000);
}

void UiHarness::unload()
{
    if (!m_window) return;
    m_window->close();
    delete m_window.data();
    // Deferred deletions of the old screens run before the next window opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QObject *UiHarness::find(const QString &objectName) const
{
    if (!m_window) return nullptr;
    QList<QObject *> hits;
    collect(m_window, objectName, hits);
    collect(m_window->contentItem(), objectName, hits);
    return pick(hits);
}

QQuickItem *UiHarness::item(const QString &objectName) const
{
    return qobject_cast<QQuickItem *>(find(objectName));
}

QString UiHarness::currentPage() const
{
    QObject *stack = find(QStringLiteral("navigationStack"));
    if (!stack) return {};
    auto *current = stack->property("currentItem").value<QQuickItem *>();
    return current ? current->objectName() : QString();
}

int UiHarness::depth() const
{
    QObject *stack = find(QStringLiteral("navigationStack"));
    return stack ? stack->property("depth").toInt() : 0;
}

bool UiHarness::waitForPage(const QString &objectName, int timeoutMs) const
{
    QObject *stack = find(QStringLiteral("navigationStack"));
    const bool reached = QTest::qWaitFor(
        [&] { return currentPage() == objectName && stack && !stack->property("busy").toBool(); }, timeoutMs);
    if (reached) settle(150);
    return reached;
}

QString UiHarness::message() const
{
    QObject *bar = find(QStringLiteral("snackBar"));
    if (!bar || !bar->property("shown").toBool()) return {};
    return bar->property("text").toString();
}

bool UiHarness::waitForMessage(const QString &text, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return message() == text; }, timeoutMs);
}

bool UiHarness::popupOpen(const QString &objectName) const
{
    QObject *popup = find(objectName);
    return popup && popup->property("opened").toBool();
}

QString UiHarness::focusedName() const
{
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    // A text field's own editor or a control's inner item reports its owner's name.
    while (focused && focused->objectName().isEmpty())
        focused = focused->parentItem();
    return focused ? focused->objectName() : QString();
}

void UiHarness::click(QQuickItem *target) const
{
    if (!target || !m_window) {
        qWarning("click on a missing item");
        return;
    }
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    clickAt(centre.toPoint());
}

void UiHarness::clickAt(QPoint windowPos) const
{
    // As the X server does: a native window inside the main one (a video drawn over it) takes the
    // clicks on its area.
    QWindow *target = m_window;
    QPoint pos = windowPos;
    for (QWindow *w : QGuiApplication::allWindows()) {
        if (w->parent() == m_window && w->isVisible() && w->geometry().contains(windowPos)) {
            target = w;
            pos = windowPos - w->geometry().topLeft();
        }
    }
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, pos);
    QCoreApplication::processEvents();
}

void UiHarness::key(int key, Qt::KeyboardModifiers modifiers) const
{
    QTest::keyClick(m_window, Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
}

void UiHarness::type(const QString &text) const
{
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
    QCoreApplication::processEvents();
}

void UiHarness::settle(int ms)
{
    QTest::qWait(ms);
}

void UiHarness::shot(const QString &name) const
{
    const QString dir = qEnvironmentVariable("ZENTORA_SHOTS");
    if (dir.isEmpty() || !m_window) return;
    QDir().mkpath(dir);
    settle(800);
    const QString file = QDir(dir).filePath(
        QStringLiteral("%1x%2_%3.png").arg(m_window->width()).arg(m_window->height()).arg(name));
    if (!grab().save(file)) qWarning("ui harness: could not write %s", qPrintable(file));
}

QSize UiHarness::testSize()
{
    const QStringList wh = qEnvironmentVariable("ZENTORA_SHOTS_SIZE").split(QLatin1Char('x'));
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    return size.isValid() && !size.isEmpty() ? size : QSize(1280, 720);
}

QImage UiHarness::grab() const
{
    if (!m_window) return {};
    // The picture the user sees: the X screen (a grab of the scene draws the video by another path).
    const QImage shown = ScreenCapture::window(m_window);
    if (!shown.isNull()) return shown;
    qWarning("ui harness: the X screen could not be captured (is ImageMagick's import installed?); "
             "a grab of the scene instead");
    return m_window->grabWindow();
}
