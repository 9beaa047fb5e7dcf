#pragma once

#include <QColor>
#include <QObject>

// The palette every screen takes its colours from, and the rule that switches a screen to its
// compact sizes. QML singleton "Theme".
class Theme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor blackTransparent READ blackTransparent CONSTANT)
    Q_PROPERTY(QColor blackExtraTransparent READ blackExtraTransparent CONSTANT)
    Q_PROPERTY(QColor fontColor READ fontColor CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor dialogFace READ dialogFace CONSTANT)
    Q_PROPERTY(QColor buttonText READ buttonText CONSTANT)
    Q_PROPERTY(QColor focusMark READ focusMark CONSTANT)

public:
    static Theme &instance();

    [[nodiscard]] static QColor red() { return QColor::fromRgba(0xFFFF0000); }
    [[nodiscard]] static QColor blackTransparent() { return QColor::fromRgba(0x50000000); }
    [[nodiscard]] static QColor blackExtraTransparent() { return QColor::fromRgba(0x99000000); }
    [[nodiscard]] static QColor fontColor() { return Qt::white; }
    // The highlight of selected rows.
    [[nodiscard]] static QColor accent() { return QColor::fromRgba(0xFFFFEB3B); }
    // Dialog faces: dark grey, 90 % opaque.
    [[nodiscard]] static QColor dialogFace() { return QColor::fromRgba(0xE6212121); }
    // Labels on white buttons: near-black.
    [[nodiscard]] static QColor buttonText() { return QColor::fromRgba(0xFF1D1D1D); }
    // The keyboard focus ring; the accent reads well on both the dark background and white tiles.
    [[nodiscard]] static QColor focusMark() { return accent(); }

    // A window whose shorter side is at most 600 (or that cannot be measured) uses the compact sizes.
    Q_INVOKABLE static bool isCompact(double width, double height);

private:
    Theme() = default;
};
