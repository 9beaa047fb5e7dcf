/*
 * Loads the picture named in an image id and returns it recoloured or with rounded corners. Both
 * providers split the id the same way, choose the decoding size from the picture's own size before
 * reading, and then work on the decoded pixels. Neither keeps state between requests. A picture
 * that cannot be read gives a logged warning, an empty reported size and a null image.
 */
#include "screens/common/tinted_images.h"

#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QQmlFile>
#include <QUrl>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcTint, "zentora.images")

namespace {
// An id of "<setting>/<picture url>": the setting, and the picture's file or qrc path.
std::pair<QString, QString> settingAndPath(const QString &id)
{
    // Only the first slash splits, because the url has slashes of its own:
    // "ff0000/qrc:/images/a.png" gives "ff0000" and ":/images/a.png". Without a slash the path is
    // empty and the read fails later.
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash < 0) return { id, QString() };
    return { id.left(slash), QQmlFile::urlToLocalFileOrQrc(QUrl(id.mid(slash + 1))) };
}
} // namespace

TintedImageProvider::TintedImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QImage TintedImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const auto [setting, path] = settingAndPath(id);
    const QColor tint = QColor::fromString(QLatin1Char('#') + setting);
    QImageReader reader(path);
    const QSize full = reader.size();
    // A single missing side becomes 1000 times the picture's own, so the given side decides: a
    // 200x100 picture asked for at width 50 gets a 50x100000 box and is read at 50x25.
    if (full.isValid() && (requestedSize.width() > 0 || requestedSize.height() > 0)) {
        // The box's missing side follows the picture's proportions.
        const QSize box(requestedSize.width() > 0 ? requestedSize.width() : full.width() * 1000,
            requestedSize.height() > 0 ? requestedSize.height() : full.height() * 1000);
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
    }
    QImage picture = reader.read();
    if (picture.isNull() || !tint.isValid()) {
        qCWarning(lcTint) << "no tinted picture for" << id << reader.errorString();
        if (size) *size = QSize();
        return {};
    }
    if (size) *size = full.isValid() ? full : picture.size();
    return tinted(picture, tint);
}

QImage TintedImageProvider::tinted(const QImage &picture, const QColor &tint)
{
    // scanLine() below detaches the pixels, so the caller's picture stays as it was even when it
    // already has this format.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int ta = tint.alpha();
    const int tr = tint.red(), tg = tint.green(), tb = tint.blue();
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            if (a == 0) continue;
            // The pixel's own colour (premultiplied) and the tint's (scaled to the pixel's alpha), mixed by
            // the tint's alpha.
            const auto mix
                = [&](int own, int colour) { return (own * (255 - ta) + colour * a / 255 * ta) / 255; };
            // No channel exceeds a, as premultiplied pixels require. Half-transparent white (128
            // in all four) under opaque red becomes red 128, green 0, blue 0, alpha 128.
            line[x] = qRgba(mix(qRed(p), tr), mix(qGreen(p), tg), mix(qBlue(p), tb), a);
        }
    }
    return out;
}

RoundedImageProvider::RoundedImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QImage RoundedImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const auto [setting, path] = settingAndPath(id);
    // Text that is not a number reads as 0, which gives square corners.
    const qreal radius = std::max(0.0, setting.toDouble());
    QImageReader reader(path);
    const QSize full = reader.size();
    const QSize box = requestedSize.width() > 0 && requestedSize.height() > 0 ? requestedSize : full;
    if (full.isValid() && box.isValid())
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatioByExpanding));
    const QImage picture = reader.read();
    if (picture.isNull() || !box.isValid()) {
        qCWarning(lcTint) << "no rounded picture for" << id << reader.errorString();
        if (size) *size = QSize();
        return {};
    }
    QImage out(box, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Filled as a brush: the edges of a filled shape are antialiased, those of a clip are not.
    QBrush brush(picture);
    // Centres the overflow: a 400x200 picture for a 100x100 box is read at 200x100 and shifted by
    // -50, losing 50 pixels on each side.
    brush.setTransform(QTransform::fromTranslate(
        (box.width() - picture.width()) / 2.0, (box.height() - picture.height()) / 2.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(box)), radius, radius);
    painter.end();
    if (size) *size = box;
    return out;
}
