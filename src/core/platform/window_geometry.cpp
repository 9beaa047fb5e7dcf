#include "platform/window_geometry.h"

#include "platform/user_folders.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>

namespace WindowGeometry {
namespace {

const QString kX = QStringLiteral("Window/x");
const QString kY = QStringLiteral("Window/y");
const QString kWidth = QStringLiteral("Window/width");
const QString kHeight = QStringLiteral("Window/height");
const QString kMaximized = QStringLiteral("Window/maximized");

class Follower : public QObject
{
public:
    Follower(QWindow *window, QString file)
        : QObject(window)
        , m_window(window)
        , m_file(std::move(file))
    {
        // While a window is being maximised, its new size can arrive before its new state; a normal
        // size is taken only once the window has been still for a moment.
        m_settle.setSingleShot(true);
        m_settle.setInterval(250);
        // Written as soon as it settles, not only at the end: a session that ends by a signal still
        // finds the window where it was.
        connect(&m_settle, &QTimer::timeout, this, [this] {
            takeNormal();
            write();
        });
        for (auto signal :
            { &QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged })
            connect(window, signal, &m_settle, qOverload<>(&QTimer::start));
        connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
            if (visibility == QWindow::Windowed || visibility == QWindow::Maximized) {
                m_maximized = visibility == QWindow::Maximized;
                write();
            }
            if (visibility == QWindow::Hidden) write();
        });
        connect(qApp, &QCoreApplication::aboutToQuit, this, &Follower::write);
        m_maximized = window->visibility() == QWindow::Maximized;
        takeNormal();
    }

private:
    void takeNormal()
    {
        if (m_window->visibility() == QWindow::Windowed) m_normal = m_window->geometry();
    }

    void write()
    {
        if (m_settle.isActive()) {
            m_settle.stop();
            takeNormal();
        }
        if (!m_normal.isValid()) return;
        QSettings settings(m_file, QSettings::IniFormat);
        settings.setValue(kX, m_normal.x());
        settings.setValue(kY, m_normal.y());
        settings.setValue(kWidth, m_normal.width());
        settings.setValue(kHeight, m_normal.height());
        settings.setValue(kMaximized, m_maximized);
        settings.sync();
    }

    QWindow *m_window;
    QString m_file;
    QTimer m_settle;
    QRect m_normal;
    bool m_maximized = false;
};

} // namespace

QString defaultFile()
{
    return QDir(UserFolders::state()).filePath(QStringLiteral("window.ini"));
}

QVariantMap saved(const QString &file)
{
    const QSettings settings(file, QSettings::IniFormat);
    QRect rect(settings.value(kX).toInt(), settings.value(kY).toInt(), settings.value(kWidth).toInt(),
        settings.value(kHeight).toInt());
    if (rect.width() <= 0 || rect.height() <= 0) return {};

    // The screen under the middle of the title bar, or under its left end, holds the window; it is
    // shrunk and moved to fit there. Without one, the primary screen decides the size and the window
    // manager the place.
    QScreen *screen = QGuiApplication::screenAt(QPoint(rect.center().x(), rect.top() + 10));
    if (!screen) screen = QGuiApplication::screenAt(rect.topLeft() + QPoint(10, 10));
    const bool placeShown = screen != nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        rect.setSize(rect.size().boundedTo(available.size()));
        rect.moveTo(qBound(available.left(), rect.x(), available.right() - rect.width() + 1),
            qBound(available.top(), rect.y(), available.bottom() - rect.height() + 1));
    }

    QVariantMap properties { { QStringLiteral("width"), rect.width() },
        { QStringLiteral("height"), rect.height() } };
    if (placeShown) {
        properties.insert(QStringLiteral("x"), rect.x());
        properties.insert(QStringLiteral("y"), rect.y());
    }
    if (settings.value(kMaximized).toBool())
        properties.insert(QStringLiteral("visibility"), int(QWindow::Maximized));
    return properties;
}

void follow(QWindow *window, const QString &file)
{
    if (window) new Follower(window, file);
}

} // namespace WindowGeometry
