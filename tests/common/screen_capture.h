// What the user sees: the X screen, captured from the root window with ImageMagick's import and cut to
// one window. QQuickWindow::grabWindow() renders the scene once more into a picture of its own, where the
// video takes another path than on the screen, so only this capture shows what reached the user.
#pragma once

#include <QImage>
#include <QProcess>
#include <QWindow>

namespace ScreenCapture {

// The whole X screen of $DISPLAY; a null image when it cannot be captured.
inline QImage screen()
{
    QProcess import;
    import.start(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-") });
    if (!import.waitForFinished(20000) || import.exitStatus() != QProcess::NormalExit
        || import.exitCode() != 0)
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

// The part of the screen covered by the window's contents.
inline QImage window(const QWindow *w)
{
    if (!w) return {};
    const QImage all = screen();
    if (all.isNull()) return {};
    const qreal dpr = w->devicePixelRatio();
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    return all.copy(QRect((QPointF(origin) * dpr).toPoint(), (QSizeF(w->size()) * dpr).toSize()));
}

} // namespace ScreenCapture
