// What the user sees: the X screen, captured from the root window with ImageMagick's import and cut to
// one window. QQuickWindow::grabWindow() renders the scene once more into a picture of its own, where the
// video takes another path than on the screen, so only this capture shows what reached the user.
#pragma once

#include <QImage>
#include <QProcess>
#include <QWindow>

#include <algorithm>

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

// Share of the pixels of `area` that are bright, saturated colours: the colour bars of the demo server's
// streams count, the program's dark backgrounds and greys do not.
inline double vividShare(const QImage &img, const QRect &area)
{
    if (img.isNull()) return 0;
    int vivid = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); y += 3) {
        for (int x = area.left(); x <= area.right(); x += 3) {
            const QColor c = img.pixelColor(x, y);
            const int hi = std::max({ c.red(), c.green(), c.blue() });
            const int lo = std::min({ c.red(), c.green(), c.blue() });
            vivid += hi >= 170 && hi - lo >= 120;
            ++all;
        }
    }
    return all ? double(vivid) / all : 0;
}

} // namespace ScreenCapture
