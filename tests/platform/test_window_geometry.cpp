/*
 * Checks both directions of remembering a window's place: what WindowGeometry::saved makes of
 * values stored in a settings file, and what WindowGeometry::follow stores while a real window is
 * moved, maximised and made full screen. The first is driven by a table of stored and expected
 * maps, the second reads its result back through saved. Each case works on a settings file in its
 * own temporary folder.
 */
#include "platform/window_geometry.h"
#include "test_environment.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

class TestWindowGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saved_data()
    {
        // The offscreen platform has one screen at 0,0.
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QVariantMap>("expected");
        using M = QVariantMap;
        const M normal { { "x", 40 }, { "y", 30 }, { "width", 640 }, { "height", 400 } };
        QTest::newRow("first run") << M() << M();
        QTest::newRow("normal") << M { { "x", 40 }, { "y", 30 }, { "width", 640 }, { "height", 400 },
            { "maximized", false } }
                                << normal;
        // Only a maximised window gets a visibility entry; the row before stores false and expects
        // none.
        M maximised = normal;
        maximised.insert("visibility", int(QWindow::Maximized));
        QTest::newRow("maximised") << M { { "x", 40 }, { "y", 30 }, { "width", 640 }, { "height", 400 },
            { "maximized", true } } << maximised;
        // The place is dropped but the size is kept, so the result has no x and y at all.
        QTest::newRow("on a screen that is gone") << M { { "x", 5000 }, { "y", 100 }, { "width", 640 },
            { "height", 400 } } << M { { "width", 640 }, { "height", 400 } };
        QTest::newRow("larger than the screen")
            << M { { "x", 30 }, { "y", 20 }, { "width", 9000 }, { "height", 9000 } }
            << M { { "x", 0 }, { "y", 0 }, { "width", screen.width() }, { "height", screen.height() } };
        // The window is moved, not shrunk. On a screen 800 wide it is stored at x 500 with its
        // right edge at 1000, and comes back at x 300, where it just fits.
        QTest::newRow("partly off the screen")
            << M { { "x", screen.width() - 300 }, { "y", 20 }, { "width", 500 }, { "height", 300 } }
            << M { { "x", screen.width() - 500 }, { "y", 20 }, { "width", 500 }, { "height", 300 } };
    }

    void saved()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QVariantMap, expected);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("window.ini"));
        {
            // The block destroys the settings object, which writes its values to the file before
            // saved reads it.
            QSettings settings(file, QSettings::IniFormat);
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                settings.setValue(QStringLiteral("Window/") + it.key(), it.value());
        }
        QCOMPARE(WindowGeometry::saved(file), expected);
    }

    // The normal size and place are what comes back, also when the window was left maximised or full
    // screen; and whether it was maximised.
    void followsTheNormalGeometry()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("window.ini"));
        QWindow window;
        window.setGeometry(10, 20, 500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowGeometry::follow(&window, file);

        window.setGeometry(60, 50, 520, 340);
        // The window system may apply a new geometry later, so the case waits for it before going
        // on.
        QTRY_COMPARE(window.geometry(), QRect(60, 50, 520, 340));
        // A size is taken once the window has kept it for a moment (see the follower).
        QTest::qWait(400);
        window.showMaximized();
        QTRY_COMPARE(window.visibility(), QWindow::Maximized);
        QTest::qWait(400); // longer than the follower waits for a size to settle
        window.hide();
        // These are the numbers set before maximising; the size of the maximised window must not
        // replace them.
        const QVariantMap maximised { { "x", 60 }, { "y", 50 }, { "width", 520 }, { "height", 340 },
            { "visibility", int(QWindow::Maximized) } };
        QCOMPARE(WindowGeometry::saved(file), maximised);

        window.showNormal();
        QTRY_COMPARE(window.visibility(), QWindow::Windowed);
        // Differs from the first geometry in every number, so values left over from the maximised
        // round would fail the last comparison.
        window.setGeometry(70, 80, 480, 320);
        QTest::qWait(400);
        window.showFullScreen();
        QTRY_COMPARE(window.visibility(), QWindow::FullScreen);
        QTest::qWait(400);
        window.hide();
        // Full screen leaves no visibility entry, and the one stored for the maximised window must
        // be gone too.
        const QVariantMap normal { { "x", 70 }, { "y", 80 }, { "width", 480 }, { "height", 320 } };
        QCOMPARE(WindowGeometry::saved(file), normal);
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    // Windows and screens need a QGuiApplication, and it must exist before the table of rows asks
    // for the primary screen.
    QGuiApplication app(argc, argv);
    TestWindowGeometry test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_geometry.moc"
