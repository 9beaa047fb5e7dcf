#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>

// Pictures recoloured to one colour, for the white-on-transparent icons of images/. The colour is put in
// the pixels once, when the picture is loaded, instead of by a shader effect at every frame: an effect
// item draws its source into a texture of its own first, and on a software renderer each of those passes
// (a heart on every channel row, every toolbar button) and each new effect program is paid for by the
// window's frames.
//
// QML asks for "image://tint/<colour>/<picture url>", the colour as QML writes it without its "#"
// ("rrggbb" or "aarrggbb"), the picture a qrc: or file: address. The size asked for (an Image's
// sourceSize) is a box the picture is scaled into, keeping its proportions.
class TintedImageProvider : public QQuickImageProvider
{
public:
    static constexpr const char *kName = "tint";

    TintedImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Each pixel's colour becomes `tint` (blended over the pixel's own colour by the tint's alpha); the
    // pixel keeps its alpha.
    [[nodiscard]] static QImage tinted(const QImage &picture, const QColor &tint);
};

// Pictures cut to a rounded box, for the dashboard's tiles: the picture fills the box asked for (an
// Image's sourceSize) keeping its proportions, cropped about its centre, with corners of the given
// radius in pixels of that box made transparent. Done once when the picture loads, like the tint, instead
// of by a mask effect and the layer it draws into.
//
// QML asks for "image://rounded/<radius>/<picture url>".
class RoundedImageProvider : public QQuickImageProvider
{
public:
    static constexpr const char *kName = "rounded";

    RoundedImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
