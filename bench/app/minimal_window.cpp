// The yardstick of the start-up benchmark: a minimal Qt Quick window (Basic style, OpenGL, as the
// program) that draws one page with a title and a line of text, says "drawn" on its output once the
// first frame is swapped, and ends.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 1280; height: 720; visible: true; color: "black"
    Page {
        anchors.fill: parent
        header: Label { text: "Title"; font.pixelSize: 24; padding: 10 }
        Label { anchors.centerIn: parent; text: "One page"; color: "white" }
    }
}
)");
    if (engine.rootObjects().isEmpty()) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        std::printf("drawn\n");
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}
