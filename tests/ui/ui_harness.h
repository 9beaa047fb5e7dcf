// Loads the shipped root window (qrc:/MyWidget.qml from zentora_ui) and drives it the way a user
// does: mouse clicks at an item's centre and key presses to the focused item. Items are found by
// objectName, inside popups too.
#pragma once

#include "test_environment.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

class DbHelper;
struct UserModel;

class UiHarness
{
public:
    // Once per process, before the application object: the allocator's settings and the graphics API the
    // app uses.
    static void prepareGraphics();
    // Once per process, after the application object: the steps of main (the shared state, the engine,
    // the QML registrations).
    static DbHelper *registerOnce();

    UiHarness() = default;
    ~UiHarness();

    // Creates a fresh root window of the given size and waits until it is shown. One engine serves the
    // whole process: the registered singleton instances can belong to one engine only.
    bool load(QSize size);
    void unload();

    [[nodiscard]] QQuickWindow *window() const { return m_window.data(); }
    [[nodiscard]] QObject *find(const QString &objectName) const;
    [[nodiscard]] QQuickItem *item(const QString &objectName) const;
    // The objectName of the screen on top of the navigation stack.
    [[nodiscard]] QString currentPage() const;
    [[nodiscard]] int depth() const;
    bool waitForPage(const QString &objectName, int timeoutMs = 15000) const;
    // The message bar: its text while shown, else "".
    [[nodiscard]] QString message() const;
    bool waitForMessage(const QString &text, int timeoutMs = 15000) const;
    [[nodiscard]] bool popupOpen(const QString &objectName) const;
    [[nodiscard]] QString focusedName() const;

    void click(QQuickItem *item) const;
    void click(const QString &objectName) const { click(item(objectName)); }
    void clickAt(QPoint windowPos) const;
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    void type(const QString &text) const;
    // Lets animations end and a frame be drawn.
    static void settle(int ms = 400);
    [[nodiscard]] QImage grab() const;
    // For make screenshots, which runs the window tests with ZENTORA_SHOTS=<folder> (and
    // ZENTORA_SHOTS_SIZE=WxH for the window): a picture of the X screen as "<W>x<H>_<name>.png" there.
    // Nothing without it.
    void shot(const QString &name) const;
    // The window size of a test: ZENTORA_SHOTS_SIZE when given, else 1280x720.
    [[nodiscard]] static QSize testSize();
    // The engine every window of the harness is made by, prepared as the program prepares its own.
    static QQmlEngine *engine();

private:
    QPointer<QQuickWindow> m_window;
};

// The main of a test that opens windows: an isolated home, the graphics chosen before the application
// exists. The process ends without tearing the QML engine down, which can wait forever on Qt's picture
// loading thread after network pictures were loaded (seen with Qt 6.4 under Xvfb).
#define ZENTORA_WINDOW_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        TestEnvironment::isolate();                                                                          \
        qputenv("ZENTORA_NO_KEYCHAIN", "1");                                                                 \
        UiHarness::prepareGraphics();                                                                        \
        QGuiApplication app(argc, argv);                                                                     \
        TestClass test;                                                                                      \
        const int failed = QTest::qExec(&test, argc, argv);                                                  \
        std::fflush(stdout);                                                                                 \
        std::fflush(stderr);                                                                                 \
        std::_Exit(failed == 0 ? 0 : 1);                                                                     \
    }
